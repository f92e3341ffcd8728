/*
 * Gives each event name one int32 id from a single map under a mutex, and counts releases in an
 * atomic that is read without the lock. An event class reads that count before it asks for its id.
 * A Release in between therefore leaves it holding the old count, and it asks again.
 */
#include "vyksdk/kernel/VykEvent.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykMap.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

namespace vyk_event_detail {

using TypeIdMap = VykMap<VykString, int32_t>;

constexpr int32_t kFirstTypeId = 2;

// Created on the first request, freed by Release (and at process exit).
// Guarded by the mutex; the generation is read without it.
constinit TypeIdMap* gTypeIds = nullptr;
constinit int32_t gNextTypeId = kFirstTypeId;
constinit std::atomic<int32_t> gGeneration{1};

std::mutex& GetMutex()
{
    static std::mutex mutex;
    return mutex;
}

void ReleaseAtExit()
{
    VykEventTypeRegistry::Release();
}

} // namespace vyk_event_detail

int32_t VykEventTypeRegistry::GetTypeId(const char* name)
{
    namespace detail = vyk_event_detail;
    std::lock_guard<std::mutex> lock(detail::GetMutex());
    if (!detail::gTypeIds) {
        // Registered once per process, even when the map is made again after a Release. The mutex
        // already exists here, so at exit it outlives ReleaseAtExit.
        static const bool registered = (std::atexit(detail::ReleaseAtExit), true);
        (void)registered;
        void* memory = VykMalloc(sizeof(detail::TypeIdMap));
        detail::gTypeIds = new (memory) detail::TypeIdMap();
    }
    const VykString key(name);
    if (const auto* node = detail::gTypeIds->Find(key))
        return node->GetValue();
    const int32_t id = detail::gNextTypeId;
    detail::gTypeIds->Insert(key, id);
    // Moved on only after the insert, so an insert that throws uses up no id.
    ++detail::gNextTypeId;
    return id;
}

void VykEventTypeRegistry::Release()
{
    namespace detail = vyk_event_detail;
    std::lock_guard<std::mutex> lock(detail::GetMutex());
    if (detail::gTypeIds) {
        std::destroy_at(detail::gTypeIds);
        VykFree(detail::gTypeIds);
        detail::gTypeIds = nullptr;
    }
    detail::gNextTypeId = detail::kFirstTypeId;
    // Raised even when there was no map; a cached 2 may soon belong to another name.
    detail::gGeneration.fetch_add(1, std::memory_order_release);
}

int32_t VykEventTypeRegistry::GetGeneration()
{
    return vyk_event_detail::gGeneration.load(std::memory_order_acquire);
}
