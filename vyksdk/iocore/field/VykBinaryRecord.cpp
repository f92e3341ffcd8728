#include "vyksdk/iocore/field/VykBinaryRecord.h"

#include "vyksdk/iocore/field/VykBinaryBlockView.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykCompression.h"
#include "vyksdk/iocore/field/VykFieldIOCore.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/iocore/field/VykFieldWriteValues.h"
#include "vyksdk/iocore/field/VykMemoryFile.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <typeinfo>

namespace vyk_binary_record_detail {

constexpr const char* kFieldNotOpened = "Write field error : Field not opened";
constexpr const char* kNullValue = "Write field error : NULL value";
constexpr int64_t kMaxNameLength = 255;
// Payloads of split strings up to this size are built on the stack.
constexpr size_t kStackStringBuffer = 16384;

// The first "::" of the textLength bytes of text (which hold no NUL); null
// when there is none.
const char* FindScopeSeparator(const char* text, size_t textLength)
{
    const char* end = text + textLength;
    for (const char* at = text; end - at >= 2;) {
        const auto* colon = static_cast<const char*>(std::memchr(at, ':', static_cast<size_t>(end - at - 1)));
        if (!colon)
            return nullptr;
        if (colon[1] == ':')
            return colon;
        at = colon + 1;
    }
    return nullptr;
}

} // namespace vyk_binary_record_detail

void VykEncodeStringPayload(const char* text, size_t textLength, uint8_t* payload)
{
    using vyk_binary_record_detail::FindScopeSeparator;
    const char* split = FindScopeSeparator(text, textLength);
    if (split) {
        const size_t classLength = static_cast<size_t>(split - text);
        const size_t nameLength = textLength - classLength - 2;
        std::memcpy(payload + 4, split + 2, nameLength);
        payload[4 + nameLength] = 0x00;
        payload[5 + nameLength] = 0x01;
        std::memcpy(payload + 6 + nameLength, text, classLength);
    } else {
        std::memcpy(payload + 4, text, textLength);
    }
    VykStoreU32LE(payload, static_cast<uint32_t>(textLength));
}

namespace vyk_binary_record_detail {

// The three header words of a record, little-endian, width bytes each.
void StoreHeaderWords(uint8_t* out, int width, uint64_t endOffset, uint64_t valueCount, uint64_t valueListLength)
{
    const uint64_t words[3] = {endOffset, valueCount, valueListLength};
    for (int i = 0; i < 3; ++i) {
        if (width == 8)
            VykStoreU64LE(out + 8 * i, words[i]);
        else
            VykStoreU32LE(out + 4 * i, static_cast<uint32_t>(words[i]));
    }
}

// The size of a record header with words of width bytes and its name-length byte.
constexpr int64_t HeaderSize(int width)
{
    return 3 * static_cast<int64_t>(width) + 1;
}

// A header word of the file's width and byte order at the current position.
template <typename Word, typename File>
bool ReadWord(File* file, bool bigEndian, uint64_t* out)
{
    uint8_t bytes[sizeof(Word)];
    if (file->Read(bytes, sizeof(Word)) != sizeof(Word))
        return false;
    *out = sizeof(Word) == 8 ? VykLoadU64(bytes, bigEndian) : VykLoadU32(bytes, bigEndian);
    return true;
}

// One record header: the three words and the name (NUL-terminated).
struct RecordHeader {
    uint64_t endOffset = 0;
    uint64_t valueCount = 0;
    uint64_t valueListLength = 0;
    uint8_t nameLength = 0;
    char name[256] = {};
};

template <typename Word, typename File>
bool ReadRecordHeader(File* file, bool bigEndian, RecordHeader* header)
{
    // The three words and the name length in one read.
    constexpr size_t kFixed = 3 * sizeof(Word) + 1;
    uint8_t bytes[kFixed];
    if (file->Read(bytes, kFixed) != kFixed)
        return false;
    const auto word = [&](int i) {
        const uint8_t* at = bytes + i * sizeof(Word);
        return sizeof(Word) == 8 ? VykLoadU64(at, bigEndian) : uint64_t{VykLoadU32(at, bigEndian)};
    };
    header->endOffset = word(0);
    header->valueCount = word(1);
    header->valueListLength = word(2);
    header->nameLength = bytes[kFixed - 1];
    if (header->nameLength != 0 && file->Read(header->name, header->nameLength) != header->nameLength)
        return false;
    header->name[header->nameLength] = '\0';
    return true;
}

// The file's size when it reports one, else 0.
int64_t KnownSize(VykChainedFile* file)
{
    const int64_t size = file->GetSize();
    return size > 0 ? size : 0;
}

// The bytes of a file that is a plain chain over a read-only memory view,
// whose value lists can then be used in place rather than copied; null for
// any other file: a layer that decrypts or checks what it reads must see
// every byte, and a growable block may move or change under the lists.
const uint8_t* BytesInPlace(VykChainedFile* file, int64_t size)
{
    if (!file || size <= 0 || typeid(*file) != typeid(VykChainedFile) || file->GetInner())
        return nullptr;
    VykMemoryFile* memory = dynamic_cast<VykMemoryFile*>(file->GetBackend());
    if (!memory || memory->GetSize() != size)
        return nullptr;
    return memory->GetBytes();
}

// The file a level's records are read from: the file itself, through its
// reads and seeks, or a copy of its bytes from offset base on, read and
// sought in memory with no call through the file's layers per record. On
// the bytes, a seek stops at their end and a read gives what is left, as
// the memory file does at its end; the parse below never reads beyond the
// end of a copy that stops before the file's.
class LevelRecordSource
{
public:
    explicit LevelRecordSource(VykChainedFile* file) : mFile(file) {}
    // Leaves the file where reading through it would have.
    ~LevelRecordSource()
    {
        if (mBytes)
            mFile->Seek(mBase + static_cast<int64_t>(mPosition), 0);
    }
    LevelRecordSource(const LevelRecordSource&) = delete;
    LevelRecordSource& operator=(const LevelRecordSource&) = delete;

    void UseBytes(const uint8_t* bytes, int64_t base, int64_t length)
    {
        mBytes = bytes;
        mBase = base;
        mSize = static_cast<uint64_t>(length);
        mPosition = 0;
    }
    bool Seek(int64_t offset, int origin)
    {
        if (!mBytes)
            return mFile->Seek(offset, origin);
        const uint64_t target = static_cast<uint64_t>(offset - mBase);
        mPosition = target > mSize ? mSize : target;
        return true;
    }
    int64_t Tell() { return mBytes ? mBase + static_cast<int64_t>(mPosition) : mFile->Tell(); }
    size_t Read(void* buffer, size_t size)
    {
        if (!mBytes)
            return mFile->Read(buffer, size);
        const uint64_t left = mSize - mPosition;
        const size_t n = size < left ? size : static_cast<size_t>(left);
        if (n) {
            std::memcpy(buffer, mBytes + mPosition, n);
            mPosition += n;
        }
        return n;
    }

private:
    VykChainedFile* mFile;
    const uint8_t* mBytes = nullptr;
    int64_t mBase = 0;
    uint64_t mSize = 0;
    uint64_t mPosition = 0;
};

// Levels whose bytes (up to the end of the record holding them, and a
// longest name past it) fit in this many are read from the file in one
// piece: a block of properties is hundreds of small records.
constexpr int64_t kLevelCopyLimit = 65536;

// The block a thread keeps for compressed arrays between calls; larger
// arrays get a block of their own. It outlives any allocation hooks
// installed meanwhile, so it uses the run-time allocator.
constexpr size_t kKeptHeldBytes = size_t{8} << 20;

struct ThreadHeldBlock
{
    ThreadHeldBlock() = default;
    ThreadHeldBlock(const ThreadHeldBlock&) = delete;
    ThreadHeldBlock& operator=(const ThreadHeldBlock&) = delete;
    ~ThreadHeldBlock() { VykRuntimeFree(bytes); }

    uint8_t* bytes = nullptr;
    size_t size = 0;
};

thread_local ThreadHeldBlock tHeldBlock;

// A compressed array held until its length is known, so that its header is
// written once with that length instead of being rewritten by a seek back
// over the file.
class HeldArraySink : public VykCompressionSink
{
public:
    HeldArraySink() = default;
    HeldArraySink(const HeldArraySink&) = delete;
    HeldArraySink& operator=(const HeldArraySink&) = delete;
    ~HeldArraySink() override { VykFree(mOwned); }

    int32_t Write(const void* data, uint32_t length) override
    {
        if (!data || length > static_cast<uint32_t>(INT32_MAX) || !Reserve(mLength + length, true))
            return 0;
        std::memcpy(mBytes + mLength, data, length);
        mLength += length;
        return static_cast<int32_t>(length);
    }
    uint8_t* ReserveDirect(size_t capacity) override
    {
        mLength = 0;
        return Reserve(capacity, false) ? mBytes : nullptr;
    }
    bool CommitDirect(size_t length) override
    {
        if (length > mCapacity)
            return false;
        mLength = length;
        return true;
    }
    const uint8_t* GetBytes() const { return mBytes; }
    size_t GetLength() const { return mLength; }

private:
    // Room for capacity bytes, the held ones kept when keep is set.
    bool Reserve(size_t capacity, bool keep)
    {
        if (capacity <= mCapacity)
            return true;
        // Appends grow by half again, so that a stream taken piece by piece
        // is not copied once per piece.
        if (keep && capacity < mCapacity + mCapacity / 2)
            capacity = mCapacity + mCapacity / 2;
        uint8_t* block = nullptr;
        if (capacity <= kKeptHeldBytes && !mOwned) {
            if (capacity > tHeldBlock.size) {
                uint8_t* grown = static_cast<uint8_t*>(VykRuntimeMalloc(capacity));
                if (!grown)
                    return false;
                if (keep && mLength > 0)
                    std::memcpy(grown, tHeldBlock.bytes, mLength);
                VykRuntimeFree(tHeldBlock.bytes);
                tHeldBlock.bytes = grown;
                tHeldBlock.size = capacity;
            }
            block = tHeldBlock.bytes;
            capacity = tHeldBlock.size;
        } else {
            block = static_cast<uint8_t*>(VykMalloc(capacity));
            if (keep && mLength > 0)
                std::memcpy(block, mBytes, mLength);
            VykFree(mOwned);
            mOwned = block;
        }
        mBytes = block;
        mCapacity = capacity;
        return true;
    }

    uint8_t* mBytes = nullptr;
    uint8_t* mOwned = nullptr;
    size_t mCapacity = 0;
    size_t mLength = 0;
};

// The bytes of a value of a fixed-size code, code included; 0 for any other code.
int32_t FixedValueSize(char code)
{
    switch (code) {
    case VykValueCode::kChar:
    case VykValueCode::kInt8: return 2;
    case VykValueCode::kInt16: return 3;
    case VykValueCode::kInt32:
    case VykValueCode::kFloat: return 5;
    case VykValueCode::kInt64:
    case VykValueCode::kDouble: return 9;
    default: return 0;
    }
}

} // namespace vyk_binary_record_detail

VykBinaryValueList::~VykBinaryValueList()
{
    if (mBytes != mInline)
        VykFree(mBytes);
}

void VykBinaryValueList::Grow(size_t length)
{
    size_t capacity = mCapacity * 2;
    if (capacity - mLength < length)
        capacity = mLength + length;
    auto* bytes = static_cast<uint8_t*>(VykMalloc(capacity));
    std::memcpy(bytes, mBytes, mLength);
    if (mBytes != mInline)
        VykFree(mBytes);
    mBytes = bytes;
    mCapacity = capacity;
}

uint32_t VykArrayElementSize(char code)
{
    switch (code) {
    case VykValueCode::kBoolArray:
    case VykValueCode::kInt8Array:
        return 1;
    case VykValueCode::kInt16Array:
        return 2;
    case VykValueCode::kInt32Array:
    case VykValueCode::kFloatArray:
        return 4;
    case VykValueCode::kInt64Array:
    case VykValueCode::kDoubleArray:
        return 8;
    default:
        return 0;
    }
}

int64_t VykBinaryValueSize(const uint8_t* value, int64_t available, bool bigEndian)
{
    if (!value || available < 1)
        return -1;
    int64_t size = vyk_binary_record_detail::FixedValueSize(static_cast<char>(value[0]));
    if (size > 0)
        return size <= available ? size : -1;
    switch (static_cast<char>(value[0])) {
    case VykValueCode::kString:
    case VykValueCode::kRaw:
        if (available < 5)
            return -1;
        size = 5 + static_cast<int64_t>(VykLoadU32(value + 1, bigEndian));
        break;
    default:
        if (VykArrayElementSize(static_cast<char>(value[0])) == 0)
            return -1;
        if (available < 1 + kVykArrayHeaderSize)
            return -1;
        size = 1 + kVykArrayHeaderSize + static_cast<int64_t>(VykLoadU32(value + 9, bigEndian));
        break;
    }
    return size <= available ? size : -1;
}

// ---- Encoder ----

bool VykBinaryRecordWriter::CanWrite() const
{
    return mCore.status && mCore.status->GetCode() == 0 && mCore.file && mCore.file->IsOpen();
}

bool VykBinaryRecordWriter::RequireOpenField()
{
    if (mCore.openFieldValues != 0)
        return true;
    mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "%s", vyk_binary_record_detail::kFieldNotOpened);
    return false;
}

void VykBinaryRecordWriter::CheckFileError(const char* message)
{
    if (mCore.status->GetCode() != 0 || mCore.file->GetError() == 0)
        return;
    if (message)
        mCore.status->SetCodeMessage(VykStatus::UnknownError, "%s", message);
    else
        mCore.status->SetCode(VykStatus::UnknownError);
}

bool VykBinaryRecordWriter::AccountValue(int64_t size)
{
    const uint32_t level = mCore.recordDepth;
    const uint64_t length = mCore.GetRecordValueListLength(level);
    // The reader takes value lists of up to 2^31 - 1 bytes; a longer one
    // could not be read back.
    if (size < 0 || static_cast<int64_t>(length) > kVykMaxValueListLength - size) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Value list too long");
        return false;
    }
    mCore.SetRecordValueCount(level, mCore.GetRecordValueCount(level) + 1);
    mCore.SetRecordValueListLength(level, length + static_cast<uint64_t>(size));
    return true;
}

void VykBinaryRecordWriter::WriteValue(char code, const void* payload, size_t length, const char* errorMessage)
{
    if (!CanWrite())
        return;
    if (!RequireOpenField())
        return;
    if (!AccountValue(static_cast<int64_t>(length) + 1))
        return;
    bool written = mCore.file->Write(&code, 1) == 1;
    written = written && mCore.file->Write(payload, length) == length;
    ++mCore.openFieldValues;
    if (!written)
        mCore.status->SetCodeMessage(VykStatus::UnknownError, "%s",
                                     errorMessage ? errorMessage : VykStatus::GetStandardMessage(1));
    CheckFileError(errorMessage);
}

template <typename Store>
void VykBinaryRecordWriter::WriteValueRun(char code, size_t width, int32_t n, const char* errorMessage, Store store)
{
    constexpr int32_t kRunValues = 1024;
    uint8_t run[kRunValues * 9];
    const int64_t size = static_cast<int64_t>(width) + 1;
    for (int32_t done = 0; done < n;) {
        if (!CanWrite() || !RequireOpenField())
            return;
        const uint32_t level = mCore.recordDepth;
        const uint64_t length = mCore.GetRecordValueListLength(level);
        // As many values as the value list may still take; at none the
        // single-value check sets its error.
        const int64_t room = kVykMaxValueListLength - static_cast<int64_t>(length);
        int64_t count = room > 0 ? room / size : 0;
        count = std::min<int64_t>({count, n - done, kRunValues});
        if (count == 0) {
            AccountValue(size);
            return;
        }
        for (int64_t i = 0; i < count; ++i) {
            uint8_t* value = run + i * size;
            value[0] = static_cast<uint8_t>(code);
            store(value + 1, done + static_cast<int32_t>(i));
        }
        mCore.SetRecordValueCount(level, mCore.GetRecordValueCount(level) + static_cast<uint64_t>(count));
        mCore.SetRecordValueListLength(level, length + static_cast<uint64_t>(count * size));
        mCore.openFieldValues += static_cast<int32_t>(count);
        const size_t bytes = static_cast<size_t>(count * size);
        if (mCore.file->Write(run, bytes) != bytes)
            mCore.status->SetCodeMessage(VykStatus::UnknownError, "%s",
                                         errorMessage ? errorMessage : VykStatus::GetStandardMessage(1));
        CheckFileError(errorMessage);
        done += static_cast<int32_t>(count);
    }
}

void VykBinaryRecordWriter::WriteDoubles(const double* values, int32_t n)
{
    WriteValueRun(VykValueCode::kDouble, 8, n, nullptr, [values](uint8_t* bytes, int32_t i) {
        uint64_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof(bits));
        VykStoreU64LE(bytes, bits);
    });
}

void VykBinaryRecordWriter::WriteDoubleTuples(const double* values, int32_t tuples, int32_t components,
                                              int32_t stride)
{
    if (tuples <= 0 || components <= 0 || stride < components ||
        static_cast<int64_t>(tuples) * components > INT32_MAX)
        return;
    // The run asks for its values in order, so a cursor (held in the
    // store itself, where no stored byte can alias it) walks the tuples
    // without a division per value.
    WriteValueRun(VykValueCode::kDouble, 8, tuples * components, nullptr,
                  [tuple = values, component = int32_t{0}, components, stride](uint8_t* bytes, int32_t) mutable {
                      uint64_t bits = 0;
                      std::memcpy(&bits, &tuple[component], sizeof(bits));
                      VykStoreU64LE(bytes, bits);
                      if (++component == components) {
                          component = 0;
                          tuple += stride;
                      }
                  });
}

void VykBinaryRecordWriter::WriteInt32s(const int32_t* values, int32_t n)
{
    WriteValueRun(VykValueCode::kInt32, 4, n, "Write error", [values](uint8_t* bytes, int32_t i) {
        VykStoreU32LE(bytes, static_cast<uint32_t>(values[i]));
    });
}

void VykBinaryRecordWriter::PatchRecordHeader(int64_t endOffset)
{
    if (!CanWrite())
        return;
    const uint32_t level = mCore.recordDepth;
    const uint64_t start = mCore.GetRecordStart(level);
    if (start == 0)
        return;
    // Offsets beyond 4 GiB cannot be held in 32-bit words: the file would
    // be unreadable.
    if (endOffset < 0 || (mCore.GetRecordWordWidth() == 4 && static_cast<uint64_t>(endOffset) > UINT32_MAX)) {
        mCore.status->SetCodeMessage(VykStatus::UnknownError, "Write error : file too large for 32-bit records");
        return;
    }
    mCore.SetRecordEndOffset(level, static_cast<uint64_t>(endOffset));
    const int width = mCore.GetRecordWordWidth();
    uint8_t header[24];
    vyk_binary_record_detail::StoreHeaderWords(header, width, static_cast<uint64_t>(endOffset),
                                               mCore.GetRecordValueCount(level), mCore.GetRecordValueListLength(level));
    const size_t size = static_cast<size_t>(3 * width);
    // A header still in the write-behind buffer is written there in place.
    if (mCore.file->OverwritePending(static_cast<int64_t>(start), header, size))
        return;
    const int64_t resume = mCore.file->Tell();
    bool written = mCore.file->Seek(static_cast<int64_t>(start), 0);
    written = written && mCore.file->Write(header, size) == size;
    written = mCore.file->Seek(resume, 0) && written;
    if (!written)
        mCore.status->SetCode(VykStatus::UnknownError);
}

void VykBinaryRecordWriter::BeginField(const char* name)
{
    if (!CanWrite())
        return;
    if (!name)
        name = "";
    int64_t nameLength = static_cast<int64_t>(std::strlen(name));
    // The surrounding quotes of a quoted name are dropped.
    if (name[0] == '"') {
        ++name;
        nameLength = nameLength >= 2 ? nameLength - 2 : 0;
    }
    if (nameLength > vyk_binary_record_detail::kMaxNameLength) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Field name too long");
        return;
    }
    if (mCore.openFieldValues != 0)
        mCore.status->SetCodeMessage(VykStatus::UnknownError, "Begin Field error: last field not closed");
    mCore.openFieldValues = 1;

    const int64_t position = mCore.file->Tell();
    const uint32_t level = mCore.recordDepth;
    // Forced through: the status may have been set just above.
    if (mCore.GetRecordStart(level) != 0 && mCore.status->GetCode() == 0)
        PatchRecordHeader(position);
    mCore.SetRecordStart(level, static_cast<uint64_t>(position));
    mCore.SetRecordEndOffset(level, 0);
    mCore.SetRecordValueCount(level, 0);
    mCore.SetRecordValueListLength(level, 0);
    // The zero header words, the name length and the name in one write.
    const int width = mCore.GetRecordWordWidth();
    uint8_t record[3 * 8 + 1 + vyk_binary_record_detail::kMaxNameLength];
    const size_t words = static_cast<size_t>(3 * width);
    std::memset(record, 0, words);
    record[words] = static_cast<uint8_t>(nameLength);
    std::memcpy(record + words + 1, name, static_cast<size_t>(nameLength));
    const size_t size = words + 1 + static_cast<size_t>(nameLength);
    const bool written = mCore.file->Write(record, size) == size;
    if (!written && mCore.status->GetCode() == 0)
        mCore.status->SetCode(VykStatus::UnknownError);
    CheckFileError(nullptr);
}

namespace vyk_binary_record_detail {

// The bytes of one gathered value, code included; 0 for a value that has to
// go through the value writers (a null text, a time).
size_t LeafValueSize(const VykFieldWriteValues::Value& value)
{
    switch (value.kind) {
    case VykFieldWriteValues::Kind::Char: return 2;
    case VykFieldWriteValues::Kind::Float: return 5;
    case VykFieldWriteValues::Kind::Double: return 9;
    case VykFieldWriteValues::Kind::String: return value.text ? 5 + std::strlen(value.text) : 0;
    case VykFieldWriteValues::Kind::Integer:
        switch (value.code) {
        case VykValueCode::kInt8: return 2;
        case VykValueCode::kInt16: return 3;
        case VykValueCode::kInt32: return 5;
        case VykValueCode::kInt64: return 9;
        default: return 0;
        }
    case VykFieldWriteValues::Kind::Time: return 0;
    }
    return 0;
}

// Encodes a value LeafValueSize measured; the bytes written.
size_t EncodeLeafValue(const VykFieldWriteValues::Value& value, size_t size, uint8_t* out)
{
    uint8_t* payload = out + 1;
    switch (value.kind) {
    case VykFieldWriteValues::Kind::Char:
        out[0] = static_cast<uint8_t>(VykValueCode::kChar);
        payload[0] = static_cast<uint8_t>(value.character);
        break;
    case VykFieldWriteValues::Kind::Float: {
        out[0] = static_cast<uint8_t>(VykValueCode::kFloat);
        uint32_t bits = 0;
        std::memcpy(&bits, &value.single, sizeof(bits));
        VykStoreU32LE(payload, bits);
        break;
    }
    case VykFieldWriteValues::Kind::Double: {
        out[0] = static_cast<uint8_t>(VykValueCode::kDouble);
        uint64_t bits = 0;
        std::memcpy(&bits, &value.number, sizeof(bits));
        VykStoreU64LE(payload, bits);
        break;
    }
    case VykFieldWriteValues::Kind::String:
        out[0] = static_cast<uint8_t>(VykValueCode::kString);
        VykEncodeStringPayload(value.text, size - 5, payload);
        break;
    case VykFieldWriteValues::Kind::Integer: {
        out[0] = static_cast<uint8_t>(value.code);
        uint8_t bytes[8];
        VykStoreU64LE(bytes, value.integer);
        std::memcpy(payload, bytes, size - 1);
        break;
    }
    case VykFieldWriteValues::Kind::Time: break;
    }
    return size;
}

// Records up to this size are built on the stack.
constexpr size_t kStackLeafBuffer = 1024;
// The sizes of this many values are kept between measuring and encoding.
constexpr int32_t kMeasuredLeafValues = 32;

} // namespace vyk_binary_record_detail

bool VykBinaryRecordWriter::WriteLeafField(const char* name, const VykFieldWriteValues& values)
{
    namespace detail = vyk_binary_record_detail;
    if (!CanWrite())
        return true;
    if (mCore.openFieldValues != 0 || values.HasTime())
        return false;
    if (!name)
        name = "";
    size_t nameLength = std::strlen(name);
    if (name[0] == '"') {
        ++name;
        nameLength = nameLength >= 2 ? nameLength - 2 : 0;
    }
    if (nameLength > static_cast<size_t>(detail::kMaxNameLength))
        return false;
    const int32_t count = values.GetCount();
    size_t sizes[detail::kMeasuredLeafValues];
    uint64_t valueListLength = 0;
    for (int32_t i = 0; i < count; ++i) {
        const size_t size = detail::LeafValueSize(values.Get(i));
        if (size == 0)
            return false;
        if (i < detail::kMeasuredLeafValues)
            sizes[i] = size;
        valueListLength += size;
    }
    if (valueListLength > static_cast<uint64_t>(kVykMaxValueListLength))
        return false;
    const int width = mCore.GetRecordWordWidth();
    const int64_t position = mCore.file->Tell();
    const uint64_t recordLength = static_cast<uint64_t>(detail::HeaderSize(width)) + nameLength + valueListLength;
    const uint64_t endOffset = static_cast<uint64_t>(position) + recordLength;
    if (position < 0 || (width == 4 && endOffset > UINT32_MAX))
        return false;

    // The record begun last at this level ends here.
    const uint32_t level = mCore.recordDepth;
    if (mCore.GetRecordStart(level) != 0) {
        PatchRecordHeader(position);
        if (mCore.status->GetCode() != 0)
            return true;
    }
    uint8_t local[detail::kStackLeafBuffer];
    uint8_t* heap = nullptr;
    uint8_t* record = local;
    if (recordLength > sizeof(local))
        record = heap = static_cast<uint8_t*>(VykMalloc(static_cast<size_t>(recordLength)));
    detail::StoreHeaderWords(record, width, endOffset, static_cast<uint64_t>(count), valueListLength);
    size_t at = static_cast<size_t>(3 * width);
    record[at++] = static_cast<uint8_t>(nameLength);
    std::memcpy(record + at, name, nameLength);
    at += nameLength;
    for (int32_t i = 0; i < count; ++i) {
        const VykFieldWriteValues::Value& value = values.Get(i);
        const size_t size = i < detail::kMeasuredLeafValues ? sizes[i] : detail::LeafValueSize(value);
        at += detail::EncodeLeafValue(value, size, record + at);
    }
    const bool written = mCore.file->Write(record, at) == at;
    VykFree(heap);
    // Complete: nothing of it is left to patch.
    mCore.SetRecordStart(level, 0);
    mCore.SetRecordEndOffset(level, endOffset);
    mCore.SetRecordValueCount(level, static_cast<uint64_t>(count));
    mCore.SetRecordValueListLength(level, valueListLength);
    if (!written)
        mCore.status->SetCode(VykStatus::UnknownError);
    CheckFileError(nullptr);
    return true;
}

void VykBinaryRecordRun::EndRecord()
{
    const uint64_t valueCount = GetCount() - mCountBefore;
    const uint64_t valueListLength = GetLength() - mValuesStart;
    if (valueListLength > static_cast<uint64_t>(kVykMaxValueListLength))
        mOverlong = true;
    vyk_binary_record_detail::StoreHeaderWords(GetMutableBytes() + mRecordStart, mWidth, GetLength(), valueCount,
                                               valueListLength);
    mLastValueCount = valueCount;
    mLastValueListLength = valueListLength;
    ++mRecordCount;
}

void VykBinaryRecordWriter::WriteRecordRun(VykBinaryRecordRun& run)
{
    if (run.GetRecordCount() == 0 || !CanWrite()) {
        run.Reset(run.GetWidth());
        return;
    }
    const int width = mCore.GetRecordWordWidth();
    const uint64_t length = run.GetLength();
    const int64_t position = mCore.file->Tell();
    // What the records would meet written one by one.
    const char* error = nullptr;
    if (mCore.openFieldValues != 0)
        error = "Begin Field error: last field not closed";
    else if (run.IsOverlong())
        error = "Write field error : Value list too long";
    else if (position < 0 || width != run.GetWidth() || (width == 4 && position + length > UINT32_MAX))
        error = "Write error : file too large for 32-bit records";
    if (error) {
        mCore.status->SetCodeMessage(VykStatus::UnknownError, "%s", error);
        run.Reset(run.GetWidth());
        return;
    }
    const uint32_t level = mCore.recordDepth;
    if (mCore.GetRecordStart(level) != 0) {
        PatchRecordHeader(position);
        if (mCore.status->GetCode() != 0) {
            run.Reset(run.GetWidth());
            return;
        }
    }
    // Each end offset becomes the file's; it is also where the next record starts.
    uint8_t* bytes = run.GetMutableBytes();
    for (uint64_t at = 0; at < length;) {
        const uint64_t end = width == 8 ? VykLoadU64(bytes + at, false) : VykLoadU32(bytes + at, false);
        if (width == 8)
            VykStoreU64LE(bytes + at, static_cast<uint64_t>(position) + end);
        else
            VykStoreU32LE(bytes + at, static_cast<uint32_t>(static_cast<uint64_t>(position) + end));
        at = end;
    }
    const bool written = mCore.file->Write(bytes, static_cast<size_t>(length)) == length;
    mCore.SetRecordStart(level, 0);
    mCore.SetRecordEndOffset(level, static_cast<uint64_t>(position) + length);
    mCore.SetRecordValueCount(level, run.GetLastValueCount());
    mCore.SetRecordValueListLength(level, run.GetLastValueListLength());
    run.Reset(run.GetWidth());
    if (!written)
        mCore.status->SetCode(VykStatus::UnknownError);
    CheckFileError(nullptr);
}

void VykBinaryRecordWriter::EndField()
{
    if (!CanWrite())
        return;
    mCore.openFieldValues = 0;
}

void VykBinaryRecordWriter::BeginBlock()
{
    if (!CanWrite())
        return;
    if (mCore.recordDepth + 1 >= VykFieldIOCore::kRecordLevels) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Too many nested blocks");
        return;
    }
    RequireOpenField();
    mCore.openFieldValues = 0;
    ++mCore.recordDepth;
    mCore.SetRecordStart(mCore.recordDepth, 0);
    ++mCore.blockDepth;
}

void VykBinaryRecordWriter::EndBlock()
{
    if (!CanWrite())
        return;
    // The top level is closed by the field IO object, never by a block end.
    if (mCore.recordDepth == 0) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : No block open");
        return;
    }
    WriteNullRecord();
    --mCore.recordDepth;
    --mCore.blockDepth;
}

void VykBinaryRecordWriter::WriteNullRecord()
{
    if (!CanWrite())
        return;
    const int64_t position = mCore.file->Tell();
    PatchRecordHeader(position);
    if (mCore.status->GetCode() != 0)
        return;
    const uint32_t level = mCore.recordDepth;
    mCore.SetRecordStart(level, static_cast<uint64_t>(position));
    mCore.SetRecordEndOffset(level, 0);
    mCore.SetRecordValueCount(level, 0);
    mCore.SetRecordValueListLength(level, 0);
    const uint8_t zeros[25] = {};
    const size_t size = static_cast<size_t>(vyk_binary_record_detail::HeaderSize(mCore.GetRecordWordWidth()));
    if (mCore.file->Write(zeros, size) != size)
        mCore.status->SetCode(VykStatus::UnknownError);
    CheckFileError(nullptr);
}

void VykBinaryRecordWriter::WriteChar(char value)
{
    WriteValue(VykValueCode::kChar, &value, 1, nullptr);
}

void VykBinaryRecordWriter::WriteScalar(uint64_t value, char code)
{
    size_t width = 0;
    switch (code) {
    case VykValueCode::kInt8:
        width = 1;
        break;
    case VykValueCode::kInt16:
        width = 2;
        break;
    case VykValueCode::kInt32:
        width = 4;
        break;
    case VykValueCode::kInt64:
        width = 8;
        break;
    default:
        if (CanWrite())
            mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Unknown value type");
        return;
    }
    uint8_t bytes[8];
    VykStoreU64LE(bytes, value);
    WriteValue(code, bytes, width, "Write error");
}

void VykBinaryRecordWriter::WriteFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    uint8_t bytes[4];
    VykStoreU32LE(bytes, bits);
    WriteValue(VykValueCode::kFloat, bytes, 4, nullptr);
}

void VykBinaryRecordWriter::WriteDouble(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    uint8_t bytes[8];
    VykStoreU64LE(bytes, bits);
    WriteValue(VykValueCode::kDouble, bytes, 8, nullptr);
}

void VykBinaryRecordWriter::WriteString(const char* text)
{
    if (!CanWrite())
        return;
    if (!text) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "%s", vyk_binary_record_detail::kNullValue);
        return;
    }
    const size_t textLength = std::strlen(text);
    // Four bytes of length before the text, and the value list limit.
    if (textLength > static_cast<size_t>(kVykMaxValueListLength - 5)) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Value list too long");
        return;
    }
    const size_t payloadLength = textLength;
    uint8_t local[vyk_binary_record_detail::kStackStringBuffer];
    uint8_t* heap = nullptr;
    uint8_t* payload = local;
    if (payloadLength + 4 > sizeof(local))
        payload = heap = static_cast<uint8_t*>(VykMalloc(payloadLength + 4));
    VykEncodeStringPayload(text, textLength, payload);
    WriteValue(VykValueCode::kString, payload, payloadLength + 4, nullptr);
    VykFree(heap);
}

bool VykBinaryRecordWriter::BeginRawValue(int32_t length)
{
    if (!CanWrite())
        return false;
    if (!RequireOpenField())
        return false;
    if (length < 0) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Negative length");
        return false;
    }
    if (!AccountValue(5 + static_cast<int64_t>(length)))
        return false;
    uint8_t header[5] = {static_cast<uint8_t>(VykValueCode::kRaw)};
    VykStoreU32LE(header + 1, static_cast<uint32_t>(length));
    ++mCore.openFieldValues;
    if (mCore.file->Write(header, 5) != 5) {
        mCore.status->SetCode(VykStatus::UnknownError);
        return false;
    }
    return true;
}

bool VykBinaryRecordWriter::WriteRawBytes(const void* data, int32_t length)
{
    if (!CanWrite())
        return false;
    if (!data) {
        mCore.status->SetCodeMessage(VykStatus::InvalidParameter, "%s", vyk_binary_record_detail::kNullValue);
        return false;
    }
    if (length <= 0)
        return length == 0;
    if (mCore.file->Write(data, static_cast<size_t>(length)) != static_cast<size_t>(length)) {
        mCore.status->SetCode(VykStatus::UnknownError);
        return false;
    }
    return true;
}

int32_t VykBinaryRecordWriter::WriteArrayBytes(int32_t tupleCount, const void* data, int32_t components,
                                               int32_t strideBytes, char code, uint32_t elementSize)
{
    if (!CanWrite())
        return 0;
    VykStatus* status = mCore.status;
    if (mCore.openFieldValues == 0) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "%s", vyk_binary_record_detail::kFieldNotOpened);
        return 0;
    }
    if (tupleCount < 0) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "Write Array Count : negative count");
        return 0;
    }
    if (tupleCount > 0 && !data) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "Write Field Error : NULL pointer received");
        return 0;
    }
    if (!mCore.version7Mode) {
        status->SetCodeMessage(VykStatus::InvalidParameter,
                               "Write field error : Arrays are not supported in VYK files versions prior to 7.0");
        return 0;
    }
    if (components < 1) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "Write Array Error : Size must be at least one");
        return 0;
    }
    const int64_t elementCount = static_cast<int64_t>(tupleCount) * components;
    const int64_t rawBytes = elementCount * static_cast<int64_t>(elementSize);
    // The byte length word and the reader's value lists stop at 2^31 - 1.
    if (elementCount > kVykMaxArrayElements || rawBytes > kVykMaxValueListLength - 1 - kVykArrayHeaderSize) {
        status->SetCodeMessage(VykStatus::InvalidParameter,
                               "Write Array Error : Attempt to write too many entries in the array");
        return 0;
    }
    const int64_t tupleSize = static_cast<int64_t>(components) * elementSize;
    if (strideBytes < 0) {
        status->SetCodeMessage(VykStatus::InvalidParameter, "Write Array Error : Negative stride");
        return 0;
    }
    const int64_t stride = strideBytes == 0 ? tupleSize : strideBytes;

    const bool compressed = mCore.compressionEnabled && rawBytes >= mCore.compressionMinSize &&
                            VykCompressor::ShouldCompress(data, static_cast<uint32_t>(rawBytes), 1, 0, 1);
    // A raw array's size is known now; a compressed one is checked once written.
    if (!compressed && !AccountValue(1 + kVykArrayHeaderSize + rawBytes))
        return 0;

    VykChainedFile* file = mCore.file;
    bool ok = file->Write(&code, 1) == 1;
    const int64_t headerPosition = file->Tell();
    uint8_t header[kVykArrayHeaderSize] = {};
    VykStoreU32LE(header, static_cast<uint32_t>(elementCount));
    header[4] = compressed ? 1 : 0;

    const int32_t compressionLevel = mCore.compressionLevel;
    const bool packed = stride == tupleSize;
    const int32_t items = packed ? static_cast<int32_t>(rawBytes) : tupleCount;
    const int32_t itemBytes = packed ? 1 : static_cast<int32_t>(elementSize);
    const int32_t itemStride = packed ? 0 : static_cast<int32_t>(stride);
    const int32_t itemComponents = packed ? 1 : components;
    const auto compress = [&](VykCompressionSink* sink) {
        return VykCompressor::CompressArray(sink, data, items, itemBytes, itemStride, itemComponents,
                                            compressionLevel);
    };
    const auto compressionFailed = [&] {
        status->SetCodeMessage(VykStatus::UnknownError, "Error writing compressed array data");
    };
    // A memory file takes the stream in place, where rewriting the header is
    // cheap; any other file gets the stream after its header, made first.
    vyk_binary_record_detail::HeldArraySink held;
    const bool hold = ok && compressed && !VykFileCompressionSink::StoresInPlace(file);
    int32_t result = 0;
    int64_t stated = rawBytes;
    // A stream finished ahead (on a worker) is written from where it lies.
    size_t finishedLength = 0;
    const uint8_t* finished =
        hold ? VykCompressor::FindFinishedStream(data, items, itemBytes, itemStride, itemComponents,
                                                 compressionLevel, &finishedLength)
             : nullptr;
    if (finished && finishedLength <= static_cast<size_t>(INT32_MAX)) {
        result = static_cast<int32_t>(finishedLength);
        stated = result;
    } else if (hold) {
        finished = nullptr;
        result = compress(&held);
        stated = result >= 1 ? static_cast<int64_t>(held.GetLength()) : 0;
    }
    VykStoreU32LE(header + 8, static_cast<uint32_t>(stated));
    ok = ok && file->Write(header, sizeof(header)) == sizeof(header);

    int64_t written = 0;
    if (hold) {
        if (result < 1)
            compressionFailed();
        else if (ok)
            written = static_cast<int64_t>(finished ? file->Write(finished, finishedLength)
                                                    : file->Write(held.GetBytes(), held.GetLength()));
    } else if (ok && compressed) {
        VykFileCompressionSink sink(file);
        result = compress(&sink);
        written = result;
        if (result < 1) {
            compressionFailed();
            written = -static_cast<int64_t>(result);
        }
    } else if (ok && stride == tupleSize) {
        written = static_cast<int64_t>(file->Write(data, static_cast<size_t>(rawBytes)));
    } else if (ok) {
        const uint8_t* tuple = static_cast<const uint8_t*>(data);
        for (int32_t i = 0; i < tupleCount; ++i, tuple += stride)
            written += static_cast<int64_t>(file->Write(tuple, static_cast<size_t>(tupleSize)));
    }

    if (written != stated) {
        const int64_t resume = file->Tell();
        VykStoreU32LE(header + 8, static_cast<uint32_t>(written));
        ok = file->Seek(headerPosition, 0) && ok;
        ok = ok && file->Write(header, sizeof(header)) == sizeof(header);
        ok = file->Seek(resume, 0) && ok;
    }
    if (compressed) {
        const uint32_t level = mCore.recordDepth;
        const uint64_t length = mCore.GetRecordValueListLength(level);
        mCore.SetRecordValueCount(level, mCore.GetRecordValueCount(level) + 1);
        mCore.SetRecordValueListLength(level, length + static_cast<uint64_t>(1 + kVykArrayHeaderSize + written));
        if (static_cast<int64_t>(length) + 1 + kVykArrayHeaderSize + written > kVykMaxValueListLength &&
            status->GetCode() == 0)
            status->SetCodeMessage(VykStatus::InvalidParameter, "Write field error : Value list too long");
    }
    ++mCore.openFieldValues;
    if (status->GetCode() == 0 && (!ok || (!compressed && written != rawBytes)))
        status->SetCode(VykStatus::UnknownError);
    CheckFileError(nullptr);
    return result < 0 ? result : static_cast<int32_t>(written);
}

#define VYK_BINARY_RECORD_ARRAY(Type, Code)                                                                        \
    int32_t VykBinaryRecordWriter::WriteArray(int32_t tupleCount, const Type* data, int32_t components,            \
                                              int32_t strideBytes, char code)                                      \
    {                                                                                                              \
        return WriteArrayBytes(tupleCount, data, components, strideBytes, code ? code : Code, sizeof(Type));      \
    }

VYK_BINARY_RECORD_ARRAY(int8_t, VykValueCode::kInt8Array)
VYK_BINARY_RECORD_ARRAY(uint8_t, VykValueCode::kInt8Array)
VYK_BINARY_RECORD_ARRAY(bool, VykValueCode::kBoolArray)
VYK_BINARY_RECORD_ARRAY(int16_t, VykValueCode::kInt16Array)
VYK_BINARY_RECORD_ARRAY(uint16_t, VykValueCode::kInt16Array)
VYK_BINARY_RECORD_ARRAY(int32_t, VykValueCode::kInt32Array)
VYK_BINARY_RECORD_ARRAY(uint32_t, VykValueCode::kInt32Array)
VYK_BINARY_RECORD_ARRAY(int64_t, VykValueCode::kInt64Array)
VYK_BINARY_RECORD_ARRAY(uint64_t, VykValueCode::kInt64Array)
VYK_BINARY_RECORD_ARRAY(float, VykValueCode::kFloatArray)
VYK_BINARY_RECORD_ARRAY(double, VykValueCode::kDoubleArray)

#undef VYK_BINARY_RECORD_ARRAY

// ---- Reader: one level of records into a field list ----

uint8_t* VykFieldList::TakeValueSpace(int64_t length, bool* owned)
{
    *owned = false;
    if (length <= 0)
        return nullptr;
    if (mBuffer) {
        if (mReadPosition + length >= mBufferSize)
            return nullptr;
        if (length >= kAlignedListLength) {
            // Elements of a leading array value start past its code byte and
            // array header: align them for the widest element.
            const uintptr_t at = reinterpret_cast<uintptr_t>(mBuffer + mReadPosition + mPadding);
            const int64_t pad = static_cast<int64_t>((8 - (at + 1 + kVykArrayHeaderSize) % 8) % 8);
            if (mPadding + pad <= mSpare)
                mPadding += pad;
        }
        uint8_t* space = mBuffer + mReadPosition + mPadding;
        mReadPosition += length;
        return space;
    }
    *owned = true;
    return static_cast<uint8_t*>(VykMalloc(static_cast<size_t>(length)));
}

template <typename Word>
bool VykFieldList::ParseBinaryLevel()
{
    using vyk_binary_record_detail::ReadWord;
    constexpr int64_t kHeader = vyk_binary_record_detail::HeaderSize(sizeof(Word));
    const int64_t start = mStartOffset;
    // A record never starts at 0: the file header is there.
    if (!mFile || start <= 0)
        return false;
    // A nested level is parsed while its parent lives, within the parent's
    // records: the size the parent found serves it, without asking the
    // system again for every block.
    const int64_t size =
        mParent && mParent->mFileSize > 0 ? mParent->mFileSize : vyk_binary_record_detail::KnownSize(mFile);
    mFileSize = size;
    // Where this level's records must end: the file, and the record that
    // holds the level.
    int64_t limit = size;
    if (mLevelLimit > 0 && (limit == 0 || mLevelLimit < limit))
        limit = mLevelLimit;

    // The records are read from the file's bytes in place, from one copy of
    // a small level's bytes, or else through the file.
    // A nested level reads its parent's file, whose bytes the parent found
    // in place or not.
    const uint8_t* fileBytes = mParent && mParent->mFileBytesKnown && mParent->mFileSize == size
                                   ? mParent->mFileBytes
                                   : vyk_binary_record_detail::BytesInPlace(mFile, size);
    mFileBytes = fileBytes;
    mFileBytesKnown = true;
    vyk_binary_record_detail::LevelRecordSource file(mFile);
    VykFree(mCopy);
    mCopy = nullptr;
    mHeld = nullptr;
    if (fileBytes) {
        file.UseBytes(fileBytes, 0, size);
        mHeld = fileBytes;
        mHeldBase = 0;
        mHeldLength = size;
    } else if (size > 0 && start < size) {
        // Every read of the parse ends before the level's limit and a name
        // past it, or at the file's end: a level nested in a copied one
        // (which ends no later) reads its bytes there.
        const int64_t copyEnd = std::min(size, limit + vyk_binary_record_detail::kMaxNameLength);
        const VykFieldList* holder = mParent;
        while (holder && !holder->mCopy)
            holder = holder->mParent;
        if (holder && start >= holder->mCopyBase && copyEnd <= holder->mCopyBase + holder->mCopyLength) {
            file.UseBytes(holder->mCopy, holder->mCopyBase, holder->mCopyLength);
            mHeld = holder->mCopy;
            mHeldBase = holder->mCopyBase;
            mHeldLength = holder->mCopyLength;
        } else if (copyEnd > start && copyEnd - start <= vyk_binary_record_detail::kLevelCopyLimit &&
                   mFile->Seek(start, 0)) {
            const size_t wanted = static_cast<size_t>(copyEnd - start);
            mCopy = static_cast<uint8_t*>(VykMalloc(wanted));
            if (mCopy && mFile->Read(mCopy, wanted) == wanted) {
                mCopyBase = start;
                mCopyLength = copyEnd - start;
                file.UseBytes(mCopy, start, mCopyLength);
                mHeld = mCopy;
                mHeldBase = mCopyBase;
                mHeldLength = mCopyLength;
            } else {
                VykFree(mCopy);
                mCopy = nullptr;
            }
        }
    }
    // Follow the end offsets to the null record; each must lie forward and
    // within the bytes there, so the level's size is known before anything
    // is allocated.
    if (!file.Seek(start, 0))
        return false;
    int64_t position = start;
    for (;;) {
        uint64_t end = 0;
        if (!ReadWord<Word>(&file, mBigEndian, &end))
            return false;
        if (end == 0)
            break;
        if (end > static_cast<uint64_t>(INT64_MAX) || static_cast<int64_t>(end) < position + kHeader)
            return false;
        if (limit > 0 && static_cast<int64_t>(end) > limit - kHeader)
            return false;
        position = static_cast<int64_t>(end);
        if (!file.Seek(position, 0))
            return false;
    }
    const int64_t nullRecord = position;
    const int64_t levelSize = nullRecord - start + 1;
    // Every record checked below ends by the null record, inside the file.
    const uint8_t* inPlace = nullRecord < size ? fileBytes : nullptr;

    if (mBuffer && !mOwnsBuffer) {
        if (nullRecord - start >= mBufferSize)
            return false;
        mBufferSize = levelSize;
        mReadPosition = 0;
        mPadding = 0;
        mSpare = 0;
    } else if (levelSize <= kMaxLevelBuffer) {
        if (mOwnsBuffer)
            VykFree(mBuffer);
        // Up to 7 bytes of alignment for each list long enough to get it.
        const int64_t spare = 8 * (levelSize / kAlignedListLength + 1);
        mBuffer = static_cast<uint8_t*>(VykMalloc(static_cast<size_t>(levelSize + spare)));
        if (!inPlace)
            VykPlatformAdviseLargeBlock(mBuffer, static_cast<size_t>(levelSize + spare));
        mOwnsBuffer = true;
        mBufferSize = levelSize;
        mReadPosition = 0;
        mPadding = 0;
        mSpare = spare;
    }

    if (!file.Seek(start, 0))
        return false;
    uint64_t previous = 0;
    vyk_binary_record_detail::RecordHeader header;
    vyk_binary_record_detail::RecordHeader lastName;
    VykFieldGroup* lastGroup = nullptr;
    for (;;) {
        const int64_t recordStart = file.Tell();
        if (!vyk_binary_record_detail::ReadRecordHeader<Word>(&file, mBigEndian, &header))
            return false;
        if (header.endOffset != 0 && header.endOffset <= previous)
            return false;
        if (header.endOffset == 0)
            return recordStart == nullRecord;
        const int64_t end = static_cast<int64_t>(header.endOffset);
        const int64_t values = recordStart + kHeader + header.nameLength;
        // The record, its name and its value list lie before its end, which
        // lies within the level; every value takes at least two bytes.
        if (end > nullRecord || values > end)
            return false;
        if (header.valueListLength > static_cast<uint64_t>(end - values) ||
            header.valueListLength > static_cast<uint64_t>(kVykMaxValueListLength) ||
            header.valueCount > header.valueListLength / 2)
            return false;
        const int32_t count = static_cast<int32_t>(header.valueCount);
        const int32_t length = static_cast<int32_t>(header.valueListLength);

        // Runs of records of one name (the entries of a block) go to the
        // group of the record before without a search.
        VykFieldGroup* group = nullptr;
        if (lastGroup && header.nameLength == lastName.nameLength &&
            std::memcmp(header.name, lastName.name, header.nameLength) == 0) {
            group = lastGroup;
            group->AddInstance(NewInstance());
        } else {
            group = AddFieldInstance(header.name);
            lastGroup = group;
            lastName.nameLength = header.nameLength;
            std::memcpy(lastName.name, header.name, header.nameLength);
        }
        VykFieldInstance* instance = group ? group->GetAppendInstance() : nullptr;
        if (!instance)
            return false;
        if (count != 0) {
            bool owned = false;
            uint8_t* bytes = nullptr;
            bool read = true;
            if (inPlace) {
                // Space in a level buffer is still taken, so that a level is
                // accepted or refused exactly as when it is copied. The
                // values only read their list, never write it.
                if (mBuffer && !TakeValueSpace(length, &owned))
                    return false;
                bytes = const_cast<uint8_t*>(inPlace + values);
            } else {
                bytes = TakeValueSpace(length, &owned);
                if (!bytes)
                    return false;
                read = file.Read(bytes, static_cast<size_t>(length)) == static_cast<size_t>(length);
            }
            // The values take the block over even when they refuse it.
            if (!instance->GetValues()->SetBinaryValues(count, length, bytes, mBigEndian, owned) || !read)
                return false;
        }
        if (values + length < end) {
            instance->SetBlockOffset(values + length);
            instance->GetValues()->SetBlockLimit(end);
        }
        if (!file.Seek(end, 0))
            return false;
        previous = header.endOffset;
    }
}

const uint8_t* VykFieldList::GetHeldBlockBytes(int64_t offset, int64_t limit, int64_t* length) const
{
    *length = 0;
    if (!mBinary || !mHeld || offset <= 0 || limit <= offset)
        return nullptr;
    // A nested level never reads past the file's end.
    if (mFileSize > 0 && limit > mFileSize)
        limit = mFileSize;
    if (offset < mHeldBase || limit > mHeldBase + mHeldLength || limit <= offset)
        return nullptr;
    *length = limit - offset;
    return mHeld + (offset - mHeldBase);
}

bool VykFieldList::ParseBinaryBlock()
{
    return mWide64 ? ParseBinaryLevel<uint64_t>() : ParseBinaryLevel<uint32_t>();
}

template <typename Word>
bool VykFieldList::FindLeadingBinaryBlock(const char* name, int64_t* next)
{
    constexpr int64_t kHeader = vyk_binary_record_detail::HeaderSize(sizeof(Word));
    if (!mFile || !name || mStartOffset <= 0 || !mFile->Seek(mStartOffset, 0))
        return false;
    vyk_binary_record_detail::RecordHeader header;
    if (!vyk_binary_record_detail::ReadRecordHeader<Word>(mFile, mBigEndian, &header))
        return false;
    if (header.endOffset == 0 || std::strlen(name) != header.nameLength ||
        std::memcmp(name, header.name, header.nameLength) != 0)
        return false;
    const int64_t size = vyk_binary_record_detail::KnownSize(mFile);
    const int64_t values = mStartOffset + kHeader + header.nameLength;
    if (header.endOffset > static_cast<uint64_t>(INT64_MAX) || header.valueListLength > header.endOffset)
        return false;
    const int64_t end = static_cast<int64_t>(header.endOffset);
    if ((size > 0 && end >= size) || values + static_cast<int64_t>(header.valueListLength) >= end)
        return false;
    mStartOffset = values + static_cast<int64_t>(header.valueListLength);
    mLevelLimit = end;
    int64_t resume = end;
    uint64_t following = 0;
    if (mFile->Seek(end, 0) && vyk_binary_record_detail::ReadWord<Word>(mFile, mBigEndian, &following) &&
        following == 0)
        resume = end + kHeader;
    if (next)
        *next = resume;
    return true;
}

bool VykFieldList::FindLeadingBlock(const char* name, int64_t* next)
{
    if (!mBinary)
        return FindLeadingAsciiBlock(name);
    return mWide64 ? FindLeadingBinaryBlock<uint64_t>(name, next) : FindLeadingBinaryBlock<uint32_t>(name, next);
}

// ---- Reader: the index of a value list ----

bool VykFieldValues::SetBinaryValues(int32_t valueCount, int32_t valueListLength, uint8_t* values, bool bigEndian,
                                     bool ownsValues)
{
    if (mOwnsData)
        VykFree(mData);
    if (UsesOffsetTable())
        VykFree(mOffsets.table);
    mOffsets.table = nullptr;
    mData = values;
    mOwnsData = ownsValues && values;
    mValueCount = 0;
    mValueListLength = 0;
    mStride = 0;
    // Every value takes at least two bytes, so the count is bounded by the
    // bytes that are really there before the table is made.
    if (!values || valueCount <= 0 || valueListLength <= 0 || valueCount > valueListLength / 2)
        return false;
    mValueListLength = valueListLength;
    mValueCount = valueCount;
    // A list of plain numbers of one code (a point or index list) needs no
    // table: every value has the first one's size and code.
    const int32_t first = vyk_binary_record_detail::FixedValueSize(static_cast<char>(values[0]));
    if (valueCount > 1 && first > 0 && static_cast<int64_t>(valueCount) * first == valueListLength) {
        const uint8_t code = values[0];
        int64_t at = first;
        while (at < valueListLength && values[at] == code)
            at += first;
        if (at == valueListLength) {
            mStride = first;
            return true;
        }
    }
    const bool table = UsesOffsetTable();
    if (table)
        mOffsets.table = static_cast<int32_t*>(VykMalloc(VykMultiplyChecked(static_cast<uint64_t>(valueCount), 4)));
    int64_t sum = 0;
    for (int32_t i = 0; i < valueCount; ++i) {
        if (sum < 0 || sum >= valueListLength)
            break;
        if (i > 0) {
            if (table)
                mOffsets.table[i - 1] = static_cast<int32_t>(sum + 1);
            else
                mOffsets.small[i - 1] = static_cast<uint8_t>(sum + 1);
        }
        const int64_t size = VykBinaryValueSize(values + sum, valueListLength - sum, bigEndian);
        if (size < 0)
            break;
        sum += size;
        if (i + 1 == valueCount)
            return true;
    }
    // Unusable: no value is handed out.
    if (table)
        VykFree(mOffsets.table);
    mOffsets.table = nullptr;
    mValueCount = 0;
    mValueListLength = 0;
    return false;
}

// ---- Reader: a level's records straight from held bytes ----

namespace vyk_binary_record_detail {

// VykBinaryValueSize with the plain numbers and texts of property records
// sized in place.
inline int64_t HeldValueSize(const uint8_t* value, int64_t available, bool bigEndian)
{
    if (available >= 5 && static_cast<char>(value[0]) == VykValueCode::kString) {
        const int64_t size = 5 + static_cast<int64_t>(VykLoadU32(value + 1, bigEndian));
        return size <= available ? size : -1;
    }
    const int64_t fixed = available >= 1 ? FixedValueSize(static_cast<char>(value[0])) : 0;
    if (fixed > 0)
        return fixed <= available ? fixed : -1;
    return VykBinaryValueSize(value, available, bigEndian);
}

} // namespace vyk_binary_record_detail

const uint8_t* VykBinaryValueCursor::Next(int64_t* available)
{
    *available = 0;
    if (mLeft <= 0)
        return nullptr;
    const uint8_t* payload = mAt + 1;
    *available = mEnd - payload;
    // Every value was sized when the level was accepted.
    if (--mLeft > 0)
        mAt += vyk_binary_record_detail::HeldValueSize(mAt, mEnd - mAt, mBigEndian);
    return payload;
}

uint64_t VykBinaryBlockView::Word(int64_t at) const
{
    return mWordWidth == 8 ? VykLoadU64(mBytes + at, mBigEndian) : uint64_t{VykLoadU32(mBytes + at, mBigEndian)};
}

bool VykBinaryBlockView::Accept(const char* name)
{
    // The checks of VykFieldList::ParseBinaryLevel and SetBinaryValues, on
    // positions counted from the level's start; anything they might refuse
    // or read differently leaves the level to them.
    const int64_t header = vyk_binary_record_detail::HeaderSize(mWordWidth);
    mNullRecord = -1;
    mNameLength = std::strlen(name);
    if (!mBytes || mStart <= 0 || mLength <= 0)
        return false;
    int64_t at = 0;
    for (;;) {
        if (at + header > mLength)
            return false;
        const uint64_t end = Word(at);
        if (end == 0) {
            if (mBytes[at + header - 1] != 0)
                return false;
            mNullRecord = at;
            mNext = 0;
            return true;
        }
        if (end > static_cast<uint64_t>(INT64_MAX) || static_cast<int64_t>(end) < mStart + at + header ||
            static_cast<int64_t>(end) - mStart > mLength - header)
            return false;
        const int64_t recordEnd = static_cast<int64_t>(end) - mStart;
        const uint64_t count = Word(at + mWordWidth);
        const uint64_t length = Word(at + 2 * mWordWidth);
        const size_t nameLength = mBytes[at + header - 1];
        const int64_t values = at + header + static_cast<int64_t>(nameLength);
        if (values > recordEnd || nameLength != mNameLength || std::memcmp(mBytes + at + header, name, nameLength) != 0)
            return false;
        // The values fill the record: no nested block.
        if (length > static_cast<uint64_t>(kVykMaxValueListLength) || count > length / 2 ||
            values + static_cast<int64_t>(length) != recordEnd)
            return false;
        int64_t sum = 0;
        for (uint64_t i = 0; i < count; ++i) {
            const int64_t size = vyk_binary_record_detail::HeldValueSize(mBytes + values + sum,
                                                                        static_cast<int64_t>(length) - sum, mBigEndian);
            if (size < 0)
                return false;
            sum += size;
        }
        at = recordEnd;
    }
}

bool VykBinaryBlockView::NextRecord(VykBinaryValueCursor* values)
{
    if (mNullRecord < 0 || mNext >= mNullRecord)
        return false;
    const int64_t header = vyk_binary_record_detail::HeaderSize(mWordWidth);
    const int64_t at = mNext;
    const auto count = static_cast<int32_t>(Word(at + mWordWidth));
    const auto length = static_cast<int32_t>(Word(at + 2 * mWordWidth));
    *values = VykBinaryValueCursor(mBytes + at + header + static_cast<int64_t>(mNameLength), count, length, mBigEndian);
    mNext = static_cast<int64_t>(Word(at)) - mStart;
    return true;
}
