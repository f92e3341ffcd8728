// Scenes written by the VYK 5 writer and read back through the importer, in
// binary and ASCII: hierarchy, display state, limits, targets, static
// transforms, every non-geometry attribute's fields, user-property
// definitions, scene information with its thumbnail, the switcher; and the
// embedded roads of the exporter and importer.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/nodes/VykLimitsHelper.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <cstring>
#include <map>

namespace vyk5_round_trip_test {

using vyk5_test::Native5;

// The properties of each attribute kind that the VYK 5 records carry.
const std::map<std::string, std::vector<const char*>> kCarried = {
    {"Camera",
     {"Position", "UpVector", "InterestPosition", "Roll", "TurnTable", "CameraProjectionType", "NearPlane",
      "FarPlane", "FocalLength", "FieldOfViewX", "FieldOfViewY", "OpticalCenterX", "OpticalCenterY",
      "ViewFrustumBackPlaneMode", "ShowFrontplate", "BackgroundAlphaTreshold", "BackPlateFitImage",
      "BackPlateCenter", "BackPlateKeepRatio", "BackPlateCrop", "BackPlaneDistance", "BackPlaneDistanceMode",
      "ViewCameraToLookAt", "ViewFrustumNearFarPlane", "ShowGrid", "ShowAzimut", "ShowName", "ShowInfoOnMoving",
      "ShowTimeCode", "DisplaySafeArea", "SafeAreaDisplayStyle", "DisplaySafeAreaOnRender", "ShowAudio",
      "BackgroundColor", "AudioColor", "UseFrameColor", "FrameColor", "UseDepthOfField", "FocusSource",
      "FocusAngle", "FocusDistance", "UseAntialiasing", "AntialiasingMethod", "AntialiasingIntensity",
      "FrameSamplingCount", "FrameSamplingType", "UseAccumulationBuffer", "UseRealTimeDOFAndAA", "LockMode"}},
    {"Light", {"LightType", "CastLightOnObject", "Color", "Intensity", "OuterAngle", "Fog"}},
    {"Marker", {"Look", "Size", "Color", "ShowLabel"}},
    {"Skeleton", {"Size"}},
    {"Null", {"Size"}},
};

// Fixture for scenes that go through a file and back. RichScene builds the source, a test writes
// and imports it, and ExpectSameScene compares the two scenes node by node, matching nodes by name
// and not by index. Scenes are created on the inherited mManager and the tests do not destroy
// them.
class Native5RoundTrip : public Native5
{
protected:
    // The chain scene with non-default values everywhere the layout carries
    // them.
    VykScene* RichScene()
    {
        // The nodes "Cam", "Lamp", "Mark" and "Bone" must come with the chain scene, because the
        // lookups below are dereferenced without a check. Renaming one there breaks this function
        // and ExpectSameScene.
        VykScene* scene = ChainScene();
        VykNode* cam = scene->FindNodeByName("Cam");
        VykCamera* camera = cam->GetCamera();
        camera->FindProperty("Position").Set(VykDouble3(1.0, 2.0, 3.0));
        camera->FindProperty("Roll").Set(15.0);
        camera->FindProperty("FocalLength").Set(50.0);
        camera->FindProperty("ShowGrid").Set(false);
        camera->FindProperty("UseRealTimeDOFAndAA").Set(true);
        // These fractions are powers of two, so they are exact in binary floating point and can be
        // compared with a tolerance of 0.
        camera->FindProperty("FrameColor").Set(VykDouble3(0.5, 0.25, 0.125));
        camera->FindProperty("FocusDistance").Set(123.0);
        camera->SetNearPlane(20.0);
        camera->SetAspect(2, 640.0, 480.0);
        camera->SetFormat(3);
        camera->SetApertureFormat(11);
        VykLight* light = scene->FindNodeByName("Lamp")->GetLight();
        light->FindProperty("Color").Set(VykDouble3(0.5, 0.25, 1.0));
        light->FindProperty("Intensity").Set(75.0);
        light->FindProperty("OuterAngle").Set(30.0);
        light->FindProperty("Fog").Set(40.0);
        light->FindProperty("LightType").SetInt(2);
        light->FindProperty("CastLightOnObject").Set(false);
        VykMarker* marker = scene->FindNodeByName("Mark")->GetMarker();
        marker->FindProperty("Look").SetInt(3);
        marker->FindProperty("Size").Set(7.0);
        marker->SetColor(VykColor(0.25, 0.5, 0.75));
        marker->FindProperty("ShowLabel").Set(true);
        VykSkeleton* bone = scene->FindNodeByName("Bone")->GetSkeleton();
        bone->SetSkeletonType(VykSkeleton::eLimbNode);
        bone->FindProperty("Size").Set(2.5);

        // "Extra" gathers the node-level state: display, transforms, targets, limits and a user
        // property. ExpectSameScene looks it up by this name, as it does "uNum", so the names have
        // to stay in step.
        VykNode* extra = VykNode::Create(scene, "Extra");
        VykNull* null = VykNull::Create(scene, "");
        null->FindProperty("Size").Set(42.0);
        extra->SetNodeAttribute(null);
        scene->GetRootNode()->AddChild(extra);
        extra->SetVisibility(false);
        extra->SetShadingMode(4);
        extra->cullingMode = 2;
        extra->FindProperty("Lcl Translation").Set(VykDouble3(1.5, -2.25, 4.0));
        extra->FindProperty("Lcl Rotation").Set(VykDouble3(10.0, 20.0, 30.0));
        extra->FindProperty("Lcl Scaling").Set(VykDouble3(2.0, 0.5, 1.0));
        // Targets are links between nodes. They are compared by the target's name, since the scene
        // read back holds other node objects.
        extra->SetTarget(cam);
        extra->SetTargetUp(scene->FindNodeByName("Lamp"));
        // Component 1, the 90.0, is the one that the comparison looks at.
        extra->SetPostTargetRotation(VykVector4(0.0, 90.0, 0.0, 0.0));
        VykLimitsHelper limits(extra);
        // Automatic mode has to be off for kind 0. ExpectSameScene skips the enable flag, minimum
        // and maximum of a kind that is automatic, so these values would otherwise go unchecked.
        limits.SetAuto(0, false);
        limits.SetEnable(0, true);
        limits.SetMin(0, VykVector4(-1.0, -2.0, -3.0, 0.0));
        limits.SetMax(0, VykVector4(1.0, 2.0, 3.0, 0.0));
        // ExpectSameScene expects the user-defined flag and the limits -1 and 100 as literals, so
        // a change here needs the same change there.
        VykProperty user = VykProperty::CreateOnObject(
            extra, VykGetStandardDataType(VykStandardDataType::Number), "uNum", "the label");
        user.ModifyFlag(eVykPropertyUserDefined, true);
        user.ModifyFlag(eVykPropertyAnimatable, true);
        user.SetLimits(-1.0, 100.0);

        // The size is set before the loop, as GetSizeInBytes gives the loop its bound. The pixel
        // bytes follow i * 3 cut to eight bits: byte 85 is 255 and byte 86 is 258 - 256 = 2, so
        // shifted or missing bytes show up in the comparison.
        VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "");
        thumbnail->SetDataFormat(0);
        thumbnail->SetSize(64);
        for (int i = 0; i < thumbnail->GetSizeInBytes(); ++i)
            thumbnail->GetThumbnailImage()[i] = static_cast<uint8_t>(i * 3);
        scene->GetDocumentInfo()->SetSceneThumbnail(thumbnail);
        return scene;
    }

    // The tolerance applies to the attribute properties; transforms have a fixed one, and most
    // other values must match exactly. A failing ASSERT leaves this function but not the calling
    // test, which then goes on with its next statement.
    static void ExpectSameScene(VykScene* expected, VykScene* actual, double tolerance)
    {
        // Equal counts together with finding each expected name below also catch nodes that the
        // reader adds on its own.
        ASSERT_EQ(actual->GetNodeCount(), expected->GetNodeCount());
        for (int i = 0; i < expected->GetNodeCount(); ++i) {
            VykNode* a = expected->GetNode(i);
            // The root is left out because the checks below read the name of the node's parent.
            if (a == expected->GetRootNode())
                continue;
            VykNode* b = actual->FindNodeByName(a->GetName());
            ASSERT_NE(b, nullptr) << a->GetName();
            const std::string name = a->GetName();
            EXPECT_STREQ(b->GetParent()->GetName(), a->GetParent()->GetName()) << name;
            EXPECT_EQ(b->GetVisibility(), a->GetVisibility()) << name;
            EXPECT_EQ(b->GetShadingMode(), a->GetShadingMode()) << name;
            EXPECT_EQ(b->cullingMode, a->cullingMode) << name;
            for (const char* transform : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"})
                EXPECT_TRUE(vyk7_test::DoublesNear(b->FindProperty(transform), a->FindProperty(transform), 1e-6))
                    << name << " " << transform;
            EXPECT_EQ(b->GetTarget() != nullptr, a->GetTarget() != nullptr) << name;
            if (a->GetTarget()) {
                EXPECT_STREQ(b->GetTarget()->GetName(), a->GetTarget()->GetName()) << name;
            }
            // An up target is compared when the expected node has one. If the node read back lacks
            // it, the empty text stands in, which gives a failed comparison instead of a null
            // dereference.
            if (a->GetTargetUp()) {
                EXPECT_STREQ(b->GetTargetUp() ? b->GetTargetUp()->GetName() : "", a->GetTargetUp()->GetName());
            }
            EXPECT_EQ(b->GetPostTargetRotation()[1], a->GetPostTargetRotation()[1]) << name;
            VykLimitsHelper la(a);
            VykLimitsHelper lb(b);
            for (int kind = 0; kind < 3; ++kind) {
                EXPECT_EQ(lb.GetAuto(kind), la.GetAuto(kind)) << name << kind;
                // For an automatic kind the stored limits do not matter, so just the automatic
                // flag itself has to agree.
                if (la.GetAuto(kind))
                    continue;
                EXPECT_EQ(lb.GetEnable(kind), la.GetEnable(kind)) << name << kind;
                // Limits are four-component vectors, of which the first three are the axes
                // compared here.
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_EQ(lb.GetMin(kind)[axis], la.GetMin(kind)[axis]) << name << kind << axis;
                    EXPECT_EQ(lb.GetMax(kind)[axis], la.GetMax(kind)[axis]) << name << kind << axis;
                }
            }
            VykNodeAttribute* attributeA = a->GetNodeAttribute();
            VykNodeAttribute* attributeB = b->GetNodeAttribute();
            // Either both nodes have an attribute or neither has. This must be an ASSERT, since
            // attributeB is dereferenced below whenever attributeA exists.
            ASSERT_EQ(attributeB != nullptr, attributeA != nullptr) << name;
            if (!attributeA)
                continue;
            EXPECT_EQ(attributeB->GetAttributeType(), attributeA->GetAttributeType()) << name;
            // The type name picks the property list. An attribute kind without an entry in
            // kCarried has its type compared and nothing more, so a new kind needs a list there to
            // get its fields checked.
            const auto carried = kCarried.find(attributeA->GetTypeName());
            if (carried == kCarried.end())
                continue;
            for (const char* property : carried->second) {
                const VykProperty pa = attributeA->FindProperty(property);
                const VykProperty pb = attributeB->FindProperty(property);
                // Both sides must know the property before the values are compared; a misspelt
                // name in kCarried therefore fails here.
                ASSERT_TRUE(pa.IsValid() && pb.IsValid()) << name << " " << property;
                EXPECT_TRUE(vyk7_test::DoublesNear(pb, pa, tolerance)) << name << " " << property << " " << pb.GetDouble() << " " << pa.GetDouble();
            }
        }
        VykNode* extra = actual->FindNodeByName("Extra");
        const VykProperty user = extra->FindProperty("uNum");
        ASSERT_TRUE(user.IsValid());
        EXPECT_TRUE(user.GetFlag(eVykPropertyUserDefined));
        const VykProperty source = expected->FindNodeByName("Extra")->FindProperty("uNum");
        // The label is compared with the expected scene and not with a literal, because the
        // expected scene may itself have been read from a file.
        EXPECT_STREQ(user.GetLabel(false).Buffer(), source.GetLabel(false).Buffer());
        EXPECT_EQ(user.GetMinLimit(), -1.0);
        EXPECT_EQ(user.GetMaxLimit(), 100.0);
        VykCamera* cameraA = expected->FindNodeByName("Cam")->GetCamera();
        VykCamera* cameraB = actual->FindNodeByName("Cam")->GetCamera();
        EXPECT_EQ(cameraB->GetApertureFormat(), cameraA->GetApertureFormat());
        EXPECT_EQ(cameraB->GetFormat(), cameraA->GetFormat());
        EXPECT_EQ(cameraB->GetApertureWidth(), cameraA->GetApertureWidth());
        EXPECT_EQ(cameraB->GetAspectRatioMode(), cameraA->GetAspectRatioMode());
        VykMarker* markerA = expected->FindNodeByName("Mark")->GetMarker();
        VykMarker* markerB = actual->FindNodeByName("Mark")->GetMarker();
        // The expected scene may lack the marker, for instance when it was itself imported. The
        // scene read back must then lack it too. The skeleton below is handled in the same way.
        ASSERT_EQ(markerB != nullptr, markerA != nullptr);
        if (markerA) {
            EXPECT_EQ(markerB->GetType(), markerA->GetType());
        }
        VykSkeleton* boneA = expected->FindNodeByName("Bone")->GetSkeleton();
        VykSkeleton* boneB = actual->FindNodeByName("Bone")->GetSkeleton();
        ASSERT_EQ(boneB != nullptr, boneA != nullptr);
        if (boneA) {
            EXPECT_EQ(boneB->GetSkeletonType(), boneA->GetSkeletonType());
        }

        VykDocumentInfo* info = actual->GetDocumentInfo();
        ASSERT_NE(info, nullptr);
        // RichScene sets no title, so this one belongs to the chain scene.
        EXPECT_STREQ(info->mTitle.Buffer(), "Chain");
        VykThumbnail* thumbnail = info->GetSceneThumbnail();
        ASSERT_NE(thumbnail, nullptr);
        VykThumbnail* original = expected->GetDocumentInfo()->GetSceneThumbnail();
        // Equal sizes are asserted first, because memcmp reads the original's byte count from both
        // buffers.
        ASSERT_EQ(thumbnail->GetSizeInBytes(), original->GetSizeInBytes());
        EXPECT_EQ(std::memcmp(thumbnail->GetThumbnailImage(), original->GetThumbnailImage(),
                              static_cast<size_t>(original->GetSizeInBytes())),
                  0);
    }
};

TEST_F(Native5RoundTrip, BinaryAndAsciiFilesReadBackEqual)
{
    // File type 1 is binary and 0 is ASCII. The trace adds the number to a failure message, as
    // both passes run the same checks.
    for (const int fileType : {1, 0}) {
        SCOPED_TRACE(fileType);
        // A new scene per pass keeps anything the first write may change in its source out of the
        // second pass.
        VykScene* scene = RichScene();
        const std::string path = PathOf("round" + std::to_string(fileType) + ".vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        // ASCII files carry numbers as decimal text, so a difference of 1e-12 is allowed there.
        // Binary values must come back unchanged.
        ExpectSameScene(scene, read, fileType == 0 ? 1e-12 : 0.0);
    }
}

} // namespace vyk5_round_trip_test

namespace vyk5_round_trip_test {

// The exporter writes the scene into a block of the caller's open file
// (no header of its own, no summary, the block still open afterwards);
// the importer reads it back from there.
TEST_F(Native5RoundTrip, EmbeddedRoadsWriteAndReadInsideTheCallersBlock)
{
    VykScene* scene = RichScene();
    const std::string path = PathOf("embedded.vyk");
    {
        // The inner scope ends the writing objects before the file is opened again for reading
        // below. The status is declared ahead of the field IO that is given its address, so it is
        // destroyed after it.
        VykStatus status;
        VykFieldIO io(false, &status);
        VykHeaderInfo info;
        info.fileVersion = 5800;
        ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, 5800, true, false));
        ASSERT_TRUE(io.WriteHeader(&info));
        // The layout is switched after the header and before the scene's records. The reading side
        // makes the same switch before it enters the block.
        io.SetOldLayout(true);
        io.BeginWriteField("PoseScene");
        io.BeginWriteBlock();
        VykExporter* exporter = VykExporter::Create(mManager, "");
        EXPECT_TRUE(exporter->ExportToOpenFile(scene, &io));
        // Without a field IO the export is refused, and the exporter's status then tells why. The
        // text is checked before Destroy, as it belongs to the exporter.
        EXPECT_FALSE(exporter->ExportToOpenFile(scene, nullptr));
        EXPECT_STREQ(exporter->GetStatus().GetErrorString(), "File not created");
        exporter->Destroy();
        // Closes the field and block opened above. The exporter must have left them open, or this
        // call would not match.
        io.EndWriteBlockAndField();
        // A field after the scene's block shows that the caller can go on writing at the top
        // level.
        io.WriteIntField("After", 1);
        io.CloseSection();
        io.Close();
        // Checked after Close, so that errors met while finishing the file count as well.
        ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
    }
    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(io.OpenFile(path.c_str()));
    // A negative index means that opening the file has not selected a section yet, so the main one
    // is opened here.
    if (io.GetSectionIndex() < 0) {
        ASSERT_TRUE(io.OpenMainSection());
    }
    EXPECT_EQ(io.GetExtraSectionCount(), 0);
    // The records stand inside the block, none at the top level.
    EXPECT_EQ(io.GetFieldInstanceCount("PoseScene"), 1);
    // Counts refer to the current block, here the top level. Model records found here would mean
    // that the exporter had left the caller's block.
    EXPECT_EQ(io.GetFieldInstanceCount("Model"), 0);
    EXPECT_EQ(io.GetFieldInstanceCount("Switcher"), 0);
    // The fallback is 0 and the value written was 1, so reading 1 proves that the field is there.
    EXPECT_EQ(io.ReadIntField("After", 0), 1);
    io.SetOldLayout(true);
    // The importer expects to stand inside the block that holds the scene. It leaves the block
    // open, and the two End calls below close it in reverse order.
    ASSERT_TRUE(io.BeginReadField("PoseScene") && io.BeginReadBlock());
    EXPECT_EQ(io.GetFieldInstanceCount("Summary"), 0);
    VykScene* read = VykScene::Create(mManager, "read");
    VykImporter* importer = VykImporter::Create(mManager, "");
    EXPECT_TRUE(importer->ImportFromOpenFile(read, &io)) << importer->GetStatus().GetErrorString();
    EXPECT_FALSE(importer->ImportFromOpenFile(read, nullptr));
    importer->Destroy();
    io.EndReadBlock();
    io.EndReadField();
    ExpectSameScene(scene, read, 0.0);
}

} // namespace vyk5_round_trip_test

namespace vyk5_round_trip_test {

// A scene saved as VYK 7 or VYK 6, read, saved as VYK 5 and read again
// keeps all that the VYK 5 records carry.
TEST_F(Native5RoundTrip, NewerFilesRewrittenAsVersion5ReadBackEqual)
{
    // The two numbers select the newer formats in Export, and they also go into the file names so
    // that the passes do not overwrite each other's files.
    for (const int format : {0, 3}) {
        SCOPED_TRACE(format);
        const std::string newer = PathOf("newer" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(RichScene(), newer, format));
        // The imported scene and not RichScene is the reference. Whatever the newer format changes
        // on the way thus does not count against the VYK 5 files.
        VykScene* first = VykScene::Create(mManager, "first");
        ASSERT_EQ(Import(first, newer), 0);
        const std::string older = PathOf("older" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(WriteFile(first, older, 1));
        VykScene* second = VykScene::Create(mManager, "second");
        ASSERT_EQ(Import(second, older), 0);
        // The older file is binary, so no tolerance is needed.
        ExpectSameScene(first, second, 0.0);
    }
}

} // namespace vyk5_round_trip_test
