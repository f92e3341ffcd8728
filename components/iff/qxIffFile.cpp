/*
 * Puts a file object over the qxIffLayer functions, built once for 32-bit and once for 64-bit
 * sizes, with int32 sizes at its own interface. While buffering is on for the thread,
 * beginGroup(), beginChunk(), the chunk data and text writers, endChunk() and endGroup() collect a
 * group in qxIffBuffer, and endGroup() or an overfull bufferWrite() sends it to the layer. In the
 * other direction, walk() reads headers and hands chunks and groups to a handler or to callbacks.
 * Plain forwarding functions and payload readers close the file.
 */
#include "components/iff/qxIffFile.h"

#include "components/iff/qxIffLayer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// A fixed name for the assertion messages, so their text does not depend on the path given to the
// compiler.
constexpr const char* kBufferSource = "components/iff/qxIffFile.cpp";

// Clearing the low byte drops the tag's fourth character, so FOR4 and FOR8 match alike, as does a
// tag that starts with PRO. walk() treats the remaining group tags as collections.
bool FormLike(uint32_t tag)
{
    const uint32_t family = tag & 0xFFFFFF00u;
    return family == (qxIffMakeTag('F', 'O', 'R', 0)) || family == (qxIffMakeTag('P', 'R', 'O', 0));
}

// Sizes cross this interface as int32; larger 64-bit sizes are refused.
// The open markers of the 64-bit layer become those of the 32-bit one.
template <class S>
bool Narrow(S value, int32_t* out)
{
    constexpr S kMin = std::numeric_limits<S>::min();
    // The four lowest 64-bit values are markers, not sizes: INT64_MIN + 2 becomes INT32_MIN + 2
    // and so passes the range test below. A real size of 3,000,000,000 is left alone here and
    // refused there with kQxIffBadSize.
    if (sizeof(S) == 8 && value >= kMin && value <= kMin + 3)
        value = S(INT32_MIN) + (value - kMin);
    if (value > INT32_MAX || value < INT32_MIN) {
        qxIffSetError(kQxIffBadSize);
        return false;
    }
    if (out)
        *out = int32_t(value);
    return true;
}

} // namespace

qxIffFile::~qxIffFile() = default;

// One flag per thread and per size type, shared by the file objects of that width. A buffered
// group therefore belongs to the thread, not to the object that began it.
template <class S>
bool& qxIffFileT<S>::fInGroup()
{
    thread_local bool inGroup = false;
    return inGroup;
}

// Remembers the tag given to beginGroup() until the flush writes it, since a buffered group puts
// nothing in the stream at its start. sFormType() does the same for the type.
template <class S>
qxIffTag& qxIffFileT<S>::sGroupTag()
{
    thread_local qxIffTag tag;
    return tag;
}

template <class S>
qxIffTag& qxIffFileT<S>::sFormType()
{
    thread_local qxIffTag type;
    return type;
}

// Closes a stream that is still held. close() and abandon() clear mStream, which keeps this from
// closing it a second time.
template <class S>
qxIffFileT<S>::~qxIffFileT()
{
    if (mStream)
        qxIffLayer<S>::Close(mStream);
}

// The last two arguments are ignored. mStream is replaced without being closed, so an earlier
// stream must be closed first.
template <class S>
bool qxIffFileT<S>::open(const char* name, const char* mode, int, int)
{
    mStream = qxIffLayer<S>::Open(name, mode);
    return mStream != nullptr;
}

template <class S>
bool qxIffFileT<S>::openPlain(const char* path, const char* mode)
{
    mStream = qxIffLayer<S>::OpenPlain(path, mode);
    return mStream != nullptr;
}

// The layer receives the present stream and its answer replaces mStream, so after a failure the
// object holds no stream.
template <class S>
bool qxIffFileT<S>::reopen(const char* name, const char* mode)
{
    mStream = qxIffLayer<S>::Reopen(name, mode, mStream);
    return mStream != nullptr;
}

template <class S>
bool qxIffFileT<S>::hasError()
{
    // A stream without a FILE reports no error here.
    return mStream && mStream->file && std::ferror(mStream->file);
}

template <class S>
int qxIffFileT<S>::close()
{
    if (!mStream)
        return -1;
    const int result = qxIffLayer<S>::Close(mStream);
    mStream = nullptr;
    return result;
}

template <class S>
int qxIffFileT<S>::abandon()
{
    if (!mStream)
        return -1;
    const int result = qxIffLayer<S>::Abandon(mStream);
    mStream = nullptr;
    return result;
}

// The answer is the system error number kept for the thread, not a code of the qxIff register.
template <class S>
int qxIffFileT<S>::flush()
{
    qxIffLayer<S>::FlushCache(mStream);
    return qxIffGetSystemError();
}

template <class S>
int qxIffFileT<S>::seek(int32_t offset, int whence)
{
    return qxIffLayer<S>::Seek(mStream, offset, whence);
}

template <class S>
int64_t qxIffFileT<S>::tell()
{
    return qxIffLayer<S>::Tell(mStream);
}

template <class S>
int qxIffFileT<S>::dataSize()
{
    if (!mStream)
        return 0;
    // A data size beyond INT32_MAX is reported as INT32_MAX instead of being cut to its low bits.
    return int(std::min<S>(mStream->dataSize, INT32_MAX));
}

// Has no effect, in either direction, on a stream carrying one of the four flags tested here.
template <class S>
void qxIffFileT<S>::setDeleteOnClose(bool flag)
{
    if (!mStream || (mStream->flags & (kQxIffNotSeekable | kQxIffKeepFile | kQxIffMemoryImage | kQxIffNoProbe)))
        return;
    if (flag)
        mStream->flags |= kQxIffDeleteOnClose;
    else
        mStream->flags &= ~kQxIffDeleteOnClose;
}

template <class S>
bool qxIffFileT<S>::isProbeDisabled()
{
    return mStream && (mStream->flags & kQxIffNoProbe);
}

template <class S>
int qxIffFileT<S>::read(void* buffer, int32_t count)
{
    return int(qxIffLayer<S>::Read(mStream, buffer, count));
}

template <class S>
int qxIffFileT<S>::readChunkData(void* buffer, int32_t count)
{
    return int(qxIffLayer<S>::ReadChunkData(mStream, buffer, count));
}

template <class S>
void* qxIffFileT<S>::readPointer(int32_t count)
{
    return qxIffLayer<S>::ReadPointer(mStream, count);
}

template <class S>
int qxIffFileT<S>::unread(const void* data, int32_t count)
{
    return int(qxIffLayer<S>::Unread(mStream, data, count));
}

template <class S>
int qxIffFileT<S>::unreadChunkData(const void* data, int32_t count)
{
    return int(qxIffLayer<S>::UnreadChunkData(mStream, data, count));
}

template <class S>
int qxIffFileT<S>::write(const void* data, int32_t count)
{
    return int(qxIffLayer<S>::Write(mStream, data, count));
}

template <class S>
int qxIffFileT<S>::writeChunkData(const void* data, int32_t count)
{
    // Tested before the stream is touched: buffered data reaches the layer later, when its chunk
    // or group is flushed.
    if (qxIffBuffer::enabled())
        return bufferWrite(data, count);
    return int(qxIffLayer<S>::WriteChunkData(mStream, data, count));
}

template <class S>
void* qxIffFileT<S>::reserve(int32_t count)
{
    return qxIffLayer<S>::Reserve(mStream, count);
}

template <class S>
int qxIffFileT<S>::commit(int32_t count)
{
    return qxIffLayer<S>::Commit(mStream, count);
}

template <class S>
void* qxIffFileT<S>::resize(int32_t delta)
{
    return qxIffLayer<S>::Resize(mStream, delta);
}

// Two results carry a header: 0 for a chunk and kQxIffGroupRead for a group, which walk() follows
// with readGroupHeader(). Other results leave tag and size untouched. The tag is stored before the
// size is narrowed, so it is set even when the size is refused.
template <class S>
int qxIffFileT<S>::readChunkHeader(qxIffTag* tag, int32_t* size)
{
    uint32_t t = 0;
    S wide = 0;
    const int result = qxIffLayer<S>::ReadChunkHeader(mStream, &t, &wide);
    if (result == 0 || result == kQxIffGroupRead) {
        if (tag)
            *tag = qxIffTag(t);
        if (!Narrow(wide, size))
            return kQxIffBadSize;
    }
    return result;
}

template <class S>
int qxIffFileT<S>::skipChunk()
{
    return qxIffLayer<S>::SkipChunk(mStream);
}

template <class S>
void* qxIffFileT<S>::readChunkPointer(int32_t count)
{
    return qxIffLayer<S>::ReadChunkPointer(mStream, count);
}

template <class S>
int qxIffFileT<S>::beginOpenChunk(qxIffTag tag)
{
    // beginChunk() takes a negative size as open, so the exact negative value passed here does not
    // matter.
    return beginChunk(tag, INT32_MIN);
}

template <class S>
int qxIffFileT<S>::beginChunk(qxIffTag tag, int32_t size)
{
    // The given size is not used while buffering; the length is counted as the data arrives.
    if (qxIffBuffer::enabled()) {
        std::vector<qxIffBuffer::Chunk>& chunks = qxIffBuffer::chunks();
        ++qxIffBuffer::fsIndex();
        // Slots left by earlier groups are used again with their memory. If the table holds 2
        // slots, a group's third chunk gets index 2, which equals the table's size, and a slot is
        // added.
        if (size_t(qxIffBuffer::fsIndex()) == chunks.size()) {
            qxIffBuffer::Chunk chunk;
            chunk.capacity = 1024;
            chunk.data = static_cast<uint8_t*>(std::malloc(size_t(chunk.capacity)));
            if (!chunk.data) {
                // Steps back so that the index does not point past the table after the failure.
                --qxIffBuffer::fsIndex();
                return -1;
            }
            chunks.push_back(chunk);
        }
        chunks[size_t(qxIffBuffer::fsIndex())].tag = tag.value();
        // A reused slot may still hold the length of an earlier chunk.
        chunks[size_t(qxIffBuffer::fsIndex())].length = 0;
        return 0;
    }
    // An open size at this interface: 0x80000000, widened to the 64-bit marker.
    const S wide = size < 0 ? S(-1) : S(size);
    return qxIffLayer<S>::BeginChunk(mStream, tag.value(), wide);
}

template <class S>
int qxIffFileT<S>::endChunk()
{
    if (qxIffBuffer::enabled()) {
        // Inside a group the index is not stepped back: the next beginChunk() takes the next slot,
        // and the end of the group writes the slots in order.
        if (fInGroup())
            return 0;
        // Outside a group the chunk stands alone in slot 0, so it is written at once, with its
        // exact size, and its slot is given up.
        const int result = bufferFlushChunk(0, false);
        --qxIffBuffer::fsIndex();
        QX_IFF_ASSERT_TEXT(kBufferSource, qxIffBuffer::fsIndex() >= -1, "qxIffBuffer::fsIndex >= -1");
        return result;
    }
    return qxIffLayer<S>::EndChunk(mStream);
}

// Null means either that the layer gave no data or that the size does not fit in int32; nothing is
// freed here, unlike in readChunkAlloc().
template <class S>
void* qxIffFileT<S>::readChunk(qxIffTag* tag, int32_t* size)
{
    uint32_t t = 0;
    S wide = 0;
    void* data = qxIffLayer<S>::ReadChunk(mStream, &t, &wide);
    if (!data || !Narrow(wide, size))
        return nullptr;
    if (tag)
        *tag = qxIffTag(t);
    return data;
}

// Same as readChunk(), but the block comes from the heap: it is freed here when its size is
// refused, and otherwise passes to the caller, who releases it with free().
template <class S>
void* qxIffFileT<S>::readChunkAlloc(qxIffTag* tag, int32_t* size)
{
    uint32_t t = 0;
    S wide = 0;
    void* data = qxIffLayer<S>::ReadChunkAlloc(mStream, &t, &wide);
    if (!data)
        return nullptr;
    if (!Narrow(wide, size)) {
        std::free(data);
        return nullptr;
    }
    if (tag)
        *tag = qxIffTag(t);
    return data;
}

template <class S>
int qxIffFileT<S>::writeChunk(qxIffTag tag, int32_t size, const void* data)
{
    return qxIffLayer<S>::WriteChunk(mStream, tag.value(), size, data);
}

template <class S>
void* qxIffFileT<S>::readTaggedChunk(qxIffTag* tag, int32_t* size, qxIffTag* prefix)
{
    int32_t length = 0;
    auto* data = static_cast<uint8_t*>(readChunk(tag, &length));
    if (!data)
        return nullptr;
    // The first four bytes are the prefix, so a shorter chunk cannot hold one. Open-size markers
    // are negative and are turned away here too.
    if (length < 4) {
        qxIffSetError(kQxIffBadSize);
        return nullptr;
    }
    if (prefix)
        std::memcpy(prefix, data, 4);
    // The reported size leaves out the prefix: a chunk of 20 bytes gives size 16 and a pointer to
    // its fifth byte.
    if (size)
        *size = length - 4;
    return data + 4;
}

template <class S>
void* qxIffFileT<S>::readTaggedChunkAlloc(qxIffTag* tag, int32_t* size, qxIffTag* prefix)
{
    int32_t length = 0;
    auto* data = static_cast<uint8_t*>(readChunkAlloc(tag, &length));
    if (!data)
        return nullptr;
    if (length < 4) {
        std::free(data);
        qxIffSetError(kQxIffBadSize);
        return nullptr;
    }
    if (prefix)
        std::memcpy(prefix, data, 4);
    if (size)
        *size = length - 4;
    // The allocation starts four bytes before the returned pointer, so that earlier address is the
    // one to pass to free().
    return data + 4;
}

template <class S>
int qxIffFileT<S>::writeTaggedChunk(qxIffTag tag, int32_t size, const void* data, qxIffTag prefix)
{
    // Passes the prefix on as its raw bytes in memory, not through value(), which mirrors the
    // memcpy in readTaggedChunk().
    uint32_t raw = 0;
    std::memcpy(&raw, &prefix, 4);
    return qxIffLayer<S>::WriteTaggedChunk(mStream, tag.value(), size, data, raw);
}

template <class S>
void* qxIffFileT<S>::beginBufferedChunk(qxIffTag tag, int32_t size)
{
    return qxIffLayer<S>::BeginBufferedChunk(mStream, tag.value(), size);
}

template <class S>
int qxIffFileT<S>::endBufferedChunk(int32_t size)
{
    return qxIffLayer<S>::EndBufferedChunk(mStream, size);
}

// tag and type are stored whatever the result, so the result must be checked before they are used.
template <class S>
int qxIffFileT<S>::readGroupHeader(qxIffTag* tag, qxIffTag* type)
{
    uint32_t t = 0;
    uint32_t y = 0;
    const int result = qxIffLayer<S>::ReadGroupHeader(mStream, &t, &y);
    if (tag)
        *tag = qxIffTag(t);
    if (type)
        *type = qxIffTag(y);
    return result;
}

template <class S>
int qxIffFileT<S>::leaveGroup()
{
    return qxIffLayer<S>::LeaveGroup(mStream);
}

template <class S>
int qxIffFileT<S>::beginGroup(qxIffTag tag, qxIffTag type)
{
    if (qxIffBuffer::enabled()) {
        // Buffered groups cannot nest: there is one remembered tag, one type and one run of slots,
        // and the run must start at slot 0.
        QX_IFF_ASSERT_TEXT(kBufferSource, !fInGroup(), "!fInGroup");
        QX_IFF_ASSERT_TEXT(kBufferSource, qxIffBuffer::fsIndex() == -1, "qxIffBuffer::fsIndex == -1");
        fInGroup() = true;
        sGroupTag() = tag;
        sFormType() = type;
        qxIffBuffer::total() = 0;
        return 0;
    }
    return qxIffLayer<S>::BeginGroup(mStream, tag.value(), int32_t(type.value()));
}

template <class S>
int qxIffFileT<S>::endGroup()
{
    if (qxIffBuffer::enabled()) {
        QX_IFF_ASSERT_TEXT(kBufferSource, fInGroup(), "fInGroup");
        // The flush also switches buffering off, so it must be enabled again before another group
        // is to be buffered.
        fInGroup() = false;
        return bufferFlushGroup(false);
    }
    return qxIffLayer<S>::EndGroup(mStream);
}

template <class S>
int qxIffFileT<S>::skipGroup()
{
    return qxIffLayer<S>::SkipGroup(mStream);
}

template <class S>
char* qxIffFileT<S>::readLine(char* buffer, int capacity)
{
    return qxIffLayer<S>::ReadLine(mStream, buffer, capacity);
}

template <class S>
int qxIffFileT<S>::writeText(const char* text, int length)
{
    // length leaves out the closing zero, which is stored as well: a length of 5 buffers 6 bytes,
    // so text must have that many readable.
    if (qxIffBuffer::enabled())
        return text && length >= 0 ? bufferWrite(text, length + 1) : 0;
    return qxIffLayer<S>::WriteString(mStream, text);
}

template <class S>
int qxIffFileT<S>::writeString(const char* text)
{
    if (qxIffBuffer::enabled())
        return text ? bufferWrite(text, int32_t(std::strlen(text) + 1)) : 0;
    return qxIffLayer<S>::WriteString(mStream, text);
}

// Both figures are capped at INT_MAX. overhead may be null.
template <class S>
int qxIffFileT<S>::memoryUse(int* overhead)
{
    S extra = 0;
    const S bytes = qxIffLayer<S>::MemoryUse(mStream, &extra);
    if (overhead)
        *overhead = int(std::min<S>(extra, INT_MAX));
    return int(std::min<S>(bytes, INT_MAX));
}

// Kind 1 gives the CAT tag and kind 2 the LIS tag; other values give FOR. The digit follows the
// size type, 8 for 64-bit sizes and 4 for 32-bit ones.
template <class S>
qxIffTag qxIffFileT<S>::groupTag(int kind)
{
    const bool wide = sizeof(S) == 8;
    if (kind == 1)
        return wide ? qxIffTagCAT8 : qxIffTagCAT4;
    if (kind == 2)
        return wide ? qxIffTagLIS8 : qxIffTagLIS4;
    return wide ? qxIffTagFOR8 : qxIffTagFOR4;
}

// A handler takes precedence over the chunk callback. With neither set the answer is 0, which
// makes walk() skip the chunk.
template <class S>
int qxIffFileT<S>::callChunk(qxIffTag* tag, int32_t size)
{
    if (mHandler)
        return mHandler->chunk(this, tag, size);
    return mChunk ? mChunk(this, tag, size) : 0;
}

// Reads one level of the file and calls itself for each group it enters, so the recursion is as
// deep as the groups are nested. Within the loop, 0 means go on and 1 means this level has ended;
// another value stops the walk and is passed up through the outer levels.
template <class S>
int qxIffFileT<S>::walk()
{
    int result = 0;
    for (;;) {
        qxIffTag tag;
        int32_t size = 0;
        result = readChunkHeader(&tag, &size);
        if (result == 0) {
            result = callChunk(&tag, size);
            if (result == 0) {
                // Moves past the chunk after the callback has answered 0, so the callback need not
                // read it to the end.
                skipChunk();
                continue;
            }
        } else if (result == 1) {
            // Announces the end of the level as a chunk of size 0 with the GEND tag; the answer is
            // ignored.
            qxIffTag end = qxIffTagGEND;
            callChunk(&end, 0);
        }
        // Running out of input at the outermost level is the normal end, so the error is cleared
        // and 1 returned. Inside a group the same code is kept as a failure.
        if (mStream && !mStream->current->parent && result == kQxIffNothingRead) {
            qxIffSetError(0);
            return 1;
        }
        if (result == kQxIffGroupRead) {
            qxIffTag type;
            result = readGroupHeader(&tag, &type);
            if (result == 0) {
                // Stays 0 when a handler is set, so its groups are entered regardless. A form or
                // collection callback can answer non-zero, and its answer then takes the place of
                // the nested walk.
                int answer = 0;
                if (mHandler) {
                    if (FormLike(tag.value()))
                        mHandler->form(this, &tag, &type);
                    else
                        mHandler->collection(this, &tag, &type);
                } else {
                    qxIffGroupCallback callback = FormLike(tag.value()) ? mForm : mCollection;
                    answer = callback ? callback(this, &tag, &type) : 0;
                }
                result = answer ? answer : walk();
                // The group is finished, by the nested walk or by a callback's answer of 1.
                // leaveGroup() must succeed before this loop reads the next header at its own
                // level.
                if (result == 1) {
                    result = leaveGroup();
                    if (result == 0)
                        continue;
                }
            }
        }
        if (result == 0)
            continue;
        break;
    }
    // Results 1 and 47 go back to the caller without being put in the error register.
    if (result != 1 && result != 47)
        qxIffSetError(result);
    return result;
}

// Returns the number of bytes taken, as the layer's write does, and 0 on failure. What it does
// depends on whether a chunk is being buffered and whether the data still fits under the limit.
template <class S>
int qxIffFileT<S>::bufferWrite(const void* data, int32_t count)
{
    if (count <= 0)
        return 0;
    // No chunk is being buffered, so the data belongs to whatever the layer has open.
    if (qxIffBuffer::fsIndex() < 0)
        return int(qxIffLayer<S>::WriteChunkData(mStream, data, count));
    // The limit covers the whole group, not one chunk. With 65,000 bytes held, 536 more reach
    // exactly 65,536 and stay in memory, while 600 more force the flush.
    if (qxIffBuffer::total() + count > qxIffBuffer::kLimit) {
        // Too much for memory: the group goes out with an open size and the
        // pending chunk stays open for further data.
        qxIffBuffer::enabled() = false;
        // With both flags cleared, the coming endChunk() and endGroup() go to the layer, which by
        // then has the matching chunk and group open.
        fInGroup() = false;
        const int flushed = bufferFlushGroup(true);
        if (flushed)
            return 0;
        // The new data follows the buffered part directly into the chunk that the flush left open.
        return int(qxIffLayer<S>::WriteChunkData(mStream, data, count));
    }
    if (!qxIffBuffer::append(qxIffBuffer::fsIndex(), data, count))
        return qxIffSetError(kQxIffNoMemory), 0;
    return count;
}

// Writes one slot through the layer. With open set, the chunk gets the open-size marker and is not
// ended, so more data can follow; otherwise it gets its exact length and is closed.
template <class S>
int qxIffFileT<S>::bufferFlushChunk(int index, bool open)
{
    std::vector<qxIffBuffer::Chunk>& chunks = qxIffBuffer::chunks();
    if (index < 0 || size_t(index) >= chunks.size())
        return qxIffSetError(kQxIffBadSize), kQxIffBadSize;
    qxIffBuffer::Chunk& chunk = chunks[size_t(index)];
    int result = qxIffLayer<S>::BeginChunk(mStream, chunk.tag, open ? S(-1) : S(chunk.length));
    // A short write counts as a failure. kQxIffSystem stands in when the register holds no code,
    // so that the result cannot be 0.
    if (!result && chunk.length > 0 &&
        qxIffLayer<S>::WriteChunkData(mStream, chunk.data, S(chunk.length)) != S(chunk.length))
        result = qxIffGetError() ? qxIffGetError() : kQxIffSystem;
    if (!result && !open)
        result = qxIffLayer<S>::EndChunk(mStream);
    qxIffBuffer::total() -= chunk.length;
    // Empties the slot but keeps its memory for a later chunk.
    chunk.length = 0;
    return result;
}

// Has two forms. The open one replays the group through the layer's own group and chunk calls; the
// closed one knows the lengths, so it computes the group's size first and writes the group as a
// single chunk. Both leave the thread's index and total ready for a new group.
template <class S>
int qxIffFileT<S>::bufferFlushGroup(bool open)
{
    using Layer = qxIffLayer<S>;
    std::vector<qxIffBuffer::Chunk>& chunks = qxIffBuffer::chunks();
    const int last = qxIffBuffer::fsIndex();
    int result = 0;
    if (open) {
        result = Layer::BeginGroup(mStream, sGroupTag().value(), int32_t(sFormType().value()));
        // The chunks before the last were already ended by the caller and are closed here; the
        // last one is still being written and stays open.
        for (int i = 0; !result && i < last; ++i)
            result = bufferFlushChunk(i, false);
        if (!result && last >= 0)
            result = bufferFlushChunk(last, true);
    } else {
        qxIffBuffer::enabled() = false;
        // The exact size: the type, then each chunk's header and padded data.
        S size = 4;
        // With 8-byte headers and padding to 4 bytes, for example, chunks of 10 and 4 bytes give 4
        // + (8 + 12) + (8 + 4) = 36. The total must equal what the loop below writes, because it
        // goes out first.
        for (int i = 0; i <= last; ++i)
            size += Layer::kHeader + Layer::Pad(S(chunks[size_t(i)].length), Layer::kWidthMask);
        // To the layer this is an ordinary chunk of known size, which is why the type and the
        // inner headers are written by hand as its data.
        result = Layer::BeginChunk(mStream, sGroupTag().value(), size);
        uint8_t bytes[16] = {};
        qxIffPut32(bytes, sFormType().value());
        if (!result && Layer::WriteChunkData(mStream, bytes, 4) != 4)
            result = qxIffGetError();
        // The buffered chunks are the group chunk's data, written at its level.
        for (int i = 0; !result && i <= last; ++i) {
            qxIffBuffer::Chunk& chunk = chunks[size_t(i)];
            // Clears the previous header. The wide form has the tag in bytes 0 to 3 and the length
            // in bytes 8 to 15, so bytes 4 to 7 must be zero; the narrow form has the length in
            // bytes 4 to 7.
            std::memset(bytes, 0, sizeof(bytes));
            qxIffPut32(bytes, chunk.tag);
            if (Layer::kWide)
                qxIffPut64(bytes + 8, uint64_t(chunk.length));
            else
                qxIffPut32(bytes + 4, uint32_t(chunk.length));
            // The header stores the unpadded length; the zeros that fill up to the padded length
            // are written separately and count towards the group's size.
            const S padded = Layer::Pad(S(chunk.length), Layer::kWidthMask);
            static const uint8_t kZeros[8] = {};
            if (Layer::WriteChunkData(mStream, bytes, Layer::kHeader) != Layer::kHeader ||
                (chunk.length > 0 && Layer::WriteChunkData(mStream, chunk.data, S(chunk.length)) != S(chunk.length)) ||
                (padded > chunk.length && Layer::WriteChunkData(mStream, kZeros, padded - S(chunk.length)) != padded - S(chunk.length)))
                result = qxIffGetError() ? qxIffGetError() : kQxIffSystem;
            chunk.length = 0;
        }
        if (!result)
            result = Layer::EndChunk(mStream);
    }
    // Reset after a failure as well, since beginGroup() asserts that the index is -1.
    qxIffBuffer::fsIndex() = -1;
    qxIffBuffer::total() = 0;
    return result;
}

// The member templates are defined in this source file, so other sources can link against just
// these two widths.
template class qxIffFileT<int32_t>;
template class qxIffFileT<int64_t>;

// Defines free functions that ignore their first argument and call the layer directly, so they
// bypass the buffering above. Sizes keep the stream's full width here, without the narrowing to
// int32.
#define QX_IFF_FORWARD(Width, Stream, Size)                                                                          \
    int qxIffFileBeginChunk##Width(void*, Stream* s, uint32_t tag, Size size)                                       \
    {                                                                                                                \
        return qxIffLayer<Size>::BeginChunk(s, tag, size);                                                           \
    }                                                                                                                \
    int qxIffFileEndChunk##Width(void*, Stream* s) { return qxIffLayer<Size>::EndChunk(s); }                        \
    int qxIffFileWriteChunk##Width(void*, Stream* s, uint32_t tag, Size size, const void* data)                     \
    {                                                                                                                \
        return qxIffLayer<Size>::WriteChunk(s, tag, size, data);                                                     \
    }                                                                                                                \
    int qxIffFileWriteTaggedChunk##Width(void*, Stream* s, uint32_t tag, Size size, const void* data,               \
                                         uint32_t prefix)                                                            \
    {                                                                                                                \
        return qxIffLayer<Size>::WriteTaggedChunk(s, tag, size, data, prefix);                                       \
    }                                                                                                                \
    int qxIffFileBeginGroup##Width(void*, Stream* s, uint32_t tag, int32_t type)                                    \
    {                                                                                                                \
        return qxIffLayer<Size>::BeginGroup(s, tag, type);                                                           \
    }                                                                                                                \
    int qxIffFileEndGroup##Width(void*, Stream* s) { return qxIffLayer<Size>::EndGroup(s); }                        \
    int qxIffFileReadChunkHeader##Width(void*, Stream* s, uint32_t* tag, Size* size)                                \
    {                                                                                                                \
        return qxIffLayer<Size>::ReadChunkHeader(s, tag, size);                                                      \
    }                                                                                                                \
    void* qxIffFileReadChunk##Width(void*, Stream* s, uint32_t* tag, Size* size)                                    \
    {                                                                                                                \
        return qxIffLayer<Size>::ReadChunk(s, tag, size);                                                            \
    }                                                                                                                \
    int qxIffFileReadGroupHeader##Width(void*, Stream* s, uint32_t* tag, uint32_t* type)                            \
    {                                                                                                                \
        return qxIffLayer<Size>::ReadGroupHeader(s, tag, type);                                                      \
    }                                                                                                                \
    int qxIffFileSkipGroup##Width(void*, Stream* s) { return qxIffLayer<Size>::SkipGroup(s); }

// The empty first argument gives the 32-bit functions names without a suffix; the 64-bit ones end
// in 64.
QX_IFF_FORWARD(, qxIffStream, int32_t)
QX_IFF_FORWARD(64, qxIffStream64, int64_t)

const uint8_t* qxIffPayloadBool(const uint8_t* cursor, bool& value, int& remaining)
{
    // A null cursor is passed on as null, so reads can be chained and the last cursor tested once.
    // On failure value and remaining stay unchanged.
    if (!cursor || remaining < 1)
        return nullptr;
    // Just the byte 1 counts as true; 0 and 2 both give false.
    value = cursor[0] == 1;
    remaining -= 1;
    return cursor + 1;
}

// Reads four bytes and steps past them. With 5 bytes remaining, one call leaves 1, and a second
// returns null without touching value.
const uint8_t* qxIffPayloadInt32(const uint8_t* cursor, int32_t& value, int& remaining)
{
    if (!cursor || remaining < 4)
        return nullptr;
    value = int32_t(qxIffGet32(cursor));
    remaining -= 4;
    return cursor + 4;
}

// Takes the byte as it stands, where qxIffPayloadBool() would reduce it to true or false.
const uint8_t* qxIffPayloadByte(const uint8_t* cursor, uint8_t& value, int& remaining)
{
    if (!cursor || remaining < 1)
        return nullptr;
    value = cursor[0];
    remaining -= 1;
    return cursor + 1;
}
