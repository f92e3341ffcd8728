// The records the reader keeps between parsing and building: the block array
// sized ahead, cut to its values and freed from the front, and the points of
// each mesh in the order its corners first use them, whichever groups share
// the vertices, across the blocks of files of many groups; and a reader used
// for a second file reads only that file and names its nodes afresh.
#include "tests/formats/obj/VykObjTestSupport.h"

#include "vyksdk/formats/obj/VykObjReader.h"
#include "vyksdk/formats/obj/VykObjRecords.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

namespace vyk_obj_test {

// 128 KB values: 32 to a full block, so that a few dozen cross blocks.
struct BigValue
{
    uint32_t value = 0;
    char pad[(size_t(128) << 10) - sizeof(uint32_t)] = {};
};

struct BlockArrayCase
{
    size_t reserved; // 0: none
    size_t first;    // values added before the cut
    size_t more;     // values added after it
    size_t blockBytes = 0; // 0: full blocks of 4 MB
};

TEST(VykObjBlockArray, KeepsItsValuesWhenSizedAheadCutAndGrownAgain)
{
    using Array = VykObjBlockArray<BigValue>;
    ASSERT_EQ(Array::kBlockSize, 32u);
    // Blocks of 512 KB hold 4 values (300 KB rounds up to them).
    const BlockArrayCase cases[] = {{0, 0, 5},   {0, 5, 40},   {0, 32, 1},  {0, 33, 64},
                                    {31, 31, 2}, {32, 32, 1},  {70, 70, 30}, {64, 64, 0},
                                    {70, 0, 0},  {0, 9, 7, size_t(512) << 10}, {13, 13, 6, size_t(512) << 10},
                                    {0, 3, 0, size_t(300) << 10}};
    for (const BlockArrayCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reserved " << c.reserved << ", first " << c.first << ", more "
                                          << c.more << ", block bytes " << c.blockBytes);
        Array array;
        if (c.blockBytes)
            array.UseBlockBytes(c.blockBytes);
        array.Reserve(c.reserved);
        auto add = [&array](size_t n) {
            BigValue value;
            value.value = static_cast<uint32_t>(n * 7 + 1);
            array.emplace_back(value);
        };
        for (size_t n = 0; n < c.first; ++n)
            add(n);
        array.ShrinkToFit();
        for (size_t n = c.first; n < c.first + c.more; ++n)
            add(n);
        ASSERT_EQ(array.size(), c.first + c.more);
        for (size_t n = 0; n < array.size(); ++n)
            ASSERT_EQ(array[n].value, n * 7 + 1) << "value " << n;
        // Freed from the front in steps, the values not yet passed stay readable.
        for (size_t end = 0; end <= array.size(); end += 13) {
            array.ReleaseBefore(end);
            for (size_t n = end; n < array.size(); ++n)
                ASSERT_EQ(array[n].value, n * 7 + 1) << "value " << n << " after freeing below " << end;
        }
    }
}

// "name:[x x x] name2:[...]": each mesh's control points, as their x
// (without the names: "[x x x] [...]").
std::string DescribePoints(VykScene* scene, bool names = true)
{
    std::ostringstream out;
    VykNode* root = scene->FindNodeByName("t_root");
    for (int i = 0; root && i < root->GetChildCount(); ++i) {
        VykMesh* mesh = root->GetChild(i)->GetMesh();
        if (!mesh)
            continue;
        out << (i ? " " : "") << (names ? root->GetChild(i)->GetName() + std::string(":") : std::string()) << "[";
        for (int p = 0; p < mesh->GetControlPointsCount(); ++p)
            out << (p ? " " : "") << mesh->GetControlPoints()[p][0];
        out << "]";
    }
    return out.str();
}

struct PointsCase
{
    const char* name;
    std::string text;
    std::string expected;
};

class VykObjPointsTest : public VykObjTest, public ::testing::WithParamInterface<PointsCase>
{
};

TEST_P(VykObjPointsTest, MeshesHoldTheirPointsInOrderOfFirstUse)
{
    ASSERT_TRUE(ImportText(GetParam().text)) << mStatus.GetErrorString();
    EXPECT_EQ(DescribePoints(mScene), GetParam().expected);
}

const std::string kSixPoints = "v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nv 6 0 0\n";

INSTANTIATE_TEST_SUITE_P(
    Groups, VykObjPointsTest,
    ::testing::Values(
        PointsCase{"SharedVerticesArePointsOfEachGroup", kSixPoints + "g b\nf 3 2 1\ng a\nf 2 3 4 5\ng c\nf 6 5 3\n",
                   "a:[2 3 4 5] b:[3 2 1] c:[6 5 3]"},
        PointsCase{"GroupsTakenUpAgainAndSmoothingListsInBuildOrder",
                   kSixPoints + "g b\ns 2\nf 6 5 4\ng a\nf 1 2 3\ng b\ns 1\nf 4 3 2\nf 2 1 6\n",
                   "a:[1 2 3] b:[4 3 2 1 6 5]"},
        PointsCase{"DroppedFacesAndCornersAddNoPoints",
                   kSixPoints + "g a\nf 1 2 0\nf 5 9 4 3\ng b\nf 6 6 6 x\nf -1 -2 -3\n", "a:[5 4 3] b:[6 5 4]"}),
    [](const ::testing::TestParamInfo<PointsCase>& info) { return std::string(info.param.name); });

TEST_F(VykObjTest, AReaderUsedForASecondFileReadsOnlyThatFile)
{
    const std::string secondText = "v 7 0 0\nv 8 0 0\nv 9 0 0\nf 1 2 3\nf -3 -2 -1\n";
    const std::string first =
        mFolder.WriteFile("first.obj", "v 1 0 0\nv 2 0 0\nv 3 0 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n");
    const std::string second = mFolder.WriteFile("t.obj", secondText);
    VykStatus status;
    VykObjReader reader(mManager, 0, &status);
    reader.SetSettings(mSettings);
    VykScene* scenes[2] = {VykScene::Create(mManager, "first"), VykScene::Create(mManager, "second")};
    ASSERT_TRUE(reader.FileOpen(first.c_str()) && reader.Read(scenes[0]));
    reader.FileClose();
    ASSERT_TRUE(reader.FileOpen(second.c_str()) && reader.Read(scenes[1]));
    reader.FileClose();
    // The second file's corners name its own vertices, with no UVs or normals of the first.
    ASSERT_TRUE(Import(second));
    EXPECT_EQ(DescribePoints(scenes[1], false), "[7 8 9]");
    EXPECT_EQ(DescribePoints(scenes[1], false), DescribePoints(mScene, false));
    VykNode* root = scenes[1]->FindNodeByName("t_root");
    ASSERT_TRUE(root && root->GetChildCount() == 1 && root->GetChild(0)->GetMesh());
    VykLayer* layer = root->GetChild(0)->GetMesh()->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetUVs(), nullptr);
    EXPECT_EQ(layer->GetNormals(), nullptr);
}

// The names of the nodes below the root, in order, with the names of their children.
std::string DescribeNames(VykNode* node)
{
    std::string text;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        VykNode* child = node->GetChild(i);
        text += (i ? " " : "") + std::string(child->GetName());
        if (child->GetChildCount() > 0)
            text += "(" + DescribeNames(child) + ")";
    }
    return text;
}

TEST_F(VykObjTest, AReaderUsedAgainNamesItsNodesAsAFreshOne)
{
    // Surfaces named after group a, and faces in groups a and default.
    const std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ncstype rat bspline\ndeg 1 1\n"
                             "g a\nsurf 0 1 0 1 1 2 4 3\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n"
                             "f 1 2 3\ng\nf 2 3 4\n";
    const std::string path = mFolder.WriteFile("t.obj", text);
    ASSERT_TRUE(Import(path));
    const std::string fresh = DescribeNames(mScene->GetRootNode());
    ASSERT_EQ(fresh, "a t_root(a1 default)");
    VykStatus status;
    VykObjReader reader(mManager, 0, &status);
    reader.SetSettings(mSettings);
    for (const char* scene : {"first", "second"}) {
        SCOPED_TRACE(scene);
        VykScene* again = VykScene::Create(mManager, scene);
        ASSERT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(again));
        reader.FileClose();
        EXPECT_EQ(DescribeNames(again->GetRootNode()), fresh);
    }
}

TEST_F(VykObjTest, ManyGroupsKeepTheirFacesAndPointsAcrossTheBuildBlocks)
{
    // Groups of 1 to 5 triangles of their own vertices, named in file order,
    // enough for the build-order records to fill several blocks.
    constexpr int kGroups = 30000;
    std::string text;
    int vertex = 0;
    for (int g = 0; g < kGroups; ++g) {
        char name[16];
        std::snprintf(name, sizeof name, "g%05d", g);
        text += "g " + std::string(name) + "\n";
        for (int f = 0; f < g % 5 + 1; ++f) {
            for (int k = 0; k < 3; ++k)
                text += "v " + std::to_string(++vertex) + " 0 0\n";
            text += "f -3 -2 -1\n";
        }
    }
    ASSERT_TRUE(ImportText(text)) << mStatus.GetErrorString();
    VykNode* root = mScene->FindNodeByName("t_root");
    ASSERT_TRUE(root && root->GetChildCount() == kGroups);
    int expected = 0;
    for (int g = 0; g < kGroups; ++g) {
        VykMesh* mesh = root->GetChild(g)->GetMesh();
        ASSERT_NE(mesh, nullptr) << "group " << g;
        ASSERT_EQ(mesh->GetPolygonCount(), g % 5 + 1) << "group " << g;
        ASSERT_EQ(mesh->GetControlPointsCount(), 3 * (g % 5 + 1)) << "group " << g;
        for (int p = 0; p < mesh->GetControlPointsCount(); ++p) {
            ASSERT_EQ(mesh->GetControlPoints()[p][0], ++expected) << "group " << g << ", point " << p;
            ASSERT_EQ(mesh->GetPolygonVertex(p / 3, p % 3), p) << "group " << g << ", point " << p;
        }
    }
}

} // namespace vyk_obj_test
