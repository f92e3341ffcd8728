// Chunk and group operations of the stream layer: tag classes, header reads
// with their checks, nesting levels, skipping and leaving, writing with pad
// bytes, size patches and end markers, and chunks built in a buffer.
#include "components/iff/qxIffLayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr qxIffTag kFRAM("FRAM");
constexpr qxIffTag kGRUP("GRUP");
constexpr qxIffTag kSHAP("SHAP");

// Bytes looked at by the size repair of "FRAM", "GRUP" and "SHAP" chunks.
constexpr int kRepairPeek = 4096;

// One group family: its three letters, the fourth character of each member
// (aligned to 2, 4 and 8 bytes) and its class bits.
struct GroupFamily {
    char letters[4];
    char members[3];
    int classBits;
    bool topLevel;
};

constexpr GroupFamily kFamilies[] = {
    {"FOR", {'M', '4', '8'}, kQxIffStructural | kQxIffTopLevelAllowed | kQxIffFormClass | kQxIffGroupClass, true},
    {"CAT", {' ', '4', '8'}, kQxIffStructural | kQxIffTopLevelAllowed | kQxIffCollectionClass | kQxIffGroupClass, true},
    {"LIS", {'T', '4', '8'},
     kQxIffStructural | kQxIffTopLevelAllowed | kQxIffHoldsProperty | kQxIffListClass | kQxIffGroupClass, true},
    {"PRO", {'P', '4', '8'}, kQxIffStructural | kQxIffPropertyClass | kQxIffGroupClass, false},
};
constexpr int kMemberMasks[3] = {1, 3, 7};

// The contexts released by closed levels, reused before new ones are made.
template <class S>
struct ContextPool {
    std::mutex guard;
    std::vector<qxIffContextT<S>*> free;
    ~ContextPool()
    {
        for (auto* c : free)
            delete c;
    }
};

template <class S>
ContextPool<S>& Pool()
{
    static ContextPool<S> pool;
    return pool;
}

} // namespace

template <class S>
typename qxIffLayer<S>::Context* qxIffLayer<S>::TakeContext()
{
    ContextPool<S>& pool = Pool<S>();
    {
        std::lock_guard<std::mutex> lock(pool.guard);
        if (!pool.free.empty()) {
            Context* c = pool.free.back();
            pool.free.pop_back();
            *c = Context();
            return c;
        }
    }
    return new (std::nothrow) Context();
}

template <class S>
void qxIffLayer<S>::ReturnContext(Context* c)
{
    ContextPool<S>& pool = Pool<S>();
    std::lock_guard<std::mutex> lock(pool.guard);
    pool.free.push_back(c);
}

template <class S>
int qxIffLayer<S>::Push(Stream* s)
{
    Context* c = s->current;
    if (c->depth >= kMaxDepth)
        return qxIffSetError(kQxIffNoMemory), kQxIffNoMemory;
    Context* n = TakeContext();
    if (!n)
        return qxIffSetError(kQxIffNoMemory), kQxIffNoMemory;
    if (c->size >= 0 && c->size <= kMax - c->position)
        c->end = c->size + c->position - 4;
    else
        c->end = kMax;
    n->parent = c;
    c->child = n;
    n->depth = c->depth + 1;
    n->mask = c->mask;
    n->position = c->position;
    n->buffer = c->buffer;
    s->current = n;
    return 0;
}

template <class S>
void qxIffLayer<S>::Pop(Stream* s)
{
    Context* c = s->current;
    Context* p = c->parent;
    if (!p) {
        c->tag = 0;
        c->size = 0;
        return;
    }
    p->consumed += c->position - p->position;
    p->position = c->position;
    p->child = nullptr;
    ReturnContext(c);
    s->current = p;
}

template <class S>
void qxIffLayer<S>::PopAll(Stream* s)
{
    while (s->current->parent)
        Pop(s);
    s->current->tag = 0;
    s->current->size = 0;
    s->current->consumed = 0;
    s->current->flags = 0;
}

template <class S>
int qxIffLayer<S>::Classify(Stream* s, uint32_t tag, S size)
{
    Context* c = s->current;
    c->tag = tag;
    c->size = size;
    qxIffSetError(0);
    c->flags &= ~kQxIffClassBits;
    const bool top = c->parent == nullptr;
    S mask = top ? 1 : c->parent->mask;
    const char letters[3] = {char(tag >> 24), char(tag >> 16), char(tag >> 8)};
    const char fourth = char(tag);
    for (const GroupFamily& family : kFamilies) {
        if (std::memcmp(letters, family.letters, 3) != 0)
            continue;
        for (int m = 0; m < 3; ++m) {
            if (fourth != family.members[m])
                continue;
            if (top && !family.topLevel)
                return qxIffSetError(kQxIffNotAtTop), kQxIffNotAtTop;
            c->mask = std::max<S>(mask, kMemberMasks[m]);
            c->flags |= family.classBits;
            if (size == 0)
                c->size = kOpenPatched;
            return 0;
        }
        if (fourth >= '0' && fourth <= '9')
            return qxIffSetError(kQxIffBadVariant), kQxIffBadVariant;
    }
    if (top)
        return qxIffSetError(kQxIffNotAtTop), kQxIffNotAtTop;
    if (tag == qxIffTagGEND || tag == qxIffTagPATH) {
        c->mask = std::max<S>(mask, 3);
        c->flags |= kQxIffStructural;
    } else if (tag == qxIffTagINCL) {
        c->mask = std::max<S>(mask, 3);
    } else {
        c->mask = mask;
        c->flags |= kQxIffOrdinaryChunk;
    }
    return 0;
}

template <class S>
int qxIffLayer<S>::WriteHeaderRaw(Stream* s, uint32_t tag, S size)
{
    uint8_t header[16] = {};
    qxIffPut32(header, tag);
    if (kWide)
        qxIffPut64(header + 8, uint64_t(size));
    else
        qxIffPut32(header + 4, uint32_t(size));
    if (Write(s, header, kHeader) != kHeader)
        return qxIffGetError() ? qxIffGetError() : kQxIffSystem;
    return 0;
}

template <class S>
S qxIffLayer<S>::ReadChunkData(Stream* s, void* buffer, S count)
{
    if (!s || count <= 0)
        return 0;
    Context* c = s->current;
    const U available = c->tag ? U(c->size) - U(c->consumed) : 0;
    if (U(count) > available) {
        qxIffSetError(kQxIffOverflow);
        count = S(available);
    }
    if (count <= 0)
        return 0;
    const S got = Read(s, buffer, count);
    c->consumed += got;
    if (got < count)
        qxIffSetError(got == 0 ? kQxIffNothingRead : (s->flags & kQxIffNotSeekable) ? kQxIffShortPipeRead : kQxIffShortFileRead);
    return got;
}

template <class S>
S qxIffLayer<S>::WriteChunkData(Stream* s, const void* data, S count)
{
    if (!s || count <= 0)
        return 0;
    Context* c = s->current;
    const U available = c->tag ? U(c->size) - U(c->consumed) : 0;
    if (U(count) > available) {
        qxIffSetError(kQxIffOverflow);
        return 0;
    }
    const S put = Write(s, data, count);
    c->consumed += put;
    return put;
}

template <class S>
S qxIffLayer<S>::UnreadChunkData(Stream* s, const void* data, S count)
{
    if (!s || count <= 0)
        return 0;
    Context* c = s->current;
    if (count > c->consumed) {
        qxIffSetError(kQxIffOverflow);
        return 0;
    }
    const S back = Unread(s, data, count);
    c->consumed -= back;
    return back;
}

template <class S>
void* qxIffLayer<S>::ReadChunkPointer(Stream* s, S count)
{
    if (!s)
        return nullptr;
    Context* c = s->current;
    const U available = c->tag ? U(c->size) - U(c->consumed) : 0;
    if (count < 0 || U(count) > available) {
        qxIffSetError(kQxIffOverflow);
        return nullptr;
    }
    if (s->base) {
        if (s->dataSize < 0 || count > s->dataSize - c->position) {
            qxIffSetError(kQxIffBadSize);
            return nullptr;
        }
        return s->base + c->position;
    }
    s->readBuffer = static_cast<uint8_t*>(qxIffBlockEnsure(&s->blocks, s->readBuffer, std::max<S>(count, 1)));
    if (!s->readBuffer)
        return nullptr;
    if (ReadChunkData(s, s->readBuffer, count) < count)
        return nullptr;
    return s->readBuffer;
}

template <class S>
int qxIffLayer<S>::BeginChunk(Stream* s, uint32_t tag, S size)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    Context* c = s->current;
    const int classified = Classify(s, tag, size);
    c->tag = 0;
    if (classified)
        return classified;
    if ((c->flags & kQxIffPropertyClass) && !(c->parent->flags & kQxIffHoldsProperty))
        return qxIffSetError(kQxIffPropertyOutsideList), kQxIffPropertyOutsideList;
    S declared = c->size;
    if (declared < 0) {
        declared = (s->flags & kQxIffNotSeekable) ? kOpenMarked : kOpenPatched;
    } else if (Context* p = c->parent) {
        const S parentConsumed = p->consumed + (c->position - p->position);
        const U available = U(p->size) - U(parentConsumed);
        if (U(declared) + U(kHeader) > available || U(declared) > U(kMax) - U(kHeader))
            return qxIffSetError(kQxIffOverflow), kQxIffOverflow;
    }
    c->size = declared;
    const int written = WriteHeaderRaw(s, tag, declared);
    if (written)
        return qxIffSetError(written), written;
    c->flags = (c->flags | kQxIffChunkWriting) & ~kQxIffHeaderRead;
    c->consumed = 0;
    c->tag = tag;
    return 0;
}

template <class S>
int qxIffLayer<S>::EndChunk(Stream* s)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    Context* c = s->current;
    if (!c->tag)
        return 0;
    if (!(c->flags & kQxIffChunkWriting))
        return SkipChunk(s);
    static const uint8_t kZeros[8] = {};
    int result = 0;
    const S consumed = c->consumed;
    if (c->size < 0) {
        const S padded = Pad(Pad(consumed, c->mask), kWidthMask);
        if (padded > consumed && Write(s, kZeros, padded - consumed) != padded - consumed)
            result = qxIffGetError() ? qxIffGetError() : kQxIffSystem;
        if (!result && c->size == kOpenPatched) {
            const S field = kWide ? 8 : 4;
            uint8_t value[8];
            if (kWide)
                qxIffPut64(value, uint64_t(consumed));
            else
                qxIffPut32(value, uint32_t(consumed));
            const S fieldAt = c->position - padded - field;
            if (s->base) {
                if (fieldAt >= 0)
                    std::memcpy(s->base + fieldAt, value, size_t(field));
            } else {
                const S resume = c->position;
                if (SeekTo(s, fieldAt, false) != 0 || Write(s, value, field) != field || SeekTo(s, resume, false) != 0)
                    result = kQxIffSystem;
            }
        } else if (!result && c->size == kOpenMarked && (c->flags & kQxIffOrdinaryChunk)) {
            result = WriteHeaderRaw(s, qxIffTagEOVC, kEndMarkerSize);
        }
    } else if (consumed != c->size) {
        result = kQxIffBadSize;
    } else {
        const S padded = Pad(consumed, c->mask);
        if (padded > consumed && Write(s, kZeros, padded - consumed) != padded - consumed)
            result = qxIffGetError() ? qxIffGetError() : kQxIffSystem;
    }
    c->flags &= ~(kQxIffChunkWriting | kQxIffHeaderRead);
    c->tag = 0;
    c->size = 0;
    c->consumed = 0;
    if (result)
        qxIffSetError(result);
    return result;
}

template <class S>
int qxIffLayer<S>::ReadChunkHeader(Stream* s, uint32_t* tagOut, S* sizeOut)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    Context* c = s->current;
    if (c->tag) {
        if (c->tag == qxIffTagGEND)
            return 1;
        if (tagOut)
            *tagOut = c->tag;
        if (sizeOut)
            *sizeOut = c->size;
        return (c->flags & kQxIffGroupClass) ? kQxIffGroupRead : 0;
    }
    const bool top = c->parent == nullptr;
    if (!top) {
        const S groupRoom = c->parent->end - c->position;
        if (groupRoom == 0)
            return 1;
        if (groupRoom < kHeader)
            return qxIffSetError(kQxIffShortGroup), kQxIffShortGroup;
    }
    const S room = Room(s);
    uint8_t header[16];
    const S got = Read(s, header, kHeader);
    if (got < kHeader)
        return 1;
    auto fail = [&](int code) {
        c->tag = 0;
        c->size = 0;
        c->flags &= ~(kQxIffHeaderRead | kQxIffClassBits);
        qxIffSetError(code);
        return code;
    };
    const uint32_t tag = qxIffGet32(header);
    const S size = kWide ? S(qxIffGet64(header + 8)) : S(qxIffGet32(header + 4));
    if (size < 0 && (U(size) & ~U(U(kMin) | 3u)) != 0)
        return fail(top ? kQxIffNotAtTop : kQxIffBadSize);
    const int classified = Classify(s, tag, size);
    if (classified)
        return fail(classified);
    c->flags = (c->flags | kQxIffHeaderRead) & ~kQxIffChunkWriting;
    c->consumed = 0;
    if ((c->flags & kQxIffPropertyClass) && !(c->parent->flags & kQxIffHoldsProperty))
        return fail(kQxIffPropertyOutsideList);
    if ((c->flags & kQxIffOrdinaryChunk) && (s->mode == 1 || (s->flags & kQxIffForReading)) &&
        (tag == kFRAM || tag == kGRUP || tag == kSHAP)) {
        // The stored size of these three is not trusted: the chunk runs to the
        // next of them found in the following bytes, else to what is there.
        uint8_t peek[kRepairPeek];
        const S seen = Read(s, peek, kRepairPeek);
        Unread(s, peek, seen);
        S repaired = seen;
        const S limit = seen >= 1 ? ((seen - 1) & ~S(1)) : 0;
        for (S j = 0; j < limit && j + 4 <= seen; j += 2) {
            const uint32_t at = qxIffGet32(peek + j);
            if (at == kFRAM || at == kGRUP || at == kSHAP) {
                repaired = j;
                break;
            }
        }
        c->size = repaired;
    }
    const S declared = c->size;
    if (declared >= 0 && (room < kHeader || declared > room - kHeader))
        return fail(kQxIffBadSize);
    if (c->flags & kQxIffGroupClass) {
        if (declared >= 0 && declared < 4)
            return fail(kQxIffBadSize);
        uint8_t type[4];
        if (ReadChunkData(s, type, 4) != 4)
            return fail(qxIffGetError() ? qxIffGetError() : kQxIffNothingRead);
        c->type = qxIffGet32(type);
    } else if (c->flags & kQxIffStructural) {
        if (tag == qxIffTagPATH)
            return fail(kQxIffNotSupported);
        // "GEND" ends the group it stands in.
        if (declared != 0)
            return fail(kQxIffBadSize);
        Context* group = c->parent;
        const S length = c->position - group->position + 4;
        if (group->size == kOpenPatched)
            group->size = length;
        else if (group->size >= 0 && group->size != length)
            return fail(kQxIffGroupEndMismatch);
        group->end = c->position;
        return 1;
    }
    if (tagOut)
        *tagOut = tag;
    if (sizeOut)
        *sizeOut = declared;
    return (c->flags & kQxIffGroupClass) ? kQxIffGroupRead : 0;
}

template <class S>
int qxIffLayer<S>::SkipChunk(Stream* s)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    Context* c = s->current;
    if (!c->tag)
        return 0;
    if (c->flags & kQxIffChunkWriting)
        return EndChunk(s);
    int result = 0;
    if ((c->flags & kQxIffGroupClass) && (c->flags & kQxIffHeaderRead)) {
        // A group header read but not entered: pass over the whole group.
        result = Push(s);
        if (result == 0)
            return LeaveGroup(s);
    } else if (c->flags & kQxIffStructural) {
        // Nothing follows "GEND" or "PATH" headers.
    } else if (c->size == kOpenMarked) {
        const S aligned = Pad(c->consumed, std::max(c->mask, kWidthMask));
        result = SeekTo(s, c->position + (aligned - c->consumed), false);
        bool found = false;
        uint8_t word[8];
        while (result == 0 && !found) {
            if (Read(s, word, 4) < 4) {
                result = kQxIffNoEndMarker;
                break;
            }
            if (qxIffGet32(word) != qxIffTagEOVC)
                continue;
            if (kWide) {
                uint8_t reserved[4];
                if (Read(s, reserved, 4) < 4) {
                    result = kQxIffNoEndMarker;
                    break;
                }
            }
            const S fieldWidth = kWide ? 8 : 4;
            const S got = Read(s, word, fieldWidth);
            const S value = kWide ? S(qxIffGet64(word)) : S(qxIffGet32(word));
            if (got == fieldWidth && value == kEndMarkerSize)
                found = true;
            else
                Unread(s, word, got);
        }
    } else if (c->size < 0) {
        result = (s->flags & kQxIffNotSeekable) ? kQxIffBadSize : kQxIffOpenSizeSkip;
    } else {
        const S padded = Pad(c->size, c->mask);
        result = SeekTo(s, c->position + (padded - c->consumed), false);
        if (result == 0 && c->mask < kWidthMask)
            PassZeroFill(s, Pad(padded, kWidthMask) - padded);
    }
    c->tag = 0;
    c->size = 0;
    c->consumed = 0;
    c->flags &= ~(kQxIffHeaderRead | kQxIffClassBits);
    if (result)
        qxIffSetError(result);
    return result;
}

template <class S>
int qxIffLayer<S>::WriteChunk(Stream* s, uint32_t tag, S size, const void* data)
{
    if (size < 0)
        return qxIffSetError(kQxIffBadSize), kQxIffBadSize;
    int result = BeginChunk(s, tag, size);
    if (result)
        return result;
    if (size > 0 && WriteChunkData(s, data, size) != size) {
        result = qxIffGetError() ? qxIffGetError() : kQxIffOverflow;
        s->current->flags &= ~kQxIffChunkWriting;
        s->current->tag = 0;
        return result;
    }
    return EndChunk(s);
}

template <class S>
int qxIffLayer<S>::WriteTaggedChunk(Stream* s, uint32_t tag, S size, const void* data, uint32_t prefix)
{
    if (size < 0 || size > kMax - 4)
        return qxIffSetError(kQxIffBadSize), kQxIffBadSize;
    int result = BeginChunk(s, tag, size + 4);
    if (result)
        return result;
    if (WriteChunkData(s, &prefix, 4) != 4 || (size > 0 && WriteChunkData(s, data, size) != size)) {
        result = qxIffGetError() ? qxIffGetError() : kQxIffOverflow;
        s->current->flags &= ~kQxIffChunkWriting;
        s->current->tag = 0;
        return result;
    }
    return EndChunk(s);
}

namespace {

// Reads a whole chunk's data into a heap block that grows with the bytes
// that arrive, so a declared size never allocates more than the input holds.
template <class S, class Layer>
uint8_t* ReadWhole(typename Layer::Stream* s, S size, bool tracked)
{
    constexpr S kFirstPiece = S(1) << 20;
    const bool sizeKnown = s->dataSize >= 0 || s->base;
    S capacity = sizeKnown ? size : std::min(size, kFirstPiece);
    auto allocate = [&](uint8_t* old, S length) -> uint8_t* {
        if (tracked) {
            if (!old)
                return static_cast<uint8_t*>(qxIffBlockEnsure(&s->blocks, s->readBuffer, std::max<S>(length, 1)));
            return static_cast<uint8_t*>(qxIffBlockResize(old, length));
        }
        if (uint64_t(length) > SIZE_MAX / 2)
            return nullptr;
        return static_cast<uint8_t*>(std::realloc(old, size_t(std::max<S>(length, 1))));
    };
    uint8_t* data = allocate(nullptr, capacity);
    if (tracked)
        s->readBuffer = data;
    if (!data) {
        qxIffSetError(kQxIffNoMemory);
        return nullptr;
    }
    S filled = 0;
    for (;;) {
        const S want = capacity - filled;
        const S got = want > 0 ? Layer::ReadChunkData(s, data + filled, want) : 0;
        filled += got;
        if (got < want)
            break;
        if (filled == size)
            return data;
        const S next = capacity > size / 2 ? size : capacity * 2;
        uint8_t* grown = allocate(data, next);
        if (!grown) {
            qxIffSetError(kQxIffNoMemory);
            break;
        }
        data = grown;
        if (tracked)
            s->readBuffer = data;
        capacity = next;
    }
    if (!tracked)
        std::free(data);
    return nullptr;
}

} // namespace

namespace {

// The next chunk of the open group, whole: into the chunk read buffer
// (tracked) or a heap copy; the rest of the chunk is skipped.
template <class S>
void* ReadWholeChunk(qxIffStreamT<S>* s, uint32_t* tag, S* size, bool tracked)
{
    using Layer = qxIffLayer<S>;
    if (!s)
        return nullptr;
    if (!s->current->parent) {
        qxIffSetError(kQxIffNoGroup);
        return nullptr;
    }
    uint32_t t = 0;
    S declared = 0;
    if (Layer::ReadChunkHeader(s, &t, &declared) != 0)
        return nullptr;
    if (declared < 0) {
        s->current->tag = 0;
        qxIffSetError(kQxIffBadSize);
        return nullptr;
    }
    uint8_t* data = ReadWhole<S, Layer>(s, declared, tracked);
    if (!data) {
        const int error = qxIffGetError();
        Layer::SkipChunk(s);
        qxIffSetError(error);
        return nullptr;
    }
    if (Layer::SkipChunk(s) != 0) {
        if (!tracked)
            std::free(data);
        return nullptr;
    }
    if (tag)
        *tag = t;
    if (size)
        *size = declared;
    return data;
}

} // namespace

template <class S>
void* qxIffLayer<S>::ReadChunk(Stream* s, uint32_t* tag, S* size)
{
    return ReadWholeChunk(s, tag, size, true);
}

template <class S>
void* qxIffLayer<S>::ReadChunkAlloc(Stream* s, uint32_t* tag, S* size)
{
    return ReadWholeChunk(s, tag, size, false);
}

template <class S>
int qxIffLayer<S>::BeginGroup(Stream* s, uint32_t tag, int32_t type)
{
    if (type < 0)
        return qxIffSetError(kQxIffNegativeType), kQxIffNegativeType;
    int result = BeginChunk(s, tag, -1);
    if (result)
        return result;
    uint8_t bytes[4];
    qxIffPut32(bytes, uint32_t(type));
    if (WriteChunkData(s, bytes, 4) != 4)
        return qxIffGetError() ? qxIffGetError() : kQxIffSystem;
    s->current->type = uint32_t(type);
    return Push(s);
}

template <class S>
int qxIffLayer<S>::EndGroup(Stream* s)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    Context* c = s->current;
    Context* p = c->parent;
    if (!p) {
        c->tag = 0;
        return 0;
    }
    int result = 0;
    if ((p->flags & kQxIffChunkWriting) && (p->flags & kQxIffGroupClass)) {
        if (c->tag && (c->flags & kQxIffChunkWriting))
            result = EndChunk(s);
        if (p->size < 0 && (s->flags & kQxIffNotSeekable)) {
            const int written = WriteHeaderRaw(s, qxIffTagGEND, 0);
            if (!result)
                result = written;
        }
        Pop(s);
        const int ended = EndChunk(s);
        if (!result)
            result = ended;
    } else if (p->tag) {
        result = LeaveGroup(s);
    } else {
        Pop(s);
    }
    s->current->tag = 0;
    if (result)
        qxIffSetError(result);
    return result;
}

template <class S>
int qxIffLayer<S>::ReadGroupHeader(Stream* s, uint32_t* tag, uint32_t* type)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    Context* c = s->current;
    const bool pending = c->tag && (c->flags & kQxIffGroupClass) && (c->flags & kQxIffHeaderRead);
    if (!pending) {
        uint32_t t = 0;
        S size = 0;
        const int r = ReadChunkHeader(s, &t, &size);
        if (r == 0) {
            if (tag)
                *tag = t;
            return kQxIffChunkRead;
        }
        if (r != kQxIffGroupRead) {
            if (r == kQxIffNothingRead && !c->parent) {
                qxIffSetError(0);
                return 1;
            }
            return r;
        }
    }
    const int pushed = Push(s);
    if (pushed)
        return pushed;
    if (tag)
        *tag = c->tag;
    if (type)
        *type = c->type;
    return 0;
}

template <class S>
int qxIffLayer<S>::LeaveGroup(Stream* s)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    Context* c = s->current;
    Context* p = c->parent;
    if (!p) {
        c->tag = 0;
        return 0;
    }
    int result = 0;
    if (p->size >= 0) {
        result = SeekTo(s, p->end, false);
    } else {
        // Open size: read on to the group's "GEND".
        for (;;) {
            uint32_t t = 0;
            S size = 0;
            const int r = ReadChunkHeader(s, &t, &size);
            if (r == 0) {
                result = SkipChunk(s);
            } else if (r == kQxIffGroupRead) {
                result = Push(s);
                if (!result)
                    result = LeaveGroup(s);
            } else if (r == 1) {
                break;
            } else {
                result = r;
            }
            if (result)
                break;
        }
        if (!result) {
            uint8_t marker[16];
            const S got = Read(s, marker, kHeader);
            if (got < 4 || qxIffGet32(marker) != qxIffTagEOVC)
                Unread(s, marker, got);
        }
    }
    Pop(s);
    Context* level = s->current;
    level->tag = 0;
    level->flags &= ~(kQxIffHeaderRead | kQxIffClassBits);
    if (!result) {
        const S total = level->consumed;
        PassZeroFill(s, Pad(total, std::max(level->mask, kWidthMask)) - total);
    }
    level->size = 0;
    level->consumed = 0;
    if (result)
        qxIffSetError(result);
    return result;
}

template <class S>
int qxIffLayer<S>::SkipGroup(Stream* s)
{
    const int r = ReadGroupHeader(s, nullptr, nullptr);
    if (r)
        return r;
    return LeaveGroup(s);
}

template <class S>
void* qxIffLayer<S>::Reserve(Stream* s, S count)
{
    if (!s || count < 0)
        return nullptr;
    s->reserved = count;
    const S position = s->current->position;
    if (s->base) {
        if (s->imageEnd >= 0 && count > s->imageEnd - position) {
            s->reserved = 0;
            qxIffSetError(kQxIffOverflow);
            return nullptr;
        }
        return s->base + position;
    }
    s->readBuffer = static_cast<uint8_t*>(qxIffBlockEnsure(&s->blocks, s->readBuffer, count + 8));
    if (!s->readBuffer)
        s->reserved = 0;
    return s->readBuffer;
}

template <class S>
int qxIffLayer<S>::Commit(Stream* s, S count)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    if (s->highWater >= 0)
        s->highWater = 0;
    if (count < 0)
        return 0;
    if (count > s->reserved + 8)
        return qxIffSetError(kQxIffBadSize), kQxIffBadSize;
    if (count == 0)
        count = s->reserved;
    Context* c = s->current;
    if (s->base) {
        if (s->imageEnd >= 0 && count > s->imageEnd - c->position)
            return qxIffSetError(kQxIffOverflow), kQxIffOverflow;
        c->position += count;
        if (s->dataSize >= 0 && c->position > s->dataSize)
            s->dataSize = c->position;
        if (s->highWater >= 0)
            s->highWater = c->position;
        return 0;
    }
    if (Write(s, s->readBuffer, count) != count)
        return qxIffGetError() ? qxIffGetError() : kQxIffSystem;
    if (s->highWater >= 0)
        s->highWater = c->position;
    return 0;
}

template <class S>
void* qxIffLayer<S>::BeginBufferedChunk(Stream* s, uint32_t tag, S size)
{
    if (!s)
        return nullptr;
    Context* c = s->current;
    if (c->tag) {
        qxIffSetError(kQxIffChunkOpen);
        return nullptr;
    }
    if (size < 0 || size > kMax - 2 * kHeader) {
        qxIffSetError(kQxIffBadSize);
        return nullptr;
    }
    const int classified = Classify(s, tag, size);
    c->tag = 0;
    if (classified)
        return nullptr;
    if ((c->flags & kQxIffPropertyClass) && !(c->parent->flags & kQxIffHoldsProperty)) {
        qxIffSetError(kQxIffPropertyOutsideList);
        return nullptr;
    }
    const S padded = Pad(size, c->mask);
    if (Context* p = c->parent) {
        const S parentConsumed = p->consumed + (c->position - p->position);
        const U available = U(p->size) - U(parentConsumed);
        if (U(padded) + U(kHeader) > available) {
            qxIffSetError(kQxIffOverflow);
            return nullptr;
        }
    }
    auto* buffer = static_cast<uint8_t*>(Reserve(s, size + kHeader));
    if (!buffer)
        return nullptr;
    std::memset(buffer, 0, size_t(kHeader));
    qxIffPut32(buffer, tag);
    if (kWide)
        qxIffPut64(buffer + 8, uint64_t(size));
    else
        qxIffPut32(buffer + 4, uint32_t(size));
    return buffer + kHeader;
}

template <class S>
int qxIffLayer<S>::EndBufferedChunk(Stream* s, S size)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    if (size < 0)
        return 0;
    if (size > s->reserved - kHeader)
        return qxIffSetError(kQxIffBadSize), kQxIffBadSize;
    if (size == 0)
        size = s->reserved - kHeader;
    Context* c = s->current;
    uint8_t* buffer = s->base ? s->base + c->position : s->readBuffer;
    if (!buffer)
        return qxIffSetError(kQxIffBadSize), kQxIffBadSize;
    if (kWide)
        qxIffPut64(buffer + 8, uint64_t(size));
    else
        qxIffPut32(buffer + 4, uint32_t(size));
    const S padded = Pad(size, c->mask);
    const S total = padded + kHeader;
    if (s->base && s->imageEnd >= 0 && total > s->imageEnd - c->position)
        return qxIffSetError(kQxIffOverflow), kQxIffOverflow;
    std::memset(buffer + kHeader + size, 0, size_t(padded - size));
    const int committed = Commit(s, total);
    if (committed)
        return committed;
    c->consumed += total;
    return 0;
}

template <class S>
void* qxIffLayer<S>::Resize(Stream* s, S delta)
{
    if (!s || !s->base) {
        qxIffSetError(kQxIffBadMode);
        return nullptr;
    }
    Context* c = s->current;
    if (c->tag)
        delta = delta >= 0 ? Pad(delta, c->mask) : -Pad(-delta, c->mask);
    const S position = c->position;
    const S tail = s->dataSize >= 0 ? s->dataSize - position : 0;
    if (tail < 0 || (delta < 0 && (-delta > tail || position + delta < 0))) {
        qxIffSetError(kQxIffBadSize);
        return nullptr;
    }
    if (delta > 0 && s->imageEnd >= 0 && delta > s->imageEnd - position - tail) {
        qxIffSetError(kQxIffOverflow);
        return nullptr;
    }
    if (delta > 0)
        std::memmove(s->base + position + delta, s->base + position, size_t(tail));
    else if (delta < 0)
        std::memmove(s->base + position, s->base + position - delta, size_t(tail + delta));
    if (s->dataSize >= 0)
        s->dataSize += delta;
    if (s->highWater >= 0)
        s->highWater += delta;
    for (Context* level = c; level; level = level->parent) {
        if (!level->tag || !(level->flags & kQxIffChunkWriting) || level->size < 0)
            continue;
        level->size += delta;
        if (level != c)
            level->end += delta;
        const S fieldAt = level->position - level->consumed - kHeader + (kWide ? 8 : 4);
        if (kWide)
            qxIffPut64(s->base + fieldAt, uint64_t(level->size));
        else
            qxIffPut32(s->base + fieldAt, uint32_t(level->size));
    }
    return s->base + position;
}
