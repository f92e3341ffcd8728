/*
 * Converts the records of a C3D parameter section between their byte form and typed arrays in
 * memory. When reading, each record's offset word becomes a byte budget that the value and
 * description readers draw on, and what remains is skipped so the stream reaches the next record.
 * When writing, bytes are counted as they go out and the offset word is filled in afterwards by
 * seeking back. Arrays either own their buffers or view those of another array, as their flags
 * tell, so a view must not outlive its source.
 */
#include "vyksdk/formats/motion/VykC3dParameter.h"

#include "vyksdk/formats/motion/VykC3dStream.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vyk_c3d_parameter_detail {

// For example kInt16, 0x80000002, gives 2 and kNone gives 0.
int32_t C3dElementSize(uint32_t type)
{
    return static_cast<int32_t>(type & 0xF);
}

// A cast that saturates where the plain one would be undefined (a real
// outside the integer's range, NaN as 0).
template <typename To, typename From>
To C3dCast(From value)
{
    // Only real to integer needs the checks: 300.7 to uint8_t gives 255 and -3.0 gives 0. Integer
    // to integer takes the plain cast below and keeps the low bits, so 40000 to int16_t gives
    // -25536.
    if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>) {
        // NaN compares false with both limits, so without this test it would reach the plain cast.
        if (std::isnan(value))
            return 0;
        const long double v = value;
        if (v <= static_cast<long double>(std::numeric_limits<To>::min()))
            return std::numeric_limits<To>::min();
        if (v >= static_cast<long double>(std::numeric_limits<To>::max()))
            return std::numeric_limits<To>::max();
    }
    return static_cast<To>(value);
}

// The element at data as type, converted to T.
template <typename T>
T C3dLoad(const uint8_t* data, uint32_t type)
{
    // Copied with memcpy because data is a byte pointer with no promise of alignment for the
    // element. Characters load as signed bytes, so byte 200 gives -56.
    switch (type) {
#define VYK_C3D_LOAD(code, element)                                                                                    \
    case code: {                                                                                                       \
        element e;                                                                                                     \
        std::memcpy(&e, data, sizeof(e));                                                                              \
        return C3dCast<T>(e);                                                                                          \
    }
        VYK_C3D_LOAD(VykC3dArray::kUInt8, uint8_t)
        VYK_C3D_LOAD(VykC3dArray::kUInt16, uint16_t)
        VYK_C3D_LOAD(VykC3dArray::kUInt32, uint32_t)
        VYK_C3D_LOAD(VykC3dArray::kUInt64, uint64_t)
        VYK_C3D_LOAD(VykC3dArray::kInt8, int8_t)
        VYK_C3D_LOAD(VykC3dArray::kChar, int8_t)
        VYK_C3D_LOAD(VykC3dArray::kInt16, int16_t)
        VYK_C3D_LOAD(VykC3dArray::kInt32, int32_t)
        VYK_C3D_LOAD(VykC3dArray::kInt64, int64_t)
        VYK_C3D_LOAD(VykC3dArray::kFloat, float)
        VYK_C3D_LOAD(VykC3dArray::kDouble, double)
#undef VYK_C3D_LOAD
    default:
        // An array of type kNone, or of an unknown code, reads as 0.
        return 0;
    }
}

// The counterpart of C3dLoad: the value is first converted to the element's own type, saturating
// where a real meets an integer. An unknown type leaves the data untouched.
template <typename T>
void C3dStore(uint8_t* data, uint32_t type, T value)
{
    switch (type) {
#define VYK_C3D_STORE(code, element)                                                                                   \
    case code: {                                                                                                       \
        const element e = C3dCast<element>(value);                                                                     \
        std::memcpy(data, &e, sizeof(e));                                                                              \
        return;                                                                                                        \
    }
        VYK_C3D_STORE(VykC3dArray::kUInt8, uint8_t)
        VYK_C3D_STORE(VykC3dArray::kUInt16, uint16_t)
        VYK_C3D_STORE(VykC3dArray::kUInt32, uint32_t)
        VYK_C3D_STORE(VykC3dArray::kUInt64, uint64_t)
        VYK_C3D_STORE(VykC3dArray::kInt8, int8_t)
        VYK_C3D_STORE(VykC3dArray::kChar, int8_t)
        VYK_C3D_STORE(VykC3dArray::kInt16, int16_t)
        VYK_C3D_STORE(VykC3dArray::kInt32, int32_t)
        VYK_C3D_STORE(VykC3dArray::kInt64, int64_t)
        VYK_C3D_STORE(VykC3dArray::kFloat, float)
        VYK_C3D_STORE(VykC3dArray::kDouble, double)
#undef VYK_C3D_STORE
    default:
        return;
    }
}

// Callers ask for one entry more than there are dimensions and set the extra one to 1. GetRow
// hands out the list starting one entry further on, so a row of a one-dimensional array still
// points at a valid entry.
int32_t* C3dAllocDims(int32_t entries)
{
    return static_cast<int32_t*>(VykCalloc(static_cast<size_t>(entries), sizeof(int32_t)));
}

} // namespace vyk_c3d_parameter_detail

// ---- Record reader

bool VykC3dRecordReader::ReadByte(uint8_t& out)
{
    // The budget is tested before the stream is touched, so a used-up record cannot take bytes
    // from the next one.
    if (left < 1 || !stream->ReadByte(out))
        return false;
    // kUnbounded marks a record of unknown length and must stay at that exact value, so it is not
    // counted down.
    if (left != kUnbounded)
        --left;
    return true;
}

bool VykC3dRecordReader::ReadWord(uint16_t& out)
{
    // With a single byte left the word is refused and that byte stays in the budget, for SkipRest
    // to pass over.
    if (left < 2 || !stream->ReadWord(out))
        return false;
    if (left != kUnbounded)
        left -= 2;
    return true;
}

bool VykC3dRecordReader::ReadReal(float& out)
{
    if (left < 4 || !stream->ReadReal(out))
        return false;
    if (left != kUnbounded)
        left -= 4;
    return true;
}

// Returns the characters really read, fewer than n when the record or the stream ends early. The
// count is tested before ReadByte, so no byte beyond n is consumed.
int32_t VykC3dRecordReader::ReadText(char* text, int32_t n)
{
    int32_t read = 0;
    for (uint8_t byte = 0; read < n && ReadByte(byte); ++read)
        text[read] = static_cast<char>(byte);
    text[read] = '\0';
    return read;
}

void VykC3dRecordReader::SkipRest()
{
    // An unbounded record has no known end, so the stream stays where the last read left it. In
    // both cases left becomes 0 and further reads through this reader fail.
    if (left != kUnbounded && left > 0)
        stream->Skip(left);
    left = 0;
}

// ---- Arrays

VykC3dArray::VykC3dArray(void* data, uint32_t type, std::initializer_list<int32_t> dims)
    : mType(type), mNdims(static_cast<int32_t>(dims.size()))
{
    using namespace vyk_c3d_parameter_detail;
    // Without a dimension list the array falls back to the empty state, which the accessors answer
    // with 0 or null.
    mDims = C3dAllocDims(mNdims + 1);
    if (!mDims) {
        mNdims = 0;
        mType = kNone;
        return;
    }
    mFlags = kOwnsDims;
    int32_t at = 0;
    // Negative sizes become 0, which makes the array empty instead of giving a negative element
    // count.
    for (int32_t d : dims)
        mDims[at++] = d < 0 ? 0 : d;
    mDims[mNdims] = 1;
    // The caller's data is borrowed: kOwnsData stays unset, so Release frees the dimension list
    // alone.
    if (data) {
        mData = static_cast<uint8_t*>(data);
        return;
    }
    const int64_t bytes = GetElementCount() * C3dElementSize(type);
    // At least one byte is requested, so an array without elements still has a data pointer.
    // Whether there are elements is therefore told by GetElementCount, not by the pointer.
    mData = static_cast<uint8_t*>(VykCalloc(static_cast<size_t>(bytes > 0 ? bytes : 1), 1));
    if (mData)
        mFlags |= kOwnsData;
}

// The flags stay 0, so Release frees neither buffer; both must outlive the view.
VykC3dArray::VykC3dArray(void* data, int32_t* dims, uint32_t type, int32_t ndims)
    : mData(static_cast<uint8_t*>(data)), mDims(dims), mType(type), mNdims(ndims)
{
}

VykC3dArray::~VykC3dArray()
{
    Release();
}

// Frees what the flags mark as owned and returns to the empty state. With the flags cleared a
// second call frees nothing, so Read, SetText and the destructor can each call it.
void VykC3dArray::Release()
{
    if (mFlags & kOwnsData)
        VykFree(mData);
    if (mFlags & kOwnsDims)
        VykFree(mDims);
    mData = nullptr;
    mDims = nullptr;
    mFlags = 0;
    mNdims = 0;
    mType = kNone;
}

int64_t VykC3dArray::GetElementCount() const
{
    if (!mDims || mType == kNone)
        return 0;
    // Starting from 1 makes a view of no dimensions count as one element. The early return keeps
    // the product small: 255 x 255 x 255 stops at the third factor with 65536, which callers see
    // as too large.
    int64_t count = 1;
    for (int32_t i = 0; i < mNdims; ++i) {
        count *= mDims[i];
        if (count > kMaxValueBytes)
            return kMaxValueBytes + 1;
    }
    return count;
}

VykC3dArray* VykC3dArray::CreateLabelTable(const char* const* names, int32_t count, int32_t width)
{
    // The dimension bytes hold at most 255.
    count = count < 0 ? 0 : (count > 255 ? 255 : count);
    width = width < 1 ? 1 : (width > 255 ? 255 : width);
    // The caller receives ownership of the table.
    VykC3dArray* table = new VykC3dArray(nullptr, kChar, {count, width});
    for (int32_t i = 0; i < count; ++i) {
        VykC3dArray row;
        table->GetRow(row, i);
        // A missing name becomes a label of spaces. SetText also releases the row, which is a
        // view, so the table keeps its characters.
        SetText(row, names && names[i] ? names[i] : "", width);
    }
    return table;
}

void VykC3dArray::Read(VykC3dRecordReader& reader)
{
    using namespace vyk_c3d_parameter_detail;
    Release();
    uint8_t fileType = 0;
    // A type byte of 0 is a complete empty value with no dimension byte after it, the same form
    // Write uses for a value it cannot store.
    if (!reader.ReadByte(fileType) || fileType == 0)
        return;
    uint32_t type = kNone;
    // An unlisted type stays kNone: its dimensions are still read, but no elements are, and the
    // array holds no data.
    switch (fileType) {
    case 255:
        type = kChar;
        break;
    case 1:
        type = kUInt8;
        break;
    case 2:
        type = kInt16;
        break;
    case 4:
        type = kFloat;
        break;
    default:
        break;
    }
    uint8_t ndims = 0;
    if (!reader.ReadByte(ndims))
        return;
    // A file count of 0 dimensions means a single value, kept here as one dimension of size 1.
    const int32_t entries = (ndims > 0 ? ndims : 1) + 1;
    mDims = C3dAllocDims(entries);
    if (!mDims)
        return;
    mFlags = kOwnsDims;
    mNdims = ndims > 0 ? ndims : 1;
    for (int32_t i = 0; i < entries; ++i)
        mDims[i] = 1;
    // The file lists the fastest dimension first and the array keeps the slowest first. Bytes 4,
    // 20 for twenty labels of four characters become the dimensions {20, 4}. A size that cannot be
    // read counts as 0 and empties the array.
    for (int32_t j = 0; j < ndims; ++j) {
        uint8_t dim = 0;
        if (!reader.ReadByte(dim))
            dim = 0;
        mDims[ndims - 1 - j] = dim;
    }
    mType = type;
    if (type == kNone)
        return;
    // Sizes from dims never pass what a record can hold.
    const int64_t count = GetElementCount();
    const int32_t size = C3dElementSize(type);
    // The limit is in bytes, not elements: 255 x 255 reals count 65025 elements but need 260100
    // bytes, so they are refused before anything is allocated.
    if (count * size > kMaxValueBytes) {
        Release();
        return;
    }
    mData = static_cast<uint8_t*>(VykCalloc(static_cast<size_t>(count > 0 ? count * size : 1), 1));
    if (!mData) {
        Release();
        return;
    }
    mFlags |= kOwnsData;
    // When the record ends early the loop stops and the remaining elements keep the zeros of the
    // allocation, so the dimensions still match the buffer.
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* at = mData + i * size;
        // Type 1 values are normalized to 0 or 1, while characters keep their byte.
        if (fileType == 255 || fileType == 1) {
            uint8_t byte = 0;
            if (!reader.ReadByte(byte))
                break;
            *at = fileType == 1 ? (byte != 0 ? 1 : 0) : byte;
        } else if (fileType == 2) {
            uint16_t word = 0;
            if (!reader.ReadWord(word))
                break;
            std::memcpy(at, &word, 2);
        } else {
            float real = 0.0f;
            if (!reader.ReadReal(real))
                break;
            std::memcpy(at, &real, 4);
        }
    }
}

void VykC3dArray::Write(VykC3dRecordWriter& writer) const
{
    VykC3dStream& stream = *writer.stream;
    int fileType = 0;
    switch (mType) {
    case kUInt8:
        fileType = 1;
        break;
    // Both 16-bit types share one file code, so a kUInt16 array comes back from Read as kInt16
    // with the same bits.
    case kUInt16:
    case kInt16:
        fileType = 2;
        break;
    case kChar:
        fileType = 255;
        break;
    case kFloat:
        fileType = 4;
        break;
    default:
        break;
    }
    // A value the format cannot hold (another type, dimensions above 255)
    // is written as an empty one.
    bool fits = fileType != 0 && mDims && mNdims >= 1 && mNdims <= 255;
    for (int32_t i = 0; fits && i < mNdims; ++i)
        fits = mDims[i] >= 0 && mDims[i] <= 255;
    if (!fits) {
        writer.written += stream.WriteByte(0);
        return;
    }
    writer.written += stream.WriteByte(fileType);
    // A single value is written with a dimension count of 0 and no sizes, which Read turns back
    // into {1}. WritePointGroup relies on this short form to locate the DATA_START word.
    if (mNdims == 1 && mDims[0] == 1) {
        writer.written += stream.WriteByte(0);
    } else {
        // Sizes go out from last to first, undoing the reversal made in Read.
        writer.written += stream.WriteByte(mNdims);
        for (int32_t i = mNdims - 1; i >= 0; --i)
            writer.written += stream.WriteByte(mDims[i]);
    }
    const int64_t count = GetElementCount();
    // Elements are copied bit for bit. The results of WriteWord and WriteReal are multiplied by 2
    // and 4 so that written counts bytes, which Write of the parameter needs for its offset word.
    for (int64_t i = 0; i < count && mData; ++i) {
        const uint8_t* at = mData + i * (mType & 0xF);
        if (fileType == 2) {
            uint16_t word = 0;
            std::memcpy(&word, at, 2);
            writer.written += 2 * stream.WriteWord(word);
        } else if (fileType == 4) {
            float real = 0.0f;
            std::memcpy(&real, at, 4);
            writer.written += 4 * stream.WriteReal(real);
        } else {
            writer.written += stream.WriteByte(*at);
        }
    }
}

void VykC3dArray::GetRow(VykC3dArray& out, int32_t i) const
{
    out.Release();
    // An array without elements has no rows: every view then lies in the data.
    if (!mData || !mDims || mNdims < 1 || i < 0 || i >= mDims[0] || GetElementCount() < 1)
        return;
    // The elements in one row are the product of the faster dimensions. In a {3, 4} character
    // table row 2 starts at 4 * 2 = 8 bytes.
    int64_t rowElements = 1;
    for (int32_t d = 1; d < mNdims; ++d)
        rowElements *= mDims[d];
    out.mType = mType;
    out.mNdims = mNdims - 1;
    // The row shares the parent's dimension list and data, so releasing or rereading the parent
    // invalidates it.
    out.mDims = mDims + 1;
    out.mData = mData + static_cast<int64_t>(vyk_c3d_parameter_detail::C3dElementSize(mType)) * rowElements * i;
}

char* VykC3dArray::GetText() const
{
    return mType == kChar ? reinterpret_cast<char*>(mData) : nullptr;
}

// Meant for a view from GetRow: after copying, the view is released, so it must be fetched again
// for further use. An array that owns its data would lose it here.
void VykC3dArray::SetText(VykC3dArray& view, const char* text, int32_t n)
{
    char* chars = view.GetText();
    if (!chars)
        return;
    // A view of 0 dimensions is one character.
    const int32_t width = view.mNdims > 0 ? view.GetDimension(view.mNdims - 1) : 1;
    if (n > width)
        n = width;
    bool ended = text == nullptr;
    for (int32_t i = 0; i < n; ++i) {
        const unsigned char c = ended ? 0 : static_cast<unsigned char>(text[i]);
        // Once set, ended stays set and text is not read again, so nothing past its terminator is
        // touched. "AB" with n of 4 gives "AB" and two spaces; a null text gives spaces only.
        ended = ended || c == 0 || c == 1 || c >= 128;
        chars[i] = ended ? ' ' : static_cast<char>(c);
    }
    view.Release();
}

template <typename T>
T VykC3dArray::GetFirst() const
{
    // Empty arrays and rows outside a table read as 0, so callers need not test for them first.
    if (!mData || GetElementCount() < 1)
        return 0;
    return vyk_c3d_parameter_detail::C3dLoad<T>(mData, mType);
}

// Returns the value as the element now holds it, not as passed: 2.5 set on a kInt16 array stores
// and returns 2. An array without elements stores nothing and returns 0.
template <typename T>
T VykC3dArray::SetFirst(T value)
{
    if (!mData || GetElementCount() < 1)
        return 0;
    vyk_c3d_parameter_detail::C3dStore<T>(mData, mType, value);
    return GetFirst<T>();
}

int8_t VykC3dArray::GetInt8() const { return GetFirst<int8_t>(); }
int16_t VykC3dArray::GetInt16() const { return GetFirst<int16_t>(); }
int32_t VykC3dArray::GetInt32() const { return GetFirst<int32_t>(); }
// The detour makes a real wrap instead of saturate at the 32-bit limits: -1.0 gives 4294967295,
// where a direct conversion would give 0.
uint32_t VykC3dArray::GetUInt32() const
{
    // Reals pass through a 64-bit integer.
    if (mType == kFloat || mType == kDouble)
        return static_cast<uint32_t>(GetFirst<int64_t>());
    return GetFirst<uint32_t>();
}
int64_t VykC3dArray::GetInt64() const { return GetFirst<int64_t>(); }
uint64_t VykC3dArray::GetUInt64() const { return GetFirst<uint64_t>(); }
float VykC3dArray::GetFloat() const { return GetFirst<float>(); }
double VykC3dArray::GetDouble() const { return GetFirst<double>(); }

int8_t VykC3dArray::SetInt8(int8_t value) { return SetFirst(value); }
uint8_t VykC3dArray::SetUInt8(uint8_t value) { return SetFirst(value); }
int16_t VykC3dArray::SetInt16(int16_t value) { return SetFirst(value); }
uint16_t VykC3dArray::SetUInt16(uint16_t value) { return SetFirst(value); }
int32_t VykC3dArray::SetInt32(int32_t value) { return SetFirst(value); }
uint32_t VykC3dArray::SetUInt32(uint32_t value) { return SetFirst(value); }
int64_t VykC3dArray::SetInt64(int64_t value) { return SetFirst(value); }
uint64_t VykC3dArray::SetUInt64(uint64_t value) { return SetFirst(value); }
float VykC3dArray::SetFloat(float value) { return SetFirst(value); }
double VykC3dArray::SetDouble(double value) { return SetFirst(value); }

// ---- Parameters

VykC3dParameter::VykC3dParameter(const char* name, int id, bool locked, const char* description,
                                 VykC3dArray* value)
    : mLocked(locked ? 1 : 0), mId(static_cast<int8_t>(id)), mValue(value),
      mDescription(const_cast<char*>(description))
{
    // The ownership flags are still 0, so value and description are only borrowed and must stay
    // valid until the last Write. This lets WritePointGroup pass arrays from its own stack.
    SetName(name);
}

void VykC3dParameter::SetName(const char* name)
{
    int32_t length = 0;
    // A null name gives an empty one, and a longer name is cut at 31 characters to leave room for
    // the terminator.
    for (; name && name[length] && length < kMaxNameLength; ++length)
        mName[length] = name[length];
    mName[length] = '\0';
}

VykC3dParameter::~VykC3dParameter()
{
    // Each part is freed the way Read made it: the value came from new, the description from
    // VykMalloc.
    if (mFlags & kOwnsValue)
        delete mValue;
    if (mFlags & kOwnsDescription)
        VykFree(mDescription);
}

// The text follows a length byte. A length of 0, a failed read or a failed allocation leaves the
// description null.
void VykC3dParameter::ReadDescription(VykC3dRecordReader& reader)
{
    uint8_t length = 0;
    if (!reader.ReadByte(length) || length == 0)
        return;
    // The length byte is at most 255, so 256 characters also hold the terminator that ReadText
    // adds.
    char text[256];
    const int32_t read = reader.ReadText(text, length);
    if (read == 0)
        return;
    mDescription = static_cast<char*>(VykMalloc(static_cast<size_t>(read) + 1));
    if (!mDescription)
        return;
    std::memcpy(mDescription, text, static_cast<size_t>(read) + 1);
    mFlags |= kOwnsDescription;
}

// The caller owns the returned record and deletes it. The name length and id bytes must already be
// consumed, as ReadParameter does.
VykC3dParameter* VykC3dParameter::Read(VykC3dStream& stream, int nameLength, int id)
{
    VykC3dParameter* parameter = new VykC3dParameter;
    parameter->mId = static_cast<int8_t>(id);
    // The sign of the length carries the lock: -5 means a locked record with a name of five
    // characters.
    if (nameLength < 0) {
        parameter->mLocked = 1;
        nameLength = -nameLength;
    }
    // Every name byte is consumed; the field keeps the first 31.
    char name[129];
    stream.ReadBytes(name, nameLength > 128 ? 128 : nameLength);
    parameter->SetName(name);

    uint16_t offset = 0;
    stream.ReadWord(offset);
    // The offset counts its own two bytes, so 20 leaves 18 for value and description. An offset of
    // 0 or 1 gives no usable end; the record is then read by its inner lengths alone and nothing
    // is skipped after it.
    VykC3dRecordReader reader{&stream, offset >= 2 ? offset - 2 : VykC3dRecordReader::kUnbounded};
    // Groups have a negative id and carry no value, so their description follows the offset word
    // at once.
    if (id < 0) {
        if (offset > 2)
            parameter->ReadDescription(reader);
    } else {
        parameter->mValue = new VykC3dArray;
        parameter->mFlags |= kOwnsValue;
        parameter->mValue->Read(reader);
        // A value that used up the record leaves no room for a description length byte.
        if (reader.left > 0)
            parameter->ReadDescription(reader);
    }
    // Passes over bytes the value or description did not use, so that the next ReadParameter
    // starts at a record.
    reader.SkipRest();
    return parameter;
}

int VykC3dParameter::Write(VykC3dStream& stream) const
{
    const int32_t length = static_cast<int32_t>(std::strlen(mName));
    stream.WriteByte(mLocked ? -length : length);
    stream.WriteByte(mId);
    stream.WriteBytes(mName, length);
    // A placeholder: the offset is known only after value and description are written. The writer
    // starts at 2 to include this word.
    stream.WriteWord(0);
    VykC3dRecordWriter writer{&stream, 2};
    if (IsParameter() && mValue)
        mValue->Write(writer);
    // A description longer than its length byte is cut.
    int32_t described = mDescription ? static_cast<int32_t>(std::strlen(mDescription)) : 0;
    if (described > 255)
        described = 255;
    // The length byte is written even for 0, so Read finds a description length after each value.
    writer.written += stream.WriteByte(described);
    writer.written += stream.WriteBytes(mDescription, described);
    if (stream.file) {
        // Steps back to the placeholder, fills it in and returns to the end. For USED the count is
        // 2 + 1 + 1 + 2 + 1 = 7: back 7 bytes, write the word 7, forward 5.
        std::fseek(stream.file, -static_cast<long>(writer.written), SEEK_CUR);
        stream.WriteWord(writer.written);
        std::fseek(stream.file, writer.written - 2, SEEK_CUR);
    }
    return 1;
}

// ---- The parameter section of the stream

VykC3dParameter* VykC3dStream::ReadParameter()
{
    int8_t nameLength = 0;
    int8_t id = 0;
    // A zero name length or id ends the section, and a failed read gives null as well. Both bytes
    // are signed, since the sign marks a locked name and a group.
    if (!ReadByte(nameLength) || !ReadByte(id) || nameLength == 0 || id == 0)
        return nullptr;
    return VykC3dParameter::Read(*this, nameLength, id);
}

// Writes a type code of 2 and a dimension count of 0, the form Read takes as a single 16-bit
// integer, then hands back the patch for its value word.
VykC3dPatch* VykC3dStream::WriteWordParameterValue(int value)
{
    WriteByte(2);
    WriteByte(0);
    return WritePatchedWord(value);
}

int VykC3dStream::WritePointGroup()
{
    // The block count (byte 3) is rewritten once the section's end is known.
    const int32_t start = Tell();
    const uint8_t head[4] = {1, 0x50, 8, 85};
    WriteBytes(head, 4);
    // A patch from an earlier call is dropped first, and the pointer is cleared so that it stays
    // null when the position is unknown.
    delete mBlockCountPatch;
    mBlockCountPatch = nullptr;
    if (start >= 0)
        mBlockCountPatch = new VykC3dPatch(start + 2, 8);

    // Id -1 opens group 1; the parameters below carry id 1 to belong to it.
    VykC3dParameter("POINT", -1, false, nullptr, nullptr).Write(*this);
    // Both ends count: frames 1 to 100 make 100.
    const int32_t frames = lastFrame - firstFrame + 1;
    VykC3dArray used(nullptr, VykC3dArray::kInt16, {1});
    used.SetInt16(static_cast<int16_t>(pointCount));
    VykC3dArray frameCount(nullptr, VykC3dArray::kInt16, {1});
    // The cast keeps the low 16 bits, so 40000 frames are stored as -25536 and give 40000 again
    // when the word is read as unsigned.
    frameCount.SetInt16(static_cast<int16_t>(frames));
    VykC3dArray data(nullptr, VykC3dArray::kInt16, {1});
    data.SetInt16(static_cast<int16_t>(dataStart));
    VykC3dArray scaleValue(nullptr, VykC3dArray::kFloat, {1});
    scaleValue.SetFloat(scale);
    VykC3dArray rate(nullptr, VykC3dArray::kFloat, {1});
    rate.SetFloat(frameRate);
    // These texts have no terminator; the dimensions given to the arrays below set their lengths.
    // The arrays borrow them, so they must live until the writes are done.
    char xScreen[2] = {'+', 'X'}, yScreen[2] = {'+', 'Z'}, units[4] = {'m', 'm', ' ', ' '};
    VykC3dArray xAxis(xScreen, VykC3dArray::kChar, {2});
    VykC3dArray yAxis(yScreen, VykC3dArray::kChar, {2});
    VykC3dArray unitText(units, VykC3dArray::kChar, {4});
    VykC3dParameter("USED", 1, false, nullptr, &used).Write(*this);
    VykC3dParameter("FRAMES", 1, false, nullptr, &frameCount).Write(*this);
    // The value word of "DATA_START": after the name length, id, name,
    // offset word, type and ndims bytes.
    const int32_t dataRecord = Tell();
    VykC3dParameter("DATA_START", 1, false, nullptr, &data).Write(*this);
    delete mDataStartPatch;
    mDataStartPatch = nullptr;
    // With the record at 600 the patched word lies at 616. The sum holds only for this ten-letter
    // name and a value written without dimension sizes; changing either moves the word.
    if (dataRecord >= 0)
        mDataStartPatch = new VykC3dPatch(dataRecord + 2 + 10 + 2 + 2, dataStart);
    VykC3dParameter("SCALE", 1, false, nullptr, &scaleValue).Write(*this);
    VykC3dParameter("RATE", 1, false, nullptr, &rate).Write(*this);
    VykC3dParameter("X_SCREEN", 1, false, nullptr, &xAxis).Write(*this);
    VykC3dParameter("Y_SCREEN", 1, false, nullptr, &yAxis).Write(*this);
    VykC3dParameter("UNITS", 1, false, nullptr, &unitText).Write(*this);
    return 1;
}
