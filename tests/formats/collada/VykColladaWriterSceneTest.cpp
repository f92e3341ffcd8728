// The document frame: asset, libraries in their order, the visual scene and
// the scene instance last, the scene pre-pass and the failures of Write.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/collada/VykColladaWriter.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace vyk_collada_writer_scene_test {

using namespace vyk_collada_test;

// The text between the first "<tag" and its end, or "" without one.
std::string Element(const std::string& text, const std::string& tag)
{
    // The tag is matched without its closing bracket, so an element that carries attributes is
    // found as well.
    const size_t start = text.find("<" + tag);
    if (start == std::string::npos)
        return "";
    const size_t end = text.find("</" + tag + ">", start);
    // The closing tag is the name plus three characters: for asset the cut ends 5 + 3 = 8
    // characters after the match. An element that is never closed gives the rest of the text.
    return text.substr(start, end == std::string::npos ? std::string::npos : end + tag.size() + 3 - start);
}

// One scene holds something for each library, so a single export shows both the order of the tags
// and the values written inside them.
TEST_F(ColladaWriterTest, WritesTheLibrariesInTheirOrderAndTheSceneLast)
{
    VykNode* box = AddNode("Box");
    AddQuad(box);
    VykSurfacePhong* red = VykSurfacePhong::Create(mScene, "Red");
    // Colour and factor are multiplied on export: (1, 0.5, 0) times 0.5 gives the 0.5, 0.25, 0
    // expected below.
    red->EmissiveColor.Set(VykDouble3(1.0, 0.5, 0.0));
    red->EmissiveFactor.Set(0.5);
    box->AddMaterial(red);
    VykNode* cam = AddNode("Cam");
    // The camera is left unnamed, so its id has to come from the node that holds it: Cam gives
    // Cam-camera.
    VykCamera* camera = VykCamera::Create(mScene, "");
    camera->FilmHeight.Set(1.0);
    cam->SetNodeAttribute(camera);
    AddNode("Lamp")->SetNodeAttribute(VykLight::Create(mScene, "Sun"));
    // Barely above black on purpose: even a blue of 1e-9 must bring out the SceneAmbient light and
    // its instance.
    mScene->GetGlobalSettings()->SetAmbientColor(VykColor(0.0, 0.0, 1e-9));
    const std::string path = Export("frame.dae");
    const std::string text = ReadText(path);
    size_t at = 0;
    for (const char* tag : {"<asset>", "<library_materials>", "<library_effects>", "<library_geometries>",
                            "<library_lights>", "<library_cameras>", "<library_visual_scenes>", "<scene>",
                            "</COLLADA>"}) {
        // Each search starts where the last tag was found, so a tag that stands earlier in the
        // document than its predecessor is reported as missing. That is what checks the order.
        const size_t found = text.find(tag, at);
        ASSERT_NE(found, std::string::npos) << tag << "\n" << text;
        at = found;
    }
    EXPECT_NE(text.find("<color sid=\"emission\">0.5  0.25 0 1</color>"), std::string::npos);
    EXPECT_NE(text.find("<camera id=\"Cam-camera\" name=\"Cam-camera\">"), std::string::npos);
    // A film height of 1 becomes an aperture of 2.53999. The text is compared exactly, so a change
    // of the conversion factor or of the digits written shows here.
    EXPECT_NE(text.find("<vertical_aperture>2.53999</vertical_aperture>"), std::string::npos);
    // The ambient light is instanced by a node of its own, before the scene's extra.
    EXPECT_LT(text.find("<instance_light url=\"#SceneAmbient\"/>"), text.find("<frame_rate>30</frame_rate>"));
    EXPECT_NE(text.find("<light id=\"SceneAmbient\" name=\"SceneAmbient\">"), std::string::npos);
    ExpectPeersAccept(path);
}

// Two exports of the same scene: first without document information and with a negative up axis,
// then with both filled in and a left-handed system.
TEST_F(ColladaWriterTest, WritesTheAssetWithAndWithoutDocumentInformation)
{
    AddNode("N");
    // Without document information the contributor element stays but is empty, and no keywords are
    // written.
    mScene->SetDocumentInfo(nullptr);
    // The meter attribute is the scale factor divided by 100: 2.54 gives 0.0254 here, and 100
    // gives 1 in the second export. The unit's name stays centimeter in this case.
    mScene->GetGlobalSettings()->SetSystemUnit(VykSystemUnit(2.54, 1.0));
    // The sign of the up axis cannot be expressed in the asset: -3 is written as plain Z_UP, and
    // the lost direction is reported as a detail.
    mScene->GetGlobalSettings()->SetAxisSystem(VykAxisSystem(-3, 1, 0));
    std::string asset = Element(ReadText(Export("bare.dae")), "asset");
    EXPECT_NE(asset.find("<asset>\n    <contributor/>\n    <created>"), std::string::npos) << asset;
    EXPECT_EQ(asset.find("<keywords"), std::string::npos);
    EXPECT_NE(asset.find("<unit meter=\"0.0254\" name=\"centimeter\"/>\n    <up_axis>Z_UP</up_axis>"),
              std::string::npos);
    // The offsets skip the opening tags, 9 characters for created and 10 for modified. A time of
    // the form YYYY-MM-DDThh:mm:ssZ has 20 characters, which puts the Z at offset 19.
    const size_t created = asset.find("<created>") + 9;
    const size_t modified = asset.find("<modified>") + 10;
    // Both stamps must show the same second, so they have to come from one reading of the clock or
    // from one stored value.
    EXPECT_EQ(asset.substr(created, 20), asset.substr(modified, 20));
    EXPECT_EQ(asset[created + 19], 'Z');
    EXPECT_TRUE(HasDetail("Invalid direction for up-axis: exporter should convert scene."));

    VykDocumentInfo* info = VykDocumentInfo::Create(mManager, "info");
    // The ampersand must come out escaped, or the document would not be well-formed XML.
    info->mTitle = "Bolts & Nuts";
    info->mAuthor = "Ann";
    mScene->SetDocumentInfo(info);
    mScene->GetGlobalSettings()->SetSystemUnit(VykSystemUnit(100.0, 1.0));
    mScene->GetGlobalSettings()->SetAxisSystem(VykAxisSystem(2, 2, 1));
    const std::string path = Export("info.dae");
    asset = Element(ReadText(path), "asset");
    // Author and tool are matched as one string, which also fixes their order and their
    // indentation in the contributor.
    EXPECT_NE(asset.find("<author>Ann</author>\n      <authoring_tool>VYK COLLADA exporter</authoring_tool>"),
              std::string::npos)
        << asset;
    EXPECT_NE(asset.find("<title>Bolts &amp; Nuts</title>"), std::string::npos);
    EXPECT_NE(asset.find("<unit meter=\"1\""), std::string::npos);
    EXPECT_TRUE(HasDetail("Axis system is Left Handed: exporter should convert scene."));
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterTest, PreparesTheSceneNameAndAnimationStack)
{
    // A scene without a name still needs an id, because the scene instance refers to the visual
    // scene by url. Both places must carry the same substitute.
    mScene->SetName("");
    AddNode("N");
    const std::string text = ReadText(Export("dummy.dae"));
    EXPECT_NE(text.find("<visual_scene id=\"dummy\" name=\"dummy\">"), std::string::npos);
    EXPECT_NE(text.find("<instance_visual_scene url=\"#dummy\"/>"), std::string::npos);
    // The name and the stack were lent to the export: the scene is as it was.
    EXPECT_STREQ(mScene->GetName(), "");
    // Three checks, because a leftover stack could bear another name, and the active stack's name
    // could stay set after the stack itself is gone.
    EXPECT_EQ(mScene->FindAnimStack("dummy"), nullptr);
    EXPECT_EQ(mScene->GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId)), 0);
    EXPECT_STREQ(mScene->ActiveAnimStackName.GetString().Buffer(), "");

    // A scene name that is no legal id is made one.
    mScene->SetName("2 scenes");
    const std::string legal = ReadText(Export("legal.dae"));
    EXPECT_EQ(legal.find("id=\"2 scenes\""), std::string::npos);
    ExpectPeersAccept(mFolder.PathOf("legal.dae"));
}

// With no nodes, both the library and the instance have to be left out: an instance alone would
// point at an id that does not exist.
TEST_F(ColladaWriterTest, AnEmptySceneWritesNoVisualScene)
{
    const std::string path = Export("empty.dae");
    const std::string text = ReadText(path);
    EXPECT_EQ(text.find("<scene>"), std::string::npos);
    EXPECT_EQ(text.find("library_visual_scenes"), std::string::npos);
    ExpectPeersAccept(path);
    const PeerResult info = AssimpInfo(path);
    // The message can only be looked for when the assimp tool actually ran.
    if (info.ran) {
        EXPECT_NE(info.output.find("File came out empty"), std::string::npos) << info.output;
    }
}

TEST_F(ColladaWriterTest, FailuresGiveFalseWithAStatus)
{
    VykStatus status;
    // No file has been created for this writer; the missing document alone must give the error.
    VykColladaWriter writer(mManager, 0, &status);
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");

    // A plain file stands where a directory is needed, so opening a path below it fails with the
    // system's own text, Not a directory.
    const std::string blocker = mFolder.WriteFile("blocker", "x");
    VykStatus unwritable;
    VykColladaWriter second(mManager, 0, &unwritable);
    EXPECT_FALSE(second.FileCreate((blocker + "/inside.dae").c_str()));
    EXPECT_EQ(unwritable.GetCode(), 1);
    EXPECT_EQ(std::string(unwritable.GetErrorString()), "File not created: " + blocker + "/inside.dae: Not a directory");
    AddNode("N");
    // The same path through the fixture's Export, whose outcome is kept in mStatus.
    Export("blocker/inside.dae", false);
    EXPECT_EQ(mStatus.GetCode(), 1);
}

TEST_F(ColladaWriterTest, ADocumentTheDiskCannotTakeGivesFalse)
{
    // On Linux this device can be opened, but writing to it fails with No space left on device.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no full device";
    // A document smaller than the file's buffer fails only when it is
    // flushed; a larger one while it is written.
    for (const int nodes : {1, 400}) {
        // The scene is filled up in place, from 1 child to 400. Naming each node after the current
        // count keeps the names distinct.
        while (mScene->GetRootNode()->GetChildCount() < nodes)
            AddNode(("Node" + std::to_string(mScene->GetRootNode()->GetChildCount())).c_str());
        VykStatus status;
        VykColladaWriter writer(mManager, 0, &status);
        // Creating the file succeeds, so the failure must be noticed and returned by Write.
        ASSERT_TRUE(writer.FileCreate("/dev/full"));
        // libxml2's own report of the failed write is not printed.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writer.Write(mScene)) << nodes;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << nodes;
        EXPECT_STREQ(status.GetErrorString(), "File not written: /dev/full: No space left on device") << nodes;
        writer.FileClose();
    }
}

TEST_F(ColladaWriterTest, AnUnusableFrameRateBecomesThirtyAndAWriterWritesTwice)
{
    AddQuad(AddNode("N"));
    // NaN needs its own pass: it compares false with every number, so a plain test for zero or
    // less would let it through.
    for (double rate : {0.0, std::nan("")}) {
        // Renewed for each rate, so that the detail checked below belongs to this pass.
        NewLog();
        mSettings->SetDouble("Export|AdvOptGrp|Collada|FrameRate", rate);
        VykStatus status;
        VykColladaWriter writer(mManager, 0, &status);
        writer.SetSettings(mSettings);
        ASSERT_TRUE(writer.FileCreate(mFolder.PathOf("rate.dae").c_str()));
        EXPECT_TRUE(writer.Write(mScene));
        EXPECT_NEAR(writer.GetFramePeriod().GetSecondDouble(), 1.0 / 30.0, 1e-9);
        EXPECT_FALSE(Details().empty());
        // The second document starts from empty libraries.
        ASSERT_TRUE(writer.FileCreate(mFolder.PathOf("again.dae").c_str()));
        EXPECT_TRUE(writer.Write(mScene));
        const std::string again = ReadText(mFolder.PathOf("again.dae"));
        // First and last match being the same means there is at most one geometry; the next check
        // rules out none. Its unchanged id N-lib shows that no name from the first document is
        // still taken.
        EXPECT_EQ(again.find("<geometry "), again.rfind("<geometry "));
        EXPECT_NE(again.find("<geometry id=\"N-lib\""), std::string::npos) << again;
    }
    // Both passes write to the same two paths, so the other readers see the documents of the last
    // pass, the one with NaN.
    ExpectPeersAccept({mFolder.PathOf("rate.dae"), mFolder.PathOf("again.dae")});
}

} // namespace vyk_collada_writer_scene_test
