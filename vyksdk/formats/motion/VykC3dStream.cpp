/*
 * Reads C3D data through a 512-byte block buffer and writes it straight to the same kind of stdio
 * file. Single reads get their bytes from Take, which refills through LoadBlock, and are then
 * converted from fileProcessorType to hostProcessorType, so the file's type must be set before
 * ReadHeader decodes its words. ReadHeader fills the fields that size and locate the frames, and
 * the sign of scale chooses between integer and real points. When writing, WriteHeader puts down
 * provisional words and remembers their offsets, and ApplyPatches rewrites them once the block
 * numbers are known.
 */
#include "vyksdk/formats/motion/VykC3dStream.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vyk_c3d_stream_detail {

// Output byte perm[k] receives input byte k; rows host type, columns file type.
constexpr uint8_t kRealPermutation[3][3][4] = {
    {{0, 1, 2, 3}, {2, 3, 0, 1}, {3, 2, 1, 0}},
    {{2, 3, 0, 1}, {0, 1, 2, 3}, {1, 0, 3, 2}},
    {{3, 2, 1, 0}, {1, 0, 3, 2}, {0, 1, 2, 3}},
};
// The byte that holds the sign and the high exponent bits, per type.
constexpr int kExponentByte[3] = {3, 1, 0};

// The three types are consecutive from 1, so a range test is enough; the tables indexed by type -
// 1 rely on this check or on an equal guarantee.
bool C3dValidType(int32_t type)
{
    return type >= eVykC3dIntel && type <= eVykC3dMips;
}

// A DEC real as the host's: the halves swapped and the exponent byte
// lowered, unless the value is zero.
inline void C3dDecToIntel(const uint8_t in[4], uint8_t out[4])
{
    // DEC 1.0 is stored as 80 40 00 00; swapping the halves gives 00 00 80 40, and lowering the
    // last byte gives 00 00 80 3F, the host's 1.0. One step in that byte is two in the exponent, a
    // factor of four.
    out[0] = in[2];
    out[1] = in[3];
    out[2] = in[0];
    out[3] = (in[0] | in[2] | in[3] | (in[1] & 0x7F)) ? static_cast<uint8_t>(in[1] - 1) : in[1];
}

int64_t C3dFileSize(FILE* file)
{
    // The size comes from the descriptor instead of a seek to the end, so the stream's read
    // position is not disturbed. A null file or a failed query gives -1, which callers test for.
    VykFileStatus info;
    if (!file || !VykPlatformStatDescriptor(VykPlatformStreamDescriptor(file), info))
        return -1;
    return info.size;
}

} // namespace vyk_c3d_stream_detail

// ---- Patches

VykC3dPatch::VykC3dPatch(int32_t offsetIn, int valueIn) : value(static_cast<uint16_t>(valueIn)), offset(offsetIn) {}

void VykC3dPatch::Apply(FILE* file, int valueIn)
{
    value = static_cast<uint16_t>(valueIn);
    if (!file || std::fseek(file, offset, SEEK_SET) != 0)
        return;
    // Low byte first whatever the host's order: 0x5002 goes out as 02 50.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 255), static_cast<uint8_t>(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

void VykC3dPatch::ApplyByte(FILE* file, int valueIn)
{
    value = static_cast<uint16_t>(valueIn & 255);
    if (!file || std::fseek(file, offset, SEEK_SET) != 0)
        return;
    std::fputc(value, file);
}

void* VykC3dPatch::operator new(size_t size)
{
    // An operator new that may throw must not return null, so a failed allocation becomes
    // bad_alloc.
    if (void* block = VykMalloc(size))
        return block;
    throw std::bad_alloc();
}

void VykC3dPatch::operator delete(void* block)
{
    VykFree(block);
}

namespace vyk_c3d_stream_detail {

void C3dFreePatch(VykC3dPatch*& patch)
{
    // Clearing the caller's pointer lets WriteHeader replace a patch and the destructor free it
    // later without deleting it twice.
    delete patch;
    patch = nullptr;
}

} // namespace vyk_c3d_stream_detail

// ---- Stream

VykC3dStream::VykC3dStream() = default;

VykC3dStream::~VykC3dStream()
{
    FreePatches();
}

void VykC3dStream::FreePatches()
{
    using vyk_c3d_stream_detail::C3dFreePatch;
    C3dFreePatch(mWord1Patch);
    C3dFreePatch(mWord9Patch);
    C3dFreePatch(mBlockCountPatch);
    C3dFreePatch(mDataStartPatch);
}

bool VykC3dStream::LoadBlock()
{
    // A short block is accepted and mFill records its length: a 1000-byte file gives fills of 512
    // and 488, and the third call fails. On failure the block number, fill and position stay as
    // they were.
    const size_t read = file ? std::fread(mBuffer, 1, kBlockSize, file) : 0;
    if (read == 0) {
        mEndOfFile = 1;
        return false;
    }
    mFill = static_cast<int32_t>(read);
    mPosition = 0;
    ++mBlock;
    mEndOfFile = 0;
    return true;
}

// k may be at most 4, the size of the carry area. With 2 bytes left at position 510 and k = 4,
// those 2 move to just before the buffer, the next block is loaded behind them, mPosition becomes
// 2 and the returned pointer sees four adjoining bytes. The pointer holds only until the next
// block is loaded. A new stream has a fill of 0, so its first call loads a block.
const uint8_t* VykC3dStream::Take(int32_t k)
{
    // The flag sticks: only a later successful LoadBlock clears it.
    if (mEndOfFile)
        return nullptr;
    int32_t left = mFill - mPosition;
    if (left >= k) {
        const uint8_t* at = mBuffer + mPosition;
        mPosition += k;
        return at;
    }
    if (left < 0)
        left = 0;
    // The last bytes of the block go into the carry area, ending where the
    // buffer begins, so the value is joined from both blocks.
    std::memmove(mBuffer - left, mBuffer + mPosition, static_cast<size_t>(left));
    if (!LoadBlock())
        return nullptr;
    // The new block is too short to complete the value, so the fragment counts as the end of the
    // file.
    if (mFill < k - left) {
        mEndOfFile = 1;
        return nullptr;
    }
    mPosition = k - left;
    return mBuffer - left;
}

int VykC3dStream::ReadByte(uint8_t& out)
{
    const uint8_t* at = Take(1);
    if (!at)
        return 0;
    out = *at;
    return 1;
}

int VykC3dStream::ReadByte(int8_t& out)
{
    uint8_t byte = 0;
    if (!ReadByte(byte))
        return 0;
    out = static_cast<int8_t>(byte);
    return 1;
}

int VykC3dStream::ReadByte(char& out)
{
    uint8_t byte = 0;
    if (!ReadByte(byte))
        return 0;
    out = static_cast<char>(byte);
    return 1;
}

int32_t VykC3dStream::ReadBytes(char* buffer, int32_t n)
{
    int32_t read = 0;
    // Testing the count before reading keeps the loop from consuming the byte after the field.
    for (uint8_t byte = 0; read < n && ReadByte(byte); ++read)
        buffer[read] = static_cast<char>(byte);
    buffer[read > 0 ? read : 0] = '\0';
    return read;
}

void VykC3dSwapWord(int32_t fromType, int32_t toType, uint8_t bytes[2])
{
    // Intel and DEC words share the low-byte-first order, so a swap is needed only when exactly
    // one side is MIPS.
    if (fromType != toType && (fromType == eVykC3dMips || toType == eVykC3dMips)) {
        const uint8_t first = bytes[0];
        bytes[0] = bytes[1];
        bytes[1] = first;
    }
}

void VykC3dConvertReal(int32_t fromType, int32_t toType, uint8_t bytes[4])
{
    using namespace vyk_c3d_stream_detail;
    if (fromType == toType || !C3dValidType(fromType) || !C3dValidType(toType))
        return;
    // The two conversions to this host, written out.
    if (toType == eVykC3dIntel) {
        const uint8_t in[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
        if (fromType == eVykC3dDec) {
            C3dDecToIntel(in, bytes);
        } else {
            for (int k = 0; k < 4; ++k)
                bytes[k] = in[3 - k];
        }
        return;
    }
    const uint8_t in[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
    // Row is the target type, column the source. Intel 1.0, 00 00 80 3F, goes to DEC through {2,
    // 3, 0, 1} and becomes 80 3F 00 00; the adjustment below raises byte 1 to 40.
    const uint8_t* perm = kRealPermutation[toType - 1][fromType - 1];
    for (int k = 0; k < 4; ++k)
        bytes[perm[k]] = in[k];
    // A zero must leave before the adjustment, which would otherwise turn it into a nonzero
    // number.
    if (in[0] == 0 && in[2] == 0 && in[3] == 0 && (in[1] & 0x7F) == 0)
        return;
    // Only DEC has the shifted exponent: leaving it lowers the byte, entering it raises the byte,
    // and Intel to MIPS is a pure reordering.
    int adjust = 0;
    if (fromType == eVykC3dDec)
        adjust = -1;
    else if (toType == eVykC3dDec)
        adjust = 1;
    uint8_t& exponent = bytes[kExponentByte[toType - 1]];
    exponent = static_cast<uint8_t>(exponent + adjust);
}

int VykC3dStream::ReadWord(uint16_t& out)
{
    const uint8_t* at = Take(2);
    if (!at)
        return 0;
    // The bytes are copied out because the swap works in place; changing the buffer would corrupt
    // the block for a SeekBlock back to it, which rewinds without reloading.
    uint8_t bytes[2] = {at[0], at[1]};
    VykC3dSwapWord(fileProcessorType, hostProcessorType, bytes);
    // Joined low byte first, after the swap: a MIPS word stored as 12 34 becomes 34 12 and then
    // 0x1234.
    out = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return 1;
}

int VykC3dStream::ReadWord(int16_t& out)
{
    uint16_t word = 0;
    if (!ReadWord(word))
        return 0;
    out = static_cast<int16_t>(word);
    return 1;
}

int VykC3dStream::ReadReal(float& out)
{
    const uint8_t* at = Take(4);
    if (!at)
        return 0;
    uint8_t bytes[4] = {at[0], at[1], at[2], at[3]};
    VykC3dConvertReal(fileProcessorType, hostProcessorType, bytes);
    std::memcpy(&out, bytes, 4);
    return 1;
}

namespace vyk_c3d_stream_detail {

// run reals converted from the file's type to the host's in one loop.
void C3dConvertReals(const uint8_t* at, float* out, int32_t run, int32_t fromType, int32_t toType)
{
    if (fromType == toType) {
        std::memcpy(out, at, 4 * static_cast<size_t>(run));
        return;
    }
    if (fromType == eVykC3dDec && toType == eVykC3dIntel) {
        // The halves swapped, and the exponent byte lowered unless the value is zero.
        for (int32_t i = 0; i < run; ++i, at += 4) {
            uint32_t v = 0;
            std::memcpy(&v, at, 4);
            // The mask leaves out the sign bit of the DEC value, so both zeros skip the lowering.
            // For 1.0, v is 0x00004080, the swapped halves give 0x40800000, and subtracting 1 <<
            // 24 gives 0x3F800000.
            const uint32_t lower = (v & 0xFFFF7FFFu) != 0 ? 1u << 24 : 0u;
            const uint32_t host = ((v << 16) | (v >> 16)) - lower;
            std::memcpy(out + i, &host, 4);
        }
        return;
    }
    for (int32_t i = 0; i < run; ++i, at += 4) {
        uint8_t bytes[4] = {at[0], at[1], at[2], at[3]};
        VykC3dConvertReal(fromType, toType, bytes);
        std::memcpy(out + i, bytes, 4);
    }
}

} // namespace vyk_c3d_stream_detail

int VykC3dStream::ReadReals(float* out, int32_t n)
{
    // Whole reals straight from the block, a run at a time; a real split by
    // the block end goes through the carry area.
    while (n > 0) {
        const int32_t left = mFill - mPosition;
        // At the end of the file whole is forced to 0, so the single read below reports the
        // failure. At position 506 of 512, one real is taken directly and the next, split 2 and 2,
        // goes through ReadReal. After a failure, the values already stored in out remain.
        const int32_t whole = mEndOfFile || left < 4 ? 0 : left / 4;
        if (whole == 0) {
            if (!ReadReal(*out))
                return 0;
            ++out;
            --n;
            continue;
        }
        const int32_t run = whole < n ? whole : n;
        vyk_c3d_stream_detail::C3dConvertReals(mBuffer + mPosition, out, run, fileProcessorType, hostProcessorType);
        mPosition += 4 * run;
        out += run;
        n -= run;
    }
    return 1;
}

int VykC3dStream::ReadWords(uint16_t* out, int32_t n)
{
    // The same rule as VykC3dSwapWord, decided once per call instead of once per word.
    const bool swap = fileProcessorType != hostProcessorType &&
                      (fileProcessorType == eVykC3dMips || hostProcessorType == eVykC3dMips);
    while (n > 0) {
        const int32_t left = mFill - mPosition;
        const int32_t whole = mEndOfFile || left < 2 ? 0 : left / 2;
        if (whole == 0) {
            if (!ReadWord(*out))
                return 0;
            ++out;
            --n;
            continue;
        }
        const int32_t run = whole < n ? whole : n;
        const uint8_t* at = mBuffer + mPosition;
        for (int32_t i = 0; i < run; ++i, at += 2)
            out[i] = swap ? static_cast<uint16_t>((at[0] << 8) | at[1]) : static_cast<uint16_t>(at[0] | (at[1] << 8));
        mPosition += 2 * run;
        out += run;
        n -= run;
    }
    return 1;
}

int VykC3dStream::SkipByte()
{
    return Take(1) ? 1 : 0;
}

int VykC3dStream::SkipWord()
{
    return Take(2) ? 1 : 0;
}

int VykC3dStream::SkipReal()
{
    return Take(4) ? 1 : 0;
}

int32_t VykC3dStream::Skip(int32_t n)
{
    int32_t skipped = 0;
    // Bytes in the buffer are passed over in one step; when it is used up, Take(1) loads the next
    // block and consumes its first byte, hence the extra count. Skipping 600 from position 500
    // goes 12, 1, 511, 1, 75.
    while (skipped < n) {
        const int32_t left = mFill - mPosition;
        if (left > 0) {
            const int32_t step = left < n - skipped ? left : n - skipped;
            mPosition += step;
            skipped += step;
        } else if (!Take(1)) {
            break;
        } else {
            ++skipped;
        }
    }
    return skipped;
}

int VykC3dStream::SeekBlock(int32_t block, int32_t whence)
{
    if (block < 0 || !file)
        return 0;
    if (block == mBlock) {
        mPosition = 0;
        return 1;
    }
    // After a full block the file already stands at the next one, so no seek is needed. This
    // counts on nothing else having moved the file since the last load.
    if (block == mBlock + 1 && mFill == kBlockSize && !mEndOfFile)
        return LoadBlock() ? 1 : 0;
    if (std::fseek(file, static_cast<long>(block) * kBlockSize, whence) != 0)
        return 0;
    const int32_t current = mBlock;
    // LoadBlock increments mBlock, so it is set one lower first; a failed load puts the old number
    // back.
    mBlock = block - 1;
    if (!LoadBlock()) {
        mBlock = current;
        return 0;
    }
    return 1;
}

int32_t VykC3dStream::ReadProcessorType(FILE* source)
{
    int byte = EOF;
    // Offset 515 is the fourth byte of the second block. Stored values 84, 85 and 86 give types 1,
    // 2 and 3; an unreadable byte gives -83, which C3dValidType rejects.
    if (source && std::fseek(source, 515, SEEK_SET) == 0)
        byte = std::fgetc(source);
    if (file && std::fseek(file, 0, SEEK_SET) == 0) {
        // The block number goes back to -1 so that LoadBlock counts the block it reads as 0.
        mBlock = -1;
        mFill = 0;
        mPosition = 0;
        LoadBlock();
    }
    return (byte == EOF ? 0 : byte) - 83;
}

int VykC3dStream::ReadHeader(FILE* source)
{
    file = source;
    if (!SeekBlock(0, SEEK_SET))
        return 0;
    // Word 1 is little-endian in every file.
    const uint8_t* first = Take(2);
    if (!first)
        return 0;
    const int word1 = first[0] | (first[1] << 8);
    // The top four bits must be 5 and the low twelve hold the parameter block: 0x5002 splits into
    // 5 and 2.
    if ((word1 >> 12) != 5)
        return 0;
    parameterStart = word1 & 0x0FFF;
    uint16_t words[5] = {};
    // The header has no field offsets here; each read continues where the last one stopped, so the
    // order of these reads is the layout.
    for (uint16_t& word : words) {
        if (!ReadWord(word))
            return 0;
    }
    pointCount = words[0];
    analogCount = words[1];
    firstFrame = words[2];
    lastFrame = words[3];
    maximumGap = words[4];
    if (lastFrame < firstFrame)
        return 0;
    float value = 0.0f;
    if (!ReadReal(value))
        return 0;
    // A scale that is not negative must be plausible; NaN takes the default too.
    scale = value < 0.0f || (value > 0.001f && value < 1000.0f) ? value : 0.1449f;
    uint16_t word = 0;
    if (!ReadWord(word))
        return 0;
    dataStart = word;
    if (!ReadWord(word))
        return 0;
    analogSamplesPerFrame = word;
    if (!ReadReal(value))
        return 0;
    frameRate = value > 0.001f && value < 1000.0f ? value : 30.0f;
    // The parameter and data blocks must lie in the file.
    const int64_t size = vyk_c3d_stream_detail::C3dFileSize(file);
    if (parameterStart < 1 || dataStart < 1 || size < 0)
        return 0;
    // Block numbers are 1-based. Parameters must begin inside the file, but data may begin exactly
    // at its end, as with no frames: in a 1024-byte file a dataStart of 3 passes and a
    // parameterStart of 3 does not.
    if (static_cast<int64_t>(parameterStart - 1) * kBlockSize >= size ||
        static_cast<int64_t>(dataStart - 1) * kBlockSize > size)
        return 0;
    return 1;
}

int VykC3dStream::Seek(long offset, int whence)
{
    // Moves only the stdio position. The buffer and mBlock do not follow, so buffered reads still
    // answer from the old block until it runs out.
    if (file)
        std::fseek(file, offset, whence);
    return 1;
}

int32_t VykC3dStream::Tell()
{
    return file ? static_cast<int32_t>(std::ftell(file)) : -1;
}

int64_t VykC3dStream::GetBytesLeft()
{
    const int64_t size = vyk_c3d_stream_detail::C3dFileSize(file);
    if (size < 0 || mBlock < 0)
        return 0;
    // Computed from the block and position because the stdio position is already past the buffered
    // block: block 2, position 10 is byte 1034.
    const int64_t at = static_cast<int64_t>(mBlock) * kBlockSize + mPosition;
    return size > at ? size - at : 0;
}

int64_t VykC3dStream::GetFrameBytes() const
{
    // Each point has four values. With 40 points and 16 analog values a frame takes 704 bytes in
    // real form and 352 in integer form.
    const int64_t size = scale < 0.0f ? 4 : 2;
    return static_cast<int64_t>(pointCount) * 4 * size + static_cast<int64_t>(analogCount) * size;
}

bool VykC3dStream::FramesFitFile()
{
    const int64_t size = vyk_c3d_stream_detail::C3dFileSize(file);
    const int64_t start = static_cast<int64_t>(dataStart - 1) * kBlockSize;
    if (size < 0 || dataStart < 1 || start > size)
        return false;
    // Both ends count, so frames 1 to 1 are one frame. The 64-bit product matters: 16-bit counts
    // at their limits reach about 86 billion bytes.
    const int64_t frames = static_cast<int64_t>(lastFrame) - firstFrame + 1;
    return frames <= 0 || GetFrameBytes() * frames <= size - start;
}

// ---- Writing

int VykC3dStream::WriteByte(int value)
{
    if (file)
        std::fputc(value & 255, file);
    return 1;
}

int32_t VykC3dStream::WriteBytes(const void* data, int32_t n)
{
    if (file && n > 0)
        std::fwrite(data, 1, static_cast<size_t>(n), file);
    return n;
}

int VykC3dStream::WriteWord(int value)
{
    // Only the low 16 bits are kept, so -1 is written as FF FF, which suits signed coordinates.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 255), static_cast<uint8_t>((value >> 8) & 255)};
    WriteBytes(bytes, 2);
    return 1;
}

VykC3dPatch* VykC3dStream::WritePatchedWord(int value)
{
    // The offset is taken before the write, so the patch points at the word itself and not behind
    // it.
    const int32_t offset = Tell();
    WriteWord(value);
    return new VykC3dPatch(offset, value);
}

int VykC3dStream::WriteReal(float value)
{
    uint32_t v = 0;
    std::memcpy(&v, &value, 4);
    uint8_t e = static_cast<uint8_t>(v >> 24);
    // Negative zero has 128 as its top byte; clearing it makes all four bytes zero, so the step
    // below leaves it alone. For 1.0 the bytes are 80 3F 00 00, and raising the second gives the
    // DEC form 80 40 00 00.
    if (e == 128)
        e = 0;
    uint8_t bytes[4] = {static_cast<uint8_t>((v >> 16) & 255), e, static_cast<uint8_t>(v & 255),
                        static_cast<uint8_t>((v >> 8) & 255)};
    if (bytes[0] || bytes[1] || bytes[2] || bytes[3])
        bytes[1] = static_cast<uint8_t>(bytes[1] + 1);
    WriteBytes(bytes, 4);
    return 1;
}

int32_t VykC3dStream::Pad(int value, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        WriteByte(value);
    return n;
}

int VykC3dStream::WriteHeader(FILE* target)
{
    using vyk_c3d_stream_detail::C3dFreePatch;
    file = target;
    // The header word holds at most 65535 points.
    if (pointCount < 0 || pointCount > 65535)
        return 0;
    C3dFreePatch(mWord1Patch);
    C3dFreePatch(mWord9Patch);
    // This word and the data start word below are provisional; ApplyPatches replaces them.
    mWord1Patch = WritePatchedWord(0x5002);
    WriteWord(pointCount);
    WriteWord(analogCount);
    WriteWord(firstFrame);
    WriteWord(lastFrame);
    WriteWord(maximumGap);
    WriteReal(scale);
    mWord9Patch = WritePatchedWord(10);
    WriteWord(analogSamplesPerFrame);
    WriteReal(frameRate);
    // The fields so far take 24 bytes; with this padding and the two words after it the method
    // ends 302 bytes on, short of a full 512-byte block.
    Pad(0, 274);
    WriteWord(12345);
    WriteWord(0);
    return 1;
}

void VykC3dStream::ApplyPatches(int32_t parameterStartBlock, int32_t dataStartBlock)
{
    parameterStart = parameterStartBlock;
    dataStart = dataStartBlock;
    // The 5 in the top bits is what ReadHeader checks for, so the block number is confined to the
    // lower twelve.
    if (mWord1Patch)
        mWord1Patch->Apply(file, 0x5000 | (parameterStartBlock & 0x0FFF));
    if (mWord9Patch)
        mWord9Patch->Apply(file, dataStartBlock);
    if (mBlockCountPatch) {
        const int32_t blocks = dataStartBlock - parameterStartBlock;
        // The count has one byte, so it is clamped, not wrapped: 300 blocks are stored as 255, not
        // 44.
        mBlockCountPatch->ApplyByte(file, blocks < 0 ? 0 : (blocks > 255 ? 255 : blocks));
    }
    if (mDataStartPatch)
        mDataStartPatch->Apply(file, dataStartBlock);
    // Each patch leaves the file in the middle of earlier data; moving to the end lets later
    // writes append.
    if (file)
        std::fseek(file, 0, SEEK_END);
}

// ---- Points

int VykC3dPoint::Read(VykC3dStream& stream, double scale, int32_t skipBytes, double unit)
{
    // The same sign test as in Write and GetFrameBytes: 8 bytes per point in integer form, 16 in
    // real form. All must agree or the reader loses its place.
    if (scale >= 0.0) {
        uint16_t w[4] = {};
        if (!stream.ReadWords(w, 4))
            return 0;
        SetWords(w, scale, unit);
    } else {
        float v[4] = {};
        if (!stream.ReadReals(v, 4))
            return 0;
        SetReals(v, unit);
    }
    if (skipBytes > 0)
        stream.Skip(skipBytes);
    return 1;
}

void VykC3dPoint::Write(VykC3dStream& stream, double scale, const double position[3], double unit)
{
    if (scale >= 0.0) {
        // A coordinate the 16-bit word cannot hold makes the point invalid
        // rather than wrapping it.
        int words[3] = {};
        bool fits = true;
        for (int i = 0; i < 3 && fits; ++i) {
            // The inverse of SetWords, cut toward zero. With scale 0.5 and unit 0.1, 12.34 becomes
            // 246 and reads back as 12.3, while 2000 would need 40000 and does not fit. A scale of
            // 0 gives infinity or NaN, which also fails the test.
            const double q = std::trunc(position[i] / (scale * unit));
            fits = std::isfinite(q) && q >= -32768.0 && q <= 32767.0;
            words[i] = fits ? static_cast<int>(q) : 0;
        }
        for (int i = 0; i < 3; ++i)
            stream.WriteWord(fits ? words[i] : 0);
        stream.WriteByte(0);
        // This is the high byte of the fourth word, so 128 is the 0x8000 bit that SetWords takes
        // as invalid.
        stream.WriteByte(fits && valid ? 0 : 128);
        return;
    }
    for (int i = 0; i < 3; ++i)
        stream.WriteReal(static_cast<float>(position[i] / unit));
    // A negative fourth value reads back through VykC3dResidual as not measured.
    stream.WriteReal(valid ? 0.0f : -1.0f);
}

// ---- Helpers

void VykC3dCopyBytes(void* dst, const void* src, int32_t n)
{
    // memmove allows the two ranges to overlap.
    if (n > 0)
        std::memmove(dst, src, static_cast<size_t>(n));
}

int32_t VykC3dRoundUp(int32_t value, int32_t powerOfTwo)
{
    // The mask works only for a power of two: 700 with 512 gives 1211, cut down to 1024, and 512
    // stays 512.
    return (value + powerOfTwo - 1) & ~(powerOfTwo - 1);
}

void VykC3dTrimCopy(char* dst, const char* src, int32_t n)
{
    int32_t length = 0;
    // The field may lack a NUL, so n is the bound; a field of only spaces becomes an empty string.
    while (length < n && src[length])
        ++length;
    while (length > 0 && src[length - 1] == ' ')
        --length;
    std::memcpy(dst, src, static_cast<size_t>(length));
    dst[length] = '\0';
}

void VykC3dAfterColon(char* dst, const char* src)
{
    const char* colon = std::strchr(src, ':');
    // memmove allows dst to be src, and the + 1 carries the NUL along. Only the first colon
    // counts: "a:b:c" gives "b:c".
    std::memmove(dst, colon ? colon + 1 : src, std::strlen(colon ? colon + 1 : src) + 1);
}

void VykC3dReplaceChar(char* text, char from, char to)
{
    for (; *text; ++text) {
        if (*text == from)
            *text = to;
    }
}
