// A fixed list of enum value names, as the property tables of registered
// classes hold them beside each enum property: static tables only.
#pragma once

#include "vyksdk/kernel/VykProperty.h"

struct VykEnumNames {
    const char* const* names;
    int count;
};

inline constexpr VykEnumNames kVykNoEnumNames{nullptr, 0};

template <int N>
constexpr VykEnumNames VykEnumNamesOf(const char* const (&names)[N])
{
    return {names, N};
}

// Appends each name, in order, to the enum property's value list; the names
// are a static table's.
inline void VykAddEnumNames(VykProperty& property, const VykEnumNames& names)
{
    if (names.count > 0)
        property.GetHandle().AddStaticEnumValues(names.names, names.count);
}
