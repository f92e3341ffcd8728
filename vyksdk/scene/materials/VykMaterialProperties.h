// The property tables of the materials classes: one row per property, read by
// each class's DefineProperties in table order.
#pragma once

#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykDefineTableLookup.h"
#include "vyksdk/kernel/VykEnumNames.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstddef>
#include <cstdint>

// How a row's default is held.
enum class VykMaterialDefault : int {
    Text,    // text
    Bool,    // value[0] != 0
    Integer, // (int32) value[0]; enum rows too
    Number,  // value[0]
    Vector,  // value[0..2]
    Blob,    // an empty blob
};

struct VykMaterialPropertyDefinition {
    const char* name;
    VykStandardDataType dataType;
    VykMaterialDefault kind;
    double value[3];
    const char* text;
    bool animatable;
    VykEnumNames enumNames;
};

// Defines row number index of a table on the lookup's object root (empty
// label, an existing child of that name reused): when forceSet is true or the
// property is new, the animatable flag where the row has it and the default
// stored without the inheritance check; then flag 1 unless definedFlag is
// false; then the enum value names (names already present are not repeated).
// A row the class page holds already defined, with these very names, needs
// neither step.
VykProperty VykDefineMaterialProperty(VykDefineTableLookup& lookup, int index, const VykMaterialPropertyDefinition& row,
                                      bool forceSet, bool definedFlag = true);

// A table row together with the member that keeps the handle.
template <class C>
struct VykMaterialPropertyRow {
    VykProperty C::*member;
    VykMaterialPropertyDefinition definition;
};

// Defines the rows in order. An object that reads its class page as every
// earlier instance left it takes each row's handle from the class page's
// record of the table.
template <class C, std::size_t N>
void VykDefineMaterialProperties(C* object, const VykMaterialPropertyRow<C> (&rows)[N], bool forceSet,
                                 bool definedFlag = true)
{
    VykDefineTableLookup lookup(object, rows, static_cast<int>(N));
    if (const int32_t* settled = forceSet ? nullptr : lookup.TakeSettledPass()) {
        VykPropertyPage* page = lookup.GetPage();
        for (std::size_t i = 0; i < N; ++i)
            object->*rows[i].member = VykProperty(VykPropertyHandle(page, settled[i]));
        return;
    }
    for (std::size_t i = 0; i < N; ++i)
        object->*rows[i].member =
            VykDefineMaterialProperty(lookup, static_cast<int>(i), rows[i].definition, forceSet, definedFlag);
}
