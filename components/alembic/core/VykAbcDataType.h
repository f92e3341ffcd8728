// The plain-old-data kinds a property's values may hold, and a data type: a
// kind with its extent (components per element).
#pragma once

#include <cstddef>
#include <cstdint>

enum class VykAbcPod : uint8_t {
    Boolean,
    Uint8,
    Int8,
    Uint16,
    Int16,
    Uint32,
    Int32,
    Uint64,
    Int64,
    Float16,
    Float32,
    Float64,
    String,
    WString,
    Unknown,
};

constexpr size_t kVykAbcPodCount = 14;

// Bytes of one component in a file; 0 for text and Unknown, whose stored
// size depends on their content.
size_t VykAbcPodSize(VykAbcPod pod);
// The POD's name as geometry-parameter metadata spells it ("float32_t");
// "unknown" for Unknown.
const char* VykAbcPodName(VykAbcPod pod);
inline bool VykAbcPodIsText(VykAbcPod pod) { return pod == VykAbcPod::String || pod == VykAbcPod::WString; }

struct VykAbcDataType {
    VykAbcPod pod = VykAbcPod::Unknown;
    uint8_t extent = 1;

    // Bytes per element: POD size times extent, 32 for each text component.
    size_t GetNumBytes() const;
    bool operator==(const VykAbcDataType&) const = default;
};
