// Scenes written through the VYK 6 writer entries and read back through the
// importer: every non-geometry attribute kind, user properties of every
// base type, document information with its thumbnail, sub-documents,
// and version-5 settings. A read that the VYK 6 reader does not
// support yet skips the test.
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykLODGroup.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalLightSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vyk6_round_trip_test {

// The registry's VYK 6 entries and the VYK 7 binary one.
constexpr int kVyk7Binary = 0;
// Indices of writer entries handed to Export as its format argument. Entry 4 is the ASCII one,
// which is why the comparison in the first test loosens its tolerance for that number alone.
constexpr int kVyk6Formats[] = {3, 4, 5};

// Fixture whose parts are meant to run in order: RichScene builds the source, a test exports it
// under one of the format indices, ReadBack imports the file into a second scene, and
// ExpectSameScene compares the two.
class Native6RoundTrip : public vyk7_test::NativeVyk7
{
protected:
    // Imports the file; skips the test while the VYK 6 reader reads no
    // content. The importer's status code otherwise (0 on success).
    int ImportOrSkip(VykScene* scene, const std::string& path, bool* skipped)
    {
        VykImporter* importer = VykImporter::Create(mManager, "");
        // Stays at -1 when Initialize refuses the file. As skipped is then false too, ReadBack
        // reports a failed assertion for such a file and not a skipped test.
        int code = -1;
        *skipped = false;
        if (importer->Initialize(path.c_str(), -1, mSettings)) {
            // The status is read and its text copied into a string before the importer is
            // destroyed. The skip is recognised by wording alone, so a change to that message in
            // the reader would turn skips into failures.
            code = importer->Import(scene, false) ? 0 : importer->GetStatus().GetCode();
            const std::string message = importer->GetStatus().GetErrorString();
            *skipped = message.find("not supported yet") != std::string::npos;
        }
        importer->Destroy();
        return code;
    }

    // Reads the file into a new scene "read", given back in read; read stays
    // null when the test is skipped (while the VYK 6 reader reads no
    // content) or the import failed.
    void ReadBack(const std::string& path, VykScene*& read)
    {
        // Cleared first because the skip and the assertion below return from this helper only, not
        // from the calling test. Callers therefore have to check read for null and return
        // themselves, or they would go on with no scene.
        read = nullptr;
        VykScene* scene = VykScene::Create(mManager, "read");
        bool skipped = false;
        const int code = ImportOrSkip(scene, path, &skipped);
        if (skipped)
            GTEST_SKIP() << "the VYK 6 reader reads no content yet";
        ASSERT_EQ(code, 0);
        read = scene;
    }

    // Every node kind the VYK 6 layout keeps in its "Model" records, below
    // the root in one chain, with shading and culling.
    VykScene* RichScene()
    {
        VykScene* scene = VykScene::Create(mManager, "myScene");
        VykNode* parent = scene->GetRootNode();
        int index = 0;
        // Captures by reference: each call hangs its node below the previous one and then makes it
        // the new parent, which gives the single chain. The running index spreads the modes, so
        // Marker2, the fifth node with index 4, gets shading mode 4 and culling mode 1, while
        // LightNode with index 12 gets 0 for both.
        const auto add = [&](const char* name, VykNodeAttribute* attribute) {
            VykNode* node = VykNode::Create(scene, name);
            if (attribute)
                node->SetNodeAttribute(attribute);
            node->SetShadingMode(index % 6);
            node->cullingMode = index % 3;
            ++index;
            parent->AddChild(node);
            parent = node;
            return node;
        };
        add("Plain", nullptr);
        add("NullNode", VykNull::Create(scene, "null"));
        // One node for each marker type from 0 to 3. The number goes into the node's name because
        // NodesOf finds nodes by name, and two nodes of one name could not be told apart there.
        for (int type = 0; type < 4; ++type) {
            VykMarker* marker = VykMarker::Create(scene, ("marker" + std::to_string(type)).c_str());
            marker->SetType(type);
            add(("Marker" + std::to_string(type)).c_str(), marker);
        }
        for (int type = 0; type < 4; ++type) {
            VykSkeleton* skeleton = VykSkeleton::Create(scene, ("skeleton" + std::to_string(type)).c_str());
            skeleton->SetSkeletonType(type);
            add(("Skeleton" + std::to_string(type)).c_str(), skeleton);
        }
        VykCamera* camera = VykCamera::Create(scene, "camera");
        camera->FindProperty("Position").Set(VykDouble3(1.0, 2.0, 3.0));
        add("CameraNode", camera);
        add("StereoNode", VykCameraStereo::Create(scene, "stereo"));
        add("LightNode", VykLight::Create(scene, "light"));
        add("LodNode", VykLODGroup::Create(scene, "lod"));
        add("OpticalNode", VykOpticalReference::Create(scene, "optical"));
        VykNode* user = add("UserNode", nullptr);
        // Called on the last node of the chain, which has no attribute, so the user properties sit
        // on the node itself and are compared by the node pass of ExpectSameScene.
        vyk7_test::AddUserProperties(user);

        VykDocumentInfo* info = VykDocumentInfo::Create(mManager, "");
        info->mTitle = "The title";
        VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "");
        // Format and size are set before the fill, since the loop takes its bound from
        // GetSizeInBytes. The cast keeps the low eight bits, so the bytes count from 0 to 255 and
        // start over: index 256 would hold 0 again.
        thumbnail->SetDataFormat(0);
        thumbnail->SetSize(64);
        for (int i = 0; i < thumbnail->GetSizeInBytes(); ++i)
            thumbnail->GetThumbnailImage()[i] = static_cast<uint8_t>(i);
        info->SetSceneThumbnail(thumbnail);
        scene->SetDocumentInfo(info);

        VykGlobalSettings* settings = scene->GetGlobalSettings();
        settings->SetTimeMode(static_cast<int>(VykTimeMode::PAL));
        // The version-5 settings store the protocol in effect, so the scene
        // names one rather than the default.
        settings->SetTimeProtocol(1);
        // Makes mark0, mark1 and mark2 at times 0, 1000 and 2000, with the last argument true for
        // mark1 alone, so that a flag shifted to a neighbour would show up.
        for (int i = 0; i < 3; ++i)
            settings->AddTimeMarker(VykTimeMarker(("mark" + std::to_string(i)).c_str(), VykTime(1000 * i), i == 1));
        // Set after the loop, when index 2 names an existing marker. ExpectSameScene holds both
        // this 2 and the marker count of 3 as fixed numbers, so they have to change together.
        settings->SetCurrentTimeMarker(2);
        VykShadowPlane plane;
        plane.mOrigin = VykVector4(1.0, 2.0, 3.0, 0.0);
        scene->GetGlobalLightSettings().AddShadowPlane(plane);
        return scene;
    }

    static std::map<std::string, VykNode*> NodesOf(VykScene* scene)
    {
        // Maps names to nodes that still belong to the scene, so the map may not outlive it. With
        // emplace the first node of a repeated name stays and later ones are dropped; scenes
        // compared this way need unique node names.
        std::map<std::string, VykNode*> nodes;
        for (int i = 0; i < scene->GetNodeCount(); ++i)
            nodes.emplace(scene->GetNode(i)->GetName(), scene->GetNode(i));
        return nodes;
    }

    // Nodes, their attributes and properties, shading, culling and the
    // scene-wide settings of both scenes agree.
    static void ExpectSameScene(VykScene* expected, VykScene* actual, double tolerance = 0.0)
    {
        const auto expectedNodes = NodesOf(expected);
        const auto actualNodes = NodesOf(actual);
        // Walks the nodes of the expected scene and looks each up by name in the other, so the
        // order of nodes in the file does not matter. The root is passed over, being the scene's
        // own and not one that RichScene named.
        for (const auto& [name, node] : expectedNodes) {
            if (node == expected->GetRootNode())
                continue;
            SCOPED_TRACE(name);
            const auto found = actualNodes.find(name);
            // A node that is not found ends the whole comparison here, because going on would
            // dereference the end iterator. The settings further down are then not compared
            // either.
            ASSERT_NE(found, actualNodes.end());
            VykNode* read = found->second;
            vyk7_test::ExpectSameProperties(node, read, tolerance);
            EXPECT_EQ(read->GetShadingMode(), node->GetShadingMode());
            EXPECT_EQ(read->cullingMode, node->cullingMode);
            EXPECT_STREQ(read->GetTypeName(), node->GetTypeName());
            // Plain and UserNode have no attribute, hence the null checks before the attributes'
            // own properties are compared.
            if (node->GetNodeAttribute() && read->GetNodeAttribute())
                vyk7_test::ExpectSameProperties(node->GetNodeAttribute(), read->GetNodeAttribute(), tolerance);
        }
        vyk7_test::ExpectSameProperties(expected->GetGlobalSettings(), actual->GetGlobalSettings(), tolerance);
        // These fixed values, like the title below, are the ones RichScene sets. Both arguments
        // have to descend from that scene; another source scene would fail here even after a
        // perfect round trip.
        EXPECT_EQ(actual->GetGlobalSettings()->GetTimeMarkerCount(), 3);
        EXPECT_EQ(actual->GetGlobalSettings()->GetCurrentTimeMarker(), 2);
        EXPECT_EQ(actual->GetGlobalLightSettings().GetShadowPlaneCount(),
                  expected->GetGlobalLightSettings().GetShadowPlaneCount());
        ASSERT_NE(actual->GetDocumentInfo(), nullptr);
        EXPECT_EQ(actual->GetDocumentInfo()->mTitle, "The title");
    }
};

TEST_F(Native6RoundTrip, EveryFileTypeKeepsNodesAttributesPropertiesAndSettings)
{
    for (const int format : kVyk6Formats) {
        SCOPED_TRACE(format);
        VykScene* scene = RichScene();
        const std::string path = PathOf("rich" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        VykScene* read = nullptr;
        ReadBack(path, read);
        // A null read means ReadBack has already marked the test as skipped or failed. The return
        // ends the whole test, so the remaining formats are not tried.
        if (!read)
            return;
        // ASCII files keep doubles to 15 significant digits.
        ExpectSameScene(scene, read, format == 4 ? 1e-14 : 0.0);
    }
}

// The comparison takes the scene read from the VYK 7 file as its reference, not the one built in
// memory. Whatever the first trip through VYK 7 may change is thus kept out of what is asked of
// the VYK 6 writer and reader.
TEST_F(Native6RoundTrip, AVyk7SceneReadAndWrittenAsVyk6ReadsBackEqual)
{
    VykScene* scene = RichScene();
    const std::string path7 = PathOf("first.vyk");
    ASSERT_TRUE(Export(scene, path7, kVyk7Binary));
    VykScene* middle = VykScene::Create(mManager, "middle");
    ASSERT_EQ(Import(middle, path7), 0);
    const std::string path6 = PathOf("second.vyk");
    ASSERT_TRUE(Export(middle, path6, 3));
    VykScene* read = nullptr;
    ReadBack(path6, read);
    if (!read)
        return;
    ExpectSameScene(middle, read);
}

// A stereo camera gets its eye cameras back through the connections; with
// embedding on, a binary file carries its precomputation file, extracted
// into the media folder on reading, and an ASCII file none.
TEST_F(Native6RoundTrip, AStereoCameraKeepsItsEyesAndBinaryFilesCarryItsPrecomputedFile)
{
    const std::string content = "precomputed stereo data";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and its content is on disk before the first export looks for it.
    std::ofstream(PathOf("eyes.dat"), std::ios::binary) << content;
    mSettings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", true);
    VykScene* scene = VykScene::Create(mManager, "source");
    VykCameraStereo* stereo = VykCameraStereo::Create(scene, "stereo");
    stereo->PrecompFileName.Set(VykString(PathOf("eyes.dat").c_str()));
    stereo->RelativePrecompFileName.Set(VykString("eyes.dat"));
    VykNode* stereoNode = VykNode::Create(scene, "StereoNode");
    stereoNode->SetNodeAttribute(stereo);
    scene->GetRootNode()->AddChild(stereoNode);
    // Each eye camera gets a node of its own below the stereo node, named LeftEye and RightEye,
    // and is also set on the stereo camera. The checks after reading go from the stereo camera to
    // the eye and on to that node's name.
    for (const char* side : {"Left", "Right"}) {
        VykCamera* eye = VykCamera::Create(scene, side);
        VykNode* eyeNode = VykNode::Create(scene, (std::string(side) + "Eye").c_str());
        eyeNode->SetNodeAttribute(eye);
        stereoNode->AddChild(eyeNode);
        side[0] == 'L' ? stereo->SetLeftCamera(eye) : stereo->SetRightCamera(eye);
    }
    struct Case {
        int format;
        bool embedded;
    };
    for (const Case& c : {Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.format);
        const std::string name = "stereo" + std::to_string(c.format);
        const std::string path = PathOf(name + ".vyk");
        ASSERT_TRUE(Export(scene, path, c.format));
        std::stringstream bytes;
        bytes << std::ifstream(path, std::ios::binary).rdbuf();
        // Looks for the field's name in the raw bytes of the file, which tells whether content was
        // written without relying on the reader.
        EXPECT_EQ(bytes.str().find("PrecompFileContent") != std::string::npos, c.embedded);

        VykScene* read = nullptr;
        ReadBack(path, read);
        if (!read)
            return;
        const auto nodes = NodesOf(read);
        ASSERT_EQ(nodes.count("StereoNode"), 1u);
        // The cast is made before the type is known; the assertion on the next line checks for
        // null and for the runtime class before anything of the stereo camera is used.
        auto* readStereo = static_cast<VykCameraStereo*>(nodes.at("StereoNode")->GetNodeAttribute());
        ASSERT_TRUE(readStereo && readStereo->IsRuntime(VykCameraStereo::ClassId));
        ASSERT_NE(readStereo->GetLeftCamera(), nullptr);
        ASSERT_NE(readStereo->GetRightCamera(), nullptr);
        EXPECT_STREQ(readStereo->GetLeftCamera()->GetNode(0)->GetName(), "LeftEye");
        EXPECT_STREQ(readStereo->GetRightCamera()->GetNode(0)->GetName(), "RightEye");
        EXPECT_STREQ(readStereo->RelativePrecompFileName.GetString().Buffer(), "eyes.dat");
        std::string extracted;
        // Searches the whole test folder for an eyes.dat whose path also holds this case's name,
        // such as stereo3. That condition leaves out the source file written above and anything
        // extracted for the other format. With no match the string stays empty, as the ASCII case
        // expects.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf(""))) {
            const std::string found = entry.path().string();
            if (entry.path().filename() == "eyes.dat" && found.find(name) != std::string::npos) {
                std::stringstream text;
                text << std::ifstream(found, std::ios::binary).rdbuf();
                extracted = text.str();
            }
        }
        EXPECT_EQ(extracted, c.embedded ? content : std::string());
    }
}

} // namespace vyk6_round_trip_test
