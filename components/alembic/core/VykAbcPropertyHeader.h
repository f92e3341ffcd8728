// What a compound stores about each of its properties: name, kind, data
// type, metadata, time sampling and how many samples it holds, with the map
// from a sample index to the stored sample that holds it (runs of repeats at
// the start and the end are stored once).
#pragma once

#include "components/alembic/core/VykAbcDataType.h"
#include "components/alembic/core/VykAbcMetadata.h"

#include <cstdint>
#include <string>

enum class VykAbcPropertyType : uint8_t { Compound, Scalar, Array };

struct VykAbcPropertyHeader {
    std::string name;
    VykAbcPropertyType type = VykAbcPropertyType::Compound;
    VykAbcDataType dataType;
    VykAbcMetadata metadata;
    uint32_t timeSamplingIndex = 0;
    uint64_t sampleCount = 0;
    // The first sample that differs from sample 0 and the last that differs
    // from its predecessor; both 0 for a constant property.
    uint64_t firstChanged = 0;
    uint64_t lastChanged = 0;
    bool homogeneous = false;

    bool IsCompound() const { return type == VykAbcPropertyType::Compound; }
    bool IsScalar() const { return type == VykAbcPropertyType::Scalar; }
    bool IsArray() const { return type == VykAbcPropertyType::Array; }
    bool IsConstant() const { return firstChanged == 0; }

    // True when sample count and changed indices describe a stored layout:
    // no sample, constant (0, 0), or 1 <= first <= last <= count - 1.
    bool HasValidChanges() const;
    // How many samples the file stores for the property.
    uint64_t StoredCount() const;
    // The stored position holding sample index (index below sampleCount).
    uint64_t StoredPosition(uint64_t index) const;
};
