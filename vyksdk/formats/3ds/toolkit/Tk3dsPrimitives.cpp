/*
 * Converts between host values and the little-endian bytes of the current file, for scalars,
 * strings, chunk headers and the small fixed records. Scalar and record loads come down to
 * Tk3dsReadSome, which takes either a file held in memory or a stream, and stores come down to
 * Tk3dsWriteRaw, which knows the stream only. Failures travel through the shared error state, not
 * through return values, so a caller reading several fields tests ErrorPending3ds between them.
 * The plain scalar loads and stores don't test it themselves and still move the file while an
 * error is pending. Records are mostly packed into a local byte array first and written in one
 * call.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Vyk3dsMemoryFile.h"
#include "vyksdk/foundation/VykFile.h"

#include <cstring>

namespace {

// Reads up to width bytes: the number read, the bytes not read zeroed and
// 13 raised when fewer than width were there.
size_t Tk3dsReadSome(uint8_t* bytes, size_t width)
{
    // Memory takes precedence over the stream. With no current file, or one with neither, got
    // stays 0 and the read counts as short.
    const Tk3dsFile* file = GetCurrentFile3ds();
    size_t got = 0;
    if (file && file->memory)
        got = file->memory->ReadInPlace(bytes, width);
    else if (VykFile* stream = file ? file->stream : nullptr)
        got = stream->Read(bytes, width);
    // A width of 0 passes here even without a file, so an empty read raises nothing.
    if (got == width)
        return got;
    // Zeroing the tail gives callers defined bytes after a short read: 3 bytes got of 4 leave the
    // last one 0.
    std::memset(bytes + got, 0, width - got);
    RaiseError3ds(kTk3dsErrReadingFile);
    return got;
}

// Reads width bytes; false (13 raised, bytes zeroed) on a short read.
bool Tk3dsReadRaw(uint8_t* bytes, size_t width)
{
    return Tk3dsReadSome(bytes, width) == width;
}

// Without a stream even a write of 0 bytes raises the write error, unlike an empty read.
void Tk3dsWriteRaw(const void* bytes, size_t width)
{
    VykFile* stream = GetCurrentStream3ds();
    if (!stream || stream->Write(bytes, width) != width)
        RaiseError3ds(kTk3dsErrWritingFile);
}

// Copies the bit pattern, since reading a float through an integer pointer would break the
// aliasing rules. 1.0f gives 0x3F800000.
uint32_t Tk3dsFloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float Tk3dsBitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Shifts and casts give the same bytes whatever the host's byte order: 0x1234 becomes 34 12.
void WordToFile3ds(uint16_t value, uint8_t* bytes)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Low word first, so 0x12345678 becomes 78 56 34 12.
void DwordToFile3ds(uint32_t value, uint8_t* bytes)
{
    WordToFile3ds(static_cast<uint16_t>(value), bytes);
    WordToFile3ds(static_cast<uint16_t>(value >> 16), bytes + 2);
}

uint64_t QwordFromFile3ds(const uint8_t* bytes)
{
    // Each half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    return static_cast<uint64_t>(DwordFromFile3ds(bytes)) | static_cast<uint64_t>(DwordFromFile3ds(bytes + 4)) << 32;
}

void QwordToFile3ds(uint64_t value, uint8_t* bytes)
{
    DwordToFile3ds(static_cast<uint32_t>(value), bytes);
    DwordToFile3ds(static_cast<uint32_t>(value >> 32), bytes + 4);
}

uint8_t LoadByte3ds()
{
    uint8_t byte = 0;
    // The result needs no test: a failed read has already zeroed the byte.
    Tk3dsReadRaw(&byte, 1);
    return byte;
}

uint16_t LoadWord3ds()
{
    uint8_t bytes[2];
    // A short read may have filled the first byte, so the value is dropped whole: 0x34 alone gives
    // 0, not 0x0034.
    return Tk3dsReadRaw(bytes, 2) ? WordFromFile3ds(bytes) : 0;
}

uint32_t LoadDword3ds()
{
    uint8_t bytes[4];
    return Tk3dsReadRaw(bytes, 4) ? DwordFromFile3ds(bytes) : 0;
}

float LoadFloat3ds()
{
    uint8_t bytes[4];
    return Tk3dsReadRaw(bytes, 4) ? Tk3dsBitsFloat(DwordFromFile3ds(bytes)) : 0.0f;
}

double LoadDouble3ds()
{
    uint8_t bytes[8];
    if (!Tk3dsReadRaw(bytes, 8))
        return 0.0;
    const uint64_t bits = QwordFromFile3ds(bytes);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void StoreByte3ds(uint8_t value)
{
    Tk3dsWriteRaw(&value, 1);
}

void StoreWord3ds(uint16_t value)
{
    uint8_t bytes[2];
    WordToFile3ds(value, bytes);
    Tk3dsWriteRaw(bytes, 2);
}

void StoreDword3ds(uint32_t value)
{
    uint8_t bytes[4];
    DwordToFile3ds(value, bytes);
    Tk3dsWriteRaw(bytes, 4);
}

void StoreFloat3ds(float value)
{
    StoreDword3ds(Tk3dsFloatBits(value));
}

void StoreDouble3ds(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    QwordToFile3ds(bits, bytes);
    Tk3dsWriteRaw(bytes, 8);
}

void LoadBytes3ds(uint32_t count, void* buffer)
{
    // With an error pending the buffer is left exactly as it was, not even zeroed, so its content
    // means nothing to the caller then.
    if (ErrorPending3ds())
        return;
    if (!buffer) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsReadRaw(static_cast<uint8_t*>(buffer), count);
}

void StoreBytes3ds(uint32_t count, const void* bytes)
{
    if (ErrorPending3ds())
        return;
    if (!bytes) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsWriteRaw(bytes, count);
}

void SkipBytes3ds(uint32_t count)
{
    if (ErrorPending3ds())
        return;
    // Never seek past the end: what is missing is a short read.
    const uint64_t remaining = RemainingBytes3ds();
    // Asking for 10 bytes with 4 left moves 4 and then raises. The cast can't lose bits, since it
    // is reached only when remaining is below the 32-bit count.
    const uint32_t skip = count <= remaining ? count : static_cast<uint32_t>(remaining);
    SeekCurrentFile3ds(TellCurrentFile3ds() + skip);
    if (skip < count)
        RaiseError3ds(kTk3dsErrReadingFile);
}

bool CheckRemaining3ds(uint64_t count, uint64_t elementSize)
{
    if (ErrorPending3ds())
        return false;
    const uint64_t remaining = RemainingBytes3ds();
    // Dividing avoids the overflow that count * elementSize could have. With 100 bytes left and
    // elements of 12, a count of 8 passes and 9 raises. An element size of 0 passes with any count
    // and must be tested first, before the division.
    if (elementSize != 0 && count > remaining / elementSize) {
        RaiseError3ds(kTk3dsErrReadingFile);
        return false;
    }
    return true;
}

void StoreString3ds(const char* text)
{
    if (!text) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsWriteRaw(text, std::strlen(text) + 1);
}

void StorePaddedString3ds(const char* text, uint32_t width)
{
    if (!text) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    const size_t length = std::strlen(text);
    // A length equal to width is refused too, so that the field has at least one NUL. A width of 0
    // therefore refuses even the empty text.
    if (length >= width) {
        RaiseError3ds(kTk3dsErrStringTooLong);
        return;
    }
    Tk3dsWriteRaw(text, length);
    static constexpr uint8_t kZeros[64] = {};
    // The padding goes out in steps of at most 64: a 10-character text in a width of 200 takes 64,
    // 64 and 62. A failed write ends the loop through the pending error.
    for (uint32_t written = static_cast<uint32_t>(length); written < width && !ErrorPending3ds();) {
        const uint32_t step = width - written < sizeof kZeros ? width - written : sizeof kZeros;
        Tk3dsWriteRaw(kZeros, step);
        written += step;
    }
}

void LoadStringInto3ds(char* buffer, uint32_t size)
{
    if (!buffer || size == 0) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Makes the buffer an empty string at once, so the exits below that read nothing still leave
    // it terminated.
    buffer[0] = '\0';
    // A file held in memory is searched for the NUL in place, with the
    // results of the block reads below.
    const Tk3dsFile* file = GetCurrentFile3ds();
    if (Vyk3dsMemoryFile* memory = file ? file->memory : nullptr) {
        const uint64_t left = static_cast<uint64_t>(memory->Left());
        // The present place is read only when the file goes on past it.
        const char* here = left ? memory->Here() : nullptr;
        uint32_t taken = 0;
        const bool ended = Vyk3dsMemoryFile::StringSpan(here, left, size, taken);
        if (taken)
            std::memcpy(buffer, here, taken);
        // The file advances by just the bytes copied, so what follows the string is next to be
        // read.
        memory->MoveTo(memory->Position() + taken);
        if (ended)
            return;
        // The file ends first, or no NUL within the limit.
        buffer[taken < size ? taken : size - 1] = '\0';
        RaiseError3ds(kTk3dsErrReadingFile);
        return;
    }
    // Read in blocks, the file left just after the NUL; the buffer takes the
    // bytes up to the NUL only.
    VykFile* stream = file ? file->stream : nullptr;
    // The start is kept because block reads run past the string and the file has to be put back. A
    // failed Tell gives a negative value and counts as a read error, as does having no stream.
    const int64_t start = stream ? stream->Tell() : -1;
    if (start < 0) {
        RaiseError3ds(kTk3dsErrReadingFile);
        return;
    }
    char block[256];
    uint32_t done = 0;
    while (done < size) {
        // Never asking for more than size - done keeps the copies below inside the buffer.
        const uint32_t wanted = size - done < sizeof block ? size - done : uint32_t{sizeof block};
        const uint32_t got = static_cast<uint32_t>(stream->Read(block, wanted));
        if (const void* end = std::memchr(block, 0, got)) {
            const uint32_t taken = static_cast<uint32_t>(static_cast<const char*>(end) - block) + 1;
            std::memcpy(buffer + done, block, taken);
            // Gives back what the block read beyond the NUL. A string "abc" at 100 has taken 4, so
            // the file ends at 104 although up to 256 bytes were read.
            stream->Seek(start + done + taken, 0);
            return;
        }
        std::memcpy(buffer + done, block, got);
        done += got;
        // Since got fell short of wanted, done is still below size and the terminator fits.
        if (got < wanted) {
            // The file ends first.
            buffer[done] = '\0';
            RaiseError3ds(kTk3dsErrReadingFile);
            return;
        }
    }
    // No NUL within the limit: the buffer still ends with one.
    buffer[size - 1] = '\0';
    RaiseError3ds(kTk3dsErrReadingFile);
}

namespace {

// Room for a string of at most maximum bytes and its NUL: on the stack for
// names and file names, a heap block for longer texts.
class Tk3dsStringScratch
{
public:
    // The local array serves while maximum + 1 bytes fit in its 514: a maximum of 513 stays local,
    // 514 goes to the heap. The sum is made in 64 bits so that the largest maximum can't wrap to
    // 0.
    Tk3dsStringScratch(uint32_t maximum, int label)
        : mText(maximum < sizeof mLocal
                    ? mLocal
                    : static_cast<char*>(AllocArray3ds("3dsprim", label, uint64_t(maximum) + 1, 1)))
    {
    }
    ~Tk3dsStringScratch()
    {
        if (mText != mLocal)
            Free3ds(mText);
    }
    // A copy's mText could point into another object's mLocal, or both could free the same heap
    // block.
    Tk3dsStringScratch(const Tk3dsStringScratch&) = delete;
    Tk3dsStringScratch& operator=(const Tk3dsStringScratch&) = delete;
    char* Text() { return mText; }

private:
    char mLocal[514];
    char* mText;
};

} // namespace

void LoadNewString3ds(char** result, uint32_t maximum)
{
    if (!result) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (ErrorPending3ds())
        return;
    Tk3dsStringScratch buffer(maximum, 1);
    char* scratch = buffer.Text();
    // One byte more than maximum leaves room for the NUL, so a text of exactly maximum characters
    // is accepted.
    LoadStringInto3ds(scratch, maximum + 1);
    if (!ErrorPending3ds())
        *result = DupString3ds(scratch);
}

void LoadNewPaddedString3ds(char** result, uint32_t maximum)
{
    if (!result) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (ErrorPending3ds())
        return;
    Tk3dsStringScratch buffer(maximum, 2);
    char* scratch = buffer.Text();
    LoadStringInto3ds(scratch, maximum + 1);
    if (!ErrorPending3ds()) {
        // The skip makes up the rest of the field. With a maximum of 63 and the text "box", 4
        // bytes are consumed and 60 skipped, 64 in all. If the padding is cut short, *result stays
        // untouched although the text itself was read.
        const uint32_t consumed = static_cast<uint32_t>(std::strlen(scratch)) + 1;
        SkipBytes3ds(maximum + 1 - consumed);
        if (!ErrorPending3ds())
            *result = DupString3ds(scratch);
    }
}

void LoadPaddedStringInto3ds(char* buffer, uint32_t size)
{
    if (!buffer || size == 0) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    LoadStringInto3ds(buffer, size);
    if (ErrorPending3ds())
        return;
    const uint32_t consumed = static_cast<uint32_t>(std::strlen(buffer)) + 1;
    // The padding is read into the buffer as well, so the bytes behind the NUL are whatever the
    // file held. For a size of 10 and "abc" that is 6 bytes at offset 4; a string filling the
    // field leaves 0 to read.
    LoadBytes3ds(size - consumed, buffer + consumed);
}

void StoreChunkHeader3ds(uint32_t tag, uint32_t size)
{
    uint8_t bytes[6];
    // Only the low 16 bits of the tag reach the file.
    WordToFile3ds(static_cast<uint16_t>(tag), bytes);
    DwordToFile3ds(size, bytes + 2);
    Tk3dsWriteRaw(bytes, 6);
}

void LoadChunkHeader3ds(Tk3dsChunk* chunk, uint32_t* size)
{
    if (!chunk || !size) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *size = 0;
    uint8_t bytes[2];
    // The tag is read apart from the size so that the two failures differ: without a tag the chunk
    // becomes NULL_CHUNK, while a missing size keeps the tag and leaves the size 0.
    if (!Tk3dsReadRaw(bytes, 2)) {
        chunk->tag = Tk3dsChunkTag::NULL_CHUNK;
        return;
    }
    chunk->tag = static_cast<Tk3dsChunkTag>(WordFromFile3ds(bytes));
    *size = LoadDword3ds();
}

void PatchChunkSize3ds(uint32_t start, uint32_t end)
{
    // The size field sits behind the 2-byte tag and counts the header too. For a chunk from 100 to
    // 150, 50 is written at 102, and the file then returns to 150 so that writing can go on there.
    SeekCurrentFile3ds(start + 2);
    StoreDword3ds(end - start);
    if (!ErrorPending3ds())
        SeekCurrentFile3ds(end);
}

void LoadPoint3ds(Tk3dsPoint* point)
{
    if (!point) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *point = {};
    float* fields[] = {&point->x, &point->y, &point->z};
    // Stops at the first failure with the coordinates behind it still 0. The test follows the
    // read, so x is read even when an error was pending on entry.
    for (float* field : fields) {
        *field = LoadFloat3ds();
        if (ErrorPending3ds())
            return;
    }
}

void StorePoint3ds(const Tk3dsPoint* point)
{
    if (!point) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    uint8_t bytes[12];
    DwordToFile3ds(Tk3dsFloatBits(point->x), bytes);
    DwordToFile3ds(Tk3dsFloatBits(point->y), bytes + 4);
    DwordToFile3ds(Tk3dsFloatBits(point->z), bytes + 8);
    Tk3dsWriteRaw(bytes, sizeof bytes);
}

void LoadTexPoint3ds(Tk3dsTexPoint* point)
{
    if (!point) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *point = {};
    point->u = LoadFloat3ds();
    if (!ErrorPending3ds())
        point->v = LoadFloat3ds();
}

void StoreTexPoint3ds(const Tk3dsTexPoint* point)
{
    if (!point) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    StoreFloat3ds(point->u);
    if (!ErrorPending3ds())
        StoreFloat3ds(point->v);
}

void LoadFace3ds(Tk3dsFace* face)
{
    if (!face) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *face = {0, 1, 2, 0};
    uint16_t* fields[] = {&face->vertexA, &face->vertexB, &face->vertexC, &face->flags};
    // Ends on its own short read, not on an error raised earlier. A file ending after a first
    // vertex of 7 leaves the face 7, 1, 2 with flags 0.
    for (uint16_t* field : fields) {
        uint8_t bytes[2];
        if (!Tk3dsReadRaw(bytes, 2))
            return;
        *field = WordFromFile3ds(bytes);
    }
}

void StoreFace3ds(const Tk3dsFace* face)
{
    if (!face) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    uint8_t bytes[8];
    WordToFile3ds(face->vertexA, bytes);
    WordToFile3ds(face->vertexB, bytes + 2);
    WordToFile3ds(face->vertexC, bytes + 4);
    WordToFile3ds(face->flags, bytes + 6);
    Tk3dsWriteRaw(bytes, sizeof bytes);
}

void LoadTrackHeader3ds(Tk3dsTrackHeader* header)
{
    if (!header) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *header = {0, 0, 0, 1};
    // The fields in one read, with what reading them one by one gives: the
    // flags read also with an error pending, a field cut short 0 and the
    // fields behind it left as they were.
    uint8_t bytes[14];
    const size_t got = Tk3dsReadSome(bytes, ErrorPending3ds() ? 2 : sizeof bytes);
    header->flags = got >= 2 ? WordFromFile3ds(bytes) : 0;
    // Each field is set only if the one before it was complete. With 8 bytes got, flags and
    // reserved1 hold file values, reserved2 becomes 0 and keyCount keeps its starting 1.
    if (got >= 2)
        header->reserved1 = got >= 6 ? DwordFromFile3ds(bytes + 2) : 0;
    if (got >= 6)
        header->reserved2 = got >= 10 ? DwordFromFile3ds(bytes + 6) : 0;
    if (got >= 10)
        header->keyCount = got >= 14 ? DwordFromFile3ds(bytes + 10) : 0;
}

void StoreTrackHeader3ds(const Tk3dsTrackHeader* header)
{
    if (!header) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    uint8_t bytes[14];
    WordToFile3ds(header->flags, bytes);
    DwordToFile3ds(header->reserved1, bytes + 2);
    DwordToFile3ds(header->reserved2, bytes + 6);
    DwordToFile3ds(header->keyCount, bytes + 10);
    Tk3dsWriteRaw(bytes, sizeof bytes);
}

uint32_t KeyHeaderSize3ds(uint16_t flags)
{
    // 4 bytes of frame and 2 of flags, then 4 for each of the bits 0 to 4 that is set: flags
    // 0x0005 give 14.
    uint32_t size = 6;
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1u << bit))
            size += 4;
    return size;
}

namespace {

// Indexed by flag bit. Loading and storing both walk this table, so its order is the file order
// and must not change.
float Tk3dsKeyHeader::*const kTk3dsKeyFloats[5] = {&Tk3dsKeyHeader::tension, &Tk3dsKeyHeader::continuity,
                                               &Tk3dsKeyHeader::bias, &Tk3dsKeyHeader::easeTo,
                                               &Tk3dsKeyHeader::easeFrom};

} // namespace

void LoadKeyHeader3ds(Tk3dsKeyHeader* header)
{
    if (!header) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *header = {};
    // The frame and flags in one read, then the floats in one, with what
    // reading them one by one gives: the frame read also with an error
    // pending, a field cut short 0 and the fields behind it left 0.
    if (ErrorPending3ds()) {
        header->frame = LoadDword3ds();
        return;
    }
    uint8_t bytes[20];
    size_t got = Tk3dsReadSome(bytes, 6);
    header->frame = got >= 4 ? DwordFromFile3ds(bytes) : 0;
    if (got >= 4)
        header->flags = got >= 6 ? WordFromFile3ds(bytes + 4) : 0;
    if (got < 6)
        return;
    size_t floats = 0;
    // The bits are counted first so that one read can take exactly the floats present, at most 20
    // bytes.
    for (int bit = 0; bit < 5; ++bit)
        floats += (header->flags >> bit) & 1u;
    if (floats == 0)
        return;
    got = Tk3dsReadSome(bytes, 4 * floats);
    size_t at = 0;
    // The floats are packed without gaps, so at moves only for set bits: flags 0x0009 put tension
    // at 0 and easeTo at 4. A float not wholly read ends the loop; it stays 0 while its flag bit
    // stays set.
    for (int bit = 0; bit < 5 && at + 4 <= got; ++bit)
        if (header->flags & (1u << bit)) {
            header->*kTk3dsKeyFloats[bit] = Tk3dsBitsFloat(DwordFromFile3ds(bytes + at));
            at += 4;
        }
}

// Must write the same layout that KeyHeaderSize3ds measures, so that the returned count agrees
// with it.
uint32_t KeyHeaderToFile3ds(const Tk3dsKeyHeader& header, uint8_t* bytes)
{
    DwordToFile3ds(header.frame, bytes);
    WordToFile3ds(header.flags, bytes + 4);
    uint32_t at = 6;
    for (int bit = 0; bit < 5; ++bit)
        if (header.flags & (1u << bit)) {
            DwordToFile3ds(Tk3dsFloatBits(header.*kTk3dsKeyFloats[bit]), bytes + at);
            at += 4;
        }
    return at;
}

void StoreKeyHeader3ds(const Tk3dsKeyHeader* header)
{
    if (!header) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    uint8_t bytes[kTk3dsLargestKeyHeader];
    // The inner call fills bytes and yields their count before the write begins.
    Tk3dsWriteRaw(bytes, KeyHeaderToFile3ds(*header, bytes));
}
