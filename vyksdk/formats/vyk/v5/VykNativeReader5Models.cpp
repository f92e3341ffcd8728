// The VYK 5 reader's "Model" records: display state, targets, child names,
// the attribute, limits and pivots (old layout) or the "Properties" block
// (new layout), user properties and the static values of the channels.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/v5/VykNative5FieldValues.h"
#include "vyksdk/formats/vyk/v5/VykNative5PivotFields.h"
#include "vyksdk/formats/vyk/v5/VykNative5PropertyValues.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/scene/nodes/VykLimitsHelper.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykDistance.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vyk_native_reader5_models_detail {

// "Model::Cube" gives "Cube", a name without "::" comes back whole, and null gives an empty text.
// The result points into the name passed in, so it is valid no longer than that name.
const char* StripPrefix(const char* name)
{
    const char* cut = name ? std::strstr(name, "::") : nullptr;
    return cut ? cut + 2 : (name ? name : "");
}

// v must hold at least three doubles; the fourth component is 0.
VykVector4 Vector(const double* v)
{
    return VykVector4(v[0], v[1], v[2], 0.0);
}

// The values the current channel field holds as curve defaults: one per
// child channel (at most 16 kept), or its own "Default" without children.
// The count; 0 when the channel holds more than 16 values.
int ChannelValues(VykFieldIO& io, double* values)
{
    // The caller's array must have room for 16 doubles.
    values[0] = 0.0;
    if (!io.BeginReadBlock())
        return 0;
    const int32_t children = io.GetFieldInstanceCount("Channel");
    int count = 1;
    if (children == 0) {
        // A channel with neither children nor a "Default" still counts as one value, 0.0, and that
        // is stored in its property.
        values[0] = io.ReadDoubleField("Default", 0.0);
    } else {
        count = children <= 16 ? children : 0;
        for (int32_t i = 0; i < count; ++i) {
            // Zeroed first, so a child that cannot be opened keeps its place: with three children
            // and the second unreadable, the result is its neighbours' values around a 0.0, and
            // the count is still 3.
            values[i] = 0.0;
            if (!io.BeginReadFieldInstance("Channel", i))
                continue;
            if (io.BeginReadBlock()) {
                values[i] = io.ReadDoubleField("Default", 0.0);
                io.EndReadBlock();
            }
            io.EndReadField();
        }
    }
    io.EndReadBlock();
    return count;
}

// Sets the property from n values; counts of no known value type store
// nothing.
void SetFromValues(VykProperty& property, const double* values, int count)
{
    // The count alone chooses the type handed to the property. Five values, or the 0 that
    // ChannelValues returns for an unreadable or oversized channel, leave the property untouched.
    switch (count) {
    case 1: property.Set(values[0], false); break;
    case 2: property.Set(VykDouble2(values[0], values[1]), false); break;
    case 3: property.Set(VykDouble3(values[0], values[1], values[2]), false); break;
    case 4: property.Set(VykDouble4(values[0], values[1], values[2], values[3]), false); break;
    case 16: {
        // The values are taken row by row: values[7] goes to row 1, column 3, as 1 * 4 + 3 = 7.
        VykDouble4x4 matrix;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix[r][c] = values[r * 4 + c];
        property.Set(matrix, false);
        break;
    }
    default: break;
    }
}

// The switches of each bound of one limit kind, when the field holds all
// six (minimum X, Y, Z, then maximum X, Y, Z); without it the kind's one
// "?Enable" switch stands for all six.
void ReadLimitBounds(VykFieldIO& io, const char* field, int kind, VykNode* node)
{
    if (!io.BeginReadField(field))
        return;
    // With fewer than six values nothing is changed. With 1 0 0 0 0 1 the minimum is active on X
    // and the maximum on Z.
    if (io.GetRemainingValueCount() >= 6) {
        bool on[6];
        for (bool& bound : on)
            bound = io.ReadInt() != 0;
        VykLimits& limits = kind == 0   ? node->GetTranslationLimits()
                            : kind == 1 ? node->GetRotationLimits()
                                        : node->GetScalingLimits();
        limits.SetMinActive(on[0], on[1], on[2]);
        limits.SetMaxActive(on[3], on[4], on[5]);
    }
    io.EndReadField();
}

} // namespace vyk_native_reader5_models_detail

// Expects the record's block to be open. The order of steps matters: the attribute comes before
// the properties, which may be its own, then limits and pivots are brought into line with the
// properties, and the channels come last so that their static values have the final word.
void VykNativeReader5::ReadModel(VykNode* node)
{
    using namespace vyk_native_reader5_models_detail;
    VykFieldIO& io = *mFieldIO;
    // A record without "Version" counts as 100 and so as legacy. The mark is set on the node and
    // also once for the whole read.
    if (io.ReadIntField("Version", 100) < 232) {
        node->legacyModelVersion = true;
        mImpl->legacyModelsRead = true;
    }
    // The comparison ignores case, and anything but "True", including a missing field, means
    // visible. The state goes into two properties: a hidden node gets "Visibility" 0.0 and "Show"
    // false.
    const bool hidden = VykCompareNoCase(io.ReadStringField("Hidden", ""), "True") == 0;
    node->FindProperty("Visibility").Set(hidden ? 0.0 : 1.0, false);
    node->FindProperty("Show").Set(!hidden, false);
    node->SetShadingMode(VykNodeRecordReader::ReadShadingField(io));
    const VykString culling = io.ReadStringField("Culling", "");
    // An unknown or missing text gives 0.
    node->cullingMode = culling == "CullingOnCCW" ? 1 : culling == "CullingOnCW" ? 2 : 0;

    // Nothing is looked up here: the target's name is noted together with the node, so the target
    // need not have been read yet.
    if (io.BeginReadField("LookAtModel")) {
        if (io.GetRemainingValueCount() > 0)
            mLookAtTargets.emplace_back(StripPrefix(io.ReadString()), node);
        io.EndReadField();
    }
    double rotation[3] = {0.0, 0.0, 0.0};
    VykReadFieldTriple(io, "PostTargetRotation", rotation);
    node->SetPostTargetRotation(Vector(rotation));
    // The array is used again, so it is cleared; otherwise the post-target rotation could pass
    // into the up-vector rotation of a record without "UpTargetRotation".
    rotation[0] = rotation[1] = rotation[2] = 0.0;
    VykReadFieldTriple(io, "UpTargetRotation", rotation);
    node->SetTargetUpVectorRotation(Vector(rotation));
    if (io.BeginReadField("UpVectorModel")) {
        if (io.GetRemainingValueCount() > 0)
            mUpVectorTargets.emplace_back(StripPrefix(io.ReadString()), node);
        io.EndReadField();
    }
    if (io.BeginReadField("Children")) {
        // An empty name ends the list, even if more values follow.
        while (io.GetRemainingValueCount() > 0) {
            const char* child = io.ReadString();
            if (!child || !*child)
                break;
            node->AddChildName(StripPrefix(child));
        }
        io.EndReadField();
    }

    // Has to run before ReadProperties, which asks the node for its attribute in order to fill
    // that object's properties too.
    ReadNodeAttribute(node);
    if (io.IsOldLayout()) {
        ReadLimits(node);
        if (mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Pivot", true))
            ReadPivots(node);
        // Our files carry a node's inherit type beside the record's fields.
        const int32_t inheritType = io.ReadIntField("InheritType", -1);
        // A missing field reads as -1 and fails this test, so the node keeps the inherit type it
        // has.
        if (inheritType >= 0 && inheritType <= 2)
            node->SetInheritType(inheritType);
        // The node's properties show what the limits and pivots read hold.
        node->UpdatePropertiesFromPivotsAndLimits();
    } else {
        // Here the data flows the other way than in the old layout: the properties are read and
        // the limits and pivots follow from them. Using the old layout's update call instead would
        // overwrite the values just read.
        ReadProperties(node);
        node->UpdatePivotsAndLimitsFromProperties();
    }
    ReadChannels(node);
}

// Fills the node's limits in layers: switches for each kind, then defaults, then the stored
// bounds. A record without "Limits" leaves the node unchanged.
void VykNativeReader5::ReadLimits(VykNode* node)
{
    VykFieldIO& io = *mFieldIO;
    if (!io.BeginReadField("Limits"))
        return;
    if (io.BeginReadBlock()) {
        VykLimitsHelper limits(node);
        static const char kKinds[] = {'T', 'R', 'S'};
        static const char kAxes[] = {'X', 'Y', 'Z'};
        // Builds names such as "TXMin" from 'T', 'X' and "Min". With 0 as the axis that letter is
        // left out, which gives "TAuto".
        const auto fieldName = [](char kind, char axis, const char* suffix) {
            VykString name;
            name += kind;
            if (axis)
                name += axis;
            name += suffix;
            return name;
        };
        for (int kind = 0; kind < 3; ++kind) {
            // A missing "Auto" counts as on, while a missing "Enable" counts as off.
            limits.SetAuto(kind, io.ReadIntField(fieldName(kKinds[kind], 0, "Auto").Buffer(), 1) != 0);
            limits.SetEnable(kind, io.ReadIntField(fieldName(kKinds[kind], 0, "Enable").Buffer(), 0) != 0);
            // Must follow SetEnable: the switches for single bounds refine the one switch for the
            // whole kind, and would be lost if that were set afterwards.
            vyk_native_reader5_models_detail::ReadLimitBounds(io, fieldName(kKinds[kind], 0, "EnableBounds").Buffer(), kind, node);
        }
        for (int kind = 0; kind < 3; ++kind) {
            // Scaling rests at 1 and the other two kinds at 0. An axis without a stored default
            // gets this value.
            const double neutral = kind == 2 ? 1.0 : 0.0;
            VykVector4 value(neutral, neutral, neutral, 0.0);
            for (int axis = 0; axis < 3; ++axis)
                value[axis] = io.ReadDoubleField(fieldName(kKinds[kind], kAxes[axis], "Default").Buffer(), neutral);
            limits.SetDefault(kind, value);
            // For scaling the default also becomes the maximum, so a file without scaling bounds
            // does not keep an unrelated one. This has to come before the stored "Max" values are
            // applied below.
            if (kind == 2)
                limits.SetMax(kind, value);
        }
        limits.SetEuler(io.ReadIntField("RType", 1) == 1);
        limits.SetRotationAxis(VykVector4(io.ReadDoubleField("RXAxis", 0.0), io.ReadDoubleField("RYAxis", 0.0),
                                          io.ReadDoubleField("RZAxis", 0.0), 0.0));
        limits.SetAxisLength(io.ReadDoubleField("AxisLen", 1.0));
        // The stored bounds, when the file has them, win over the defaults.
        const char* const suffixes[] = {"Min", "Max"};
        for (int part = 0; part < 2; ++part) {
            for (int kind = 0; kind < 3; ++kind) {
                // Starts from the bound now in force, so that a file may give single axes: with a
                // minimum of (0, 0, 0) and just "TXMin" 5 stored, the result is (5, 0, 0).
                VykVector4 value = part == 0 ? limits.GetMin(kind) : limits.GetMax(kind);
                bool present = false;
                for (int axis = 0; axis < 3; ++axis) {
                    const VykString name = fieldName(kKinds[kind], kAxes[axis], suffixes[part]);
                    if (io.GetFieldInstanceCount(name.Buffer()) > 0) {
                        present = true;
                        value[axis] = io.ReadDoubleField(name.Buffer(), value[axis]);
                    }
                }
                // With no axis stored, the setter is not called at all for this kind and bound.
                if (!present)
                    continue;
                if (part == 0)
                    limits.SetMin(kind, value);
                else
                    limits.SetMax(kind, value);
            }
        }
        io.EndReadBlock();
    }
    io.EndReadField();
}

// Each of the two sets has its own block, and a table of fields drives the reading: an entry gives
// the field name, whether it is a vector, the setter and, for integers, the largest value allowed.
// A new pivot field is thus added in the table and not here.
void VykNativeReader5::ReadPivots(VykNode* node)
{
    using namespace vyk_native_reader5_models_detail;
    VykFieldIO& io = *mFieldIO;
    if (!io.BeginReadField("Pivots"))
        return;
    if (io.BeginReadBlock()) {
        io.ReadIntField("Version", 0);
        // The position is the set number passed to the node's setters: 0 for "Package" and 1 for
        // "File".
        const char* const sets[] = {"Package", "File"};
        for (int set = 0; set < 2; ++set) {
            if (!io.BeginReadField(sets[set]))
                continue;
            if (io.BeginReadBlock()) {
                // The stored switch and the state run opposite ways: enabled gives state 0,
                // disabled gives 1. Without the field the state is left alone.
                if (io.GetFieldInstanceCount("PivotEnabled") > 0)
                    node->SetPivotState(set, io.ReadIntField("PivotEnabled", 0) != 0 ? 0 : 1);
                for (const VykNative5PivotField& field : kVykNative5PivotFields) {
                    double v[3];
                    if (field.isVector) {
                        // v has no starting value, so it may be used just when the read reports
                        // success.
                        if (VykReadFieldTriple(io, field.field, v))
                            (node->*field.setVector)(set, Vector(v));
                        continue;
                    }
                    // An order or mode outside its range is not stored.
                    const int32_t value = io.ReadIntField(field.field, -1);
                    // A missing field reads as -1 and is turned away here along with values out of
                    // range.
                    if (value >= 0 && value <= field.largest)
                        field.setInt(*node, set, value);
                }
                io.EndReadBlock();
            }
            io.EndReadField();
        }
        io.EndReadBlock();
    }
    io.EndReadField();
}

// Goes through the record's channels and gives each value set to the property of the same name. It
// needs the properties to exist already, as a channel without one is skipped and none is created.
void VykNativeReader5::ReadChannels(VykNode* node)
{
    using namespace vyk_native_reader5_models_detail;
    VykFieldIO& io = *mFieldIO;
    // Only the static values are taken here (the keys come with the takes):
    // each channel gives its property, named like it, the curve defaults.
    // The transform's channels stand inside "Transform" as "T", "R", "S".
    const auto apply = [&io, node](const char* stored) {
        const char* name = std::strcmp(stored, "T") == 0   ? "Lcl Translation"
                           : std::strcmp(stored, "R") == 0 ? "Lcl Rotation"
                           : std::strcmp(stored, "S") == 0 ? "Lcl Scaling"
                                                           : stored;
        VykProperty property = node->FindProperty(name);
        if (!property.IsValid())
            return;
        // The size matches the limit of 16 in ChannelValues.
        double values[16];
        // The inner call fills the array and returns the count before SetFromValues starts. As the
        // array is passed by address, the order in which the arguments are evaluated does not
        // matter. A "T" channel with three children thus becomes a three-part "Lcl Translation".
        SetFromValues(property, values, ChannelValues(io, values));
    };
    const int32_t count = io.GetFieldInstanceCount("Channel");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("Channel", i))
            continue;
        const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        if (name == "Transform") {
            // Inside "Transform" the parts are read one level down by the same function;
            // "Transform" itself sets no property.
            if (io.BeginReadBlock()) {
                const int32_t parts = io.GetFieldInstanceCount("Channel");
                for (int32_t k = 0; k < parts; ++k) {
                    if (!io.BeginReadFieldInstance("Channel", k))
                        continue;
                    const VykString part = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                    apply(part.Buffer());
                    io.EndReadField();
                }
                io.EndReadBlock();
            }
        } else if (!name.IsEmpty()) {
            apply(name.Buffer());
        }
        io.EndReadField();
    }
}

// Creates a property on the node for each record whose type is known, then fills it in from the
// record: flags, enumeration texts, value and limits.
void VykNativeReader5::ReadUserProperties(VykNode* node)
{
    VykFieldIO& io = *mFieldIO;
    const int32_t count = io.GetFieldInstanceCount("UserProperty");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("UserProperty", i))
            continue;
        if (io.BeginReadBlock()) {
            const VykString type = io.ReadStringField("Type", "");
            const VykString label = io.ReadStringField("Label", "");
            // Our files carry the name as it was; other writers' only the
            // name without its type word, which comes back appended.
            VykString name = io.ReadStringField("FullName", "");
            if (name.IsEmpty()) {
                name = io.ReadStringField("Name", "UserProp");
                // A record with the name "Speed" and type "Number" gives "Speed (Number)", while a
                // "Vector" keeps its bare name. Without "Name" the word "UserProp" takes its
                // place.
                if (VykCompareNoCase(type.Buffer(), "Vector") != 0) {
                    name += " (";
                    name += type;
                    name += ")";
                }
            }
            // With no manager, or a type name it does not know, the data type is invalid. No
            // property is then created and the record is passed over.
            const VykDataType dataType = mManager ? mManager->FindDataTypeByName(type.Buffer()) : VykDataType();
            VykProperty property = dataType.IsValid()
                                       ? VykProperty::CreateOnObject(node, dataType, name.Buffer(), label.Buffer())
                                       : VykProperty();
            if (property.IsValid()) {
                property.ModifyFlag(eVykPropertyUserDefined, true);
                property.ModifyFlag(eVykPropertyFromFile, true);
                // Records without "Flags" hold animatable properties.
                const uint32_t flags = io.GetFieldInstanceCount("Flags") > 0
                                           ? static_cast<uint32_t>(io.ReadIntField("Flags", 0))
                                           : static_cast<uint32_t>(eVykPropertyAnimatable);
                // These three flags are set or cleared to match the stored bits; other bits in the
                // number have no effect.
                for (const VykPropertyFlag flag : {eVykPropertyAnimatable, eVykPropertyAnimated, eVykPropertyHidden})
                    property.ModifyFlag(flag, (flags & flag) != 0);
                if (io.BeginReadField("EnumValues")) {
                    std::vector<std::string> names;
                    while (io.GetRemainingValueCount() > 0) {
                        const char* text = io.ReadString();
                        names.emplace_back(text ? text : "");
                    }
                    io.EndReadField();
                    // The pointers are gathered in a second pass, after the last name is in.
                    // Growing the vector of strings can move them, which would leave pointers
                    // taken earlier dangling.
                    std::vector<const char*> texts;
                    for (const std::string& name : names)
                        texts.push_back(name.c_str());
                    property.AddEnumValues(texts.data(), static_cast<int>(texts.size()));
                }
                if (io.BeginReadField("Value")) {
                    VykReadNative5UserValue(io, property);
                    io.EndReadField();
                }
                // A property without limits stays without.
                if (io.GetFieldInstanceCount("Min") > 0)
                    property.SetMinLimit(io.ReadDoubleField("Min", 0.0));
                // The count is tested because a missing field would otherwise read as 0.0 and
                // become a real limit.
                if (io.GetFieldInstanceCount("Max") > 0)
                    property.SetMaxLimit(io.ReadDoubleField("Max", 0.0));
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
}

// Walks the properties that the object already has and looks for a field named like each, so
// stored fields without such a property are ignored. The old layout has no part in this, and a
// null object is allowed.
void VykNativeReader5::ReadProperties(VykObject* object)
{
    VykFieldIO& io = *mFieldIO;
    // The first instance: an attribute reader may have read the block too.
    if (io.IsOldLayout() || !object || !io.BeginReadFieldInstance("Properties", 0))
        return;
    if (io.BeginReadBlock()) {
        // A block without "Version" reads as 0 and is skipped.
        if (io.ReadIntField("Version", 0) >= 100) {
            VykObject* attribute = nullptr;
            if (object->GetClassId().Is(VykNode::ClassId)) {
                VykObject* first = static_cast<VykNode*>(object)->GetNodeAttribute();
                // For a node the default attribute shares the block. An attribute that is the node
                // itself is left out, so that its properties are not read twice.
                attribute = first != object ? first : nullptr;
            }
            // Both owners are matched against the same block, so if they have a property of the
            // same name, both get the stored value.
            for (VykObject* owner : {object, attribute}) {
                if (!owner)
                    continue;
                const VykProperty root = owner->GetRootProperty();
                for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
                    // Animatable properties are passed over before any field is opened; for a node
                    // their static values come from ReadChannels.
                    if (p.GetFlag(eVykPropertyAnimatable) || !io.BeginReadField(p.GetName()))
                        continue;
                    VykReadNative5PropertyValue(io, p);
                    io.EndReadField();
                }
            }
        }
        io.EndReadBlock();
    }
    io.EndReadField();
}
