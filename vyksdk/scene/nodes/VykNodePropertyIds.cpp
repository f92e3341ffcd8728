#include "vyksdk/scene/nodes/VykNodePropertyIds.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace vyk_node_property_ids_detail {

// Tables beyond this many distinct id layouts are copied per node, so a
// process that keeps changing class definitions does not grow the set.
constexpr size_t kMaxSharedTables = 16;

struct SharedTable {
    const int32_t* ids;
    int count;
};

// The shared tables live until the process ends: nodes of any manager and
// thread may point at them. Lookups first try the table found last, without
// the lock; the tables themselves never change once made.
struct SharedTables {
    std::mutex lock;
    std::vector<SharedTable> tables;
    std::atomic<const SharedTable*> last{nullptr};
};

SharedTables& Tables()
{
    static SharedTables* tables = new SharedTables();
    return *tables;
}

bool Equal(const SharedTable& table, const int32_t* ids, int count)
{
    return table.count == count && std::memcmp(table.ids, ids, static_cast<size_t>(count) * sizeof(int32_t)) == 0;
}

const int32_t* FindOrShare(const int32_t* ids, int count)
{
    SharedTables& shared = Tables();
    const SharedTable* last = shared.last.load(std::memory_order_acquire);
    if (last && Equal(*last, ids, count))
        return last->ids;
    std::lock_guard<std::mutex> guard(shared.lock);
    for (const SharedTable& table : shared.tables) {
        if (Equal(table, ids, count))
            return table.ids;
    }
    // The vector never moves its elements once reserved, so a pointer to an
    // element stays good for the lock-free lookups.
    if (shared.tables.capacity() == 0)
        shared.tables.reserve(kMaxSharedTables);
    if (shared.tables.size() == kMaxSharedTables)
        return nullptr;
    int32_t* made = new (std::nothrow) int32_t[static_cast<size_t>(count)];
    if (!made)
        return nullptr;
    std::memcpy(made, ids, static_cast<size_t>(count) * sizeof(int32_t));
    shared.tables.push_back({made, count});
    shared.last.store(&shared.tables.back(), std::memory_order_release);
    return made;
}

} // namespace vyk_node_property_ids_detail

bool VykNodePropertyIds::Assign(const int32_t* ids, int count)
{
    if (count <= 0)
        return false;
    if (const int32_t* shared = vyk_node_property_ids_detail::FindOrShare(ids, count)) {
        Release();
        mIds = shared;
        return true;
    }
    int32_t* copy = static_cast<int32_t*>(VykMalloc(static_cast<size_t>(count) * sizeof(int32_t)));
    Release();
    if (!copy)
        return false;
    std::memcpy(copy, ids, static_cast<size_t>(count) * sizeof(int32_t));
    mIds = copy;
    mOwned = true;
    return true;
}

void VykNodePropertyIds::Release()
{
    if (mOwned)
        VykFree(const_cast<int32_t*>(mIds));
    mIds = nullptr;
    mOwned = false;
}
