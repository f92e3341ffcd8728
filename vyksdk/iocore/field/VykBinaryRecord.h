// The binary record encoder of VYK files: a tree of named records, each with
// a header of three words (end offset, value count, value-list length; 32-bit
// below version 7500, 64-bit from it), a one-byte name length, the name, the
// typed values and, when the record has a block, nested records ended by a
// null record. The encoder works on the state of a VykFieldIOCore; every
// operation does nothing once the status code is set or the file is closed.
// The reading side is VykFieldList::ParseBinaryBlock.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

class VykFieldIOCore;
class VykFieldWriteValues;

// Type codes of binary values.
namespace VykValueCode {
inline constexpr char kChar = 'C';
inline constexpr char kInt8 = 'Z';
inline constexpr char kInt16 = 'Y';
inline constexpr char kInt32 = 'I';
inline constexpr char kInt64 = 'L';
inline constexpr char kFloat = 'F';
inline constexpr char kDouble = 'D';
inline constexpr char kString = 'S';
inline constexpr char kRaw = 'R';
inline constexpr char kBoolArray = 'b';
inline constexpr char kInt8Array = 'c';
inline constexpr char kInt16Array = 'h';
inline constexpr char kInt32Array = 'i';
inline constexpr char kInt64Array = 'l';
inline constexpr char kFloatArray = 'f';
inline constexpr char kDoubleArray = 'd';
} // namespace VykValueCode

// Bytes of an array value's header after its code: element count, encoding
// and byte length, 32-bit each.
inline constexpr int32_t kVykArrayHeaderSize = 12;
// Arrays hold at most this many elements (tuples times components).
inline constexpr int64_t kVykMaxArrayElements = 1073741824;
// A value list (and so one array's data) holds at most this many bytes.
inline constexpr int64_t kVykMaxValueListLength = 2147483647;

// The element size of an array code; 0 for any other code.
uint32_t VykArrayElementSize(char code);
// The total size (code included) of the value that starts at value[0] within
// available bytes; -1 for an unknown code or a value whose length words do
// not fit there. Length words are read most significant byte first when
// bigEndian.
int64_t VykBinaryValueSize(const uint8_t* value, int64_t available, bool bigEndian);

// Little- or big-endian numbers of the file format; inline, since value
// readers load them by the million.
template <typename T>
inline T VykLoadUnsigned(const uint8_t* bytes, bool bigEndian)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    if (bigEndian != (std::endian::native == std::endian::little))
        return value;
    if constexpr (sizeof(T) == 2)
        return __builtin_bswap16(value);
    else if constexpr (sizeof(T) == 4)
        return __builtin_bswap32(value);
    else
        return __builtin_bswap64(value);
}
inline uint16_t VykLoadU16(const uint8_t* bytes, bool bigEndian)
{
    return VykLoadUnsigned<uint16_t>(bytes, bigEndian);
}
inline uint32_t VykLoadU32(const uint8_t* bytes, bool bigEndian)
{
    return VykLoadUnsigned<uint32_t>(bytes, bigEndian);
}
inline uint64_t VykLoadU64(const uint8_t* bytes, bool bigEndian)
{
    return VykLoadUnsigned<uint64_t>(bytes, bigEndian);
}
// Little-endian stores; one store where the machine's own order is little-endian.
inline void VykStoreU32LE(uint8_t* bytes, uint32_t value)
{
    if constexpr (std::endian::native != std::endian::little)
        value = __builtin_bswap32(value);
    std::memcpy(bytes, &value, sizeof(value));
}
inline void VykStoreU64LE(uint8_t* bytes, uint64_t value)
{
    if constexpr (std::endian::native != std::endian::little)
        value = __builtin_bswap64(value);
    std::memcpy(bytes, &value, sizeof(value));
}
// A string value's payload (without its code): the length of the textLength
// bytes of text, then the bytes, a text holding "::" as name part, 0x00,
// 0x01, class part (as many bytes as the text).
void VykEncodeStringPayload(const char* text, size_t textLength, uint8_t* payload);

// The value list of one record without a block, encoded as the values are
// added: the bytes the record writer would write for them. Its user keeps it
// between records, so that once grown it allocates nothing.
class VykBinaryValueList
{
public:
    void Clear()
    {
        mLength = 0;
        mCount = 0;
    }

    // code is 'Z', 'Y', 'I' or 'L'; the value's low 1, 2, 4 or 8 bytes are written.
    void AddScalar(uint64_t value, char code)
    {
        const size_t width = code == VykValueCode::kInt8 ? 1 : code == VykValueCode::kInt16 ? 2
                             : code == VykValueCode::kInt32 ? 4 : 8;
        uint8_t bytes[8];
        VykStoreU64LE(bytes, value);
        uint8_t* at = Append(1 + width, 1);
        at[0] = static_cast<uint8_t>(code);
        std::memcpy(at + 1, bytes, width);
    }
    void AddFloat(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        uint8_t* at = Append(5, 1);
        at[0] = static_cast<uint8_t>(VykValueCode::kFloat);
        VykStoreU32LE(at + 1, bits);
    }
    void AddDoubles(const double* values, int32_t n)
    {
        uint8_t* at = Append(9 * static_cast<size_t>(n), static_cast<uint32_t>(n));
        for (int32_t i = 0; i < n; ++i, at += 9) {
            uint64_t bits = 0;
            std::memcpy(&bits, &values[i], sizeof(bits));
            at[0] = static_cast<uint8_t>(VykValueCode::kDouble);
            VykStoreU64LE(at + 1, bits);
        }
    }
    // The textLength bytes of text as one string value.
    void AddString(const char* text, size_t textLength)
    {
        uint8_t* at = Append(5 + textLength, 1);
        at[0] = static_cast<uint8_t>(VykValueCode::kString);
        VykEncodeStringPayload(text, textLength, at + 1);
    }
    // count values that another list encoded, length bytes in all.
    void AddEncoded(const uint8_t* bytes, size_t length, uint32_t count)
    {
        std::memcpy(Append(length, count), bytes, length);
    }

    const uint8_t* GetBytes() const { return mBytes; }
    size_t GetLength() const { return mLength; }
    uint32_t GetCount() const { return mCount; }

    VykBinaryValueList() = default;
    VykBinaryValueList(const VykBinaryValueList&) = delete;
    VykBinaryValueList& operator=(const VykBinaryValueList&) = delete;
    ~VykBinaryValueList();

protected:
    // Room for length more bytes holding count more values.
    uint8_t* Append(size_t length, uint32_t count)
    {
        if (length > mCapacity - mLength)
            Grow(length);
        uint8_t* at = mBytes + mLength;
        mLength += length;
        mCount += count;
        return at;
    }
    uint8_t* GetMutableBytes() { return mBytes; }

private:
    void Grow(size_t length);

    static constexpr size_t kInline = 256;
    uint8_t mInline[kInline];
    uint8_t* mBytes = mInline;
    size_t mCapacity = kInline;
    size_t mLength = 0;
    uint32_t mCount = 0;
};

// Whole records without a block encoded one after another, for one write
// (VykFieldIO::WriteRecordRun): each record's header, name and values, its
// end offset counted from the run's start until the run is written. The
// values of a record are added between BeginRecord and EndRecord.
class VykBinaryRecordRun : public VykBinaryValueList
{
public:
    // Empties the run; its records take header words of width bytes (4 or 8).
    void Reset(int width)
    {
        Clear();
        mWidth = width;
        mRecordCount = 0;
        mOverlong = false;
    }
    // Starts a record of the name's nameLength bytes (at most 255).
    void BeginRecord(const char* name, size_t nameLength)
    {
        mRecordStart = GetLength();
        uint8_t* at = Append(3 * static_cast<size_t>(mWidth) + 1 + nameLength, 0);
        at[3 * mWidth] = static_cast<uint8_t>(nameLength);
        std::memcpy(at + 3 * mWidth + 1, name, nameLength);
        mValuesStart = GetLength();
        mCountBefore = GetCount();
    }
    // Ends the record begun last: its header words.
    void EndRecord();

    int GetWidth() const { return mWidth; }
    int32_t GetRecordCount() const { return mRecordCount; }
    // The value count and value-list length of the last record.
    uint64_t GetLastValueCount() const { return mLastValueCount; }
    uint64_t GetLastValueListLength() const { return mLastValueListLength; }
    // A record's value list outgrew what its length word may hold.
    bool IsOverlong() const { return mOverlong; }

private:
    friend class VykBinaryRecordWriter;

    int mWidth = 4;
    int32_t mRecordCount = 0;
    bool mOverlong = false;
    size_t mRecordStart = 0;
    size_t mValuesStart = 0;
    uint32_t mCountBefore = 0;
    uint64_t mLastValueCount = 0;
    uint64_t mLastValueListLength = 0;
};

class VykBinaryRecordWriter
{
public:
    explicit VykBinaryRecordWriter(VykFieldIOCore& core) : mCore(core) {}

    // Starts a record at the current level (closing the level's previous
    // one). Surrounding double quotes of a name are dropped. A name longer
    // than 255 bytes sets code 3.
    void BeginField(const char* name);
    // Marks no field open; writes nothing.
    void EndField();
    // The open field gets nested records. A level past the 200th sets code 3.
    void BeginBlock();
    // Ends the current nesting level with a null record.
    void EndBlock();

    void WriteChar(char value);
    // code is 'Z', 'Y', 'I' or 'L'; the value's low 1, 2, 4 or 8 bytes are written.
    void WriteScalar(uint64_t value, char code);
    void WriteFloat(float value);
    void WriteDouble(double value);
    // n values written as n calls of WriteDouble, or of WriteScalar with
    // code 'I', would write them (the same bytes, counts and errors), in
    // runs of one file write.
    void WriteDoubles(const double* values, int32_t n);
    void WriteInt32s(const int32_t* values, int32_t n);
    // The same for the first components doubles of each of tuples tuples,
    // stride doubles apart (stride at least components).
    void WriteDoubleTuples(const double* values, int32_t tuples, int32_t components, int32_t stride);
    // A text holding "::" is stored as name part, 0x00, 0x01, class part.
    void WriteString(const char* text);

    // One raw value whose length bytes come through WriteRawBytes; the caller
    // supplies exactly that many.
    bool BeginRawValue(int32_t length);
    bool WriteRawBytes(const void* data, int32_t length);

    // One typed array value of tupleCount tuples of components elements,
    // strideBytes apart (0: packed). code 0 takes the type's own code. The
    // bytes written for the data (compressed or not); 0 when nothing was
    // written, negative after a compression failure.
    int32_t WriteArray(int32_t tupleCount, const int8_t* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const uint8_t* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const bool* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const int16_t* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const uint16_t* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const int32_t* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const uint32_t* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const int64_t* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const uint64_t* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const float* data, int32_t components, int32_t strideBytes, char code);
    int32_t WriteArray(int32_t tupleCount, const double* data, int32_t components, int32_t strideBytes, char code);

    // A whole record without a block in one write: header, name and values,
    // the same bytes as BeginField, the values and EndField. False, with
    // nothing written, when the record has to go value by value: a field is
    // still open, the name is too long, a text is null, a value is a time,
    // the value list is too long or the end offset does not fit the header
    // words. Writes nothing and gives true once the status is set.
    bool WriteLeafField(const char* name, const VykFieldWriteValues& values);
    // The run's records at the current level, in one write, as WriteLeafField
    // would write them one after another; the run is emptied.
    void WriteRecordRun(VykBinaryRecordRun& run);

    // Closes the last record of the current level and writes the null record.
    void WriteNullRecord();
    // Writes the header of the last record begun at the current level with
    // endOffset; nothing when none is open there.
    void PatchRecordHeader(int64_t endOffset);

private:
    // The status is clear and the file open.
    bool CanWrite() const;
    // Sets code 3 "Write field error : Field not opened" when no field is open.
    bool RequireOpenField();
    // Counts one value of size bytes in the current record; false (code 3)
    // when the value list would grow beyond what its length word may hold.
    bool AccountValue(int64_t size);
    // Writes a value's code and payload; sets code 1 (with message, or the
    // standard text for null) on a file error.
    void WriteValue(char code, const void* payload, size_t length, const char* errorMessage);
    // n values of code, each of width payload bytes stored by store(bytes, i),
    // in runs of one accounting step and one file write each.
    template <typename Store>
    void WriteValueRun(char code, size_t width, int32_t n, const char* errorMessage, Store store);
    int32_t WriteArrayBytes(int32_t tupleCount, const void* data, int32_t components, int32_t strideBytes,
                            char code, uint32_t elementSize);
    void CheckFileError(const char* message);

    VykFieldIOCore& mCore;
};
