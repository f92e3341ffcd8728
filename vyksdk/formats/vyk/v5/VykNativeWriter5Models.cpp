// The VYK 5 writer's "Model" records: display state, limits, targets, the
// animated-member lists, user properties, the attribute record, the
// "Properties" block of the new layout and the "Channel" records.
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/formats/vyk/v5/VykNative5PivotFields.h"
#include "vyksdk/formats/vyk/v5/VykNative5PropertyValues.h"

#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykDataType.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vyk_native_writer5_models_detail {

constexpr char kShadingLetters[] = {'W', 'F', 'Y', 'T', 'U'};
constexpr const char kAxes[] = {'X', 'Y', 'Z'};
constexpr const char kKinds[] = {'T', 'R', 'S'};

// A node's pivot or limit value handed over for the property, as its field
// form: bools and ints travel in x.
void WriteNodeValue(VykFieldIO& io, const VykProperty& property, const VykDouble3& value)
{
    switch (property.GetPropertyType()) {
    case eVykBool: io.WriteBool(value[0] != 0.0); break;
    case eVykInt:
    case eVykEnum: io.WriteInt(static_cast<int32_t>(value[0])); break;
    default:
        for (int i = 0; i < 3; ++i)
            io.WriteDouble(value[i]);
        break;
    }
}

// Whether the property's curve node in the current layer has a channel
// named one of names (all channels for none) whose curve holds a key.
bool HasKeyedChannel(const VykProperty& property, const char* const* names, int nameCount)
{
    VykAnimCurveNode* node = property.IsValid() ? property.GetCurveNode(false) : nullptr;
    if (!node)
        return false;
    for (int c = 0; c < node->GetChannelCount(); ++c) {
        bool named = nameCount == 0;
        for (int n = 0; n < nameCount && !named; ++n)
            named = std::strcmp(node->GetChannelName(c), names[n]) == 0;
        const VykAnimCurve* curve = named ? node->GetCurve(c) : nullptr;
        if (curve && curve->GetKeyCount() > 0)
            return true;
    }
    return false;
}

bool HasKeyedXYZ(VykObject* object, const char* property)
{
    static const char* const kXYZ[] = {"X", "Y", "Z"};
    return object && HasKeyedChannel(object->FindProperty(property), kXYZ, 3);
}

// A channel holding the values as curve defaults, as a KF curve node
// without keys stores them: one "Default" of its own for one value, else
// one child channel per component.
void WriteStaticChannel(VykFieldIO& io, const char* name, const double* values, int count)
{
    static const char* const kComponents[] = {"X", "Y", "Z"};
    io.BeginWriteField("Channel");
    io.WriteString(name);
    io.BeginWriteBlock();
    if (count == 1) {
        io.WriteDoubleField("Default", static_cast<float>(values[0]));
    } else {
        for (int i = 0; i < count && i < 3; ++i) {
            io.BeginWriteField("Channel");
            io.WriteString(kComponents[i]);
            io.BeginWriteBlock();
            io.WriteDoubleField("Default", static_cast<float>(values[i]));
            io.EndWriteBlockAndField();
        }
    }
    io.EndWriteBlockAndField();
}

void WriteDoubles3(VykFieldIO& io, const char* field, const VykVector4& value)
{
    io.BeginWriteField(field);
    for (int i = 0; i < 3; ++i)
        io.WriteDouble(value[i]);
    io.EndWriteField();
}

// The "Pivots" block: pivot set 0 as the node's properties show it (the
// record where it holds a value, else the property), as "Package". Written
// only when some value differs from a fresh node's, so plain nodes keep their
// records. The first five vectors are always in the block; the other values
// of the pivot set follow only when needed (kVykNative5PivotFields).
void WritePivots(VykFieldIO& io, VykNode* node)
{
    std::vector<std::pair<VykProperty, VykDouble3>> values;
    node->GetNodeProperties().CollectPivotAndLimitValues(node->GetPivots(), values);
    const auto valueOf = [&values](const VykNative5PivotField& field) {
        for (const auto& [property, value] : values) {
            if (std::strcmp(property.GetName(), field.property) == 0)
                return value;
        }
        return VykDouble3(field.neutral, field.neutral, field.neutral);
    };
    const auto isNeutral = [](const VykNative5PivotField& field, const VykDouble3& value) {
        const int count = field.isVector ? 3 : 1;
        for (int i = 0; i < count; ++i) {
            if (value[i] != field.neutral)
                return false;
        }
        return true;
    };
    bool rotationLimits = false;
    for (const auto& [property, value] : values)
        rotationLimits = rotationLimits || (std::strcmp(property.GetName(), "RotationActive") == 0 && value[0] != 0.0);
    const auto needed = [&](const VykNative5PivotField& field) {
        return !isNeutral(field, valueOf(field)) || (field.withRotationLimits && rotationLimits);
    };
    if (std::none_of(std::begin(kVykNative5PivotFields), std::end(kVykNative5PivotFields), needed))
        return;
    int32_t state = 0;
    node->GetPivotState(0, state);
    io.BeginWriteField("Pivots");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    io.BeginWriteField("Package");
    io.BeginWriteBlock();
    io.WriteIntField("PivotEnabled", state == 0 ? 1 : 0);
    for (const VykNative5PivotField& field : kVykNative5PivotFields) {
        if (!field.always && !needed(field))
            continue;
        const VykDouble3 value = valueOf(field);
        if (field.isVector)
            WriteDoubles3(io, field.field, VykVector4(value[0], value[1], value[2], 0.0));
        else
            io.WriteIntField(field.field, static_cast<int32_t>(value[0]));
    }
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
}

// One kind's limits (translation, rotation, scaling) as the layout holds
// them: one switch for the whole kind, one for all its bounds.
struct KindLimits
{
    bool active = false;
    bool enabled = false;
    // Each bound's switch: minimum X, Y, Z, then maximum X, Y, Z.
    bool bounds[6] = {false, false, false, false, false, false};
    VykDouble3 min;
    VykDouble3 max;
};

struct NodeLimits
{
    KindLimits kinds[3];
    VykDouble3 preRotation;
    VykDouble3 postRotation;
    bool spheric = false;
};

// The node's limits as its properties show them (the record where it holds
// a value, else the property), read without changing the node.
NodeLimits CollectLimits(VykNode* node)
{
    static const char* const kKindNames[] = {"Translation", "Rotation", "Scaling"};
    std::vector<std::pair<VykProperty, VykDouble3>> values;
    node->GetNodeProperties().CollectPivotAndLimitValues(node->GetPivots(), values);
    NodeLimits limits;
    for (const auto& [property, value] : values) {
        const std::string name = property.GetName();
        if (name == "PreRotation")
            limits.preRotation = value;
        else if (name == "PostRotation")
            limits.postRotation = value;
        else if (name == "RotationOrder")
            limits.spheric = static_cast<int>(value[0]) == 6;
        for (int kind = 0; kind < 3; ++kind) {
            const std::string prefix = kKindNames[kind];
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string rest = name.substr(prefix.size());
            KindLimits& own = limits.kinds[kind];
            if (rest == "Active")
                own.active = value[0] != 0.0;
            else if (rest == "Min")
                own.min = value;
            else if (rest == "Max")
                own.max = value;
            else if (rest.size() == 4 && (rest.compare(0, 3, "Min") == 0 || rest.compare(0, 3, "Max") == 0) &&
                     rest[3] >= 'X' && rest[3] <= 'Z') {
                own.enabled = own.enabled || value[0] != 0.0;
                own.bounds[(rest[1] == 'a' ? 3 : 0) + (rest[3] - 'X')] = value[0] != 0.0;
            }
        }
    }
    return limits;
}

// Each user property of the node with the name its records carry (without
// the data-type suffix), in the order of the node's property tree.
std::vector<std::pair<VykProperty, VykString>> UserPropertiesOf(VykNode* node)
{
    std::vector<std::pair<VykProperty, VykString>> properties;
    const VykProperty root = node->GetRootProperty();
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
        if (!p.GetFlag(eVykPropertyUserDefined))
            continue;
        VykString name = p.GetNameString();
        VykStripDataTypeSuffix(name);
        properties.emplace_back(p, std::move(name));
    }
    return properties;
}

} // namespace vyk_native_writer5_models_detail

bool VykHasAnimatedPropertyOfType(VykObject* object, const char* typeName)
{
    if (!object || !typeName)
        return false;
    const VykProperty root = object->GetRootProperty();
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
        const char* name = p.GetPropertyDataType().GetName();
        if (!name || std::strcmp(name, typeName) != 0)
            continue;
        VykAnimCurveNode* node = p.GetCurveNode(false);
        for (int c = 0; node && c < node->GetChannelCount(); ++c) {
            if (node->GetCurve(c))
                return true;
        }
    }
    return false;
}

void VykStripDataTypeSuffix(VykString& name)
{
    for (const char* type : {"Bool", "Number", "Color", "Integer", "Vector"}) {
        VykString suffix(" (");
        suffix += type;
        suffix += ")";
        const size_t length = std::strlen(name.Buffer());
        const size_t suffixLength = std::strlen(suffix.Buffer());
        if (length >= suffixLength && std::strcmp(name.Buffer() + length - suffixLength, suffix.Buffer()) == 0) {
            name = VykString(name.Buffer(), static_cast<int>(length - suffixLength));
            return;
        }
    }
}

void VykNativeWriter5::WriteModelHead(VykNode* node)
{
    VykFieldIO& io = *mRecords->fieldIO;
    io.WriteIntField("Version", 194);
    io.WriteIntField("MultiLayer", 0);
    io.WriteIntField("MultiTake", 0);
    WriteHiddenAndShading(node);
    WriteCulling(node);
    WriteLimits(node);
}

void VykNativeWriter5::WriteModelBody(VykNode* node)
{
    VykFieldIO& io = *mRecords->fieldIO;
    WriteModelHead(node);
    if (io.IsOldLayout()) {
        vyk_native_writer5_models_detail::WritePivots(io, node);
        // The record has no field of its own for the inherit type: it
        // travels beside the others when it is not the default.
        const int32_t inheritType = node->GetNodeProperties()[VykNodeProperty::InheritType].GetInt();
        if (inheritType != 0)
            io.WriteIntField("InheritType", inheritType);
    }
    WriteTargets(node);
    WriteAnimatedProperties(node);
    WriteUserProperties(node);
    WriteNodeAttribute(node);
    if (!io.IsOldLayout())
        WritePropertiesBlock(node);
}

void VykNativeWriter5::WriteHiddenAndShading(VykNode* node)
{
    using namespace vyk_native_writer5_models_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    const VykProperty visibility = node->FindProperty("Visibility");
    if (!visibility.IsValid() || visibility.GetDouble() == 0.0)
        io.WriteStringField("Hidden", "True");
    const int32_t shading = node->GetShadingMode();
    if (shading >= 1 && shading <= 5)
        io.WriteCharField("Shading", kShadingLetters[shading - 1]);
}

void VykNativeWriter5::WriteCulling(VykNode* node)
{
    const int32_t culling = node->cullingMode;
    mRecords->fieldIO->WriteStringField("Culling", culling == 1   ? "CullingOnCCW"
                                                   : culling == 2 ? "CullingOnCW"
                                                                  : "CullingOff");
}

void VykNativeWriter5::WriteLimits(VykNode* node)
{
    using namespace vyk_native_writer5_models_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    const NodeLimits limits = CollectLimits(node);
    io.BeginWriteField("Limits");
    io.BeginWriteBlock();
    for (int kind = 0; kind < 3; ++kind) {
        char name[] = "?Auto";
        name[0] = kKinds[kind];
        io.WriteIntField(name, limits.kinds[kind].active ? 0 : 1);
    }
    for (int kind = 0; kind < 3; ++kind) {
        if (!limits.kinds[kind].active)
            continue;
        char name[] = "?Enable";
        name[0] = kKinds[kind];
        io.WriteIntField(name, limits.kinds[kind].enabled ? 1 : 0);
    }
    // "?Enable" switches all six bounds of a kind: when only some are on,
    // their switches follow, so that a reader can set exactly those.
    for (int kind = 0; kind < 3; ++kind) {
        const KindLimits& own = limits.kinds[kind];
        if (!own.active || std::all_of(std::begin(own.bounds), std::end(own.bounds),
                                       [&own](bool on) { return on == own.bounds[0]; }))
            continue;
        char name[] = "?EnableBounds";
        name[0] = kKinds[kind];
        io.BeginWriteField(name);
        for (bool on : own.bounds)
            io.WriteInt(on ? 1 : 0);
        io.EndWriteField();
    }
    // Defaults: each component that differs from its neutral value (1 for
    // scaling; a NaN differs); the default of translation and scaling is the
    // minimum, of rotation the pre-rotation. Minima and maxima: all three
    // components, since a reader takes a missing one from the default.
    const char* const suffixes[] = {"Default", "Min", "Max"};
    for (int part = 0; part < 3; ++part) {
        for (int kind = 0; kind < 3; ++kind) {
            const KindLimits& own = limits.kinds[kind];
            if (!own.active)
                continue;
            const VykDouble3 value = part == 0 ? (kind == 1 ? limits.preRotation : own.min)
                                     : part == 1 ? own.min
                                                 : own.max;
            const double neutral = kind == 2 ? 1.0 : 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                if (part == 0 && value[axis] == neutral)
                    continue;
                VykString name;
                name += kKinds[kind];
                name += kAxes[axis];
                name += suffixes[part];
                io.WriteDoubleField(name.Buffer(), value[axis]);
            }
        }
    }
    if (limits.kinds[1].active) {
        if (limits.spheric)
            io.WriteIntField("RType", 0);
        const char* const names[] = {"RXAxis", "RYAxis", "RZAxis"};
        for (int i = 0; i < 3; ++i) {
            if (limits.postRotation[i] != 0.0)
                io.WriteDoubleField(names[i], limits.postRotation[i]);
        }
    }
    io.EndWriteBlockAndField();
}

void VykNativeWriter5::WriteTargets(VykNode* node)
{
    using namespace vyk_native_writer5_models_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    const auto differs = [](const VykVector4& v) {
        return std::abs(v[0]) > 1e-6 || std::abs(v[1]) > 1e-6 || std::abs(v[2]) > 1e-6;
    };
    if (VykNode* target = node->GetTarget()) {
        io.WriteStringField("LookAtModel", target->GetNameWithPrefix().Buffer());
        if (differs(node->GetPostTargetRotation()))
            WriteDoubles3(io, "PostTargetRotation", node->GetPostTargetRotation());
        if (differs(node->GetTargetUpVectorRotation()))
            WriteDoubles3(io, "UpTargetRotation", node->GetTargetUpVectorRotation());
    }
    if (VykNode* up = node->GetTargetUp())
        io.WriteStringField("UpVectorModel", up->GetNameWithPrefix().Buffer());
}

void VykNativeWriter5::WriteAnimatedProperties(VykNode* node)
{
    using namespace vyk_native_writer5_models_detail;
    std::vector<std::pair<const char*, VykString>> entries = {{"mTranslationProperty", "Lcl Translation"},
                                                              {"mRotationProperty", "Lcl Rotation"},
                                                              {"mScalingProperty", "Lcl Scaling"}};
    VykNodeAttribute* attribute = mSceneHasCurveNodes ? node->GetNodeAttribute() : nullptr;
    if (IsLeftOut(attribute))
        attribute = nullptr;
    if (mSceneHasCurveNodes && VykHasAnimatedPropertyOfType(node, "Visibility"))
        entries.emplace_back("mVisibilityProperty", "Visibility");
    const auto type = attribute ? static_cast<VykAttributeType>(attribute->GetAttributeType()) : VykAttributeType::Unknown;
    if (type == VykAttributeType::Light && HasKeyedXYZ(attribute, "Color"))
        entries.emplace_back("mLightColor", "Color");
    if (type == VykAttributeType::Camera && HasKeyedXYZ(attribute, "BackgroundColor"))
        entries.emplace_back("mBackColorProperty", "BackgroundColor");
    if (type == VykAttributeType::Marker) {
        const int32_t markerType = static_cast<VykMarker*>(attribute)->GetType();
        if (markerType == 1 && VykHasAnimatedPropertyOfType(node, "Occlusion"))
            entries.emplace_back("Occlusion", "Occlusion");
        if (markerType == 3) {
            for (const char* reach : {"IK Reach Translation", "IK Reach Rotation"}) {
                if (VykHasAnimatedPropertyOfType(node, reach))
                    entries.emplace_back(reach, reach);
            }
        }
    }
    std::vector<VykString> internal;
    for (const auto& entry : entries)
        internal.emplace_back(entry.first);
    for (const auto& [property, name] : vyk_native_writer5_models_detail::UserPropertiesOf(node)) {
        internal.push_back(name);
        entries.emplace_back(nullptr, name);
    }
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("AnimatedProperty");
    for (const VykString& name : internal)
        io.WriteString(name.Buffer());
    io.EndWriteField();
    io.BeginWriteField("Animated");
    for (const auto& entry : entries)
        io.WriteString(entry.second.Buffer());
    io.EndWriteField();
}

void VykNativeWriter5::WriteUserProperties(VykNode* node)
{
    VykFieldIO& io = *mRecords->fieldIO;
    for (auto& [p, name] : vyk_native_writer5_models_detail::UserPropertiesOf(node)) {
        io.BeginWriteField("UserProperty");
        io.BeginWriteBlock();
        io.WriteStringField("Name", name.Buffer());
        const char* typeName = p.GetPropertyDataType().GetName();
        io.WriteStringField("Type", typeName ? typeName : "");
        io.WriteStringField("Label", p.GetLabel(false).Buffer());
        if (p.HasMinLimit() && p.GetMinLimit() > -std::numeric_limits<double>::infinity())
            io.WriteDoubleField("Min", p.GetMinLimit());
        if (p.HasMaxLimit() && p.GetMaxLimit() < std::numeric_limits<double>::infinity())
            io.WriteDoubleField("Max", p.GetMaxLimit());
        // "Name" loses the type word that readers add back; the name itself
        // travels beside it, so that it returns as it was.
        io.WriteStringField("FullName", p.GetName());
        // The flags and enum names travel beside the value: without them a
        // reader takes every user property for animatable and an enum for a
        // bare index.
        io.WriteIntField("Flags", static_cast<int32_t>(p.GetFlags() & kVykNative5UserPropertyFlags));
        if (p.GetEnumCount() > 0) {
            io.BeginWriteField("EnumValues");
            for (int e = 0; e < p.GetEnumCount(); ++e)
                io.WriteString(p.GetEnumValue(e));
            io.EndWriteField();
        }
        if (VykHasNative5UserValueForm(p)) {
            io.BeginWriteField("Value");
            VykWriteNative5UserValue(io, p);
            io.EndWriteField();
        }
        io.EndWriteBlockAndField();
    }
}

void VykNativeWriter5::WriteNodeAttribute(VykNode* node)
{
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute || IsLeftOut(attribute)) {
        WriteNullAttribute(nullptr);
        return;
    }
    const bool models = mRecords->GetBoolOption("Export|AdvOptGrp|Vyk|Model", true);
    switch (static_cast<VykAttributeType>(attribute->GetAttributeType())) {
    case VykAttributeType::Null: WriteNullAttribute(attribute); break;
    case VykAttributeType::Marker: WriteMarkerAttribute(node); break;
    case VykAttributeType::Skeleton: WriteSkeletonAttribute(attribute); break;
    case VykAttributeType::Camera: WriteCameraAttribute(static_cast<VykCamera*>(attribute), false); break;
    case VykAttributeType::CameraSwitcher:
        WriteCameraSwitcherAttribute(static_cast<VykCameraSwitcher*>(attribute));
        break;
    case VykAttributeType::Light: WriteLightAttribute(attribute); break;
    case VykAttributeType::OpticalReference: WriteOpticalReferenceAttribute(); break;
    case VykAttributeType::Mesh:
    case VykAttributeType::Nurbs:
    case VykAttributeType::Patch:
        if (models)
            WriteGeometryAttribute(attribute);
        else
            WriteNullAttribute(nullptr);
        break;
    default:
        // Every kind without a record of its own gets the null record, so
        // that a reader never takes the node for a mesh it was not.
        WriteNullAttribute(nullptr);
        break;
    }
}

void VykNativeWriter5::WritePropertiesBlock(VykObject* object)
{
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("Properties");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    VykObject* attribute = nullptr;
    if (object->GetClassId().Is(VykNode::ClassId)) {
        auto* node = static_cast<VykNode*>(object);
        VykObject* first = node->GetNodeAttribute();
        attribute = first != object && !IsLeftOut(first) ? first : nullptr;
        // Pivots and limits as the node holds them, without storing them.
        mRecords->HandOverNodeValues(node);
    }
    for (VykObject* owner : {object, attribute}) {
        if (!owner)
            continue;
        const VykProperty root = owner->GetRootProperty();
        for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
            if (p.GetFlag(eVykPropertyAnimatable))
                continue;
            io.BeginWriteField(p.GetName());
            if (const VykDouble3* value = mRecords->FindNodeValue(p))
                vyk_native_writer5_models_detail::WriteNodeValue(io, p, *value);
            else
                VykWriteNative5PropertyValue(io, p);
            io.EndWriteField();
        }
    }
    mRecords->nodeValues.clear();
    io.EndWriteBlockAndField();
}

void VykNativeWriter5::WriteModelChannels(VykNode* node)
{
    using namespace vyk_native_writer5_models_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    const int keyVersion = io.IsOldLayout() ? 4004 : 4005;
    // The transform and the visibility always get their channel: a property
    // without a curve node carries its static value as channel defaults.
    const auto storeProperty = [&](const VykProperty& property, const char* name, bool nested) {
        VykAnimCurveNode* curveNode =
            mSceneHasCurveNodes && property.IsValid() ? property.GetCurveNode(false) : nullptr;
        if (curveNode) {
            if (KFCurveNode* tree = curveNode->GetKFCurveNode(false)) {
                tree->Store(io, false, true, true, "Channel", false, keyVersion);
                curveNode->ReleaseKFCurveNode();
                return;
            }
        }
        if (!nested && !property.IsValid())
            return;
        double values[3] = {0.0, 0.0, 0.0};
        int count = 1;
        if (property.GetPropertyType() == eVykDouble3) {
            const VykDouble3 v = property.GetDouble3();
            values[0] = v[0];
            values[1] = v[1];
            values[2] = v[2];
            count = 3;
        } else {
            values[0] = property.GetDouble();
        }
        WriteStaticChannel(io, name, values, count);
    };
    io.BeginWriteField("Channel");
    io.WriteString("Transform");
    io.BeginWriteBlock();
    storeProperty(node->FindProperty("Lcl Translation"), "T", true);
    storeProperty(node->FindProperty("Lcl Rotation"), "R", true);
    storeProperty(node->FindProperty("Lcl Scaling"), "S", true);
    io.EndWriteBlockAndField();
    storeProperty(node->FindProperty("Visibility"), "Visibility", false);
    // The attribute's animated properties keep their curves.
    VykNodeAttribute* attribute = mSceneHasCurveNodes ? node->GetNodeAttribute() : nullptr;
    if (attribute) {
        const VykProperty root = attribute->GetRootProperty();
        for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
            VykAnimCurveNode* curveNode = p.GetFlag(eVykPropertyAnimatable) ? p.GetCurveNode(false) : nullptr;
            if (!curveNode)
                continue;
            if (KFCurveNode* tree = curveNode->GetKFCurveNode(false)) {
                tree->Store(io, false, true, true, "Channel", false, keyVersion);
                curveNode->ReleaseKFCurveNode();
            }
        }
    }
}
