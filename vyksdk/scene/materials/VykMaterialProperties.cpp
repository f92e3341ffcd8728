/*
 * Turns one table row into a property of the object: the lookup finds or creates it, the row's
 * default is stored where needed, and the flag and enum names follow. VykDefineMaterialProperties
 * calls it row by row with one shared lookup, unless the class page's record already supplies the
 * handles.
 */
#include "vyksdk/scene/materials/VykMaterialProperties.h"

#include "vyksdk/kernel/VykBlob.h"

VykProperty VykDefineMaterialProperty(VykDefineTableLookup& lookup, int index, const VykMaterialPropertyDefinition& row,
                                      bool forceSet, bool definedFlag)
{
    bool found = false;
    VykProperty property = lookup.CreateOnObject(index, row.dataType, row.name, &found, "");
    if (!property.IsValid())
        return property;
    // A property that already existed keeps its value unless forceSet is true.
    if (forceSet || !found) {
        if (row.animatable)
            property.ModifyFlag(eVykPropertyAnimatable, true);
        switch (row.kind) {
        case VykMaterialDefault::Text:
            property.Set(row.text ? row.text : "", false);
            break;
        case VykMaterialDefault::Bool:
            property.Set(row.value[0] != 0.0, false);
            break;
        case VykMaterialDefault::Integer:
            property.Set(static_cast<int32_t>(row.value[0]), false);
            break;
        case VykMaterialDefault::Number:
            property.Set(row.value[0], false);
            break;
        case VykMaterialDefault::Vector:
            property.Set(VykDouble3(row.value[0], row.value[1], row.value[2]), false);
            break;
        case VykMaterialDefault::Blob:
            property.Set(VykBlob(), false);
            break;
        }
    }
    // With definedFlag false, a row that has enum names never counts as settled and goes on to
    // VykAddEnumNames.
    const bool settled = definedFlag ? lookup.RowIsSettled(index, row.enumNames.names, row.enumNames.count)
                                     : row.enumNames.count == 0 && lookup.RowIsBare(index);
    if (settled)
        return property;
    if (definedFlag)
        property.ModifyFlag(eVykPropertyDefined, true);
    VykAddEnumNames(property, row.enumNames);
    return property;
}
