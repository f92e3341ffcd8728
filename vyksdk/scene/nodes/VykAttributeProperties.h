// Property tables of node attributes and constraints: each class lists its
// properties once, as rows read by one definition routine.
#pragma once

#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykEnumNames.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>

// How a row's default is held.
enum class VykTableDefault : int {
    Bool,    // value[0] != 0
    Integer, // (int32) value[0]; enum rows too
    Number,  // value[0]
    Float,   // value[0] as a float
    Vector,  // value[0..2]
    Object,  // no object: the sources are disconnected (when the owner allows it)
    Text,    // the empty text
};

// One property of a class table.
struct VykTablePropertyRow {
    const char* name;
    VykStandardDataType dataType;
    VykTableDefault kind;
    double value[3];
    uint32_t flags; // set with the default (animatable, hidden ...); flag 1 is always set
    bool limited;
    double minimum, maximum;
    VykEnumNames names;
};


// Defines the row's property on the object: found or created; when forceSet
// is true or the property is new, the row's flags are set and its default
// stored without the inherited-value check (object properties are emptied);
// then flag 1 is set, the limits are set and the enum names added (names
// already present are not repeated).
VykProperty VykDefineTableProperty(VykObject* object, const VykTablePropertyRow& row, bool forceSet);

// A table row bound to the member that keeps its handle.
template <class Class>
struct VykMemberPropertyRow {
    VykProperty Class::*member;
    VykTablePropertyRow row;
};

template <class Class, int N>
void VykDefineTableProperties(Class* object, const VykMemberPropertyRow<Class> (&rows)[N], bool forceSet)
{
    for (const VykMemberPropertyRow<Class>& row : rows)
        object->*row.member = VykDefineTableProperty(object, row.row, forceSet);
}
