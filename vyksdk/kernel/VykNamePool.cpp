#include "vyksdk/kernel/VykNamePool.h"

#include "vyksdk/foundation/VykHash.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <atomic>
#include <mutex>
#include <new>

namespace vyk_name_pool_detail {

// An open-addressing table of records (linear probing, at most half full).
// Each record and its text are one block. Lookups read the table without a
// lock (managers on several threads intern names at once); additions take
// the pool's mutex, publish a record only once it is complete, and replace a
// full table by a larger copy, keeping the old one for readers still in it
// until the pool goes.
struct Table
{
    std::atomic<VykNamePoolEntry*>* slots = nullptr;
    uint32_t mask = 0;
    Table* older = nullptr;
};

struct Pool
{
    // Which pool this is of those made in the process, from 1.
    uint64_t serial = 0;
    std::atomic<Table*> table{nullptr};
    // The record of the empty text once interned: most labels are empty.
    std::atomic<VykNamePoolEntry*> empty{nullptr};
    int32_t count = 0;
    std::mutex mutex;
};

constinit std::atomic<Pool*> gPool{nullptr};
constinit std::atomic<uint64_t> gLastSerial{0};

// A thread's latest names by the address of their text: callers hand the same
// literal texts in over and over. A hit still compares the texts (a buffer may
// hold another text by now) and counts only in the pool it was had from, as a
// pool's records go with it.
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

const VykNamePoolEntry* NoteRecent(const Pool& pool, const char* text, const VykNamePoolEntry* entry)
{
    if (entry)
        RecentSlot(text) = RecentName{text, entry, pool.serial};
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

Table* MakeTable(uint32_t capacity, Table* older)
{
    auto* slots = static_cast<std::atomic<VykNamePoolEntry*>*>(VykCalloc(capacity, sizeof(std::atomic<VykNamePoolEntry*>)));
    Table* table = new (VykMalloc(sizeof(Table))) Table();
    table->slots = slots;
    table->mask = capacity - 1;
    table->older = older;
    if (!older)
        return table;
    for (uint32_t i = 0; i <= older->mask; ++i) {
        VykNamePoolEntry* entry = older->slots[i].load(std::memory_order_relaxed);
        if (!entry)
            continue;
        uint32_t j = entry->hash & table->mask;
        while (table->slots[j].load(std::memory_order_relaxed))
            j = (j + 1) & table->mask;
        table->slots[j].store(entry, std::memory_order_relaxed);
    }
    return table;
}

// The record of text, added when absent.
VykNamePoolEntry* FindOrAdd(Pool& pool, const char* text)
{
    size_t length = 0;
    const uint32_t hash = VykHashText(text, &length);
    if (VykNamePoolEntry* found = Probe(*pool.table.load(std::memory_order_acquire), text, hash)->load(std::memory_order_acquire))
        return found;
    std::lock_guard<std::mutex> lock(pool.mutex);
    Table* table = pool.table.load(std::memory_order_relaxed);
    std::atomic<VykNamePoolEntry*>* slot = Probe(*table, text, hash);
    if (VykNamePoolEntry* found = slot->load(std::memory_order_relaxed))
        return found;
    // Only a new text is copied: the record and its text in one block.
    char* block = static_cast<char*>(VykMalloc(sizeof(VykNamePoolEntry) + length + 1));
    char* copy = block + sizeof(VykNamePoolEntry);
    std::memcpy(copy, text, length + 1);
    VykNamePoolEntry* entry = new (block) VykNamePoolEntry{copy, hash};
    slot->store(entry, std::memory_order_release);
    if (length == 0)
        pool.empty.store(entry, std::memory_order_release);
    if (static_cast<uint32_t>(++pool.count) * 2 > table->mask)
        pool.table.store(MakeTable((table->mask + 1) * 2, table), std::memory_order_release);
    return entry;
}

} // namespace vyk_name_pool_detail

void VykNamePool::Create()
{
    using namespace vyk_name_pool_detail;
    if (gPool.load(std::memory_order_acquire))
        return;
    Pool* pool = new (VykMalloc(sizeof(Pool))) Pool();
    pool->serial = gLastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    pool->table.store(MakeTable(kFirstCapacity, nullptr), std::memory_order_relaxed);
    gPool.store(pool, std::memory_order_release);
}

void VykNamePool::Destroy()
{
    using namespace vyk_name_pool_detail;
    Pool* pool = gPool.exchange(nullptr, std::memory_order_acq_rel);
    if (!pool)
        return;
    Table* table = pool->table.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i <= table->mask; ++i)
        VykFree(table->slots[i].load(std::memory_order_relaxed));
    while (table) {
        Table* older = table->older;
        VykFree(table->slots);
        VykFree(table);
        table = older;
    }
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
    return VykPooledName(NoteRecent(*pool, text, FindOrAdd(*pool, text)));
}

VykPooledName VykNamePool::Lookup(const char* text)
{
    using namespace vyk_name_pool_detail;
    const Pool* pool = gPool.load(std::memory_order_acquire);
    if (!pool || !text)
        return VykPooledName();
    if (const VykNamePoolEntry* recent = FindRecent(*pool, text))
        return VykPooledName(recent);
    size_t length = 0;
    const uint32_t hash = VykHashText(text, &length);
    // A text added meanwhile by another thread may be missed: the lookup then
    // counts as made before the addition.
    const Table* table = pool->table.load(std::memory_order_acquire);
    return VykPooledName(NoteRecent(*pool, text, Probe(*table, text, hash)->load(std::memory_order_acquire)));
}

int VykNamePool::GetCount()
{
    using namespace vyk_name_pool_detail;
    Pool* pool = gPool.load(std::memory_order_acquire);
    if (!pool)
        return 0;
    std::lock_guard<std::mutex> lock(pool->mutex);
    return pool->count;
}
