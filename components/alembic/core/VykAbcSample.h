// One sample of a scalar or array property as read from a file: its data
// type, element count and dimensions, the values (numbers in their stored
// little-endian form, text as strings) and the 16-byte key stored with it.
#pragma once

#include "components/alembic/core/VykAbcDataType.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Eight bytes of sample storage, left uninitialised when a buffer grows:
// every byte a reader keeps is read from the file.
struct VykAbcWord {
    uint64_t bits;
    VykAbcWord() {}
};

struct VykAbcSample {
    VykAbcDataType dataType;
    // Elements (each dataType.extent components); 1 for a scalar sample.
    uint64_t elementCount = 0;
    // The stored dimensions of an array sample (empty for scalars; a
    // one-dimensional array without stored dimensions gets {elementCount}).
    std::vector<uint64_t> dimensions;
    // Numeric components, elementCount * extent of them, in 8-byte words
    // (so any POD may be read in place).
    std::vector<VykAbcWord> storage;
    std::vector<std::string> strings;
    std::vector<std::u32string> wideStrings;
    unsigned char key[16] = {};
    bool hasKey = false;

    uint64_t ComponentCount() const { return elementCount * dataType.extent; }
    // The numeric components as T (the POD's own C++ type; a boolean is a
    // byte). Null when the sample holds no numbers.
    template <typename T>
    const T* Values() const
    {
        return storage.empty() ? nullptr : reinterpret_cast<const T*>(storage.data());
    }
    // Component i converted to double (0 for text or i out of range).
    double ComponentAsDouble(uint64_t i) const;
    // Empties the sample, keeping its buffers for the next read.
    void Clear();
};
