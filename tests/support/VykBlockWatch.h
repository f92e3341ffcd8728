// Watches the SDK's allocation hooks while it lives: keeps every block
// allocated meanwhile that is not freed again, and counts the older blocks
// freed meanwhile.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"

#include <cstddef>
#include <unordered_set>

class VykBlockWatch
{
public:
    VykBlockWatch()
    {
        sPrevious = {VykGetMallocHandler(), VykGetCallocHandler(), VykGetReallocHandler(), VykGetFreeHandler()};
        sCalls = {sPrevious.malloc ? sPrevious.malloc : VykGetDefaultMallocHandler(),
                  sPrevious.calloc ? sPrevious.calloc : VykGetDefaultCallocHandler(),
                  sPrevious.realloc ? sPrevious.realloc : VykGetDefaultReallocHandler(),
                  sPrevious.free ? sPrevious.free : VykGetDefaultFreeHandler()};
        sLive.clear();
        sOlderFreed = 0;
        VykSetMallocHandler(&Malloc);
        VykSetCallocHandler(&Calloc);
        VykSetReallocHandler(&Realloc);
        VykSetFreeHandler(&Free);
    }
    VykBlockWatch(const VykBlockWatch&) = delete;
    VykBlockWatch& operator=(const VykBlockWatch&) = delete;
    ~VykBlockWatch()
    {
        VykSetMallocHandler(sPrevious.malloc);
        VykSetCallocHandler(sPrevious.calloc);
        VykSetReallocHandler(sPrevious.realloc);
        VykSetFreeHandler(sPrevious.free);
    }

    // Blocks allocated while watching and still live.
    size_t GetLiveCount() const { return sLive.size(); }
    // The live blocks less the older blocks freed meanwhile (arrays that
    // existed before the watch move to new blocks as they change).
    long GetGainedCount() const { return static_cast<long>(sLive.size()) - sOlderFreed; }

private:
    struct Hooks {
        VykMallocHandler malloc;
        VykCallocHandler calloc;
        VykReallocHandler realloc;
        VykFreeHandler free;
    };

    static void* Malloc(size_t size)
    {
        void* block = sCalls.malloc(size);
        if (block)
            sLive.insert(block);
        return block;
    }
    static void* Calloc(size_t count, size_t size)
    {
        void* block = sCalls.calloc(count, size);
        if (block)
            sLive.insert(block);
        return block;
    }
    static void* Realloc(void* old, size_t size)
    {
        // A block from before the watch that moves stays out of the count.
        const bool watched = !old || sLive.erase(old) > 0;
        void* block = sCalls.realloc(old, size);
        if (block && watched)
            sLive.insert(block);
        return block;
    }
    static void Free(void* block)
    {
        if (block && sLive.erase(block) == 0)
            ++sOlderFreed;
        sCalls.free(block);
    }

    static inline Hooks sPrevious{};
    static inline Hooks sCalls{};
    static inline std::unordered_set<void*> sLive;
    static inline long sOlderFreed = 0;
};
