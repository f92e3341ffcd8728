// The VYK 5 reader's node attributes, chosen by the model block's "Type"
// word: the kinds the VYK 7 reader shares (null, markers, skeletons, camera
// switcher, optical reference) through its attribute reader, the camera and
// light fields of this layout here.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/v5/VykNative5FieldValues.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstring>

namespace vyk_native_reader5_attributes_detail {

// Type words read by the shared attribute reader, compared exactly.
constexpr const char* kSharedKinds[] = {"Null",  "Marker",   "OpticalMarker", "IKEffector",     "FKEffector",
                                        "Root",  "Limb",     "LimbNode",      "Effector",       "CameraSwitcher",
                                        "Optical"};

// Gives the 1-based position of the name in the table, so "PAL" at index 2 returns 3, and returns
// 0 for an empty or unknown name. The result goes straight to SetFormat, so the order of the names
// is part of the contract: insert or move one and the numbers after it shift.
int FormatIndex(const char* text)
{
    static const char* const kNames[] = {"D1 NTSC", "NTSC",    "PAL",     "D1 PAL",  "HD",
                                         "640x480", "320x200", "320x240", "128x128", "Full Screen"};
    for (int i = 0; i < 10; ++i) {
        if (std::strcmp(text, kNames[i]) == 0)
            return i + 1;
    }
    return 0;
}

// Works like FormatIndex, with 0 for an unknown name, but treats an empty name as a case of its
// own. The caller strips the "::" prefix first, because the comparison is exact.
int ApertureIndex(const char* text)
{
    static const char* const kNames[] = {"16mm Theatrical",      "Super 16mm",      "35mm Academy",
                                         "35mm TV Projection",   "35mm Full Aperture",
                                         "35mm 1.85 Projection", "35mm Anamorphic", "70mm Projection",
                                         "VistaVision",          "Dynavision",      "Imax"};
    // An empty or missing format name gives 4, the same number the table gives "35mm TV
    // Projection" at index 3.
    if (!*text)
        return 4;
    for (int i = 0; i < 11; ++i) {
        if (std::strcmp(text, kNames[i]) == 0)
            return i + 1;
    }
    return 0;
}

// Writes by property name and does nothing when the object has no such property, so one caller can
// serve objects with different property sets. The double and bool overloads make a plain int
// argument ambiguous, which is why callers turn integer flags into bool with "!= 0" and send enum
// numbers through SetEnum.
void SetProperty(VykObject* object, const char* name, double value)
{
    VykProperty property = object->FindProperty(name);
    if (property.IsValid())
        property.Set(value, false);
}

void SetProperty(VykObject* object, const char* name, bool value)
{
    VykProperty property = object->FindProperty(name);
    if (property.IsValid())
        property.Set(value, false);
}

// Goes through SetInt rather than Set, so the number read from the file is stored as the enum's
// integer; a missing property is skipped as in SetProperty.
void SetEnum(VykObject* object, const char* name, int value)
{
    VykProperty property = object->FindProperty(name);
    if (property.IsValid())
        property.SetInt(value);
}

// Has its own name rather than being one more SetProperty overload; the skip on a missing property
// is the same.
void SetTriple(VykObject* object, const char* name, const VykDouble3& value)
{
    VykProperty property = object->FindProperty(name);
    if (property.IsValid())
        property.Set(value, false);
}

} // namespace vyk_native_reader5_attributes_detail

// Builds one attribute from the current block, connects it to the node and then to the scene root.
// Each branch leaves either a finished attribute or null, and the shared tail below deals with
// both, so a new kind only has to set "attribute". The block must already be open, since the field
// lookups are made in it.
void VykNativeReader5::ReadNodeAttribute(VykNode* node)
{
    using namespace vyk_native_reader5_attributes_detail;
    VykFieldIO& io = *mFieldIO;
    VykNodeAttribute* attribute = nullptr;
    // Stays true for the kinds read here; the shared branch clears it for a camera switcher, whose
    // block is then not searched for user properties of the node.
    bool userProperties = true;
    // A record without "Type" holds a mesh; one its reader refuses goes.
    const bool mesh = io.GetFieldInstanceCount("Type") == 0;
    // A mesh gets an empty word, which matches none of the shared kinds, so "shared" stays false
    // for it.
    const VykString type = mesh ? VykString("") : VykString(io.ReadStringField("Type", ""));
    bool shared = false;
    for (const char* kind : kSharedKinds)
        shared = shared || type == kind;
    if (mesh) {
        if (VykMesh* read = VykMesh::Create(mManager, "")) {
            if (ReadMesh(read))
                attribute = read;
            else
                read->Destroy();
        }
    } else if (type == "Nurb") {
        // A created surface becomes the attribute without a check on the read, unlike the mesh
        // above, which is destroyed when its reader returns false. A failed Create leaves null and
        // falls into the early return below.
        VykNurbs* nurbs = VykNurbs::Create(mManager, "");
        if (nurbs)
            ReadNurbs(nurbs);
        attribute = nurbs;
    } else if (type == "Patch") {
        VykPatch* patch = VykPatch::Create(mManager, "");
        if (patch)
            ReadPatch(patch);
        attribute = patch;
    } else if (shared) {
        // The local id is decremented before use, so two records read this way do not get the same
        // number. The shared reader returns a plain VykObject, which is why the class is tested
        // before the cast; an object of another class is destroyed here, because nothing else
        // would hold it.
        VykObject* object = mImpl->nodeRecords.ReadNodeAttribute(type.Buffer(), "", --mNextLocalId, nullptr);
        if (object && object->GetClassId().Is(VykNodeAttribute::ClassId))
            attribute = static_cast<VykNodeAttribute*>(object);
        else if (object)
            object->Destroy();
        userProperties = type != "CameraSwitcher";
    } else if (type == "Camera") {
        auto* camera = VykCamera::Create(mManager, "");
        if (camera)
            ReadCamera(camera);
        attribute = camera;
    } else if (type == "Light") {
        auto* light = VykLight::Create(mManager, "");
        if (light)
            ReadLight(light);
        attribute = light;
    }
    // The texture list never outlives its geometry; any other word gives no
    // attribute.
    if (!attribute) {
        // Clearing before the return keeps textures gathered for a dropped mesh from being
        // attached to the next node's geometry.
        mGeometryTextures.clear();
        return;
    }
    // The attribute is set on the node before the textures are attached, and the texture list is
    // cleared after that step because AttachGeometryTextures works from it.
    node->SetNodeAttribute(attribute);
    if (attribute->GetClassId().Is(VykGeometry::ClassId))
        AttachGeometryTextures(node, static_cast<VykGeometry*>(attribute));
    mGeometryTextures.clear();
    // The connection test prevents a second link when the attribute already hangs on the scene's
    // root property. Without a scene the attribute stays connected to the node alone.
    if (mImpl->scene && !mImpl->scene->GetRootProperty().IsConnectedSrcObject(attribute))
        mImpl->scene->GetRootProperty().ConnectSrcObject(attribute);
    if (userProperties && io.IsOldLayout())
        ReadUserProperties(node);
}

// Reads the fields common to both layouts through the shared reader, then, for the old layout, the
// ones whose names or types depend on the camera's version. The thresholds are 117, 200 and 210: a
// version 150 camera has aspect sizes as doubles, its field of view in "Aperture" and its
// background as a file name.
void VykNativeReader5::ReadCamera(VykCamera* camera)
{
    using namespace vyk_native_reader5_attributes_detail;
    VykFieldIO& io = *mFieldIO;
    // "Version", "Position", "Up", "LookAt", "ShowInfoOnMoving",
    // "ShowAudio", "AudioColor" and "CameraOrthoZoom" stand in every file.
    mImpl->nodeRecords.ReadCamera(camera);
    if (!io.IsOldLayout())
        return;
    // The camera's "Version" follows the model's in the block.
    int32_t version = 0;
    // The last "Version" instance is taken, so with two in the block index 1 is read. If there is
    // none, or it has no value, version stays 0 and the oldest branch of each test below applies.
    const int32_t versions = io.GetFieldInstanceCount("Version");
    if (versions > 0 && io.BeginReadFieldInstance("Version", versions - 1)) {
        if (io.GetRemainingValueCount() > 0)
            version = io.ReadInt();
        io.EndReadField();
    }
    SetProperty(camera, "Roll", io.ReadDoubleField("Roll", 0.0));
    // The projection type is the second "Type" field: the first is the
    // attribute's word.
    int32_t projection = 0;
    // Instances count from 0, so index 1 is the second field. When it is absent the projection is
    // set to 0.
    if (io.BeginReadFieldInstance("Type", 1)) {
        if (io.GetRemainingValueCount() > 0)
            projection = io.ReadInt();
        io.EndReadField();
    }
    SetEnum(camera, "CameraProjectionType", projection);
    double width = 0.0;
    double height = 0.0;
    // Below version 117 the sizes are read as integers, from 117 on as doubles. Both paths end in
    // the same two doubles, so SetAspect needs no version test.
    if (version < 117) {
        height = io.ReadIntField("AspectH", 0);
        width = io.ReadIntField("AspectW", 0);
    } else {
        height = io.ReadDoubleField("AspectH", 0.0);
        width = io.ReadDoubleField("AspectW", 0.0);
    }
    // The file names height before width in the reads above, but SetAspect takes the aspect type,
    // then width, then height.
    camera->SetAspect(io.ReadIntField("AspectType", 0), width, height);
    camera->SetPixelRatio(io.ReadDoubleField("PixelRatio", 1.0));
    camera->SetFormat(FormatIndex(io.ReadStringField("FormatName", "")));
    SetProperty(camera, "LockMode", io.ReadIntField("CameraLock", 0) != 0);
    camera->SetApertureMode(io.ReadIntField("ApertureMode", 0));
    // The two values are told apart by position, width first. Each is guarded by the remaining
    // count, so a field with one value sets the width and leaves the height as it was.
    if (io.BeginReadField("CameraAperture")) {
        if (io.GetRemainingValueCount() > 0)
            camera->SetApertureWidth(io.ReadDouble());
        if (io.GetRemainingValueCount() > 0)
            camera->SetApertureHeight(io.ReadDouble());
        io.EndReadField();
    }
    camera->SetSqueezeRatio(io.ReadDoubleField("SqueezeRatio", 0.0));
    // The name is held in a local string because "cut" points into its buffer; the string has to
    // live until ApertureIndex has compared it. A value such as "Format::Imax" is looked up as
    // "Imax" and gives 11, and one without "::" is looked up whole.
    const VykString aperture = io.ReadStringField("ApertureFormat", "");
    const char* cut = std::strstr(aperture.Buffer(), "::");
    camera->SetApertureFormat(ApertureIndex(cut ? cut + 2 : aperture.Buffer()));
    camera->SetNearPlane(io.ReadDoubleField("NearPlane", 10.0));
    camera->SetFarPlane(io.ReadDoubleField("FarPlane", 4000.0));
    // From version 210 the lens is stored as a focal length; before that "Aperture" holds the
    // value for the "FieldOfView" property. One of the two properties is written, not both.
    if (version >= 210)
        SetProperty(camera, "FocalLength", io.ReadDoubleField("FocalLength", 35.0));
    else
        SetProperty(camera, "FieldOfView", io.ReadDoubleField("Aperture", 0.0));
    // Pairs of field name and property name. The presence test matters: without it a missing field
    // would overwrite the camera's own value with the 0.0 fallback.
    const char* const optional[][2] = {{"FieldOfViewXProperty", "FieldOfViewX"},
                                       {"FieldOfViewYProperty", "FieldOfViewY"},
                                       {"OpticalCenterXProperty", "OpticalCenterX"},
                                       {"OpticalCenterYProperty", "OpticalCenterY"},
                                       {"TurnTable", "TurnTable"}};
    for (const auto& entry : optional) {
        if (io.GetFieldInstanceCount(entry[0]) > 0)
            SetProperty(camera, entry[1], io.ReadDoubleField(entry[0], 0.0));
    }
    if (version >= 200) {
        camera->SetBackgroundMediaName(io.ReadStringField("Media", ""));
    } else {
        // Both fields set the same file name, so when a file has both, "VideoClipTexture" wins
        // because it is read second.
        if (io.GetFieldInstanceCount("BackgroundTexture") > 0)
            camera->SetBackgroundFileName(io.ReadStringField("BackgroundTexture", ""));
        if (io.GetFieldInstanceCount("VideoClipTexture") > 0)
            camera->SetBackgroundFileName(io.ReadStringField("VideoClipTexture", ""));
        // The name is read back from the camera, so the entry records whichever field was applied
        // last. An empty name makes no entry.
        const char* background = camera->GetBackgroundFileName();
        if (background && *background)
            mCameraBackgrounds.emplace_back(background, camera);
    }
    SetEnum(camera, "ViewFrustumBackPlaneMode", io.ReadIntField("ViewFrustumPlane", 2));
    SetProperty(camera, "ShowFrontplate", io.ReadIntField("ForegroundTransparent", 1) != 0);
    SetProperty(camera, "BackgroundAlphaTreshold", io.ReadDoubleField("BackgroundTreshold", 0.5));
    // One integer carries four switches. The default 6 is 2 + 4, which turns on centering and
    // keeping the ratio and leaves fit and crop off; a stored 9 is 1 + 8 and gives fit and crop
    // instead.
    const int32_t display = io.ReadIntField("DisplayMode", 6);
    SetProperty(camera, "BackPlateFitImage", (display & 1) != 0);
    SetProperty(camera, "BackPlateCenter", (display & 2) != 0);
    SetProperty(camera, "BackPlateKeepRatio", (display & 4) != 0);
    SetProperty(camera, "BackPlateCrop", (display & 8) != 0);
    SetProperty(camera, "BackPlaneDistance", io.ReadDoubleField("ViewFrustumPlaneDistance", 100.0));
    SetEnum(camera, "BackPlaneDistanceMode", io.ReadIntField("ViewFrustumPlaneDistanceMode", 0));
    // Each row is field name, then property name; the first two rows differ between the two sides.
    const char* const flags[][2] = {{"ViewLookAt", "ViewCameraToLookAt"},
                                    {"ViewFrustum", "ViewFrustumNearFarPlane"},
                                    {"ShowGrid", "ShowGrid"},
                                    {"ShowAzimut", "ShowAzimut"},
                                    {"ShowName", "ShowName"},
                                    {"ShowTimeCode", "ShowTimeCode"},
                                    {"DisplaySafeArea", "DisplaySafeArea"}};
    // Defaults in the same order as the rows above, so the grid is on and the time code off when
    // their fields are missing. A new row needs a default here and a higher loop bound.
    const bool flagDefaults[] = {true, false, true, true, true, false, false};
    for (int i = 0; i < 7; ++i)
        SetProperty(camera, flags[i][1], io.ReadIntField(flags[i][0], flagDefaults[i] ? 1 : 0) != 0);
    SetEnum(camera, "SafeAreaDisplayStyle", io.ReadIntField("SafeAreaStyle", 1));
    SetProperty(camera, "DisplaySafeAreaOnRender", io.ReadIntField("DisplaySafeAreaOnRender", 0) != 0);
    // The color is written whatever the read returns, so it starts from a defined value. It is
    // reset to 0.3 before "FrameColor" so that the background color cannot carry over.
    VykDouble3 color(0.0, 0.0, 0.0);
    VykReadFieldTriple(io, "BackGroundColor", color.mData);
    SetTriple(camera, "BackgroundColor", color);
    SetProperty(camera, "UseFrameColor", io.ReadIntField("UseFrameColor", 0) != 0);
    color = VykDouble3(0.3, 0.3, 0.3);
    VykReadFieldTriple(io, "FrameColor", color.mData);
    SetTriple(camera, "FrameColor", color);
    // The lens settings sit in a block nested in this field, so the names inside are looked up
    // after BeginReadBlock. Every successful begin is matched by its end, block before field, or
    // later lookups would run at the wrong level.
    if (io.BeginReadField("CameraAndLens")) {
        if (io.BeginReadBlock()) {
            // The values have no names of their own: they are use, source, angle and distance in
            // that order. A shorter list sets the leading ones and leaves the remaining properties
            // unchanged.
            if (io.BeginReadField("DepthOfField")) {
                if (io.GetRemainingValueCount() > 0)
                    SetProperty(camera, "UseDepthOfField", io.ReadInt() != 0);
                if (io.GetRemainingValueCount() > 0)
                    SetEnum(camera, "FocusSource", io.ReadInt());
                if (io.GetRemainingValueCount() > 0)
                    SetProperty(camera, "FocusAngle", io.ReadDouble());
                if (io.GetRemainingValueCount() > 0)
                    SetProperty(camera, "FocusDistance", io.ReadDouble());
                io.EndReadField();
            }
            if (io.BeginReadField("Antialiasing")) {
                if (io.GetRemainingValueCount() > 0)
                    SetProperty(camera, "UseAntialiasing", io.ReadInt() != 0);
                if (io.GetRemainingValueCount() > 0)
                    SetEnum(camera, "AntialiasingMethod", io.ReadInt());
                if (io.GetRemainingValueCount() > 0)
                    SetProperty(camera, "AntialiasingIntensity", io.ReadDouble());
                io.EndReadField();
            }
            if (io.BeginReadField("OverSampling")) {
                if (io.GetRemainingValueCount() > 0) {
                    VykProperty count = camera->FindProperty("FrameSamplingCount");
                    if (count.IsValid())
                        count.Set(io.ReadInt(), false);
                }
                if (io.GetRemainingValueCount() > 0)
                    SetEnum(camera, "FrameSamplingType", io.ReadInt());
                if (io.GetRemainingValueCount() > 0)
                    SetProperty(camera, "UseAccumulationBuffer", io.ReadInt() != 0);
                io.EndReadField();
            }
            // The sense is inverted: a stored 0 turns the real-time property on, while 1 or a
            // missing field turns it off.
            SetProperty(camera, "UseRealTimeDOFAndAA", io.ReadIntField("UseOverSamplingTime", 1) == 0);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
}

// Takes a plain object because the light's values are all written by property name, so no
// light-specific call is needed.
void VykNativeReader5::ReadLight(VykObject* light)
{
    using namespace vyk_native_reader5_attributes_detail;
    VykFieldIO& io = *mFieldIO;
    // Color, intensity, cone angle and fog are read from version 202 up. For 201 and below, or
    // without a version field, those properties keep the values the light was created with.
    if (io.ReadIntField("LightTypeVersion", 0) > 201) {
        VykDouble3 color;
        // The color is set only when the triple was read, since the local has no chosen default;
        // the numbers below fall back to 0.0 instead.
        if (VykReadFieldTriple(io, "Color", color.mData))
            SetTriple(light, "Color", color);
        SetProperty(light, "Intensity", io.ReadDoubleField("Intensity", 0.0));
        SetProperty(light, "OuterAngle", io.ReadDoubleField("ConeAngle", 0.0));
        SetProperty(light, "Fog", io.ReadDoubleField("Fog", 0.0));
    }
    // Read for every version, outside the test above. A light without these fields gets type 0 and
    // casts light.
    SetEnum(light, "LightType", io.ReadIntField("LightType", 0));
    SetProperty(light, "CastLightOnObject", io.ReadIntField("CastLight", 1) != 0);
}
