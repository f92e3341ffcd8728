/*
 * Values of one field instance are held either as text tokens or as one binary value list, and the
 * code reads both through the same typed getters. A getter first asks for a token; in binary mode
 * there is none, so it takes a payload pointer with the bytes left after it and decodes from
 * there. Array, raw and long string results may lie in a scratch block that the instance reuses,
 * so a later read can end their life. A list keeps its groups and instances in slots of its own
 * blocks, links the groups in the order made, and builds a name-sorted set only when a lookup or
 * an index needs it. Child lists are opened one at a time and may borrow the unread part of their
 * parent's buffer.
 */
#include "vyksdk/iocore/field/VykFieldList.h"

#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykCompression.h"
#include "vyksdk/iocore/field/VykFieldIOCore.h"
#include "vyksdk/iocore/field/VykFieldScratchBlocks.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykBase64.h"
#include "vyksdk/foundation/VykNumberText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace vyk_field_list_detail {

// The zero element that empty array results point at.
template <typename T>
inline constexpr T kZeroElement{};

// Deflate never expands data by more than this factor, so a compressed array
// that claims more elements than its stream could hold is refused before its
// block is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;

// Whether a compressed stream of an empty array takes exactly its length
// bytes and inflates to no byte.
bool InflatesToNothing(const uint8_t* data, uint32_t length)
{
    // The length is passed on as an int32, so larger values are refused before the cast. A stream
    // of no bytes is not a valid empty stream either.
    if (length == 0 || length > static_cast<uint32_t>(INT32_MAX))
        return false;
    uint8_t sink = 0;
    uint64_t produced = 0;
    VykCompressor compressor;
    // The one-byte sink is there to catch output: a stream that yields even one byte has produced
    // != 0 and fails the test below.
    const int32_t consumed = compressor.InflateInto(&sink, sizeof(sink), data, static_cast<int32_t>(length), &produced);
    return consumed == static_cast<int32_t>(length) && produced == 0;
}

// Results too small for the normal range read as 0 (NaN passes).
float FlushFloat(float value)
{
    if (value == 0.0f || std::isnan(value))
        return value;
    int exponent = 0;
    std::frexp(value, &exponent);
    // frexp gives a fraction in [0.5, 1), so the smallest normal float, 2^-126, is 0.5 * 2^-125
    // and has exponent -125. It is kept, while a smaller magnitude has exponent -126 or less and
    // becomes 0.
    return exponent < -125 ? 0.0f : value;
}

// Subnormal doubles (binary exponent below -1021) read as 0; zeros, NaN and
// the rest pass. Decided on the bits: a zero exponent field with a non-zero
// fraction.
double FlushDouble(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const bool subnormal = (bits & 0x7FF0000000000000ull) == 0 && (bits & 0x000FFFFFFFFFFFFFull) != 0;
    return subnormal ? 0.0 : value;
}

// A stored little- or big-endian word, loaded directly where the machine's
// own order matches.
uint64_t LoadWord64(const uint8_t* bytes, bool bigEndian)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (!bigEndian) {
            uint64_t value = 0;
            // Stored values follow a one-byte code and so may lie at any address; memcpy loads
            // them without needing alignment.
            std::memcpy(&value, bytes, sizeof(value));
            return value;
        }
    }
    return VykLoadU64(bytes, bigEndian);
}

// A stored double as FlushDouble gives it, decided on the bits.
double LoadFlushedDouble(const uint8_t* bytes, bool bigEndian)
{
    uint64_t bits = LoadWord64(bytes, bigEndian);
    // Clearing all bits also drops the sign, so a negative subnormal reads as +0. A stored -0 has
    // an empty fraction, fails this test and keeps its sign.
    if ((bits & 0x7FF0000000000000ull) == 0 && (bits & 0x000FFFFFFFFFFFFFull) != 0)
        bits = 0;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// tuples runs of components stored doubles, the values listStride bytes
// apart from payload on, as GetDoubleTuples places them. Components is the
// count when known at compile time, 0 for components.
template <int Components, bool BigEndian>
void DecodeDoubleTuples(const uint8_t* payload, int32_t listStride, int32_t tuples, int32_t components,
                        int32_t stride, double* out, const double* fill)
{
    const int32_t count = Components > 0 ? Components : components;
    // Without fill the slots between count and stride are left as they were. With 3 components, a
    // stride of 4 and a fill, each tuple gets out[3] = fill[0].
    const int32_t padding = fill ? stride - count : 0;
    // payload runs on without a break across tuples, while out jumps by stride, so only the output
    // has gaps.
    for (int32_t t = 0; t < tuples; ++t, out += stride) {
        for (int32_t c = 0; c < count; ++c, payload += listStride)
            out[c] = LoadFlushedDouble(payload, BigEndian);
        for (int32_t c = 0; c < padding; ++c)
            out[count + c] = fill[c];
    }
}

// DecodeDoubleTuples with the common shapes known at compile time: a packed
// run, pairs and triples.
template <bool BigEndian>
void DecodeDoubleRun(const uint8_t* payload, int32_t listStride, int32_t tuples, int32_t components, int32_t stride,
                     double* out, const double* fill)
{
    // No gap between tuples means the shape does not matter: 4 tuples of 3 are decoded as 12
    // tuples of 1. There is nothing to pad, hence the null fill. The product fits an int32 because
    // GetDoubleTuples has checked it against the value count.
    if (components == stride)
        DecodeDoubleTuples<1, BigEndian>(payload, listStride, tuples * components, 1, 1, out, nullptr);
    else if (components == 2)
        DecodeDoubleTuples<2, BigEndian>(payload, listStride, tuples, 2, stride, out, fill);
    else if (components == 3)
        DecodeDoubleTuples<3, BigEndian>(payload, listStride, tuples, 3, stride, out, fill);
    else
        DecodeDoubleTuples<0, BigEndian>(payload, listStride, tuples, components, stride, out, fill);
}

// The 32-bit counterpart of LoadWord64, used for single ints and for runs of ints.
uint32_t LoadWord32(const uint8_t* bytes, bool bigEndian)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (!bigEndian) {
            uint32_t value = 0;
            std::memcpy(&value, bytes, sizeof(value));
            return value;
        }
    }
    return VykLoadU32(bytes, bigEndian);
}

// A decimal text as strtoull reads it in the C locale: white space, a sign,
// digits; saturates at the largest value; a minus sign negates.
uint64_t ScanUnsigned64(const char* text)
{
    if (!text)
        return 0;
    while (VykIsCSpace(*text))
        ++text;
    bool negative = false;
    // The sign is stepped over whichever it is; only a minus is remembered.
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint64_t value = 0;
    bool saturated = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        // Tested before multiplying, so value itself cannot overflow. With value
        // 1844674407370955161, digit 5 gives (UINT64_MAX - 5) / 10 = 1844674407370955161 and is
        // accepted, while digit 6 gives a limit one lower and saturates. Later digits may still
        // change value, but the flag decides the result.
        if (value > (UINT64_MAX - digit) / 10)
            saturated = true;
        else
            value = value * 10 + digit;
    }
    // Saturation comes before the sign, so a number too large reads as UINT64_MAX even with a
    // minus. A text of -5 gives 2^64 - 5, whose low 32 bits are -5 again when read as an int32.
    if (saturated)
        return UINT64_MAX;
    return negative ? 0 - value : value;
}

// The signed counterpart of ScanUnsigned64. A null text skips the scan and reads as 0.
int64_t ScanSigned64(const char* text)
{
    int64_t value = 0;
    if (text)
        VykScanInt64(text, value);
    return value;
}

// A double as the nearest float; magnitudes beyond the float range become
// infinities instead of an undefined conversion.
float NarrowToFloat(double value)
{
    // The largest finite float, written as a double. NaN fails both comparisons and reaches the
    // cast, which keeps it a NaN.
    constexpr double kFloatMax = 3.4028234663852886e38;
    if (value > kFloatMax)
        return HUGE_VALF;
    if (value < -kFloatMax)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

// Reverses the bytes of each element in place by swapping from both ends inwards. The size must be
// at least 1, since size - 1 is unsigned; a size of 1 changes nothing.
void SwapElements(uint8_t* data, uint64_t count, uint32_t size)
{
    for (uint64_t i = 0; i < count; ++i, data += size) {
        for (uint32_t a = 0, b = size - 1; a < b; ++a, --b) {
            const uint8_t byte = data[a];
            data[a] = data[b];
            data[b] = byte;
        }
    }
}

} // namespace vyk_field_list_detail

// ---- Binary values ----

uint8_t VykBinaryValue::Byte(const uint8_t* payload, int64_t available)
{
    // The readers for Byte, Short, Int and UInt64 check only that enough bytes are left, not the
    // code stored at payload[-1]. A value of another type therefore reads as its leading bytes,
    // not as 0.
    return payload && available >= 1 ? payload[0] : 0;
}

uint16_t VykBinaryValue::Short(const uint8_t* payload, int64_t available, bool bigEndian)
{
    return payload && available >= 2 ? VykLoadU16(payload, bigEndian) : 0;
}

uint32_t VykBinaryValue::Int(const uint8_t* payload, int64_t available, bool bigEndian)
{
    // Fewer than four bytes left, or no payload, reads as 0 and never touches memory past the
    // list.
    return payload && available >= 4 ? vyk_field_list_detail::LoadWord32(payload, bigEndian) : 0;
}

uint64_t VykBinaryValue::UInt64(const uint8_t* payload, int64_t available, bool bigEndian)
{
    return payload && available >= 8 ? VykLoadU64(payload, bigEndian) : 0;
}

// Reads a stored double, or a stored float widened to double; values of other codes and cut-off
// values read as 0. The type code is taken from the byte before payload, so payload must point
// into a value list just behind its code, as GetPayload returns it.
double VykBinaryValue::Double(const uint8_t* payload, int64_t available, bool bigEndian)
{
    if (!payload)
        return 0.0;
    if (payload[-1] == VykValueCode::kDouble && available >= 8)
        return vyk_field_list_detail::LoadFlushedDouble(payload, bigEndian);
    if (payload[-1] == VykValueCode::kFloat && available >= 4) {
        const uint32_t bits = VykLoadU32(payload, bigEndian);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        // A subnormal float such as 2^-149 is a normal double, so it passes this flush. Float
        // removes it afterwards with FlushFloat.
        return vyk_field_list_detail::FlushDouble(static_cast<double>(value));
    }
    return 0.0;
}

float VykBinaryValue::Float(const uint8_t* payload, int64_t available, bool bigEndian)
{
    if (!payload || (payload[-1] != VykValueCode::kDouble && payload[-1] != VykValueCode::kFloat))
        return 0.0f;
    // Narrowing comes before flushing because a value can leave the normal range only by being
    // narrowed: 1e-40 is a normal double but a subnormal float, and reads as 0.
    return vyk_field_list_detail::FlushFloat(
        vyk_field_list_detail::NarrowToFloat(Double(payload, available, bigEndian)));
}

// Finds the characters of a stored string, which follow a four-byte length. The result points into
// the value list and has no terminator, so it must be used together with the returned length. A
// value of another type gives length 0 and a null text.
int64_t VykBinaryValue::StringText(const uint8_t* payload, int64_t available, bool bigEndian, const uint8_t** text)
{
    *text = nullptr;
    if (!payload || payload[-1] != VykValueCode::kString || available < 4)
        return 0;
    // The length is taken as signed, so a stored length of 2^31 or more turns negative and reads
    // as an empty string.
    int64_t length = static_cast<int32_t>(VykLoadU32(payload, bigEndian));
    if (length <= 0)
        return 0;
    // The text ends within the value list.
    if (length > available - 4)
        length = available - 4;
    *text = payload + 4;
    // With exactly four bytes available the clamp above gives 0 although text is set, so callers
    // have to test the length and not the pointer.
    return length;
}

// Writes a terminated copy of text to out, turning a name and class pair around on the way. The
// two separator bytes are replaced by the two colons, so both branches write length + 1 bytes in
// all, terminator included.
void VykBinaryValue::ComposeString(const uint8_t* text, int64_t length, char* out)
{
    const void* zero = std::memchr(text, 0, static_cast<size_t>(length));
    const int64_t nameLength = zero ? static_cast<const uint8_t*>(zero) - text : length;
    // The length test keeps the look at the byte behind the zero inside the text. For Box, 0x00,
    // 0x01, Mesh the length is 9, nameLength 3 and classLength 9 - 3 - 2 = 4, which gives
    // Mesh::Box with the terminator at out[9].
    if (zero && nameLength + 1 < length && text[nameLength + 1] == 0x01) {
        // Name, 0x00, 0x01, Class reads as Class::Name.
        const int64_t classLength = length - nameLength - 2;
        std::memcpy(out, text + nameLength + 2, static_cast<size_t>(classLength));
        std::memcpy(out + classLength, "::", 2);
        std::memcpy(out + classLength + 2, text, static_cast<size_t>(nameLength));
        out[classLength + 2 + nameLength] = '\0';
    } else {
        // Text with a zero byte but no 0x01 after it is copied whole, so a reader of C strings
        // sees it end at that zero.
        std::memcpy(out, text, static_cast<size_t>(length));
        out[length] = '\0';
    }
}

// ---- VykFieldValues ----

VykFieldValues::~VykFieldValues()
{
    // Tokens point one byte into their block, behind the type character, so the block starts at
    // token - 1.
    for (char* token : mTokens)
        VykFree(token - 1);
    // The value list may belong to someone else, in which case it must outlive this object and is
    // left alone here.
    if (mOwnsData)
        VykFree(mData);
    if (UsesOffsetTable())
        VykFree(mOffsets.table);
    // The scratch block goes back to the shared pool with its capacity, not to VykFree.
    VykFieldScratchBlocks::Give(mScratch, mScratchCapacity);
}

// Copies text as a new token with its type character in front, where GetValueType reads it as
// token[-1]. Once binary data is set, tokens are ignored, so an instance is in one mode only.
void VykFieldValues::AddToken(const char* text, bool array)
{
    if (mData || !text)
        return;
    const size_t length = std::strlen(text);
    // Room for the type character, the text and its terminator.
    char* block = static_cast<char*>(VykMalloc(length + 2));
    block[0] = array ? 'a' : 'S';
    std::memcpy(block + 1, text, length + 1);
    mTokens.Add(block + 1);
}

int32_t VykFieldValues::GetValueCount() const
{
    return mData ? mValueCount : mTokens.GetCount();
}

// Gives the type character of a value in either mode. An index outside the values reads as 'S', so
// the result alone does not prove that the value exists.
char VykFieldValues::GetValueType(int32_t index) const
{
    if (mData) {
        int64_t available = 0;
        const uint8_t* payload = GetPayload(index, &available);
        return payload ? static_cast<char>(payload[-1]) : 'S';
    }
    const char* token = GetToken(index);
    return token ? token[-1] : 'S';
}

// Returns null in binary mode as well as for a bad index. The getters rely on this: a null token
// sends them on to GetPayload, which in turn returns null in text mode, so a missing value ends as
// their default.
const char* VykFieldValues::GetToken(int32_t index) const
{
    if (mData || index < 0 || index >= mTokens.GetCount())
        return nullptr;
    return mTokens[index];
}

// Gives the position just behind the type code of a value; the first code is at 0, so value 0
// starts at 1. The index is not checked here, GetPayload does that.
int32_t VykFieldValues::GetOffset(int32_t index) const
{
    if (index == 0)
        return 1;
    // index * mStride stays below the list's length, an int32.
    if (mStride > 0)
        return 1 + index * mStride;
    return UsesOffsetTable() ? mOffsets.table[index - 1] : mOffsets.small[index - 1];
}

// Returns where a value starts and how many bytes remain up to the end of the whole list, not to
// the end of that value. The remaining count therefore guards against leaving the list but does
// not tell the size of the value.
const uint8_t* VykFieldValues::GetPayload(int32_t index, int64_t* available) const
{
    *available = 0;
    if (!mData || index < 0 || index >= mValueCount)
        return nullptr;
    const int32_t offset = GetOffset(index);
    *available = static_cast<int64_t>(mValueListLength) - offset;
    return mData + offset;
}

// Swaps the scratch block for one of at least size bytes. The old block is given back first, so
// its contents are lost and pointers from earlier array, raw or long string reads become stale.
void* VykFieldValues::ReplaceScratch(size_t size)
{
    VykFieldScratchBlocks::Give(mScratch, mScratchCapacity);
    mScratch = nullptr;
    mScratchCapacity = 0;
    // A size of 0 marks the block as not made for strings, so the next long string takes a new
    // block even if this one is large enough.
    mStringScratchSize = 0;
    mScratch = VykFieldScratchBlocks::Take(size > 0 ? size : 1, &mScratchCapacity);
    return mScratch;
}

char* VykFieldValues::StringScratch(size_t size)
{
    // Short texts use the buffer inside the object and leave the scratch block alone, so an array
    // read before stays usable. They do overwrite the previous short text.
    if (size <= sizeof(mShortString))
        return mShortString;
    if (mScratch && size <= mStringScratchSize)
        return static_cast<char*>(mScratch);
    // Room for a few longer texts to come.
    const size_t capacity = size < 64 ? 64 : size;
    char* block = static_cast<char*>(ReplaceScratch(capacity));
    // Must follow ReplaceScratch, which resets this size to 0.
    mStringScratchSize = capacity;
    return block;
}

// ---- VykFieldInstance ----

void* VykFieldInstance::operator new(size_t size)
{
    // Pairs with operator delete below so that both use the same allocator. Instances made by a
    // field list do not come through here; they are built in its slots with the global placement
    // new.
    return VykMalloc(size);
}

void VykFieldInstance::operator delete(void* block)
{
    VykFree(block);
}

// Reads the first character of a token, which is 0 for an empty one. In binary mode the value must
// carry the char code, a stricter test than GetByte makes.
char VykFieldInstance::GetChar(int32_t index) const
{
    if (const char* token = mValues.GetToken(index))
        return token[0];
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    if (!payload || available < 1 || payload[-1] != VykValueCode::kChar)
        return 0;
    return static_cast<char>(payload[0]);
}

// Text is parsed as an int and cut to its low 8 bits, so 300 reads as 44. A single byte has no
// byte order, hence the unnamed parameter.
uint8_t VykFieldInstance::GetByte(int32_t index, bool) const
{
    if (const char* token = mValues.GetToken(index))
        return static_cast<uint8_t>(VykTextToIntC(token));
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    return VykBinaryValue::Byte(payload, available);
}

uint16_t VykFieldInstance::GetShort(int32_t index, bool bigEndian) const
{
    // Only the low 16 bits are kept: 65537 reads as 1 and -1 as 65535.
    if (const char* token = mValues.GetToken(index))
        return static_cast<uint16_t>(vyk_field_list_detail::ScanSigned64(token));
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    return VykBinaryValue::Short(payload, available, bigEndian);
}

uint32_t VykFieldInstance::GetInt(int32_t index, bool bigEndian) const
{
    // Parsed as 64 bits and then cut to 32, so -5 reads as 4294967291, which GetInts casts back to
    // -5.
    if (const char* token = mValues.GetToken(index))
        return static_cast<uint32_t>(vyk_field_list_detail::ScanUnsigned64(token));
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    return VykBinaryValue::Int(payload, available, bigEndian);
}

// Writes n values from first on, with the same results as n calls of GetInt but without its checks
// for each value where the list allows it.
void VykFieldInstance::GetInts(int32_t first, int32_t n, bool bigEndian, int32_t* out) const
{
    if (!mValues.IsBinary()) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = static_cast<int32_t>(GetInt(first + i, bigEndian));
        return;
    }
    int32_t stride = 0;
    const char code = mValues.GetUniformCode(&stride);
    // Shared by both loops below, so the second goes on where the first stopped. From a list of 5
    // ints, first 3 and n 4 take two values in the fast loop and fill the last two with 0 in the
    // slow one.
    int32_t i = 0;
    if (code == VykValueCode::kInt32 && first >= 0 && first < GetValueCount()) {
        // A list of ints only: the values lie stride bytes apart.
        const int32_t inside = std::min(n, GetValueCount() - first);
        int64_t available = 0;
        const uint8_t* payload = mValues.GetPayload(first, &available);
        for (; i < inside; ++i, payload += stride)
            out[i] = static_cast<int32_t>(vyk_field_list_detail::LoadWord32(payload, bigEndian));
    }
    // GetInt's binary branch, value after value.
    for (; i < n; ++i) {
        int64_t available = 0;
        const uint8_t* payload = mValues.GetPayload(first + i, &available);
        out[i] = payload && available >= 4
                     ? static_cast<int32_t>(vyk_field_list_detail::LoadWord32(payload, bigEndian))
                     : 0;
    }
}

void VykFieldInstance::GetDoubles(int32_t first, int32_t n, bool bigEndian, double* out) const
{
    GetDoubleTuples(first, n, 1, 1, bigEndian, out);
}

// Reads tuples * components successive values and writes each tuple stride doubles after the last.
// With 2 tuples of 3 and a stride of 4, values 0 to 5 go to out[0..2] and out[4..6], while out[3]
// and out[7] take fill[0]. A fill must hold stride - components values; a null one leaves the gaps
// untouched.
void VykFieldInstance::GetDoubleTuples(int32_t first, int32_t tuples, int32_t components, int32_t stride,
                                       bool bigEndian, double* out, const double* fill) const
{
    namespace detail = vyk_field_list_detail;
    // An impossible shape writes nothing, so out keeps what it held.
    if (tuples <= 0 || components <= 0 || stride < components)
        return;
    int32_t listStride = 0;
    const char code = mValues.GetUniformCode(&listStride);
    // Computed in 64 bits, as the product of two int32 values could overflow and let a request
    // past the range test below.
    const int64_t wanted = static_cast<int64_t>(tuples) * components;
    if (code == VykValueCode::kDouble && first >= 0 && first + wanted <= GetValueCount()) {
        // A list of doubles only, holding every value asked for: one pass
        // over values listStride bytes apart.
        int64_t available = 0;
        const uint8_t* payload = mValues.GetPayload(first, &available);
        if (bigEndian)
            detail::DecodeDoubleRun<true>(payload, listStride, tuples, components, stride, out, fill);
        else
            detail::DecodeDoubleRun<false>(payload, listStride, tuples, components, stride, out, fill);
        return;
    }
    // The general path takes text, mixed types and requests that run past the end, one GetDouble
    // each. Missing values become 0, so out is filled completely either way.
    int64_t next = first;
    for (int32_t t = 0; t < tuples; ++t, out += stride) {
        for (int32_t c = 0; c < components; ++c, ++next) {
            // Past the last int32 index nothing is there: -1 reads as 0.
            out[c] = GetDouble(next <= INT32_MAX ? static_cast<int32_t>(next) : -1, bigEndian);
        }
        for (int32_t c = 0; fill && c < stride - components; ++c)
            out[components + c] = fill[c];
    }
}

// Counts the values from first up to the next one of type stop or the next array, so that a caller
// can read them as one run. Two numbers followed by an 'S' give 2 when stop is 'S'.
int32_t VykFieldInstance::CountValuesBefore(int32_t first, char stop) const
{
    const int32_t count = GetValueCount();
    int32_t stride = 0;
    const char code = mValues.GetUniformCode(&stride);
    // Plain values of one code: all of them, or none.
    if (code != 0)
        return code == stop || first < 0 || first >= count ? 0 : count - first;
    int32_t index = first;
    for (; index < count; ++index) {
        const char type = GetValueType(index);
        if (type == stop || type == 'a')
            break;
    }
    // If first is at or past the count, the loop does not run and the result is 0.
    return index > first ? index - first : 0;
}

int64_t VykFieldInstance::GetInt64(int32_t index, bool bigEndian) const
{
    // Text is scanned as signed here and as unsigned in GetUInt64; in binary mode both return the
    // same eight bytes.
    if (const char* token = mValues.GetToken(index))
        return vyk_field_list_detail::ScanSigned64(token);
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    return static_cast<int64_t>(VykBinaryValue::UInt64(payload, available, bigEndian));
}

uint64_t VykFieldInstance::GetUInt64(int32_t index, bool bigEndian) const
{
    if (const char* token = mValues.GetToken(index))
        return vyk_field_list_detail::ScanUnsigned64(token);
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    return VykBinaryValue::UInt64(payload, available, bigEndian);
}

double VykFieldInstance::GetDouble(int32_t index, bool bigEndian) const
{
    // Text passes the same flush as binary values, so a subnormal number reads as 0 in both modes.
    if (const char* token = mValues.GetToken(index))
        return vyk_field_list_detail::FlushDouble(VykTextToDoubleC(token));
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    return VykBinaryValue::Double(payload, available, bigEndian);
}

float VykFieldInstance::GetFloat(int32_t index, bool bigEndian) const
{
    // Text goes through GetDouble and is then narrowed and flushed again, since a double in the
    // normal range may still be too small for a float.
    if (mValues.GetToken(index))
        return vyk_field_list_detail::FlushFloat(vyk_field_list_detail::NarrowToFloat(GetDouble(index, bigEndian)));
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    return VykBinaryValue::Float(payload, available, bigEndian);
}

// Never returns null: a missing, empty or non-string value gives an empty text. A token is
// returned as stored and lives as long as the instance. A binary string is copied into the short
// buffer or the scratch block and lasts only until a later read reuses that memory.
const char* VykFieldInstance::GetString(int32_t index, bool bigEndian)
{
    if (const char* token = mValues.GetToken(index))
        return token;
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    const uint8_t* text = nullptr;
    const int64_t length = VykBinaryValue::StringText(payload, available, bigEndian, &text);
    if (length <= 0)
        return "";
    // Room for the text, "::" and the terminator.
    char* out = mValues.StringScratch(static_cast<size_t>(length) + 3);
    VykBinaryValue::ComposeString(text, length, out);
    return out;
}

// Returns the bytes of a raw value: text is decoded from Base64 into the scratch block, a binary
// value is returned where it lies in the list. Null with *length 0 stands for a missing, empty or
// invalid value.
const void* VykFieldInstance::GetRaw(int32_t index, bool bigEndian, int32_t* length)
{
    int32_t ignored = 0;
    if (!length)
        length = &ignored;
    *length = 0;
    if (const char* token = mValues.GetToken(index)) {
        const size_t textLength = std::strlen(token);
        if (textLength == 0 || textLength > static_cast<size_t>(INT32_MAX))
            return nullptr;
        // Every four characters give three bytes, and the extra three cover an unfinished last
        // group: 10 characters get 10 / 4 * 3 + 3 = 9 bytes. Dividing first keeps the result
        // within an int even for the longest text accepted.
        const int capacity = static_cast<int>(textLength / 4 * 3 + 3);
        void* out = mValues.ReplaceScratch(static_cast<size_t>(capacity));
        const int decoded = VykBase64Decode(token, static_cast<int>(textLength), out, capacity);
        if (decoded <= 0)
            return nullptr;
        *length = decoded;
        return out;
    }
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    if (!payload || available < 4 ||
        (payload[-1] != VykValueCode::kRaw && payload[-1] != VykValueCode::kString))
        return nullptr;
    // The length is read as unsigned, and one that reaches past the list is refused. StringText
    // shortens such a value instead, so the same damaged string can be readable there and null
    // here.
    const int64_t size = VykLoadU32(payload, bigEndian);
    if (size <= 0 || size > available - 4)
        return nullptr;
    *length = static_cast<int32_t>(size);
    return payload + 4;
}

// Checks the header of an array value and returns the start of its stored data. A null result has
// two meanings, told apart by *malformed: false for a value that is no array or is an empty one,
// true for damaged data. The fields of array are reliable only when the result is not null.
const uint8_t* VykFieldInstance::ParseBinaryArray(int32_t index, bool bigEndian, uint32_t elementSize,
                                                  BinaryArray* array, bool* malformed, bool sizeUnchecked)
{
    *malformed = false;
    int64_t available = 0;
    const uint8_t* payload = mValues.GetPayload(index, &available);
    // The stored code only has to be some array code; the element size used below is the caller's.
    // Reading 4 stored ints as doubles is caught by the size test, since 32 bytes are wanted and
    // 16 are there.
    if (!payload || VykArrayElementSize(static_cast<char>(payload[-1])) == 0)
        return nullptr;
    // An array value from here on: every early return is a malformed one.
    *malformed = true;
    if (available < kVykArrayHeaderSize)
        return nullptr;
    // The header holds the element count at byte 0, the encoding at 4 and the stored length at 8;
    // encoding 0 is plain data and 1 a compressed stream.
    array->elements = VykLoadU32(payload, bigEndian);
    array->encoding = payload[4];
    array->length = VykLoadU32(payload + 8, bigEndian);
    // The count is handed out as an int32; with at most 8-byte elements the
    // byte size then cannot overflow.
    if (array->encoding >= 2 || array->elements > static_cast<uint32_t>(INT32_MAX) ||
        static_cast<int64_t>(array->length) > available - kVykArrayHeaderSize)
        return nullptr;
    const uint8_t* data = payload + kVykArrayHeaderSize;
    if (array->elements == 0) {
        // Empty: no byte stored, or a stream that inflates to nothing.
        *malformed = array->encoding == 0 ? array->length != 0
                                          : !vyk_field_list_detail::InflatesToNothing(data, array->length);
        return nullptr;
    }
    const uint64_t bytes = static_cast<uint64_t>(array->elements) * elementSize;
    // Plain data must match the wanted size exactly. A compressed stream is first held against the
    // ratio: 1000 doubles need 8000 bytes, so 7 stored bytes, good for at most 7224, are refused
    // and 8 go on. MayInflateTo then looks at the stream itself unless the caller skips it.
    if (array->encoding == 0 ? bytes != array->length
                             : array->length == 0 ||
                                   bytes > static_cast<uint64_t>(array->length) *
                                               vyk_field_list_detail::kMaxInflateRatio ||
                                   (!sizeUnchecked &&
                                    !VykCompressor::MayInflateTo(data, static_cast<int32_t>(array->length), bytes)))
        return nullptr;
    *malformed = false;
    return data;
}

// Writes the elements in plain form to out, which must hold elements * elementSize bytes. The
// header must have passed ParseBinaryArray first. When the result is false, out may already be
// partly written.
bool VykFieldInstance::DecodeBinaryArrayData(const uint8_t* data, const BinaryArray& array, uint32_t elementSize,
                                             bool bigEndian, void* out)
{
    const uint64_t bytes = static_cast<uint64_t>(array.elements) * elementSize;
    if (array.encoding == 1) {
        uint64_t produced = 0;
        VykCompressor compressor;
        const int32_t consumed =
            compressor.InflateInto(out, bytes, data, static_cast<int32_t>(array.length), &produced);
        // The stream must take exactly its bytes and fill exactly the array.
        if (consumed != static_cast<int32_t>(array.length) || produced != bytes)
            return false;
    } else {
        std::memcpy(out, data, static_cast<size_t>(bytes));
    }
    // The order of bytes is a matter of the elements inside the stream, so swapping has to wait
    // until they are inflated or copied.
    if (bigEndian && elementSize > 1)
        vyk_field_list_detail::SwapElements(static_cast<uint8_t*>(out), array.elements, elementSize);
    return true;
}

// Gives the element count from the header without decoding. Text mode, a value that is no array,
// an empty array and a malformed one all return -1, because ParseBinaryArray returns null for
// each.
int32_t VykFieldInstance::GetBinaryArrayCount(int32_t index, bool bigEndian, uint32_t elementSize)
{
    BinaryArray array;
    bool malformed = false;
    if (!mValues.IsBinary() || !ParseBinaryArray(index, bigEndian, elementSize, &array, &malformed))
        return -1;
    return static_cast<int32_t>(array.elements);
}

bool VykFieldInstance::DecodeBinaryArrayInto(int32_t index, bool bigEndian, uint32_t elementSize, void* out,
                                             int32_t count)
{
    BinaryArray array;
    bool malformed = false;
    // The closer look at the stream is skipped: nothing is allocated from the claimed size here,
    // and DecodeBinaryArrayData still demands that the stream fill the array exactly.
    const uint8_t* data = ParseBinaryArray(index, bigEndian, elementSize, &array, &malformed, true);
    // data is tested first because array is not filled in when parsing fails early. The count must
    // equal the stored one, as out is only that large.
    return data && out && array.elements == static_cast<uint32_t>(count) &&
           DecodeBinaryArrayData(data, array, elementSize, bigEndian, out);
}

// Returns the decoded elements either inside the value list or in the scratch block, so the caller
// must neither free nor keep them past the next scratch use. As in ParseBinaryArray, null is an
// error only when *malformed is set.
uint8_t* VykFieldInstance::DecodeBinaryArray(int32_t index, bool bigEndian, uint32_t elementSize, size_t alignment,
                                             bool inPlace, int32_t* count, bool* malformed)
{
    *count = 0;
    BinaryArray array;
    const uint8_t* data = ParseBinaryArray(index, bigEndian, elementSize, &array, malformed);
    if (!data)
        return nullptr;
    // The value list lives as long as the instance and is never written,
    // so an array that needs no change is used where it lies.
    const bool swap = bigEndian && elementSize > 1;
    // Reading in place needs plain data, no swap and an address that suits the element type. A
    // value's position in the list can be odd, so the same array type may be used in place once
    // and copied another time.
    if (array.encoding == 0 && inPlace && !swap && reinterpret_cast<uintptr_t>(data) % alignment == 0) {
        *count = static_cast<int32_t>(array.elements);
        return const_cast<uint8_t*>(data);
    }
    const uint64_t bytes = static_cast<uint64_t>(array.elements) * elementSize;
    auto* out = static_cast<uint8_t*>(mValues.ReplaceScratch(static_cast<size_t>(bytes)));
    // Parsing left *malformed false, so a stream that fails only while being inflated has to set
    // it here.
    if (!DecodeBinaryArrayData(data, array, elementSize, bigEndian, out)) {
        *malformed = true;
        return nullptr;
    }
    *count = static_cast<int32_t>(array.elements);
    return out;
}

// DecodeAsciiArray lives with the ASCII layout (VykAsciiRecord.cpp).

template <typename T>
VykFieldArray<T> VykFieldInstance::GetArray(int32_t index, bool bigEndian, VykFieldList* list, ElementKind kind)
{
    // Callers can tell two results without elements apart: a valid pointer with count 0 means
    // nothing is stored, a null pointer means the array is damaged.
    const VykFieldArray<T> empty{0, &vyk_field_list_detail::kZeroElement<T>};
    if (index < 0 || index >= mValues.GetValueCount())
        return empty;
    int32_t count = 0;
    T* elements = nullptr;
    if (!mValues.IsBinary()) {
        // A failed text decode counts as damage only if the value is marked as an array with 'a';
        // for any other token it is just an empty result.
        if (!DecodeAsciiArray(index, list, kind, &count))
            return mValues.GetValueType(index) == 'a' ? VykFieldArray<T>{0, nullptr} : empty;
        if (count == 0)
            return empty;
        // The text decoder leaves its elements in the scratch block, so they last only until the
        // next call that replaces it.
        elements = static_cast<T*>(mValues.GetScratch());
    } else {
        bool malformed = false;
        // Booleans are normalised below, so they always get a copy.
        uint8_t* decoded = DecodeBinaryArray(index, bigEndian, sizeof(T), alignof(T), !std::is_same_v<T, bool>,
                                             &count, &malformed);
        if (!decoded)
            return malformed ? VykFieldArray<T>{0, nullptr} : empty;
        elements = reinterpret_cast<T*>(decoded);
    }
    if constexpr (std::is_same_v<T, bool>) {
        // Stored bytes other than 0 and 1 are not valid booleans.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
        for (int32_t i = 0; i < count; ++i)
            bytes[i] = bytes[i] != 0 ? 1 : 0;
    }
    return VykFieldArray<T>{count, elements};
}

// This and the getters below differ only in T and kind. T sets the element size and alignment for
// binary data, kind tells the text decoder what to produce, so the two must name the same type.
// The list is used for text only.
VykFieldArray<int8_t> VykFieldInstance::GetByteArray(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<int8_t>(index, bigEndian, list, ElementKind::Int8);
}

VykFieldArray<uint8_t> VykFieldInstance::GetUByteArray(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<uint8_t>(index, bigEndian, list, ElementKind::UInt8);
}

VykFieldArray<bool> VykFieldInstance::GetBoolArray(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<bool>(index, bigEndian, list, ElementKind::Bool);
}

VykFieldArray<int16_t> VykFieldInstance::GetShortArray(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<int16_t>(index, bigEndian, list, ElementKind::Int16);
}

VykFieldArray<uint16_t> VykFieldInstance::GetUShortArray(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<uint16_t>(index, bigEndian, list, ElementKind::UInt16);
}

VykFieldArray<int32_t> VykFieldInstance::GetIntArray(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<int32_t>(index, bigEndian, list, ElementKind::Int32);
}

VykFieldArray<uint32_t> VykFieldInstance::GetUIntArray(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<uint32_t>(index, bigEndian, list, ElementKind::UInt32);
}

VykFieldArray<int64_t> VykFieldInstance::GetInt64Array(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<int64_t>(index, bigEndian, list, ElementKind::Int64);
}

VykFieldArray<uint64_t> VykFieldInstance::GetUInt64Array(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<uint64_t>(index, bigEndian, list, ElementKind::UInt64);
}

VykFieldArray<float> VykFieldInstance::GetFloatArray(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<float>(index, bigEndian, list, ElementKind::Float);
}

VykFieldArray<double> VykFieldInstance::GetDoubleArray(int32_t index, bool bigEndian, VykFieldList* list)
{
    return GetArray<double>(index, bigEndian, list, ElementKind::Double);
}

// ---- VykFieldGroup ----

void* VykFieldGroup::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykFieldGroup::operator delete(void* block)
{
    VykFree(block);
}

// The first instance has a member of its own and only further ones go to mMore, so instance i lies
// at mMore[i - 1]. Returns the new instance's index, which also becomes the append index.
int32_t VykFieldGroup::AddInstance(VykFieldInstance* instance)
{
    if (mCount == 0)
        mFirst = instance;
    else
        mMore.Add(instance);
    mAppendIndex = mCount++;
    return mAppendIndex;
}

VykFieldInstance* VykFieldGroup::GetInstance(int32_t index) const
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return index == 0 ? mFirst : mMore[index - 1];
}

// Moves both positions back to the first instance; the instances and their values stay.
void VykFieldGroup::ResetIndices()
{
    mAppendIndex = 0;
    mReadIndex = 0;
}

// Copies name into the group if it fits with its terminator. Otherwise it returns false and stores
// nothing, and the list then has to find the group by the sorted set. The lower-case first letter
// lets FindMadeGroup skip most full comparisons.
bool VykFieldGroup::HoldName(const char* name)
{
    const size_t length = std::strlen(name);
    mNameHeld = length < sizeof(mName);
    if (mNameHeld) {
        std::memcpy(mName, name, length + 1);
        mFirstLower = VykAsciiLower(name[0]);
    }
    return mNameHeld;
}

// Only runs the destructors of the instances: their memory is a slot in a block of the list, which
// frees it as a whole. Null entries can occur when a slot could not be had.
void VykFieldGroup::Clear()
{
    if (mFirst)
        mFirst->~VykFieldInstance();
    for (VykFieldInstance* instance : mMore) {
        if (instance)
            instance->~VykFieldInstance();
    }
    mFirst = nullptr;
    mMore.Clear();
    mCount = 0;
    mAppendIndex = -1;
    mReadIndex = 0;
}

// ---- VykFieldList ----

VykFieldList::VykFieldList(VykChainedFile* file, int64_t startOffset, bool binary, bool bigEndian, int32_t wide64,
                           uint8_t* sharedBuffer, int64_t sharedSize)
    : mFile(file), mStartOffset(startOffset), mBinary(binary), mBigEndian(binary && bigEndian),
      mWide64(binary ? wide64 : 0)
{
    // A text list always allocates its own buffer and takes no shared one.
    if (!binary) {
        mBuffer = static_cast<uint8_t*>(VykMalloc(static_cast<size_t>(kAsciiBufferSize)));
        mOwnsBuffer = true;
        mBufferSize = kAsciiBufferSize;
        return;
    }
    // A borrowed buffer leaves mOwnsBuffer unset, so the destructor does not free it; the lender
    // must live longer than this list.
    if (sharedBuffer && sharedSize > 0) {
        mBuffer = sharedBuffer;
        mBufferSize = sharedSize;
    }
}

VykFieldList::~VykFieldList()
{
    // The child goes first because its buffer may be a part of mBuffer.
    CloseChildList();
    VykFree(mCopy);
    if (mOwnsBuffer)
        VykFree(mBuffer);
    DestroyGroups();
}

void* VykFieldList::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykFieldList::operator delete(void* block)
{
    VykFree(block);
}

bool VykFieldList::ParseBlock()
{
    // The depth grows by one with each child list, so this bounds how deeply nested input can go.
    if (mDepth >= static_cast<int32_t>(VykFieldIOCore::kRecordLevels))
        return false;
    if (!mBinary)
        return ParseAsciiBlock();
    return ParseBinaryBlock();
}

void VykFieldList::DestroyGroups()
{
    // The groups live in the list's storage, freed below.
    for (VykFieldGroup* group = mFirstMade; group;) {
        // Read before the destructor runs, since the link is stored in the group itself.
        VykFieldGroup* next = group->GetNextMade();
        group->~VykFieldGroup();
        group = next;
    }
    mFirstMade = mLastMade = mScanFrom = nullptr;
    mMadeCount = 0;
    mNamesHeld = true;
    mSorted = false;
    mCurrent = nullptr;
    mGroups.Clear();
    // The remembered group lies in storage freed below, so it must not survive for the next
    // FindGroup.
    mRecent = RecentGroup();
    while (mLastInstanceBlock) {
        // Each block begins with the address of the block made before it; it has to be read before
        // the block is freed.
        void* previous = *static_cast<void**>(mLastInstanceBlock);
        VykFree(mLastInstanceBlock);
        mLastInstanceBlock = previous;
    }
    mInstanceBlockCount = 0;
    mInstanceSlotsLeft = 0;
    mNextInstanceSlot = nullptr;
}

// Hands out one piece of storage large enough for an instance, taking a new block when the last is
// used up. Slots are not returned one by one; DestroyGroups frees them all.
void* VykFieldList::TakeSlot()
{
    // Blocks grow with the level, from 16 slots to 1,024.
    // The slots follow the block's lead address, aligned for any object.
    constexpr size_t kLead = alignof(std::max_align_t);
    static_assert(alignof(VykFieldInstance) <= kLead && sizeof(void*) <= kLead);
    if (mInstanceSlotsLeft == 0) {
        const int32_t blocks = mInstanceBlockCount;
        // The blocks have 16, 32, 64, 128, 256 and 512 slots, and 1024 from the seventh on.
        const int32_t slots = blocks < 6 ? 16 << blocks : 1024;
        void* block = VykMalloc(kLead + sizeof(VykFieldInstance) * static_cast<size_t>(slots));
        // Nothing has been changed yet, so a failed allocation leaves the chain of blocks and the
        // counters valid.
        if (!block)
            return nullptr;
        *static_cast<void**>(block) = mLastInstanceBlock;
        mLastInstanceBlock = block;
        ++mInstanceBlockCount;
        mNextInstanceSlot = static_cast<char*>(block) + kLead;
        mInstanceSlotsLeft = slots;
    }
    void* slot = mNextInstanceSlot;
    mNextInstanceSlot = static_cast<VykFieldInstance*>(slot) + 1;
    --mInstanceSlotsLeft;
    return slot;
}

VykFieldInstance* VykFieldList::NewInstance()
{
    void* slot = TakeSlot();
    // The global form is needed because the class's own operator new hides the placement version.
    return slot ? ::new (slot) VykFieldInstance() : nullptr;
}

VykFieldGroup* VykFieldList::NewGroup()
{
    // Groups and instances share the same slots, so a group must never outgrow an instance in size
    // or alignment.
    static_assert(sizeof(VykFieldGroup) <= sizeof(VykFieldInstance) &&
                  alignof(VykFieldGroup) <= alignof(VykFieldInstance));
    void* slot = TakeSlot();
    return slot ? ::new (slot) VykFieldGroup() : nullptr;
}

// Builds the sorted set from the groups made so far, once. From then on AddFieldInstance has to
// enter each new group itself.
void VykFieldList::SortGroups()
{
    if (mSorted)
        return;
    for (VykFieldGroup* group = mFirstMade; group; group = group->GetNextMade())
        mGroups.Add(group->GetName(), reinterpret_cast<intptr_t>(group));
    mSorted = true;
}

// Tries to answer a lookup by walking the groups instead of sorting them. The result tells whether
// the walk could decide, not whether the name exists: true with *found null means there is no such
// group, false means the sorted set must be asked.
bool VykFieldList::FindMadeGroup(const char* name, VykFieldGroup** found)
{
    // Beyond a few groups, the binary search of the sorted set is quicker.
    constexpr int32_t kFewGroups = 16;
    // One group with a name too long to hold is enough to rule out the walk, as its name cannot be
    // compared here.
    if (!mNamesHeld || mMadeCount > kFewGroups)
        return false;
    const char first = VykAsciiLower(name[0]);
    *found = nullptr;
    // Every group once, from mScanFrom to the last and on from the first.
    VykFieldGroup* start = mScanFrom ? mScanFrom : mFirstMade;
    VykFieldGroup* group = start;
    for (int32_t i = 0; i < mMadeCount; ++i) {
        if (group->GetFirstLower() == first && VykCompareNoCase(group->GetName(), name) == 0) {
            *found = group;
            // The next search starts behind this group, so fields read in the order they were made
            // match at the first step. After the last group this is null, which means the first.
            mScanFrom = group->GetNextMade();
            break;
        }
        group = group->GetNextMade() ? group->GetNextMade() : mFirstMade;
    }
    return true;
}

// The index counts in the order of the sorted set, not in the order made, and matches that of
// GetGroupAt. It can change when a group is added.
const char* VykFieldList::GetFieldName(int32_t index)
{
    char* key = nullptr;
    if (index < 0 || index >= mMadeCount)
        return nullptr;
    SortGroups();
    mGroups.GetAt(index, &key);
    return key;
}

VykFieldGroup* VykFieldList::GetGroupAt(int32_t index)
{
    if (index < 0 || index >= mMadeCount)
        return nullptr;
    SortGroups();
    return reinterpret_cast<VykFieldGroup*>(mGroups.GetAt(index));
}

// Looks up a group in three steps: the one found last, the short walk, then the sorted set. A
// missing or null name returns null and sets *index to -1.
VykFieldGroup* VykFieldList::FindGroup(const char* name, int32_t* index)
{
    // No two keys are equal without regard to case, so a key equal to name
    // byte for byte is the one the set would find.
    if (mRecent.group && name && std::strcmp(name, mRecent.key) == 0) {
        if (index)
            *index = mRecent.index;
        return mRecent.group;
    }
    // A caller that needs no index gets the group without the sorted set
    // where a few held names answer.
    VykFieldGroup* made = nullptr;
    if (!index && name && FindMadeGroup(name, &made))
        return made;
    SortGroups();
    int found = -1;
    VykFieldGroup* group = name ? reinterpret_cast<VykFieldGroup*>(mGroups.Find(name, &found)) : nullptr;
    if (group) {
        char* key = nullptr;
        mGroups.GetAt(found, &key);
        // Only lookups through the sorted set are remembered, since the walk knows neither index
        // nor key.
        mRecent = RecentGroup{key, found, group};
    } else {
        found = -1;
    }
    if (index)
        *index = found;
    return group;
}

// Adds an instance under name, making the group if there is none yet. A null name counts as an
// empty one, and null is returned only when no slot for a new group could be had.
VykFieldGroup* VykFieldList::AddFieldInstance(const char* name)
{
    if (!name)
        name = "";
    VykFieldGroup* group = FindGroup(name);
    if (!group) {
        group = NewGroup();
        if (!group)
            return nullptr;
        // A name the group cannot hold is found through the sorted set.
        if (!group->HoldName(name)) {
            // The set has to be built before the new group is linked, because SortGroups takes
            // names from the groups and this one holds none. Its name enters the set below,
            // straight from the argument.
            SortGroups();
            mNamesHeld = false;
        }
        if (mLastMade)
            mLastMade->SetNextMade(group);
        else
            mFirstMade = group;
        mLastMade = group;
        ++mMadeCount;
        if (mSorted) {
            mGroups.Add(name, reinterpret_cast<intptr_t>(group));
            // The insertion can shift the positions of later keys, so the remembered index may no
            // longer be right.
            mRecent = RecentGroup();
        }
    }
    group->AddInstance(NewInstance());
    return group;
}

// Returns the list to its start for another pass over the same groups; nothing parsed is thrown
// away except the open child list.
void VykFieldList::Rewind()
{
    CloseChildList();
    SetCurrentGroup(0);
    for (VykFieldGroup* group = mFirstMade; group; group = group->GetNextMade())
        group->ResetIndices();
}

VykFieldList* VykFieldList::OpenChildList(int64_t blockOffset, int64_t limit)
{
    // There is one child at a time, so a pointer from an earlier call is dead after this.
    CloseChildList();
    uint8_t* shared = nullptr;
    int64_t sharedSize = 0;
    // A binary child borrows the part of the buffer behind the read position: with 1000 bytes and
    // a position of 300 it is lent 700. A text child gets none, as it allocates its own.
    if (mBinary && mBuffer && mReadPosition < mBufferSize) {
        shared = mBuffer + mReadPosition + mPadding;
        sharedSize = mBufferSize - mReadPosition;
    }
    mChild = new VykFieldList(mFile, blockOffset, mBinary, mBigEndian, mWide64, shared, sharedSize);
    mChild->mParent = this;
    // ParseBlock compares this with the nesting limit, so it must be set before the child is
    // parsed.
    mChild->mDepth = mDepth + 1;
    mChild->mAsciiNested = !mBinary;
    mChild->mLevelLimit = limit;
    return mChild;
}

// Deleting the child closes its own children in turn through its destructor. Resetting the pointer
// makes a second call do nothing.
void VykFieldList::CloseChildList()
{
    delete mChild;
    mChild = nullptr;
}
