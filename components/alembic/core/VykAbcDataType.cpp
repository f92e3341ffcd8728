/*
 * Answers size and name queries for the value kinds from one constant table indexed by the enum's
 * value.
 */
#include "components/alembic/core/VykAbcDataType.h"

namespace vyk_abc_data_type_detail {

struct PodInfo {
    size_t size;
    const char* name;
};

// Rows must follow the order of VykAbcPod; a kind inserted in only one of the two shifts the later
// sizes and names.
constexpr PodInfo kPods[kVykAbcPodCount] = {
    {1, "bool_t"},   {1, "uint8_t"},  {1, "int8_t"},    {2, "uint16_t"},  {2, "int16_t"},
    {4, "uint32_t"}, {4, "int32_t"},  {8, "uint64_t"},  {8, "int64_t"},   {2, "float16_t"},
    {4, "float32_t"}, {8, "float64_t"}, {0, "string"}, {0, "wstring"},
};

// The in-memory size of one text value, which callers count per element.
constexpr size_t kTextBytes = 32;

} // namespace vyk_abc_data_type_detail

size_t VykAbcPodSize(VykAbcPod pod)
{
    const size_t index = static_cast<size_t>(pod);
    // Unknown has the value 14, equal to the table length, so this range test catches it.
    return index < kVykAbcPodCount ? vyk_abc_data_type_detail::kPods[index].size : 0;
}

const char* VykAbcPodName(VykAbcPod pod)
{
    const size_t index = static_cast<size_t>(pod);
    return index < kVykAbcPodCount ? vyk_abc_data_type_detail::kPods[index].name : "unknown";
}

size_t VykAbcDataType::GetNumBytes() const
{
    // Text needs its own branch because its table size is 0: String with extent 2 gives 64,
    // Float32 with extent 3 gives 12.
    if (VykAbcPodIsText(pod))
        return vyk_abc_data_type_detail::kTextBytes * extent;
    return VykAbcPodSize(pod) * extent;
}
