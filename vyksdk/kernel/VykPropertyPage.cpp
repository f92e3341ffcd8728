#include "vyksdk/kernel/VykPropertyPage.h"

#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/foundation/VykHash.h"
#include "vyksdk/foundation/VykRecycledBlocks.h"
#include "vyksdk/kernel/VykConcurrentReads.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykConvertValue.h"
#include "vyksdk/kernel/VykGraphStamp.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPageChildIndex.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace vyk_property_page_detail {

// Compound data types nest only a few levels; the bound stops a data type that
// (directly or not) contains itself from instantiating forever.
constexpr int kMaxInstantiateDepth = 32;

// Path components up to this length are cut without a heap copy.
constexpr size_t kPartBufferSize = 128;

// The first write stamp of a new page: a serial of its own (never 0) in the
// high half. Each thread takes the serials in runs, so that a page made
// takes one without an atomic step.
uint64_t FirstWriteStamp()
{
    constexpr uint64_t kRun = 4096;
    static std::atomic<uint64_t> taken{0};
    thread_local uint64_t next = 0;
    thread_local uint64_t end = 0;
    if (next == end) {
        next = taken.fetch_add(kRun, std::memory_order_relaxed) + 1;
        end = next + kRun;
    }
    return next++ << 32;
}

// The bytes of a node block: its header, then capacity nodes.
size_t NodeBlockBytes(size_t headerBytes, int32_t capacity)
{
    return static_cast<size_t>(headerBytes +
                               VykMultiplyChecked(static_cast<uint64_t>(capacity), sizeof(VykPageEntryNode)));
}

bool EqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// Names that are equal with or without case get the same hash.
uint32_t FoldedNameHash(const char* name)
{
    return VykHashFoldedText(name);
}

// What a by-name lookup compares: with the case-sensitive flag the pooled
// names must be one pool entry, else the texts are equal ignoring ASCII case.
// pooled is the sought name's pool entry, looked up by the caller once
// (*pooledKnown) when first needed.
bool NameMatches(const VykPropertyInfo* definition, const char* name, bool caseSensitive, VykPooledName& pooled,
                 bool& pooledKnown)
{
    const VykPooledName own = definition->GetName();
    if (!caseSensitive)
        return EqualNoCase(own.GetText(), name);
    if (!pooledKnown) {
        pooled = VykNamePool::InternOrNull(name);
        pooledKnown = true;
    }
    if (!pooled.IsNull())
        return own == pooled;
    return std::strcmp(own.GetText(), name) == 0;
}

// A slice of text as a NUL-terminated string, on the stack when short.
class TextPart
{
public:
    TextPart(const char* text, size_t length)
    {
        if (length < kPartBufferSize) {
            std::memcpy(mBuffer, text, length);
            mBuffer[length] = '\0';
            mText = mBuffer;
        } else {
            mHeap = VykString(text, length);
            mText = mHeap.Buffer();
        }
    }

    const char* Get() const { return mText; }

private:
    char mBuffer[kPartBufferSize];
    VykString mHeap;
    const char* mText;
};

} // namespace vyk_property_page_detail

// The by-name lookup structure of a root page: one item per property with a
// definition (the root excepted), sorted by parent id, folded name hash and
// id, so that the first item of a run that matches is the child a scan in
// child order would find first. Header, then the items.
struct VykPropertyPage::NameCache
{
    struct Item
    {
        int32_t parentId;
        uint32_t hash;
        int32_t id;
        const VykPropertyInfo* definition;
    };

    uint64_t stamp;
    int32_t count;

    Item* Items() { return reinterpret_cast<Item*>(this + 1); }
    const Item* Items() const { return reinterpret_cast<const Item*>(this + 1); }

    int Find(int parentId, const char* name, const VykPropertyPage* dataTypePage, bool caseSensitive,
             VykPooledName known) const
    {
        const uint32_t hash = vyk_property_page_detail::FoldedNameHash(name);
        const Item* first = Items();
        const Item* last = first + count;
        const Item* item = std::lower_bound(first, last, Item{parentId, hash, 0, nullptr},
                                            [](const Item& a, const Item& b) {
                                                if (a.parentId != b.parentId)
                                                    return a.parentId < b.parentId;
                                                return a.hash < b.hash;
                                            });
        VykPooledName pooled = known;
        bool pooledKnown = !known.IsNull();
        for (; item != last && item->parentId == parentId && item->hash == hash; ++item) {
            // A scan only runs through ids above the parent's.
            if (item->id <= parentId)
                continue;
            if (dataTypePage && item->definition->GetDataTypePage() != dataTypePage)
                continue;
            if (vyk_property_page_detail::NameMatches(item->definition, name, caseSensitive, pooled, pooledKnown))
                return item->id;
        }
        return -1;
    }
};

// One block of the node pool: header, then its nodes.
struct VykPropertyPage::NodeBlock
{
    NodeBlock* next;
    int32_t capacity;
    int32_t used;

    VykPageEntryNode* Nodes() { return reinterpret_cast<VykPageEntryNode*>(this + 1); }
};

// The name index: an open-addressing table (linear probing, at most half
// full) of (parent id, pooled name) -> id, reference-counted so that pages
// can share one until they change it. An id of -1 marks an empty slot.
struct VykPropertyPage::NameTable
{
    struct Slot
    {
        const VykNamePoolEntry* name;
        int32_t parentId;
        int32_t id;
    };

    int32_t refCount;
    int32_t count;
    uint32_t mask;
    // For a root page's key table: every definition has a key of its own (no
    // two children of one parent share a name) and an id above its parent's.
    bool distinct;
    // For a root page's key table: the definition stamp it was built for.
    uint64_t stamp;

    Slot* Slots() { return reinterpret_cast<Slot*>(this + 1); }
    const Slot* Slots() const { return reinterpret_cast<const Slot*>(this + 1); }

    static uint32_t Hash(int32_t parentId, const VykNamePoolEntry* name)
    {
        const uint64_t key = (reinterpret_cast<uintptr_t>(name) >> 3) ^ (static_cast<uint64_t>(parentId) << 40);
        return static_cast<uint32_t>(VykHashMix(key));
    }

    static NameTable* Make(uint32_t capacity)
    {
        const uint64_t bytes = sizeof(NameTable) + VykMultiplyChecked(capacity, sizeof(Slot));
        // Key tables are caches that a class page keeps across its instances
        // (and across hooks a caller installs meanwhile): run-time allocator.
        NameTable* table = static_cast<NameTable*>(std::malloc(static_cast<size_t>(bytes)));
        if (!table)
            throw std::bad_alloc();
        table->refCount = 1;
        table->count = 0;
        table->mask = capacity - 1;
        table->distinct = false;
        table->stamp = 0;
        Slot* slots = table->Slots();
        for (uint32_t i = 0; i < capacity; ++i)
            slots[i] = Slot{nullptr, 0, -1};
        return table;
    }

    static void Release(NameTable* table)
    {
        if (table && --table->refCount == 0)
            std::free(table);
    }

    // An unshared copy with room for at least one more key.
    static NameTable* Copy(const NameTable& other)
    {
        uint32_t capacity = other.mask + 1;
        if (static_cast<uint32_t>(other.count + 1) * 2 > capacity)
            capacity *= 2;
        NameTable* table = Make(capacity);
        const Slot* slots = other.Slots();
        for (uint32_t i = 0; i <= other.mask; ++i) {
            if (slots[i].id >= 0)
                table->Place(slots[i]);
        }
        return table;
    }

    void Place(const Slot& slot)
    {
        Slot* slots = Slots();
        uint32_t i = Hash(slot.parentId, slot.name) & mask;
        while (slots[i].id >= 0)
            i = (i + 1) & mask;
        slots[i] = slot;
        ++count;
    }

    const Slot* Lookup(int32_t parentId, const VykNamePoolEntry* name) const
    {
        const Slot* slots = Slots();
        for (uint32_t i = Hash(parentId, name) & mask;; i = (i + 1) & mask) {
            if (slots[i].id < 0)
                return nullptr;
            if (slots[i].name == name && slots[i].parentId == parentId)
                return &slots[i];
        }
    }

    // Removes a slot, moving later slots of its probe run back into the gap.
    void Erase(const Slot* found)
    {
        Slot* slots = Slots();
        uint32_t gap = static_cast<uint32_t>(found - slots);
        for (uint32_t i = (gap + 1) & mask; slots[i].id >= 0; i = (i + 1) & mask) {
            const uint32_t home = Hash(slots[i].parentId, slots[i].name) & mask;
            // The slot may move back when its home is not in (gap, i].
            const bool between = gap <= i ? (home > gap && home <= i) : (home > gap || home <= i);
            if (!between) {
                slots[gap] = slots[i];
                gap = i;
            }
        }
        slots[gap] = Slot{nullptr, 0, -1};
        --count;
    }

    // Inserts the key unless present into an unshared table (null: a new
    // one), which grows when needed; returns the table.
    static NameTable* Insert(NameTable* table, int32_t parentId, const VykNamePoolEntry* name, int32_t id)
    {
        if (!table)
            table = Make(kFirstCapacity);
        else if (table->Lookup(parentId, name))
            return table;
        if (static_cast<uint32_t>(table->count + 1) * 2 > table->mask + 1) {
            NameTable* grown = Copy(*table);
            Release(table);
            table = grown;
        }
        table->Place(Slot{name, parentId, id});
        return table;
    }

    static constexpr uint32_t kFirstCapacity = 16;
};

// Lookups by name replayed for later object pages: for one definition stamp of
// a root page, the sequence of (parent id, name) -> result. Header, then the steps.
struct VykPropertyPage::LookupMemo
{
    struct Step
    {
        const VykNamePoolEntry* name;
        int32_t parentId;
        int32_t result;
    };

    uint64_t stamp;
    // The name pool's era of the steps' names (VykNamePool::GetEra).
    uint64_t era;
    int32_t count;
    int32_t capacity;

    Step* Steps() { return reinterpret_cast<Step*>(this + 1); }
    const Step* Steps() const { return reinterpret_cast<const Step*>(this + 1); }
};

struct VykPropertyPage::TableIds
{
    const void* table;
    TableIds* next;
    uint64_t stamp;
    int32_t count;
    // For a filling record (count < 0): still valid when the push began.
    bool fillingValid;

    int32_t* Ids() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* Ids() const { return reinterpret_cast<const int32_t*>(this + 1); }
};

// A page's lookup records (see VykPropertyPage::mLookups).
struct VykPropertyPage::Lookups
{
    // The keys of the page's own definitions (UseKeyTable).
    NameTable* keyTable = nullptr;
    // On a root page: the by-name lookups the last object page reading it
    // made while its name index was open, in order, with their results, so
    // that the next object page making the same ones gets the same results
    // at once (each page counts its own position, mMemoCursor).
    LookupMemo* lookupMemo = nullptr;
    // On a root page: the ids recorded by RecordTableIds, one list entry per
    // table, and GetTreeOrder's steps under a key of their own.
    TableIds* tableIds = nullptr;
    // The stamp of the last lookup that scanned, and the lookup structure
    // (UseNameCache).
    uint64_t scannedStamp = UINT64_MAX;
    NameCache* nameCache = nullptr;
    // This page's own children by name (UseChildIndex); kept current by
    // AddPropertyAt and RemoveNode while its stamp matches.
    VykPageChildIndex* childIndex = nullptr;
};

// What a class page held when its first instance had filled it: one item per
// entry in id order, with a copy of each value and of each definition's
// changeable parts. Kept, through the run-time allocator like the page's other
// records, behind a table record of its own key.
struct VykPropertyPage::FilledState
{
    struct Item
    {
        int32_t id;
        int32_t parentId;
        VykPropertyFlags flags;
        // The entry's node; it stays while the page's write stamp does.
        const VykPageEntryNode* node;
        const VykPropertyInfo* definition;
        const VykPropertyValue* held;
        // A copy of the held value (one reference), null when none is held.
        VykPropertyValue* copy;
        VykPooledName label;
        void* userData;
        int32_t userTag;
        int32_t enumCount;
        // The enum list; while there is none, the names are a static table's,
        // which stays as long as no list is made and the count holds.
        const VykStringList* enumList;
        // Where the names of an enum list (each ended by a NUL) and the limit
        // blocks start in the bytes; the bit of each limit slot set.
        uint32_t enumOffset;
        uint32_t limitOffset;
        uint32_t limitSize;
        uint32_t limitSlots;
        // The definition's edit count when noted: while it holds, the parts
        // above are as noted.
        uint32_t edits;
    };

    int32_t nextId = 0;
    // The page's write stamp when noted: while it holds, the page's entries
    // are the noted ones with the noted values; only their flag records and
    // the definitions' own parts may have changed.
    uint64_t writeStamp = 0;
    std::vector<Item> items;
    std::string bytes;

    ~FilledState()
    {
        for (Item& item : items) {
            if (item.copy)
                item.copy->Release();
            VykNamePool::Release(item.label);
        }
    }

    static const int kKey;
};

const int VykPropertyPage::FilledState::kKey = 0;

// ---- Creation and destruction

namespace vyk_property_page_detail {

// Releases one reference of each part; a holder released last drops its
// lists without telling the peers when fastDestroy is set.
void ReleaseEntryParts(VykPageEntry& entry, bool fastDestroy)
{
    VykPropertyInfo* definition = entry.definition;
    VykPropertyValue* value = entry.value;
    VykConnectionHolder* holder = entry.holder;
    entry.definition = nullptr;
    entry.value = nullptr;
    entry.holder = nullptr;
    if (definition)
        definition->Release();
    if (value)
        value->Release();
    if (holder)
        holder->Release(fastDestroy);
}

} // namespace vyk_property_page_detail

VykPropertyPage* VykPropertyPage::CreateRoot()
{
    VykPageIdCounter* counter = static_cast<VykPageIdCounter*>(VykMalloc(sizeof(VykPageIdCounter)));
    counter->refCount = 1;
    counter->nextId = 0;
    counter->reclaimFrom = 0;
    VykPropertyPage* page = nullptr;
    try {
        page = new (VykRecycledBlocks::Take(sizeof(VykPropertyPage))) VykPropertyPage();
    } catch (...) {
        VykFree(counter);
        throw;
    }
    page->mIdCounter = counter;
    page->mWriteStamp = vyk_property_page_detail::FirstWriteStamp();
    return page;
}

size_t VykPropertyPage::RoomBytes(int nodes)
{
    static_assert(sizeof(VykPropertyPage) % alignof(VykPageEntryNode) == 0);
    static_assert(kMostRoomNodes <= UINT8_MAX);
    if (nodes <= 0)
        return sizeof(VykPropertyPage);
    return sizeof(VykPropertyPage) +
           vyk_property_page_detail::NodeBlockBytes(0, nodes < kMostRoomNodes ? nodes : kMostRoomNodes);
}

VykPageEntryNode* VykPropertyPage::RoomNodes()
{
    return reinterpret_cast<VykPageEntryNode*>(reinterpret_cast<char*>(this) + sizeof(VykPropertyPage));
}

VykPropertyPage* VykPropertyPage::CreateInstanced(VykPropertyPage* source, void* room, int roomNodes)
{
    if (!source)
        return nullptr;
    source->ReclaimIdsWhenHalfUsed();
    VykPropertyPage* page = new (room ? room : VykRecycledBlocks::Take(sizeof(VykPropertyPage))) VykPropertyPage();
    page->mInRoom = room != nullptr;
    if (room && roomNodes > 0)
        page->mRoomNodes = static_cast<uint8_t>(roomNodes < kMostRoomNodes ? roomNodes : kMostRoomNodes);
    try {
        source->mInstancedPages.Add(page);
    } catch (...) {
        page->~VykPropertyPage();
        if (!room)
            VykRecycledBlocks::Give(page, sizeof(VykPropertyPage));
        throw;
    }
    page->mInstancedFrom = source;
    page->mInstancedSlot = source->mInstancedPages.GetCount() - 1;
    page->mIdCounter = source->mIdCounter;
    ++page->mIdCounter->refCount;
    page->mWriteStamp = vyk_property_page_detail::FirstWriteStamp();
    return page;
}

void VykPropertyPage::Destroy(VykPropertyPage* page)
{
    if (!page)
        return;
    // Pages read through this one become independent first.
    while (page->mInstancedPages.GetCount() > 0) {
        VykPropertyPage* instanced = page->mInstancedPages[page->mInstancedPages.GetCount() - 1];
        page->mInstancedPages.RemoveLast();
        instanced->mInstancedSlot = -1;
        instanced->Detach();
    }
    // Release every entry's parts. A released holder may disconnect peers, which
    // never reach back into this page's map, so the walk stays valid. The
    // teardown mode is read once, at the first holder.
    int fastDestroy = -1;
    for (VykPageEntryNode* node = page->FirstNode(); node;
         node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        if (fastDestroy < 0 && node->entry.holder)
            fastDestroy = VykIsFastDestroy() ? 1 : 0;
        vyk_property_page_detail::ReleaseEntryParts(node->entry, fastDestroy > 0);
    }

    page->LeaveSourceList();
    page->mInstancedFrom = nullptr;
    const bool inRoom = page->mInRoom;
    page->~VykPropertyPage();
    if (!inRoom)
        VykRecycledBlocks::Give(page, sizeof(VykPropertyPage));
}

void VykPropertyPage::LeaveSourceList()
{
    VykPropertyPage* from = mInstancedFrom;
    if (!from)
        return;
    // The last page of the list takes this page's slot.
    VykArray<VykPropertyPage*>& list = from->mInstancedPages;
    const int index = mInstancedSlot;
    if (index >= 0 && index < list.GetCount() && list[index] == this) {
        const int last = list.GetCount() - 1;
        list[index] = list[last];
        list[index]->mInstancedSlot = index;
        list.RemoveLast();
    }
    mInstancedSlot = -1;
}

void VykPropertyPage::TellHoldersOwner()
{
    for (VykPageEntryNode* node = FirstNode(); node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        VykConnectionHolder* holder = node->entry.holder;
        if (holder && holder->mPage == this)
            holder->mObject = mOwner;
    }
}

VykPropertyPage::~VykPropertyPage()
{
    if (mIdCounter && --mIdCounter->refCount <= 0)
        VykFree(mIdCounter);
    mIdCounter = nullptr;
    NameTable::Release(mNameIndex);
    mNameIndex = nullptr;
    // An object's page mostly holds none of the lookup records: nothing to free.
    if (mLookups)
        DropLookups();
    FreeNodeBlocks();
    if (mDense)
        DropDenseIndex();
    mEntries = nullptr;
    mRootNode = nullptr;
}

VykPropertyPage::Lookups* VykPropertyPage::UseLookups() const
{
    if (!mLookups) {
        // Kept with the class page that outlives every instance and any
        // allocation hooks a caller installs meanwhile, like the records it
        // holds: taken from the run-time allocator.
        void* block = std::malloc(sizeof(Lookups));
        if (block)
            mLookups = new (block) Lookups();
    }
    return mLookups;
}

void VykPropertyPage::DropLookups()
{
    Lookups* lookups = mLookups;
    NameTable::Release(lookups->keyTable);
    if (lookups->lookupMemo)
        std::free(lookups->lookupMemo);
    while (TableIds* record = lookups->tableIds) {
        lookups->tableIds = record->next;
        if (record->table == &FilledState::kKey) {
            FilledState* state = nullptr;
            std::memcpy(&state, record->Ids(), sizeof(state));
            delete state;
        }
        std::free(record);
    }
    if (lookups->nameCache)
        VykFree(lookups->nameCache);
    delete lookups->childIndex;
    std::free(lookups);
    mLookups = nullptr;
}

VykPropertyPage::NameTable* VykPropertyPage::KeyTable() const
{
    return mLookups ? mLookups->keyTable : nullptr;
}

VykPropertyPage::LookupMemo* VykPropertyPage::Memo() const
{
    return mLookups ? mLookups->lookupMemo : nullptr;
}

VykPropertyPage::TableIds* VykPropertyPage::FirstTableIds() const
{
    return mLookups ? mLookups->tableIds : nullptr;
}

VykPropertyPage::NameCache* VykPropertyPage::Cache() const
{
    return mLookups ? mLookups->nameCache : nullptr;
}

VykPageChildIndex* VykPropertyPage::ChildIndex() const
{
    return mLookups ? mLookups->childIndex : nullptr;
}

void VykPropertyPage::ReleaseParts(VykPageEntry& entry)
{
    vyk_property_page_detail::ReleaseEntryParts(entry, entry.holder && VykIsFastDestroy());
}

void VykPropertyPage::Detach()
{
    VykPropertyPage* from = mInstancedFrom;
    if (!from)
        return;
    // Every id the old chain knows gets a full local copy here: definition
    // copy, value clone, and all flag bits with the values they had.
    VykPageEntry* above = nullptr;
    for (int id = from->FindEntry(0) ? 0 : from->GetNextId(0); id != -1; id = from->GetNextId(id)) {
        above = from->FindEntry(id);
        if (!above)
            continue;
        VykPageEntry* local = FindLocal(id);
        if (!local) {
            local = &InsertEntry(id, above->parentId);
        }
        if (!local->definition) {
            if (const VykPropertyInfo* definition = from->FindDefinition(id)) {
                local->definition = mCopiesDefinitionsOnWrite ? VykPropertyInfo::CreateFullCopy(*definition)
                                                               : VykPropertyInfo::CreateCopy(*definition);
                local->definition->AddRef();
                OwnDefinitionAdded();
            }
        }
        if (!local->value) {
            if (const VykPropertyValue* value = from->FindValue(id)) {
                local->value = value->Clone();
                local->value->AddRef();
            }
        }
        const uint32_t effective = local->flags.Apply(from->GetEffectiveFlags(id));
        local->flags.mask |= VykPropertyFlags::kAllBits;
        local->flags.value = effective & local->flags.mask;
    }
    mInstancedFrom = nullptr;
    ++mDefinitionStamp;
    ++mWriteStamp;
}

// ---- Entry map and node pool

namespace vyk_property_page_detail {

// Pages with fewer entries search the tree.
constexpr int32_t kDenseMinEntries = 8;

// Ids are dense enough for a direct index when they span at most about
// twice the number of entries.
bool DenseEnough(int32_t span, int32_t entries)
{
    return span <= 2 * entries + 16;
}

} // namespace vyk_property_page_detail

bool VykPropertyPage::BuildDenseIndex() const
{
    using namespace vyk_property_page_detail;
    if (mEntryCount < kDenseMinEntries || mDenseRefusedAt == mEntryCount)
        return false;
    // Readers on several threads make no lookup structure (VykConcurrentReads):
    // they search the tree.
    if (VykConcurrentReads::Active())
        return false;
    // The root's entry is found without the index.
    const VykPageEntryNode* first = FirstNode();
    if (first && first == mRootNode)
        first = static_cast<const VykPageEntryNode*>(VykMapTree::Next(const_cast<VykPageEntryNode*>(first)));
    const VykPageEntryNode* last = LastNode();
    if (!first || !last || first->id < 0) {
        mDenseRefusedAt = mEntryCount;
        return false;
    }
    // From id 0 where that is dense enough, so that no id can come below the
    // start; else from the lowest id, for a page holding a run of ids far
    // from 0 (an id below it later drops the index).
    int32_t base = 0;
    if (!DenseEnough(last->id + 1, mEntryCount)) {
        base = first->id;
        if (!DenseEnough(last->id + 1 - base, mEntryCount - (mRootNode ? 1 : 0))) {
            mDenseRefusedAt = mEntryCount;
            return false;
        }
    }
    const int32_t span = last->id + 1 - base;
    const int32_t size = span < 16 ? 16 : span;
    const size_t bytes = sizeof(DenseIndex) + static_cast<size_t>(size) * sizeof(VykPageEntryNode*);
    mDense = static_cast<DenseIndex*>(VykCalloc(1, bytes));
    mDense->size = size;
    mDense->base = base;
    mDense->top = last->id + 1;
    VykPageEntryNode** slots = mDense->Slots();
    for (const VykPageEntryNode* node = first; node;
         node = static_cast<const VykPageEntryNode*>(VykMapTree::Next(const_cast<VykPageEntryNode*>(node))))
        slots[node->id - base] = const_cast<VykPageEntryNode*>(node);
    return true;
}

// Small pages, and pages already found too sparse, skip the call.
inline bool VykPropertyPage::UseDenseIndex() const
{
    return mDense || (mEntryCount >= vyk_property_page_detail::kDenseMinEntries && mDenseRefusedAt != mEntryCount &&
                      BuildDenseIndex());
}

void VykPropertyPage::DropDenseIndex() const
{
    VykFree(mDense);
    mDense = nullptr;
}

VykPageEntryNode* VykPropertyPage::SearchNode(int id) const
{
    if (UseDenseIndex())
        return id == 0 ? mRootNode : DenseSlot(id);
    for (VykMapLinks* link = mEntries; link;) {
        VykPageEntryNode* node = static_cast<VykPageEntryNode*>(link);
        if (id < node->id)
            link = link->left;
        else if (id > node->id)
            link = link->right;
        else
            return node;
    }
    return nullptr;
}

VykPageEntryNode* VykPropertyPage::LowerBound(int id) const
{
    if (UseDenseIndex()) {
        if (id <= 0 && mRootNode)
            return mRootNode;
        const int32_t base = mDense->base;
        VykPageEntryNode** slots = mDense->Slots();
        for (int32_t i = id < base ? base : id; i < mDense->top; ++i) {
            if (slots[i - base])
                return slots[i - base];
        }
        return nullptr;
    }
    VykPageEntryNode* candidate = nullptr;
    for (VykMapLinks* link = mEntries; link;) {
        VykPageEntryNode* node = static_cast<VykPageEntryNode*>(link);
        if (node->id < id) {
            link = link->right;
        } else {
            candidate = node;
            link = link->left;
        }
    }
    return candidate;
}

bool VykPropertyPage::HoldsOwnValuesBesides(const int32_t* ids, int count) const
{
    for (VykPageEntryNode* node = FirstNode(); node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        if (!node->entry.value)
            continue;
        int i = 0;
        while (i < count && ids[i] != node->id)
            ++i;
        if (i == count)
            return true;
    }
    return false;
}

bool VykPropertyPage::HoldsSourcesBelowRoot(bool (*pick)(const VykConnectionPoint* source, void* context),
                                            void* context) const
{
    for (VykPageEntryNode* node = FirstNode(); node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        if (node->id == 0 || !node->entry.holder)
            continue;
        const VykConnectionPoint* point = node->entry.holder->GetPoint();
        const int count = point->GetSrcCount();
        for (int i = 0; i < count; ++i) {
            if (!pick || pick(point->GetSrc(i), context))
                return true;
        }
    }
    return false;
}

bool VykPropertyPage::HoldsConnectionsBelowRoot() const
{
    for (VykPageEntryNode* node = FirstNode(); node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        if (node->id == 0 || !node->entry.holder)
            continue;
        const VykConnectionPoint* point = node->entry.holder->GetPoint();
        if (point->GetSrcCount() != 0 || point->GetDstCount() != 0)
            return true;
    }
    return false;
}

VykPageEntryNode* VykPropertyPage::FirstNode() const
{
    return static_cast<VykPageEntryNode*>(VykMapTree::First(mEntries));
}

VykPageEntryNode* VykPropertyPage::LastNode() const
{
    return static_cast<VykPageEntryNode*>(VykMapTree::Last(mEntries));
}

VykPageEntry& VykPropertyPage::InsertEntry(int id, int parentId, int firstBlockNodes)
{
    VykMapLinks* parent = nullptr;
    bool asRightChild = false;
    for (VykMapLinks* link = mEntries; link;) {
        parent = link;
        asRightChild = static_cast<VykPageEntryNode*>(link)->id < id;
        link = asRightChild ? link->right : link->left;
    }
    VykPageEntryNode* node = AllocateNode(firstBlockNodes);
    node->id = id;
    node->entry.parentId = parentId;
    if (id == 0)
        mRootNode = node;
    if (parentId > mMaxParentId)
        mMaxParentId = parentId;
    VykMapTree::InsertAndRebalance(mEntries, parent, asRightChild, node);
    ++mEntryCount;
    ++mShapeStamp;
    ++mWriteStamp;
    if (mDense && id != 0) {
        // An id below the index's start: built again when next needed.
        if (id < mDense->base) {
            DropDenseIndex();
            return node->entry;
        }
        const int32_t slot = id - mDense->base;
        if (slot >= mDense->size) {
            if (!vyk_property_page_detail::DenseEnough(slot + 1, mEntryCount - (mRootNode ? 1 : 0))) {
                DropDenseIndex();
                mDenseRefusedAt = mEntryCount;
                return node->entry;
            }
            int32_t size = mDense->size * 2;
            if (size <= slot)
                size = slot + 1;
            mDense = static_cast<DenseIndex*>(VykRealloc(
                mDense, sizeof(DenseIndex) + static_cast<size_t>(VykMultiplyChecked(static_cast<uint64_t>(size),
                                                                                    sizeof(VykPageEntryNode*)))));
            for (int32_t i = mDense->size; i < size; ++i)
                mDense->Slots()[i] = nullptr;
            mDense->size = size;
        }
        mDense->Slots()[slot] = node;
        if (id >= mDense->top)
            mDense->top = id + 1;
    }
    return node->entry;
}

void VykPropertyPage::RemoveNode(VykPageEntryNode* node)
{
    if (const VykPropertyInfo* definition = node->entry.definition) {
        VykPageChildIndex* childIndex = ChildIndex();
        const bool indexed = childIndex && childIndex->GetStamp() == mDefinitionStamp;
        OwnDefinitionRemoved();
        if (indexed) {
            if (node->entry.parentId >= 0)
                childIndex->Remove(node->entry.parentId,
                                    vyk_property_page_detail::FoldedNameHash(definition->GetName().GetText()),
                                    node->id);
            childIndex->SetStamp(mDefinitionStamp);
        }
    }
    VykMapTree::Unlink(mEntries, node);
    if (node == mRootNode)
        mRootNode = nullptr;
    --mEntryCount;
    ++mShapeStamp;
    ++mWriteStamp;
    if (mDense) {
        if (node->id != 0)
            mDense->Slots()[node->id - mDense->base] = nullptr;
        if (mEntryCount == 0)
            DropDenseIndex();
    }
    node->entry = VykPageEntry();
    // Removed nodes wait for reuse in this page, so flag overrides that come
    // and go do not grow the page.
    node->parent = mFreeNodes;
    mFreeNodes = node;
}

VykPageEntryNode* VykPropertyPage::AllocateNode(int firstBlockNodes)
{
    static_assert(sizeof(NodeBlock) % alignof(VykPageEntryNode) == 0);
    if (VykPageEntryNode* node = mFreeNodes) {
        mFreeNodes = static_cast<VykPageEntryNode*>(node->parent);
        return new (node) VykPageEntryNode();
    }
    if (mRoomUsed < mRoomNodes) {
        // The first nodes go in the room after the page.
        if (mRoomUsed == 0)
            mPoolNodeCount += mRoomNodes;
        return new (RoomNodes() + mRoomUsed++) VykPageEntryNode();
    }
    NodeBlock* block = mBlocks;
    if (!block || block->used == block->capacity) {
        int32_t capacity = firstBlockNodes;
        if (mPoolNodeCount > 0) {
            capacity = mPoolNodeCount < kFirstBlockNodes ? mPoolNodeCount : mPoolNodeCount / 8;
            // Past a small room block, as past a first local block.
            if (capacity < kFirstLocalBlockNodes)
                capacity = kFirstLocalBlockNodes;
        }
        block = static_cast<NodeBlock*>(VykRecycledBlocks::Take(vyk_property_page_detail::NodeBlockBytes(
            sizeof(NodeBlock), capacity)));
        block->next = mBlocks;
        block->capacity = capacity;
        block->used = 0;
        mBlocks = block;
        mPoolNodeCount += capacity;
    }
    VykPageEntryNode* node = block->Nodes() + block->used;
    ++block->used;
    return new (node) VykPageEntryNode();
}

void VykPropertyPage::FreeNodeBlocks()
{
    while (NodeBlock* block = mBlocks) {
        mBlocks = block->next;
        // The capacity passed the checked size when the block was made.
        VykRecycledBlocks::Give(block, sizeof(NodeBlock) + static_cast<size_t>(block->capacity) *
                                                               sizeof(VykPageEntryNode));
    }
    mFreeNodes = nullptr;
    mPoolNodeCount = 0;
    mRoomUsed = 0;
}

int VykPropertyPage::GetPoolBlockCount() const
{
    // The room's nodes count as one block once taken.
    int count = mRoomUsed > 0 ? 1 : 0;
    for (const NodeBlock* block = mBlocks; block; block = block->next)
        ++count;
    return count;
}

VykPropertyPage* VykPropertyPage::GetInstancedPage(int index) const
{
    if (index < 0 || index >= mInstancedPages.GetCount())
        return nullptr;
    return mInstancedPages[index];
}

// ---- Chain lookups

VykPageEntry* VykPropertyPage::FindLocal(int id) const
{
    VykPageEntryNode* node = FindNode(id);
    return node ? &node->entry : nullptr;
}

VykPageEntry* VykPropertyPage::FindEntry(int id, VykPropertyPage** holder) const
{
    for (const VykPropertyPage* page = this; page; page = page->mInstancedFrom) {
        if (VykPageEntryNode* node = page->FindNode(id)) {
            if (holder)
                *holder = const_cast<VykPropertyPage*>(page);
            return &node->entry;
        }
    }
    return nullptr;
}

VykPropertyInfo* VykPropertyPage::FindDefinition(int id, VykPropertyPage** supplier) const
{
    for (const VykPropertyPage* page = this; page; page = page->mInstancedFrom) {
        VykPageEntryNode* node = page->FindNode(id);
        if (node && node->entry.definition) {
            if (supplier)
                *supplier = const_cast<VykPropertyPage*>(page);
            return node->entry.definition;
        }
    }
    return nullptr;
}

VykPropertyValue* VykPropertyPage::FindValue(int id, VykPropertyPage** supplier) const
{
    for (const VykPropertyPage* page = this; page; page = page->mInstancedFrom) {
        VykPageEntryNode* node = page->FindNode(id);
        if (node && node->entry.value) {
            if (supplier)
                *supplier = const_cast<VykPropertyPage*>(page);
            return node->entry.value;
        }
    }
    return nullptr;
}

VykConnectionHolder* VykPropertyPage::FindHolder(int id, VykPropertyPage** supplier) const
{
    for (const VykPropertyPage* page = this; page; page = page->mInstancedFrom) {
        VykPageEntryNode* node = page->FindNode(id);
        if (node && node->entry.holder) {
            if (supplier)
                *supplier = const_cast<VykPropertyPage*>(page);
            return node->entry.holder;
        }
    }
    return nullptr;
}

uint32_t VykPropertyPage::GetEffectiveFlags(int id, bool* held) const
{
    // Each page's record applies over the word of the pages above it: the
    // records are gathered nearest first and applied from the top down.
    constexpr int kMaxRecords = 8;
    const VykPropertyFlags* records[kMaxRecords];
    int count = 0;
    const VykPropertyPage* page = this;
    for (; page && count < kMaxRecords; page = page->mInstancedFrom) {
        if (const VykPageEntryNode* node = page->FindNode(id))
            records[count++] = &node->entry.flags;
    }
    bool heldAbove = false;
    uint32_t word = page ? page->GetEffectiveFlags(id, &heldAbove) : 0;
    if (held)
        *held = heldAbove || count > 0;
    while (count > 0)
        word = records[--count]->Apply(word);
    return word;
}

// ---- Numbering and navigation

int VykPropertyPage::GetIdCount() const
{
    const VykPageEntryNode* last = LastNode();
    const int own = last ? last->id + 1 : 0;
    const int above = mInstancedFrom ? mInstancedFrom->GetIdCount() : 0;
    return own > above ? own : above;
}

int VykPropertyPage::GetNextId(int after, VykPageEntry** entry) const
{
    if (after < 0)
        after = 0;
    if (after == INT32_MAX)
        return -1;
    int best = -1;
    VykPageEntry* bestEntry = nullptr;
    for (const VykPropertyPage* page = this; page; page = page->mInstancedFrom) {
        VykPageEntryNode* node = page->LowerBound(after + 1);
        if (!node)
            continue;
        // At equal ids the page further up reports its entry.
        if (best == -1 || node->id <= best) {
            best = node->id;
            bestEntry = &node->entry;
        }
    }
    if (entry)
        *entry = bestEntry;
    return best;
}

int VykPropertyPage::GetParentId(int id) const
{
    const VykPageEntry* entry = FindEntry(id);
    return entry ? entry->parentId : -1;
}

int VykPropertyPage::GetFirstChild(int id) const
{
    if (id < 0)
        return -1;
    // Most properties have no children: no page of the chain ever held an
    // entry under a parent this high.
    bool mayHaveChildren = false;
    for (const VykPropertyPage* page = this; page && !mayHaveChildren; page = page->mInstancedFrom)
        mayHaveChildren = page->mMaxParentId >= id;
    if (!mayHaveChildren)
        return -1;
    VykPageEntry* entry = nullptr;
    for (int next = GetNextId(id, &entry); next != -1; next = GetNextId(next, &entry)) {
        if (entry->parentId == id)
            return next;
    }
    return -1;
}

int VykPropertyPage::GetNextSibling(int id) const
{
    if (id < 0 || id == INT32_MAX)
        return -1;
    // The property's node on the first page of the chain holding it.
    const VykPropertyPage* holder = this;
    VykPageEntryNode* own = nullptr;
    while (holder && !(own = holder->FindNode(id)))
        holder = holder->mInstancedFrom;
    if (!own || own->entry.parentId == -1)
        return -1;
    const int parentId = own->entry.parentId;
    // The smallest id above id under the same parent on any page of the
    // chain. Each page steps along its own entries in id order from where id
    // is (or would be), rather than the whole chain being searched per id;
    // a page that never held an entry under this parent is passed over.
    const auto next = [](VykPageEntryNode* node) { return static_cast<VykPageEntryNode*>(VykMapTree::Next(node)); };
    bool belowHolder = true;
    int best = -1;
    for (const VykPropertyPage* page = this; page; page = page->mInstancedFrom) {
        if (page == holder)
            belowHolder = false;
        if (page->mMaxParentId < parentId)
            continue;
        // Pages below the holder do not hold id; the holder's node is known.
        VykPageEntryNode* at = page == holder ? own : (belowHolder ? nullptr : page->FindNode(id));
        VykPageEntryNode* node = at ? next(at) : page->LowerBound(id + 1);
        for (; node && (best == -1 || node->id < best); node = next(node)) {
            if (node->entry.parentId == parentId) {
                best = node->id;
                break;
            }
        }
    }
    return best;
}

bool VykPropertyPage::IsDescendentOf(int id, int ancestor) const
{
    if (ancestor <= 0)
        return true;
    // Parents are always made before their children, so parent ids fall; a
    // chain that does not is damaged and ends the walk.
    int current = id;
    int parent = GetParentId(current);
    while (parent != -1 && parent < current) {
        if (parent == ancestor)
            return true;
        current = parent;
        parent = GetParentId(current);
    }
    return false;
}

int VykPropertyPage::GetFirstDescendent(int id) const
{
    return GetNextDescendent(id, id);
}

int VykPropertyPage::GetNextDescendent(int id, int after) const
{
    if (id < -1 || after < -1)
        return -1;
    VykPageEntry* entry = nullptr;
    for (int next = GetNextId(after, &entry); next != -1; next = GetNextId(next, &entry)) {
        if (entry->parentId == -1)
            continue;
        if (id <= 0 || IsDescendentOf(next, id))
            return next;
    }
    return -1;
}

// ---- Adding, localising and removing

namespace vyk_property_page_detail {

// One past the largest id a family hands out (lowered only by tests).
std::atomic<int32_t> gIdLimit{INT32_MAX};

} // namespace vyk_property_page_detail

void VykPropertyPage::SetIdLimitForTesting(int32_t limit)
{
    vyk_property_page_detail::gIdLimit.store(limit > 0 ? limit : INT32_MAX, std::memory_order_relaxed);
}

int VykPropertyPage::TakeNextId()
{
    if (mIdCounter->nextId >= vyk_property_page_detail::gIdLimit.load(std::memory_order_relaxed) && !ReclaimIds())
        return -1;
    return mIdCounter->nextId++;
}

void VykPropertyPage::ReclaimIdsWhenHalfUsed()
{
    VykPageIdCounter& counter = *mIdCounter;
    const int32_t limit = vyk_property_page_detail::gIdLimit.load(std::memory_order_relaxed);
    if (counter.nextId < std::max(limit / 2, counter.reclaimFrom))
        return;
    ReclaimIds();
    // The next try halves the distance left, so that a family whose pages
    // all stay walks its pages a few dozen times at most.
    VykPageIdCounter& now = *mIdCounter;
    now.reclaimFrom = now.nextId + (limit - now.nextId) / 2;
}

bool VykPropertyPage::ReclaimIds()
{
    VykPropertyPage* top = this;
    while (top->mInstancedFrom)
        top = top->mInstancedFrom;
    // The chain: the top page and every page read through it, at any depth.
    VykPageIdCounter* counter = mIdCounter;
    std::vector<VykPropertyPage*> chain{top};
    int32_t largest = -1;
    for (size_t i = 0; i < chain.size(); ++i) {
        const VykPropertyPage* page = chain[i];
        if (const VykPageEntryNode* last = page->LastNode())
            largest = std::max(largest, last->id);
        for (VykPropertyPage* below : page->mInstancedPages)
            chain.push_back(below);
    }
    if (largest + 1 >= vyk_property_page_detail::gIdLimit.load(std::memory_order_relaxed))
        return false;
    int32_t sharing = 0;
    for (const VykPropertyPage* page : chain)
        sharing += page->mIdCounter == counter ? 1 : 0;
    if (sharing != counter->refCount) {
        // Pages outside the chain count with this counter too (pages detached
        // from it, or it from them): the chain takes a counter of its own.
        auto* own = static_cast<VykPageIdCounter*>(VykMalloc(sizeof(VykPageIdCounter)));
        own->refCount = sharing;
        own->reclaimFrom = 0;
        for (VykPropertyPage* page : chain) {
            if (page->mIdCounter == counter)
                page->mIdCounter = own;
        }
        counter->refCount -= sharing;
        counter = own;
    }
    counter->nextId = largest + 1;
    return true;
}

int VykPropertyPage::AddProperty(int parentId, VykPropertyInfo* definition, VykPropertyValue* value,
                                 VykConnectionHolder* holder, bool instantiate, uint32_t flagsOn)
{
    VykGraphStamp::Advance();
    return AddPropertyAt(parentId, definition, value, holder, instantiate, 0, flagsOn);
}

int VykPropertyPage::AddPropertyAt(int parentId, VykPropertyInfo* definition, VykPropertyValue* value,
                                   VykConnectionHolder* holder, bool instantiate, int depth, uint32_t flagsOn)
{
    if (parentId < -1)
        return -1;
    const int id = TakeNextId();
    if (id < 0)
        return -1;
    VykPageEntry& entry = InsertEntry(id, parentId);
    entry.flags.mask = VykPropertyFlags::kAllBits | flagsOn;
    entry.flags.value = flagsOn;
    if (definition) {
        definition->AddRef();
        entry.definition = definition;
        VykPageChildIndex* childIndex = ChildIndex();
        const bool indexed = childIndex && childIndex->GetStamp() == mDefinitionStamp;
        OwnDefinitionAdded();
        if (indexed) {
            if (parentId >= 0)
                childIndex->Add(parentId, vyk_property_page_detail::FoldedNameHash(definition->GetName().GetText()),
                                 id);
            childIndex->SetStamp(mDefinitionStamp);
        }
    }
    if (value) {
        value->AddRef();
        entry.value = value;
    }
    if (holder) {
        holder->AddRef();
        entry.holder = holder;
    }
    if (mNameIndex && mNameIndex->count > 0)
        IndexName(parentId, definition, id);

    VykPropertyPage* type = definition ? definition->GetDataTypePage() : nullptr;
    if (!instantiate || !type || depth >= vyk_property_page_detail::kMaxInstantiateDepth)
        return id;
    // Members of the data type become children, each with its own copy.
    for (int member = type->GetFirstChild(0); member != -1; member = type->GetNextSibling(member)) {
        const VykPropertyInfo* memberDefinition = type->FindDefinition(member);
        const VykPropertyValue* memberValue = type->FindValue(member);
        const bool connectable = type->FindHolder(member) != nullptr;
        VykPropertyInfo* copy = memberDefinition ? VykPropertyInfo::CreateCopy(*memberDefinition) : nullptr;
        VykPropertyValue* clone = memberValue ? memberValue->Clone() : nullptr;
        const int child = AddPropertyAt(id, copy, clone, nullptr, true, depth + 1, 0);
        if (child < 0) {
            if (copy && copy->GetRefCount() == 0)
                copy->Release();
            if (clone && clone->GetRefCount() == 0)
                clone->Release();
            continue;
        }
        if (connectable)
            FindLocal(child)->holder = VykConnectionHolder::Create(this, child);
    }
    return id;
}

VykPageEntry* VykPropertyPage::MakeLocal(int id)
{
    // The caller changes the entry (a connection point, flags, a value).
    ++mWriteStamp;
    if (VykPageEntry* local = FindLocal(id))
        return local;
    const VykPageEntry* above = mInstancedFrom ? mInstancedFrom->FindEntry(id) : nullptr;
    if (!above)
        return nullptr;
    const int parentId = above->parentId;
    VykPageEntry& entry = InsertEntry(id, parentId, kFirstLocalBlockNodes);
    return &entry;
}

VykPropertyInfo* VykPropertyPage::FindDefinitionToEdit(int id)
{
    VykPropertyPage* supplier = nullptr;
    VykPropertyInfo* definition = FindDefinition(id, &supplier);
    if (!definition)
        return definition;
    if (!mCopiesDefinitionsOnWrite || supplier == this) {
        if (!definition->IsShared() || definition->GetRefCount() < 2)
            return definition;
        // The supplier's entry takes a copy of its own; the others keep the shared one.
        VykPageEntry* entry = supplier->FindLocal(id);
        VykPropertyInfo* own = VykPropertyInfo::CreateFullCopy(*definition);
        own->AddRef();
        entry->definition = own;
        definition->Release();
        ++supplier->mWriteStamp;
        return own;
    }
    VykPageEntry* local = MakeLocal(id);
    if (!local)
        return definition;
    // Same name under the same parent: the name index and the keys stay right.
    VykPropertyInfo* copy = VykPropertyInfo::CreateFullCopy(*definition);
    copy->AddRef();
    local->definition = copy;
    OwnDefinitionAdded();
    return copy;
}

VykPropertyValue* VykPropertyPage::MakeValueLocal(int id)
{
    VykPropertyPage* supplier = nullptr;
    const VykPropertyValue* value = FindValue(id, &supplier);
    if (!value)
        return nullptr;
    // The caller may change the value handed out.
    ++mWriteStamp;
    if (supplier == this)
        return const_cast<VykPropertyValue*>(value);
    VykPageEntry* local = MakeLocal(id);
    if (!local)
        return nullptr;
    VykPropertyValue* clone = value->Clone();
    clone->AddRef();
    local->value = clone;
    return clone;
}

VykPropertyValue* VykPropertyPage::FindValueAndParent(int id, int* parentId) const
{
    bool parentRead = false;
    for (const VykPropertyPage* page = this; page; page = page->mInstancedFrom) {
        const VykPageEntryNode* node = page->FindNode(id);
        if (!node)
            continue;
        if (!parentRead) {
            *parentId = node->entry.parentId;
            parentRead = true;
        }
        if (node->entry.value)
            return node->entry.value;
    }
    return nullptr;
}

VykPageEntry* VykPropertyPage::AddLocalEntry(int id, int parentId)
{
    return &InsertEntry(id, parentId, kFirstLocalBlockNodes);
}

bool VykPropertyPage::InheritValue(int id)
{
    if (!mInstancedFrom || !mInstancedFrom->FindValue(id))
        return false;
    VykPageEntry* local = FindLocal(id);
    if (local && local->value) {
        ++mWriteStamp;
        VykPropertyValue* value = local->value;
        local->value = nullptr;
        value->Release();
        RemoveIfEmpty(id);
    }
    return true;
}

void VykPropertyPage::RemoveIfEmpty(int id)
{
    VykPageEntryNode* node = FindNode(id);
    if (node && node->entry.HoldsNothing())
        RemoveNode(node);
}

bool VykPropertyPage::RemoveProperty(int id)
{
    if (id <= 0)
        return false;
    // A page keeping its definition edits to itself keeps its removals too:
    // it takes full copies of what the pages above hold and leaves them first.
    if (mCopiesDefinitionsOnWrite && mInstancedFrom && mInstancedFrom->FindEntry(id)) {
        LeaveSourceList();
        Detach();
    }
    for (VykPropertyPage* page = this; page; page = page->mInstancedFrom) {
        VykPageEntryNode* node = page->FindNode(id);
        if (!node)
            continue;
        // A removed property must not be found by name any more.
        const VykPropertyInfo* definition = FindDefinition(id);
        for (VykPropertyPage* indexed = this; indexed != page->mInstancedFrom; indexed = indexed->mInstancedFrom)
            indexed->UnindexName(node->entry.parentId, definition, id);
        VykPageEntry parts = node->entry;
        page->RemoveNode(node);
        VykGraphStamp::Advance();
        ReleaseParts(parts);
        return true;
    }
    return false;
}

// ---- Lookup by name and the name index

int VykPropertyPage::GetNameIndexCount() const
{
    return mNameIndex ? mNameIndex->count : 0;
}

VykPropertyPage::NameTable* VykPropertyPage::OwnNameIndex()
{
    if (mNameIndex && mNameIndex->refCount > 1) {
        NameTable* copy = NameTable::Copy(*mNameIndex);
        NameTable::Release(mNameIndex);
        mNameIndex = copy;
    }
    return mNameIndex;
}

void VykPropertyPage::IndexName(int parentId, const VykPropertyInfo* definition, int id)
{
    if (!definition)
        return;
    OwnNameIndex();
    mNameIndex = NameTable::Insert(mNameIndex, parentId, definition->GetName().GetEntry(), id);
}

void VykPropertyPage::UnindexName(int parentId, const VykPropertyInfo* definition, int id)
{
    if (!definition || !mNameIndex)
        return;
    const NameTable::Slot* slot = mNameIndex->Lookup(parentId, definition->GetName().GetEntry());
    if (!slot || slot->id != id)
        return;
    OwnNameIndex();
    mNameIndex->Erase(mNameIndex->Lookup(parentId, definition->GetName().GetEntry()));
    if (mNameIndex->count == 0) {
        NameTable::Release(mNameIndex);
        mNameIndex = nullptr;
    }
}

VykPropertyPage::NameTable* VykPropertyPage::UseKeyTable()
{
    NameTable* current = KeyTable();
    if (current && current->stamp == mDefinitionStamp)
        return current;
    // Readers on several threads make no lookup structure (VykConcurrentReads).
    if (VykConcurrentReads::Active())
        return nullptr;
    Lookups* lookups = UseLookups();
    if (!lookups)
        return nullptr;
    NameTable::Release(lookups->keyTable);
    lookups->keyTable = nullptr;
    // Ascending ids, the root first; at equal names under one parent the
    // first id keeps the key.
    NameTable* table = nullptr;
    int32_t definitions = 0;
    bool childrenFollowParents = true;
    for (VykPageEntryNode* node = FirstNode(); node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        if (node->entry.definition) {
            table = NameTable::Insert(table, node->entry.parentId, node->entry.definition->GetName().GetEntry(),
                                      node->id);
            ++definitions;
            childrenFollowParents = childrenFollowParents && node->id > node->entry.parentId;
        }
    }
    if (table) {
        table->stamp = mDefinitionStamp;
        table->distinct = childrenFollowParents && table->count == definitions;
    }
    lookups->keyTable = table;
    return table;
}

bool VykPropertyPage::FindsSourceIdsByName() const
{
    if (mDefinitionCount != 0 || mNameIndexOpen != 0 || !mInstancedFrom)
        return false;
    VykPropertyPage* source = mInstancedFrom;
    if (source->mInstancedFrom || source->mDefinitionCount == 0)
        return false;
    const NameTable* keys = source->UseKeyTable();
    return keys && keys->distinct;
}

void VykPropertyPage::BeginNameIndex()
{
    if (mNameIndexOpen != 0)
        return;
    mNameIndexOpen = 1;
    mMemoCursor = 0;
    // A page that defines nothing itself, read through a root page that does,
    // finds by name what that root page finds: it shares the root page's keys
    // until it adds a property of its own.
    const VykPropertyPage* defining = GetDefiningPage();
    if (!defining->mInstancedFrom) {
        NameTable* keys = const_cast<VykPropertyPage*>(defining)->UseKeyTable();
        if (keys)
            ++keys->refCount;
        NameTable::Release(mNameIndex);
        mNameIndex = keys;
        return;
    }
    // A defining page that keeps its own index open keeps it current: its
    // table is what this page's would hold (a prototype object's page read
    // by many).
    if (defining != this && defining->mNameIndexOpen != 0 && defining->mNameIndex) {
        ++defining->mNameIndex->refCount;
        NameTable::Release(mNameIndex);
        mNameIndex = defining->mNameIndex;
        return;
    }
    // The root first, then every id in ascending order; at equal names under
    // one parent the first id keeps the key.
    VykPageEntry* entry = nullptr;
    for (const VykPropertyPage* page = this; page; page = page->mInstancedFrom) {
        if (VykPageEntry* root = page->FindLocal(0))
            entry = root;
    }
    for (int id = entry ? 0 : GetNextId(0, &entry); id != -1; id = GetNextId(id, &entry)) {
        const VykPropertyInfo* definition = entry->definition ? entry->definition : FindDefinition(id);
        IndexName(entry->parentId, definition, id);
    }
}

void VykPropertyPage::EndNameIndex()
{
    if (mNameIndexOpen == 0)
        return;
    if (--mNameIndexOpen == 0) {
        NameTable::Release(mNameIndex);
        mNameIndex = nullptr;
    }
}

int VykPropertyPage::Find(int parentId, const char* name, const VykPropertyPage* dataTypePage,
                          bool caseSensitive, VykPooledName known) const
{
    if (parentId < 0)
        return -1;
    if (!name)
        name = "";
    if (!mNameIndex && mInstancedFrom && caseSensitive) {
        const int id = FindByDefiningKeys(parentId, name, dataTypePage, known);
        if (id != kUndecided)
            return id;
    }
    if (mNameIndex && mNameIndex->count > 0) {
        // Pooled names are compared by identity: a text the pool does not
        // hold names no indexed property. The name is had before the memo's
        // era is checked, so that a recorded name of its address is its own.
        const VykPooledName pooled = known.IsNull() ? VykNamePool::Lookup(name) : known;
        // A page that shares its root page's current keys gets what the last
        // page reading that root got for the same lookup at the same step.
        const VykPropertyPage* memoPage = nullptr;
        int32_t step = -1;
        if (!dataTypePage && mInstancedFrom) {
            const VykPropertyPage* defining = GetDefiningPage();
            if (defining->KeyTable() == mNameIndex && mNameIndex->stamp == defining->mDefinitionStamp) {
                memoPage = defining;
                step = mMemoCursor++;
                const LookupMemo* memo = defining->Memo();
                if (memo && memo->stamp == defining->mDefinitionStamp && memo->era == VykNamePool::GetEra() &&
                    step < memo->count) {
                    const LookupMemo::Step& recorded = memo->Steps()[step];
                    if (recorded.parentId == parentId && !pooled.IsNull() && recorded.name == pooled.GetEntry())
                        return recorded.result;
                }
            }
        }
        const NameTable::Slot* slot = pooled.IsNull() ? nullptr : mNameIndex->Lookup(parentId, pooled.GetEntry());
        if (!slot) {
            if (memoPage && !pooled.IsNull())
                memoPage->RememberLookup(step, pooled.GetEntry(), parentId, -1);
            return -1;
        }
        const int id = slot->id;
        const VykPageEntry* entry = FindEntry(id);
        const VykPropertyInfo* definition = FindDefinition(id);
        // A key whose property was removed in a page above is stale, and so
        // is one whose name the pool dropped since (another name may have
        // its record's address now): the scan decides.
        const bool live = entry && definition && entry->parentId == parentId && definition->GetName() == pooled;
        if (live && (!dataTypePage || definition->GetDataTypePage() == dataTypePage)) {
            if (memoPage)
                memoPage->RememberLookup(step, pooled.GetEntry(), parentId, id);
            return id;
        }
    }
    return ScanChildren(parentId, name, dataTypePage, caseSensitive, known);
}

int VykPropertyPage::FindByDefiningKeys(int parentId, const char* name, const VykPropertyPage* dataTypePage,
                                        VykPooledName known) const
{
    // A page that defines nothing itself (a fresh object page, one holding
    // only changed values) finds by name what its root page finds; once that
    // page's keys are current they answer without a scan.
    const VykPropertyPage* defining = GetDefiningPage();
    const NameTable* keys = defining->KeyTable();
    if (defining == this || defining->mInstancedFrom || !keys || keys->stamp != defining->mDefinitionStamp)
        return kUndecided;
    const VykPooledName pooled = known.IsNull() ? VykNamePool::Lookup(name) : known;
    if (pooled.IsNull())
        return kUndecided;
    return defining->FindByKeys(*keys, parentId, pooled, dataTypePage);
}

int VykPropertyPage::FindByKeys(const NameTable& keys, int parentId, VykPooledName pooled,
                                const VykPropertyPage* dataTypePage) const
{
    const NameTable::Slot* slot = keys.Lookup(parentId, pooled.GetEntry());
    if (!slot)
        return -1;
    const VykPageEntryNode* node = FindNode(slot->id);
    if (slot->id > parentId && node && node->entry.definition && node->entry.definition->GetName() == pooled &&
        (!dataTypePage || node->entry.definition->GetDataTypePage() == dataTypePage))
        return slot->id;
    return kUndecided;
}

void VykPropertyPage::RememberLookup(int32_t step, const VykNamePoolEntry* name, int32_t parentId,
                                     int32_t result) const
{
    LookupMemo* memo = Memo();
    const uint64_t era = VykNamePool::GetEra();
    if (memo && (memo->stamp != mDefinitionStamp || memo->era != era))
        memo->count = 0;
    // Only a sequence recorded from its first step on is replayed; a step
    // that differs from the recorded one ends the recording there.
    if (step > (memo ? memo->count : 0))
        return;
    if (!memo || step >= memo->capacity) {
        const int32_t capacity = memo ? memo->capacity * 2 : 64;
        const uint64_t bytes =
            sizeof(LookupMemo) + VykMultiplyChecked(static_cast<uint64_t>(capacity), sizeof(LookupMemo::Step));
        // The memo is a cache of the class page that outlives every instance
        // and any allocation hooks a caller installs meanwhile: it takes the
        // run-time allocator, and a failed growth only stops the recording.
        Lookups* lookups = UseLookups();
        if (!lookups)
            return;
        memo = static_cast<LookupMemo*>(std::realloc(lookups->lookupMemo, static_cast<size_t>(bytes)));
        if (!memo)
            return;
        if (!lookups->lookupMemo)
            memo->count = 0;
        memo->capacity = capacity;
        lookups->lookupMemo = memo;
    }
    memo->stamp = mDefinitionStamp;
    memo->era = era;
    memo->Steps()[step] = LookupMemo::Step{name, parentId, result};
    memo->count = step + 1;
}

const int32_t* VykPropertyPage::FindTableIds(const void* table, int count) const
{
    for (const TableIds* record = FirstTableIds(); record; record = record->next) {
        if (record->table == table)
            return record->count == count && record->stamp == mDefinitionStamp ? record->Ids() : nullptr;
    }
    return nullptr;
}

void VykPropertyPage::CountReplayedLookups(int count) const
{
    // The condition under which Find counts a step.
    if (!mNameIndex || mNameIndex->count <= 0 || !mInstancedFrom)
        return;
    const VykPropertyPage* defining = mDefinitionCount == 0 && mInstancedFrom->mDefinitionCount != 0 ? mInstancedFrom
                                                                                                       : GetDefiningPage();
    if (defining->KeyTable() == mNameIndex && mNameIndex->stamp == defining->mDefinitionStamp)
        mMemoCursor += count;
}

namespace vyk_property_page_detail {

// The walk of GetTreeOrder for any page, from its links sorted by parent.
void TreeOrderByLinks(VykPageEntryNode* first, int entryCount, std::vector<VykPropertyPage::TreeStep>& steps)
{
    using TreeStep = VykPropertyPage::TreeStep;
    std::vector<std::pair<int32_t, int32_t>> links; // (parent id, id)
    links.reserve(static_cast<size_t>(entryCount));
    for (VykPageEntryNode* node = first; node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        if (node->entry.parentId >= 0 && node->id > node->entry.parentId)
            links.emplace_back(node->entry.parentId, node->id);
    }
    std::sort(links.begin(), links.end());
    using LinkIterator = std::vector<std::pair<int32_t, int32_t>>::const_iterator;
    const auto childrenOf = [&links](int32_t parentId) {
        return std::equal_range(links.cbegin(), links.cend(), std::pair<int32_t, int32_t>(parentId, 0),
                                [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) {
                                    return a.first < b.first;
                                });
    };
    struct Frame
    {
        int32_t step;
        LinkIterator next;
        LinkIterator end;
    };
    std::vector<Frame> stack;
    const auto top = childrenOf(0);
    stack.push_back(Frame{-1, top.first, top.second});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.end) {
            if (frame.step >= 0)
                steps[static_cast<size_t>(frame.step)].subtreeEnd = static_cast<int32_t>(steps.size());
            stack.pop_back();
            continue;
        }
        const int32_t id = (frame.next++)->second;
        const int32_t step = static_cast<int32_t>(steps.size());
        steps.push_back(TreeStep{id, step + 1, frame.step});
        const auto children = childrenOf(id);
        stack.push_back(Frame{step, children.first, children.second});
    }
}


// Deeper trees take the general walk.
constexpr int kMaxIdOrderDepth = 32;

// The walk of GetTreeOrder when it visits the reached entries in ascending id
// order, as pages whose properties were made depth first have them: each
// reached entry's parent is the root or an entry still open on the path to
// the entry before it. False (steps partly filled) for any other page.
bool TreeOrderByIds(VykPageEntryNode* first, std::vector<VykPropertyPage::TreeStep>& steps)
{
    struct Open
    {
        int32_t id;
        int32_t step;
    };
    Open open[kMaxIdOrderDepth];
    int depth = 0;
    const auto close = [&steps, &open, &depth]() {
        --depth;
        steps[static_cast<size_t>(open[depth].step)].subtreeEnd = static_cast<int32_t>(steps.size());
    };
    for (VykPageEntryNode* node = first; node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        const int32_t parentId = node->entry.parentId;
        // Not reached through a parent (the root among them).
        if (parentId < 0 || node->id <= parentId)
            continue;
        while (depth > 0 && open[depth - 1].id != parentId)
            close();
        if (depth == 0 && parentId != 0)
            return false;
        if (depth == kMaxIdOrderDepth)
            return false;
        const int32_t step = static_cast<int32_t>(steps.size());
        steps.push_back(VykPropertyPage::TreeStep{node->id, step + 1, depth > 0 ? open[depth - 1].step : -1});
        open[depth++] = Open{node->id, step};
    }
    while (depth > 0)
        close();
    return true;
}

} // namespace vyk_property_page_detail

const VykPropertyPage::TreeStep* VykPropertyPage::GetTreeOrder(int* count) const
{
    *count = 0;
    if (mInstancedFrom)
        return nullptr;
    // Kept among the table records, under this key, for the page's entries
    // as they are (their count and the shape stamp).
    static const int kTreeOrderKey = 0;
    const uint64_t shape = (static_cast<uint64_t>(static_cast<uint32_t>(mEntryCount)) << 32) | mShapeStamp;
    TableIds* record = FirstTableIds();
    while (record && record->table != &kTreeOrderKey)
        record = record->next;
    if (record && record->stamp == shape) {
        *count = record->count;
        return record->count > 0 ? reinterpret_cast<const TreeStep*>(record->Ids()) : nullptr;
    }
    // A child is found by scanning the ids above its parent's, so only
    // entries whose id exceeds their parent's are reached; siblings come in
    // ascending id order.
    std::vector<TreeStep> steps;
    steps.reserve(static_cast<size_t>(mEntryCount));
    if (!vyk_property_page_detail::TreeOrderByIds(FirstNode(), steps)) {
        steps.clear();
        vyk_property_page_detail::TreeOrderByLinks(FirstNode(), mEntryCount, steps);
    }
    // Like the lookup memo, a cache of the class page that outlives every
    // instance: the run-time allocator, and a failed allocation keeps none.
    // An outdated record stays, unused, behind the new one until the page
    // goes: a walk still reading it (the page changed under a reset) keeps
    // valid steps.
    const int32_t stepCount = static_cast<int32_t>(steps.size());
    const uint64_t bytes = sizeof(TableIds) + VykMultiplyChecked(static_cast<uint64_t>(stepCount), sizeof(TreeStep));
    Lookups* lookups = UseLookups();
    TableIds* made = lookups ? static_cast<TableIds*>(std::malloc(static_cast<size_t>(bytes))) : nullptr;
    if (!made)
        return nullptr;
    made->table = &kTreeOrderKey;
    made->count = stepCount;
    made->stamp = shape;
    made->next = lookups->tableIds;
    lookups->tableIds = made;
    if (stepCount > 0)
        std::memcpy(made->Ids(), steps.data(), steps.size() * sizeof(TreeStep));
    *count = stepCount;
    return stepCount > 0 ? reinterpret_cast<const TreeStep*>(made->Ids()) : nullptr;
}


void VykPropertyPage::RecordTableIds(const void* table, const int32_t* ids, int count) const
{
    if (count <= 0)
        return;
    TableIds* record = FirstTableIds();
    while (record && record->table != table)
        record = record->next;
    if (!record || record->count != count) {
        // Like the lookup memo, a cache of the class page that outlives every
        // instance: the run-time allocator, and a failed allocation records nothing.
        const uint64_t bytes = sizeof(TableIds) + VykMultiplyChecked(static_cast<uint64_t>(count), sizeof(int32_t));
        Lookups* lookups = UseLookups();
        TableIds* made = lookups ? static_cast<TableIds*>(std::malloc(static_cast<size_t>(bytes))) : nullptr;
        if (!made)
            return;
        made->table = table;
        made->count = count;
        made->next = lookups->tableIds;
        lookups->tableIds = made;
        // A record of another length for the table is left unused behind the new one.
        record = made;
    }
    record->stamp = mDefinitionStamp;
    std::memcpy(record->Ids(), ids, static_cast<size_t>(count) * sizeof(int32_t));
}

void VykPropertyPage::RecordFillingTableIds(const void* table, const int32_t* ids, int count)
{
    if (count <= 0)
        return;
    const uint64_t bytes = sizeof(TableIds) + VykMultiplyChecked(static_cast<uint64_t>(count), sizeof(int32_t));
    Lookups* lookups = UseLookups();
    TableIds* made = lookups ? static_cast<TableIds*>(std::malloc(static_cast<size_t>(bytes))) : nullptr;
    if (!made)
        return;
    made->table = table;
    // A negative count keeps FindTableIds from ever answering with it.
    made->count = -count;
    made->stamp = GetNonAdditionStamp();
    made->fillingValid = false;
    std::memcpy(made->Ids(), ids, static_cast<size_t>(count) * sizeof(int32_t));
    made->next = lookups->tableIds;
    lookups->tableIds = made;
}

void VykPropertyPage::SettleFillingTableIds()
{
    if (!mLookups)
        return;
    TableIds** link = &mLookups->tableIds;
    while (TableIds* record = *link) {
        if (record->count >= 0) {
            link = &record->next;
            continue;
        }
        if (mInstancedFrom && record->fillingValid)
            mInstancedFrom->RecordTableIds(record->table, record->Ids(), -record->count);
        *link = record->next;
        std::free(record);
    }
}

void VykPropertyPage::OwnDefinitionAdded()
{
    ++mWriteStamp;
    ++mDefinitionCount;
    ++mDefinitionStamp;
}

void VykPropertyPage::OwnDefinitionRemoved()
{
    ++mWriteStamp;
    --mDefinitionCount;
    ++mDefinitionStamp;
    // A page left without definitions (a class page whose last instance is
    // gone) keeps no key table built over them.
    if (mDefinitionCount == 0 && mLookups) {
        NameTable::Release(mLookups->keyTable);
        mLookups->keyTable = nullptr;
    }
}

const VykPropertyPage* VykPropertyPage::GetDefiningPage() const
{
    // Children, parent ids and names are those of the ids that have a
    // definition somewhere along the chain, and each of those ids is held by
    // the page that defines it: a page without definitions of its own (an
    // object page holding only changed values, flags and connections) finds
    // by name exactly what the page above it finds.
    const VykPropertyPage* page = this;
    while (page->mDefinitionCount == 0 && page->mInstancedFrom)
        page = page->mInstancedFrom;
    return page;
}

const VykPropertyPage::NameCache* VykPropertyPage::UseNameCache() const
{
    const NameCache* current = Cache();
    if (current && current->stamp == mDefinitionStamp)
        return current;
    if (VykConcurrentReads::Active())
        return nullptr;
    // The first lookup after a change scans; a second one before the next
    // change pays for the structure, so pages filled while looked up (add,
    // find, add, ...) never rebuild it each time.
    Lookups* lookups = UseLookups();
    if (!lookups)
        return nullptr;
    if (lookups->scannedStamp != mDefinitionStamp) {
        lookups->scannedStamp = mDefinitionStamp;
        return nullptr;
    }
    VykFree(lookups->nameCache);
    lookups->nameCache = nullptr;
    int count = 0;
    for (VykPageEntryNode* node = FirstNode(); node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        if (node->entry.definition && node->entry.parentId >= 0)
            ++count;
    }
    const uint64_t bytes =
        sizeof(NameCache) + VykMultiplyChecked(static_cast<uint64_t>(count), sizeof(NameCache::Item));
    NameCache* cache = static_cast<NameCache*>(VykMalloc(static_cast<size_t>(bytes)));
    cache->stamp = mDefinitionStamp;
    cache->count = count;
    NameCache::Item* item = cache->Items();
    for (VykPageEntryNode* node = FirstNode(); node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        const VykPageEntry& entry = node->entry;
        if (!entry.definition || entry.parentId < 0)
            continue;
        *item++ = NameCache::Item{entry.parentId,
                                  vyk_property_page_detail::FoldedNameHash(entry.definition->GetName().GetText()),
                                  node->id, entry.definition};
    }
    // Ids ascend within a run of one parent and hash: child order.
    std::sort(cache->Items(), cache->Items() + count, [](const NameCache::Item& a, const NameCache::Item& b) {
        if (a.parentId != b.parentId)
            return a.parentId < b.parentId;
        if (a.hash != b.hash)
            return a.hash < b.hash;
        return a.id < b.id;
    });
    lookups->nameCache = cache;
    return cache;
}

namespace vyk_property_page_detail {

// Own definitions from which a page finds its children by name through its
// index: below that a scan costs less than keeping the index.
constexpr int32_t kChildIndexMinDefinitions = 32;

} // namespace vyk_property_page_detail

const VykPageChildIndex* VykPropertyPage::UseChildIndex() const
{
    if (mDefinitionCount < vyk_property_page_detail::kChildIndexMinDefinitions)
        return nullptr;
    const VykPageChildIndex* current = ChildIndex();
    if (current && current->GetStamp() == mDefinitionStamp)
        return current;
    if (VykConcurrentReads::Active())
        return nullptr;
    Lookups* lookups = UseLookups();
    if (!lookups)
        return nullptr;
    delete lookups->childIndex;
    lookups->childIndex = nullptr;
    auto* index = new VykPageChildIndex();
    index->Reserve(static_cast<size_t>(mDefinitionCount));
    for (VykPageEntryNode* node = FirstNode(); node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        const VykPageEntry& entry = node->entry;
        if (entry.definition && entry.parentId >= 0)
            index->Add(entry.parentId, vyk_property_page_detail::FoldedNameHash(entry.definition->GetName().GetText()),
                       node->id);
    }
    index->SetStamp(mDefinitionStamp);
    lookups->childIndex = index;
    return index;
}

int VykPropertyPage::FindThroughChildIndex(const VykPageChildIndex& index, int parentId, const char* name,
                                           const VykPropertyPage* dataTypePage, bool caseSensitive,
                                           VykPooledName known) const
{
    VykPooledName pooled = known;
    bool pooledKnown = !known.IsNull();
    const int own = index.FindFirst(parentId, vyk_property_page_detail::FoldedNameHash(name), [&](int32_t id) {
        // A scan only runs through ids above the parent's.
        if (id <= parentId)
            return false;
        const VykPageEntryNode* node = FindNode(id);
        const VykPropertyInfo* definition = node ? node->entry.definition : nullptr;
        if (!definition || node->entry.parentId != parentId)
            return false;
        if (dataTypePage && definition->GetDataTypePage() != dataTypePage)
            return false;
        return vyk_property_page_detail::NameMatches(definition, name, caseSensitive, pooled, pooledKnown);
    });
    if (!mInstancedFrom)
        return own;
    // Ids only the pages above define are theirs to find; the first child
    // is the smaller of the two.
    const int above = mInstancedFrom->ScanChildren(parentId, name, dataTypePage, caseSensitive, known);
    if (own < 0)
        return above;
    return above < 0 || own < above ? own : above;
}

int VykPropertyPage::ScanChildren(int parentId, const char* name, const VykPropertyPage* dataTypePage,
                                  bool caseSensitive, VykPooledName known) const
{
    // A page defining many properties itself finds them through its index
    // (a root page whose lookup structure is current excepted).
    const VykPropertyPage* defining = GetDefiningPage();
    const bool cacheCurrent =
        !defining->mInstancedFrom && defining->Cache() && defining->Cache()->stamp == defining->mDefinitionStamp;
    if (!cacheCurrent) {
        if (const VykPageChildIndex* index = defining->UseChildIndex())
            return defining->FindThroughChildIndex(*index, parentId, name, dataTypePage, caseSensitive, known);
    }
    // A root page (or an object page that defines nothing itself, read through
    // its root page) answers from its lookup structure.
    if (!defining->mInstancedFrom) {
        if (const NameCache* cache = defining->UseNameCache()) {
            // A case-sensitive lookup compares pooled names by identity: the
            // root page's keys give the first child of that name at once.
            const VykPooledName pooled =
                !caseSensitive ? VykPooledName() : known.IsNull() ? VykNamePool::InternOrNull(name) : known;
            const NameTable* keys = pooled.IsNull() ? nullptr : const_cast<VykPropertyPage*>(defining)->UseKeyTable();
            const int id = keys ? defining->FindByKeys(*keys, parentId, pooled, dataTypePage) : kUndecided;
            if (id != kUndecided)
                return id;
            return cache->Find(parentId, name, dataTypePage, caseSensitive, known);
        }
    }
    VykPooledName pooled = known;
    bool pooledKnown = !known.IsNull();
    if (parentId == INT32_MAX)
        return -1;
    // The ids of the chain in ascending order, one cursor per page: the entry
    // of the highest page holding an id gives its parent, the first page from
    // this one up with a definition gives the definition.
    constexpr int kMaxCursors = 8;
    VykPageEntryNode* cursors[kMaxCursors];
    int depth = 0;
    for (const VykPropertyPage* page = this; page && depth <= kMaxCursors; page = page->mInstancedFrom) {
        if (depth < kMaxCursors)
            cursors[depth] = page->LowerBound(parentId + 1);
        ++depth;
    }
    while (depth <= kMaxCursors) {
        VykPageEntryNode* lowest = nullptr;
        for (int k = 0; k < depth; ++k) {
            if (cursors[k] && (!lowest || cursors[k]->id < lowest->id))
                lowest = cursors[k];
        }
        if (!lowest)
            return -1;
        const int id = lowest->id;
        const VykPageEntry* reported = nullptr;
        const VykPropertyInfo* definition = nullptr;
        for (int k = 0; k < depth; ++k) {
            if (!cursors[k] || cursors[k]->id != id)
                continue;
            reported = &cursors[k]->entry;
            if (!definition)
                definition = reported->definition;
            cursors[k] = static_cast<VykPageEntryNode*>(VykMapTree::Next(cursors[k]));
        }
        if (reported->parentId != parentId || !definition)
            continue;
        if (dataTypePage && definition->GetDataTypePage() != dataTypePage)
            continue;
        if (vyk_property_page_detail::NameMatches(definition, name, caseSensitive, pooled, pooledKnown))
            return id;
    }
    // Chains deeper than the cursors are walked id by id.
    VykPageEntry* entry = nullptr;
    for (int id = GetNextId(parentId, &entry); id != -1; id = GetNextId(id, &entry)) {
        if (entry->parentId != parentId)
            continue;
        const VykPropertyInfo* definition = FindDefinition(id);
        if (!definition)
            continue;
        if (dataTypePage && definition->GetDataTypePage() != dataTypePage)
            continue;
        if (vyk_property_page_detail::NameMatches(definition, name, caseSensitive, pooled, pooledKnown))
            return id;
    }
    return -1;
}

int VykPropertyPage::FindHierarchical(int parentId, const char* path, const char* separators,
                                      const VykPropertyPage* dataTypePage, bool caseSensitive) const
{
    if (!path)
        path = "";
    int current = parentId;
    while (current >= 0) {
        const char* cut = separators && *separators ? std::strpbrk(path, separators) : nullptr;
        if (!cut)
            return Find(current, path, dataTypePage, caseSensitive);
        const vyk_property_page_detail::TextPart part(path, static_cast<size_t>(cut - path));
        current = Find(current, part.Get(), nullptr, caseSensitive);
        path = cut + 1;
    }
    return -1;
}

// ---- Moving definitions up to the class page

bool VykPropertyPage::PushDefinitionsToParent()
{
    VykPropertyPage* parent = mInstancedFrom;
    if (!parent)
        return false;
    // The flag records of the page above change.
    if (!parent->mInstancedFrom)
        VykPropertyInfo::NoteUnsettlingChange();
    // Which filling records the definitions as they are still bear out; the
    // moves below change the stamp and the count.
    const uint64_t unchanged = GetNonAdditionStamp();
    bool anyFilling = false;
    for (TableIds* record = FirstTableIds(); record; record = record->next) {
        if (record->count < 0) {
            anyFilling = true;
            record->fillingValid = record->stamp == unchanged;
        }
    }
    VykPageEntryNode* node = FirstNode();
    while (node) {
        VykPageEntryNode* next = static_cast<VykPageEntryNode*>(VykMapTree::Next(node));
        VykPageEntry& mine = node->entry;
        if (mine.definition || mine.value || !mine.flags.IsEmpty()) {
            VykPageEntry* target = parent->FindLocal(node->id);
            if (!target) {
                const VykPageEntry* above = parent->FindEntry(node->id);
                const int parentId = above ? above->parentId : mine.parentId;
                target = &parent->InsertEntry(node->id, parentId);
            }
            // Only the parts this page holds move; the parent keeps the others.
            ++parent->mWriteStamp;
            ++mWriteStamp;
            if (mine.definition) {
                if (target->definition) {
                    target->definition->Release();
                    ++parent->mDefinitionStamp;
                } else {
                    parent->OwnDefinitionAdded();
                }
                target->definition = mine.definition;
                mine.definition = nullptr;
                OwnDefinitionRemoved();
            }
            if (mine.value) {
                if (target->value)
                    target->value->Release();
                target->value = mine.value;
                mine.value = nullptr;
            }
            target->flags.value = (target->flags.value & ~mine.flags.mask) | mine.flags.value;
            target->flags.mask |= mine.flags.mask;
            mine.flags.Reset();
            if (mine.HoldsNothing())
                RemoveNode(node);
        }
        node = next;
    }
    if (anyFilling)
        SettleFillingTableIds();
    return true;
}

// ---- Class pages kept between instances

namespace vyk_property_page_detail {

// Whether two held values (either may be null) hold the same. A copy of a
// reference value holds the type's default (copies take nothing of it): the
// original must hold its bytes.
bool SameHeldValue(const VykPropertyValue* a, const VykPropertyValue* b)
{
    if (!a || !b)
        return a == b;
    if (a->GetType() != b->GetType())
        return false;
    const void* x = a->GetValue();
    const void* y = b->GetValue();
    if (!x || !y)
        return x == y;
    const int type = a->GetType();
    if (type == eVykReference)
        return std::memcmp(x, y, a->GetSize()) == 0;
    // Numbers, vectors and enums hold the same only in the same bytes: a
    // negative zero compares equal to zero, yet is not what a new page holds.
    if (VykTypeCopiesAsBytes(type) || type == eVykBool)
        return std::memcmp(x, y, a->GetSize()) == 0;
    return VykValuesEqual(x, y, type);
}

} // namespace vyk_property_page_detail

const VykPropertyPage::FilledState* VykPropertyPage::FindFilledState() const
{
    for (const TableIds* record = FirstTableIds(); record; record = record->next) {
        if (record->table == &FilledState::kKey) {
            const FilledState* state = nullptr;
            std::memcpy(&state, record->Ids(), sizeof(state));
            return state;
        }
    }
    return nullptr;
}

void VykPropertyPage::RecordFilledState()
{
    if (mInstancedFrom || FindFilledState())
        return;
    FilledState* state = new (std::nothrow) FilledState();
    if (!state)
        return;
    try {
        state->nextId = mIdCounter->nextId;
        state->items.reserve(static_cast<size_t>(mEntryCount));
        for (VykPageEntryNode* node = FirstNode(); node;
             node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
            const VykPageEntry& entry = node->entry;
            // A page with a connection is never kept.
            if (entry.holder) {
                delete state;
                return;
            }
            FilledState::Item item = {};
            item.id = node->id;
            item.parentId = entry.parentId;
            item.flags = entry.flags;
            item.node = node;
            item.definition = entry.definition;
            item.held = entry.value;
            if (entry.value) {
                item.copy = entry.value->Clone();
                item.copy->AddRef();
            }
            state->items.push_back(item);
            FilledState::Item& kept = state->items.back();
            if (const VykPropertyInfo* definition = entry.definition) {
                kept.edits = definition->GetEditCount();
                kept.label = VykNamePool::Hold(definition->GetLabel());
                kept.userData = definition->GetUserData();
                kept.userTag = definition->GetUserTag();
                kept.enumCount = definition->GetEnumCount();
                kept.enumList = definition->GetEnumValues();
                kept.enumOffset = static_cast<uint32_t>(state->bytes.size());
                for (int i = 0; kept.enumList && i < kept.enumCount; ++i) {
                    const char* text = definition->GetEnumValueAt(i);
                    state->bytes.append(text ? text : "");
                    state->bytes.push_back('\0');
                }
                kept.limitOffset = static_cast<uint32_t>(state->bytes.size());
                kept.limitSize = static_cast<uint32_t>(VykGetValueSize(definition->GetType()));
                for (int slot = 0; slot < VykPropertyInfo::kLimitCount; ++slot) {
                    const void* block = definition->GetLimitBlock(slot);
                    if (!block)
                        continue;
                    kept.limitSlots |= 1u << slot;
                    state->bytes.append(static_cast<const char*>(block), kept.limitSize);
                }
            }
        }
    } catch (...) {
        delete state;
        throw;
    }
    state->writeStamp = mWriteStamp;
    Lookups* lookups = UseLookups();
    TableIds* record =
        lookups ? static_cast<TableIds*>(std::malloc(sizeof(TableIds) + sizeof(state))) : nullptr;
    if (!record) {
        delete state;
        return;
    }
    record->table = &FilledState::kKey;
    record->count = 0;
    record->stamp = 0;
    record->fillingValid = false;
    std::memcpy(record->Ids(), &state, sizeof(state));
    record->next = lookups->tableIds;
    lookups->tableIds = record;
}

bool VykPropertyPage::HoldsFilledState() const
{
    using vyk_property_page_detail::SameHeldValue;
    const FilledState* state = FindFilledState();
    if (!state || mInstancedFrom || mInstancedPages.GetCount() != 0 || mNameIndexOpen != 0 ||
        static_cast<size_t>(mEntryCount) != state->items.size())
        return false;
    // Ids the family handed out beyond the noted ones went to instances'
    // own properties; once no other page counts with this one (none gone
    // independent keeps them), Park takes the count back to the noted one.
    if (mIdCounter->nextId != state->nextId && (mIdCounter->nextId < state->nextId || mIdCounter->refCount != 1))
        return false;
    const char* bytes = state->bytes.data();
    // Whether the node holds what the item noted.
    const auto holdsItem = [&](const VykPageEntryNode* node, const FilledState::Item& item) {
        const VykPageEntry& entry = node->entry;
        if (node->id != item.id || entry.parentId != item.parentId || !(entry.flags == item.flags) ||
            entry.definition != item.definition || entry.value != item.held || entry.holder)
            return false;
        if (!SameHeldValue(entry.value, item.copy))
            return false;
        const VykPropertyInfo* definition = entry.definition;
        if (!definition || definition->GetEditCount() == item.edits)
            return true;
        if (!(definition->GetLabel() == item.label) || definition->GetUserData() != item.userData ||
            definition->GetUserTag() != item.userTag || definition->GetEnumValues() != item.enumList ||
            definition->GetEnumCount() != item.enumCount)
            return false;
        const char* text = bytes + item.enumOffset;
        for (int i = 0; item.enumList && i < item.enumCount; ++i) {
            const char* now = definition->GetEnumValueAt(i);
            if (std::strcmp(now ? now : "", text) != 0)
                return false;
            text += std::strlen(text) + 1;
        }
        uint32_t slotsNow = 0;
        for (int slot = 0; slot < VykPropertyInfo::kLimitCount; ++slot)
            slotsNow |= (definition->GetLimitBlock(slot) != nullptr ? 1u : 0u) << slot;
        if (slotsNow != item.limitSlots)
            return false;
        const char* limits = bytes + item.limitOffset;
        for (int slot = 0; slotsNow != 0 && slot < VykPropertyInfo::kLimitCount; ++slot) {
            if (!((slotsNow >> slot) & 1u))
                continue;
            if (std::memcmp(definition->GetLimitBlock(slot), limits, item.limitSize) != 0)
                return false;
            limits += item.limitSize;
        }
        return true;
    };
    // Nothing but flag records and the definitions' parts changed since the
    // state was noted: each item's node is where it was, with its values.
    if (state->writeStamp == mWriteStamp) {
        for (const FilledState::Item& item : state->items) {
            const VykPageEntry& entry = item.node->entry;
            if (!(entry.flags == item.flags))
                return false;
            if (item.definition && item.definition->GetEditCount() != item.edits && !holdsItem(item.node, item))
                return false;
        }
        return true;
    }
    // Items are noted in id order, one per entry: with the direct index each
    // is found at its id, otherwise the entries are walked in order.
    if (mDense) {
        for (const FilledState::Item& item : state->items) {
            const VykPageEntryNode* node = FindNode(item.id);
            if (!node || !holdsItem(node, item))
                return false;
        }
        return true;
    }
    size_t index = 0;
    for (VykPageEntryNode* node = FirstNode(); node; node = static_cast<VykPageEntryNode*>(VykMapTree::Next(node))) {
        if (index >= state->items.size() || !holdsItem(node, state->items[index++]))
            return false;
    }
    return index == state->items.size();
}

bool VykPropertyPage::Park(VykPropertyPage*& slot, VykPropertyPage* page)
{
    if (slot || !page || !page->HoldsFilledState())
        return false;
    slot = page;
    // A kept page holds no connection holder to tell.
    page->mOwner = nullptr;
    // What a page filled anew would count on from.
    page->mIdCounter->nextId = page->FindFilledState()->nextId;
    return true;
}

VykPropertyPage* VykPropertyPage::TakeParked(VykPropertyPage*& slot)
{
    VykPropertyPage* page = slot;
    slot = nullptr;
    return page;
}

void VykPropertyPage::DropParked(VykPropertyPage*& slot)
{
    Destroy(TakeParked(slot));
}
