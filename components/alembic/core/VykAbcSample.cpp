/*
 * Turns a sample's stored numbers into doubles whatever their type, and empties a sample for
 * reuse. The type code in dataType decides how the raw words are viewed, so it must match what was
 * put in storage.
 */
#include "components/alembic/core/VykAbcSample.h"

#include <Imath/half.h>

namespace vyk_abc_sample_detail {

template <typename T>
double Component(const VykAbcSample& sample, uint64_t i)
{
    return static_cast<double>(sample.Values<T>()[i]);
}

} // namespace vyk_abc_sample_detail

double VykAbcSample::ComponentAsDouble(uint64_t i) const
{
    using vyk_abc_sample_detail::Component;
    // Text samples leave storage empty, so this also keeps the cases below from indexing a null
    // pointer. With 2 elements of extent 3, i may be 0 to 5.
    if (i >= ComponentCount() || storage.empty())
        return 0.0;
    switch (dataType.pod) {
    case VykAbcPod::Boolean:
        return Values<uint8_t>()[i] != 0 ? 1.0 : 0.0;
    case VykAbcPod::Uint8:
        return Component<uint8_t>(*this, i);
    case VykAbcPod::Int8:
        return Component<int8_t>(*this, i);
    case VykAbcPod::Uint16:
        return Component<uint16_t>(*this, i);
    case VykAbcPod::Int16:
        return Component<int16_t>(*this, i);
    case VykAbcPod::Uint32:
        return Component<uint32_t>(*this, i);
    case VykAbcPod::Int32:
        return Component<int32_t>(*this, i);
    case VykAbcPod::Uint64:
        return Component<uint64_t>(*this, i);
    case VykAbcPod::Int64:
        return Component<int64_t>(*this, i);
    // A half is kept as its 16 raw bits, which a numeric cast would read as an integer: 0x3C00
    // must give 1.0, not 15360.
    case VykAbcPod::Float16: {
        Imath::half value;
        value.setBits(Values<uint16_t>()[i]);
        return static_cast<double>(static_cast<float>(value));
    }
    case VykAbcPod::Float32:
        return Component<float>(*this, i);
    case VykAbcPod::Float64:
        return Component<double>(*this, i);
    default:
        return 0.0;
    }
}

void VykAbcSample::Clear()
{
    dataType = VykAbcDataType();
    elementCount = 0;
    dimensions.clear();
    storage.clear();
    strings.clear();
    wideStrings.clear();
    // The key bytes are left as they were, so they mean nothing until hasKey is true again.
    hasKey = false;
}
