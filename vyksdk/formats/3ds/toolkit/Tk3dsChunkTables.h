// What stands in front of a chunk's sub-chunks, by tag.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"

#include <cstdint>

struct Tk3dsOwnData
{
    enum class Kind {
        Fixed,           // bytes of own data (0: sub-chunks follow the header)
        Name,            // a string of at most 64 bytes with its NUL
        NodeHeader,      // a name as above, then 6 bytes
        KeyframerHeader, // a word, a string of at most 513 bytes with its NUL, a dword
        FaceArray,       // a word count n, then 8 n bytes
        Everything,      // all of the content; no sub-chunks
    };
    Kind kind;
    uint32_t bytes;
};

// Tags outside the catalogue and NULL_CHUNK give Everything.
Tk3dsOwnData OwnDataLayout3ds(Tk3dsChunkTag tag);
