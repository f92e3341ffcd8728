// The VYK 5 writer's node-attribute records, written at the level of the
// "Model" block: null, marker, skeleton, camera, camera switcher, light and
// optical reference.
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/kernel/VykColor.h"

#include <algorithm>

namespace vyk_native_writer5_attributes_detail {

// Camera format index to its "FormatName" text.
const char* FormatName(int format)
{
    // The position in the table is the format index, so entries must keep their order, and a new
    // one needs the bound in the return below raised with it. Indexes 0 and 9 both give "Custom",
    // so the text does not tell them apart.
    static const char* const kNames[] = {"Custom", "D1 NTSC", "NTSC",    "PAL",     "D1 PAL",     "HD",
                                         "640x480", "320x200", "320x240", "Custom", "Full Screen"};
    // 10 is the last index of the eleven names; -1 or 11 falls back to "Custom" and does not read
    // past the table.
    return format >= 0 && format <= 10 ? kNames[format] : "Custom";
}

// Aperture format index to its "ApertureFormat" text.
const char* ApertureName(int format)
{
    // Indexed by aperture format in the same way: twelve names, 0 to 11, with 11 giving "Imax".
    static const char* const kNames[] = {"Custom",
                                         "16mm Theatrical",
                                         "Super 16mm",
                                         "35mm Academy",
                                         "35mm TV Projection",
                                         "35mm Full Aperture",
                                         "35mm 1.85 Projection",
                                         "35mm Anamorphic",
                                         "70mm Projection",
                                         "VistaVision",
                                         "Dynavision",
                                         "Imax"};
    return format >= 0 && format <= 11 ? kNames[format] : "Custom";
}

// Limits a value to the range 0 to 1: 1.5 gives 1.0 and -0.2 gives 0.0. With 0.0 as the first
// argument of std::max a NaN also comes out as 0.0, because the comparison with it is false;
// swapping the arguments would let it through.
double Clamp01(double value)
{
    return std::min(1.0, std::max(0.0, value));
}

// Puts three doubles into one field, in index order. The values go out as given, so a caller that
// needs a 0 to 1 range must clamp first.
void WriteTriple(VykFieldIO& io, const char* field, const VykDouble3& value)
{
    io.BeginWriteField(field);
    for (int i = 0; i < 3; ++i)
        io.WriteDouble(value[i]);
    io.EndWriteField();
}

// A colour with each component clamped to 0 to 1; an invalid property gives black, so the caller
// has a value to write in either case.
VykDouble3 ClampedColor(const VykProperty& property)
{
    const VykDouble3 color = property.IsValid() ? property.GetDouble3() : VykDouble3(0.0, 0.0, 0.0);
    return VykDouble3(Clamp01(color[0]), Clamp01(color[1]), Clamp01(color[2]));
}

// Looks the property up by name and falls back to 0, so the field is still written when the object
// lacks the property. A mistyped name therefore shows up as a 0 in the file, not as an error. The
// object itself must not be null.
int IntOf(const VykObject* object, const char* property)
{
    const VykProperty found = object->FindProperty(property);
    return found.IsValid() ? found.GetInt() : 0;
}

double DoubleOf(const VykObject* object, const char* property)
{
    const VykProperty found = object->FindProperty(property);
    return found.IsValid() ? found.GetDouble() : 0.0;
}

// False both for a missing property and for one that is set to false; the two cannot be told apart
// in the output.
bool BoolOf(const VykObject* object, const char* property)
{
    const VykProperty found = object->FindProperty(property);
    return found.IsValid() && found.GetBool();
}

// A missing property gives three zeros. Unlike ClampedColor this leaves the range alone, which
// positions and directions need.
VykDouble3 Double3Of(const VykObject* object, const char* property)
{
    const VykProperty found = object->FindProperty(property);
    return found.IsValid() ? found.GetDouble3() : VykDouble3(0.0, 0.0, 0.0);
}

} // namespace vyk_native_writer5_attributes_detail

// The attribute may be null here, in which case the record is written with a default size.
void VykNativeWriter5::WriteNullAttribute(VykNodeAttribute* attribute)
{
    using namespace vyk_native_writer5_attributes_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    io.WriteStringField("Type", "Null");
    io.WriteStringField("TypeFlags", "Null");
    io.BeginWriteField("Properties");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    // The two fallbacks differ: no attribute at all gives 100.0, while an attribute without a
    // "Size" property gives 0.0 through DoubleOf.
    io.WriteDoubleField("Size", attribute ? DoubleOf(attribute, "Size") : 100.0);
    io.EndWriteBlockAndField();
}

// Takes the node and not just the marker, because the animation test for the IK fields further
// down is made on the node. The node must carry a marker attribute: the cast is unchecked and the
// pointer is used at once.
void VykNativeWriter5::WriteMarkerAttribute(VykNode* node)
{
    using namespace vyk_native_writer5_attributes_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    auto* marker = static_cast<VykMarker*>(node->GetNodeAttribute());
    // Indexed by the marker's type value, so the order matters: type 0 is "Marker" and type 3 is
    // "IKEffector".
    static const char* const kTypes[] = {"Marker", "OpticalMarker", "FKEffector", "IKEffector"};
    const int32_t type = marker->GetType();
    // A marker of another type is written as a standard one: without its
    // "Type" it would read back as a mesh.
    io.WriteStringField("Type", type >= 0 && type <= 3 ? kTypes[type] : "Marker");
    io.WriteStringField("TypeFlags", "Marker");
    // Read and clamped once, since the same colour is written twice: in "Properties" and again as
    // channels at the end. Both copies therefore agree.
    const VykDouble3 color = ClampedColor(marker->FindProperty("Color"));
    io.BeginWriteField("Properties");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    io.WriteIntField("Look", IntOf(marker, "Look"));
    io.WriteDoubleField("Size", DoubleOf(marker, "Size"));
    WriteTriple(io, "Color", color);
    io.WriteIntField("ShowLabel", BoolOf(marker, "ShowLabel") ? 1 : 0);
    io.EndWriteBlockAndField();
    // Type 3 is the "IKEffector" entry of kTypes; the other types have no reach fields.
    if (type == 3) {
        // The static value is left out only if the scene has curve nodes and the node reports this
        // property as animated. In a scene without curve nodes the first test already decides, and
        // the value is written.
        if (!mSceneHasCurveNodes || !VykHasAnimatedPropertyOfType(node, "IK Reach Translation"))
            io.WriteDoubleField("IKReachTranslation", DoubleOf(marker, "IK Reach Translation"));
        // Tested separately from the translation, so one reach value can be written while the
        // other is left out.
        if (!mSceneHasCurveNodes || !VykHasAnimatedPropertyOfType(node, "IK Reach Rotation"))
            io.WriteDoubleField("IKReachRotation", DoubleOf(marker, "IK Reach Rotation"));
    }
    // The colour once more in the older channel form.
    io.BeginWriteField("Channel");
    // The channel's name is a plain value of the field, placed before its block opens. The field
    // stays open until EndWriteBlockAndField closes both, so each Begin pair here needs exactly
    // one such call.
    io.WriteString("Color");
    io.BeginWriteBlock();
    static const char* const kAxes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        io.BeginWriteField("Channel");
        io.WriteString(kAxes[i]);
        io.BeginWriteBlock();
        // Components map to axes by position: a marker colour of (1.5, 0.25, 0) gives X 1.0, Y
        // 0.25 and Z 0.0 after the clamping above.
        io.WriteDoubleField("Default", color[i]);
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
}

// Writes the camera as a flat run of fields, followed by one nested "CameraAndLens" block. Most
// values come from properties by name, with zero or false if absent; the rest come from the
// camera's own getters.
void VykNativeWriter5::WriteCameraAttribute(VykCamera* camera, bool omitType)
{
    using namespace vyk_native_writer5_attributes_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    // omitType drops only this text field. The integer "Type" further down, which holds the
    // projection type, is written in both cases.
    if (!omitType)
        io.WriteStringField("Type", "Camera");
    io.WriteStringField("TypeFlags", "Camera");
    io.WriteIntField("Version", 220);
    VykNode* node = camera->GetNode(0);
    // A camera without a node gets an empty name. The buffer is used within the same expression
    // that makes the name, so a temporary string would still be alive during the write; keeping
    // the pointer in a variable would lose that.
    io.WriteStringField("Name", node ? node->GetNameWithPrefix().Buffer() : "");
    WriteTriple(io, "Position", Double3Of(camera, "Position"));
    WriteTriple(io, "Up", Double3Of(camera, "UpVector"));
    WriteTriple(io, "LookAt", Double3Of(camera, "InterestPosition"));
    io.WriteDoubleField("Roll", DoubleOf(camera, "Roll"));
    io.WriteDoubleField("TurnTable", DoubleOf(camera, "TurnTable"));
    // The same field name as the text "Type" above, but with an integer, so the two differ by
    // their place and value kind.
    io.WriteIntField("Type", IntOf(camera, "CameraProjectionType"));
    io.WriteStringField("FormatName", FormatName(camera->GetFormat()));
    io.WriteIntField("AspectType", IntOf(camera, "AspectRatioMode"));
    io.WriteDoubleField("AspectW", DoubleOf(camera, "AspectWidth"));
    io.WriteDoubleField("AspectH", DoubleOf(camera, "AspectHeight"));
    io.WriteDoubleField("PixelRatio", camera->GetPixelRatio());
    io.WriteDoubleField("NearPlane", DoubleOf(camera, "NearPlane"));
    io.WriteDoubleField("FarPlane", DoubleOf(camera, "FarPlane"));
    io.WriteIntField("CameraLock", BoolOf(camera, "LockMode") ? 1 : 0);
    io.WriteStringField("ApertureFormat", ApertureName(camera->GetApertureFormat()));
    io.WriteIntField("ApertureMode", camera->GetApertureMode());
    // Width first, then height: the two values are unnamed and known only by their position.
    io.BeginWriteField("CameraAperture");
    io.WriteDouble(camera->GetApertureWidth());
    io.WriteDouble(camera->GetApertureHeight());
    io.EndWriteField();
    io.WriteDoubleField("SqueezeRatio", camera->GetSqueezeRatio());
    io.WriteDoubleField("FocalLength", DoubleOf(camera, "FocalLength"));
    // The field names do not follow the property names here: "Aperture" carries the "FieldOfView"
    // property.
    io.WriteDoubleField("Aperture", DoubleOf(camera, "FieldOfView"));
    io.WriteDoubleField("FieldOfViewXProperty", DoubleOf(camera, "FieldOfViewX"));
    io.WriteDoubleField("FieldOfViewYProperty", DoubleOf(camera, "FieldOfViewY"));
    io.WriteDoubleField("OpticalCenterXProperty", DoubleOf(camera, "OpticalCenterX"));
    io.WriteDoubleField("OpticalCenterYProperty", DoubleOf(camera, "OpticalCenterY"));
    const char* media = camera->GetBackgroundMediaName();
    // Written only for a non-empty name; with a null or empty one the field is absent, not blank.
    if (media && *media)
        io.WriteStringField("Media", media);
    io.WriteIntField("ViewFrustumPlane", IntOf(camera, "ViewFrustumBackPlaneMode"));
    io.WriteIntField("ForegroundTransparent", BoolOf(camera, "ShowFrontplate") ? 1 : 0);
    io.WriteDoubleField("BackgroundTreshold", DoubleOf(camera, "BackgroundAlphaTreshold"));
    // Packs four switches into one integer, one bit each: fit 1, centre 2, keep ratio 4, crop 8.
    // Fit and keep ratio together give 1 | 4 = 5.
    const int displayMode = (BoolOf(camera, "BackPlateFitImage") ? 1 : 0) | (BoolOf(camera, "BackPlateCenter") ? 2 : 0) |
                            (BoolOf(camera, "BackPlateKeepRatio") ? 4 : 0) | (BoolOf(camera, "BackPlateCrop") ? 8 : 0);
    io.WriteIntField("DisplayMode", displayMode);
    io.WriteDoubleField("ViewFrustumPlaneDistance", DoubleOf(camera, "BackPlaneDistance"));
    io.WriteIntField("ViewFrustumPlaneDistanceMode", IntOf(camera, "BackPlaneDistanceMode"));
    io.WriteBoolField("ViewLookAt", BoolOf(camera, "ViewCameraToLookAt"));
    io.WriteBoolField("ViewFrustum", BoolOf(camera, "ViewFrustumNearFarPlane"));
    // For these six the field and the property share one name, so a single string serves both. An
    // option whose names differ, such as "SafeAreaStyle", cannot join the list.
    for (const char* name : {"ShowGrid", "ShowAzimut", "ShowName", "ShowInfoOnMoving", "ShowTimeCode",
                             "DisplaySafeArea"})
        io.WriteBoolField(name, BoolOf(camera, name));
    io.WriteIntField("SafeAreaStyle", IntOf(camera, "SafeAreaDisplayStyle"));
    io.WriteBoolField("DisplaySafeAreaOnRender", BoolOf(camera, "DisplaySafeAreaOnRender"));
    io.WriteBoolField("ShowAudio", BoolOf(camera, "ShowAudio"));
    WriteTriple(io, "BackGroundColor", Double3Of(camera, "BackgroundColor"));
    WriteTriple(io, "AudioColor", Double3Of(camera, "AudioColor"));
    io.WriteIntField("UseFrameColor", BoolOf(camera, "UseFrameColor") ? 1 : 0);
    WriteTriple(io, "FrameColor", Double3Of(camera, "FrameColor"));
    io.BeginWriteField("CameraAndLens");
    io.BeginWriteBlock();
    // Four unnamed values whose order is the format: on/off, source, angle, distance. The first
    // two are integers and the last two doubles.
    io.BeginWriteField("DepthOfField");
    io.WriteInt(BoolOf(camera, "UseDepthOfField") ? 1 : 0);
    io.WriteInt(IntOf(camera, "FocusSource"));
    io.WriteDouble(DoubleOf(camera, "FocusAngle"));
    io.WriteDouble(DoubleOf(camera, "FocusDistance"));
    io.EndWriteField();
    io.BeginWriteField("Antialiasing");
    io.WriteInt(BoolOf(camera, "UseAntialiasing") ? 1 : 0);
    io.WriteInt(IntOf(camera, "AntialiasingMethod"));
    io.WriteDouble(DoubleOf(camera, "AntialiasingIntensity"));
    io.EndWriteField();
    // Three integers by position: sample count, sample type, then the accumulation buffer switch.
    io.BeginWriteField("OverSampling");
    io.WriteInt(IntOf(camera, "FrameSamplingCount"));
    io.WriteInt(IntOf(camera, "FrameSamplingType"));
    io.WriteInt(BoolOf(camera, "UseAccumulationBuffer") ? 1 : 0);
    io.EndWriteField();
    // The reader takes 0 as real-time depth of field and antialiasing on.
    io.WriteIntField("UseOverSamplingTime", BoolOf(camera, "UseRealTimeDOFAndAA") ? 0 : 1);
    io.EndWriteBlockAndField();
}

void VykNativeWriter5::WriteCameraSwitcherAttribute(VykCameraSwitcher* switcher)
{
    using namespace vyk_native_writer5_attributes_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    // The type word first: a record without one reads back as a mesh.
    io.WriteStringField("Type", "CameraSwitcher");
    io.WriteStringField("AnimationMode", "Global");
    io.WriteIntField("Version", 100);
    io.WriteStringField("Name", "Camera Switcher");
    // The one value taken from the switcher; the other fields of this record are constants.
    // Without a "Camera Index" property it is 0.
    io.WriteIntField("CameraId", IntOf(switcher, "Camera Index"));
    io.WriteIntField("CameraName", 100);
}

void VykNativeWriter5::WriteLightAttribute(VykNodeAttribute* light)
{
    using namespace vyk_native_writer5_attributes_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    io.WriteStringField("Type", "Light");
    io.WriteStringField("TypeFlags", "Light");
    io.WriteIntField("GeometryVersion", 123);
    io.WriteIntField("LightTypeVersion", 202);
    io.WriteIntField("LightType", IntOf(light, "LightType"));
    io.WriteIntField("CastLight", BoolOf(light, "CastLightOnObject") ? 1 : 0);
    // The light's colour goes out unclamped, unlike the marker's.
    WriteTriple(io, "Color", Double3Of(light, "Color"));
    io.WriteDoubleField("Intensity", DoubleOf(light, "Intensity"));
    // The cone is taken from "OuterAngle"; a light without that property gets 0.0.
    io.WriteDoubleField("ConeAngle", DoubleOf(light, "OuterAngle"));
    io.WriteDoubleField("Fog", DoubleOf(light, "Fog"));
}

bool VykNativeWriter5::WriteSkeletonAttribute(VykNodeAttribute* attribute)
{
    using namespace vyk_native_writer5_attributes_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    auto* skeleton = static_cast<VykSkeleton*>(attribute);
    const int32_t type = skeleton->GetSkeletonType();
    // Rejected before the first write, so a false return leaves the output untouched and the
    // caller is free to act on it.
    if (type < 0 || type > 3)
        return false;
    // Roots and effectors share one record, and nothing in it tells them apart: both get the type
    // "Root" and a size, but no colour or length.
    if (type == VykSkeleton::eRoot || type == VykSkeleton::eEffector) {
        io.WriteStringField("Type", "Root");
        // Three strings in a single field, unlike the single flag of the other skeleton types.
        io.BeginWriteField("TypeFlags");
        io.WriteString("Null");
        io.WriteString("Skeleton");
        io.WriteString("Root");
        io.EndWriteField();
        io.BeginWriteField("Properties");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 100);
        io.WriteDoubleField("Size", DoubleOf(skeleton, "Size"));
        io.EndWriteBlockAndField();
        return true;
    }
    // An in-range type that is neither root, effector nor limb ends up as "LimbNode".
    io.WriteStringField("Type", type == VykSkeleton::eLimb ? "Limb" : "LimbNode");
    io.WriteStringField("TypeFlags", "Skeleton");
    // Stands outside the "Properties" block and is written for limbs only.
    if (type == VykSkeleton::eLimb)
        io.WriteDoubleField("LimbLength", DoubleOf(skeleton, "LimbLength"));
    io.BeginWriteField("Properties");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    io.WriteDoubleField("Size", DoubleOf(skeleton, "Size"));
    // The colour comes from the skeleton's getter, not from a property lookup, so the components
    // are clamped here one by one and do not go through ClampedColor.
    const VykColor color = skeleton->GetLimbNodeColor();
    WriteTriple(io, "Color",
                VykDouble3(Clamp01(color.GetRed()), Clamp01(color.GetGreen()), Clamp01(color.GetBlue())));
    io.EndWriteBlockAndField();
    return true;
}

// Needs no attribute, as both values are constant. The flag is the same "Marker" as for real
// markers, so only "Type" sets the two apart.
void VykNativeWriter5::WriteOpticalReferenceAttribute()
{
    VykFieldIO& io = *mRecords->fieldIO;
    io.WriteStringField("Type", "Optical");
    io.WriteStringField("TypeFlags", "Marker");
}
