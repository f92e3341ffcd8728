/*
 * Keeps one record for each distinct text in a process-wide table, so that equal texts interned
 * during the pool's life share it. Before Create and after Destroy, interning and lookup give a
 * default VykPooledName. Growing moves only the slot pointers, so a record keeps its address until
 * Destroy frees it, and no pooled name may be read through after that.
 */
#include "vyksdk/objectmodel/kernel/VykNamePool.h"

#include "vyksdk/objectmodel/kernel/VykNameHash.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <new>

namespace vyk_name_pool_detail {

// An open-addressing table of records (linear probing, at most half full).
// Each record and its text are one block.
struct Pool
{
    VykNamePoolEntry** slots = nullptr;
    uint32_t mask = 0;
    int32_t count = 0;
};

Pool* gPool = nullptr;

constexpr uint32_t kFirstCapacity = 1024;

// The slot holding text, or the empty slot where it would go.
VykNamePoolEntry** Probe(const Pool& pool, const char* text, uint32_t hash)
{
    // The loop has no other end than a match or an empty slot, so the table must never fill up.
    for (uint32_t i = hash & pool.mask;; i = (i + 1) & pool.mask) {
        VykNamePoolEntry** slot = &pool.slots[i];
        if (!*slot || ((*slot)->hash == hash && std::strcmp((*slot)->key, text) == 0))
            return slot;
    }
}

void Grow(Pool& pool)
{
    // A mask of 0 means there is no table yet. Capacities stay powers of two, which masking with
    // capacity - 1 relies on.
    const uint32_t capacity = pool.mask ? (pool.mask + 1) * 2 : kFirstCapacity;
    VykNamePoolEntry** old = pool.slots;
    const uint32_t oldCapacity = pool.mask ? pool.mask + 1 : 0;
    pool.slots = static_cast<VykNamePoolEntry**>(VykCalloc(capacity, sizeof(VykNamePoolEntry*)));
    pool.mask = capacity - 1;
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        VykNamePoolEntry* entry = old[i];
        if (!entry)
            continue;
        // The entries are known to be distinct, so each needs only the first empty slot from its
        // stored hash, with no text compared.
        uint32_t j = entry->hash & pool.mask;
        while (pool.slots[j])
            j = (j + 1) & pool.mask;
        pool.slots[j] = entry;
    }
    VykFree(old);
}

} // namespace vyk_name_pool_detail

void VykNamePool::Create()
{
    using vyk_name_pool_detail::Pool;
    if (vyk_name_pool_detail::gPool)
        return;
    Pool* pool = new (VykMalloc(sizeof(Pool))) Pool();
    vyk_name_pool_detail::Grow(*pool);
    vyk_name_pool_detail::gPool = pool;
}

void VykNamePool::Destroy()
{
    vyk_name_pool_detail::Pool* pool = vyk_name_pool_detail::gPool;
    if (!pool)
        return;
    vyk_name_pool_detail::gPool = nullptr;
    for (uint32_t i = 0; i <= pool->mask; ++i)
        VykFree(pool->slots[i]);
    VykFree(pool->slots);
    VykFree(pool);
}

bool VykNamePool::Exists()
{
    return vyk_name_pool_detail::gPool != nullptr;
}

VykPooledName VykNamePool::Intern(const char* text)
{
    // Null is interned as the empty text here, while InternOrNull gives a default name for it.
    return InternOrNull(text ? text : "");
}

VykPooledName VykNamePool::InternOrNull(const char* text)
{
    using namespace vyk_name_pool_detail;
    Pool* pool = gPool;
    if (!pool || !text)
        return VykPooledName();
    size_t length = 0;
    const uint32_t hash = VykHashNameText(text, &length);
    VykNamePoolEntry** slot = Probe(*pool, text, hash);
    if (*slot)
        return VykPooledName(*slot);
    // Only a new text is copied: the record and its text in one block.
    char* block = static_cast<char*>(VykMalloc(sizeof(VykNamePoolEntry) + length + 1));
    char* copy = block + sizeof(VykNamePoolEntry);
    std::memcpy(copy, text, length + 1);
    VykNamePoolEntry* entry = new (block) VykNamePoolEntry{copy, hash};
    *slot = entry;
    // Checked after the insertion: with 1024 slots the mask is 1023, so the 512th name gives 1024
    // and doubles the table. Grow frees the old slot array, so slot is stale afterwards, but entry
    // still holds.
    if (static_cast<uint32_t>(++pool->count) * 2 > pool->mask)
        Grow(*pool);
    return VykPooledName(entry);
}

VykPooledName VykNamePool::Lookup(const char* text)
{
    using namespace vyk_name_pool_detail;
    const Pool* pool = gPool;
    if (!pool || !text)
        return VykPooledName();
    size_t length = 0;
    const uint32_t hash = VykHashNameText(text, &length);
    // An absent text ends at an empty slot, so the name is made from null and nothing is added.
    return VykPooledName(*Probe(*pool, text, hash));
}

int VykNamePool::GetCount()
{
    return vyk_name_pool_detail::gPool ? vyk_name_pool_detail::gPool->count : 0;
}
