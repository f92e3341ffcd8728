// The one implementation of the IFF stream layer, shared by both widths:
// qxIffLayer<int32_t> serves the 32-bit functions (qxIffRead, ...) and
// qxIffLayer<int64_t> the 64-bit ones (qxIffRead64, ...). Internal to the
// component; callers use qxIffStream.h.
#pragma once

#include "components/iff/qxIffError.h"
#include "components/iff/qxIffStreamRecord.h"
#include "components/iff/qxIffTag.h"

#include <cstdint>
#include <limits>
#include <type_traits>

struct VykFileStatus;

// Holds no state of its own: every member is static or a constant, and what an operation must
// remember lives in the Stream passed to it. Members are only declared here; the explicit
// instantiations in qxIffLayer.cpp supply the code for both widths, so a definition has to be
// visible there.
template <class S>
struct qxIffLayer {
    using Stream = qxIffStreamT<S>;
    using Context = qxIffContextT<S>;
    using U = std::make_unsigned_t<S>;

    static constexpr bool kWide = sizeof(S) == 8;
    // A 4-byte tag and a 4-byte size word make 8. With an 8-byte size word the two come to 12, and
    // the wide header takes 16, a multiple of 8.
    static constexpr S kHeader = kWide ? 16 : 8;
    static constexpr S kMin = std::numeric_limits<S>::min();
    static constexpr S kMax = std::numeric_limits<S>::max();
    // This and the next two values are the lowest of S, so they are negative and cannot collide
    // with a real length. At 32 bits their patterns are 0x80000000, 0x80000001 and 0x80000002.
    // Test for them before doing arithmetic on a size.
    static constexpr S kEndMarkerSize = kMin;   // the size word of "EOVC"
    static constexpr S kOpenPatched = kMin + 1; // patched when the chunk ends
    static constexpr S kOpenMarked = kMin + 2;  // left in place, "GEND"/"EOVC" end it
    // 15 below kMax and a multiple of 16, so any size from 0 up to this limit can be padded to 4
    // or 8 without passing kMax. Both arms are compiled at each width; the explicit cast lets the
    // wide literal convert to a 32-bit S, where it is not selected.
    static constexpr S kTopRoom = kWide ? S(0x7ffffffffffffff0LL) : S(0x7ffffff0);
    // Alignment less one, the form Pad expects: chunks align to 4 bytes in the narrow layout and 8
    // in the wide one.
    static constexpr S kWidthMask = kWide ? 7 : 3;
    static constexpr int kRecordLength = kWide ? 352 : 304;
    static constexpr int kMaxDepth = 1000;
    static constexpr S kWriteCache = 0x500000;

    // Raw transfer (qxIffTransfer.cpp).
    static S Read(Stream* s, void* buffer, S count);
    static S Write(Stream* s, const void* data, S count);
    static S Unread(Stream* s, const void* data, S count);
    static void* ReadPointer(Stream* s, S count);
    static int Seek(Stream* s, S offset, int whence);
    static S Tell(Stream* s);
    static int FlushCache(Stream* s);
    static char* ReadLine(Stream* s, char* buffer, int capacity);
    static int WriteString(Stream* s, const char* text);
    static S MemoryUse(Stream* s, S* overhead);
    static int FreeEntry(Stream* s, int id);
    static int EntryInfo(Stream* s, int id);
    static int EntryList(Stream* s);

    // Chunks and groups (qxIffChunks.cpp).
    static int Classify(Stream* s, uint32_t tag, S size);
    static S ReadChunkData(Stream* s, void* buffer, S count);
    static S WriteChunkData(Stream* s, const void* data, S count);
    static S UnreadChunkData(Stream* s, const void* data, S count);
    static void* ReadChunkPointer(Stream* s, S count);
    static int BeginChunk(Stream* s, uint32_t tag, S size);
    static int EndChunk(Stream* s);
    static int ReadChunkHeader(Stream* s, uint32_t* tag, S* size);
    static int SkipChunk(Stream* s);
    static int WriteChunk(Stream* s, uint32_t tag, S size, const void* data);
    static int WriteTaggedChunk(Stream* s, uint32_t tag, S size, const void* data, uint32_t prefix);
    static void* ReadChunk(Stream* s, uint32_t* tag, S* size);
    static void* ReadChunkAlloc(Stream* s, uint32_t* tag, S* size);
    // The type is signed here but unsigned in ReadGroupHeader; the 32 bits are the same, yet a
    // type whose first byte is 0x80 or more is negative here, so compare the two only after a
    // cast.
    static int BeginGroup(Stream* s, uint32_t tag, int32_t type);
    static int EndGroup(Stream* s);
    static int ReadGroupHeader(Stream* s, uint32_t* tag, uint32_t* type);
    static int LeaveGroup(Stream* s);
    static int SkipGroup(Stream* s);
    static void* BeginBufferedChunk(Stream* s, uint32_t tag, S size);
    static int EndBufferedChunk(Stream* s, S size);
    static void* Reserve(Stream* s, S count);
    static int Commit(Stream* s, S count);
    static void* Resize(Stream* s, S delta);

    // Sources (qxIffSources.cpp, qxIffPipes.cpp).
    static Stream* Open(const char* name, const char* mode);
    static Stream* OpenSized(const char* name, const char* mode, int recordLength);
    static Stream* OpenPlain(const char* path, const char* mode);
    static Stream* Reopen(const char* name, const char* mode, Stream* s);
    static int Close(Stream* s);
    static int Abandon(Stream* s);
    static int SetWriteCache(Stream* s, S size);
    static Stream* Pipe(const char* command, const char* mode, Stream* s);
    static Stream* OpenPipe(const char* command, const char* mode);
    static Stream* Filter(const char* program, const char* mode, Stream* s);

    // Shared helpers.
    static int Push(Stream* s);
    static void Pop(Stream* s);
    static void PopAll(Stream* s);
    static int SeekTo(Stream* s, S target, bool countInChunk);
    // Rounds up to a multiple of mask + 1, which must be a power of two: size 5 with mask 3 gives
    // 8 & ~3 = 8, size 8 stays 8, and 13 with mask 7 gives 16. The sum is unsigned because a
    // signed one could overflow. Bound the size first: at 32 bits 0x7fffffff with mask 3 becomes
    // 0x80000000, the value of kEndMarkerSize.
    static S Pad(S size, S mask) { return S((U(size) + U(mask)) & ~U(mask)); }
    static S Room(Stream* s);
    static void PassZeroFill(Stream* s, S count);
    static void NoteEnd(Stream* s);
    static int WriteHeaderRaw(Stream* s, uint32_t tag, S size);
    static void FreeSourceState(Stream* s);
    static void ReleaseContexts(Stream* s);
    static Context* TakeContext();
    static void ReturnContext(Context* c);
    static void Register(Stream* s);
    static void Unregister(Stream* s);
    // visit is a plain function pointer and cannot capture anything, so user is the way to carry a
    // caller's state into it.
    static int ForEachOpen(void (*visit)(Stream*, void*), void* user);
    static int OpenSource(Stream* s, const char* name);
    static int CloseSource(Stream* s);
    static int Spool(Stream* s);
    static int Redirect(Stream* s);
    static int ProbeAndFilter(Stream* s);
    static Stream* PipeOrFilter(const char* command, const char* mode, Stream* s, bool filter);
    // opened: the file's status taken at its open, if known (saves asking again).
    static int AttachFile(Stream* s, FILE* file, bool borrowed, const char* name,
                          const VykFileStatus* opened = nullptr);
    // Reads the attached regular file of size bytes whole and reads from that
    // image from then on; the file is closed.
    static int ReadWholeImage(Stream* s, size_t size);
};

// Big-endian stores and loads of header words.
inline void qxIffPut32(uint8_t* p, uint32_t v)
{
    // Shifting out single bytes makes the result independent of the host's byte order and of p's
    // alignment: 0x464F5234 is stored as 46 4F 52 34, which reads "FOR4".
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline uint32_t qxIffGet32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; left as a promoted int, a first byte of
    // 0x80 or more would be shifted into the sign bit. Bytes 80 00 00 01 give 0x80000001, the
    // narrow kOpenPatched once cast to int32_t.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void qxIffPut64(uint8_t* p, uint64_t v)
{
    // The high half goes first, which keeps all 8 bytes in big-endian order; p needs room for 8.
    qxIffPut32(p, uint32_t(v >> 32));
    qxIffPut32(p + 4, uint32_t(v));
}

inline uint64_t qxIffGet64(const uint8_t* p)
{
    // The high half must be 64 bits wide before the shift, since shifting a 32-bit value by 32 is
    // undefined. The low half is unsigned and so widens with zeros: 00 00 00 01 80 00 00 00 gives
    // 0x180000000, where a signed low half would overwrite the upper word with ones.
    return (uint64_t(qxIffGet32(p)) << 32) | qxIffGet32(p + 4);
}
