// The node's 71 properties: one table of names, data types, defaults and
// flags, the handles a node keeps to them, the definition step the node's
// DefineProperties runs, and the copies between properties and the node's
// pivot sets and limits that readers and writers call.
#pragma once

#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/nodes/VykNodePropertyIds.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykProperty.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

class VykObject;

// The node properties in definition order.
enum class VykNodeProperty : int {
    QuaternionInterpolate,
    RotationOffset,
    RotationPivot,
    ScalingOffset,
    ScalingPivot,
    TranslationActive,
    TranslationMin,
    TranslationMax,
    TranslationMinX,
    TranslationMinY,
    TranslationMinZ,
    TranslationMaxX,
    TranslationMaxY,
    TranslationMaxZ,
    RotationOrder,
    RotationSpaceForLimitOnly,
    RotationStiffnessX,
    RotationStiffnessY,
    RotationStiffnessZ,
    AxisLen,
    PreRotation,
    PostRotation,
    RotationActive,
    RotationMin,
    RotationMax,
    RotationMinX,
    RotationMinY,
    RotationMinZ,
    RotationMaxX,
    RotationMaxY,
    RotationMaxZ,
    InheritType,
    ScalingActive,
    ScalingMin,
    ScalingMax,
    ScalingMinX,
    ScalingMinY,
    ScalingMinZ,
    ScalingMaxX,
    ScalingMaxY,
    ScalingMaxZ,
    GeometricTranslation,
    GeometricRotation,
    GeometricScaling,
    MinDampRangeX,
    MinDampRangeY,
    MinDampRangeZ,
    MaxDampRangeX,
    MaxDampRangeY,
    MaxDampRangeZ,
    MinDampStrengthX,
    MinDampStrengthY,
    MinDampStrengthZ,
    MaxDampStrengthX,
    MaxDampStrengthY,
    MaxDampStrengthZ,
    PreferedAngleX,
    PreferedAngleY,
    PreferedAngleZ,
    LookAtProperty,
    UpVectorProperty,
    Show,
    NegativePercentShapeSupport,
    DefaultAttributeIndex,
    Freeze,
    LODBox,
    LclTranslation,
    LclRotation,
    LclScaling,
    Visibility,
    VisibilityInheritance,
    Count
};
inline constexpr int kVykNodePropertyCount = static_cast<int>(VykNodeProperty::Count);

// How a row's default is held.
enum class VykNodeDefaultKind : int {
    Bool,    // value[0] != 0
    Integer, // (int32) value[0]; enum rows too
    Number,  // value[0]
    Vector,  // value[0..2]
    Object,  // no object connected
};

// One row of the node property table.
struct VykNodePropertyRow {
    const char* name;
    VykStandardDataType dataType;
    VykNodeDefaultKind kind;
    double value[3];
    uint32_t flags;           // VykPropertyFlag bits carried after definition
    const char* const* enums; // null-terminated value names, or null
};

// The row of a property; the table is in definition order.
const VykNodePropertyRow& VykGetNodePropertyRow(VykNodeProperty which);

// The vector triples that have node accessors but no pivot-set member.
enum class VykNodeTriple : int {
    RotationStiffness,
    MinDampRange,
    MaxDampRange,
    MinDampStrength,
    MaxDampStrength,
    PreferedAngle,
};

// The handles of one node's properties, one per table row, and the operations
// that tie them to the node's pivot sets and limits.
class VykNodeProperties
{
public:
    // Defines every property of the table on the node, in table order: found
    // or created; when forceSet is true or the property is new, the
    // animatable flag is set where the table has it and the default is stored
    // without the inherited-value check (object properties are emptied);
    // then flag 1 is set. Enum value names are added on every run (names
    // already present are not repeated). The handles are kept.
    void Define(VykObject* node, bool forceSet);

    // The handle of a row: {the node's page, the row's id}, or the invalid
    // handle when the row has no property (before Define, or when Define
    // could not make it).
    VykProperty operator[](VykNodeProperty which) const
    {
        const int32_t id = mIds[static_cast<int>(which)];
        return VykProperty(id == -1 ? VykPropertyHandle() : VykPropertyHandle(mPage, id));
    }

    // Writes the three "Number" properties of a triple (X, Y, Z) with the
    // inherited-value check / reads them.
    void SetTriple(VykNodeTriple which, const VykVector4& value);
    VykVector4 GetTriple(VykNodeTriple which) const;

    // Sets "QuaternionInterpolate" for set 0, then stores the mode in the set.
    void SetQuaternionInterpolation(VykNodePivotSets& pivots, int set, int32_t mode);

    // Sets the rotation limits' active bit and the "RotationActive" property.
    void SetRotationActive(VykNodePivotSets& pivots, bool active);
    // Sets only the "RotationActive" property.
    void SetRotationActiveProperty(bool active);
    bool GetRotationActive() const;

    // Before writing a node: pivot set 0 and the three limit records into
    // their properties, each with the inherited-value check. A write that
    // would store nothing (the value the property reads from its class,
    // with no own value) is skipped: it would tell the node nothing either.
    // When quiet (no one hears the node's property notifications), so is a
    // write of the own value the property holds already.
    void UpdatePropertiesFromPivotsAndLimits(VykNodePivotSets& pivots, bool quiet = false);
    // Whether the row's property holds no value of its own and reads the
    // table's default from a class page: a write of that default with the
    // inherited-value check would store nothing.
    bool InheritsRowDefault(VykNodeProperty which) const;
    // Whether the node reads a class page that holds every property
    // UpdatePropertiesFromPivotsAndLimits writes at the table's default.
    bool ClassSuppliesUpdatedDefaults() const;

    // The values UpdatePropertiesFromPivotsAndLimits would store, for a
    // writer that leaves the node as it is: per property the record's value
    // where the node holds one set through its setters (a pivot vector set 0
    // stored, an order, flag, mode or limit away from its default), else the
    // property's own value, so that what was set either way is kept. Bools
    // and ints travel in x. Nothing is stored.
    void CollectPivotAndLimitValues(VykNodePivotSets& pivots,
                                    std::vector<std::pair<VykProperty, VykDouble3>>& values) const;

    // After reading a node: the pivot properties into pivot set 0 when any is
    // not at its default or the limit-only flag is on (and pivot set 1 reset), then the limit properties
    // into the three limit records when any differs from them. Returns the
    // quaternion mode the node's "Lcl Rotation" curve nodes in every
    // animation stack of its scene should take, 0 when nothing is to be done.
    int32_t UpdatePivotsAndLimitsFromProperties(VykNodePivotSets& pivots);

private:
    // The id of a valid property (its page is the node's root page, the same
    // for every row, and kept once); -1 for an invalid one.
    int32_t Keep(const VykProperty& property);

    // Every row's property lives on one page, so a node keeps the page once
    // and the rows' ids, a table most nodes share.
    VykPropertyPage* mPage = nullptr;
    VykNodePropertyIds mIds;
};
