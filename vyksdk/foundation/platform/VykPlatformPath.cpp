/*
 * Keeps the caller's own pointer when nothing needs converting, so that text must then outlive the
 * object.
 */
#include "vyksdk/foundation/platform/VykPlatformPath.h"

#include "vyksdk/foundation/platform/VykAlloc.h"

#include <cstring>

VykPlatformPath::VykPlatformPath(const char* path)
{
    mText = path;
    if (!path || !std::strchr(path, '\\'))
        return;
    const size_t length = std::strlen(path);
    char* copy = mLocal;
    // Length 255 plus the terminator just fills mLocal; 256 needs the heap.
    if (length >= kLocalSize) {
        mHeap = static_cast<char*>(VykMalloc(length + 1));
        copy = mHeap;
    }
    for (size_t i = 0; i <= length; ++i)
        copy[i] = path[i] == '\\' ? '/' : path[i];
    mText = copy;
}

VykPlatformPath::~VykPlatformPath()
{
    VykFree(mHeap);
}
