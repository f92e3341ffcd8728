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

// An open-addressing table of records (linear probing, at most half full).
// Each record and its text are one block. Lookups read the table without a
// lock (managers on several threads intern names at once); additions and
// drops take the pool's mutex and publish a record or a table only once it is
// complete. A table replaced by a larger copy, or by the survivors of a drop,
// and the records a drop took out stay readable until the next drop, for
// lookups still in them.
struct Table
{
    std::atomic<VykNamePoolEntry*>* slots = nullptr;
    uint32_t mask = 0;
    Table* next = nullptr;
};

struct Pool
{
    // Which era this is of the pools made in the process: a new one for each
    // pool and after each drop.
    std::atomic<uint64_t> serial{0};
    std::atomic<Table*> table{nullptr};
    // The record of the empty text once interned: most labels are empty. It
    // keeps a hold of the pool's own and is never dropped.
    std::atomic<VykNamePoolEntry*> empty{nullptr};
    std::atomic<int32_t> count{0};
    // About how many records nothing holds.
    std::atomic<int32_t> unheld{0};
    std::mutex mutex;
    // Tables replaced since the last drop.
    Table* retired = nullptr;
    // The table the last drop replaced, followed by the tables retired
    // before it; its records marked dropped are the ones the drop took out.
    Table* dropped = nullptr;
};

constinit std::atomic<Pool*> gPool{nullptr};
constinit std::atomic<uint64_t> gLastSerial{0};

uint64_t NextSerial()
{
    return gLastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A thread's latest names by the address of their text: callers hand the same
// literal texts in over and over. A hit still compares the texts (a buffer may
// hold another text by now) and counts only in the era it was had in, as a
// pool's records go with it or with a drop.
struct RecentName
{
    const char* text;
    const VykNamePoolEntry* entry;
    uint64_t serial;
};

constexpr uint32_t kRecentNames = 64;
constinit thread_local RecentName tRecent[kRecentNames] = {};

inline RecentName& RecentSlot(const char* text)
{
    const auto address = reinterpret_cast<uintptr_t>(text);
    return tRecent[(address ^ (address >> 6)) & (kRecentNames - 1)];
}

// The record of text when this thread had it in this era last time.
inline const VykNamePoolEntry* FindRecent(uint64_t serial, const char* text)
{
    const RecentName& recent = RecentSlot(text);
    if (recent.text != text || recent.serial != serial)
        return nullptr;
    for (const char* a = recent.entry->key; *a == *text; ++a, ++text) {
        if (*a == '\0')
            return recent.entry;
    }
    return nullptr;
}

// Notes the record found for text in the era read before the search, so that
// a record a drop took out meanwhile is never found again.
const VykNamePoolEntry* NoteRecent(uint64_t serial, const char* text, const VykNamePoolEntry* entry)
{
    if (entry)
        RecentSlot(text) = RecentName{text, entry, serial};
    return entry;
}

constexpr uint32_t kFirstCapacity = 1024;

// The slot holding text, or the empty slot where it would go.
std::atomic<VykNamePoolEntry*>* Probe(const Table& table, const char* text, uint32_t hash)
{
    for (uint32_t i = hash & table.mask;; i = (i + 1) & table.mask) {
        std::atomic<VykNamePoolEntry*>* slot = &table.slots[i];
        const VykNamePoolEntry* entry = slot->load(std::memory_order_acquire);
        if (!entry || (entry->hash == hash && std::strcmp(entry->key, text) == 0))
            return slot;
    }
}

Table* MakeTable(uint32_t capacity)
{
    auto* slots = static_cast<std::atomic<VykNamePoolEntry*>*>(VykCalloc(capacity, sizeof(std::atomic<VykNamePoolEntry*>)));
    Table* table = new (VykMalloc(sizeof(Table))) Table();
    table->slots = slots;
    table->mask = capacity - 1;
    return table;
}

void Place(Table& table, VykNamePoolEntry* entry)
{
    uint32_t i = entry->hash & table.mask;
    while (table.slots[i].load(std::memory_order_relaxed))
        i = (i + 1) & table.mask;
    table.slots[i].store(entry, std::memory_order_relaxed);
}

// A larger copy of table, which is kept for lookups still in it.
Table* Grow(Pool& pool, Table* table)
{
    Table* grown = MakeTable((table->mask + 1) * 2);
    for (uint32_t i = 0; i <= table->mask; ++i) {
        if (VykNamePoolEntry* entry = table->slots[i].load(std::memory_order_relaxed))
            Place(*grown, entry);
    }
    table->next = pool.retired;
    pool.retired = table;
    return grown;
}

void FreeTables(Table* table)
{
    while (table) {
        Table* next = table->next;
        VykFree(table->slots);
        VykFree(table);
        table = next;
    }
}

// Frees what the last drop replaced or took out.
void FreeDropped(Pool& pool)
{
    if (Table* table = pool.dropped) {
        for (uint32_t i = 0; i <= table->mask; ++i) {
            VykNamePoolEntry* entry = table->slots[i].load(std::memory_order_relaxed);
            if (entry && entry->holds.load(std::memory_order_relaxed) == kDropped)
                VykFree(entry);
        }
    }
    FreeTables(pool.dropped);
    pool.dropped = nullptr;
}

bool DropIsDue(const Pool& pool)
{
    const int32_t unheld = pool.unheld.load(std::memory_order_relaxed);
    return unheld >= kFewestToDrop && unheld * 3 >= pool.count.load(std::memory_order_relaxed);
}

// Takes every record nothing holds out of the table, under the pool's mutex.
// What the previous drop replaced or took out is freed now: no lookup has
// stayed in it across a whole era.
void Drop(Pool& pool)
{
    FreeDropped(pool);

    Table* table = pool.table.load(std::memory_order_relaxed);
    const VykNamePoolEntry* empty = pool.empty.load(std::memory_order_relaxed);
    uint32_t kept = 0;
    for (uint32_t i = 0; i <= table->mask; ++i) {
        VykNamePoolEntry* entry = table->slots[i].load(std::memory_order_relaxed);
        if (!entry)
            continue;
        int32_t unheld = 0;
        // A hold taken meanwhile makes the exchange fail: the record stays.
        if (entry == empty || !entry->holds.compare_exchange_strong(unheld, kDropped, std::memory_order_acq_rel))
            ++kept;
    }
    uint32_t capacity = kFirstCapacity;
    while ((kept + 1) * 2 > capacity - 1)
        capacity *= 2;
    Table* survivors = MakeTable(capacity);
    for (uint32_t i = 0; i <= table->mask; ++i) {
        VykNamePoolEntry* entry = table->slots[i].load(std::memory_order_relaxed);
        if (entry && entry->holds.load(std::memory_order_relaxed) != kDropped)
            Place(*survivors, entry);
    }
    pool.table.store(survivors, std::memory_order_release);
    table->next = pool.retired;
    pool.dropped = table;
    pool.retired = nullptr;
    pool.count.store(static_cast<int32_t>(kept), std::memory_order_relaxed);
    pool.unheld.store(0, std::memory_order_relaxed);
    pool.serial.store(NextSerial(), std::memory_order_release);
}

// The record of text, added when absent, under the pool's mutex.
VykNamePoolEntry* FindOrAddLocked(Pool& pool, const char* text, uint32_t hash, size_t length)
{
    Table* table = pool.table.load(std::memory_order_relaxed);
    std::atomic<VykNamePoolEntry*>* const slot = Probe(*table, text, hash);
    if (VykNamePoolEntry* found = slot->load(std::memory_order_relaxed))
        return found;
    // Only a new text is copied: the record and its text in one block.
    char* block = static_cast<char*>(VykMalloc(sizeof(VykNamePoolEntry) + length + 1));
    char* copy = block + sizeof(VykNamePoolEntry);
    std::memcpy(copy, text, length + 1);
    // The empty text keeps a hold of the pool's own.
    VykNamePoolEntry* entry = new (block) VykNamePoolEntry{copy, hash, length == 0 ? 1 : 0};
    slot->store(entry, std::memory_order_release);
    if (length == 0)
        pool.empty.store(entry, std::memory_order_release);
    else
        pool.unheld.fetch_add(1, std::memory_order_relaxed);
    const int32_t count = pool.count.load(std::memory_order_relaxed) + 1;
    pool.count.store(count, std::memory_order_relaxed);
    if (static_cast<uint32_t>(count) * 2 > table->mask)
        pool.table.store(Grow(pool, table), std::memory_order_release);
    return entry;
}

// The record of text, added when absent.
VykNamePoolEntry* FindOrAdd(Pool& pool, const char* text)
{
    size_t length = 0;
    const uint32_t hash = VykHashText(text, &length);
    if (VykNamePoolEntry* found = Probe(*pool.table.load(std::memory_order_acquire), text, hash)->load(std::memory_order_acquire))
        return found;
    std::lock_guard<std::mutex> lock(pool.mutex);
    return FindOrAddLocked(pool, text, hash, length);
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

} // namespace vyk_name_pool_detail

void VykNamePool::Create()
{
    using namespace vyk_name_pool_detail;
    if (gPool.load(std::memory_order_acquire))
        return;
    Pool* pool = new (VykMalloc(sizeof(Pool))) Pool();
    pool->serial.store(NextSerial(), std::memory_order_relaxed);
    pool->table.store(MakeTable(kFirstCapacity), std::memory_order_relaxed);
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
    Table* table = pool->table.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i <= table->mask; ++i) {
        VykNamePoolEntry* entry = table->slots[i].load(std::memory_order_relaxed);
        if (!entry)
            continue;
        // A record still held outlives the pool until its last holder goes.
        if (entry->holds.load(std::memory_order_relaxed) == 0)
            VykFree(entry);
        else
            entry->holds.fetch_or(kOrphan, std::memory_order_relaxed);
    }
    FreeDropped(*pool);
    table->next = pool->retired;
    FreeTables(table);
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
    const uint64_t serial = pool->serial.load(std::memory_order_acquire);
    if (const VykNamePoolEntry* recent = FindRecent(serial, text))
        return VykPooledName(recent);
    return VykPooledName(NoteRecent(serial, text, FindOrAdd(*pool, text)));
}

VykPooledName VykNamePool::Lookup(const char* text)
{
    using namespace vyk_name_pool_detail;
    const Pool* pool = gPool.load(std::memory_order_acquire);
    if (!pool || !text)
        return VykPooledName();
    const uint64_t serial = pool->serial.load(std::memory_order_acquire);
    if (const VykNamePoolEntry* recent = FindRecent(serial, text))
        return VykPooledName(recent);
    size_t length = 0;
    const uint32_t hash = VykHashText(text, &length);
    // A text added meanwhile by another thread may be missed: the lookup then
    // counts as made before the addition.
    const Table* table = pool->table.load(std::memory_order_acquire);
    return VykPooledName(NoteRecent(serial, text, Probe(*table, text, hash)->load(std::memory_order_acquire)));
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
    // A drop took the record out after the name was had (its block stays
    // until the next drop): the text's record now, held under the mutex so
    // that no drop comes between.
    Pool* pool = gPool.load(std::memory_order_acquire);
    if (!pool)
        return VykPooledName();
    size_t length = 0;
    const uint32_t hash = VykHashText(entry->key, &length);
    std::lock_guard<std::mutex> lock(pool->mutex);
    VykNamePoolEntry* current = FindOrAddLocked(*pool, entry->key, hash, length);
    if (current->holds.fetch_add(1, std::memory_order_acq_rel) == 0)
        pool->unheld.fetch_sub(1, std::memory_order_relaxed);
    return VykPooledName(current);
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
    return pool ? pool->serial.load(std::memory_order_acquire) : 0;
}

int VykNamePool::GetCount()
{
    using namespace vyk_name_pool_detail;
    const Pool* pool = gPool.load(std::memory_order_acquire);
    return pool ? pool->count.load(std::memory_order_relaxed) : 0;
}
