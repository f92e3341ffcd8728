// The data types of cache channels: their codes, their names in the cache
// description and the byte size of one element.
#pragma once

#include <cstdint>

enum qxCacheDataType : int32_t {
    qxCacheUnknownData = 0,
    qxCacheDouble = 1,
    qxCacheDoubleArray = 2,
    qxCacheDoubleVectorArray = 3,
    qxCacheInt32Array = 4,
    qxCacheFloatArray = 5,
    qxCacheFloatVectorArray = 6,
};

// "Double", "DoubleArray", ... or "UnknownData" for any other code.
const char* qxCacheDataTypeName(int32_t code);
// The code of a name compared exactly; 0 for any other name (null included).
int32_t qxCacheDataTypeFromName(const char* name);
// Bytes of one element of an array type (a vector counts as one element);
// 0 for "Double", which has no array form, and for unknown codes.
int32_t qxCacheDataTypeElementSize(int32_t code);
