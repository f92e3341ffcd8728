/*
 * Compares a class property's value with three doubles, reading the property into its entry on the
 * first call and answering from that copy afterwards.
 */
#include "vyksdk/formats/vyk/v7/VykClassPropertyCache.h"

bool VykClassPropertyCache::Holds(Entry& entry, const VykDouble3& value)
{
    if (!entry.valueRead) {
        entry.valueRead = true;
        entry.type = entry.property.GetPropertyType();
        switch (entry.type) {
        case eVykBool: entry.value[0] = entry.property.GetBool() ? 1.0 : 0.0; break;
        case eVykInt:
        case eVykEnum: entry.value[0] = static_cast<double>(entry.property.GetInt()); break;
        case eVykDouble3: entry.value = entry.property.GetDouble3(); break;
        default: break;
        }
    }
    // Bools compare as zero or non-zero and ints after truncation, so 2.7 matches a stored 2.
    // Other types never match, since their value is not read.
    switch (entry.type) {
    case eVykBool: return (entry.value[0] != 0.0) == (value[0] != 0.0);
    case eVykInt:
    case eVykEnum: return static_cast<int32_t>(entry.value[0]) == static_cast<int32_t>(value[0]);
    case eVykDouble3: return entry.value[0] == value[0] && entry.value[1] == value[1] && entry.value[2] == value[2];
    default: return false;
    }
}
