/*
 * Turns a property's limits into a pair of values, minimum then maximum, appended to a field's
 * values. The property type picks the stored number type through VykPre7LimitKindOf. Integer kinds
 * are then squeezed into range by Bounded, while the float and double kinds bypass it and write an
 * open end as infinity.
 */
#include "vyksdk/formats/vyk/common/VykPre7PropertyLimits.h"

#include "vyksdk/iocore/field/VykFieldWriteValues.h"

namespace vyk_pre7_property_limits_detail {

// The limit as a value of T: an open end (no limit, or one beyond T's range
// or infinite) is T's lowest or highest value.
template <typename T>
T Bounded(bool stored, double limit, bool maximum)
{
    constexpr T lowest = std::numeric_limits<T>::lowest();
    constexpr T highest = std::numeric_limits<T>::max();
    if (!stored || std::isnan(limit))
        return maximum ? highest : lowest;
    // Compared as double before the cast, since converting an out-of-range double to an integer is
    // undefined. For int8_t, 300 gives 127, -200 gives -128 and -5.7 gives -5.
    if (limit <= static_cast<double>(lowest))
        return lowest;
    // The highest 64-bit values round up when turned into double, so >= rather than > is needed to
    // catch a limit equal to that rounded value.
    if (limit >= static_cast<double>(highest))
        return highest;
    return static_cast<T>(limit);
}

} // namespace vyk_pre7_property_limits_detail

// Several types share a wider kind: a bool is limited as a 32-bit integer, and a half float or a
// double3 as a double.
VykPre7LimitKind VykPre7LimitKindOf(int type)
{
    switch (type) {
    case eVykChar: return VykPre7LimitKind::Int8;
    case eVykUChar: return VykPre7LimitKind::UInt8;
    case eVykShort: return VykPre7LimitKind::Int16;
    case eVykUShort: return VykPre7LimitKind::UInt16;
    case eVykUInt: return VykPre7LimitKind::UInt32;
    case eVykLongLong: return VykPre7LimitKind::Int64;
    case eVykULongLong: return VykPre7LimitKind::UInt64;
    case eVykBool:
    case eVykInt: return VykPre7LimitKind::Int32;
    case eVykFloat: return VykPre7LimitKind::Float;
    case eVykHalfFloat:
    case eVykDouble:
    case eVykDouble3: return VykPre7LimitKind::Double;
    default: return VykPre7LimitKind::None;
    }
}

void VykAddPre7Limits(VykFieldWriteValues& values, const VykProperty& property)
{
    using vyk_pre7_property_limits_detail::Bounded;
    const bool stored[2] = {property.HasMinLimit(), property.HasMaxLimit()};
    // Both numbers are fetched even when no limit is set; stored then keeps them from being used.
    const double limits[2] = {property.GetMinLimit(), property.GetMaxLimit()};
    for (int i = 0; i < 2; ++i) {
        const bool maximum = i == 1;
        switch (VykPre7LimitKindOf(property.GetPropertyType())) {
        // Leaves in the first round, before a minimum is added, so the values gain both limits or
        // neither.
        case VykPre7LimitKind::None: return;
        case VykPre7LimitKind::Int8: values.AddInt8(Bounded<int8_t>(stored[i], limits[i], maximum)); break;
        case VykPre7LimitKind::UInt8: values.AddUInt8(Bounded<uint8_t>(stored[i], limits[i], maximum)); break;
        case VykPre7LimitKind::Int16: values.AddInt16(Bounded<int16_t>(stored[i], limits[i], maximum)); break;
        case VykPre7LimitKind::UInt16: values.AddUInt16(Bounded<uint16_t>(stored[i], limits[i], maximum)); break;
        case VykPre7LimitKind::UInt32: values.AddUInt32(Bounded<uint32_t>(stored[i], limits[i], maximum)); break;
        case VykPre7LimitKind::Int64: values.AddInt64(Bounded<int64_t>(stored[i], limits[i], maximum)); break;
        case VykPre7LimitKind::UInt64: values.AddUInt64(Bounded<uint64_t>(stored[i], limits[i], maximum)); break;
        case VykPre7LimitKind::Int32: values.AddInt(Bounded<int32_t>(stored[i], limits[i], maximum)); break;
        case VykPre7LimitKind::Float:
            values.AddFloat(stored[i] ? static_cast<float>(limits[i])
                                      : (maximum ? std::numeric_limits<float>::infinity()
                                                 : -std::numeric_limits<float>::infinity()));
            break;
        case VykPre7LimitKind::Double:
            values.AddDouble(stored[i] ? limits[i]
                                       : (maximum ? std::numeric_limits<double>::infinity()
                                                  : -std::numeric_limits<double>::infinity()));
            break;
        }
    }
}
