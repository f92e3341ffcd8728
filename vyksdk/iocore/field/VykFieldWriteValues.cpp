/*
 * Gathers a field's values in call order as tagged entries, to be read back by index. The typed
 * adders go through Append, which picks the storage and blanks the entry, then fill the union
 * member that matches the kind. Integers of all widths share one 64-bit member and differ by code
 * and sign flag. Without Clear between fields, new values would follow the old ones.
 */
#include "vyksdk/iocore/field/VykFieldWriteValues.h"

#include "vyksdk/iocore/field/VykBinaryRecord.h"

void VykFieldWriteValues::Clear()
{
    mCount = 0;
    mMore.clear();
    mHasTime = false;
}

// The reference is good only until the next Append, as growth of mMore can move its entries.
VykFieldWriteValues::Value& VykFieldWriteValues::Append(Kind kind)
{
    Value* value = nullptr;
    if (mCount < kInline) {
        value = &mInline[mCount];
    } else {
        // The 25th value, with mCount at 24, becomes mMore[0], where Get(24) looks for it.
        mMore.emplace_back();
        value = &mMore.back();
    }
    // Counted after emplace_back, so a failed allocation leaves mCount matching the stored values.
    ++mCount;
    value->kind = kind;
    value->code = 0;
    value->isSigned = false;
    value->integer = 0;
    return *value;
}

void VykFieldWriteValues::AddChar(char value)
{
    Append(Kind::Char).character = value;
}

void VykFieldWriteValues::AddString(const char* text)
{
    Append(Kind::String).text = text;
}

namespace vyk_field_write_values_detail {

void SetInteger(VykFieldWriteValues::Value& value, uint64_t bits, char code, bool isSigned)
{
    value.code = code;
    value.isSigned = isSigned;
    value.integer = bits;
}

} // namespace vyk_field_write_values_detail

void VykFieldWriteValues::AddInt(int32_t value)
{
    // Widened through int64_t to keep the sign: -1 is stored as 64 one bits, while AddUInt32 of
    // 4294967295 leaves the upper 32 bits zero.
    vyk_field_write_values_detail::SetInteger(Append(Kind::Integer), static_cast<uint64_t>(int64_t{value}),
                                              VykValueCode::kInt32, true);
}

void VykFieldWriteValues::AddUInt32(uint32_t value)
{
    vyk_field_write_values_detail::SetInteger(Append(Kind::Integer), value, VykValueCode::kInt32, false);
}

void VykFieldWriteValues::AddInt64(int64_t value)
{
    vyk_field_write_values_detail::SetInteger(Append(Kind::Integer), static_cast<uint64_t>(value),
                                              VykValueCode::kInt64, true);
}

void VykFieldWriteValues::AddUInt64(uint64_t value)
{
    vyk_field_write_values_detail::SetInteger(Append(Kind::Integer), value, VykValueCode::kInt64, false);
}

void VykFieldWriteValues::AddInt8(int8_t value)
{
    vyk_field_write_values_detail::SetInteger(Append(Kind::Integer), static_cast<uint64_t>(int64_t{value}),
                                              VykValueCode::kInt8, true);
}

void VykFieldWriteValues::AddUInt8(uint8_t value)
{
    vyk_field_write_values_detail::SetInteger(Append(Kind::Integer), value, VykValueCode::kInt8, false);
}

void VykFieldWriteValues::AddInt16(int16_t value)
{
    vyk_field_write_values_detail::SetInteger(Append(Kind::Integer), static_cast<uint64_t>(int64_t{value}),
                                              VykValueCode::kInt16, true);
}

void VykFieldWriteValues::AddUInt16(uint16_t value)
{
    vyk_field_write_values_detail::SetInteger(Append(Kind::Integer), value, VykValueCode::kInt16, false);
}

void VykFieldWriteValues::AddFloat(float value)
{
    Append(Kind::Float).single = value;
}

void VykFieldWriteValues::AddDouble(double value)
{
    Append(Kind::Double).number = value;
}

void VykFieldWriteValues::AddDoubles(const double* values, int32_t n)
{
    // A zero or negative n adds nothing.
    for (int32_t i = 0; i < n; ++i)
        AddDouble(values[i]);
}

void VykFieldWriteValues::AddTime(VykTime value)
{
    Append(Kind::Time).time = value.Get();
    // Stays set until Clear, whatever is added later.
    mHasTime = true;
}
