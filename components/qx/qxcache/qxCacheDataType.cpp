/*
 * Answers questions about channel data types from one constant table that pairs each code with its
 * name and element size. Lookups by code go through Find and those by name scan the table
 * directly, so a new type needs just one more row here besides its enum value.
 */
#include "components/qx/qxcache/qxCacheDataType.h"

#include <cstring>

namespace qx_cache_data_type_detail {

struct DataType {
    int32_t code;
    const char* name;
    int32_t elementSize;
};

// A vector element holds three components: 3 * 8 = 24 bytes for doubles and 3 * 4 = 12 for floats.
constexpr DataType kDataTypes[] = {
    {qxCacheDouble, "Double", 0},
    {qxCacheDoubleArray, "DoubleArray", 8},
    {qxCacheDoubleVectorArray, "DoubleVectorArray", 24},
    {qxCacheInt32Array, "Int32Array", 4},
    {qxCacheFloatArray, "FloatArray", 4},
    {qxCacheFloatVectorArray, "FloatVectorArray", 12},
};

// Null for a code without a row, qxCacheUnknownData included, so callers test the result before
// using it.
const DataType* Find(int32_t code)
{
    for (const DataType& type : kDataTypes) {
        if (type.code == code)
            return &type;
    }
    return nullptr;
}

} // namespace qx_cache_data_type_detail

using qx_cache_data_type_detail::Find;
using qx_cache_data_type_detail::kDataTypes;

const char* qxCacheDataTypeName(int32_t code)
{
    const auto* type = Find(code);
    return type ? type->name : "UnknownData";
}

int32_t qxCacheDataTypeFromName(const char* name)
{
    if (!name)
        return qxCacheUnknownData;
    for (const auto& type : kDataTypes) {
        if (std::strcmp(type.name, name) == 0)
            return type.code;
    }
    return qxCacheUnknownData;
}

int32_t qxCacheDataTypeElementSize(int32_t code)
{
    const auto* type = Find(code);
    return type ? type->elementSize : 0;
}
