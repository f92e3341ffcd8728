// Scenes written by the 3DS writer and read back by the registry's 3DS
// reader. The tests skip while no 3DS reader is registered.
#include "tests/formats/3ds/Vyk3dsReaderTestFiles.h"
#include "tests/formats/3ds/Vyk3dsWriterTestSupport.h"
#include "tests/support/VykFinishesWithin.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMotion.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace vyk_3ds_round_trip_test {

using Vyk3dsRoundTrip = Vyk3dsWriterTest;

std::string Tree(const VykNode* node);

// The trees below a node as "[child,child]", in name order.
std::string Children(const VykNode* node)
{
    std::vector<std::string> children;
    for (int i = 0; i < node->GetChildCount(); ++i)
        children.push_back(Tree(node->GetChild(i)));
    std::sort(children.begin(), children.end());
    std::string text = "[";
    for (size_t i = 0; i < children.size(); ++i)
        text += (i ? "," : "") + children[i];
    return text + "]";
}

// The node and its tree as "name[child,child]".
std::string Tree(const VykNode* node)
{
    return node->GetName() + Children(node);
}

// With the default options an export and import adds nothing above the import
// root ("Vyk_Root"), which holds the tree exported, and a second export and
// import gives back the same tree: the names, the parents and the count.
TEST_F(Vyk3dsRoundTrip, ExportAndImportKeepTheNodeTreeRoundAfterRound)
{
    VykNode* group = AddNode("Group");
    VykMesh* mesh = VykMesh::Create(mScene, "triangle");
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i)
        mesh->SetControlPointAt(VykVector4(i, 0, i == 2 ? 1 : 0, 1), i);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    AddNode("Box", group)->SetNodeAttribute(mesh);
    VykLight* light = VykLight::Create(mScene, "");
    light->LightType.Set(0);
    AddNode("Lamp", group)->SetNodeAttribute(light);
    AddNode("Leaf", AddNode("Top"));
    VykNode* camera = AddNode("Cam");
    camera->SetNodeAttribute(VykCamera::Create(mScene, ""));
    camera->SetTarget(AddNode("Cam.Target"));
    const std::string original = Children(mScene->GetRootNode());

    VykScene* first = ReadBack(Export("first.3ds"));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetRootNode()->GetChildCount(), 1);
    const VykNode* importRoot = first->GetRootNode()->GetChild(0);
    EXPECT_STREQ(importRoot->GetName(), "Vyk_Root");
    EXPECT_EQ(Children(importRoot), original);

    VykScene* exported = mScene;
    mScene = first;
    VykScene* second = ReadBack(Export("second.3ds"));
    mScene = exported;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Tree(second->GetRootNode()), Tree(first->GetRootNode()));
    EXPECT_EQ(second->GetNodeCount(), first->GetNodeCount());
}

TEST_F(Vyk3dsRoundTrip, TexturedQuadsReturnWithTheirPositionsUvsAndColours)
{
    AddTexturedQuads("Quads");
    VykScene* back = ReadBack(Export("quads.3ds"));
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    VykNode* node = back->FindNodeByName("Quads");
    ASSERT_NE(node, nullptr);
    auto* mesh = static_cast<VykMesh*>(node->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPolygonCount(), 4);
    // World positions of the corners (the node was moved by (1, 2, 3)).
    const VykAffineMatrix global = node->EvaluateGlobalTransform(VykTime(0));
    double lowest = 1e9, highest = -1e9;
    for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
        const VykVector4 p = global.MultT(mesh->GetControlPointAt(i));
        EXPECT_NEAR(p[2], 3.0, 1e-5);
        lowest = std::fmin(lowest, p[0]);
        highest = std::fmax(highest, p[0]);
    }
    EXPECT_NEAR(lowest, 1.0, 1e-5);
    EXPECT_NEAR(highest, 3.0, 1e-5);
    ASSERT_EQ(node->GetMaterialCount(), 2);
    bool foundRed = false;
    for (int m = 0; m < 2; ++m) {
        const VykSurfaceMaterial* material = node->GetMaterial(m);
        VykDouble3 diffuse;
        ASSERT_TRUE(material->FindProperty("DiffuseColor").Get(diffuse));
        if (diffuse[0] > 0.5) {
            foundRed = true;
            EXPECT_NEAR(diffuse[2], 0.0, 1.0 / 255);
            double exponent = 0;
            ASSERT_TRUE(material->FindProperty("ShininessExponent").Get(exponent));
            EXPECT_NEAR(exponent, 32.0, 32.0 * 1e-5);
        }
    }
    EXPECT_TRUE(foundRed);
}

// Meshes that share a textured material share one 3DS material, which reads
// back as one material of both nodes; a material of its own stays apart.
TEST_F(Vyk3dsRoundTrip, ATexturedMaterialSharedByMeshesReturnsAsOneMaterial)
{
    VykNode* quads = AddTexturedQuads("Quads");
    VykNode* twin = AddTexturedQuads("Twin");
    twin->RemoveAllMaterials();
    twin->AddMaterial(quads->GetMaterial(0));
    twin->AddMaterial(quads->GetMaterial(1));
    VykNode* other = AddTexturedQuads("Other");
    const std::string path = Export("shared.3ds");
    {
        Vyk3dsReadBack file(path);
        ASSERT_TRUE(file.Loaded());
        // Red with its texture once for the two sharing meshes and once for
        // "Other"; likewise Blue, untextured; and the Red and Blue the twin
        // was made with, which no face uses.
        EXPECT_EQ(GetMaterialCount3ds(file.Db()), 6);
    }
    VykScene* back = ReadBack(path);
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    const auto redOf = [back](const char* name) -> const VykSurfaceMaterial* {
        const VykNode* node = back->FindNodeByName(name);
        for (int m = 0; node && m < node->GetMaterialCount(); ++m) {
            VykDouble3 diffuse;
            if (node->GetMaterial(m)->FindProperty("DiffuseColor").Get(diffuse) && diffuse[0] > 0.5)
                return node->GetMaterial(m);
        }
        return nullptr;
    };
    ASSERT_NE(redOf("Quads"), nullptr);
    EXPECT_EQ(redOf("Twin"), redOf("Quads"));
    ASSERT_NE(redOf(other->GetName()), nullptr);
    EXPECT_NE(redOf(other->GetName()), redOf("Quads"));
}

TEST_F(Vyk3dsRoundTrip, AnimatedDummiesReturnWithTheirTranslationAtEveryFrame)
{
    VykAnimLayer* layer = AddTake();
    VykNode* group = AddNode("Group");
    VykNode* child = AddNode("Child", group);
    VykAnimCurve* x = Animate(layer, child, VykNodeProperty::LclTranslation, 0, {{0, 0.0}, {30, 30.0}});
    VykScene* back = ReadBack(Export("dummies.3ds"));
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    VykNode* node = back->FindNodeByName("Child");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetParent(), nullptr);
    EXPECT_STREQ(node->GetParent()->GetName(), "Group");
    for (int frame = 0; frame <= 30; ++frame) {
        VykTime time;
        time.SetTime(0, 0, 0, frame, 0, VykTimeMode::Frames30);
        const VykVector4 t = node->EvaluateLocalTranslation(time);
        EXPECT_NEAR(t[0], x->Evaluate(time), 1e-5 * std::fmax(1.0, std::fabs(t[0]))) << frame;
    }
}

// A material with a layered texture of two inputs is written with two maps
// and returns with the same two textures, in the same order.
TEST_F(Vyk3dsRoundTrip, ALayeredTextureReturnsAsTheSameTwoMaps)
{
    VykNode* node = AddTexturedQuads("Quads");
    auto* blue = static_cast<VykSurfacePhong*>(node->GetMaterial(1));
    VykLayeredTexture* layered = VykLayeredTexture::Create(mScene, "layers");
    for (const char* name : {"under.png", "over.png"}) {
        auto* texture = VykFileTexture::Create(mScene, name);
        texture->SetFileName(mFolder.WriteFile(name, name).c_str());
        layered->GetRootProperty().ConnectSrcObject(texture);
    }
    layered->SetTextureBlendMode(1, 1);
    blue->DiffuseColor.ConnectSrcObject(layered);
    const std::vector<std::string> before = Vyk3dsSceneSnapshot(mScene);
    VykScene* back = ReadBack(Export("layered.3ds"));
    EXPECT_EQ(Vyk3dsSceneSnapshot(mScene), before);
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    VykNode* quads = back->FindNodeByName("Quads");
    ASSERT_NE(quads, nullptr);
    ASSERT_EQ(quads->GetMaterialCount(), 2);
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykCriteria layeredTextures = VykCriteria::ObjectType(VykLayeredTexture::ClassId);
    int found = 0;
    for (int m = 0; m < 2; ++m) {
        const VykProperty diffuse = quads->GetMaterial(m)->FindProperty("DiffuseColor");
        auto* twoMaps = static_cast<VykLayeredTexture*>(diffuse.GetSrcObjectByCriteria(layeredTextures, 0));
        if (!twoMaps) {
            auto* single = static_cast<VykFileTexture*>(diffuse.GetSrcObjectByCriteria(textures, 0));
            ASSERT_NE(single, nullptr);
            EXPECT_EQ(VykPathUtils::GetFileName(single->GetFileName()), VykString("longtext.png"));
            continue;
        }
        ++found;
        ASSERT_EQ(twoMaps->GetRootProperty().GetSrcObjectCountByCriteria(textures), 2);
        const char* names[] = {"under.png", "over.png"};
        for (int i = 0; i < 2; ++i) {
            auto* input = static_cast<VykFileTexture*>(twoMaps->GetRootProperty().GetSrcObjectByCriteria(textures, i));
            EXPECT_EQ(VykPathUtils::GetFileName(input->GetFileName()), VykString(names[i])) << i;
        }
    }
    EXPECT_EQ(found, 1);
}

// Keyframer output stays bounded: keys far apart are written as keys instead
// of one sample per frame between them, the frames between near keys are
// still sampled, and a span written as its keys only is reported in the
// issue log.
class Vyk3dsWriterKeys : public Vyk3dsWriterTest
{
protected:
    // The details posted to the issue log's conversion-limit entry, joined.
    std::string Notices() const
    {
        const VykIssueEntry* entry = mIssueLog->GetEntry(VykIssueLog::eConversionLimit);
        std::string text;
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i)
            text += entry->GetDetail(i)->Buffer();
        return text;
    }

    // The frames of the keys of a dummy's position track in the written file.
    static std::vector<uint32_t> PositionFrames(const std::string& path, const char* name)
    {
        Vyk3dsReadBack file(path);
        EXPECT_TRUE(file.Loaded());
        Tk3dsMeshMotion* motion = nullptr;
        FetchMeshMotionByName3ds(file.Db(), name, &motion);
        std::vector<uint32_t> frames;
        for (uint32_t i = 0; motion && i < motion->position.keyCount; ++i)
            frames.push_back(motion->position.keys[i].frame);
        FreeMeshMotion3ds(&motion);
        return frames;
    }

    static VykTime Frame(int64_t frame)
    {
        VykTime time;
        time.SetTime(0, 0, 0, frame, 0, VykTimeMode::Frames30);
        return time;
    }
};

std::vector<uint32_t> Range(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> frames;
    for (uint32_t f = first; f <= last; ++f)
        frames.push_back(f);
    return frames;
}

// The frames a keyframer node is written at, from its keys' frames and its
// last frame: every key, and the frames between them while the node's
// samples stay within the bound.
TEST(Vyk3dsKeyFrames, KeysAlwaysAndTheFramesBetweenThemWithinTheBound)
{
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case
    {
        const char* label;
        std::vector<int64_t> keys;
        int64_t last;
        Ranges written;
        int cuts;
        int64_t cutFrom, cutTo;
    };
    const int64_t bound = kVyk3dsMaxSampledFrames;
    const Case cases[] = {
        {"no keys: frame 0 alone", {}, 0, {{0, 0}}, 0, 0, 0},
        {"the last frame alone", {}, 30, {{0, 30}}, 0, 0, 0},
        {"near keys: every frame", {10, 3, 10}, 10, {{0, 10}}, 0, 0, 0},
        {"keys before frame 0 are left out", {-30, 5}, 5, {{0, 5}}, 0, 0, 0},
        {"a long span keeps its end keys", {0, 5, 1000000, 1000002}, 1000002, {{0, 5}, {1000000, 1000002}}, 1, 5,
         1000000},
        {"the bound counts every span of the node", {bound, bound + 100}, bound + 100,
         {{0, uint32_t(bound)}, {uint32_t(bound + 100), uint32_t(bound + 100)}}, 1, bound, bound + 100},
        {"keys past the signed 32-bit range are left out", {10, 3000000000LL}, 3000000000LL, {{0, 10}}, 1, 10,
         3000000000LL},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> expected;
        for (const auto& [first, last] : c.written)
            for (uint32_t f = first; f <= last; ++f)
                expected.push_back(f);
        const Vyk3dsFrames chosen = Vyk3dsChooseFrames(c.keys, c.last);
        EXPECT_EQ(chosen.frames, expected) << c.label;
        EXPECT_EQ(chosen.cutCount, c.cuts) << c.label;
        if (c.cuts) {
            EXPECT_EQ(chosen.firstCutFrom, c.cutFrom) << c.label;
            EXPECT_EQ(chosen.firstCutTo, c.cutTo) << c.label;
        }
    }
}

// Keys at frames 0, 10, 1,000,000 and 1,000,005: the near keys keep a sample
// per frame between them, the million frames between 10 and 1,000,000 do not.
TEST_F(Vyk3dsWriterKeys, KeysFarApartAreWrittenAsKeysAndReadBackWithTheirValues)
{
    VykAnimLayer* layer = AddTake();
    VykNode* far = AddNode("Far");
    const std::vector<std::pair<int, double>> keys = {{0, 0.0}, {10, 4.0}, {1000000, 50.0}, {1000005, 60.0}};
    Animate(layer, far, VykNodeProperty::LclTranslation, 0, keys);
    Animate(layer, far, VykNodeProperty::LclRotation, 1, {{0, 0.0}, {1000000, 30.0}});
    const std::string path = Export("far.3ds");

    EXPECT_LT(std::filesystem::file_size(path), 64u * 1024u);
    std::vector<uint32_t> expected = Range(0, 10);
    const std::vector<uint32_t> last = Range(1000000, 1000005);
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(PositionFrames(path, "$$$DUMMY.Far"), expected);
    const std::string notices = Notices();
    EXPECT_NE(notices.find("\"Far\""), std::string::npos) << notices;
    EXPECT_NE(notices.find("from frame 10 to frame 1000000"), std::string::npos) << notices;
    if (VykOracleFound(Tk3dsPeerAvailable(), "the second 3DS reader (lib3ds)")) {
        Tk3dsPeerCounts counts;
        EXPECT_TRUE(Tk3dsPeerCount(path, &counts));
    }

    VykScene* back = ReadBack(path);
    ASSERT_NE(back, nullptr);
    VykNode* node = back->FindNodeByName("Far");
    ASSERT_NE(node, nullptr);
    for (const auto& [frame, value] : keys) {
        EXPECT_NEAR(node->EvaluateLocalTranslation(Frame(frame))[0], value, 1e-4) << frame;
        EXPECT_NEAR(node->EvaluateLocalRotation(Frame(frame))[1], far->EvaluateLocalRotation(Frame(frame))[1], 1e-3)
            << frame;
    }
}

// A 3DS file whose one key time is damaged (frame 2,000,000,000) imports and
// exports again as a small file, with the cut in the issue log; the sound
// keys keep their frames and values.
TEST_F(Vyk3dsWriterKeys, ADamagedKeyTimeExportsBoundedAndIsReported)
{
    const std::string source = mFolder.PathOf("damaged.3ds");
    {
        Vyk3dsTestFile file;
        file.Mesh("box", 3, 1);
        Tk3dsMeshMotion* motion = file.MeshNode("box", "", 3);
        const uint32_t frames[] = {0, 20, 2000000000u};
        for (uint32_t i = 0; i < 3; ++i) {
            motion->position.keys[i].frame = frames[i];
            motion->position.values[i] = {float(i), 0.0f, 0.0f};
        }
        ASSERT_TRUE(file.Write(source));
    }
    // No key reduction: the keys reach the writer as the file has them.
    mSettings->SetBool("Import|AdvOptGrp|FileFormat|Ketra_3ds|Filter", false);
    VykImporter* importer = VykImporter::Create(mManager, "importer");
    ASSERT_TRUE(importer->Initialize(source.c_str(), -1, mSettings) && importer->Import(mScene))
        << importer->GetStatus().GetErrorString();
    importer->Destroy();

    std::string path;
    VykFinishesWithin(std::chrono::seconds(30), "the export of far-apart keys", [&] { path = Export("again.3ds"); });
    EXPECT_LT(std::filesystem::file_size(path), 64u * 1024u);
    std::vector<uint32_t> expected = Range(0, 20);
    expected.push_back(2000000000u);
    EXPECT_EQ(PositionFrames(path, "box"), expected);
    const std::string notices = Notices();
    EXPECT_NE(notices.find("\"box\""), std::string::npos) << notices;
    EXPECT_NE(notices.find("from frame 20 to frame 2000000000"), std::string::npos) << notices;

    VykScene* back = ReadBack(path);
    ASSERT_NE(back, nullptr);
    VykNode* box = back->FindNodeByName("box");
    ASSERT_NE(box, nullptr);
    // File x stays x; rescaling gives a factor of 2.54 x 1/2.54 with the
    // reference node, or the master scale times 2.54 without.
    const double scale = mScene->FindNodeByName("box")->EvaluateLocalTranslation(Frame(20))[0];
    EXPECT_NEAR(box->EvaluateLocalTranslation(Frame(0))[0], 0.0, 1e-5);
    EXPECT_NEAR(box->EvaluateLocalTranslation(Frame(20))[0], scale, 1e-4 * std::fmax(1.0, scale));
}

} // namespace vyk_3ds_round_trip_test
