// Raw transfer of the stream layer: reads with put-back and end-of-input
// retries, writes through the write cache, seeks, text lines and memory use.
#include "components/iff/qxIffLayer.h"

#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// Bytes dropped per step when a forward seek reads instead of repositioning.
constexpr int kDiscardPiece = 512;
// Forward moves up to this many bytes read on a seekable input.
constexpr int kShortSeek = 256;

} // namespace

template <class S>
void qxIffLayer<S>::NoteEnd(Stream* s)
{
    const S position = s->current->position;
    if (s->highWater >= 0 && position > s->highWater)
        s->highWater = position;
}

template <class S>
int qxIffLayer<S>::FlushCache(Stream* s)
{
    if (!s || !s->cache || s->cacheFill == 0)
        return 0;
    const VykPlatformPipeSignalGuard guard((s->flags & kQxIffNotSeekable) != 0);
    const size_t fill = static_cast<size_t>(s->cacheFill);
    size_t put = 0;
    while (put < fill) {
        const size_t n = std::fwrite(s->cache + put, 1, fill - put, s->file);
        put += n;
        if (put < fill) {
            if (errno == EINTR) {
                std::clearerr(s->file);
                continue;
            }
            break;
        }
    }
    int result = 0;
    if (put < fill)
        result = qxIffSystemFailure();
    else if (s->cacheIndex != s->cacheFill && VykPlatformSeekStream(s->file, s->cacheStart + s->cacheIndex, 0) != 0)
        result = qxIffSystemFailure();
    s->cacheStart += s->cacheIndex;
    s->cacheFill = 0;
    s->cacheIndex = 0;
    s->flags = (s->flags & ~kQxIffLastRead) | kQxIffLastWrite;
    return result;
}

template <class S>
S qxIffLayer<S>::Read(Stream* s, void* buffer, S count)
{
    if (!s || !buffer || count <= 0)
        return 0;
    FlushCache(s);
    Context* c = s->current;
    auto* out = static_cast<uint8_t*>(buffer);
    if (s->base) {
        const S available = s->dataSize > c->position ? s->dataSize - c->position : 0;
        const S n = std::min(count, available);
        if (n > 0)
            std::memcpy(out, s->base + c->position, static_cast<size_t>(n));
        c->position += n;
        NoteEnd(s);
        return n;
    }
    S got = 0;
    if (s->putBackLength > 0) {
        const S take = std::min(count, s->putBackLength);
        const S start = S(qxIffBlockLength(s->putBack)) - s->putBackLength;
        std::memcpy(out, s->putBack + start, static_cast<size_t>(take));
        s->putBackLength -= take;
        got = take;
    }
    if (got < count && s->file) {
        if (!(s->flags & kQxIffNotSeekable) && (s->flags & kQxIffLastWrite)) {
            std::fflush(s->file);
            if (VykPlatformSeekStream(s->file, c->position, 0) != 0) {
                qxIffSystemFailure();
                return 0;
            }
        }
        s->flags = (s->flags & ~kQxIffLastWrite) | kQxIffLastRead;
        int retries = qxIffEofRetries();
        while (got < count) {
            const size_t n = std::fread(out + got, 1, static_cast<size_t>(count - got), s->file);
            got += S(n);
            if (got == count)
                break;
            if (n > 0)
                retries = qxIffEofRetries();
            if (std::ferror(s->file)) {
                if (errno == EINTR) {
                    std::clearerr(s->file);
                    continue;
                }
                qxIffSystemFailure();
                std::clearerr(s->file);
                break;
            }
            if (retries-- > 0) {
                std::clearerr(s->file);
                VykPlatformSleep(1);
                continue;
            }
            break;
        }
    }
    c->position += got;
    NoteEnd(s);
    return got;
}

template <class S>
S qxIffLayer<S>::Write(Stream* s, const void* data, S count)
{
    if (!s || !data || count <= 0)
        return 0;
    Context* c = s->current;
    if (s->base) {
        S n = count;
        if (s->imageEnd >= 0) {
            const S room = s->imageEnd > c->position ? s->imageEnd - c->position : 0;
            if (room < count) {
                n = room;
                qxIffSetError(kQxIffOverflow);
            }
        }
        if (n > 0)
            std::memmove(s->base + c->position, data, static_cast<size_t>(n));
        c->position += n;
        if (s->dataSize >= 0 && c->position > s->dataSize)
            s->dataSize = c->position;
        NoteEnd(s);
        return n;
    }
    if (!s->file) {
        qxIffSetError(kQxIffSystem);
        return 0;
    }
    if ((s->flags & kQxIffLastRead) && !(s->flags & kQxIffNotSeekable)) {
        FlushCache(s);
        std::fflush(s->file);
        if (VykPlatformSeekStream(s->file, c->position, 0) != 0) {
            qxIffSystemFailure();
            return 0;
        }
    }
    s->flags = (s->flags & ~kQxIffLastRead) | kQxIffLastWrite;
    if (s->cache && s->cacheFill == 0) {
        s->cacheStart = c->position;
        s->cacheIndex = 0;
    }
    if (s->cache && s->cacheIndex + count <= s->cacheCapacity) {
        std::memcpy(s->cache + s->cacheIndex, data, static_cast<size_t>(count));
        s->cacheIndex += count;
        s->cacheFill = std::max(s->cacheFill, s->cacheIndex);
    } else {
        if (FlushCache(s) != 0)
            return 0;
        const VykPlatformPipeSignalGuard guard((s->flags & kQxIffNotSeekable) != 0);
        const auto* in = static_cast<const uint8_t*>(data);
        size_t put = 0;
        const size_t total = static_cast<size_t>(count);
        while (put < total) {
            const size_t n = std::fwrite(in + put, 1, total - put, s->file);
            put += n;
            if (put < total) {
                if (errno == EINTR) {
                    std::clearerr(s->file);
                    continue;
                }
                break;
            }
        }
        if (put < total) {
            qxIffSystemFailure();
            return 0;
        }
        if (s->cache)
            s->cacheStart = c->position + count;
    }
    c->position += count;
    if (s->dataSize >= 0 && c->position > s->dataSize)
        s->dataSize = c->position;
    NoteEnd(s);
    return count;
}

template <class S>
int qxIffLayer<S>::SeekTo(Stream* s, S target, bool countInChunk)
{
    Context* c = s->current;
    if (target < 0)
        return qxIffSetError(kQxIffBadSize), kQxIffBadSize;
    const S distance = target - c->position;
    if (distance == 0)
        return 0;
    if (s->flags & kQxIffNotSeekable) {
        if (distance < 0)
            return qxIffSetError(kQxIffBackwardSeek), kQxIffBackwardSeek;
        uint8_t scratch[kDiscardPiece];
        S left = distance;
        while (left > 0) {
            const S piece = std::min<S>(left, kDiscardPiece);
            const S got = Read(s, scratch, piece);
            left -= got;
            if (got < piece)
                break;
        }
        if (countInChunk && c->tag)
            c->consumed += distance - left;
        if (left > 0)
            return qxIffSetError(kQxIffOverflow), kQxIffOverflow;
        return 0;
    }
    if (s->base) {
        c->position = target;
    } else if (s->cache && s->cacheFill > 0 && target >= s->cacheStart && target <= s->cacheStart + s->cacheFill) {
        s->cacheIndex = target - s->cacheStart;
        c->position = target;
    } else if (!s->cache && distance > 0 && distance <= kShortSeek && s->mode == 1) {
        uint8_t scratch[kShortSeek];
        if (Read(s, scratch, distance) < distance)
            return qxIffSetError(kQxIffSystem), kQxIffSystem;
    } else {
        if (FlushCache(s) != 0)
            return kQxIffSystem;
        if (!s->file || VykPlatformSeekStream(s->file, target, 0) != 0)
            return qxIffSystemFailure();
        c->position = target;
        s->cacheStart = target;
    }
    if (countInChunk && c->tag)
        c->consumed += distance;
    return 0;
}

template <class S>
int qxIffLayer<S>::Seek(Stream* s, S offset, int whence)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    S target = offset;
    if (whence == 1) {
        target = s->current->position + offset;
    } else if (whence == 2) {
        if (s->highWater < 0)
            return qxIffSetError(kQxIffUnknownSize), kQxIffUnknownSize;
        target = s->highWater - offset;
    }
    return SeekTo(s, target, true);
}

template <class S>
S qxIffLayer<S>::Tell(Stream* s)
{
    return s ? s->current->position : -1;
}

template <class S>
S qxIffLayer<S>::Unread(Stream* s, const void* data, S count)
{
    if (!s || count <= 0)
        return 0;
    Context* c = s->current;
    if (!(s->flags & kQxIffNotSeekable))
        return SeekTo(s, c->position - count, false) == 0 ? count : 0;
    if (!data)
        return 0;
    const S capacity = S(qxIffBlockLength(s->putBack));
    const S start = capacity - s->putBackLength;
    if (start >= count) {
        std::memcpy(s->putBack + start - count, data, static_cast<size_t>(count));
    } else {
        const S length = s->putBackLength + count;
        const S grown = std::max<S>(length * 2, 64);
        auto* block = static_cast<uint8_t*>(qxIffBlockAlloc(&s->blocks, grown));
        if (!block)
            return 0;
        if (s->putBackLength > 0)
            std::memcpy(block + grown - s->putBackLength, s->putBack + start, static_cast<size_t>(s->putBackLength));
        std::memcpy(block + grown - length, data, static_cast<size_t>(count));
        qxIffBlockFree(s->putBack);
        s->putBack = block;
    }
    s->putBackLength += count;
    c->position -= count;
    return count;
}

template <class S>
void* qxIffLayer<S>::ReadPointer(Stream* s, S count)
{
    if (!s)
        return nullptr;
    const S position = s->current->position;
    if (count < 0 || s->dataSize < 0 || count > s->dataSize - position) {
        qxIffSetError(kQxIffBadSize);
        return nullptr;
    }
    if (s->base) {
        s->current->position += count;
        NoteEnd(s);
        return s->base + position;
    }
    void* buffer = qxIffBlockEnsure(&s->blocks, s->readBuffer, std::max<S>(count, 1));
    s->readBuffer = static_cast<uint8_t*>(buffer);
    if (!buffer)
        return nullptr;
    if (Read(s, buffer, count) < count) {
        if (!qxIffGetError())
            qxIffSetError(kQxIffShortFileRead);
        return nullptr;
    }
    return buffer;
}

template <class S>
char* qxIffLayer<S>::ReadLine(Stream* s, char* buffer, int capacity)
{
    if (!s || !buffer || capacity < 2)
        return nullptr;
    int stored = 0;
    const bool inChunk = s->current->tag != 0;
    while (stored < capacity - 1) {
        char c = 0;
        const S got = inChunk ? ReadChunkData(s, &c, 1) : Read(s, &c, 1);
        if (got != 1)
            break;
        buffer[stored++] = c;
        if (c == '\0' || c == '\n' || c == '\r')
            break;
    }
    buffer[stored] = '\0';
    return stored > 0 ? buffer : nullptr;
}

template <class S>
int qxIffLayer<S>::WriteString(Stream* s, const char* text)
{
    if (!s || !text)
        return qxIffSetError(kQxIffBadSize), kQxIffBadSize;
    qxIffSetError(0);
    const S length = S(std::strlen(text));
    if (s->current->tag) {
        if (WriteChunkData(s, text, length + 1) != length + 1)
            return qxIffGetError() ? qxIffGetError() : kQxIffOverflow;
        return 0;
    }
    if (Write(s, text, length) != length)
        return qxIffGetError() ? qxIffGetError() : kQxIffSystem;
    return 0;
}

namespace {

struct MemoryTotals {
    int64_t bytes = 0;
    int64_t overhead = 0;
};

} // namespace

template <class S>
S qxIffLayer<S>::MemoryUse(Stream* s, S* overhead)
{
    auto one = [](Stream* stream, void* user) {
        auto* totals = static_cast<MemoryTotals*>(user);
        int64_t blocks = 0;
        for (qxIffNode* node = stream->blocks.head; node->next; node = node->next) {
            totals->bytes += node->id;
            ++blocks;
        }
        totals->overhead += kRecordLength + stream->extraLength + 32 * blocks;
    };
    MemoryTotals totals;
    if (s)
        one(s, &totals);
    else
        ForEachOpen(one, &totals);
    if (overhead)
        *overhead = S(totals.overhead);
    return S(totals.bytes);
}

template <class S>
int qxIffLayer<S>::FreeEntry(Stream* s, int id)
{
    if (!s)
        return qxIffSetError(kQxIffNoEntry), kQxIffNoEntry;
    for (qxIffNode* node = s->entries.head; node->next; node = node->next) {
        if (node->id == id) {
            qxIffListUnlinkFree(node);
            return 0;
        }
    }
    return qxIffSetError(kQxIffNoEntry), kQxIffNoEntry;
}

template <class S>
int qxIffLayer<S>::EntryInfo(Stream* s, int id)
{
    if (s) {
        for (qxIffNode* node = s->entries.head; node->next; node = node->next) {
            if (node->id == id)
                return qxIffSetError(kQxIffNotSupported), kQxIffNotSupported;
        }
    }
    return qxIffSetError(kQxIffNoEntry), kQxIffNoEntry;
}

template <class S>
int qxIffLayer<S>::EntryList(Stream*)
{
    return qxIffSetError(kQxIffNotSupported), kQxIffNotSupported;
}

template <class S>
S qxIffLayer<S>::Room(Stream* s)
{
    // What remains of the enclosing group, and of the input where its size is known.
    Context* c = s->current;
    S room = kTopRoom;
    if (c->parent)
        room = c->parent->end - c->position;
    if (s->dataSize >= 0) {
        const S input = s->dataSize - c->position;
        room = std::min(room, input);
    }
    return room;
}

template <class S>
void qxIffLayer<S>::PassZeroFill(Stream* s, S count)
{
    // Passes over up to count zero bytes (fill that a writer added past the
    // reader's own alignment); anything else is put back.
    if (count <= 0)
        return;
    const S room = Room(s);
    count = std::min(count, room);
    if (count <= 0)
        return;
    uint8_t fill[8] = {};
    const int saved = qxIffGetError();
    const S got = Read(s, fill, count);
    S zeros = 0;
    while (zeros < got && fill[zeros] == 0)
        ++zeros;
    if (zeros < got)
        Unread(s, fill + zeros, got - zeros);
    qxIffSetError(saved);
}
