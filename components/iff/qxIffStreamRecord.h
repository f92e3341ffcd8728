// The records of the IFF stream layer: one context per nesting level and the
// stream itself, in the 32-bit (qxIffStream) and 64-bit (qxIffStream64) widths.
#pragma once

#include "components/iff/qxIffList.h"
#include "vyksdk/foundation/platform/VykPlatformMapping.h"

#include <cstdint>
#include <cstdio>

// Stream flags.
enum : int {
    kQxIffForReading = 0x1,
    kQxIffForWriting = 0x2,
    kQxIffNotSeekable = 0x10,
    kQxIffKeepFile = 0x20,
    kQxIffMemoryImage = 0x80,
    kQxIffMappedImage = 0x100,
    kQxIffSpooled = 0x200,
    kQxIffNoProbe = 0x400,
    kQxIffBorrowed = 0x800,
    kQxIffDeleteOnClose = 0x1000,
    kQxIffThroughDriver = 0x2000,
    kQxIffLastWrite = 0x4000000,
    kQxIffLastRead = 0x8000000,
};

// Tag classes and level states in a context's flags.
enum : int {
    kQxIffOrdinaryChunk = 0x10000,
    kQxIffStructural = 0x20000,
    kQxIffTopLevelAllowed = 0x40000,
    kQxIffHoldsProperty = 0x80000,
    kQxIffFormClass = 0x100000,
    kQxIffCollectionClass = 0x200000,
    kQxIffListClass = 0x400000,
    kQxIffPropertyClass = 0x800000,
    kQxIffGroupClass = 0x1000000,
    kQxIffClassBits = 0x1FF0000,
    kQxIffChunkWriting = 0x20000000,
    kQxIffHeaderRead = 0x40000000,
};

// One nesting level.
template <class S>
struct qxIffContextT {
    qxIffContextT* parent = nullptr; // the enclosing level, null at the top
    qxIffContextT* child = nullptr;
    int flags = 0;
    uint32_t tag = 0;  // the chunk open at this level, 0 when none
    S size = 0;        // as declared or read; possibly an open marker
    uint32_t type = 0; // the group's form type
    S consumed = 0;    // data bytes read or written inside the chunk
    S position = 0;    // absolute offset of this level's read/write point
    S mask = 1;        // alignment mask
    int depth = 0;
    S end = 0;         // where the group open at this level ends (set when a level is pushed below it)
    void* buffer = nullptr;
};

struct qxIffPump;
class VykPlatformWriteSet;

template <class S>
struct qxIffStreamT {
    qxIffNode node; // open-stream list; id = access mode, then the file's index number; name as opened
    int mode = 0;   // 1 reading, 2 writing
    bool update = false; // opened "r+" or "w+"
    int flags = 0;
    FILE* file = nullptr;
    void* fileBuffer = nullptr; // stdio buffer of file (or of savedOutput), freed once it is closed
    uint8_t* base = nullptr; // memory or mapped image
    S dataSize = -16;
    S highWater = -16;
    S imageEnd = -1; // writable end of a memory image, -1 when the caller gave none
    qxIffContextT<S>* current = nullptr;
    qxIffContextT<S> top;
    char* directory = nullptr;
    char* plainName = nullptr;
    uint8_t* readBuffer = nullptr; // tracked block reused by the pointer reads
    S reserved = 0;
    qxIffList blocks;
    qxIffList entries;
    FILE* savedOutput = nullptr; // the first destination of a redirected "w+" pipe
    bool savedOutputBorrowed = false;
    int64_t child = -1;
    uint8_t* putBack = nullptr; // tracked block; the bytes sit at its end
    S putBackLength = 0;
    S extraLength = 0;
    uint8_t* cache = nullptr;
    S cacheFill = 0;
    S cacheIndex = 0;
    S cacheCapacity = 0;
    S cacheStart = 0; // stream offset of the cached run's first byte
    VykPlatformMappedFile mapped;
    qxIffPump* pump = nullptr;
    // The stream's own write set while it writes a file outside any other
    // (an export's, a cache's): the file is written beside its target and
    // replaces it when the stream closes whole.
    VykPlatformWriteSet* ownFiles = nullptr;
};

using qxIffContext = qxIffContextT<int32_t>;
using qxIffContext64 = qxIffContextT<int64_t>;
using qxIffStream = qxIffStreamT<int32_t>;
using qxIffStream64 = qxIffStreamT<int64_t>;
