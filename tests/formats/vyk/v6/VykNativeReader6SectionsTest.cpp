/*
 * Checks the parts of a VYK 6 read that lie outside plain property values: connections, scene-wide
 * settings, the camera switcher, textures, thumbnails and containers. Most tests fill a
 * CraftedFile6, pass it to Read, which writes and imports it into mScene, and then inspect that
 * scene. Two tests skip the file: they build a scene by hand and call a single pass on it, which
 * allows exact control over the order of cameras or attributes. The container test drives its own
 * importer, since it makes no demand on the import's result.
 */
#include "tests/formats/vyk/v6/VykNativeReader6Fixture.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/common/VykSubdivisionPass.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalLightSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <functional>
#include <string>

namespace vyk6_sections_test {

using vyk6_test::CraftedFile6;
using vyk6_test::NativeReader6Fixture;

// Adds a round trip through a file and a short form for "Model" records without a "Version" field.
class NativeReader6Sections : public NativeReader6Fixture
{
protected:
    // Returns what Import returned, and also fails the test on any status code other than 0. A
    // file that is expected to raise an error therefore cannot go through here.
    bool Read(const CraftedFile6& file)
    {
        const std::string path = PathOf("sections.vyk");
        file.Write(path);
        VykImporter* importer = VykImporter::Create(mManager, "");
        EXPECT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        const bool read = importer->Import(mScene, false);
        // Has to come before Destroy, which ends the importer that holds the status.
        EXPECT_EQ(importer->GetStatus().GetCode(), 0) << importer->GetStatus().GetErrorString();
        importer->Destroy();
        return read;
    }

    // Passes version 0 on to ModelRecord, which then leaves the "Version" field out.
    static void Model(VykFieldIO& io, const char* name, const char* subtype,
                      const std::function<void(VykFieldIO&)>& body = nullptr)
    {
        ModelRecord(io, name, subtype, body, 0);
    }
};

// The two letters of a connection name the kinds of its source and destination, "O" for an object
// and "P" for a property, and a property end adds its name after the object's. Connections whose
// ends cannot be found must be skipped without an error, as Read insists on status 0.
TEST_F(NativeReader6Sections, ConnectionsOfEveryKindFindTheirEnds)
{
    CraftedFile6 file;
    file.types = {"Model", "Texture"};
    file.objects = [](VykFieldIO& io) {
        Model(io, "Model::Eye", "Camera");
        Model(io, "Model::Box", "Null", [](VykFieldIO& body) {
            body.BeginWriteField("Properties60");
            body.BeginWriteBlock();
            CraftedFile6::Property(body, "uSource", "double", "A", [](VykFieldIO& v) { v.WriteDouble(1.0); });
            CraftedFile6::Property(body, "uTarget", "double", "A", [](VykFieldIO& v) { v.WriteDouble(2.0); });
            // Object properties carry no value of their own; the connections below supply what
            // they point to.
            CraftedFile6::Property(body, "uObject", "object", "", [](VykFieldIO&) {});
            CraftedFile6::Property(body, "uDocument", "object", "", [](VykFieldIO&) {});
            body.EndWriteBlockAndField();
        });
        CraftedFile6::BeginRecord(io, "Texture", "Texture::Paper", "");
        io.EndWriteBlockAndField();
    };
    file.connections = [](VykFieldIO& io) {
        CraftedFile6::Connect(io, {"OO", "Model::Eye", "Model::Scene"});
        // "OD" must hang the node under the root just as "OO" does; Child("Box") would find
        // nothing otherwise.
        CraftedFile6::Connect(io, {"OD", "Model::Box", "Model::Scene"});
        // The file names the model, but the property belongs to the camera attribute, so the read
        // has to look past the node.
        CraftedFile6::Connect(io, {"OP", "Texture::Paper", "Model::Eye", "Background Texture"});
        CraftedFile6::Connect(io, {"OP", "Model::Eye", "Model::Box", "uObject"});
        // The property does not exist on the box, so this one has to be dropped quietly.
        CraftedFile6::Connect(io, {"OP", "Model::Eye", "Model::Box", "uMissing"});
        CraftedFile6::Connect(io, {"PP", "Model::Box", "uSource", "Model::Box", "uTarget"});
        // No record bears the source name, and that does not matter: the source is the document
        // itself.
        CraftedFile6::Connect(io, {"EP", "Whatever::Name", "Model::Box", "uDocument"});
        // With an object as destination, the source property ends up on the root property of
        // "Eye", where the count is checked below.
        CraftedFile6::Connect(io, {"PO", "Model::Box", "uSource", "Model::Eye"});
        // Names a model the file lacks; the root must still end up with just the two real
        // children.
        CraftedFile6::Connect(io, {"OO", "Model::Nobody", "Model::Scene"});
    };
    ASSERT_TRUE(Read(file));
    VykNode* eye = Child("Eye");
    VykNode* box = Child("Box");
    // Both pointers are checked together before anything is read through them.
    ASSERT_TRUE(eye && box);
    auto* camera = static_cast<VykCamera*>(eye->GetNodeAttribute());
    ASSERT_NE(camera, nullptr);
    const VykProperty background = camera->FindProperty("Background Texture");
    ASSERT_TRUE(background.IsValid());
    ASSERT_EQ(background.GetSrcObjectCount(), 1) << "the texture reaches the camera";
    EXPECT_STREQ(background.GetSrcObject(0)->GetName(), "Paper");
    const VykProperty object = box->FindProperty("uObject");
    ASSERT_EQ(object.GetSrcObjectCount(), 1);
    EXPECT_STREQ(object.GetSrcObject(0)->GetName(), "Eye");
    const VykProperty target = box->FindProperty("uTarget");
    ASSERT_EQ(target.GetSrcPropertyCount(), 1);
    EXPECT_STREQ(target.GetSrcProperty(0).GetName(), "uSource");
    const VykProperty document = box->FindProperty("uDocument");
    ASSERT_EQ(document.GetSrcObjectCount(), 1);
    EXPECT_STREQ(document.GetSrcObject(0)->GetName(), mScene->GetName()) << "\"EP\" names the document read";
    EXPECT_EQ(eye->GetRootProperty().GetSrcPropertyCount(), 1);
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 2);
}

// The settings sit in a top-level "Version5" block after the connections, so the file needs no
// objects. Several values are chosen to differ from what the scene must report, to show how the
// read adjusts them.
TEST_F(NativeReader6Sections, VersionFiveSettingsReachTheScene)
{
    CraftedFile6 file;
    file.after = [](VykFieldIO& io) {
        io.BeginWriteField("Version5");
        io.BeginWriteBlock();
        io.BeginWriteField("AmbientRenderSettings");
        io.BeginWriteBlock();
        const double ambient[4] = {0.25, 0.5, 0.75, 1.0};
        io.BeginWriteField("AmbientLightColor");
        for (double value : ambient)
            io.WriteDouble(value);
        io.EndWriteField();
        io.EndWriteBlockAndField();
        io.BeginWriteField("FogOptions");
        io.BeginWriteBlock();
        // The field name is spelled this way in the file; it is the one that switches the fog on,
        // so correcting the spelling here would break the check on GetFogEnable.
        io.WriteIntField("FlogEnable", 1);
        io.WriteDoubleField("FogStart", 1500.0);
        io.WriteDoubleField("FogEnd", 2000.0);
        io.EndWriteBlockAndField();
        io.BeginWriteField("ShadowPlanes");
        io.BeginWriteBlock();
        // The count claims five planes but two follow. The records present decide, not the count.
        io.WriteIntField("Count", 5);
        for (int i = 0; i < 2; ++i) {
            io.BeginWriteField("Plane");
            for (int k = 0; k < 6; ++k)
                io.WriteDouble(i + k * 0.5);
            io.WriteInt(i);
            io.EndWriteField();
        }
        io.WriteIntField("UseShadow", 1);
        // Above the accepted range: 450 must come back as 300.
        io.WriteDoubleField("ShadowIntensity", 450.0);
        io.EndWriteBlockAndField();
        io.BeginWriteField("Settings");
        io.BeginWriteBlock();
        // The rate is stored as text, and "25" must select the PAL time mode.
        io.WriteStringField("FrameRate", "25");
        // Counted from zero, so 2 selects the third marker, "Three", although the markers
        // themselves come later in the block.
        io.WriteIntField("ReferenceTimeIndex", 2);
        // Only the middle name has a class prefix; it must be cut to "Two", while the bare names
        // stay as they are.
        for (const char* name : {"One", "Marker::Two", "Three"}) {
            io.BeginWriteField("TimeMarker");
            io.WriteString(name);
            io.BeginWriteBlock();
            io.WriteTimeField("Time", VykTime(1000));
            io.WriteIntField("Loop", 1);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
        io.BeginWriteField("RendererSetting");
        io.BeginWriteBlock();
        // Loses its "Model::" prefix on reading, like the marker name.
        io.WriteStringField("DefaultCamera", "Model::Producer Top");
        io.WriteIntField("DefaultViewingMode", 1);
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    };
    ASSERT_TRUE(Read(file));
    const VykGlobalLightSettings& light = mScene->GetGlobalLightSettings();
    EXPECT_TRUE(light.GetFogEnable());
    EXPECT_EQ(light.GetFogStart(), 1500.0) << "the end is set before the start";
    EXPECT_EQ(light.GetFogEnd(), 2000.0);
    EXPECT_EQ(light.GetShadowPlaneCount(), 2) << "only the planes present are read";
    EXPECT_EQ(light.GetShadowIntensity(), 300.0);
    EXPECT_DOUBLE_EQ(light.GetAmbientColor().GetGreen(), 0.5);
    VykGlobalSettings* global = mScene->GetGlobalSettings();
    EXPECT_EQ(global->GetTimeMode(), static_cast<int>(VykTimeMode::PAL));
    ASSERT_EQ(global->GetTimeMarkerCount(), 3);
    EXPECT_STREQ(global->GetTimeMarker(1).mName.Buffer(), "Two");
    EXPECT_EQ(global->GetCurrentTimeMarker(), 2);
    EXPECT_STREQ(global->GetDefaultCamera().Buffer(), "Producer Top");
    EXPECT_EQ(mScene->GetGlobalCameraSettings().GetDefaultViewingMode(), 1);
}

// The names must keep their order, with a class prefix removed where there is one and a bare name
// left alone.
TEST_F(NativeReader6Sections, TheSwitcherKeepsItsCameraNames)
{
    CraftedFile6 file;
    file.types = {"Model"};
    file.objects = [](VykFieldIO& io) {
        // The subtype is empty, so only the record's name and its fields tell that this is the
        // switcher.
        Model(io, "Model::Camera Switcher", "", [](VykFieldIO& body) {
            body.WriteIntField("CameraId", 2);
            // One field holds all names as consecutive strings, not one field per name.
            body.BeginWriteField("CameraIndexName");
            body.WriteString("Model::A");
            body.WriteString("B");
            body.EndWriteField();
        });
    };
    file.connections = [](VykFieldIO& io) {
        CraftedFile6::Connect(io, {"OO", "Model::Camera Switcher", "Model::Scene"});
    };
    ASSERT_TRUE(Read(file));
    VykCameraSwitcher* switcher = mScene->GetGlobalCameraSettings().GetCameraSwitcher();
    ASSERT_NE(switcher, nullptr);
    ASSERT_EQ(switcher->GetCameraNameCount(), 2);
    EXPECT_STREQ(switcher->GetCameraName(0), "A");
    EXPECT_STREQ(switcher->GetCameraName(1), "B");
}

} // namespace vyk6_sections_test

namespace vyk6_sections_test {

// The index pass after reading, run on a scene built here: the switcher's
// names A, B against the scene's cameras B, C, A.
TEST_F(NativeReader6Sections, SwitcherIndicesBecomePositionsAmongTheScenesCameras)
{
    // The creation order sets the positions the pass must produce, counted from 1: B is 1, C is 2
    // and A is 3.
    for (const char* name : {"B", "C", "A"}) {
        VykNode* node = VykNode::Create(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(VykCamera::Create(mScene, name));
    }
    VykNode* switcherNode = VykNode::Create(mScene, "Camera Switcher");
    mScene->GetRootNode()->AddChild(switcherNode);
    auto* switcher = VykCameraSwitcher::Create(mScene, "");
    switcherNode->SetNodeAttribute(switcher);
    // An index into these names also counts from 1, so 1 means A and 2 means B. The pass turns 1
    // into 3 and 2 into 1.
    switcher->AddCameraName("A");
    switcher->AddCameraName("B");
    mScene->GetGlobalCameraSettings().SetCameraSwitcher(switcher);
    auto* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
    auto* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykAnimCurveNode* curveNode = switcher->FindProperty("Camera Index").GetCurveNodeOfLayer(layer, true);
    ASSERT_NE(curveNode, nullptr);
    // The channel's own value needs the same change as the keys: 2 means B, which is camera 1.
    curveNode->SetChannelValue(0, 2.0);
    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    // 2.7 counts as 2 and becomes 1. 0 and 3 have no name in a list of two and stay, as do the
    // last two, a NaN and a number too large for a 32-bit integer.
    const float keys[] = {1.0f, 2.0f, 2.7f, 0.0f, 3.0f, std::nanf(""), 5.0e9f};
    // One key per second, so that each gets its own time and the key indices match the array.
    for (int i = 0; i < 7; ++i)
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(i * VykTime::kTicksPerSecond)), keys[i]);

    // The pass works on the scene alone, so the reader is built without a file.
    VykFieldIO* noFile = nullptr;
    VykNativeReader7Impl pass(mManager, nullptr, nullptr, nullptr, noFile);
    pass.fixupPasses.RemapSwitcherCameraIndices(mScene);
    // Covers the first five keys. The NaN is checked apart, because it compares unequal even to
    // itself.
    const float expected[] = {3.0f, 1.0f, 1.0f, 0.0f, 3.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(curve->GetKeyValue(i), expected[i]) << i;
    EXPECT_TRUE(std::isnan(curve->GetKeyValue(5)));
    EXPECT_EQ(curve->GetKeyValue(6), 5.0e9f);
    EXPECT_EQ(curveNode->GetChannelValue(0), 1.0);
}

} // namespace vyk6_sections_test

namespace vyk6_sections_test {

// The file gives only a full path with detours in it; the relative name has to be worked out from
// the folder of the file being read.
TEST_F(NativeReader6Sections, TextureFileNamesAreCleanedAndMadeRelative)
{
    const std::string folder = PathOf("maps");
    CraftedFile6 file;
    file.types = {"Texture"};
    file.objects = [&](VykFieldIO& io) {
        CraftedFile6::BeginRecord(io, "Texture", "Texture::Paper", "");
        // "maps/../maps/./paper.png" must shrink to "maps/paper.png": the ".." cancels the first
        // "maps" and the "." drops out.
        io.WriteStringField("FileName", (folder + "/../maps/./paper.png").c_str());
        io.WriteStringField("Media", "Video::PaperClip");
        io.EndWriteBlockAndField();
    };
    ASSERT_TRUE(Read(file));
    VykFileTexture* texture = nullptr;
    // The texture is connected to nothing, so it can only be found among the scene's members.
    for (int i = 0; i < mScene->GetMemberCount(); ++i) {
        if (mScene->GetMember(i)->IsRuntime(VykFileTexture::ClassId))
            texture = static_cast<VykFileTexture*>(mScene->GetMember(i));
    }
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::string(texture->GetFileName()), folder + "/paper.png");
    EXPECT_STREQ(texture->GetRelativeFileName(), "maps/paper.png");
}

// A subdivision surface takes its node's second attribute as base mesh and
// the last one as finest mesh.
TEST_F(NativeReader6Sections, SubdivisionSurfacesFindTheirMeshesOnTheirNode)
{
    // Built by hand so that the attribute order is known exactly.
    VykNode* node = VykNode::Create(mScene, "Smooth");
    mScene->GetRootNode()->AddChild(node);
    auto* subdiv = VykSubDiv::Create(mScene, "s");
    subdiv->InitSubdivLevel(3);
    auto* base = VykMesh::Create(mScene, "base");
    auto* middle = VykMesh::Create(mScene, "middle");
    auto* finest = VykMesh::Create(mScene, "finest");
    // The order is the point of the test: the surface is at index 0, the base at 1 and the finest
    // at 3. The middle mesh is there to tell "the last one" from "the one after the base".
    for (VykNodeAttribute* attribute : std::initializer_list<VykNodeAttribute*>{subdiv, base, middle, finest})
        node->AddNodeAttribute(attribute);
    VykAttachSubdivisionMeshes(mScene);
    EXPECT_EQ(subdiv->GetBaseMesh(), base);
    EXPECT_EQ(subdiv->GetFinestMesh(), finest);
}

} // namespace vyk6_sections_test

namespace vyk6_sections_test {

// The image data stands before the custom width and height in the record, so the read can judge
// its size only once the properties are known.
TEST_F(NativeReader6Sections, ACustomThumbnailIsSizedAfterItsCustomSizeIsRead)
{
    // Twelve bytes are exactly 2 by 2 pixels of three bytes each.
    const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CraftedFile6 file;
    file.types = {"Thumbnail"};
    file.objects = [&](VykFieldIO& io) {
        CraftedFile6::BeginRecord(io, "Thumbnail", "Thumbnail::Small", "");
        io.WriteIntField("Format", 0);
        // -1 marks a custom size, which leaves the dimensions to the two properties further down.
        io.WriteIntField("Size", -1);
        io.WriteIntField("ImageEncoding", 0);
        io.WriteRawField("ImageData", pixels, 12);
        // Must stay after "ImageData"; moved in front of it, the test would no longer cover the
        // late sizing.
        io.BeginWriteField("Properties60");
        io.BeginWriteBlock();
        CraftedFile6::Property(io, "CustomHeight", "int", "", [](VykFieldIO& v) { v.WriteInt(2); });
        CraftedFile6::Property(io, "CustomWidth", "int", "", [](VykFieldIO& v) { v.WriteInt(2); });
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    };
    ASSERT_TRUE(Read(file));
    VykThumbnail* thumbnail = nullptr;
    for (int i = 0; i < mScene->GetMemberCount(); ++i) {
        if (mScene->GetMember(i)->IsRuntime(VykThumbnail::ClassId))
            thumbnail = static_cast<VykThumbnail*>(mScene->GetMember(i));
    }
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_EQ(thumbnail->GetSizeInBytes(), 12);
    EXPECT_EQ(std::memcmp(thumbnail->GetThumbnailImage(), pixels, 12), 0);
}

} // namespace vyk6_sections_test

namespace vyk6_sections_test {

// A container's "templateName" decides where its content is extracted. Names that lead out of the
// media folder must leave no file behind, whatever the import itself reports.
TEST_F(NativeReader6Sections, ContainerNamesThatLeaveTheMediaFolderExtractNothing)
{
    // Real content is supplied, so that a missing file cannot be put down to having nothing to
    // write; sizeof counts the closing zero byte too.
    const char content[] = "<templates/>";
    // Three ways out: climbing from the start, an absolute path, and climbing after first stepping
    // into a subfolder, which a look at the first characters alone would miss.
    for (const char* name : {"../../escaped", "/tmp/escaped", "a/../../escaped"}) {
        SCOPED_TRACE(name);
        mScene->Clear();
        CraftedFile6 file;
        file.types = {"Container"};
        file.objects = [&](VykFieldIO& io) {
            CraftedFile6::BeginRecord(io, "Container", "Container::Box", "");
            io.BeginWriteField("Properties60");
            io.BeginWriteBlock();
            CraftedFile6::Property(io, "templateName", "KString", "", [&](VykFieldIO& v) { v.WriteString(name); });
            io.EndWriteBlockAndField();
            io.WriteRawField("Content", content, sizeof content);
            io.EndWriteBlockAndField();
        };
        // Read is not used here because it demands status 0, and this test leaves the outcome of
        // the import open.
        const std::string path = PathOf("container.vyk");
        file.Write(path);
        VykImporter* importer = VykImporter::Create(mManager, "");
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        importer->Import(mScene, false);
        importer->Destroy();
        // The checks look for the name with ".template" added, above the temp folder and in /tmp.
        const std::filesystem::path parent = std::filesystem::path(PathOf("")).parent_path().parent_path();
        EXPECT_FALSE(std::filesystem::exists(parent / "escaped.template"));
        EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.template"));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(PathOf("")) / ".." / "escaped.template"));
    }
}

} // namespace vyk6_sections_test
