#include "vyksdk/iocore/field/VykCompression.h"

#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykMemoryFile.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <typeinfo>

// A zlib stream and the output buffer every piece leaves through, in one block.
struct VykCompressorStream {
    z_stream zs;
    uint8_t output[VykCompressor::kOutputBufferSize];
};

struct VykCompressor::Record {
    VykCompressorStream* deflateStream = nullptr;
    VykCompressorStream* inflateStream = nullptr;
    int32_t level = kDefaultLevel;
};

namespace vyk_compression_detail {

constexpr uint32_t kMinimumCompressedBytes = 1024;
constexpr size_t kGatherBytes = 4096;
// Contiguous input is handed to zlib in pieces its 32-bit counters can hold.
constexpr uint64_t kLargestPiece = 1u << 30;

voidpf AllocateForZlib(voidpf, uInt items, uInt size)
{
    return VykMalloc(static_cast<size_t>(VykMultiplyChecked(items, size)));
}

void FreeForZlib(voidpf, voidpf block)
{
    VykFree(block);
}

VykCompressorStream* NewStream()
{
    VykCompressorStream* stream = static_cast<VykCompressorStream*>(VykMalloc(sizeof(VykCompressorStream)));
    std::memset(&stream->zs, 0, sizeof(stream->zs));
    stream->zs.zalloc = AllocateForZlib;
    stream->zs.zfree = FreeForZlib;
    stream->zs.opaque = nullptr;
    return stream;
}

void EndDeflateStream(VykCompressorStream*& stream)
{
    if (!stream)
        return;
    deflateEnd(&stream->zs);
    VykFree(stream);
    stream = nullptr;
}

void EndInflateStream(VykCompressorStream*& stream)
{
    if (!stream)
        return;
    inflateEnd(&stream->zs);
    VykFree(stream);
    stream = nullptr;
}

// Hands the output buffer's produced bytes to the sink; false when it took
// fewer. accepted grows by what it took.
bool Drain(VykCompressorStream* stream, VykCompressionSink* sink, int64_t& accepted)
{
    const uint32_t produced = VykCompressor::kOutputBufferSize - stream->zs.avail_out;
    if (produced == 0)
        return true;
    const int32_t took = sink->Write(stream->output, produced);
    if (took > 0)
        accepted += took < static_cast<int32_t>(produced) ? took : static_cast<int32_t>(produced);
    return took == static_cast<int32_t>(produced);
}

int32_t ClampCount(int64_t count)
{
    if (count > INT32_MAX)
        return INT32_MAX;
    if (count < -INT32_MAX)
        return -INT32_MAX;
    return static_cast<int32_t>(count);
}

// Deflates one piece of input with flush (no-flush or finish): the compressed
// bytes handed to the sink, negated on failure.
int64_t DeflatePiece(VykCompressorStream* stream, VykCompressionSink* sink, const uint8_t* data, uint64_t length,
                     int flush)
{
    z_stream& zs = stream->zs;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(length);
    int64_t accepted = 0;
    for (;;) {
        zs.next_out = stream->output;
        zs.avail_out = VykCompressor::kOutputBufferSize;
        const int result = deflate(&zs, flush);
        if (result == Z_STREAM_ERROR)
            return -accepted;
        const bool full = zs.avail_out == 0;
        if (!Drain(stream, sink, accepted))
            return -accepted;
        if (flush == Z_FINISH) {
            if (result == Z_STREAM_END)
                return accepted;
            continue;
        }
        if (!full && zs.avail_in == 0)
            return accepted;
    }
}

// Feeds length bytes without finishing, in pieces zlib's counters can hold;
// sum grows by the compressed bytes handed out. On failure the result is the
// failing piece's count negated, less the sum so far.
int64_t FeedBytes(VykCompressorStream* stream, VykCompressionSink* sink, const uint8_t* data, uint64_t length,
                  int64_t& sum)
{
    while (length > 0) {
        const uint64_t piece = length < kLargestPiece ? length : kLargestPiece;
        const int64_t got = DeflatePiece(stream, sink, data, piece, Z_NO_FLUSH);
        if (got < 0)
            return got - sum;
        sum += got;
        data += piece;
        length -= piece;
    }
    return sum;
}

// Feeds count items of itemSize bytes, stride bytes apart, without finishing:
// contiguous items at once, large items one by one, small items gathered
// into batches so that deflate is not called per item.
int64_t FeedItems(VykCompressorStream* stream, VykCompressionSink* sink, const uint8_t* data, uint64_t count,
                  uint64_t itemSize, int64_t stride)
{
    int64_t sum = 0;
    if (stride == 0 || static_cast<uint64_t>(stride) == itemSize)
        return FeedBytes(stream, sink, data, count * itemSize, sum);
    if (itemSize >= 1024) {
        for (uint64_t i = 0; i < count; ++i) {
            const int64_t got = FeedBytes(stream, sink, data + static_cast<int64_t>(i) * stride, itemSize, sum);
            if (got < 0)
                return got;
        }
        return sum;
    }
    uint8_t gathered[kGatherBytes];
    const uint64_t perBatch = kGatherBytes / itemSize;
    uint64_t done = 0;
    while (done < count) {
        const uint64_t batch = count - done < perBatch ? count - done : perBatch;
        uint8_t* out = gathered;
        for (uint64_t i = 0; i < batch; ++i) {
            std::memcpy(out, data + static_cast<int64_t>(done + i) * stride, itemSize);
            out += itemSize;
        }
        const int64_t got = FeedBytes(stream, sink, gathered, batch * itemSize, sum);
        if (got < 0)
            return got;
        done += batch;
    }
    return sum;
}

// The largest array compressed in one libdeflate call: its result must be
// countable in the int32 the callers get. Larger arrays are streamed.
constexpr uint64_t kLargestWholeArray = INT32_MAX;
// The scratch a thread keeps between arrays; larger arrays get a block of
// their own for the call.
constexpr size_t kKeptScratchBytes = size_t{8} << 20;

// libdeflate's state of one thread, made on first use and freed when the
// thread ends: a compressor per level, a decompressor, and a scratch block
// for compressed streams and gathered strided items. It outlives any
// allocation hooks installed meanwhile, so it uses the run-time allocator.
class ThreadDeflate
{
public:
    ThreadDeflate() = default;
    ThreadDeflate(const ThreadDeflate&) = delete;
    ThreadDeflate& operator=(const ThreadDeflate&) = delete;
    ~ThreadDeflate()
    {
        for (libdeflate_compressor* compressor : mCompressors)
            libdeflate_free_compressor(compressor);
        libdeflate_free_decompressor(mDecompressor);
        VykRuntimeFree(mScratch);
    }

    // Null when libdeflate cannot allocate one; level is 0 to 9.
    libdeflate_compressor* GetCompressor(int32_t level)
    {
        libdeflate_compressor*& compressor = mCompressors[level];
        if (!compressor)
            compressor = libdeflate_alloc_compressor(level);
        return compressor;
    }

    libdeflate_decompressor* GetDecompressor()
    {
        if (!mDecompressor)
            mDecompressor = libdeflate_alloc_decompressor();
        return mDecompressor;
    }

    // The kept scratch grown to size bytes; null when size is more than a
    // thread keeps.
    uint8_t* GetScratch(size_t size)
    {
        if (size > kKeptScratchBytes)
            return nullptr;
        if (size > mScratchSize) {
            VykRuntimeFree(mScratch);
            mScratch = nullptr;
            mScratchSize = 0;
            mScratch = static_cast<uint8_t*>(VykRuntimeMalloc(size));
            mScratchSize = mScratch ? size : 0;
        }
        return mScratch;
    }

private:
    libdeflate_compressor* mCompressors[10] = {};
    libdeflate_decompressor* mDecompressor = nullptr;
    uint8_t* mScratch = nullptr;
    size_t mScratchSize = 0;
};

thread_local ThreadDeflate tThreadDeflate;

// A block of size bytes for one call: the thread's scratch, or a block of
// its own freed with this. Both come from the run-time allocator, since
// worker threads compress too and the allocation hooks need not be
// thread-safe; null when the block cannot be had.
class ScratchBlock
{
public:
    explicit ScratchBlock(size_t size) : mBlock(tThreadDeflate.GetScratch(size))
    {
        if (!mBlock) {
            mBlock = static_cast<uint8_t*>(VykRuntimeMalloc(size));
            mOwned = true;
            if (mBlock)
                VykPlatformAdviseLargeBlock(mBlock, size);
        }
    }
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    ~ScratchBlock()
    {
        if (mOwned)
            VykRuntimeFree(mBlock);
    }
    uint8_t* Get() const { return mBlock; }

private:
    uint8_t* mBlock;
    bool mOwned = false;
};

// Copies count items of Size bytes, stride bytes apart, one after another.
// A size known here makes each copy a few moves rather than a call.
template <size_t Size>
void GatherFixed(uint8_t* out, const uint8_t* in, size_t count, int64_t stride)
{
    for (size_t i = 0; i < count; ++i, out += Size, in += stride)
        std::memcpy(out, in, Size);
}

// Gathers strided items in front of a whole-array compression: the common
// item sizes (one to four doubles or ints) through fixed-size copies.
void GatherItems(uint8_t* out, const uint8_t* in, size_t count, size_t itemSize, int64_t stride)
{
    switch (itemSize) {
    case 4:
        return GatherFixed<4>(out, in, count, stride);
    case 8:
        return GatherFixed<8>(out, in, count, stride);
    case 12:
        return GatherFixed<12>(out, in, count, stride);
    case 16:
        return GatherFixed<16>(out, in, count, stride);
    case 24:
        return GatherFixed<24>(out, in, count, stride);
    case 32:
        return GatherFixed<32>(out, in, count, stride);
    default:
        for (size_t i = 0; i < count; ++i, out += itemSize, in += stride)
            std::memcpy(out, in, itemSize);
    }
}

// Hands length bytes to the sink in pieces of at most the output buffer's
// size: the bytes accepted, negated when the sink took fewer than offered.
int64_t HandOut(VykCompressionSink* sink, const uint8_t* bytes, size_t length)
{
    int64_t accepted = 0;
    while (length > 0) {
        const uint32_t piece = static_cast<uint32_t>(
            length < VykCompressor::kOutputBufferSize ? length : VykCompressor::kOutputBufferSize);
        const int32_t took = sink->Write(bytes, piece);
        if (took > 0)
            accepted += took < static_cast<int32_t>(piece) ? took : static_cast<int32_t>(piece);
        if (took != static_cast<int32_t>(piece))
            return -accepted;
        bytes += piece;
        length -= piece;
    }
    return accepted;
}

// Hands a finished stream to the sink: stored in place when the sink can
// take it so, else in pieces. The bytes accepted; 0 when a stream stored in
// place is refused, negated when the sink took fewer than offered.
int32_t HandOutWhole(VykCompressionSink* sink, const uint8_t* stream, size_t length)
{
    if (uint8_t* direct = sink->ReserveDirect(length)) {
        std::memcpy(direct, stream, length);
        return sink->CommitDirect(length) ? ClampCount(static_cast<int64_t>(length)) : 0;
    }
    return ClampCount(HandOut(sink, stream, length));
}

// The finished streams installed on this thread.
thread_local VykFinishedStreams* tFinishedStreams = nullptr;

} // namespace vyk_compression_detail

int32_t VykFileCompressionSink::Write(const void* data, uint32_t length)
{
    if (!mFile)
        return 0;
    const size_t written = mFile->Write(data, length);
    return static_cast<int32_t>(written > static_cast<size_t>(INT32_MAX) ? INT32_MAX : written);
}

bool VykFileCompressionSink::StoresInPlace(VykChainedFile* file)
{
    // Any layer (cipher, checksum) must see every byte written, so only a
    // chain that is the memory file itself qualifies.
    return file && typeid(*file) == typeid(VykChainedFile) && !file->GetInner() &&
           dynamic_cast<VykGrowableMemoryFile*>(file->GetBackend());
}

uint8_t* VykFileCompressionSink::ReserveDirect(size_t capacity)
{
    mDirect = nullptr;
    if (!StoresInPlace(mFile))
        return nullptr;
    VykGrowableMemoryFile* memory = static_cast<VykGrowableMemoryFile*>(mFile->GetBackend());
    uint8_t* room = memory->ReserveAtEnd(capacity);
    if (room)
        mDirect = memory;
    return room;
}

bool VykFileCompressionSink::CommitDirect(size_t length)
{
    VykGrowableMemoryFile* memory = mDirect;
    mDirect = nullptr;
    return memory && memory->CommitAtEnd(length);
}

int32_t VykMemoryCompressionSink::Write(const void* data, uint32_t length)
{
    if (!data || length > static_cast<uint32_t>(INT32_MAX))
        return 0;
    const uint64_t room = mCapacity - mLength;
    const uint32_t take = length < room ? length : static_cast<uint32_t>(room);
    if (take)
        std::memcpy(mBlock + mLength, data, take);
    mLength += take;
    return static_cast<int32_t>(take);
}

VykCompressor::~VykCompressor()
{
    if (!mRecord)
        return;
    vyk_compression_detail::EndDeflateStream(mRecord->deflateStream);
    vyk_compression_detail::EndInflateStream(mRecord->inflateStream);
    mRecord->~Record();
    VykFree(mRecord);
    mRecord = nullptr;
}

VykCompressor::Record* VykCompressor::Get()
{
    if (!mRecord)
        mRecord = ::new (VykMalloc(sizeof(Record))) Record();
    return mRecord;
}

void VykCompressor::SetLevel(uint32_t level)
{
    Record* record = Get();
    if (level <= 9)
        record->level = static_cast<int32_t>(level);
}

int32_t VykCompressor::GetLevel() const
{
    return mRecord ? mRecord->level : kDefaultLevel;
}

bool VykCompressor::HasDeflateStream() const
{
    return mRecord && mRecord->deflateStream;
}

bool VykCompressor::HasInflateStream() const
{
    return mRecord && mRecord->inflateStream;
}

bool VykCompressor::ShouldCompress(const void*, uint32_t count, uint32_t elementSize, int32_t, uint32_t components)
{
    return count * elementSize * components >= vyk_compression_detail::kMinimumCompressedBytes;
}

VykCompressorStream* VykCompressor::BeginDeflate()
{
    Record* record = Get();
    if (record->deflateStream)
        return nullptr;
    VykCompressorStream* stream = vyk_compression_detail::NewStream();
    if (deflateInit(&stream->zs, record->level) != Z_OK) {
        VykFree(stream);
        return nullptr;
    }
    record->deflateStream = stream;
    return stream;
}

int32_t VykCompressor::DeflateData(VykCompressorStream* stream, VykCompressionSink* sink, const void* data,
                                   int32_t count, int32_t elementSize, int32_t stride, int32_t components)
{
    if (!stream || !mRecord || stream != mRecord->deflateStream || !sink)
        return 0;
    if (!data || count <= 0 || elementSize < 0 || components < 0)
        return 0;
    // Below 2^31 each, so the 64-bit product cannot overflow.
    const uint64_t itemSize = static_cast<uint64_t>(elementSize) * static_cast<uint64_t>(components);
    if (itemSize == 0 || itemSize > UINT64_MAX / static_cast<uint64_t>(count))
        return 0;
    const int64_t got = vyk_compression_detail::FeedItems(stream, sink, static_cast<const uint8_t*>(data),
                                                          static_cast<uint64_t>(count), itemSize, stride);
    return vyk_compression_detail::ClampCount(got);
}

int32_t VykCompressor::EndDeflate(VykCompressorStream* stream, VykCompressionSink* sink)
{
    if (!stream || !mRecord || stream != mRecord->deflateStream || !sink)
        return 0;
    const int64_t got = vyk_compression_detail::DeflatePiece(stream, sink, nullptr, 0, Z_FINISH);
    vyk_compression_detail::EndDeflateStream(mRecord->deflateStream);
    return vyk_compression_detail::ClampCount(got);
}

int32_t VykCompressor::Compress(VykCompressionSink* sink, const void* data, int32_t count, int32_t elementSize,
                                int32_t stride, int32_t components)
{
    if (!sink || !data || count <= 0 || HasDeflateStream())
        return 0;
    return CompressArray(sink, data, count, elementSize, stride, components, GetLevel());
}

bool VykCompressor::MakeStreamKey(const void* data, int32_t count, int32_t elementSize, int32_t stride,
                                  int32_t components, int32_t level, VykArrayStreamKey* key)
{
    if (!data || count <= 0 || elementSize < 0 || components < 0)
        return false;
    // Below 2^31 each, so the 64-bit product cannot overflow.
    const uint64_t itemSize = static_cast<uint64_t>(elementSize) * static_cast<uint64_t>(components);
    if (itemSize == 0 || itemSize > UINT64_MAX / static_cast<uint64_t>(count))
        return false;
    const uint64_t rawBytes = itemSize * static_cast<uint64_t>(count);
    if (rawBytes > vyk_compression_detail::kLargestWholeArray)
        return false;
    const bool contiguous = stride == 0 || static_cast<uint64_t>(stride) == itemSize;
    *key = VykArrayStreamKey{data, rawBytes, contiguous ? 0 : itemSize, contiguous ? 0 : stride,
                             level < 0 ? 0 : level > 9 ? kDefaultLevel : level};
    return true;
}

void VykCompressor::GatherArray(uint8_t* out, const VykArrayStreamKey& key)
{
    if (key.itemSize == 0) {
        std::memcpy(out, key.data, static_cast<size_t>(key.rawBytes));
        return;
    }
    vyk_compression_detail::GatherItems(out, static_cast<const uint8_t*>(key.data),
                                        static_cast<size_t>(key.rawBytes / key.itemSize),
                                        static_cast<size_t>(key.itemSize), key.stride);
}

VykFinishedStreams* VykCompressor::SetThreadFinishedStreams(VykFinishedStreams* streams)
{
    VykFinishedStreams* previous = vyk_compression_detail::tFinishedStreams;
    vyk_compression_detail::tFinishedStreams = streams;
    return previous;
}

const uint8_t* VykCompressor::FindFinishedStream(const void* data, int32_t count, int32_t elementSize,
                                                 int32_t stride, int32_t components, int32_t level, size_t* length)
{
    VykArrayStreamKey key;
    if (!vyk_compression_detail::tFinishedStreams ||
        !MakeStreamKey(data, count, elementSize, stride, components, level, &key))
        return nullptr;
    return vyk_compression_detail::tFinishedStreams->FindStream(key, length);
}

int32_t VykCompressor::CompressArray(VykCompressionSink* sink, const void* data, int32_t count,
                                     int32_t elementSize, int32_t stride, int32_t components, int32_t level)
{
    using namespace vyk_compression_detail;
    if (!sink || !data || count <= 0 || elementSize < 0 || components < 0)
        return 0;
    level = level < 0 ? 0 : level > 9 ? kDefaultLevel : level;
    // Below 2^31 each, so the 64-bit product cannot overflow.
    const uint64_t itemSize = static_cast<uint64_t>(elementSize) * static_cast<uint64_t>(components);
    if (itemSize == 0 || itemSize > UINT64_MAX / static_cast<uint64_t>(count))
        return 0;
    const uint64_t rawBytes = itemSize * static_cast<uint64_t>(count);
    if (rawBytes > kLargestWholeArray) {
        VykCompressor handle;
        handle.SetLevel(static_cast<uint32_t>(level));
        return handle.CompressStreamed(sink, data, count, elementSize, stride, components);
    }
    size_t finishedLength = 0;
    if (const uint8_t* finished =
            FindFinishedStream(data, count, elementSize, stride, components, level, &finishedLength))
        return HandOutWhole(sink, finished, finishedLength);
    libdeflate_compressor* compressor = tThreadDeflate.GetCompressor(level);
    if (!compressor)
        return 0;
    // Strided items are gathered in front of the stream, so that libdeflate
    // sees the whole array at once.
    const bool contiguous = stride == 0 || static_cast<uint64_t>(stride) == itemSize;
    const size_t gathered = contiguous ? 0 : static_cast<size_t>(rawBytes);
    const size_t bound = libdeflate_zlib_compress_bound(compressor, static_cast<size_t>(rawBytes));
    // A sink that can hold the stream in place saves the scratch for it and
    // the copy out of it.
    uint8_t* direct = sink->ReserveDirect(bound);
    const size_t scratchSize = gathered + (direct ? 0 : bound);
    ScratchBlock scratch(scratchSize > 0 ? scratchSize : 1);
    if (!scratch.Get()) {
        if (direct)
            sink->CommitDirect(0);
        return 0;
    }
    const uint8_t* input = static_cast<const uint8_t*>(data);
    if (!contiguous) {
        GatherItems(scratch.Get(), input, static_cast<size_t>(count), static_cast<size_t>(itemSize), stride);
        input = scratch.Get();
    }
    uint8_t* stream = direct ? direct : scratch.Get() + gathered;
    const size_t length = libdeflate_zlib_compress(compressor, input, static_cast<size_t>(rawBytes), stream, bound);
    if (direct) {
        if (length == 0 || !sink->CommitDirect(length))
            return 0;
        return ClampCount(static_cast<int64_t>(length));
    }
    if (length == 0)
        return 0;
    return ClampCount(HandOut(sink, stream, length));
}

int32_t VykCompressor::CompressStreamed(VykCompressionSink* sink, const void* data, int32_t count,
                                        int32_t elementSize, int32_t stride, int32_t components)
{
    VykCompressorStream* stream = BeginDeflate();
    if (!stream)
        return 0;
    const int32_t fed = DeflateData(stream, sink, data, count, elementSize, stride, components);
    if (fed < 0) {
        vyk_compression_detail::EndDeflateStream(mRecord->deflateStream);
        return fed;
    }
    const int64_t finished = vyk_compression_detail::DeflatePiece(stream, sink, nullptr, 0, Z_FINISH);
    vyk_compression_detail::EndDeflateStream(mRecord->deflateStream);
    if (finished < 0)
        return vyk_compression_detail::ClampCount(finished - fed);
    return vyk_compression_detail::ClampCount(static_cast<int64_t>(fed) + finished);
}

VykCompressorStream* VykCompressor::BeginInflate()
{
    Record* record = Get();
    if (record->inflateStream)
        return nullptr;
    VykCompressorStream* stream = vyk_compression_detail::NewStream();
    if (inflateInit(&stream->zs) != Z_OK) {
        VykFree(stream);
        return nullptr;
    }
    record->inflateStream = stream;
    return stream;
}

int32_t VykCompressor::Inflate(VykCompressionSink* sink, const void* data, int32_t length)
{
    if (!sink || !data || length <= 0 || HasInflateStream())
        return 0;
    VykCompressorStream* stream = BeginInflate();
    if (!stream)
        return 0;
    z_stream& zs = stream->zs;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zs.avail_in = static_cast<uInt>(length);
    int64_t accepted = 0;
    for (;;) {
        zs.next_out = stream->output;
        zs.avail_out = kOutputBufferSize;
        const int result = inflate(&zs, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return -1;
        const bool full = zs.avail_out == 0;
        if (!vyk_compression_detail::Drain(stream, sink, accepted))
            return -1;
        if (result == Z_STREAM_END)
            break;
        // Without room left over the stream could not finish: more input
        // was needed than there is.
        if (!full)
            return -1;
    }
    const int32_t consumed = static_cast<int32_t>(zs.total_in);
    vyk_compression_detail::EndInflateStream(mRecord->inflateStream);
    return consumed;
}

int32_t VykCompressor::InflateInto(void* block, uint64_t capacity, const void* data, int32_t length,
                                   uint64_t* produced)
{
    *produced = 0;
    if (!block || !data || length <= 0 || HasInflateStream())
        return 0;
    libdeflate_decompressor* decompressor = vyk_compression_detail::tThreadDeflate.GetDecompressor();
    if (!decompressor)
        return 0;
    size_t consumed = 0;
    size_t stored = 0;
    const size_t room = capacity > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(capacity);
    if (libdeflate_zlib_decompress_ex(decompressor, data, static_cast<size_t>(length), block, room, &consumed,
                                      &stored) != LIBDEFLATE_SUCCESS)
        return -1;
    *produced = stored;
    return static_cast<int32_t>(consumed);
}

namespace vyk_compression_detail {

// Counts the bytes a stream inflates to without keeping them, refusing
// those past a limit.
class CountingSink : public VykCompressionSink
{
public:
    explicit CountingSink(uint64_t limit) : mLimit(limit) {}
    int32_t Write(const void*, uint32_t length) override
    {
        const uint64_t take = std::min<uint64_t>(length, mLimit - mCount);
        mCount += take;
        return static_cast<int32_t>(take);
    }
    uint64_t GetCount() const { return mCount; }

private:
    uint64_t mLimit;
    uint64_t mCount = 0;
};

} // namespace vyk_compression_detail

bool VykCompressor::MayInflateTo(const void* data, int32_t length, uint64_t bytes)
{
    if (!data || length <= 0)
        return false;
    if (bytes <= kTrustedBytes || bytes / kTrustedRatio <= static_cast<uint64_t>(length))
        return true;
    vyk_compression_detail::CountingSink sink(bytes);
    VykCompressor compressor;
    return compressor.Inflate(&sink, data, length) == length && sink.GetCount() == bytes;
}

int32_t VykCompressor::InflateData(VykCompressorStream* stream, VykCompressionSink* sink, const void* data,
                                   uint32_t length, bool mustEnd)
{
    if (!stream || !mRecord || stream != mRecord->inflateStream || !sink || !data)
        return 0;
    if (length > static_cast<uint32_t>(INT32_MAX))
        return 0;
    z_stream& zs = stream->zs;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zs.avail_in = length;
    int64_t accepted = 0;
    bool ended = false;
    bool failed = false;
    for (;;) {
        zs.next_out = stream->output;
        zs.avail_out = kOutputBufferSize;
        const int result = inflate(&zs, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            failed = true;
            break;
        }
        const bool full = zs.avail_out == 0;
        if (!vyk_compression_detail::Drain(stream, sink, accepted)) {
            failed = true;
            break;
        }
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (!full)
            break;
    }
    const int32_t consumed = static_cast<int32_t>(length - zs.avail_in);
    if (!failed && mustEnd && !ended)
        failed = true;
    if (ended && !failed)
        vyk_compression_detail::EndInflateStream(mRecord->inflateStream);
    return failed ? -consumed : consumed;
}
