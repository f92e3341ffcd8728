/*
 * Stores one copy of each distinct text in a single shared map and hands out names made from its
 * entries. Without a pool, lookups give a default name, so Create has to come before the first
 * Intern.
 */
#include "vyksdk/fileio/VykNamePool.h"

#include <new>

namespace vyk_name_pool_detail {

using NameMap = VykMap<const char*, int32_t, VykNamePoolLess>;

NameMap* gPool = nullptr;

} // namespace vyk_name_pool_detail

void VykNamePool::Create()
{
    using vyk_name_pool_detail::NameMap;
    if (vyk_name_pool_detail::gPool)
        return;
    // Raw memory plus placement new is matched in Destroy by an explicit destructor call and
    // VykFree.
    void* memory = VykMalloc(sizeof(NameMap));
    vyk_name_pool_detail::gPool = new (memory) NameMap();
}

void VykNamePool::Destroy()
{
    using vyk_name_pool_detail::NameMap;
    NameMap* pool = vyk_name_pool_detail::gPool;
    if (!pool)
        return;
    vyk_name_pool_detail::gPool = nullptr;
    // The map holds bare pointers to the texts, so they are freed here while its nodes can still
    // be walked.
    for (NameMap::Node* node = pool->First(); node; node = NameMap::Next(node))
        VykFree(const_cast<char*>(node->key));
    pool->~NameMap();
    VykFree(pool);
}

bool VykNamePool::Exists()
{
    return vyk_name_pool_detail::gPool != nullptr;
}

VykPooledName VykNamePool::Intern(const char* text)
{
    return InternOrNull(text ? text : "");
}

VykPooledName VykNamePool::InternOrNull(const char* text)
{
    vyk_name_pool_detail::NameMap* pool = vyk_name_pool_detail::gPool;
    if (!pool || !text)
        return VykPooledName();
    // Looking up an existing name allocates nothing; only a new text is copied.
    if (const VykNamePoolEntry* found = pool->Find(text))
        return VykPooledName(found);
    // The map keeps this pointer as its key, hence the private copy; if Insert throws, nothing
    // else owns it.
    char* copy = VykStrDup(text);
    try {
        return VykPooledName(pool->Insert(copy, 1).first);
    } catch (...) {
        VykFree(copy);
        throw;
    }
}

int VykNamePool::GetCount()
{
    return vyk_name_pool_detail::gPool ? vyk_name_pool_detail::gPool->GetCount() : 0;
}
