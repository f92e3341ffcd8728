// The "Model" body and the "NodeAttribute" records: the class chosen by
// subtype, the fields of each kind (markers, skeletons, cameras, switchers,
// stereo cameras), then the property block.
#include "vyksdk/formats/vyk/v7/VykNodeRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/formats/vyk/common/VykClassLookup.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCachedEffect.h"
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
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <cstring>
#include <string_view>

namespace vyk_node_record_reader_detail {

// Gives the text after the first "::", so "Channel::Color" becomes "Color". A name without the
// separator comes back whole and null becomes an empty text, so the result can go straight into
// strcmp. The result points into the argument, which has to outlive it.
const char* StripPrefix(const char* name)
{
    const char* cut = name ? std::strstr(name, "::") : nullptr;
    return cut ? cut + 2 : (name ? name : "");
}

// Three doubles of a field when it is present.
bool ReadDouble3(VykFieldIO& io, const char* field, VykDouble3& out)
{
    // An absent field leaves the output untouched; callers that need a default put it there
    // beforehand.
    if (!io.BeginReadField(field))
        return false;
    double values[3] = {0.0, 0.0, 0.0};
    // A short field is filled up with zeros: the values 1 and 2 alone give (1, 2, 0).
    for (double& value : values)
        value = io.GetRemainingValueCount() > 0 ? io.ReadDouble() : 0.0;
    io.EndReadField();
    out = VykDouble3(values[0], values[1], values[2]);
    return true;
}

// Sets the value only where the object has the property; a missing one is skipped and not created.
void SetDouble(VykObject& object, const char* property, double value)
{
    VykProperty found = object.FindProperty(property);
    if (found.IsValid())
        found.Set(value, false);
}

// Whether the node's page holds no value of its own and its class supplies
// every property the pivot and limit update reads at its default.
bool ReadsClassDefaults(VykNode* node)
{
    // A node without a page counts as not holding defaults, so ReadModel then takes the longer way
    // and runs the update.
    const VykPropertyPage* page = node->GetRootProperty().GetHandle().GetPage();
    return page && !page->HoldsOwnValuesBesides(nullptr, 0) && node->IsNewNodeInSyncWithPivotsAndLimits();
}

} // namespace vyk_node_record_reader_detail

// The mode is the letter's place in "WFYTU" plus one: 'W' gives 1, 'Y' at offset 2 gives 3, 'U'
// gives 5. WriteModel holds the same letters in the same order, so the two have to change
// together.
int32_t VykNodeRecordReader::ReadShadingField(VykFieldIO& io)
{
    int32_t shading = 0;
    if (io.BeginReadField("Shading")) {
        // One character; a file that stores it as a text gives its first letter.
        char value = 0;
        if (io.GetRemainingValueCount() > 0)
            value = io.GetNextValueType() == 'S' ? io.ReadString()[0] : io.ReadChar();
        // A zero character must not reach strchr, which would match the terminating null at offset
        // 5 and yield mode 6.
        const char* found = value ? std::strchr("WFYTU", value) : nullptr;
        shading = found ? static_cast<int32_t>(found - "WFYTU") + 1 : 0;
        io.EndReadField();
    }
    return shading;
}

// Reads the fixed fields first, then the property block, and last brings pivots and limits in line
// with the properties just read. Absent fields fall back to defaults, and the result is true in
// each case.
bool VykNodeRecordReader::ReadModel(VykNode* node, bool asMade)
{
    using namespace vyk_node_record_reader_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // A record without a version reads as 100 and so counts as legacy too. The mark is set on the
    // node and, for the whole read, on the record state; WriteModel writes 232, which stays clear
    // of it.
    if (io.ReadIntField("Version", 100) < 232) {
        node->legacyModelVersion = true;
        mRecords.legacyModelsRead = true;
    }
    // The value is read past and dropped; nothing on the node is set from it.
    if (io.BeginReadField("Hidden")) {
        if (io.GetRemainingValueCount() > 0)
            io.ReadString();
        io.EndReadField();
    }
    node->SetShadingMode(ReadShadingField(io));
    const std::string_view culling = io.ReadStringField("Culling", "");
    // Texts other than the two named ones, "CullingOff" and an absent field among them, give mode
    // 0.
    node->cullingMode = culling == "CullingOnCCW" ? 1 : culling == "CullingOnCW" ? 2 : 0;
    VykDouble3 rotation(0.0, 0.0, 0.0);
    ReadDouble3(io, "PostTargetRotation", rotation);
    node->SetPostTargetRotation(VykVector4(rotation[0], rotation[1], rotation[2], 0.0));
    // Reset because ReadDouble3 leaves its output alone when the field is absent; otherwise the
    // post-target rotation would be taken over as the up-vector rotation.
    rotation = VykDouble3(0.0, 0.0, 0.0);
    ReadDouble3(io, "UpTargetRotation", rotation);
    node->SetTargetUpVectorRotation(VykVector4(rotation[0], rotation[1], rotation[2], 0.0));
    mRecords.propertyBlocks.ReadObjectProperties(node);
    // A new node whose properties all read the class's defaults already holds
    // the pivots and limits they give: the update would change nothing.
    if (!asMade || !ReadsClassDefaults(node))
        node->UpdatePivotsAndLimitsFromProperties();
    return true;
}

// Position, up vector and look-at point change only when their fields are present. The remaining
// properties are set in each case, from the field or from the default given here. The field names
// differ in part from the property names: "Up" goes to "UpVector", "LookAt" to "InterestPosition"
// and "CameraOrthoZoom" to "OrthoZoom".
bool VykNodeRecordReader::ReadCamera(VykCamera* camera)
{
    using namespace vyk_node_record_reader_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("Version", 0);
    VykDouble3 value;
    if (ReadDouble3(io, "Position", value))
        camera->FindProperty("Position").Set(value, false);
    if (ReadDouble3(io, "Up", value))
        camera->FindProperty("UpVector").Set(value, false);
    if (ReadDouble3(io, "LookAt", value))
        camera->FindProperty("InterestPosition").Set(value, false);
    camera->FindProperty("ShowInfoOnMoving").Set(io.ReadIntField("ShowInfoOnMoving", 1) != 0, false);
    camera->FindProperty("ShowAudio").Set(io.ReadIntField("ShowAudio", 0) != 0, false);
    // Preloaded so that a record without the field sets green, not the look-at point still held in
    // this variable.
    value = VykDouble3(0.0, 1.0, 0.0);
    ReadDouble3(io, "AudioColor", value);
    camera->FindProperty("AudioColor").Set(value, false);
    camera->FindProperty("OrthoZoom").Set(io.ReadDoubleField("CameraOrthoZoom", 1.0), false);
    return true;
}

// The colour starts as the marker's own and is replaced by what either layout of the record gives,
// then set once at the end; a record without a colour thus keeps it. The marker's type has to be
// set before the call, since the IK part depends on it.
bool VykNodeRecordReader::ReadMarker(VykMarker* marker)
{
    using namespace vyk_node_record_reader_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    VykColor color = marker->GetColor();
    if (io.BeginReadField("Properties")) {
        if (io.BeginReadBlock()) {
            VykProperty look = marker->FindProperty("Look");
            // The current value serves as the field's default, so an absent field changes nothing;
            // size and label below work the same way.
            if (look.IsValid())
                look.SetInt(io.ReadIntField("Look", look.GetInt()));
            SetDouble(*marker, "Size", io.ReadDoubleField("Size", marker->FindProperty("Size").GetDouble()));
            VykDouble3 value;
            if (ReadDouble3(io, "Color", value))
                color = VykColor(value);
            if (ReadDouble3(io, "IKPivot", value))
                marker->FindProperty("IKPivot").Set(value, false);
            VykProperty label = marker->FindProperty("ShowLabel");
            if (label.IsValid())
                label.Set(io.ReadIntField("ShowLabel", label.GetBool() ? 1 : 0) != 0, false);
            io.EndReadBlock();
        }
        io.EndReadField();
    } else {
        // The oldest layout: the colour as a "Channel" tree.
        const int32_t channels = io.GetFieldInstanceCount("Channel");
        for (int32_t c = 0; c < channels; ++c) {
            if (!io.BeginReadFieldInstance("Channel", c))
                continue;
            const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            // Channels of other names are closed and passed over until the colour is found.
            if (std::strcmp(StripPrefix(name.Buffer()), "Color") != 0) {
                io.EndReadField();
                continue;
            }
            if (io.BeginReadBlock()) {
                const int32_t parts = io.GetFieldInstanceCount("Channel");
                for (int32_t p = 0; p < parts; ++p) {
                    if (!io.BeginReadFieldInstance("Channel", p))
                        continue;
                    const VykString part = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                    const char* axis = StripPrefix(part.Buffer());
                    // The axis letter picks the component: "Channel::Y" with a "Default" of 0.5
                    // sets component 1 to 0.5. Other names give -1 and are skipped, though their
                    // field is still closed below.
                    const int component = std::strcmp(axis, "X") == 0   ? 0
                                          : std::strcmp(axis, "Y") == 0 ? 1
                                          : std::strcmp(axis, "Z") == 0 ? 2
                                                                        : -1;
                    if (component >= 0 && io.BeginReadBlock()) {
                        // An axis without a "Default" keeps the component the marker already had.
                        color[component] = io.ReadDoubleField("Default", color[component]);
                        io.EndReadBlock();
                    }
                    io.EndReadField();
                }
                io.EndReadBlock();
            }
            io.EndReadField();
            // Only the first channel named "Color" counts; later ones are not looked at.
            break;
        }
        io.RewindFields();
    }
    marker->SetColor(color);
    // Type 3 is what ReadNodeAttribute sets for "IKEffector". Fields absent from the record set
    // their default to 0.
    if (marker->GetType() == 3) {
        marker->SetDefaultIKReachTranslation(io.ReadDoubleField("IKReachTranslation", 0.0));
        marker->SetDefaultIKReachRotation(io.ReadDoubleField("IKReachRotation", 0.0));
        marker->SetDefaultIKPull(io.ReadDoubleField("IKPull", 0.0));
        marker->SetDefaultIKPullHips(io.ReadDoubleField("IKPullHips", 0.0));
        // Properties the marker lacks are created here, ahead of the property block that
        // ReadNodeAttribute reads next; existing ones are left as they are.
        for (const char* name : {"IK Reach Translation", "IK Reach Rotation", "IK Pull", "IK Pull Hips"}) {
            if (marker->FindProperty(name).IsValid())
                continue;
            VykProperty created =
                VykProperty::CreateOnObject(marker, VykGetStandardDataType(VykStandardDataType::Number), name, "");
            if (created.IsValid())
                created.ModifyFlag(eVykPropertyAnimatable, true);
        }
    }
    return true;
}

// Works in three steps: the subtype selects a class, the object is created or cloned from the
// reference, and then the fields of its kind and the property block are read into it. Null comes
// back for id 0, without a manager, when no class can be had for the subtype, or when the object
// could not be made or is not a light where one is needed.
VykObject* VykNodeRecordReader::ReadNodeAttribute(const char* subtype, const char* shortName, int64_t id,
                                                  VykObject* referenceSource)
{
    using namespace vyk_node_record_reader_detail;
    VykManager* manager = mRecords.manager;
    if (id == 0 || !manager)
        return nullptr;
    VykFieldIO& io = *mRecords.fieldIO;
    const VykString type(subtype);
    static const char* const kMarkers[] = {"Marker", "OpticalMarker", "FKEffector", "IKEffector"};
    // The place in the table doubles as the marker type, so "FKEffector" gives 2; -1 means the
    // subtype is no marker.
    int markerType = -1;
    for (int i = 0; i < 4; ++i) {
        if (type == kMarkers[i])
            markerType = i;
    }
    // Stays invalid for "Light" and for subtypes not listed; both are dealt with separately below.
    VykClassId classId;
    if (type == "CachedEffect")
        classId = VykCachedEffect::ClassId;
    else if (type == "LodGroup")
        classId = VykLODGroup::ClassId;
    else if (type == "Null")
        classId = VykNull::ClassId;
    else if (type == "Camera")
        classId = VykCamera::ClassId;
    else if (type == "CameraStereo")
        classId = VykCameraStereo::ClassId;
    else if (type == "CameraSwitcher")
        classId = VykCameraSwitcher::ClassId;
    else if (type == "Optical")
        classId = VykOpticalReference::ClassId;
    else if (markerType >= 0)
        classId = VykMarker::ClassId;
    else if (type == "Root" || type == "Effector" || type == "Limb" || type == "LimbNode")
        classId = VykSkeleton::ClassId;

    VykObject* object = nullptr;
    if (type == "Light") {
        // A reference of another class is not cloned; the light is then made new, without a
        // reference.
        if (referenceSource && referenceSource->GetClassId().Is(VykLight::ClassId)) {
            object = mRecords.CreateOrCloneObject(VykLight::ClassId, shortName, referenceSource);
        } else {
            // A class registered under this name takes precedence over the built-in light class.
            const VykClassId registered = manager->FindClass("QRVNLightDefinition");
            const VykClassId lightClass = registered.IsValid() ? registered : VykLight::ClassId;
            object = mRecords.CreateOrCloneObject(lightClass, shortName, nullptr);
            // The registered class need not be a kind of light. An object that is none is
            // destroyed at once, so it does not stay behind unused.
            if (object && !object->GetClassId().Is(VykLight::ClassId)) {
                object->Destroy();
                return nullptr;
            }
        }
    } else if (classId.IsValid()) {
        object = mRecords.CreateOrCloneObject(classId, shortName, referenceSource);
    } else {
        // A subtype unknown here gets a class of its own derived from the node attribute, so its
        // record still yields an object with properties. WriteNodeAttributes writes the class name
        // as subtype for attributes of type 0, which is what arrives here again.
        const VykClassId fallback = VykFindOrRegisterClass("NodeAttribute", subtype, manager, VykNodeAttribute::ClassId);
        if (!fallback.IsValid())
            return nullptr;
        object = mRecords.CreateOrCloneObject(fallback, shortName, referenceSource);
    }
    if (!object)
        return nullptr;

    // The result tells whether the field was present, even if it held no block. The limb node
    // branch relies on that to decide whether to look for the older "Size" field.
    const auto readPropertiesBlock = [&](VykSkeleton* skeleton, bool withColor) {
        if (!io.BeginReadField("Properties"))
            return false;
        if (io.BeginReadBlock()) {
            SetDouble(*skeleton, "Size", io.ReadDoubleField("Size", skeleton->FindProperty("Size").GetDouble()));
            VykDouble3 value;
            if (withColor && ReadDouble3(io, "Color", value))
                skeleton->SetLimbNodeColor(VykColor(value));
            io.EndReadBlock();
        }
        io.EndReadField();
        return true;
    };
    if (type == "Null") {
        if (io.BeginReadField("Properties")) {
            if (io.BeginReadBlock()) {
                SetDouble(*object, "Size", io.ReadDoubleField("Size", object->FindProperty("Size").GetDouble()));
                io.EndReadBlock();
            }
            io.EndReadField();
        }
    } else if (type == "Camera") {
        ReadCamera(static_cast<VykCamera*>(object));
    } else if (type == "CameraStereo") {
        io.ReadIntField("Version", 0);
    } else if (type == "CameraSwitcher") {
        mRecords.switcherRecords.ReadSwitcher(static_cast<VykCameraSwitcher*>(object));
    } else if (markerType >= 0) {
        auto* marker = static_cast<VykMarker*>(object);
        static const int32_t kMarkerTypes[] = {0, 1, 2, 3};
        // Set before ReadMarker, which reads the IK fields only for type 3.
        marker->SetType(kMarkerTypes[markerType]);
        // The object's own class is checked besides the one asked for, because the cast below
        // depends on it.
        ReadMarker(marker);
    } else if (classId == VykSkeleton::ClassId && object->GetClassId().Is(VykSkeleton::ClassId)) {
        auto* skeleton = static_cast<VykSkeleton*>(object);
        if (type == "Root") {
            skeleton->SetSkeletonType(VykSkeleton::eRoot);
            // A root takes its size from the block but leaves the block's colour unread.
            readPropertiesBlock(skeleton, false);
        } else if (type == "Effector") {
            skeleton->SetSkeletonType(VykSkeleton::eEffector);
        } else if (type == "Limb") {
            skeleton->SetSkeletonType(VykSkeleton::eLimb);
            SetDouble(*skeleton, "LimbLength",
                      io.ReadDoubleField("LimbLength", skeleton->FindProperty("LimbLength").GetDouble()));
            readPropertiesBlock(skeleton, true);
        } else {
            skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
            // The bare "Size" is tried only when there is no "Properties" field, and is scaled by
            // 100: a stored 0.5 becomes 50.
            if (!readPropertiesBlock(skeleton, true) && io.BeginReadField("Size")) {
                if (io.GetRemainingValueCount() > 0)
                    SetDouble(*skeleton, "Size", io.ReadDouble() * 100.0);
                io.EndReadField();
            }
        }
    }
    // Read after the fields of each kind, so a property set by both ends with what the block
    // gives.
    mRecords.propertyBlocks.ReadObjectProperties(object);
    // Waits for the property block, so the camera's properties are filled in by the time the media
    // is extracted.
    if (type == "CameraStereo")
        mRecords.mediaRecords.ExtractStereoPrecomp(static_cast<VykCameraStereo*>(object));
    return object;
}
