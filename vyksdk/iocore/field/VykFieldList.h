// The reader's view of one nesting level of a VYK file: for every field name
// of the level (a group) its instances in file order, and for every instance
// its values and the file offset of its nested block. Nested levels are parsed
// only when entered, each into a child list. Readers never fail loudly: an
// index out of range or a value of another kind gives the reader's empty
// result; a malformed array is told apart from an empty one.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykSet.h"

#include <cstddef>
#include <cstdint>

class VykChainedFile;
class VykFieldList;

// A decoded array: count elements at elements. An empty result has count 0 and
// a pointer to a zeroed element; a malformed array (its count contradicts its
// bytes) gives count 0 and null.
template <typename T>
struct VykFieldArray
{
    int32_t count;
    const T* elements;
};

// The binary value readers of VykFieldInstance for one value given by its
// payload (its code byte just before) and the bytes from there to the end of
// its value list: a value too short for the reader's width gives 0.
namespace VykBinaryValue {
uint8_t Byte(const uint8_t* payload, int64_t available);
uint16_t Short(const uint8_t* payload, int64_t available, bool bigEndian);
uint32_t Int(const uint8_t* payload, int64_t available, bool bigEndian);
uint64_t UInt64(const uint8_t* payload, int64_t available, bool bigEndian);
// Doubles and floats only (as GetDouble and GetFloat read them); 0 for any
// other value.
double Double(const uint8_t* payload, int64_t available, bool bigEndian);
float Float(const uint8_t* payload, int64_t available, bool bigEndian);
// A string value's stored text: where it starts and its length, cut at the
// end of the list; 0 (and no text) for an empty text or any other value.
int64_t StringText(const uint8_t* payload, int64_t available, bool bigEndian, const uint8_t** text);
// The text as GetString hands it out (a stored name/class pair as class,
// "::", name), terminated, in out: length + 3 bytes.
void ComposeString(const uint8_t* text, int64_t length, char* out);
} // namespace VykBinaryValue

// The values of one instance: tokens in an ASCII file, the value list as read
// from the file in a binary one.
class VykFieldValues
{
public:
    VykFieldValues() = default;
    VykFieldValues(const VykFieldValues&) = delete;
    VykFieldValues& operator=(const VykFieldValues&) = delete;
    ~VykFieldValues();

    // Takes a binary value list and indexes its values. Every value must start
    // and end inside the list and carry a known type code; false otherwise.
    // With ownsValues the list is freed with these values.
    bool SetBinaryValues(int32_t valueCount, int32_t valueListLength, uint8_t* values, bool bigEndian,
                         bool ownsValues);
    // Appends a copy of an ASCII value text; ignored once binary data is
    // held. array marks a "*N@offset" array value whose offset the level
    // reader checked; any other text is a plain value.
    void AddToken(const char* text, bool array = false);

    int32_t GetValueCount() const;
    // Binary: the code byte of value index; ASCII: 'a' for an array value
    // (as AddToken was told), else 'S'. 'S' out of range.
    char GetValueType(int32_t index) const;

    int64_t GetBlockOffset() const { return mBlockOffset; }
    void SetBlockOffset(int64_t offset) { mBlockOffset = offset; }
    // The end of the instance's record; a nested block must end within it.
    // 0 when unknown.
    int64_t GetBlockLimit() const { return mBlockLimit; }
    void SetBlockLimit(int64_t limit) { mBlockLimit = limit; }

    bool IsBinary() const { return mData != nullptr; }
    // The ASCII value text of index; null out of range or in binary data.
    const char* GetToken(int32_t index) const;
    // Binary: the payload of value index and the bytes from there to the end
    // of the list; null out of range.
    const uint8_t* GetPayload(int32_t index, int64_t* available) const;
    // A binary list whose values all have one fixed-size code (a list of
    // plain numbers): that code, and the bytes of each value, code included,
    // in stride; 0 for any other list.
    char GetUniformCode(int32_t* stride) const
    {
        *stride = mStride;
        return mStride > 0 ? static_cast<char>(mData[0]) : 0;
    }

    // The scratch block that holds the last decoded string, array or raw copy
    // handed out; replaced (and the old one freed) by every such read.
    void* ReplaceScratch(size_t size);
    // The same for a decoded string: a short text goes to a buffer held in
    // the values and a longer one to a held block large enough, written over
    // instead of replaced, since names and short texts are read by the
    // hundred thousand.
    char* StringScratch(size_t size);
    void* GetScratch() const { return mScratch; }

private:
    int32_t GetOffset(int32_t index) const;
    bool UsesOffsetTable() const { return mStride == 0 && (mValueCount > 8 || mValueListLength > 255); }

    // Each ASCII token's text follows a kind byte ('a' or 'S') in its block.
    VykArray<char*> mTokens;
    uint8_t* mData = nullptr;
    int32_t mValueCount = 0;
    // Payload offsets of values 1 and on: bytes held in place for short
    // lists, else a table of the allocation hooks.
    union {
        int32_t* table;
        uint8_t small[8];
    } mOffsets = {nullptr};
    bool mOwnsData = false;
    int32_t mValueListLength = 0;
    // The size of every value of a uniform list (see GetUniformCode), whose
    // offsets follow from it without a table; 0 otherwise.
    int32_t mStride = 0;
    int64_t mBlockOffset = 0;
    int64_t mBlockLimit = 0;
    void* mScratch = nullptr;
    size_t mScratchCapacity = 0;
    // Bytes of mScratch that StringScratch may reuse; 0 for any other block.
    size_t mStringScratchSize = 0;
    char mShortString[32];
};

// One instance of a field: its values and the cursor of the read interface.
class VykFieldInstance
{
public:
    VykFieldInstance() = default;
    VykFieldInstance(const VykFieldInstance&) = delete;
    VykFieldInstance& operator=(const VykFieldInstance&) = delete;
    ~VykFieldInstance() = default;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The value list, held in the instance (one block per record).
    VykFieldValues* GetValues() { return &mValues; }

    int32_t GetValueCursor() const { return mValueCursor; }
    void SetValueCursor(int32_t cursor) { mValueCursor = cursor; }

    int32_t GetValueCount() const { return mValues.GetValueCount(); }
    char GetValueType(int32_t index) const { return mValues.GetValueType(index); }
    int64_t GetBlockOffset() const { return mValues.GetBlockOffset(); }
    void SetBlockOffset(int64_t offset) { GetValues()->SetBlockOffset(offset); }
    void AddToken(const char* text, bool array = false) { GetValues()->AddToken(text, array); }

    // Scalar readers; binary values are byte-swapped when bigEndian. A reader
    // never reads past the end of the value list: a value too short for the
    // reader's width gives 0.
    char GetChar(int32_t index) const;
    uint8_t GetByte(int32_t index, bool bigEndian) const;
    uint16_t GetShort(int32_t index, bool bigEndian) const;
    uint32_t GetInt(int32_t index, bool bigEndian) const;
    int64_t GetInt64(int32_t index, bool bigEndian) const;
    uint64_t GetUInt64(int32_t index, bool bigEndian) const;
    // Magnitudes below the normal float range (binary exponent below -125)
    // give 0; NaN passes.
    float GetFloat(int32_t index, bool bigEndian) const;
    // Binary exponents below -1021 give 0; NaN passes.
    double GetDouble(int32_t index, bool bigEndian) const;
    // n values from first on, as GetInt and GetDouble give them one by one.
    void GetInts(int32_t first, int32_t n, bool bigEndian, int32_t* out) const;
    void GetDoubles(int32_t first, int32_t n, bool bigEndian, double* out) const;
    // tuples runs of components values from first on, as GetDouble gives
    // them, run t going to out[t * stride] on; with fill, the stride -
    // components doubles after each run take fill's values, else they are
    // left as they are. stride is at least components.
    void GetDoubleTuples(int32_t first, int32_t tuples, int32_t components, int32_t stride, bool bigEndian,
                         double* out, const double* fill = nullptr) const;
    // How many values from first on come before the first one of type stop
    // or 'a' (or the end).
    int32_t CountValuesBefore(int32_t first, char stop) const;
    // The text, valid until the next string, array or raw read of this
    // instance; "" for anything but a string. A stored name/class pair comes
    // back as class, "::", name.
    const char* GetString(int32_t index, bool bigEndian);
    // The bytes of a raw value and their count; null and 0 when there are none.
    const void* GetRaw(int32_t index, bool bigEndian, int32_t* length);

    VykFieldArray<int8_t> GetByteArray(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<uint8_t> GetUByteArray(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<bool> GetBoolArray(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<int16_t> GetShortArray(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<uint16_t> GetUShortArray(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<int32_t> GetIntArray(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<uint32_t> GetUIntArray(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<int64_t> GetInt64Array(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<uint64_t> GetUInt64Array(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<float> GetFloatArray(int32_t index, bool bigEndian, VykFieldList* list);
    VykFieldArray<double> GetDoubleArray(int32_t index, bool bigEndian, VykFieldList* list);
    // The element count of binary array value index for elementSize-byte
    // elements, known before any block is made for it: its header is sound
    // and its stored bytes can make that many elements. -1 for any other
    // value (an empty, malformed or ASCII one included).
    int32_t GetBinaryArrayCount(int32_t index, bool bigEndian, uint32_t elementSize);
    // Decodes that array straight into out (room for count elements, the
    // count GetBinaryArrayCount gave); false when its bytes do not make
    // exactly count elements, with out's contents undefined.
    bool DecodeBinaryArrayInto(int32_t index, bool bigEndian, uint32_t elementSize, void* out, int32_t count);

private:
    // The kinds of array element, for the one decoder of every array reader.
    enum class ElementKind { Int8, UInt8, Bool, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float, Double };

    template <typename T>
    VykFieldArray<T> GetArray(int32_t index, bool bigEndian, VykFieldList* list, ElementKind kind);
    // Decodes a binary array value: count elements of elementSize bytes,
    // null when the value is not an array, holds no element or is malformed.
    // A stored array that needs no change (no byte swap, aligned for
    // alignment, inPlace allowed) is handed out where the value list holds
    // it; any other goes to the scratch block. malformed tells an array whose
    // header contradicts its bytes (an unknown encoding, a count that is not
    // the byte length, a stream that does not inflate to exactly the count).
    uint8_t* DecodeBinaryArray(int32_t index, bool bigEndian, uint32_t elementSize, size_t alignment, bool inPlace,
                               int32_t* count, bool* malformed);
    // The header of a binary array value and where its stored bytes start.
    struct BinaryArray
    {
        uint32_t elements = 0;
        uint8_t encoding = 0;
        uint32_t length = 0;
    };
    // The stored bytes of array value index with at least one element when
    // its header is sound; null otherwise, malformed telling an array value
    // whose header contradicts its bytes. sizeUnchecked: the caller's block
    // already holds the stated size, so a large claim is not inflated to be
    // checked first (the decode into the block checks it).
    const uint8_t* ParseBinaryArray(int32_t index, bool bigEndian, uint32_t elementSize, BinaryArray* array,
                                    bool* malformed, bool sizeUnchecked = false);
    static bool DecodeBinaryArrayData(const uint8_t* data, const BinaryArray& array, uint32_t elementSize,
                                      bool bigEndian, void* out);
    // The ASCII form: the nested "*N" block of value index (through list).
    // False when the value is not such an array or its block does not hold
    // exactly N values; "*0" with an empty block is the empty array.
    bool DecodeAsciiArray(int32_t index, VykFieldList* list, ElementKind kind, int32_t* count);

    int32_t mValueCursor = 0;
    VykFieldValues mValues;
};

// All instances of one field name in one level.
class VykFieldGroup
{
public:
    VykFieldGroup() = default;
    VykFieldGroup(const VykFieldGroup&) = delete;
    VykFieldGroup& operator=(const VykFieldGroup&) = delete;
    ~VykFieldGroup() { Clear(); }

    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t GetInstanceCount() const { return mCount; }
    // Appends instance, an empty one constructed in storage of the list
    // that owns the group (which outlives the group), makes it the append
    // instance and returns its index.
    int32_t AddInstance(VykFieldInstance* instance);
    VykFieldInstance* GetAppendInstance() const { return GetInstance(mAppendIndex); }
    VykFieldInstance* GetInstance(int32_t index) const;
    int32_t GetReadIndex() const { return mReadIndex; }
    void SetReadIndex(int32_t index) { mReadIndex = index; }
    void NextInstance() { ++mReadIndex; }
    // Null when the read index is out of range.
    VykFieldInstance* GetReadInstance() const { return GetInstance(mReadIndex); }
    // Both indices back to 0.
    void ResetIndices();
    // Destroys every instance (their storage stays with the list).
    void Clear();

    // Keeps a copy of the name the group is made for, when it is short
    // enough to be held here; false (and no name) otherwise.
    bool HoldName(const char* name);
    // The held name; null when none is held.
    const char* GetName() const { return mNameHeld ? mName : nullptr; }
    // The held name's first character in lower case.
    char GetFirstLower() const { return mFirstLower; }
    // The group made after this one in its list; null for the last.
    VykFieldGroup* GetNextMade() const { return mNextMade; }
    void SetNextMade(VykFieldGroup* next) { mNextMade = next; }

private:
    // Most names occur once in a level: the first instance is held here,
    // the others in the array, which then allocates only for repeated names.
    VykFieldInstance* mFirst = nullptr;
    VykArray<VykFieldInstance*> mMore;
    int32_t mCount = 0;
    int32_t mAppendIndex = -1;
    int32_t mReadIndex = 0;
    VykFieldGroup* mNextMade = nullptr;
    // The group takes an instance's slot of its list: the rest of the slot
    // holds most field names, so a reader's look-up of a name in a small
    // level compares a few held names instead of searching a sorted set.
    bool mNameHeld = false;
    char mFirstLower = 0;
    char mName[85];
};

// The parsed fields of one level of a section, made when the section is opened
// or a block entered and destroyed when it is closed or left.
class VykFieldList
{
public:
    // Levels up to this size are read into one buffer; larger ones get one
    // heap block per value list.
    static constexpr int64_t kMaxLevelBuffer = 262144000;
    // The first text buffer of an ASCII list.
    static constexpr int64_t kAsciiBufferSize = 10240;
    // Value lists at least this long get their first array's elements
    // aligned in a level buffer the list owns, so that the array can be
    // handed out in place; the buffer has a few spare bytes for that.
    static constexpr int64_t kAlignedListLength = 4096;

    // A list of the level at startOffset of file (not owned). A binary list
    // given sharedBuffer (not owned) uses its sharedSize bytes for its value
    // lists; otherwise it allocates its own buffer when parsed. wide64 is 1
    // for 64-bit record header words.
    VykFieldList(VykChainedFile* file, int64_t startOffset, bool binary, bool bigEndian, int32_t wide64,
                 uint8_t* sharedBuffer = nullptr, int64_t sharedSize = 0);
    VykFieldList(const VykFieldList&) = delete;
    VykFieldList& operator=(const VykFieldList&) = delete;
    // Destroys the child list, frees an owned buffer, destroys every group.
    ~VykFieldList();

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Parses the level; false when it cannot be parsed (what was read so far
    // stays). A binary level is refused when any end offset, count or length
    // disagrees with the bytes that are really there; a level nested deeper
    // than any writer nests (VykFieldIOCore::kRecordLevels) is refused.
    bool ParseBlock();
    bool ParseBinaryBlock();
    // Reads the ASCII text of the level (nested blocks skipped) into groups.
    // False when the text is malformed: a quote left open at a line end, a
    // nested level without its closing "}", a block offset that is not the
    // level reader's own mark of the next "{" of this level. So every block
    // is named once, and always lies inside its level after its field.
    bool ParseAsciiBlock();
    // The list reads a nested ASCII level: it must start after a "{" and end
    // at its "}". Lists entered through OpenChildList are always nested.
    void SetAsciiNested(bool nested) { mAsciiNested = nested; }
    // The field text of the ASCII level, each nested block replaced by
    // " offset@"; valid until the list reads again. False when malformed.
    // The offsets of the marks, in order, are kept (GetAsciiMarks). A nested
    // level is read from the state its parent's reader had after the "{", so
    // it ends exactly where its parent saw it end.
    bool ReadAsciiText(char** text, int32_t* length);
    const VykArray<int64_t>& GetAsciiMarks() const { return mMarks; }
    // True when the first record at the start offset is named name (exact
    // comparison) and has nested records; the start offset then becomes that
    // block's and next receives where the level goes on (past a null record
    // that ends it).
    bool FindLeadingBlock(const char* name, int64_t* next);

    int32_t GetFieldCount() const { return mMadeCount; }
    // Fields by index are in the order of their names, compared without
    // regard to case. Null out of range.
    const char* GetFieldName(int32_t index);
    VykFieldGroup* GetGroupAt(int32_t index);
    // Names compare without regard to case; null and index -1 when absent.
    VykFieldGroup* FindGroup(const char* name, int32_t* index = nullptr);
    // The current group, by index or as found (null: none).
    void SetCurrentGroup(int32_t index)
    {
        mCurrentGroup = index;
        mCurrent = nullptr;
    }
    void SetCurrentGroup(VykFieldGroup* group)
    {
        mCurrentGroup = -1;
        mCurrent = group;
    }
    // Null when the current index is out of range.
    VykFieldGroup* GetCurrentGroup()
    {
        if (mCurrent)
            return mCurrent;
        return mRecent.group && mRecent.index == mCurrentGroup ? mRecent.group : GetGroupAt(mCurrentGroup);
    }
    // Finds or creates the group of name and adds a new instance to it.
    VykFieldGroup* AddFieldInstance(const char* name);
    // Destroys the child list; the first group current, every group's indices 0.
    void Rewind();

    // Creates the child list of the block at blockOffset (replacing any
    // child). A binary child shares the rest of this list's buffer when there
    // is one. limit (0: none) is the end of the record that holds the block:
    // the child's records must end within it.
    VykFieldList* OpenChildList(int64_t blockOffset, int64_t limit = 0);
    void CloseChildList();
    VykFieldList* GetChildList() const { return mChild; }
    VykFieldList* GetParentList() const { return mParent; }

    VykChainedFile* GetFile() const { return mFile; }
    int64_t GetStartOffset() const { return mStartOffset; }
    void SetStartOffset(int64_t offset) { mStartOffset = offset; }
    bool IsBinary() const { return mBinary; }
    bool IsBigEndian() const { return mBigEndian; }
    int32_t GetWide64() const { return mWide64; }
    // The end of the records this level may use; 0 when unbounded.
    void SetLevelLimit(int64_t limit) { mLevelLimit = limit; }
    // The bytes of the nested block from offset to limit (the end of the
    // record holding it, cut at the file's end) when this binary level was
    // parsed from bytes held in memory that hold them all; null otherwise.
    // Valid while the list lives.
    const uint8_t* GetHeldBlockBytes(int64_t offset, int64_t limit, int64_t* length) const;
    int32_t GetDepth() const { return mDepth; }

private:
    template <typename Word>
    bool ParseBinaryLevel();
    template <typename Word>
    bool FindLeadingBinaryBlock(const char* name, int64_t* next);
    // length bytes of buffer space for a value list: the next bytes of the
    // level buffer, or a heap block of their own (owned true).
    uint8_t* TakeValueSpace(int64_t length, bool* owned);
    // Reads the ASCII level text into the buffer; with firstBlockOnly it
    // stops after the first "{" of the level. False on malformed text.
    bool FillLineBuffer(bool firstBlockOnly);
    bool AppendText(const char* text, int64_t length);
    bool FindLeadingAsciiBlock(const char* name);
    void DestroyGroups();
    // An empty instance in the list's own storage: records are many and
    // small, so their instances are placed in blocks of many instead of
    // one allocation each. They stay until the groups are destroyed.
    VykFieldInstance* NewInstance();
    // An empty group in the same storage (a group fits in an instance's slot).
    VykFieldGroup* NewGroup();
    // The next free slot of the list's storage; null when none can be had.
    void* TakeSlot();

    // Looks name up among the held names of a few groups, without regard to
    // case. True when that answers (found set to the group or null), false
    // when the sorted set must be asked.
    bool FindMadeGroup(const char* name, VykFieldGroup** found);
    // Makes the sorted set of the names of every group made so far.
    void SortGroups();

    int32_t mCurrentGroup = 0;
    // The current group as found by name; null when it goes by index.
    VykFieldGroup* mCurrent = nullptr;
    // The groups in the order they were made (linked through the groups).
    VykFieldGroup* mFirstMade = nullptr;
    VykFieldGroup* mLastMade = nullptr;
    int32_t mMadeCount = 0;
    // Where the next look-up among the held names starts: after the group
    // found last, as readers mostly ask for fields in the order they stand.
    VykFieldGroup* mScanFrom = nullptr;
    // Whether every group holds its name.
    bool mNamesHeld = true;
    // The groups by name, made when first asked for by index (or when a
    // name is too long to be held): most levels are only read by name.
    // Once made, it holds every group.
    bool mSorted = false;
    VykCharPtrSet mGroups{20};
    // The group last found or added, its key (owned by mGroups) and index:
    // parsers and readers ask for one name many times in a row. Cleared when
    // a group is added (indices move) or the groups are destroyed.
    struct RecentGroup
    {
        const char* key = nullptr;
        int32_t index = -1;
        VykFieldGroup* group = nullptr;
    } mRecent;
    VykChainedFile* mFile = nullptr;
    int64_t mStartOffset = 0;
    bool mBinary = true;
    bool mBigEndian = false;
    int32_t mWide64 = 0;
    uint8_t* mBuffer = nullptr;
    bool mOwnsBuffer = false;
    int64_t mBufferSize = 0;
    int64_t mReadPosition = 0;
    // Bytes skipped in an owned level buffer to align value lists, and the
    // spare bytes allocated for that beyond mBufferSize.
    int64_t mPadding = 0;
    int64_t mSpare = 0;
    // ASCII state: text in the buffer, and whether the closing "}" was met.
    int64_t mTextLength = 0;
    bool mEndOfLevel = false;
    bool mAsciiNested = false;
    // The offsets of the " offset@" marks the level reader wrote, in order.
    VykArray<int64_t> mMarks;
    int64_t mLevelLimit = 0;
    // The file's size when the level was parsed (0: unknown), which the
    // levels nested in it take over, and the file's bytes when they are in
    // memory in place (known once the level was parsed).
    int64_t mFileSize = 0;
    const uint8_t* mFileBytes = nullptr;
    bool mFileBytesKnown = false;
    // A small binary level's bytes from mCopyBase on, read in one piece
    // when it was parsed; the levels nested in it are parsed from them.
    uint8_t* mCopy = nullptr;
    int64_t mCopyBase = 0;
    int64_t mCopyLength = 0;
    // The bytes the level was parsed from, when held in memory (the file in
    // place or a copy), from file offset mHeldBase on.
    const uint8_t* mHeld = nullptr;
    int64_t mHeldBase = 0;
    int64_t mHeldLength = 0;
    // 0 for a section's top level; a child is one deeper than its parent.
    int32_t mDepth = 0;
    VykFieldList* mChild = nullptr;
    VykFieldList* mParent = nullptr;
    // Blocks of instance storage, each led by the address of the one made
    // before it (the last one made here); how many there are, the next free
    // slot of the last one and how many are left there.
    void* mLastInstanceBlock = nullptr;
    int32_t mInstanceBlockCount = 0;
    void* mNextInstanceSlot = nullptr;
    int32_t mInstanceSlotsLeft = 0;
};
