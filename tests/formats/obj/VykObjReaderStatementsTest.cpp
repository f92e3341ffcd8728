// Statement parsing: keywords, continuations, groups, smoothing groups,
// corner forms and index conversion, shown through the meshes they build.
#include "tests/formats/obj/VykObjTestSupport.h"

#include "vyksdk/formats/obj/VykObjText.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vyk_obj_test {

// Eight points whose x is their number in the file.
const std::string kEightPoints = "v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nv 6 0 0\nv 7 0 0\nv 8 0 0\n";

// "name:(x x x)(x x x) name2:(...)": every mesh node below the import root,
// each polygon as the x of its corners' points.
std::string Describe(VykScene* scene, const char* rootName = "t_root")
{
    // The stream's default number format writes whole numbers without a decimal point, so x = 1.0
    // shows as "1" and 1.5 as "1.5".
    std::ostringstream out;
    VykNode* root = scene->FindNodeByName(rootName);
    // A missing root gives an empty text, which matches none of the expected descriptions.
    for (int i = 0; root && i < root->GetChildCount(); ++i) {
        VykNode* node = root->GetChild(i);
        VykMesh* mesh = node->GetMesh();
        if (!mesh)
            continue;
        out << (i ? " " : "") << node->GetName() << ":";
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            out << "(";
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
                out << (k ? " " : "") << mesh->GetControlPoints()[mesh->GetPolygonVertex(p, k)][0];
            out << ")";
        }
    }
    return out.str();
}

// One OBJ text and the polygons it must build, in the form Describe gives.
struct StatementCase
{
    const char* name;
    std::string text;
    std::string expected;
};

class VykObjStatementTest : public VykObjTest, public ::testing::WithParamInterface<StatementCase>
{
};

TEST_P(VykObjStatementTest, BuildsTheExpectedPolygons)
{
    ASSERT_TRUE(ImportText(GetParam().text)) << mStatus.GetErrorString();
    EXPECT_EQ(Describe(mScene), GetParam().expected);
}

// A zero or a word in a point's place drops the whole face, as in "f 4 5 0" and "f 4 5 x", and so
// do fewer than three written corners. An index beyond the points read so far loses just its
// corner: "f 1 2 9" with eight points leaves (1 2). Within a group, faces are ordered by smoothing
// group: none first, then ascending, negative last. So "s 2", "s -1", "s 1" and "s off" come out
// as off, 1, 2, -1.
INSTANTIATE_TEST_SUITE_P(
    Statements, VykObjStatementTest,
    ::testing::Values(
        StatementCase{"LastLineWithoutBreak", kEightPoints + "f 1 2 3", "default:(1 2 3)"},
        StatementCase{"TwoCornersOrVertexZeroDropTheFace", kEightPoints + "f 1 2\nf 0 1 2\nf 1 2 3\n",
                      "default:(1 2 3)"},
        StatementCase{"LaterVertexDropsOnlyItsCorner", kEightPoints + "f 1 2 9\n", "default:(1 2)"},
        StatementCase{"DroppedFacesAfterAKeptOneLeaveNoCorners",
                      kEightPoints + "f 1 2 3\nf 4 5 0\nf 6 7\nf 9 9 9\nf 4 5 x\nf 8 7 6\n", "default:(1 2 3)(8 7 6)"},
        StatementCase{"NegativeIndexesCountBack", kEightPoints + "f -1 -2 -3\n", "default:(8 7 6)"},
        StatementCase{"IndexesNameOnlyEarlierPoints", "v 1 0 0\nv 2 0 0\nf 1 2 3\nv 3 0 0\nf 1 2 3\n",
                      "default:(1 2)(1 2 3)"},
        StatementCase{"IntLimitsConvertWithoutOverflow",
                      kEightPoints + "f 1 2 3 -2147483648 2147483647 99999999999999999999 -99999999999999999999\n",
                      "default:(1 2 3)"},
        StatementCase{"TabsSeparateCorners", kEightPoints + "f\t1\t2 \t 3\n", "default:(1 2 3)"},
        StatementCase{"BackslashJoinsLines", kEightPoints + "f 1 2 \\\n 3\nf 4 5 \\   \n6\n",
                      "default:(1 2 3)(4 5 6)"},
        StatementCase{"LoneCarriageReturnJoinsLines", kEightPoints + "f 1 2\r3\r\nf 4 5 6\r\n",
                      "default:(1 2 3)(4 5 6)"},
        StatementCase{"GroupsJoinIgnoringCaseAndBlanks",
                      kEightPoints + "g Left Arm\nf 1 2 3\ng Left_Arm\nf 4 5 6\ng cube\nf 1 2 4\ng Cube\nf 6 7 8\n",
                      "cube:(1 2 4)(6 7 8) Left_Arm:(1 2 3)(4 5 6)"},
        StatementCase{"GroupsTakenUpAgainKeepTheirFacesInFileOrder",
                      kEightPoints + "g a\nf 1 2 3\ng b\nf 4 5 6 7\ng a\nf 2 3 4 5\nf 1 2 0\ns 1\nf 6 7 8\n"
                                     "s off\ng b\nf 8 7 6\ng a\nf 3 4 5\n",
                      "a:(1 2 3)(2 3 4 5)(3 4 5)(6 7 8) b:(4 5 6 7)(8 7 6)"},
        StatementCase{"GroupsInNameOrder", kEightPoints + "g b\nf 1 2 3\ng a\nf 4 5 6\n", "a:(4 5 6) b:(1 2 3)"},
        StatementCase{"SmoothingGroupsAscendingNegativeLast",
                      kEightPoints + "s 2\nf 1 2 3\ns -1\nf 2 3 4\ns 1\nf 3 4 5\ns off\nf 4 5 6\n",
                      "default:(4 5 6)(3 4 5)(1 2 3)(2 3 4)"},
        StatementCase{"OtherSmoothingWordKeepsTheGroup", kEightPoints + "s 3\nf 1 2 3\ns smooth\nf 2 3 4\ns 0\nf 3 4 5\n",
                      "default:(3 4 5)(1 2 3)(2 3 4)"},
        StatementCase{"CommentsAndCurvesAreSkipped",
                      kEightPoints + "#f 1 2 3\n# f 1 2 3\ncurv 0 1 1 2\nf 1 2 3\nend\nf 4 5 6\n", "default:(4 5 6)"},
        StatementCase{"LongKeywordIsNotRecognised", kEightPoints + "fffffffffffffffffffffffff 1 2 3\nf 1 2 3\n",
                      "default:(1 2 3)"},
        StatementCase{"CornerForms", kEightPoints + "vt 0 0\nvn 0 0 1\nf 1/1 2/1 3/1\nf 4//1 5//1 6//1\nf 6/1/1 7/1/1 8/1/1\n",
                      "default:(1 2 3)(4 5 6)(6 7 8)"},
        StatementCase{"NumbersInTheCLocaleForm", "v +1.5e0 0 0\nv 2. 0 0\nv .3e1 0 0\nf 1 2 3\n",
                      "default:(1.5 2 3)"},
        StatementCase{"CornerFieldsReadAsIntegerScans",
                      kEightPoints + "f 1x/1 +2 00000000000000000003\nf 4/junk/ 5/1/1/9 -1/+1\n",
                      "default:(1 2 3)(4 5 8)"}),
    [](const ::testing::TestParamInfo<StatementCase>& info) { return std::string(info.param.name); });

// Tests the two helpers apart from any file: the conversion of a written index to a zero-based
// one, and the integer scan that feeds it.
TEST(VykObjText, IndexConversionAtTheLimits)
{
    struct Case
    {
        // The index as written and the number of items read before it. Both have 64 bits, so
        // values beyond int arrive unchanged.
        int64_t written, count;
        int32_t expected;
    };
    // Written indexes count from 1 and negative ones back from the last item: of 8, both 8 and -1
    // give 7, and both 1 and -8 give 0. Zero, 9 and -9 name nothing and give -1, as does -1 when
    // nothing has been read.
    const Case cases[] = {{1, 8, 0},        {8, 8, 7},       {9, 8, -1},      {0, 8, -1},
                          {-1, 8, 7},       {-8, 8, 0},      {-9, 8, -1},     {INT64_MIN, 8, -1},
                          {INT64_MAX, 8, -1}, {INT_MIN, 8, -1}, {INT_MAX, 8, -1}, {-1, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(VykObjConvertIndex(c.written, c.count), c.expected) << c.written << " of " << c.count;
    int64_t value = 0;
    ASSERT_TRUE(VykObjScanInt("-2147483648", value));
    EXPECT_EQ(value, INT_MIN);
    // A number too long for 64 bits stops at the limit instead of wrapping round, so it cannot
    // turn into a small, valid index.
    ASSERT_TRUE(VykObjScanInt("-99999999999999999999999", value));
    EXPECT_EQ(value, INT64_MIN);
    // Text that does not begin with a number is refused, while "1x" in a corner still reads as 1,
    // as the CornerFieldsReadAsIntegerScans case shows.
    EXPECT_FALSE(VykObjScanInt("x1", value));
}

// Compares the reader's own number scan with std::from_chars on value, success and stopping place.
// The value 9007199254740993 is 2^53 + 1, which a double cannot hold, so rounding is tested too.
TEST(VykObjText, NumbersReadAsTheGeneralConversionReadsThem)
{
    // Plain decimals take a shorter path than exponents, long digit runs and
    // the rest: every form gives the general conversion's value and stops
    // where it stops.
    const char* const texts[] = {"0",      "-0.0",  "3",     "-12.375",          "0.1",
                                 "5.",     "-.5",   ".25",   "123456789012345",  "1234567890123456",
                                 "0.1000000000000001", "9007199254740993", "1.5.3", "2.5x", "1e5",
                                 "1e",     "-",     ".",     "inf",              "4.0000000000000000001"};
    for (const char* text : texts) {
        const std::string_view view(text);
        double expected = 0.0;
        // Leaves its pointer at the first character it did not use: for "1e" that is the "e",
        // since an exponent without digits is not part of the number.
        const auto reference = std::from_chars(view.data(), view.data() + view.size(), expected);
        double value = 0.0;
        std::string_view rest;
        const int read = VykObjScanDoubles(view, &value, 1, &rest);
        // "-" and "." are no numbers, so both conversions must refuse them. The value and the rest
        // are compared only after a success.
        ASSERT_EQ(read, reference.ec == std::errc() ? 1 : 0) << text;
        if (read == 1) {
            // Compares the bytes, because == would take -0.0 and 0.0 for equal.
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof(double)), 0) << text;
            EXPECT_EQ(rest.data(), reference.ptr) << text;
        }
    }
}

// Imports several small files and checks both the polygons kept and the notice that counts what
// was lost.
TEST_F(VykObjTest, FacesThatLoseCornersOrAreDroppedAreNoticedForTheirFile)
{
    struct Case
    {
        std::string faces;
        int dropped;
        int cut;
        std::string polygons;
    };
    // In the third case "f 4 5 0", "f 6 7" and "f 9 9 9" are dropped, which makes 3. The face "f
    // -9 1 2 4" loses the corner that reaches before the first point and stays as (1 2 4), which
    // makes 1 cut.
    const Case cases[] = {
        {"f 1 2 9 3\n", 0, 1, "(1 2 3)"},
        {"f 0 2 3\nf 1 2 3\n", 1, 0, "(1 2 3)"},
        {"f 1 2 3\nf 4 5 0\nf 6 7\nf 9 9 9\nf -9 1 2 4\n", 3, 1, "(1 2 3)(1 2 4)"},
        {"f 1 2 3\nf -1 -2 -3\n", 0, 0, "(1 2 3)(8 7 6)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // A file and scene name for each case. The notice quotes the file, so notices of earlier
        // cases cannot be mistaken for this one's.
        const std::string name = "faces" + std::to_string(i);
        VykScene* scene = VykScene::Create(mManager, name.c_str());
        ASSERT_TRUE(Import(mFolder.WriteFile(name + ".obj", kEightPoints + c.faces), scene)) << c.faces;
        EXPECT_EQ(Describe(scene, (name + "_root").c_str()), "default:" + c.polygons) << c.faces;
        const std::string prefix = "Faces of \"" + name + ".obj\" not imported as written: ";
        // A file whose faces all came through whole must post no such notice, not one with zeros.
        if (c.dropped == 0 && c.cut == 0) {
            EXPECT_EQ(CountNotices(prefix), 0) << c.faces;
            continue;
        }
        const std::string expected = prefix + std::to_string(c.dropped) + " dropped, " + std::to_string(c.cut)
                                     + " without some of their corners";
        EXPECT_EQ(CountNotices(expected), 1) << c.faces;
    }
}

TEST_F(VykObjTest, CornersWithoutNormalsOrUVsDropThemForTheGroup)
{
    // Group a has complete corners, b has a second face without normals, and in c the first two
    // corners lack a texture coordinate.
    ASSERT_TRUE(ImportText(kEightPoints + "vt 0.5 0.25\nvn 0 0 1\n"
                                          "g a\nf 1/1/1 2/1/1 3/1/1\n"
                                          "g b\nf 1/1/1 2/1/1 3/1/1\nf 4/1 5/1 6/1\n"
                                          "g c\nf 1//1 2//1 3/1/1\n"));
    VykMesh* a = MeshOf("a");
    VykMesh* b = MeshOf("b");
    VykMesh* c = MeshOf("c");
    ASSERT_TRUE(a && b && c);
    ASSERT_NE(a->GetLayer(0)->GetNormals(), nullptr);
    EXPECT_EQ(a->GetLayer(0)->GetNormals()->GetMappingMode(), eVykByPolygonVertex);
    EXPECT_EQ(a->GetLayer(0)->GetNormals()->GetReferenceMode(), eVykDirect);
    EXPECT_EQ(a->GetLayer(0)->GetNormals()->GetDirectArray().GetCount(), 3);
    // One face without normals costs the whole group its normals, including those of the complete
    // face before it.
    EXPECT_EQ(b->GetLayer(0)->GetNormals(), nullptr);
    // A corner without UV takes the previous corner's, the first (0, 0).
    VykLayerElementUV* uvs = c->GetLayer(0)->GetUVs();
    ASSERT_NE(uvs, nullptr);
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(uvs->GetDirectArray().GetAt(0), VykVector2(0.0, 0.0));
    // The third corner keeps the UV it names; the filling in of the first two does not spread to
    // it.
    EXPECT_EQ(uvs->GetDirectArray().GetAt(2), VykVector2(0.5, 0.25));
    ASSERT_NE(c->GetLayer(0)->GetNormals(), nullptr);
}

// The start of the notice on corners whose texture-coordinate or normal
// index names nothing read before their face.
std::string CornerNoticePrefix(const std::string& file)
{
    return "Corners of \"" + file + "\" naming data not read before their face: ";
}

// Whether that notice was posted for the file with these counts.
bool HasCornerNotice(const std::vector<std::string>& notices, const std::string& file, int badUVs, int badNormals)
{
    // The count follows the prefix directly, so a 1 cannot match a notice that says 11.
    const std::string start =
        CornerNoticePrefix(file) + std::to_string(badUVs) + " with a texture-coordinate index out of range";
    // Begins with the bracket that closes the part before it, which fixes the whole number here
    // too. What stands inside the brackets is left open.
    const std::string normals = "), " + std::to_string(badNormals) + " with a normal index out of range";
    // Both counts must be in one and the same notice, the first at its very start.
    return std::any_of(notices.begin(), notices.end(), [&](const std::string& notice) {
        return notice.rfind(start, 0) == 0 && notice.find(normals) != std::string::npos;
    });
}

TEST_F(VykObjTest, OutOfRangeUVAndNormalIndexesAreCountedForTheirFile)
{
    // Two texture coordinates and two normals precede every face.
    struct Case
    {
        // The first corner of the face; the other two are the same valid ones in each case.
        std::string corner;
        int badUVs;
        int badNormals;
    };
    // With two items of each kind, 3, 0 and -3 are out of range while -1 and -2 are valid. A field
    // left out, as in "1//1", "1/1", "1" or "1/1/", is not an error and is not counted.
    const Case cases[] = {
        {"1/3/1", 1, 0},  {"1/0/1", 1, 0},  {"1/-3/1", 1, 0}, {"1/1/3", 0, 1}, {"1/1/0", 0, 1},
        {"1/1/-3", 0, 1}, {"1/9/-9", 1, 1}, {"1/-1/-2", 0, 0}, {"1//1", 0, 0}, {"1/1", 0, 0},
        {"1", 0, 0},      {"1/1/", 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string name = "corner" + std::to_string(i);
        VykScene* scene = VykScene::Create(mManager, name.c_str());
        const std::string text = kEightPoints + "vt 0.5 0.25\nvt 0.75 1\nvn 0 0 1\nvn 0 1 0\nf " + c.corner
                                 + " 2/1/1 3/2/2\n";
        ASSERT_TRUE(Import(mFolder.WriteFile(name + ".obj", text), scene)) << c.corner;
        // A bad UV or normal index does not cost the corner its place: the triangle is whole in
        // all cases.
        EXPECT_EQ(Describe(scene, (name + "_root").c_str()), "default:(1 2 3)") << c.corner;
        if (c.badUVs == 0 && c.badNormals == 0)
            EXPECT_EQ(CountNotices(CornerNoticePrefix(name + ".obj")), 0) << c.corner;
        else
            EXPECT_TRUE(HasCornerNotice(Notices(), name + ".obj", c.badUVs, c.badNormals)) << c.corner;
    }
}

TEST_F(VykObjTest, CornersWithOutOfRangeUVOrNormalIndexesKeepTheGoodOnes)
{
    // Group "uv" has the bad texture indexes 3, 0 and -3, and group "normal" the same three as
    // normal indexes, so the notice must say 3 and 3 for the whole file.
    ASSERT_TRUE(ImportText(kEightPoints + "vt 0.5 0.25\nvt 0.75 1\nvn 0 0 1\nvn 0 1 0\n"
                                          "g good\nf 1/1/1 2/2/2 3/1/1\n"
                                          "g uv\nf 1/2/1 2/3/1 3/0/1 4/-3/1 5/-2/2\n"
                                          "g normal\nf 6/1/3 7/2/0 8/1/-3 1/2/2\n"
                                          "f 1/9/9 2/9/9\n"));
    // The face of two corners is dropped: its indexes are not counted.
    EXPECT_EQ(CountNotices(CornerNoticePrefix("t.obj")), 1);
    EXPECT_TRUE(HasCornerNotice(Notices(), "t.obj", 3, 3));

    VykMesh* good = MeshOf("good");
    VykMesh* uv = MeshOf("uv");
    VykMesh* normal = MeshOf("normal");
    ASSERT_TRUE(good && uv && normal);
    // Gives the UV of each corner in order by following the index array. Counting to the length of
    // the direct array fits because the reader stores one value for each corner.
    auto uvsOf = [](VykMesh* mesh) {
        std::vector<VykVector2> values;
        if (VykLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs())
            for (int i = 0; i < uvs->GetDirectArray().GetCount(); ++i)
                values.push_back(uvs->GetDirectArray().GetAt(uvs->GetIndexArray().GetAt(i)));
        return values;
    };
    // Normals are stored directly by corner, so no index is followed. A mesh without normals gives
    // an empty list.
    auto normalsOf = [](VykMesh* mesh) {
        std::vector<VykVector4> values;
        if (VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals())
            for (int i = 0; i < normals->GetDirectArray().GetCount(); ++i)
                values.push_back(normals->GetDirectArray().GetAt(i));
        return values;
    };
    const VykVector2 first(0.5, 0.25);
    const VykVector2 second(0.75, 1.0);
    const VykVector4 up(0.0, 0.0, 1.0, 0.0);
    const VykVector4 side(0.0, 1.0, 0.0, 0.0);
    EXPECT_EQ(uvsOf(good), (std::vector<VykVector2>{first, second, first}));
    EXPECT_EQ(normalsOf(good), (std::vector<VykVector4>{up, side, up}));
    // A corner whose UV index names nothing takes the UV of the corner before.
    EXPECT_EQ(uvsOf(uv), (std::vector<VykVector2>{second, second, second, second, first}));
    // The last corner names -2, the first of two for its texture coordinate, but normal 2, so it
    // alone has the other normal.
    EXPECT_EQ(normalsOf(uv), (std::vector<VykVector4>{up, up, up, up, side}));
    // A normal index naming nothing leaves its group without normals; the UVs stay.
    EXPECT_EQ(uvsOf(normal), (std::vector<VykVector2>{first, second, first, second}));
    EXPECT_TRUE(normalsOf(normal).empty());
}

TEST_F(VykObjTest, VertexColourLinesKeepWeightOne)
{
    // A line with six numbers carries a colour, and its fourth number must not become the weight.
    // With exactly four numbers the fourth is the weight, 2 here.
    ASSERT_TRUE(ImportText("v 1 0 0 0.5 0.5 0.5\nv 2 0 0 2\nv 3 0 0\nf 1 2 3\n"));
    VykMesh* mesh = MeshOf("default");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPoints()[0][3], 1.0);
    EXPECT_EQ(mesh->GetControlPoints()[1][3], 2.0);
}

// Compares the complete list of notices, so an extra one fails the test as well as a missing one.
TEST_F(VykObjTest, UnsupportedKeywordsAreNoticedOnce)
{
    // "parm" is known inside a surface but stands here on its own, and so counts as unsupported.
    // The overlong keyword appears in its notice cut short.
    ASSERT_TRUE(ImportText(kEightPoints + "l 1 2\np 1\nparm u 0 1\nfffffffffffffffffffffffff\nf 1 2 3\n"));
    EXPECT_EQ(Notices(), (std::vector<std::string>{"Object not supported : l", "Object not supported : p",
                                                   "Object not supported : parm",
                                                   "Object not supported : ffffffffffffffffffff"}));
}

TEST_F(VykObjTest, RationalBSplineSurfaceBecomesNurbsWithSwappedDirections)
{
    // A 3 x 2 grid (u x v) of degree 1 x 1, control points numbered by x.
    const std::string text = "v 1 0 0 1\nv 2 0 0 2\nv 3 0 0 1\nv 4 0 0 1\nv 5 0 0 1\nv 6 0 0 1\n"
                             "g s\ncstype rat bspline\ndeg 1 1\nsurf 0 2 0 1 1 2 3 4 5 6\n"
                             "parm u 0 0 1 2 2\nparm v 0 0 1 1\nend\n"
                             "cstype bspline\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n";
    // Counts follow from the knots: u has 5 knots at degree 1, so 5 - 1 - 1 = 3 points, and v has
    // 4, so 2. The product, 6, matches the points listed by "surf".
    ASSERT_TRUE(ImportText(text));
    VykNode* node = mScene->FindNodeByName("s");
    ASSERT_NE(node, nullptr);
    // The surface hangs on the scene's root node, not on the import root that holds the meshes.
    EXPECT_EQ(node->GetParent(), mScene->GetRootNode());
    auto* nurbs = static_cast<VykNurbs*>(node->GetNodeAttribute());
    ASSERT_NE(nurbs, nullptr);
    ASSERT_EQ(nurbs->GetAttributeType(), 5);
    // The file's v direction, with 2 points, has become the node's u, and its u, with 3 points,
    // the node's v.
    EXPECT_EQ(nurbs->GetUCount(), 2);
    EXPECT_EQ(nurbs->GetVCount(), 3);
    // The order is the degree plus one.
    EXPECT_EQ(nurbs->GetUOrder(), 2);
    EXPECT_EQ(nurbs->GetVOrder(), 2);
    const double* uKnots = nurbs->GetUKnotVector();
    const double* vKnots = nurbs->GetVKnotVector();
    // A knot vector has as many entries as points plus order: 2 + 2 = 4 here and 3 + 2 = 5 for the
    // other direction. The vectors are swapped along with the counts.
    EXPECT_EQ(std::vector<double>(uKnots, uKnots + 4), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(std::vector<double>(vKnots, vKnots + 5), (std::vector<double>{0, 0, 1, 2, 2}));
    // File point k at (k mod 3) * 2 + k div 3.
    const VykVector4* points = nurbs->GetControlPoints();
    // The file's second point, x = 2, has k = 1 and goes to 1 * 2 + 0 = 2; its fourth, k = 3, goes
    // to 0 * 2 + 1 = 1.
    const double expectedX[] = {1, 4, 2, 5, 3, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(points[i][0], expectedX[i]) << i;
    // The weight moves with its point: the file's second point has weight 2 and now stands at
    // place 2.
    EXPECT_EQ(points[2][3], 2.0);
    // The later block is not rational: no second surface node.
    EXPECT_EQ(mScene->FindNodeByName("s1"), nullptr);
}

TEST_F(VykObjTest, SurfaceWithBadCountsGivesNoNode)
{
    // In the first text two u knots at degree 1 leave 2 - 1 - 1 = 0 points, the second has a
    // negative degree, and the third lists three points for a grid of 1 x 1.
    const std::string cases[] = {
        "v 0 0 0\ncstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1\nparm u 0 1\nparm v 0 0 1 1\nend\n",
        "v 0 0 0\ncstype rat bspline\ndeg -5 1\nsurf 0 1 0 1 1\nparm u 0 1\nparm v 0 0 1 1\nend\n",
        "v 0 0 0\ncstype rat bspline\ndeg 0 0\nsurf 0 1 0 1 1 1 1\nparm u 0 1\nparm v 0 1\nend\n",
    };
    for (const std::string& text : cases) {
        VykScene* scene = VykScene::Create(mManager, "s");
        // A surface that cannot be built is left out without failing the import.
        ASSERT_TRUE(Import(mFolder.WriteFile("t.obj", text), scene)) << text;
        EXPECT_EQ(scene->GetMemberCount<VykNurbs>(), 0) << text;
    }
}

TEST_F(VykObjTest, MaterialBodiesAndTheirKinds)
{
    // "lam" gives specular values but asks for illumination 1. "pho" has blanks around its texture
    // name and a "Tr" without a number, "tf" an incomplete "Ka", and "last" ends the file without
    // a line break. None of these may stop the reading of the library.
    mFolder.WriteFile("m.mtl", "newmtl lam\nillum 1\nKa 0.5 0.5 0.5\nKs 1 1 1\nNs 20\nd 0.25\n"
                               "newmtl pho\nKd 0 0 0\nKs 0.5 0.5 0.5\nNs 30\nTr 0.5\nTr x\nmap_Kd  tex.png  \n"
                               "newmtl tf\nTf 0.5 0.5 0.5\nKa 1 2\n"
                               "newmtl last");
    ASSERT_TRUE(ImportText(kEightPoints + "mtllib m.mtl\nusemtl lam\nf 1 2 3\nusemtl pho\nf 2 3 4\n"
                                          "usemtl tf\nf 3 4 5\nusemtl last\nf 4 5 6\nusemtl lam\nf 5 6 7\n"));
    // Searches the scene's materials by name. The cast of nullptr gives both returns the same
    // type, which the lambda's deduced result needs.
    auto find = [this](const char* name) {
        for (int i = 0; i < mScene->GetMemberCount<VykSurfaceMaterial>(); ++i)
            if (std::string(mScene->GetMember<VykSurfaceMaterial>(i)->GetName()) == name)
                return mScene->GetMember<VykSurfaceMaterial>(i);
        return static_cast<VykSurfaceMaterial*>(nullptr);
    };
    // Each material is read once.
    EXPECT_EQ(mScene->GetMemberCount<VykSurfaceMaterial>(), 4);
    VykSurfaceMaterial* lam = find("lam");
    ASSERT_NE(lam, nullptr);
    // "illum 1" decides the kind of material, although "Ks" and "Ns" are present.
    EXPECT_FALSE(lam->IsRuntime(VykSurfacePhong::ClassId));
    VykDouble3 color;
    double value = 0.0;
    ASSERT_TRUE(lam->FindProperty("AmbientColor").Get(color));
    EXPECT_EQ(Triple(color), (std::vector<double>{0.5, 0.5, 0.5}));
    ASSERT_TRUE(lam->FindProperty("TransparencyFactor").Get(value));
    // "d" is opacity, so 0.25 gives a transparency of 1 - 0.25 = 0.75.
    EXPECT_EQ(value, 0.75);
    ASSERT_TRUE(lam->FindProperty("TransparentColor").Get(color));
    EXPECT_EQ(Triple(color), (std::vector<double>{1.0, 1.0, 1.0}));

    VykSurfaceMaterial* pho = find("pho");
    ASSERT_NE(pho, nullptr);
    ASSERT_TRUE(pho->IsRuntime(VykSurfacePhong::ClassId));
    // A textured material with a black diffuse colour turns white.
    ASSERT_TRUE(pho->FindProperty("DiffuseColor").Get(color));
    EXPECT_EQ(Triple(color), (std::vector<double>{1.0, 1.0, 1.0}));
    ASSERT_TRUE(pho->FindProperty("ShininessExponent").Get(value));
    EXPECT_EQ(value, 30.0);
    auto* texture =
        static_cast<VykFileTexture*>(pho->FindProperty("DiffuseColor").GetSrcObject(0));
    ASSERT_NE(texture, nullptr);
    // The blanks around the name are gone and the path is that of the library's folder. The
    // texture file itself is never written, so the name is kept even when no such file exists.
    EXPECT_EQ(std::string(texture->GetFileName()), mFolder.PathOf("tex.png"));

    VykSurfaceMaterial* tf = find("tf");
    ASSERT_NE(tf, nullptr);
    ASSERT_TRUE(tf->FindProperty("TransparencyFactor").Get(value));
    EXPECT_EQ(value, 0.5);
    ASSERT_NE(find("last"), nullptr);
    // A material with no body at all is still made, and is of the Phong kind.
    EXPECT_TRUE(find("last")->IsRuntime(VykSurfacePhong::ClassId));
    EXPECT_EQ(MeshOf("default")->GetNode()->GetShadingMode(), 5);
}

TEST_F(VykObjTest, AMaterialUsedByTwoGroupsIsOneMaterialOfTheScene)
{
    mFolder.WriteFile("m.mtl", "newmtl A\nKd 1 0 0\nmap_Kd a.png\nnewmtl B\nKd 0 1 0\n");
    // Group two uses A after B, so A has another place among its materials.
    ASSERT_TRUE(ImportText(kEightPoints + "mtllib m.mtl\ng one\nusemtl A\nf 1 2 3\n"
                                          "g two\nusemtl B\nf 2 3 4\nusemtl A\nf 3 4 5\n"));
    // Collects all materials called "A"; finding exactly one shows that the second group did not
    // get a copy.
    std::vector<VykSurfaceMaterial*> named;
    for (int i = 0; i < mScene->GetMemberCount<VykSurfaceMaterial>(); ++i)
        if (std::string(mScene->GetMember<VykSurfaceMaterial>(i)->GetName()) == "A")
            named.push_back(mScene->GetMember<VykSurfaceMaterial>(i));
    ASSERT_EQ(named.size(), 1u);
    VykNode* one = mScene->FindNodeByName("one");
    VykNode* two = mScene->FindNodeByName("two");
    ASSERT_TRUE(one && two);
    ASSERT_EQ(one->GetMaterialCount(), 1);
    ASSERT_EQ(two->GetMaterialCount(), 2);
    EXPECT_EQ(one->GetMaterial(0), named[0]);
    // Group two uses B first, so A is second in its list, yet it is the same object as in group
    // one.
    EXPECT_EQ(two->GetMaterial(1), named[0]);
    auto* texture = dynamic_cast<VykFileTexture*>(named[0]->FindProperty("DiffuseColor").GetSrcObject(0));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(VykPathUtils::GetFileName(texture->GetFileName()), VykString("a.png"));

    // Written back, the material keeps its name.
    ASSERT_TRUE(Export(mFolder.PathOf("back.obj")));
    // The exporter puts the library beside the OBJ file under the same base name.
    std::ifstream mtl(mFolder.PathOf("back.mtl"));
    std::vector<std::string> materials;
    for (std::string line; std::getline(mtl, line);)
        if (line.rfind("newmtl ", 0) == 0)
            materials.push_back(line.substr(7));
    // Sorted because the order of materials in the library is not what is tested here.
    std::sort(materials.begin(), materials.end());
    EXPECT_EQ(materials, (std::vector<std::string>{"A", "B"}));
}

TEST_F(VykObjTest, MaterialNamesWithBlanksAreTheWholeRestOfTheLine)
{
    // "red" is a material of its own: a name cut at its first blank would find it.
    mFolder.WriteFile("m.mtl", "newmtl red\nKd 0 1 0\nnewmtl red paint\nKd 1 0 0\nnewmtl old  oak\nKd 0 0 1\n");
    // Blanks before and after the name are cut off, but the two inside "old  oak" stay, since the
    // name must equal the one in the library exactly.
    ASSERT_TRUE(ImportText(kEightPoints + "mtllib m.mtl\ng one\nusemtl red paint\nf 1 2 3\n"
                                          "g two\nusemtl   old  oak \t\nf 2 3 4\ng three\nusemtl red\nf 3 4 5\n"));
    // No notice at all: each of the three names was found in the library.
    EXPECT_TRUE(Notices().empty());
    const struct
    {
        const char* group;
        const char* material;
        std::vector<double> diffuse;
    } cases[] = {{"one", "red paint", {1, 0, 0}}, {"two", "old  oak", {0, 0, 1}}, {"three", "red", {0, 1, 0}}};
    for (const auto& c : cases) {
        VykNode* node = mScene->FindNodeByName(c.group);
        ASSERT_NE(node, nullptr) << c.group;
        ASSERT_EQ(node->GetMaterialCount(), 1) << c.group;
        EXPECT_STREQ(node->GetMaterial(0)->GetName(), c.material);
        VykDouble3 color;
        ASSERT_TRUE(node->GetMaterial(0)->FindProperty("DiffuseColor").Get(color)) << c.group;
        EXPECT_EQ(Triple(color), c.diffuse) << c.group;
    }
}

TEST_F(VykObjTest, MissingMaterialsLeaveOnlyTheirOwnFacesWithout)
{
    mFolder.WriteFile("m.mtl", "newmtl red\nKd 1 0 0\n");
    // The first "usemtl red" comes before the library is read and finds nothing; the same name
    // works afterwards. The "mtllib" line names two files with a tab between them, and the missing
    // one must not keep the other from being read.
    ASSERT_TRUE(ImportText(kEightPoints + "usemtl red\nf 1 2 3\nmtllib m.mtl\tmissing.mtl\nusemtl red\nf 2 3 4\n"
                                          "usemtl blue\nf 3 4 5\nusemtl red\nf 4 5 6\nusemtl blue\nf 5 6 7\n"));
    EXPECT_EQ(CountNotices("Unable to load material library"), 1);
    EXPECT_EQ(CountNotices("Unable to read material \"red\""), 1);
    EXPECT_EQ(CountNotices("Unable to read material \"blue\""), 1);
    // An import posts each notice once, however often a "usemtl" names a
    // missing material.
    EXPECT_EQ(CountPostings(), 3);
    VykNode* node = mScene->FindNodeByName("default");
    ASSERT_NE(node, nullptr);
    VykLayerElementMaterial* materials = node->GetMesh()->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(node->GetMaterialCount(), 1);
    // The first face precedes the library and the third and fifth use "blue", so these three have
    // no material.
    const int expected[] = {-1, 0, -1, 0, -1};
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(materials->GetIndexArray().GetAt(p), expected[p]) << p;
}

TEST_F(VykObjTest, NodeNamesAreNumberedAndTheReferenceNodeIsOptional)
{
    // The surface, a single point of degree 0 in both directions, and the face share group "a"; a
    // second group is already called "a1".
    const std::string text = kEightPoints + "v 0 0 0 1\ng a\ncstype rat bspline\ndeg 0 0\nsurf 0 1 0 1 9\n"
                                            "parm u 0 1\nparm v 0 1\nend\nf 1 2 3\ng a1\nf 4 5 6\n";
    ASSERT_TRUE(ImportText(text));
    VykNode* root = mScene->GetRootNode();
    std::vector<std::string> names;
    for (int i = 0; i < root->GetChildCount(); ++i)
        names.emplace_back(root->GetChild(i)->GetName());
    // The surface takes the name "a" and stands under the scene's root, ahead of the reference
    // node that holds the meshes.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "t_root"}));
    VykNode* reference = mScene->FindNodeByName("t_root");
    ASSERT_EQ(reference->GetChildCount(), 2);
    // The mesh of group "a" finds its name taken by the surface and is numbered "a1". The group
    // written as "a1" keeps that name, so two nodes share it.
    EXPECT_STREQ(reference->GetChild(0)->GetName(), "a1");
    EXPECT_STREQ(reference->GetChild(1)->GetName(), "a1");

    ASSERT_TRUE(mSettings->SetBool("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", false));
    // A new scene, so that the nodes of the first import do not enter the count below.
    VykScene* scene = VykScene::Create(mManager, "flat");
    ASSERT_TRUE(Import(mFolder.WriteFile("u.obj", kEightPoints + "f 1 2 3\n"), scene));
    // Without the reference node the mesh node hangs directly on the scene's root and is its only
    // child.
    ASSERT_EQ(scene->GetRootNode()->GetChildCount(), 1);
    EXPECT_STREQ(scene->GetRootNode()->GetChild(0)->GetName(), "default");
}

} // namespace vyk_obj_test
