#include "vyksdk/kernel/VykNamePool.h"

#include "vyksdk/foundation/VykHash.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <atomic>
#include <climits>
#include <mutex>
#include <new>

namespace vyk_name_pool_detail {

// The holds of a record taken out of the table.
constexpr int32_t kDropped = INT32_MIN;
// Set in the holds of a record still held when its pool went: its last
// holder frees it.
constexpr int32_t kOrphan = 1 << 30;
// When a hold is released, the records nothing holds (those only looked up
// included) are dropped once there are at least this many of them and they
// are at least a third of the pool.
constexpr int32_t kFewestToDrop = 4096;

// An open-addressing table of records (linear probing, at most half full),
// read and changed under the pool's mutex. Each record and its text are one
// block.
struct Table
{
    VykNamePoolEntry** slots = nullptr;
    uint32_t mask = 0;
};

struct Pool
{
    // Which pool this is of those made in the process, from 1.
    uint64_t serial = 0;
    // A new one after each drop (VykNamePool::GetEra).
    std::atomic<uint64_t> era{0};
    Table table;
    // The record of the empty text once interned: most labels are empty. It
    // keeps a hold of the pool's own and is never dropped.
    std::atomic<VykNamePoolEntry*> empty{nullptr};
    std::atomic<int32_t> count{0};
    // About how many records nothing holds.
    std::atomic<int32_t> unheld{0};
    std::mutex mutex;
};

constinit std::atomic<Pool*> gPool{nullptr};
constinit std::atomic<uint64_t> gLastSerial{0};

uint64_t NextSerial()
{
    return gLastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A thread's latest names by the address of their text: callers hand the same
// literal texts in over and over. Each keeps a hold on its record, so that a
// hit reads a record no drop can take, and a name a lookup just gave stays
// until the same thread has looked up many names more. A hit still compares
// the texts (a buffer may hold another text by now) and counts only in the
// pool it was had from.
struct RecentName
{
    const char* text;
    const VykNamePoolEntry* entry;
    uint64_t serial;
};

constexpr uint32_t kRecentNames = 64;
constinit thread_local RecentName tRecent[kRecentNames] = {};

// Gives back the holds of a thread's latest names when the thread ends.
struct RecentHolds
{
    bool armed = false;
    ~RecentHolds()
    {
        for (RecentName& recent : tRecent) {
            VykNamePool::Release(VykPooledName(recent.entry));
            recent = RecentName{};
        }
    }
};
thread_local RecentHolds tRecentHolds;

inline RecentName& RecentSlot(const char* text)
{
    const auto address = reinterpret_cast<uintptr_t>(text);
    return tRecent[(address ^ (address >> 6)) & (kRecentNames - 1)];
}

// The record of text when this thread had it from this pool last time.
inline const VykNamePoolEntry* FindRecent(const Pool& pool, const char* text)
{
    const RecentName& recent = RecentSlot(text);
    if (recent.text != text || recent.serial != pool.serial)
        return nullptr;
    for (const char* a = recent.entry->key; *a == *text; ++a, ++text) {
        if (*a == '\0')
            return recent.entry;
    }
    return nullptr;
}

// The slot holding text, or the empty slot where it would go.
VykNamePoolEntry** Probe(const Table& table, const char* text, uint32_t hash)
{
    for (uint32_t i = hash & table.mask;; i = (i + 1) & table.mask) {
        VykNamePoolEntry** slot = &table.slots[i];
        const VykNamePoolEntry* entry = *slot;
        if (!entry || (entry->hash == hash && std::strcmp(entry->key, text) == 0))
            return slot;
    }
}

constexpr uint32_t kFirstCapacity = 1024;

Table MakeTable(uint32_t capacity)
{
    Table table;
    table.slots = static_cast<VykNamePoolEntry**>(VykCalloc(capacity, sizeof(VykNamePoolEntry*)));
    table.mask = capacity - 1;
    return table;
}

// Moves the records into a new table of capacity slots, which replaces the
// old one; a record for which sift answers false is left out.
template <typename Sift>
void Rebuild(Pool& pool, uint32_t capacity, Sift sift)
{
    const Table old = pool.table;
    Table table = MakeTable(capacity);
    for (uint32_t i = 0; i <= old.mask; ++i) {
        VykNamePoolEntry* entry = old.slots[i];
        if (!entry || !sift(entry))
            continue;
        uint32_t j = entry->hash & table.mask;
        while (table.slots[j])
            j = (j + 1) & table.mask;
        table.slots[j] = entry;
    }
    VykFree(old.slots);
    pool.table = table;
}

bool DropIsDue(const Pool& pool)
{
    const int32_t unheld = pool.unheld.load(std::memory_order_relaxed);
    return unheld >= kFewestToDrop && unheld * 3 >= pool.count.load(std::memory_order_relaxed);
}

// Frees every record nothing holds, under the pool's mutex.
void Drop(Pool& pool)
{
    const VykNamePoolEntry* empty = pool.empty.load(std::memory_order_relaxed);
    uint32_t kept = 0;
    for (uint32_t i = 0; i <= pool.table.mask; ++i) {
        VykNamePoolEntry* entry = pool.table.slots[i];
        int32_t unheld = 0;
        // A hold taken meanwhile makes the exchange fail: the record stays.
        if (entry && (entry == empty || !entry->holds.compare_exchange_strong(unheld, kDropped)))
            ++kept;
    }
    uint32_t capacity = kFirstCapacity;
    while ((kept + 1) * 2 > capacity - 1)
        capacity *= 2;
    Rebuild(pool, capacity, [](VykNamePoolEntry* entry) {
        if (entry->holds.load(std::memory_order_relaxed) != kDropped)
            return true;
        VykFree(entry);
        return false;
    });
    pool.count.store(static_cast<int32_t>(kept), std::memory_order_relaxed);
    pool.unheld.store(0, std::memory_order_relaxed);
    pool.era.store(NextSerial(), std::memory_order_release);
}

// The record of text, added when absent, under the pool's mutex.
VykNamePoolEntry* FindOrAddLocked(Pool& pool, const char* text, uint32_t hash, size_t length)
{
    VykNamePoolEntry** slot = Probe(pool.table, text, hash);
    if (*slot)
        return *slot;
    // Only a new text is copied: the record and its text in one block.
    char* block = static_cast<char*>(VykMalloc(sizeof(VykNamePoolEntry) + length + 1));
    char* copy = block + sizeof(VykNamePoolEntry);
    std::memcpy(copy, text, length + 1);
    // The empty text keeps a hold of the pool's own.
    VykNamePoolEntry* entry = new (block) VykNamePoolEntry{copy, hash, length == 0 ? 1 : 0};
    *slot = entry;
    if (length == 0)
        pool.empty.store(entry, std::memory_order_release);
    else
        pool.unheld.fetch_add(1, std::memory_order_relaxed);
    const int32_t count = pool.count.load(std::memory_order_relaxed) + 1;
    pool.count.store(count, std::memory_order_relaxed);
    if (static_cast<uint32_t>(count) * 2 > pool.table.mask)
        Rebuild(pool, (pool.table.mask + 1) * 2, [](const VykNamePoolEntry*) { return true; });
    return entry;
}

// Counts a record that nothing holds any longer; drops such records when due.
void NoteUnheld(Pool& pool)
{
    pool.unheld.fetch_add(1, std::memory_order_relaxed);
    if (!DropIsDue(pool))
        return;
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (DropIsDue(pool))
        Drop(pool);
}

// The record of text (added when absent unless lookupOnly), made the
// thread's latest for text, which holds it; null when absent.
const VykNamePoolEntry* FindAndNote(Pool& pool, const char* text, bool lookupOnly)
{
    size_t length = 0;
    const uint32_t hash = VykHashText(text, &length);
    RecentName& recent = RecentSlot(text);
    const VykNamePoolEntry* before = recent.entry;
    VykNamePoolEntry* entry = nullptr;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        entry = lookupOnly ? *Probe(pool.table, text, hash) : FindOrAddLocked(pool, text, hash, length);
        if (!entry)
            return nullptr;
        // Held before the mutex is let go: no drop can take it first.
        if (entry->holds.fetch_add(1, std::memory_order_relaxed) == 0)
            pool.unheld.fetch_sub(1, std::memory_order_relaxed);
    }
    // Touching the thread's record makes it give the holds back when the thread ends.
    tRecentHolds.armed = true;
    recent = RecentName{text, entry, pool.serial};
    VykNamePool::Release(VykPooledName(before));
    return entry;
}

} // namespace vyk_name_pool_detail

void VykNamePool::Create()
{
    using namespace vyk_name_pool_detail;
    if (gPool.load(std::memory_order_acquire))
        return;
    Pool* pool = new (VykMalloc(sizeof(Pool))) Pool();
    pool->serial = NextSerial();
    pool->era.store(NextSerial(), std::memory_order_relaxed);
    pool->table = MakeTable(kFirstCapacity);
    gPool.store(pool, std::memory_order_release);
}

void VykNamePool::Destroy()
{
    using namespace vyk_name_pool_detail;
    Pool* pool = gPool.exchange(nullptr, std::memory_order_acq_rel);
    if (!pool)
        return;
    if (VykNamePoolEntry* empty = pool->empty.load(std::memory_order_relaxed))
        empty->holds.fetch_sub(1, std::memory_order_relaxed);
    for (uint32_t i = 0; i <= pool->table.mask; ++i) {
        VykNamePoolEntry* entry = pool->table.slots[i];
        if (!entry)
            continue;
        // A record still held outlives the pool until its last holder goes.
        if (entry->holds.load(std::memory_order_relaxed) == 0)
            VykFree(entry);
        else
            entry->holds.fetch_or(kOrphan, std::memory_order_relaxed);
    }
    VykFree(pool->table.slots);
    pool->~Pool();
    VykFree(pool);
}

bool VykNamePool::Exists()
{
    return vyk_name_pool_detail::gPool.load(std::memory_order_acquire) != nullptr;
}

VykPooledName VykNamePool::InternOrNull(const char* text)
{
    using namespace vyk_name_pool_detail;
    Pool* pool = gPool.load(std::memory_order_acquire);
    if (!pool || !text)
        return VykPooledName();
    if (*text == '\0') {
        if (VykNamePoolEntry* empty = pool->empty.load(std::memory_order_acquire))
            return VykPooledName(empty);
    }
    if (const VykNamePoolEntry* recent = FindRecent(*pool, text))
        return VykPooledName(recent);
    return VykPooledName(FindAndNote(*pool, text, false));
}

VykPooledName VykNamePool::Lookup(const char* text)
{
    using namespace vyk_name_pool_detail;
    Pool* pool = gPool.load(std::memory_order_acquire);
    if (!pool || !text)
        return VykPooledName();
    if (const VykNamePoolEntry* recent = FindRecent(*pool, text))
        return VykPooledName(recent);
    return VykPooledName(FindAndNote(*pool, text, true));
}

VykPooledName VykNamePool::Hold(VykPooledName name)
{
    using namespace vyk_name_pool_detail;
    auto* entry = const_cast<VykNamePoolEntry*>(name.GetEntry());
    if (!entry)
        return name;
    int32_t holds = entry->holds.load(std::memory_order_relaxed);
    while (holds != kDropped) {
        if (entry->holds.compare_exchange_weak(holds, holds + 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed)) {
            if (holds == 0) {
                if (Pool* pool = gPool.load(std::memory_order_acquire))
                    pool->unheld.fetch_sub(1, std::memory_order_relaxed);
            }
            return name;
        }
    }
    // Only a name kept against the rule (see VykPooledName) gets here.
    return VykPooledName();
}

void VykNamePool::Release(VykPooledName name)
{
    using namespace vyk_name_pool_detail;
    auto* entry = const_cast<VykNamePoolEntry*>(name.GetEntry());
    if (!entry)
        return;
    const int32_t before = entry->holds.fetch_sub(1, std::memory_order_acq_rel);
    if (before == (kOrphan | 1)) {
        VykFree(entry);
        return;
    }
    if (before != 1)
        return;
    if (Pool* pool = gPool.load(std::memory_order_acquire))
        NoteUnheld(*pool);
}

void VykNamePool::Compact()
{
    using namespace vyk_name_pool_detail;
    Pool* pool = gPool.load(std::memory_order_acquire);
    if (!pool)
        return;
    std::lock_guard<std::mutex> lock(pool->mutex);
    Drop(*pool);
}

uint64_t VykNamePool::GetEra()
{
    using namespace vyk_name_pool_detail;
    const Pool* pool = gPool.load(std::memory_order_acquire);
    return pool ? pool->era.load(std::memory_order_acquire) : 0;
}

int VykNamePool::GetCount()
{
    using namespace vyk_name_pool_detail;
    const Pool* pool = gPool.load(std::memory_order_acquire);
    return pool ? pool->count.load(std::memory_order_relaxed) : 0;
}
