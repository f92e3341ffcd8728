/*
 * Stores channel caches in IFF chunk files and reads them back, converting numbers between host
 * order and big-endian on the way. A writer opens a file, writes the header group, then per frame
 * begins a group, writes its time, and per channel a name, a count and the data. A reader gets the
 * header on opening, enters a frame by time or in sequence, finds a channel name, then reads the
 * count and the array, each call consuming the next chunk. Frame offsets noted while reading or
 * writing form a sorted index that FindTime uses to avoid rescanning, and that index survives a
 * reopen of the same file.
 */
#include "components/qx/qxcache/qxCacheFileIffIO.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace qx_cache_iff_detail {

// Reader and writer share these tags, so changing one makes existing files unreadable. Array
// chunks use DBLA for doubles, FBCA for floats, INTA for 32-bit integers, and DVCA and FVCA for
// three-component double and float vectors.
inline constexpr qxIffTag kCACH("CACH");
inline constexpr qxIffTag kVRSN("VRSN");
inline constexpr qxIffTag kSTIM("STIM");
inline constexpr qxIffTag kETIM("ETIM");
inline constexpr qxIffTag kMYCH("MYCH");
inline constexpr qxIffTag kTIME("TIME");
inline constexpr qxIffTag kCHNM("CHNM");
inline constexpr qxIffTag kSIZE("SIZE");
inline constexpr qxIffTag kDBLA("DBLA");
inline constexpr qxIffTag kDVCA("DVCA");
inline constexpr qxIffTag kINTA("INTA");
inline constexpr qxIffTag kFBCA("FBCA");
inline constexpr qxIffTag kFVCA("FVCA");
inline constexpr qxIffTag kBOOL("BOOL");
inline constexpr qxIffTag kINT3("INT3");

// Conversion buffers up to this size live on the stack.
constexpr size_t kStackBytes = 65536;

// Arrays up to this size are read through the layer's chunk pointer.
constexpr int64_t kPointerReadBytes = int64_t(1) << 20;

// Shifts instead of a memory copy make the result independent of host byte order: 250 is stored as
// 00 00 00 FA.
void PutBe32(uint8_t* out, uint32_t v)
{
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

// Each byte is widened to unsigned before shifting, so a top byte of 80 or more never shifts into
// a sign bit. Bytes 00 00 01 02 give 258.
int32_t GetBe32(const uint8_t* in)
{
    return int32_t((uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]));
}

// Stores count values of width bytes (8, else 4) from in to out with their
// byte order reversed, value by value: the compiler turns these loops into
// 32-byte byte shuffles for processors that have them. Out is in itself or
// apart from it (restrict then spares the loops an overlap test).
template <class Out, class In>
__attribute__((target("avx2"))) void SwapValuesWideLoop(Out out, In in, size_t count, int32_t width)
{
    if (width == 8) {
        for (size_t i = 0; i < count; ++i) {
            uint64_t v;
            std::memcpy(&v, in + 8 * i, 8);
            v = __builtin_bswap64(v);
            std::memcpy(out + 8 * i, &v, 8);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, in + 4 * i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(out + 4 * i, &v, 4);
    }
}

__attribute__((target("avx2"))) void SwapValuesWide(uint8_t* out, const uint8_t* in, size_t count, int32_t width)
{
    // The restrict version promises the compiler that the buffers do not overlap, which would be
    // false for an in-place swap, so that case gets its own instantiation. Partly overlapping
    // buffers fit neither.
    if (out == in)
        SwapValuesWideLoop<uint8_t*, uint8_t*>(out, out, count, width);
    else
        SwapValuesWideLoop<uint8_t* __restrict, const uint8_t* __restrict>(out, in, count, width);
}

bool HasWideShuffles()
{
    // The processor is asked once; later calls reuse the answer. SwapValuesWide may only be called
    // when this is true, since its instructions do not exist on other processors.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Stores count values of width bytes from in to out with their byte order
// reversed: with the wide shuffles where the processor has them, else
// sixteen bytes at a time with the compiler's vector types and the rest one
// by one.
void SwapValuesInto(uint8_t* out, const uint8_t* in, size_t count, int32_t width)
{
    if (HasWideShuffles()) {
        SwapValuesWide(out, in, count, width);
        return;
    }
    typedef uint32_t Words __attribute__((vector_size(16)));
    typedef uint64_t Longs __attribute__((vector_size(16)));
    // The swap is unconditional, so it yields big-endian data only from a little-endian host.
    // Width must be 4 or 8.
    const size_t total = count * size_t(width);
    size_t at = 0;
    for (; at + 16 <= total; at += 16) {
        Words x;
        std::memcpy(&x, in + at, 16);
        // Reverses the bytes inside each 32-bit word. For 8-byte values the two words must then
        // trade places as well: 01 02 03 04 05 06 07 08 becomes 04 03 02 01 08 07 06 05 here and
        // 08 07 06 05 04 03 02 01 after the exchange. The block is loaded whole before it is
        // stored, so out may equal in.
        x = (x << 24) | ((x << 8) & 0xFF0000u) | ((x >> 8) & 0xFF00u) | (x >> 24);
        if (width == 8) {
            Longs y;
            std::memcpy(&y, &x, 16);
            y = (y << 32) | (y >> 32);
            std::memcpy(out + at, &y, 16);
        } else {
            std::memcpy(out + at, &x, 16);
        }
    }
    // Takes what does not fill sixteen bytes: three doubles are 24 bytes, one block above and one
    // value here.
    for (; at < total; at += size_t(width)) {
        if (width == 8) {
            uint64_t v;
            std::memcpy(&v, in + at, 8);
            v = __builtin_bswap64(v);
            std::memcpy(out + at, &v, 8);
        } else {
            uint32_t v;
            std::memcpy(&v, in + at, 4);
            v = __builtin_bswap32(v);
            std::memcpy(out + at, &v, 4);
        }
    }
}

void SwapValues(uint8_t* bytes, size_t count, int32_t width)
{
    SwapValuesInto(bytes, bytes, count, width);
}

// True when the first four bytes of the file are "FOR4".
bool ProbeIs32Bit(const qxString& name)
{
    // A file that cannot be opened counts as not 32-bit, so a new file of a format other than
    // "mcc" or "mcx" gets the 64-bit layout.
    std::FILE* file = std::fopen(name.GetUtf8(), "rb");
    if (!file)
        return false;
    char bytes[4] = {};
    const size_t got = std::fread(bytes, 1, 4, file);
    std::fclose(file);
    return got == 4 && std::memcmp(bytes, "FOR4", 4) == 0;
}

} // namespace qx_cache_iff_detail

namespace iffio = qx_cache_iff_detail;

qxCacheFileIffIO::qxCacheFileIffIO(int32_t mode, const qxString& format) : qxCacheFileIO(mode), mFormat(format)
{
    if (format == qxString(u"mcc"))
        mFile = std::make_unique<qxIffFile4>();
    else if (format == qxString(u"mcx"))
        mFile = std::make_unique<qxIffFile8>();
    // For any other format the chunk file stays null until Open picks a width, which is why the
    // methods below test mFile first.
    mFixedKind = mFile != nullptr;
}

qxCacheFileIffIO::~qxCacheFileIffIO()
{
    if (mFile && mFile->IsOpen())
        mFile->Close();
}

bool qxCacheFileIffIO::Open(const qxString& fileName)
{
    if (fileName.IsEmpty())
        return false;
    // Marks belong to one file. They are kept when the same name is opened again, so Reopen can
    // rewind without losing the known frame offsets.
    if (!(fileName == mFileName))
        mFrames.clear();
    mFileName = fileName;
    if (mFile && mFile->IsOpen())
        mFile->Close();
    // A reader or writer made for neither width probes every file it opens,
    // so one missing or 64-bit file does not decide the kind of the next: a
    // reader looks at the file it opened, the others before opening it.
    if (!mFixedKind && mode != kRead)
        UseKind(iffio::ProbeIs32Bit(fileName));
    else if (!mFile)
        UseKind(false);
    mInFrame = false;
    mPendingOffset = -1;
    const char* text = mode == kWrite ? "w" : mode == kAppend ? "r+" : "r";
    if (!mFile->Open(fileName.GetUtf8(), text))
        return false;
    // The reader may have started with the wrong width, either the 64-bit default or the kind left
    // by the previous file. The first four bytes decide; if the width was right, the file goes
    // back to offset 0 so that ReadHeader sees the header group from its start.
    if (!mFixedKind && mode == kRead) {
        char bytes[4] = {};
        const bool narrow = mFile->read(bytes, 4) == 4 && std::memcmp(bytes, "FOR4", 4) == 0;
        if (narrow != IsNarrow()) {
            // The other width: opened again by the reader of that width.
            mFile->Close();
            UseKind(narrow);
            if (!mFile->Open(fileName.GetUtf8(), text))
                return false;
        } else if (mFile->Seek(0, 0) != 0) {
            return false;
        }
    }
    // Writing starts a new file, so marks from an earlier file of the same name would point at the
    // wrong places.
    if (mode == kWrite)
        mFrames.clear();
    // New frame groups go after the existing ones. No header is read in this mode, so startTime,
    // endTime and version keep their earlier values.
    if (mode == kAppend) {
        mFile->Seek(0, 2);
        return true;
    }
    if (mode == kWrite)
        return true;
    return ReadHeader();
}

// Also false when there is no chunk file, so UseKind checks mFile before trusting the answer.
bool qxCacheFileIffIO::IsNarrow() const
{
    return dynamic_cast<const qxIffFile4*>(mFile.get()) != nullptr;
}

void qxCacheFileIffIO::UseKind(bool narrow)
{
    if (mFile && narrow == IsNarrow())
        return;
    if (narrow)
        mFile = std::make_unique<qxIffFile4>();
    else
        mFile = std::make_unique<qxIffFile8>();
}

// Keeps the chunk file object, the file name and the marks; only the state tied to the current
// read position is dropped.
void qxCacheFileIffIO::Close()
{
    if (mFile && mFile->IsOpen())
        mFile->Close();
    mInFrame = false;
    mPendingOffset = -1;
}

bool qxCacheFileIffIO::IsOpen()
{
    return mFile && mFile->IsOpen();
}

bool qxCacheFileIffIO::ReadHeader()
{
    if (!mFile || mode == kWrite || !mFile->IsOpen())
        return false;
    qxIffTag group;
    qxIffTag type;
    if (mFile->ReadGroupHeader(&group, &type) != 0)
        return false;
    if (type != iffio::kCACH) {
        mFile->EndReadGroup();
        return false;
    }
    // The first chunk is consumed whatever it holds.
    qxString text;
    // The version is optional in effect: a first chunk with another tag leaves it empty and
    // reading goes on. The start and end times must then follow in that order.
    if (!ReadStringChunk(iffio::kVRSN, text))
        text = qxString();
    version = text;
    int32_t start = 0;
    int32_t end = 0;
    const bool ok = ReadIntChunk(iffio::kSTIM, start) && ReadIntChunk(iffio::kETIM, end);
    // The group is left before the result is tested, so failure and success both end outside it.
    // The two times are stored only when both were read.
    mFile->EndReadGroup();
    if (!ok)
        return false;
    startTime = start;
    endTime = end;
    return true;
}

bool qxCacheFileIffIO::WriteHeader(const qxString& text, int32_t start, int32_t end)
{
    if (!mFile)
        return false;
    // The chunk order must match ReadHeader, which reads version, start and end in sequence.
    mFile->BeginGroup(mFile->GetGroupTag(0), iffio::kCACH);
    WriteStringChunk(iffio::kVRSN, text);
    WriteIntChunk(iffio::kSTIM, start);
    WriteIntChunk(iffio::kETIM, end);
    mFile->EndGroup();
    return true;
}

void qxCacheFileIffIO::BeginChannels()
{
    if (!mFile)
        return;
    // The offset is taken before the group begins, because FindTime later seeks to it and expects
    // to read the group header there. WriteTime turns it into a mark.
    mPendingOffset = mFile->IsOpen() ? mFile->tell() : -1;
    mFile->BeginGroup(mFile->GetGroupTag(0), iffio::kMYCH);
}

void qxCacheFileIffIO::EndChannels()
{
    if (mFile)
        mFile->EndGroup();
    mPendingOffset = -1;
}

bool qxCacheFileIffIO::FindChannels()
{
    return FindGroupOfType(iffio::kMYCH);
}

// Does nothing outside a frame group, so calling it twice does not leave an enclosing group.
void qxCacheFileIffIO::EndReadChannels()
{
    if (mFile && mInFrame)
        mFile->EndReadGroup();
    mInFrame = false;
    mPendingOffset = -1;
}

void qxCacheFileIffIO::WriteTime(int32_t time)
{
    WriteIntChunk(iffio::kTIME, time);
    if (mPendingOffset >= 0)
        NoteFrame(time, mPendingOffset);
    // The offset serves one time only; a second time chunk in the same frame adds no mark.
    mPendingOffset = -1;
}

bool qxCacheFileIffIO::ReadTime(int32_t& time)
{
    // A failed read drops the offset as well, since the chunk has been consumed and the frame has
    // no known time.
    if (!ReadIntChunk(iffio::kTIME, time)) {
        mPendingOffset = -1;
        return false;
    }
    if (mPendingOffset >= 0)
        NoteFrame(time, mPendingOffset);
    mPendingOffset = -1;
    return true;
}

bool qxCacheFileIffIO::ReadFrameTime(int32_t& time)
{
    return ReadTime(time);
}

void qxCacheFileIffIO::NoteFrame(int32_t time, int64_t offset)
{
    // Marks stay sorted by time with one entry per time, as the binary searches need. With marks
    // at 250 and 750, time 500 is inserted before 750; noting 250 again only replaces its offset.
    auto at = std::lower_bound(mFrames.begin(), mFrames.end(), time,
                               [](const FrameMark& mark, int32_t t) { return mark.time < t; });
    if (at != mFrames.end() && at->time == time)
        at->offset = offset;
    else
        mFrames.insert(at, FrameMark{time, offset});
}

bool qxCacheFileIffIO::SeekToFrame(int64_t offset)
{
    // Seek takes a 32-bit offset. A frame beyond 2147483647 is refused here, and FindTime falls
    // back to scanning.
    if (offset < 0 || offset > INT32_MAX)
        return false;
    // The group must be left first: offsets are top-level ones, and the position is compared only
    // after leaving.
    if (mInFrame)
        EndReadChannels();
    // Already there (frames read in order): no seek.
    if (mFile->tell() == offset)
        return true;
    return mFile->Seek(int32_t(offset), 0) == 0;
}

// Tries the exact mark, then the nearest earlier mark, then a forward scan. On success the file
// stands inside the frame group just after its time chunk, ready for FindChannelName; found is
// written only then. A frame still open from an earlier call is left first.
bool qxCacheFileIffIO::FindTime(int32_t time, int32_t& found)
{
    // A writer never reads: reopening it would empty its file.
    if (!mFile || !mFile->IsOpen() || mode == kWrite)
        return false;
    if (mInFrame)
        EndReadChannels();
    // A frame passed before: straight to its group.
    auto at = std::lower_bound(mFrames.begin(), mFrames.end(), time,
                               [](const FrameMark& mark, int32_t t) { return mark.time < t; });
    if (at != mFrames.end() && at->time == time && SeekToFrame(at->offset)) {
        int32_t read = 0;
        // The time in the file is compared with the mark, so an index that is out of date costs a
        // rescan but never returns the wrong frame.
        if (FindChannels() && ReadTime(read) && read == time) {
            found = time;
            return true;
        }
        // The mark no longer matches the file: forget the marks and scan.
        mFrames.clear();
        if (!Reopen())
            return false;
    } else if (at != mFrames.begin() && (at - 1)->offset > mFile->tell()) {
        // Resume after the latest frame known to precede the time, when the
        // file stands before it (standing after it, the scan goes on from there).
        const FrameMark before = *(at - 1);
        int32_t read = 0;
        if (SeekToFrame(before.offset) && FindChannels() && ReadTime(read) && read == before.time) {
            // Leaves the earlier frame so that the scan starts with the group after it. With marks
            // up to 500 and the file at its start, a search for 1000 skips every frame up to 500.
            EndReadChannels();
        } else {
            mFrames.clear();
            if (!Reopen())
                return false;
        }
    }
    // True once going back to the start can no longer help, either because it was done or because
    // an earlier frame was seen. It also bounds the loop.
    bool rewound = false;
    for (;;) {
        if (!FindChannels()) {
            if (rewound || !Reopen())
                return false;
            rewound = true;
            if (!FindChannels())
                return false;
        }
        int32_t read = 0;
        if (!ReadTime(read)) {
            // A frame without its time: passed over.
            EndReadChannels();
            continue;
        }
        if (read == time) {
            found = time;
            return true;
        }
        EndReadChannels();
        // Frame times are taken to increase, so passing a smaller one means the wanted frame
        // cannot lie further back. With frames 0, 250 and 500 and the file after 0, a search for
        // 300 passes 250, meets 500 and fails without a rewind.
        if (read < time) {
            rewound = true;
            continue;
        }
        // A later time was met first, so the wanted frame may lie behind: start over once. With
        // frames 0, 250, 500 and 750 and the file after 500, an unmarked 250 is found by reading
        // 750, reopening, passing 0 and reaching 250.
        if (rewound || !Reopen())
            return false;
        rewound = true;
    }
}

int32_t qxCacheFileIffIO::ReadSize()
{
    int32_t value = 0;
    // A missing count and a stored count of 0 look the same to the caller, and the chunk examined
    // is consumed in both cases.
    return ReadIntChunk(iffio::kSIZE, value) ? value : 0;
}

bool qxCacheFileIffIO::WriteArray(qxIffTag tag, const void* values, int32_t count, int32_t elementBytes,
                                  int32_t valueBytes)
{
    if (!mFile)
        return false;
    // The product is formed in 64 bits because chunk sizes are 32-bit: 100000000 double vectors
    // need 2400000000 bytes and are refused before anything is written. A count of 0 is valid and
    // writes an empty data chunk, even with null values.
    const int64_t total = int64_t(count) * elementBytes;
    if (count < 0 || total > INT32_MAX || (count > 0 && !values))
        return false;
    WriteIntChunk(iffio::kSIZE, count);
    mFile->beginChunk(tag, int32_t(total));
    // Swapping goes through this block because the caller's array is const. Its size is a multiple
    // of 8, so no value is split between pieces; a vector may be, which does no harm since values
    // are swapped singly.
    alignas(8) uint8_t block[iffio::kStackBytes];
    const uint8_t* source = static_cast<const uint8_t*>(values);
    for (int64_t done = 0; done < total;) {
        const size_t piece = size_t(std::min<int64_t>(total - done, int64_t(sizeof(block))));
        iffio::SwapValuesInto(block, source + done, piece / size_t(valueBytes), valueBytes);
        mFile->writeChunkData(block, int32_t(piece));
        done += int64_t(piece);
    }
    mFile->EndChunk();
    return true;
}

bool qxCacheFileIffIO::ReadArray(qxIffTag tag, void* values, int32_t count, int32_t elementBytes,
                                 int32_t valueBytes)
{
    if (!mFile || !mFile->IsOpen())
        return false;
    qxIffTag read;
    int32_t size = 0;
    if (mFile->GetChunkHeader(&read, &size) != 0)
        return false;
    const int64_t total = int64_t(count) * elementBytes;
    // The stored size must match exactly: ten float vectors need 120 bytes. A mismatch skips the
    // chunk, so the next read starts at the one after it.
    if (read != tag || count < 0 || size != total || (total > 0 && !values)) {
        mFile->SkipChunk();
        return false;
    }
    // A frame-sized array is swapped straight from the layer's bytes (the
    // image of a file read whole) into the caller's; larger ones are read in
    // place and swapped there, so no second copy of them is held.
    if (total > 0 && total <= iffio::kPointerReadBytes) {
        const void* bytes = mFile->readChunkPointer(int32_t(total));
        // The bytes are used before SkipChunk moves the file on. The limit of 1048576 bytes admits
        // up to 43690 double vectors at 24 bytes each.
        if (bytes)
            iffio::SwapValuesInto(static_cast<uint8_t*>(values), static_cast<const uint8_t*>(bytes),
                                  size_t(total) / size_t(valueBytes), valueBytes);
        mFile->SkipChunk();
        return bytes != nullptr;
    }
    // An empty array succeeds without touching values. If fewer bytes arrive than expected, values
    // may already hold unswapped file bytes, so the caller must not use them after a false return.
    const int32_t got = total > 0 ? mFile->readChunkData(values, int32_t(total)) : 0;
    mFile->SkipChunk();
    if (got != total)
        return false;
    iffio::SwapValues(static_cast<uint8_t*>(values), size_t(total) / size_t(valueBytes), valueBytes);
    return true;
}

bool qxCacheFileIffIO::WriteDoubleArray(const double* values, int32_t count)
{
    return WriteArray(iffio::kDBLA, values, count, 8, 8);
}

bool qxCacheFileIffIO::ReadDoubleArray(double* values, int32_t count)
{
    return ReadArray(iffio::kDBLA, values, count, 8, 8);
}

bool qxCacheFileIffIO::WriteFloatArray(const float* values, int32_t count)
{
    return WriteArray(iffio::kFBCA, values, count, 4, 4);
}

bool qxCacheFileIffIO::ReadInt32Array(int32_t* values, int32_t count)
{
    return ReadArray(iffio::kINTA, values, count, 4, 4);
}

bool qxCacheFileIffIO::WriteInt32Array(const int32_t* values, int32_t count)
{
    return WriteArray(iffio::kINTA, values, count, 4, 4);
}

bool qxCacheFileIffIO::ReadFloatArray(float* values, int32_t count)
{
    return ReadArray(iffio::kFBCA, values, count, 4, 4);
}

bool qxCacheFileIffIO::WriteDoubleVectorArray(const double* values, int32_t count)
{
    // An element is 24 bytes but the swap unit stays 8: five vectors store a count of 5, 120 bytes
    // of data and 15 swapped values.
    return WriteArray(iffio::kDVCA, values, count, 24, 8);
}

bool qxCacheFileIffIO::ReadDoubleVectorArray(double* values, int32_t count)
{
    return ReadArray(iffio::kDVCA, values, count, 24, 8);
}

bool qxCacheFileIffIO::WriteFloatVectorArray(const float* values, int32_t count)
{
    return WriteArray(iffio::kFVCA, values, count, 12, 4);
}

bool qxCacheFileIffIO::ReadFloatVectorArray(float* values, int32_t count)
{
    return ReadArray(iffio::kFVCA, values, count, 12, 4);
}

bool qxCacheFileIffIO::WriteChannelName(const qxString& name)
{
    if (!mFile)
        return true;
    mFile->BeginChunk(iffio::kCHNM);
    mFile->WriteString(name.GetUtf8());
    mFile->EndChunk();
    return true;
}

// Searches forward only, so channels should be asked for in file order; one already passed in this
// frame is not found. On success the next chunk is the channel's element count.
bool qxCacheFileIffIO::FindChannelName(const qxString& name)
{
    if (!mFile || !mFile->IsOpen())
        return false;
    for (;;) {
        qxIffTag tag;
        int32_t size = 0;
        if (mFile->GetChunkHeader(&tag, &size) != 0)
            return false;
        if (tag != iffio::kCHNM) {
            if (mFile->SkipChunk() != 0)
                return false;
            continue;
        }
        qxString text;
        // ReadStringChunk asks for the header again, so this relies on GetChunkHeader reporting
        // the same chunk until it is consumed. A name that does not match has been consumed, and
        // the loop moves on.
        if (ReadStringChunk(iffio::kCHNM, text) && text == name)
            return true;
    }
}

bool qxCacheFileIffIO::ReadChannelName(qxString& name)
{
    return ReadStringChunk(iffio::kCHNM, name);
}

// Rewinds by closing and opening, which in read mode also reads the header again and leaves the
// file after it. In write mode this would empty the file, so FindTime refuses writers.
bool qxCacheFileIffIO::Reopen()
{
    if (!mFile || !mFile->IsOpen())
        return false;
    mFile->Close();
    return Open(mFileName);
}

qxString qxCacheFileIffIO::GetExtension()
{
    // Not the same as the format name: "mcc" and any format other than "mcx" give "mc".
    return mFormat == qxString(u"mcx") ? qxString(u"mcx") : qxString(u"mc");
}

int64_t qxCacheFileIffIO::GetDataLimit()
{
    if (!IsOpen())
        return -1;
    std::error_code error;
    // The error code overload reports failure without throwing, and a failure becomes -1, meaning
    // unknown.
    const std::uintmax_t size = std::filesystem::file_size(mFileName.GetUtf8(), error);
    return error ? -1 : int64_t(size);
}

bool qxCacheFileIffIO::ReadStringChunk(qxIffTag tag, qxString& text)
{
    if (!mFile || !mFile->IsOpen())
        return false;
    qxIffTag read;
    int32_t size = 0;
    if (mFile->GetChunkHeader(&read, &size) != 0)
        return false;
    // An empty chunk fails, while a size of 1 succeeds with an empty text, as its single byte is
    // taken for the terminator.
    if (size <= 0 || read != tag) {
        mFile->SkipChunk();
        return false;
    }
    // At most size - 1 characters, stopping after a zero byte or a line end;
    // read in stack-sized pieces so a hostile size sizes no buffer.
    std::string collected;
    char piece[iffio::kStackBytes];
    int64_t left = int64_t(size) - 1;
    bool ended = false;
    while (left > 0 && !ended) {
        const int32_t want = int32_t(std::min<int64_t>(left, int64_t(sizeof(piece))));
        const int32_t got = mFile->readChunkData(piece, want);
        if (got <= 0)
            break;
        int32_t keep = got;
        for (int32_t k = 0; k < got; ++k) {
            if (piece[k] == '\0') {
                keep = k;
                ended = true;
                break;
            }
            // A line end is kept in the text but a zero byte is not: a 6-byte chunk holding "ab",
            // a newline, "cd" and a zero gives "ab" and the newline. The rest is dropped by
            // SkipChunk.
            if (piece[k] == '\n' || piece[k] == '\r') {
                keep = k + 1;
                ended = true;
                break;
            }
        }
        collected.append(piece, size_t(keep));
        left -= got;
    }
    mFile->SkipChunk();
    text = qxString(collected.c_str(), qxString::kUtf8);
    return true;
}

bool qxCacheFileIffIO::WriteStringChunk(qxIffTag tag, const qxString& text)
{
    if (!mFile)
        return false;
    mFile->BeginChunk(tag);
    mFile->WriteString(text.GetUtf8());
    mFile->EndChunk();
    return true;
}

bool qxCacheFileIffIO::WriteIntChunk(qxIffTag tag, int32_t value)
{
    if (!mFile)
        return false;
    uint8_t bytes[4];
    iffio::PutBe32(bytes, uint32_t(value));
    mFile->WriteChunk(tag, 4, bytes);
    return true;
}

// Accepts exactly four bytes under the expected tag. Once a header was read the chunk is consumed
// even on a mismatch, and value changes only on success, so callers can preset a default.
bool qxCacheFileIffIO::ReadIntChunk(qxIffTag tag, int32_t& value)
{
    if (!mFile || !mFile->IsOpen())
        return false;
    qxIffTag read;
    int32_t size = 0;
    if (mFile->GetChunkHeader(&read, &size) != 0)
        return false;
    uint8_t bytes[4];
    const bool ok = read == tag && size == 4 && mFile->readChunkData(bytes, 4) == 4;
    mFile->SkipChunk();
    if (ok)
        value = iffio::GetBe32(bytes);
    return ok;
}

bool qxCacheFileIffIO::WriteBoolChunk(bool value)
{
    if (!mFile)
        return false;
    const char byte = value ? 'T' : 'F';
    mFile->WriteChunk(iffio::kBOOL, 1, &byte);
    return true;
}

bool qxCacheFileIffIO::ReadBoolChunk(bool& value)
{
    if (!mFile || !mFile->IsOpen())
        return false;
    qxIffTag read;
    int32_t size = 0;
    if (mFile->GetChunkHeader(&read, &size) != 0)
        return false;
    char byte = 0;
    // Any byte other than 'T' or 'F' is a failure, not false, and leaves value unchanged.
    const bool ok = read == iffio::kBOOL && size == 1 && mFile->readChunkData(&byte, 1) == 1 &&
                    (byte == 'T' || byte == 'F');
    mFile->SkipChunk();
    if (ok)
        value = byte == 'T';
    return ok;
}

bool qxCacheFileIffIO::WriteInt3Chunk(int32_t value)
{
    if (!mFile)
        return true;
    return WriteIntChunk(iffio::kINT3, value);
}

int32_t qxCacheFileIffIO::ReadInt3Chunk()
{
    int32_t value = 0;
    // A stored 0 cannot be told from a missing or mismatched chunk.
    return ReadIntChunk(iffio::kINT3, value) ? value : 0;
}

bool qxCacheFileIffIO::BeginGroupOfType(qxIffTag type)
{
    if (!mFile)
        return false;
    // Unlike BeginChannels, this records no offset for the frame index.
    mFile->BeginGroup(mFile->GetGroupTag(0), type);
    return true;
}

bool qxCacheFileIffIO::FindGroupOfType(qxIffTag type)
{
    if (!mFile || !mFile->IsOpen() || mode == kWrite)
        return false;
    for (;;) {
        // Taken anew on each pass, so it points at the header of the group finally matched. Inside
        // a group it is -1, because a nested group must not be noted as a top-level frame.
        const int64_t offset = mInFrame ? -1 : mFile->tell();
        qxIffTag group;
        qxIffTag read;
        const int result = mFile->ReadGroupHeader(&group, &read);
        if (result == kQxIffChunkRead) {
            // A plain chunk between groups is passed over.
            if (mFile->SkipChunk() != 0)
                return false;
            continue;
        }
        if (result != 0)
            return false;
        if (read == type) {
            // Records that a group is open, which lets EndReadChannels leave it later. Groups of
            // other types are left at once and the search goes on to the next.
            mInFrame = true;
            mPendingOffset = offset;
            return true;
        }
        if (mFile->EndReadGroup() != 0)
            return false;
    }
}

// Enters whatever group comes next, of any type, without setting mInFrame. EndReadChannels
// therefore does not leave it; the caller has to do so through chunkFile().
bool qxCacheFileIffIO::EnterNextGroup()
{
    if (!mFile || !mFile->IsOpen())
        return false;
    qxIffTag group;
    qxIffTag type;
    return mFile->ReadGroupHeader(&group, &type) == 0;
}
