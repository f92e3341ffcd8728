/*
 * Turns one row of a class's property table into a property on an object, storing flags and
 * default only when forced or newly created, but applying the defined flag, limits and enum names
 * on each call that yields a valid property.
 */
#include "vyksdk/scene/nodes/VykAttributeProperties.h"

VykProperty VykDefineTableProperty(VykObject* object, const VykTablePropertyRow& row, bool forceSet)
{
    bool created = false;
    VykProperty property = VykProperty::DefineOnObject(object, VykGetStandardDataType(row.dataType), row.name,
                                                       nullptr, eVykUndefined, forceSet, &created);
    if (!property.IsValid())
        return property;
    if (forceSet || created) {
        // Visits the bits from lowest to highest, so flags 5 sets 1 and then 4. The test bit != 0
        // ends the loop when the top bit is set and the shift wraps to zero.
        for (uint32_t bit = 1; bit != 0 && bit <= row.flags; bit <<= 1) {
            if (row.flags & bit)
                property.ModifyFlag(bit, true);
        }
        switch (row.kind) {
        case VykTableDefault::Bool:
            property.Set(row.value[0] != 0.0, false);
            break;
        case VykTableDefault::Integer:
            property.Set(static_cast<int32_t>(row.value[0]), false);
            break;
        case VykTableDefault::Number:
            property.Set(row.value[0], false);
            break;
        case VykTableDefault::Float:
            property.Set(static_cast<float>(row.value[0]), false);
            break;
        case VykTableDefault::Vector:
            property.Set(VykDouble3(row.value[0], row.value[1], row.value[2]), false);
            break;
        case VykTableDefault::Text:
            property.Set("", false);
            break;
        case VykTableDefault::Object:
            if (property.NotifySetRequest())
                property.DisconnectAllSrcObject();
            break;
        }
    }
    // Outside the block above, so a property that already existed also gets it while keeping its
    // value.
    property.ModifyFlag(eVykPropertyDefined, true);
    if (row.limited)
        property.SetLimits(row.minimum, row.maximum);
    VykAddEnumNames(property, row.names);
    return property;
}
