// Deflate and inflate of the arrays of binary VYK files (zlib framing): a
// handle owning at most one deflate and one inflate stream, and the sinks
// that take the produced bytes in pieces of at most 64 KB.
//
// Which library does the work: a whole array in memory (Compress,
// CompressArray, InflateInto) goes through libdeflate in one call, with a
// compressor per level and a decompressor kept by each thread; what is fed or
// drained piece by piece (BeginDeflate/DeflateData/EndDeflate,
// BeginInflate/InflateData, and Inflate into a sink, whose output size is not
// known) goes through zlib streams. Both make and read the same zlib streams.
#pragma once

#include <cstddef>
#include <cstdint>

class VykChainedFile;
class VykGrowableMemoryFile;

// Takes the bytes a compressor produces.
class VykCompressionSink
{
public:
    virtual ~VykCompressionSink() = default;
    // The number of bytes accepted; fewer than length stops the compressor
    // with a failure.
    virtual int32_t Write(const void* data, uint32_t length) = 0;
    // Where a compressor that makes its whole stream at once may store up to
    // capacity bytes in place of Write, or null when the sink only takes
    // copies (the default).
    virtual uint8_t* ReserveDirect(size_t /*capacity*/) { return nullptr; }
    // Takes the first length bytes stored where ReserveDirect said; false
    // when they cannot be taken.
    virtual bool CommitDirect(size_t /*length*/) { return false; }
};

// Writes straight into an open file; the file is not owned.
class VykFileCompressionSink : public VykCompressionSink
{
public:
    explicit VykFileCompressionSink(VykChainedFile* file) : mFile(file) {}
    // Whether file is a plain chain over a growable memory file, the only
    // kind that takes a stream in place.
    static bool StoresInPlace(VykChainedFile* file);
    int32_t Write(const void* data, uint32_t length) override;
    // In place only at the end of a plain chain over a growable memory
    // file, which then holds the stream without a copy.
    uint8_t* ReserveDirect(size_t capacity) override;
    bool CommitDirect(size_t length) override;

private:
    VykChainedFile* mFile;
    VykGrowableMemoryFile* mDirect = nullptr;
};

// Fills a fixed block of the caller's; bytes that would not fit are refused,
// so a stream that inflates to more than the block fails.
class VykMemoryCompressionSink : public VykCompressionSink
{
public:
    VykMemoryCompressionSink(void* block, uint64_t capacity)
        : mBlock(static_cast<uint8_t*>(block)), mCapacity(block ? capacity : 0)
    {
    }
    int32_t Write(const void* data, uint32_t length) override;
    // The bytes stored so far.
    uint64_t GetLength() const { return mLength; }

private:
    uint8_t* mBlock;
    uint64_t mCapacity;
    uint64_t mLength = 0;
};

// Which bytes an array compression reads: rawBytes bytes from data on, in
// items of itemSize bytes stride bytes apart (both 0 for contiguous bytes),
// deflated at level.
struct VykArrayStreamKey
{
    const void* data;
    uint64_t rawBytes;
    uint64_t itemSize;
    int64_t stride;
    int32_t level;
    bool operator==(const VykArrayStreamKey&) const = default;
};

// Finished streams of arrays compressed ahead of their writing (on other
// threads). Installed on a thread, they are asked by CompressArray on that
// thread before it compresses: the stream held for the same key is what
// compressing the array would make, as long as its bytes did not change.
class VykFinishedStreams
{
public:
    virtual ~VykFinishedStreams() = default;
    // The stream made for key and its length; null when there is none.
    virtual const uint8_t* FindStream(const VykArrayStreamKey& key, size_t* length) = 0;
};

// One zlib stream with its 64 KB output buffer; opaque to callers.
struct VykCompressorStream;

class VykCompressor
{
public:
    static constexpr int32_t kDefaultLevel = 3;
    static constexpr uint32_t kOutputBufferSize = 65536;

    VykCompressor() = default;
    // Ends and frees the streams and the record.
    ~VykCompressor();
    VykCompressor(const VykCompressor&) = delete;
    VykCompressor& operator=(const VykCompressor&) = delete;

    // Levels 0 to 9; higher values are ignored.
    void SetLevel(uint32_t level);
    // 3 until SetLevel says otherwise.
    int32_t GetLevel() const;

    // True when count * elementSize * components, as a 32-bit product, is at
    // least 1024 bytes. data and stride do not take part.
    static bool ShouldCompress(const void* data, uint32_t count, uint32_t elementSize, int32_t stride,
                               uint32_t components);

    // Deflates a whole array of count items of elementSize * components bytes,
    // stride bytes apart (0: contiguous), at the handle's level into the sink
    // and finishes the stream. The number of compressed bytes the sink
    // accepted; negative on failure; 0 when refused (null data, no items, a
    // deflate stream present).
    int32_t Compress(VykCompressionSink* sink, const void* data, int32_t count, int32_t elementSize, int32_t stride,
                     int32_t components);

    // Compress without a handle, at level (below 0: 0; above 9: the default).
    // Once the thread has compressed an array as large at that level, arrays
    // of up to about 8 MB take no allocation; larger ones take one block.
    static int32_t CompressArray(VykCompressionSink* sink, const void* data, int32_t count, int32_t elementSize,
                                 int32_t stride, int32_t components, int32_t level);
    // The key of the bytes CompressArray reads for these arguments; false
    // when it would refuse them or stream them in pieces (finished streams
    // are never asked for those).
    static bool MakeStreamKey(const void* data, int32_t count, int32_t elementSize, int32_t stride,
                              int32_t components, int32_t level, VykArrayStreamKey* key);
    // Copies the bytes key reads, items one after another, to out (which
    // holds key.rawBytes): compressing them contiguous at key.level makes
    // the stream CompressArray makes for key.
    static void GatherArray(uint8_t* out, const VykArrayStreamKey& key);
    // Installs streams (null: none) for CompressArray on the calling thread;
    // the ones installed before are returned.
    static VykFinishedStreams* SetThreadFinishedStreams(VykFinishedStreams* streams);
    // The finished stream installed on this thread that CompressArray would
    // hand out for these arguments, and its length; null when there is none.
    static const uint8_t* FindFinishedStream(const void* data, int32_t count, int32_t elementSize, int32_t stride,
                                             int32_t components, int32_t level, size_t* length);

    // Incremental deflate. BeginDeflate gives null when a deflate stream
    // exists or cannot start. DeflateData feeds an array without finishing and
    // counts the bytes handed to the sink by this call (negative on failure);
    // EndDeflate finishes and ends the stream. Both give 0 for a stream that
    // is not the handle's own.
    VykCompressorStream* BeginDeflate();
    int32_t DeflateData(VykCompressorStream* stream, VykCompressionSink* sink, const void* data, int32_t count,
                        int32_t elementSize, int32_t stride, int32_t components);
    int32_t EndDeflate(VykCompressorStream* stream, VykCompressionSink* sink);

    // Inflates one complete compressed block into the sink. The number of
    // compressed bytes consumed (trailing bytes after the stream's end are
    // not); -1 on corrupt or cut data or a sink that refuses bytes, after
    // which the failed stream stays until the handle is destroyed; 0 when
    // refused (null data, no bytes, an inflate stream present).
    int32_t Inflate(VykCompressionSink* sink, const void* data, int32_t length);

    // Inflates one complete compressed block straight into block, which
    // holds capacity bytes; produced receives the bytes stored. The number of
    // compressed bytes consumed (trailing bytes after the stream's end are
    // not); -1 on corrupt or cut data or a stream that would produce more
    // than capacity, with the block's contents undefined; 0 when refused
    // (null block or data, no bytes, an inflate stream present).
    int32_t InflateInto(void* block, uint64_t capacity, const void* data, int32_t length, uint64_t* produced);

    // Whether the complete stream of length bytes may inflate to exactly
    // bytes, asked before a block of that size is allocated for it. A size
    // real data reach from a stream that long is taken on trust (InflateInto
    // checks it exactly); a larger claim is checked by inflating the stream
    // without keeping its bytes, so that a hostile size never costs a block
    // the stream cannot fill.
    static bool MayInflateTo(const void* data, int32_t length, uint64_t bytes);
    // Sizes up to this, and up to kTrustedRatio times their stream, are
    // taken on trust by MayInflateTo.
    static constexpr uint64_t kTrustedBytes = uint64_t{32} << 20;
    static constexpr uint64_t kTrustedRatio = 64;

    // Incremental inflate: InflateData feeds bytes to the handle's inflate
    // stream and gives the bytes consumed, or their negation on an error, a
    // refused sink write, or, with mustEnd, a stream that did not end. An
    // ended stream is released.
    VykCompressorStream* BeginInflate();
    int32_t InflateData(VykCompressorStream* stream, VykCompressionSink* sink, const void* data, uint32_t length,
                        bool mustEnd);

    bool HasDeflateStream() const;
    bool HasInflateStream() const;

private:
    struct Record;
    Record* Get();
    // Compress through a zlib stream of the handle's, fed in pieces.
    int32_t CompressStreamed(VykCompressionSink* sink, const void* data, int32_t count, int32_t elementSize,
                             int32_t stride, int32_t components);

    Record* mRecord = nullptr;
};
