// The C3D parameter section: group and parameter records, the typed array
// of a parameter's value with its element accessors, and the readers and
// writers of one record.
#pragma once

#include <cstdint>
#include <initializer_list>

class VykC3dStream;

// Reads the rest of one record, counting its bytes down; nothing once they
// are used up.
struct VykC3dRecordReader
{
    static constexpr int32_t kUnbounded = INT32_MAX;

    bool ReadByte(uint8_t& out);
    bool ReadWord(uint16_t& out);
    bool ReadReal(float& out);
    // Up to n bytes (and the bytes left) into text, NUL-terminated (text holds n + 1).
    int32_t ReadText(char* text, int32_t n);
    // Skips what is left of a bounded record.
    void SkipRest();

    VykC3dStream* stream;
    int32_t left;
};

// The bytes a record's value and description add after its offset word.
struct VykC3dRecordWriter
{
    VykC3dStream* stream;
    int32_t written;
};

class VykC3dArray
{
public:
    // Element type codes: the low nibble is the element size.
    static constexpr uint32_t kNone = 0;
    static constexpr uint32_t kUInt8 = 1, kUInt16 = 2, kUInt32 = 4, kUInt64 = 8;
    static constexpr uint32_t kInt8 = 0x80000001u, kInt16 = 0x80000002u, kInt32 = 0x80000004u,
                              kInt64 = 0x80000008u;
    static constexpr uint32_t kChar = 0x40000001u;
    static constexpr uint32_t kFloat = 0xA0000004u, kDouble = 0xA0000008u;
    // Ownership flags.
    static constexpr int32_t kOwnsDims = 1, kOwnsData = 2;
    // The largest value a record can hold: bigger sizes from dims are refused.
    static constexpr int64_t kMaxValueBytes = 65535;

    VykC3dArray() = default;
    // Dims slowest first; the dimension list is owned, and so are the
    // elements when data is null (allocated and zeroed).
    VykC3dArray(void* data, uint32_t type, std::initializer_list<int32_t> dims);
    // A view owning nothing: dims holds ndims + 1 entries.
    VykC3dArray(void* data, int32_t* dims, uint32_t type, int32_t ndims);
    VykC3dArray(const VykC3dArray&) = delete;
    VykC3dArray& operator=(const VykC3dArray&) = delete;
    ~VykC3dArray();

    // A table of count labels of width characters (both at most 255), each
    // a name cut to the width and padded with spaces.
    static VykC3dArray* CreateLabelTable(const char* const* names, int32_t count, int32_t width);

    void Read(VykC3dRecordReader& reader);
    void Write(VykC3dRecordWriter& writer) const;

    // Slice i along the slowest dimension, owning nothing; an empty view
    // when i lies outside the array.
    void GetRow(VykC3dArray& out, int32_t i) const;
    // The characters (not NUL-terminated; the fastest dimension long), or null.
    char* GetText() const;
    // Copies text into the view's characters (at most n and at most its
    // fastest dimension); from its first byte of 0, 1 or above 127 on, spaces.
    static void SetText(VykC3dArray& view, const char* text, int32_t n);

    int32_t GetDimension(int32_t i) const { return i >= 0 && i < mNdims && mDims ? mDims[i] : 0; }
    int32_t GetDimensionCount() const { return mNdims; }
    uint32_t GetType() const { return mType; }
    void* GetData() const { return mData; }
    int32_t GetFlags() const { return mFlags; }
    // Elements the data holds.
    int64_t GetElementCount() const;

    int8_t GetChar() const { return GetInt8(); }
    int8_t GetInt8() const;
    uint8_t GetUInt8() const { return static_cast<uint8_t>(GetInt8()); }
    int16_t GetInt16() const;
    uint16_t GetUInt16() const { return static_cast<uint16_t>(GetInt16()); }
    int32_t GetInt32() const;
    uint32_t GetUInt32() const;
    int64_t GetInt64() const;
    uint64_t GetUInt64() const;
    float GetFloat() const;
    double GetDouble() const;

    int8_t SetChar(int8_t value) { return SetInt8(value); }
    int8_t SetInt8(int8_t value);
    uint8_t SetUInt8(uint8_t value);
    int16_t SetInt16(int16_t value);
    uint16_t SetUInt16(uint16_t value);
    int32_t SetInt32(int32_t value);
    uint32_t SetUInt32(uint32_t value);
    int64_t SetInt64(int64_t value);
    uint64_t SetUInt64(uint64_t value);
    float SetFloat(float value);
    double SetDouble(double value);

private:
    template <typename T>
    T GetFirst() const;
    template <typename T>
    T SetFirst(T value);
    void Release();

    uint8_t* mData = nullptr;
    int32_t* mDims = nullptr;
    uint32_t mType = kNone;
    int32_t mNdims = 0;
    int32_t mFlags = 0;
};

class VykC3dParameter
{
public:
    static constexpr int32_t kMaxNameLength = 31;
    static constexpr int32_t kOwnsValue = 1, kOwnsDescription = 2;

    // For writing: the name is copied (31 characters at most); the value and
    // description are kept without being owned.
    VykC3dParameter(const char* name, int id, bool locked, const char* description, VykC3dArray* value);
    VykC3dParameter(const VykC3dParameter&) = delete;
    VykC3dParameter& operator=(const VykC3dParameter&) = delete;
    ~VykC3dParameter();

    // The record after its name length and id bytes; it owns its value and description.
    static VykC3dParameter* Read(VykC3dStream& stream, int nameLength, int id);
    int Write(VykC3dStream& stream) const;

    const char* GetName() const { return mName; }
    bool IsGroup() const { return mId < 0; }
    bool IsParameter() const { return mId > 0; }
    int GetGroupNumber() const { return mId < 0 ? -mId : mId; }
    bool IsLocked() const { return mLocked != 0; }
    VykC3dArray* GetValue() const { return mValue; }
    const char* GetDescription() const { return mDescription; }

private:
    VykC3dParameter() = default;
    void ReadDescription(VykC3dRecordReader& reader);
    // The first 31 characters of name.
    void SetName(const char* name);

    char mName[kMaxNameLength + 1] = {};
    int32_t mLocked = 0;
    int8_t mId = 0;
    VykC3dArray* mValue = nullptr;
    char* mDescription = nullptr;
    int32_t mFlags = 0;
};
