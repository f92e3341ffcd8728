#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykQueryBuiltIn.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykHash.h"
#include "vyksdk/foundation/VykRecycledBlocks.h"
#include "vyksdk/foundation/VykSlabBlocks.h"
#include "vyksdk/kernel/VykConcurrentReads.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykGraphStamp.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <cstring>
#include <new>

struct VykConnectionPoint::Chosen
{
    VykConnectionPoint* mPoint;
    int mIndex;
};

// The sub-points an operation touches, with their own list positions, in the
// order their events are sent (parents before their own sub-points). A point
// seldom has more than a few views: those few sit inline, so that making or
// removing a connection allocates nothing for them.
class VykConnectionPoint::ChosenList
{
public:
    ChosenList() = default;
    ChosenList(const ChosenList&) = delete;
    ChosenList& operator=(const ChosenList&) = delete;
    ~ChosenList()
    {
        if (mData != mInline)
            VykFree(mData);
    }

    void Add(const Chosen& chosen)
    {
        if (mCount == mCapacity)
            Grow();
        mData[mCount++] = chosen;
    }
    const Chosen* begin() const { return mData; }
    const Chosen* end() const { return mData + mCount; }

private:
    static constexpr int kInline = 4;

    void Grow()
    {
        const int capacity = mCapacity * 2;
        auto* data = static_cast<Chosen*>(
            VykMalloc(static_cast<size_t>(VykMultiplyChecked(static_cast<uint64_t>(capacity), sizeof(Chosen)))));
        std::memcpy(data, mData, static_cast<size_t>(mCount) * sizeof(Chosen));
        if (mData != mInline)
            VykFree(mData);
        mData = data;
        mCapacity = capacity;
    }

    Chosen mInline[kInline];
    Chosen* mData = mInline;
    int mCount = 0;
    int mCapacity = kInline;
};

namespace vyk_connection_point_detail {

using EntryList = VykConnectionEntries;

// The bytes of a list's block: its header, then capacity entries.
size_t EntryBlockBytes(size_t headerBytes, int capacity)
{
    return static_cast<size_t>(headerBytes +
                               VykMultiplyChecked(static_cast<uint64_t>(capacity), sizeof(VykConnectionEntry)));
}

// The capacity a full list grows to. A new list starts with the room's
// length: an object's root commonly has two destinations (its parent and its
// scene), which then take no block when the room is free.
int GrowCapacity(int capacity)
{
    constexpr int kFirst = VykConnectionEntries::kRoomLength;
    const int next = capacity < kFirst ? kFirst : VykArrayCore::NextCapacity(capacity, false);
    if (next < 0)
        throw std::bad_alloc();
    return next;
}

// The number of entries of view (a subsequence of full, in full's order) that
// correspond to full's entries before position. Both lists are read as they
// stand: closing their holes would cost more than the walk.
int ViewPosition(const EntryList& full, const EntryList& view, int position)
{
    const int viewCount = view.GetCount();
    if (position >= full.GetCount())
        return viewCount;
    EntryList::Cursor f(full);
    EntryList::Cursor v(view);
    int j = 0;
    for (int i = 0; i < position && j < viewCount; ++i, f.Next()) {
        if (*v == *f) {
            ++j;
            v.Next();
        }
    }
    return j;
}

// Position of point's entry of the given type in a long list (as
// FindTyped). Objects that go in the order they were listed find their
// entry first in the list: it is read before searching, since the search
// indexes the list, and every later removal then keeps the index.
__attribute__((noinline)) int EntryOfLong(const EntryList& list, const VykConnectionPoint* point, int32_t type)
{
    const VykConnectionEntry& first = list[0];
    if (first.mPoint == point && first.mType == type)
        return 0;
    return list.FindTyped(point, type);
}

// FindTyped on a peer's list; a short list is walked from its first entry anyway.
inline int EntryOf(const EntryList& list, const VykConnectionPoint* point, int32_t type)
{
    if (list.GetCount() >= EntryList::kIndexedLength)
        return EntryOfLong(list, point, type);
    return list.FindTyped(point, type);
}

int ClampPosition(int index, int count)
{
    return index < 0 || index > count ? count : index;
}

// Puts the entry at position (at most the count), appending without a call
// when the list has room.
void PutEntry(EntryList& list, EntryList::Room* room, int position, const VykConnectionEntry& entry)
{
    if (position == list.GetCount())
        list.Add(entry, room);
    else
        list.InsertAt(position, entry, room);
}

} // namespace vyk_connection_point_detail

// ---- Entry lists

// The index of a long list, in one block: an open-addressing table of
// {point, entries, slot} (linear probing; a point whose entries fell to 0
// keeps its place until the table is refilled), a bit per slot of the entry
// block telling the occupied ones, and a Fenwick tree of those bits that
// turns a slot into a position and back. The slot is kept for a point listed
// once; -1 when unknown.
struct VykConnectionEntries::Index
{
    struct Key
    {
        const VykConnectionPoint* point;
        int32_t count; // -1: a free key
        int32_t slot;
    };

    int32_t keyCapacity;  // a power of two
    int32_t keysUsed;     // keys holding a point
    int32_t slotCapacity; // the entry block's capacity
    int32_t treeStep;     // the highest power of two not above slotCapacity
    Key* keys;
    int32_t* tree;     // slotCapacity + 1, from 1
    uint64_t* occupied; // a bit per slot

    static Index* Create(int slotCapacity, int points)
    {
        int32_t keyCapacity = 64;
        while (keyCapacity < points * 2 && keyCapacity < (1 << 29))
            keyCapacity *= 2;
        const uint64_t words = (static_cast<uint64_t>(slotCapacity) + 63) / 64;
        const uint64_t bytes = sizeof(Index) +
                               VykMultiplyChecked(static_cast<uint64_t>(keyCapacity), sizeof(Key)) +
                               VykMultiplyChecked(words, sizeof(uint64_t)) +
                               VykMultiplyChecked(static_cast<uint64_t>(slotCapacity) + 1, sizeof(int32_t));
        Index* index = static_cast<Index*>(VykMalloc(static_cast<size_t>(bytes)));
        index->keyCapacity = keyCapacity;
        index->keysUsed = 0;
        index->slotCapacity = slotCapacity;
        index->treeStep = 1;
        while (index->treeStep * 2 <= slotCapacity)
            index->treeStep *= 2;
        index->keys = reinterpret_cast<Key*>(index + 1);
        index->occupied = reinterpret_cast<uint64_t*>(index->keys + keyCapacity);
        index->tree = reinterpret_cast<int32_t*>(index->occupied + words);
        return index;
    }

    // Refills the index from entries without holes at [head, head + count).
    void Fill(const VykConnectionEntry* slots, int head, int count)
    {
        for (int32_t i = 0; i < keyCapacity; ++i)
            keys[i] = Key{nullptr, -1, -1};
        keysUsed = 0;
        const int words = (slotCapacity + 63) / 64;
        std::memset(occupied, 0, static_cast<size_t>(words) * sizeof(uint64_t));
        std::memset(tree, 0, (static_cast<size_t>(slotCapacity) + 1) * sizeof(int32_t));
        for (int s = head; s < head + count; ++s) {
            Occupy(s);
            tree[s + 1] = 1;
            Key* key = Lookup(slots[s].mPoint);
            if (key->count < 0) {
                key->point = slots[s].mPoint;
                key->count = 0;
                ++keysUsed;
            }
            key->slot = key->count == 0 ? s : -1;
            ++key->count;
        }
        // Each node holds the bits of its range: built bottom-up in one pass.
        for (int32_t i = 1; i <= slotCapacity; ++i) {
            const int32_t parent = i + (i & -i);
            if (parent <= slotCapacity)
                tree[parent] += tree[i];
        }
    }

    // The key of point, or the free key where it would go.
    Key* Lookup(const VykConnectionPoint* point)
    {
        const uint64_t hash = VykHashMix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(point) >> 4));
        const uint32_t mask = static_cast<uint32_t>(keyCapacity - 1);
        for (uint32_t i = static_cast<uint32_t>(hash) & mask;; i = (i + 1) & mask) {
            Key* key = keys + i;
            if (key->count < 0 || key->point == point)
                return key;
        }
    }

    bool HasRoomForKey() const { return (keysUsed + 1) * 4 <= keyCapacity * 3; }

    // An entry for point now sits at slot (the key has room, see HasRoomForKey).
    void Insert(const VykConnectionPoint* point, int slot)
    {
        Key* key = Lookup(point);
        if (key->count < 0) {
            key->point = point;
            key->count = 0;
            ++keysUsed;
        }
        key->slot = key->count == 0 ? slot : -1;
        ++key->count;
        Occupy(slot);
        Add(slot, 1);
    }

    // The entry for point at slot is gone.
    void Remove(const VykConnectionPoint* point, int slot)
    {
        Key* key = Lookup(point);
        if (key->count > 0) {
            --key->count;
            key->slot = -1;
        }
        occupied[slot >> 6] &= ~(uint64_t{1} << (slot & 63));
        Add(slot, -1);
    }

    bool IsOccupied(int slot) const { return (occupied[slot >> 6] >> (slot & 63)) & 1; }
    void Occupy(int slot) { occupied[slot >> 6] |= uint64_t{1} << (slot & 63); }

    void Add(int slot, int32_t delta)
    {
        for (int32_t i = slot + 1; i <= slotCapacity; i += i & -i)
            tree[i] += delta;
    }

    // Occupied slots before slot.
    int Prefix(int slot) const
    {
        int sum = 0;
        for (int32_t i = slot; i > 0; i -= i & -i)
            sum += tree[i];
        return sum;
    }

    // The slot of the entry at position (0 for the first occupied slot).
    int Select(int position) const
    {
        int32_t at = 0;
        int32_t left = position + 1;
        for (int32_t step = treeStep; step > 0; step >>= 1) {
            if (at + step <= slotCapacity && tree[at + step] < left) {
                at += step;
                left -= tree[at];
            }
        }
        return at;
    }
};

void VykConnectionEntries::Cursor::Next()
{
    ++mSlot;
    if (mList.mBlock->holes > 0) {
        while (mSlot < mEnd && !mList.mBlock->GetIndex()->IsOccupied(mSlot))
            ++mSlot;
    }
}

int VykConnectionEntries::SelectSlot(int index) const
{
    return mBlock->GetIndex()->Select(index);
}

int VykConnectionEntries::PositionOf(int slot) const
{
    return mBlock->holes > 0 ? mBlock->GetIndex()->Prefix(slot) : slot - mBlock->head;
}

VykConnectionEntry* VykConnectionEntries::GetArray()
{
    if (!mBlock)
        return nullptr;
    if (mBlock->holes > 0)
        Compact();
    return mBlock->Slots() + mBlock->head;
}

const VykConnectionEntry* VykConnectionEntries::GetArray() const
{
    if (!mBlock)
        return nullptr;
    if (mBlock->holes > 0)
        Compact();
    return mBlock->Slots() + mBlock->head;
}

bool VykConnectionEntries::Indexed() const
{
    if (mBlock && mBlock->GetIndex())
        return true;
    if (GetCount() < kIndexedLength)
        return false;
    // Without an index there are no holes.
    Index* index = Index::Create(mBlock->capacity, mBlock->count);
    mBlock->SetIndex(index);
    index->Fill(mBlock->Slots(), mBlock->head, mBlock->count);
    return true;
}

void VykConnectionEntries::DropIndex() const
{
    Index* index = mBlock->GetIndex();
    if (!index)
        return;
    VykFree(index);
    mBlock->SetIndex(nullptr);
}

void VykConnectionEntries::RoomInIndexFor(const VykConnectionPoint* point)
{
    Index* index = mBlock ? mBlock->GetIndex() : nullptr;
    if (index && !index->HasRoomForKey() && index->Lookup(point)->count < 0)
        GrowIndex();
}

void VykConnectionEntries::GrowIndex()
{
    // A larger table, refilled from the entries with their holes closed.
    Compact();
    Index* larger = Index::Create(mBlock->capacity, mBlock->count + mBlock->count / 2 + 1);
    DropIndex();
    mBlock->SetIndex(larger);
    larger->Fill(mBlock->Slots(), mBlock->head, mBlock->count);
}

int VykConnectionEntries::InsertAt(int index, const VykConnectionEntry& item, Room* room)
{
    if (index < 0)
        return -1;
    // The item may be an entry of this list: copied before anything moves.
    const VykConnectionEntry copy = item;
    RoomInIndexFor(copy.mPoint);
    const int count = GetCount();
    const int position = index < count ? index : count;
    if (position == 0 && mBlock && mBlock->head > 0) {
        const int slot = --mBlock->head;
        mBlock->Slots()[slot] = copy;
        ++mBlock->count;
        if (Index* index = mBlock->GetIndex())
            index->Insert(copy.mPoint, slot);
        return 0;
    }
    // Anywhere but at the end, the entries are moved: no holes then.
    if (position < count && mBlock->holes > 0)
        Compact();
    if (!mBlock || mBlock->head + mBlock->count + mBlock->holes == mBlock->capacity) {
        if (mBlock && mBlock->head + mBlock->holes > 0)
            Compact();
        else
            Reserve(vyk_connection_point_detail::GrowCapacity(GetCapacity()), room);
    }
    if (position == count) {
        const int slot = mBlock->head + mBlock->count + mBlock->holes;
        mBlock->Slots()[slot] = copy;
        ++mBlock->count;
        if (Index* index = mBlock->GetIndex())
            index->Insert(copy.mPoint, slot);
        return position;
    }
    VykConnectionEntry* at = mBlock->Slots() + mBlock->head + position;
    std::memmove(at + 1, at, static_cast<size_t>(count - position) * sizeof(VykConnectionEntry));
    *at = copy;
    ++mBlock->count;
    // The entries behind moved: the index is made again when next needed.
    DropIndex();
    return position;
}

bool VykConnectionEntries::RemoveInside(int index)
{
    const int count = GetCount();
    if (index < 0 || index >= count)
        return false;
    Block* block = mBlock;
    // Only an index made by a search is used: a removal allocates nothing.
    Index* indexOfList = block->GetIndex();
    if (!indexOfList) {
        VykConnectionEntry* first = block->Slots() + block->head;
        if (index < count / 2) {
            std::memmove(first + 1, first, static_cast<size_t>(index) * sizeof(VykConnectionEntry));
            ++block->head;
        } else {
            std::memmove(first + index, first + index + 1,
                         static_cast<size_t>(count - index - 1) * sizeof(VykConnectionEntry));
        }
        if (--block->count == 0)
            block->head = 0;
        return true;
    }
    // Indexed: the entry's slot becomes a hole, unless it is the first or the
    // last, which go with the holes next to them.
    const int slot = SlotOf(index);
    const int last = block->head + block->count + block->holes - 1;
    indexOfList->Remove(block->Slots()[slot].mPoint, slot);
    --block->count;
    if (slot == block->head) {
        ++block->head;
        while (block->holes > 0 && !indexOfList->IsOccupied(block->head)) {
            ++block->head;
            --block->holes;
        }
    } else if (slot == last) {
        while (block->holes > 0 && !indexOfList->IsOccupied(block->head + block->count + block->holes - 1))
            --block->holes;
    } else {
        ++block->holes;
    }
    if (block->count == 0)
        block->head = 0;
    if (block->count < kIndexedLength / 2) {
        Compact();
        DropIndex();
    } else if (block->holes > block->count) {
        Compact();
    }
    return true;
}

// Reserve reallocates a block in place only when it is larger than a recycled
// one; such a block, and so the one it grows to, starts with the index word.
static_assert(sizeof(VykConnectionEntries::Room) + (VykConnectionEntries::kIndexedLength - 1 -
                                                    VykConnectionEntries::kRoomLength) * sizeof(VykConnectionEntry) <=
                  VykRecycledBlocks::kLargest,
              "a block too short to be indexed must be recycled, not reallocated");

size_t VykConnectionEntries::BlockBytes(int capacity)
{
    return (Block::CanIndex(capacity) ? sizeof(Index*) : 0) +
           vyk_connection_point_detail::EntryBlockBytes(sizeof(Block), capacity);
}

VykConnectionEntries::Block* VykConnectionEntries::BlockIn(void* bytes, int capacity)
{
    return reinterpret_cast<Block*>(static_cast<char*>(bytes) + (Block::CanIndex(capacity) ? sizeof(Index*) : 0));
}

void* VykConnectionEntries::BytesOf(Block* block)
{
    return reinterpret_cast<char*>(block) - (Block::CanIndex(block->capacity) ? sizeof(Index*) : 0);
}

void VykConnectionEntries::Reserve(int capacity, Room* room)
{
    if (capacity <= GetCapacity())
        return;
    // A list's first entries (no index yet) go to the shared room when it is free.
    if (!mBlock && capacity <= kRoomLength && TakeRoom(room))
        return;
    const size_t bytes = BlockBytes(capacity);
    const bool fresh = mBlock == nullptr;
    if (!fresh) {
        Compact();
        // The index follows the block's slots: made again when next needed.
        DropIndex();
    }
    const size_t oldBytes = fresh ? 0 : BlockBytes(mBlock->capacity);
    // Short lists come and go with connections: their blocks are recycled.
    if (oldBytes > VykRecycledBlocks::kLargest) {
        // A block this long can be indexed, as can the longer one: both
        // start with the index word.
        mBlock = BlockIn(VykRealloc(BytesOf(mBlock), bytes), capacity);
    } else {
        Block* grown = BlockIn(VykRecycledBlocks::Take(bytes), capacity);
        if (!fresh) {
            // Compacted above: the entries start the slots.
            std::memcpy(grown, mBlock,
                        sizeof(Block) + static_cast<size_t>(mBlock->count) * sizeof(VykConnectionEntry));
            if (InRoom(mBlock, room))
                room->header.capacity = 0;
            else
                VykRecycledBlocks::Give(BytesOf(mBlock), oldBytes);
        }
        mBlock = grown;
    }
    if (fresh) {
        mBlock->head = 0;
        mBlock->count = 0;
        mBlock->holes = 0;
    }
    mBlock->capacity = capacity;
    if (Block::CanIndex(capacity))
        mBlock->SetIndex(nullptr);
}

void VykConnectionEntries::ReserveOneSlow(Room* room)
{
    if (!mBlock || mBlock->count + mBlock->holes >= mBlock->capacity)
        Reserve(vyk_connection_point_detail::GrowCapacity(GetCapacity()), room);
    if (mBlock->GetIndex() && !mBlock->GetIndex()->HasRoomForKey())
        GrowIndex();
}

void VykConnectionEntries::FreeBlocks(Room* room)
{
    DropIndex();
    // The capacity passed the checked size when the block was made.
    if (InRoom(mBlock, room))
        room->header.capacity = 0;
    else
        VykRecycledBlocks::Give(BytesOf(mBlock), BlockBytes(mBlock->capacity));
    mBlock = nullptr;
}

void VykConnectionEntries::LeaveRoom(Room* room)
{
    // The room holds a short list: no index, no holes.
    Block* own = BlockIn(VykRecycledBlocks::Take(BlockBytes(kRoomLength)), kRoomLength);
    std::memcpy(own, mBlock, sizeof(Room));
    room->header.capacity = 0;
    mBlock = own;
}

void VykConnectionEntries::Swap(VykConnectionEntries& other, Room* room, Room* otherRoom)
{
    if (InRoom(mBlock, room))
        LeaveRoom(room);
    if (InRoom(other.mBlock, otherRoom))
        other.LeaveRoom(otherRoom);
    Block* block = mBlock;
    mBlock = other.mBlock;
    other.mBlock = block;
}

void VykConnectionEntries::Compact() const
{
    Block* block = mBlock;
    if (!block || (block->head == 0 && block->holes == 0))
        return;
    VykConnectionEntry* slots = block->Slots();
    if (block->holes == 0) {
        std::memmove(slots, slots + block->head, static_cast<size_t>(block->count) * sizeof(VykConnectionEntry));
    } else {
        const int end = block->head + block->count + block->holes;
        int to = 0;
        for (int s = block->head; s < end; ++s) {
            if (block->GetIndex()->IsOccupied(s))
                slots[to++] = slots[s];
        }
    }
    block->head = 0;
    block->holes = 0;
    if (Index* index = block->GetIndex())
        index->Fill(slots, 0, block->count);
}

int VykConnectionEntries::FindIndexed(const VykConnectionPoint* point, int* occurrences) const
{
    if (occurrences)
        *occurrences = -1;
    const int count = GetCount();
    if (count == 0)
        return -1;
    VykConnectionEntry* slots = mBlock->Slots();
    const int head = mBlock->head;
    if (!Indexed()) {
        for (int i = 0; i < count; ++i) {
            if (slots[head + i].mPoint == point)
                return i;
        }
        return -1;
    }
    Index* index = mBlock->GetIndex();
    Index::Key* key = index->Lookup(point);
    const int listed = key->count < 0 ? 0 : key->count;
    if (occurrences)
        *occurrences = listed;
    if (listed == 0)
        return -1;
    const int end = head + count + mBlock->holes;
    if (listed == 1 && key->slot < 0) {
        // The only entry for point: met from either end it is the first.
        for (int low = head, high = end - 1; low <= high; ++low, --high) {
            if (slots[high].mPoint == point && index->IsOccupied(high)) {
                key->slot = high;
                break;
            }
            if (slots[low].mPoint == point && index->IsOccupied(low)) {
                key->slot = low;
                break;
            }
        }
    }
    if (listed == 1 && key->slot >= 0)
        return PositionOf(key->slot);
    for (int s = head, position = 0; s < end; ++s) {
        if (!index->IsOccupied(s))
            continue;
        if (slots[s].mPoint == point)
            return position;
        ++position;
    }
    return -1;
}

int VykConnectionEntries::FindTypedIndexed(const VykConnectionPoint* point, int32_t type) const
{
    int occurrences = -1;
    const int first = FindIndexed(point, &occurrences);
    if (first < 0 || occurrences == 1)
        return first;
    const int count = GetCount();
    for (int i = first; i < count; ++i) {
        const VykConnectionEntry& entry = (*this)[i];
        if (entry.mPoint == point && entry.mType == type)
            return i;
    }
    return first;
}

int VykConnectionEntries::CountOf(const VykConnectionPoint* point) const
{
    if (!mBlock || !Indexed())
        return -1;
    const int listed = mBlock->GetIndex()->Lookup(point)->count;
    return listed < 0 ? 0 : listed;
}

// ---------------------------------------------------------------- life

void* VykConnectionPoint::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykConnectionPoint::operator delete(void* block)
{
    VykFree(block);
}

VykConnectionPoint::~VykConnectionPoint()
{
    mFlags |= kDestroying;
    if (!IsSubPoint() && (GetSrcCount() > 0 || GetDstCount() > 0) && !DisconnectGoingQuietly())
        DisconnectEverything();
    if (!mTies)
        return;
    if (mTies->children.GetCount() > 0)
        DestroyOwnedChildren();
    DetachFromParent();
    if (mTies->filter)
        mTies->filter->Release();
    delete mTies;
    mTies = nullptr;
}

VykConnectionPoint::Ties& VykConnectionPoint::MakeTies()
{
    if (!mTies)
        mTies = new Ties();
    return *mTies;
}

void VykConnectionPoint::SetParentLink(VykConnectionPoint* parent)
{
    if (parent || mTies)
        MakeTies().parent = parent;
}

void VykConnectionPoint::SetFilterLink(VykQuery* filter)
{
    if (filter || mTies)
        MakeTies().filter = filter;
}

void VykConnectionPoint::Destroy()
{
    if (mHeld) {
        // A holder's point lives inside the holder, which frees it: only the
        // connections and sub-points go here.
        DisconnectAll();
        return;
    }
    mFlags |= kDestroying;
    delete this;
}

void VykConnectionPoint::DisconnectAll()
{
    if (!IsSubPoint() && !DisconnectGoingQuietly())
        DisconnectEverything();
    DestroyOwnedChildren();
}

void VykConnectionPoint::WipeConnections()
{
    VykGraphStamp::Advance();
    mConnections.Clear();
    DestroyOwnedChildren();
}

void VykConnectionPoint::DestroyOwnedChildren()
{
    for (int count = ViewCount(); count > 0; count = ViewCount()) {
        VykConnectionPoint* child = mTies->children[count - 1];
        mTies->children.RemoveLast();
        DestroyChild(child);
    }
}

void VykConnectionPoint::DestroyChild(VykConnectionPoint* child)
{
    // The child has already left this point's list of sub-points.
    child->SetParentLink(nullptr);
    if (child->mFlags & kOwnedByParent) {
        child->mFlags |= kDestroying;
        delete child;
        return;
    }
    // A view that is not ours to delete loses its parent and its stale lists.
    if (child->IsSubPoint()) {
        child->mConnections.Clear();
    }
}

void VykConnectionPoint::DetachFromParent()
{
    if (!mTies)
        return;
    if (IsSubPoint() && mTies->parent)
        mTies->parent->mTies->children.RemoveIt(this);
    mTies->parent = nullptr;
}

// Removes every connection without acceptance tests, so that no peer keeps an
// entry for a point that goes away.
void VykConnectionPoint::DisconnectEverything()
{
    for (int i = GetSrcCount() - 1; i >= 0; --i) {
        if (i >= GetSrcCount()) {
            i = GetSrcCount();
            continue;
        }
        const VykConnectionEntry entry = mConnections.mSources[i];
        const int a = (entry.mType & kOneSidedType) ? -1 : vyk_connection_point_detail::EntryOf(entry.mPoint->List(false), this, entry.mType);
        RemoveConnection(entry.mPoint, a, this, i);
    }
    for (int i = GetDstCount() - 1; i >= 0; --i) {
        if (i >= GetDstCount()) {
            i = GetDstCount();
            continue;
        }
        const VykConnectionEntry entry = mConnections.mDestinations[i];
        const int b = vyk_connection_point_detail::EntryOf(entry.mPoint->List(true), this, entry.mType);
        RemoveConnection(this, i, entry.mPoint, b);
    }
}

bool VykConnectionPoint::QuietEnd(const VykConnectionPoint* point)
{
    return point->mPlain && !point->GetParent() && !point->IsSubPoint() &&
           (point->ViewCount() == 0 || point->ViewsAreQuiet());
}

bool VykConnectionPoint::DisconnectQuietlyChecked()
{
    if (!QuietEnd(this))
        return false;
    // Each peer is tested where it is met, last first, and loses its entry
    // at once, as the removal one connection at a time would take it (its
    // views with it): a peer is read once, which counts when thousands of
    // them go. A peer that would hear of it stops the walk; the entries not
    // yet taken are then left to DisconnectEverything, whose notices the
    // ones taken already would have reached no one either.
    VykGraphStamp::Advance();
    auto leaveQuietPeers = [this](bool sources) {
        VykConnectionEntries& list = List(sources);
        int left = list.GetCount();
        for (; left > 0; --left) {
            const VykConnectionEntry entry = list[left - 1];
            if (!QuietEnd(entry.mPoint))
                break;
            if (sources && (entry.mType & kOneSidedType))
                continue;
            const int at = vyk_connection_point_detail::EntryOf(entry.mPoint->List(!sources), this, entry.mType);
            if (at < 0)
                continue;
            if (sources)
                RemoveConnection(entry.mPoint, at, this, -1);
            else
                RemoveConnection(this, -1, entry.mPoint, at);
        }
        return left;
    };
    const int srcLeft = leaveQuietPeers(true);
    const int dstLeft = srcLeft > 0 ? GetDstCount() : leaveQuietPeers(false);
    if (srcLeft > 0 || dstLeft > 0) {
        // The entries taken leave this point's lists and views as they
        // would have left them one by one.
        auto dropTail = [this](bool sources, int left) {
            VykConnectionEntries& list = List(sources);
            for (int i = list.GetCount() - 1; i >= left; --i) {
                ChosenList views;
                if (ViewCount() > 0)
                    CollectRemove(sources, i, views);
                for (const Chosen& c : views)
                    c.mPoint->List(sources).RemoveAt(c.mIndex);
                list.RemoveAt(i);
            }
        };
        dropTail(true, srcLeft);
        dropTail(false, dstLeft);
        return false;
    }
    mConnections.Clear();
    // The views list what this point listed: they are emptied too, and
    // their owner destroys them next.
    for (VykConnectionPoint* child : Views()) {
        child->mConnections.Clear();
    }
    return true;
}

// ---------------------------------------------------------------- virtual slots

bool VykConnectionPoint::OnDisconnected(VykConnectionPoint* counterpart, VykConnectionPoint* point)
{
    VykConnectionPoint* parent = GetParent();
    return parent ? parent->OnDisconnected(counterpart, point) : false;
}

bool VykConnectionPoint::OnEvent(int32_t code, VykConnectionPoint* point, int index, VykConnectionPoint* counterpart,
                                 int32_t type, VykConnectionPoint* replacement)
{
    VykConnectionPoint* parent = GetParent();
    if (!parent || (mFlags & kOwnedByParent))
        return true;
    return parent->OnEvent(code, point, index, counterpart, type, replacement);
}

void VykConnectionPoint::OnChanged(VykConnectionPoint* point)
{
    if (VykConnectionPoint* parent = GetParent())
        parent->OnChanged(point);
}

bool VykConnectionPoint::SetParent(VykConnectionPoint* newParent)
{
    if (newParent == GetParent())
        return false;
    // A parent chain that loops would make every redirect endless.
    for (const VykConnectionPoint* p = newParent; p; p = p->GetParent()) {
        if (p == this)
            return false;
    }
    DetachFromParent();
    if (!newParent)
        return true;
    if (IsSubPoint())
        newParent->MakeTies().children.Add(this);
    SetParentLink(newParent);
    if (IsSubPoint())
        newParent->FillSubPoint(this);
    return true;
}

// ---------------------------------------------------------------- queries

VykConnectionFilter* VykConnectionPoint::GetFilter() const
{
    return Filter();
}

VykConnectionPoint* VykConnectionPoint::GetSrc(int index) const
{
    if (index < 0 || index >= GetSrcCount())
        return nullptr;
    return mConnections.mSources[index].mPoint;
}

VykConnectionPoint* VykConnectionPoint::GetDst(int index) const
{
    if (index < 0 || index >= GetDstCount())
        return nullptr;
    return mConnections.mDestinations[index].mPoint;
}

int32_t VykConnectionPoint::GetSrcType(int index) const
{
    if (index < 0 || index >= GetSrcCount())
        return 0;
    return mConnections.mSources[index].mType;
}

int32_t VykConnectionPoint::GetDstType(int index) const
{
    if (index < 0 || index >= GetDstCount())
        return 0;
    return mConnections.mDestinations[index].mType;
}

int VykConnectionPoint::FindSrc(const VykConnectionPoint* point) const
{
    return FindIn(true, point);
}

int VykConnectionPoint::FindDst(const VykConnectionPoint* point) const
{
    return FindIn(false, point);
}

bool VykConnectionPoint::AcceptsSource(const VykConnectionPoint* source) const
{
    return (mFlags & kAcceptsSources) && (!Filter() || Filter()->Accepts(source));
}

bool VykConnectionPoint::AcceptsDestination(const VykConnectionPoint* destination) const
{
    return (mFlags & kAcceptsDestinations) && (!Filter() || Filter()->Accepts(destination));
}

bool VykConnectionPoint::FilterAccepts(const VykConnectionPoint* counterpart, int32_t type) const
{
    return mTies->filter->Accepts(counterpart, type);
}

bool VykConnectionPoint::TellOnward(int32_t code, VykConnectionPoint* point, int index,
                                    VykConnectionPoint* counterpart, int32_t type, VykConnectionPoint* replacement)
{
    return mPlain ? VykConnectionPoint::OnEvent(code, point, index, counterpart, type, replacement)
                  : OnEvent(code, point, index, counterpart, type, replacement);
}

VykConnectionPoint* VykConnectionPoint::Top(VykConnectionPoint* point)
{
    while (point && point->IsSubPoint())
        point = point->GetParent();
    return point;
}

int VykConnectionPoint::IndexInParent(bool sources, int index) const
{
    const VykConnectionEntries& mine = List(sources);
    const VykConnectionPoint* parent = GetParent();
    if (!parent || index < 0 || index >= mine.GetCount())
        return -1;
    const VykConnectionEntries& full = parent->List(sources);
    const int count = full.GetCount();
    VykConnectionEntries::Cursor f(full);
    VykConnectionEntries::Cursor m(mine);
    int j = 0;
    for (int i = 0; i < count; ++i, f.Next()) {
        if (*f == *m) {
            if (j == index)
                return i;
            ++j;
            m.Next();
        }
    }
    return -1;
}

// ---------------------------------------------------------------- connecting

bool VykConnectionPoint::ConnectCore(VykConnectionPoint* src, VykConnectionPoint* srcPos, int srcIndex,
                                     VykConnectionPoint* dst, VykConnectionPoint* dstPos, int dstIndex, int32_t type,
                                     Placed* placed)
{
    // The common connection, appended at both ends of two points that
    // accept it without asking anyone (no filter, no parent to tell or to
    // redirect to): nothing but the two lists changes, and the views the
    // destination made here with built-in criteria.
    const bool plainSource = src && dst && src != dst && !srcPos && !dstPos && srcIndex < 0 && dstIndex < 0 &&
                             !(type & kOneSidedType) && src->ViewCount() == 0 &&
                             src->AppendsQuietly(kAcceptsDestinations);
    if (plainSource && AppendToLeafViews(src, dst, type, placed))
        return true;
    return ConnectTested(src, srcPos, srcIndex, dst, dstPos, dstIndex, type, placed);
}

bool VykConnectionPoint::AppendToLeafViews(VykConnectionPoint* src, VykConnectionPoint* dst, int32_t type,
                                           Placed* placed)
{
    // A scene's root keeps a few views for its member queries; a point
    // with more goes the general way.
    constexpr int kMostViews = 8;
    const int count = dst->ViewCount();
    if (count > kMostViews || !dst->mPlain || dst->GetParent() || dst->Filter() ||
        (dst->mFlags & (kAcceptsSources | kOneSided | kSubPoint)) != kAcceptsSources)
        return false;
    for (int i = 0; i < count; ++i) {
        const VykConnectionPoint* child = dst->ViewAt(i);
        if (!child->mPlain || (child->mFlags & (kSubPoint | kOwnedByParent)) != (kSubPoint | kOwnedByParent) ||
            child->ViewCount() > 0 || !VykIsBuiltInThroughout(child->Filter()))
            return false;
    }
    // The views that take the source, chosen as the general way chooses
    // them (such a view accepts without being asked; its filter decides,
    // running no caller code that could add views or connections meanwhile).
    VykConnectionPoint* taking[kMostViews];
    int taken = 0;
    VykQuerySubject subject(src);
    for (int i = 0; i < count; ++i) {
        VykConnectionPoint* child = dst->ViewAt(i);
        if ((child->mFlags & kAcceptsSources) && (!child->Filter() || child->Filter()->Passes(subject)))
            taking[taken++] = child;
    }
    // Room everywhere first, so that the lists change together or not at all.
    VykConnectionEntries& dstSources = dst->mConnections.mSources;
    VykConnectionEntries& srcDestinations = src->mConnections.mDestinations;
    dstSources.ReserveOne(&dst->mConnections.mRoom);
    srcDestinations.ReserveOne(&src->mConnections.mRoom);
    for (int i = 0; i < taken; ++i)
        taking[i]->mConnections.mSources.ReserveOne(&taking[i]->mConnections.mRoom);
    VykGraphStamp::Advance();
    const int b = dstSources.Add(VykConnectionEntry{src, type}, &dst->mConnections.mRoom);
    const int a = srcDestinations.Add(VykConnectionEntry{dst, type}, &src->mConnections.mRoom);
    for (int i = 0; i < taken; ++i)
        taking[i]->mConnections.mSources.Add(VykConnectionEntry{src, type}, &taking[i]->mConnections.mRoom);
    if (placed)
        *placed = Placed{src, a, dst, b};
    return true;
}

bool VykConnectionPoint::ConnectTested(VykConnectionPoint* src, VykConnectionPoint* srcPos, int srcIndex,
                                       VykConnectionPoint* dst, VykConnectionPoint* dstPos, int dstIndex,
                                       int32_t type, Placed* placed)
{
    using namespace vyk_connection_point_detail;
    // Appended at both ends without tests or notices when both points
    // accept it without asking anyone, their views telling no one either.
    const bool quiet = src && dst && src != dst && !srcPos && !dstPos && srcIndex < 0 && dstIndex < 0 &&
                       !(type & kOneSidedType) && src->AppendsQuietly(kAcceptsDestinations) &&
                       dst->AppendsQuietly(kAcceptsSources | kOneSided, kAcceptsSources);
    if (!quiet) {
        // Tests at every level, then redirect sub-points to their parents.
        for (;;) {
            if (!src || !dst || src == dst)
                return false;
            if (dst->mFlags & kOneSided)
                type |= kOneSidedType;
            if (!dst->RequestSource(src, type))
                return false;
            if (!(type & kOneSidedType) && !src->RequestDestination(dst, type))
                return false;
            const bool srcUp = src->IsSubPoint();
            const bool dstUp = dst->IsSubPoint();
            if (!srcUp && !dstUp)
                break;
            if (srcUp) {
                if (!srcPos)
                    srcIndex = src->IndexInParent(false, srcIndex);
                src = src->GetParent();
            }
            if (dstUp) {
                if (!dstPos)
                    dstIndex = dst->IndexInParent(true, dstIndex);
                dst = dst->GetParent();
            }
        }
    }

    const bool oneSided = (type & kOneSidedType) != 0;
    EntryList& dstSources = dst->mConnections.mSources;
    EntryList& srcDestinations = src->mConnections.mDestinations;
    const int b = quiet ? dstSources.GetCount()
                        : ClampPosition(dstPos ? dst->FindSrc(dstPos) : dstIndex, dstSources.GetCount());
    const int a = oneSided ? -1
                  : quiet  ? srcDestinations.GetCount()
                           : ClampPosition(srcPos ? src->FindDst(srcPos) : srcIndex, srcDestinations.GetCount());

    if (!quiet) {
        dst->Tell(kBeforeAddSource, dst, -1, src, type, nullptr);
        if (!oneSided)
            src->Tell(kBeforeAddDestination, src, -1, dst, type, nullptr);
    }

    ChosenList dstSubs;
    ChosenList srcSubs;
    if (dst->ViewCount() > 0) {
        VykQuerySubject subject(src);
        dst->CollectInsert(true, b, src, subject, type, dstSubs);
    }
    if (!oneSided && src->ViewCount() > 0) {
        VykQuerySubject subject(dst);
        src->CollectInsert(false, a, dst, subject, type, srcSubs);
    }
    for (const Chosen& c : dstSubs)
        c.mPoint->Tell(kBeforeAddSource, c.mPoint, -1, src, type, nullptr);
    for (const Chosen& c : srcSubs)
        c.mPoint->Tell(kBeforeAddDestination, c.mPoint, -1, dst, type, nullptr);

    // Make room everywhere first, so that the lists change together or not at all.
    dstSources.ReserveOne(&dst->mConnections.mRoom);
    if (!oneSided)
        srcDestinations.ReserveOne(&src->mConnections.mRoom);
    for (const Chosen& c : dstSubs)
        c.mPoint->mConnections.mSources.ReserveOne(&c.mPoint->mConnections.mRoom);
    for (const Chosen& c : srcSubs)
        c.mPoint->mConnections.mDestinations.ReserveOne(&c.mPoint->mConnections.mRoom);

    VykGraphStamp::Advance();
    PutEntry(dstSources, &dst->mConnections.mRoom, b, VykConnectionEntry{src, type});
    if (!oneSided)
        PutEntry(srcDestinations, &src->mConnections.mRoom, a, VykConnectionEntry{dst, type});
    for (const Chosen& c : dstSubs)
        PutEntry(c.mPoint->mConnections.mSources, &c.mPoint->mConnections.mRoom, c.mIndex, VykConnectionEntry{src, type});
    for (const Chosen& c : srcSubs)
        PutEntry(c.mPoint->mConnections.mDestinations, &c.mPoint->mConnections.mRoom, c.mIndex, VykConnectionEntry{dst, type});

    if (!quiet) {
        dst->Tell(kAddedSource, dst, b, src, type, nullptr);
        if (!oneSided)
            src->Tell(kAddedDestination, src, a, dst, type, nullptr);
    }
    for (const Chosen& c : dstSubs)
        c.mPoint->Tell(kAddedSource, c.mPoint, c.mIndex, src, type, nullptr);
    for (const Chosen& c : srcSubs)
        c.mPoint->Tell(kAddedDestination, c.mPoint, c.mIndex, dst, type, nullptr);

    if (placed)
        *placed = Placed{src, a, dst, b};
    return true;
}

bool VykConnectionPoint::ViewsAreQuiet() const
{
    for (const VykConnectionPoint* child : Views()) {
        if (!child->mPlain || (child->mFlags & (kSubPoint | kOwnedByParent)) != (kSubPoint | kOwnedByParent) ||
            (child->ViewCount() > 0 && !child->ViewsAreQuiet()))
            return false;
    }
    return true;
}

// Chooses the sub-points (and their own sub-points) that take a new entry for
// counterpart at position of this point's list.
void VykConnectionPoint::CollectInsert(bool sources, int position, VykConnectionPoint* counterpart,
                                       VykQuerySubject& subject, int32_t type, ChosenList& chosen)
{
    const int count = ViewCount();
    for (int i = 0; i < count; ++i) {
        VykConnectionPoint* child = ViewAt(i);
        if (!(child->mFlags & (sources ? kAcceptsSources : kAcceptsDestinations)))
            continue;
        if (child->Filter() && !child->Filter()->Passes(subject))
            continue;
        if (!child->Tell(sources ? kRequestSource : kRequestDestination, child, -1, counterpart, type, nullptr))
            continue;
        const int index = vyk_connection_point_detail::ViewPosition(List(sources), child->List(sources), position);
        chosen.Add(Chosen{child, index});
        child->CollectInsert(sources, index, counterpart, subject, type, chosen);
    }
}

bool VykConnectionPoint::Connect(VykConnectionPoint* src, VykConnectionPoint* srcPos, VykConnectionPoint* dst,
                                 VykConnectionPoint* dstPos, int32_t type)
{
    return ConnectCore(src, srcPos, -1, dst, dstPos, -1, type, nullptr);
}

bool VykConnectionPoint::ConnectAt(VykConnectionPoint* src, int srcIndex, VykConnectionPoint* dst, int dstIndex,
                                   int32_t type)
{
    return ConnectCore(src, nullptr, srcIndex, dst, nullptr, dstIndex, type, nullptr);
}

bool VykConnectionPoint::ConnectSrc(VykConnectionPoint* source, int32_t type)
{
    return ConnectCore(source, nullptr, -1, this, nullptr, -1, type, nullptr);
}

bool VykConnectionPoint::ConnectDst(VykConnectionPoint* destination, int32_t type)
{
    return ConnectCore(this, nullptr, -1, destination, nullptr, -1, type, nullptr);
}

bool VykConnectionPoint::ConnectSrcAt(int index, VykConnectionPoint* source, int32_t type)
{
    return ConnectCore(source, nullptr, -1, this, nullptr, index, type, nullptr);
}

bool VykConnectionPoint::ConnectDstAt(int index, VykConnectionPoint* destination, int32_t type)
{
    return ConnectCore(this, nullptr, index, destination, nullptr, -1, type, nullptr);
}

// ---------------------------------------------------------------- disconnecting

// Chooses the sub-points (and theirs) that list this point's entry at position.
void VykConnectionPoint::CollectRemove(bool sources, int position, ChosenList& chosen)
{
    const VykConnectionEntries& mine = List(sources);
    // A copy: finding the views' entries may close the holes of this list.
    const VykConnectionEntry entry = mine[position];
    const int count = ViewCount();
    // A point listed once here is listed at most once in a view, so its
    // view entry is found by the point alone.
    const int listed = count > 0 ? mine.CountOf(entry.mPoint) : -1;
    for (int i = 0; i < count; ++i) {
        VykConnectionPoint* child = ViewAt(i);
        const VykConnectionEntries& view = child->List(sources);
        const int index = listed == 1 ? child->FindIn(sources, entry.mPoint)
                                      : vyk_connection_point_detail::ViewPosition(mine, view, position);
        if (index < 0 || index >= view.GetCount() || !(view[index] == entry))
            continue;
        chosen.Add(Chosen{child, index});
        child->CollectRemove(sources, index, chosen);
    }
}

// Removes the connection whose entries sit at srcIndex in src's destination
// list and dstIndex in dst's source list (-1: that end does not list it).
void VykConnectionPoint::RemoveConnection(VykConnectionPoint* src, int srcIndex, VykConnectionPoint* dst,
                                          int dstIndex)
{
    const bool atDst = dstIndex >= 0;
    const bool atSrc = srcIndex >= 0;
    // Holders' points without parent, the usual ends, pass every notice
    // below to no one: without views at an end that lists the connection,
    // only the entries go.
    if (EndIsAlone(src, atSrc) && EndIsAlone(dst, atDst)) {
        VykGraphStamp::Advance();
        if (atDst)
            dst->mConnections.mSources.RemoveAt(dstIndex);
        if (atSrc)
            src->mConnections.mDestinations.RemoveAt(srcIndex);
        return;
    }
    const int32_t dstType = atDst ? dst->mConnections.mSources[dstIndex].mType : 0;
    const int32_t srcType = atSrc ? src->mConnections.mDestinations[srcIndex].mType : 0;

    ChosenList dstSubs;
    ChosenList srcSubs;
    if (atDst && dst->ViewCount() > 0)
        dst->CollectRemove(true, dstIndex, dstSubs);
    if (atSrc && src->ViewCount() > 0)
        src->CollectRemove(false, srcIndex, srcSubs);

    if (atDst)
        dst->Tell(kBeforeRemoveSource, dst, dstIndex, src, dstType, nullptr);
    if (atSrc)
        src->Tell(kBeforeRemoveDestination, src, srcIndex, dst, srcType, nullptr);
    for (const Chosen& c : dstSubs)
        c.mPoint->Tell(kBeforeRemoveSource, c.mPoint, c.mIndex, src, dstType, nullptr);
    for (const Chosen& c : srcSubs)
        c.mPoint->Tell(kBeforeRemoveDestination, c.mPoint, c.mIndex, dst, srcType, nullptr);

    VykGraphStamp::Advance();
    if (atDst)
        dst->mConnections.mSources.RemoveAt(dstIndex);
    if (atSrc)
        src->mConnections.mDestinations.RemoveAt(srcIndex);
    for (const Chosen& c : dstSubs)
        c.mPoint->mConnections.mSources.RemoveAt(c.mIndex);
    for (const Chosen& c : srcSubs)
        c.mPoint->mConnections.mDestinations.RemoveAt(c.mIndex);

    if (atDst)
        dst->Tell(kRemovedSource, dst, dstIndex, src, dstType, nullptr);
    if (atSrc)
        src->Tell(kRemovedDestination, src, srcIndex, dst, srcType, nullptr);
    for (const Chosen& c : dstSubs)
        c.mPoint->Tell(kRemovedSource, c.mPoint, c.mIndex, src, dstType, nullptr);
    for (const Chosen& c : srcSubs)
        c.mPoint->Tell(kRemovedDestination, c.mPoint, c.mIndex, dst, srcType, nullptr);

    if (!src->TellDisconnected(dst, src)) {
        dst->TellChanged(dst);
        src->TellChanged(src);
    }
}

namespace vyk_connection_point_detail {

// Whether the connection src -> dst (both top-level) may be removed: the flags
// and each end's filter.
bool MayRemove(const VykConnectionPoint* src, const VykConnectionPoint* dst)
{
    if (!(dst->GetFlags() & VykConnectionPoint::kAcceptsSources) ||
        !(src->GetFlags() & VykConnectionPoint::kAcceptsDestinations))
        return false;
    if (dst->GetFilter() && !dst->GetFilter()->Accepts(src))
        return false;
    return !src->GetFilter() || src->GetFilter()->Accepts(dst);
}

} // namespace vyk_connection_point_detail

bool VykConnectionPoint::Disconnect(VykConnectionPoint* src, VykConnectionPoint* dst)
{
    src = Top(src);
    dst = Top(dst);
    if (!src || !dst || src == dst || !vyk_connection_point_detail::MayRemove(src, dst))
        return false;
    const int b = dst->FindSrc(src);
    int a = src->FindDst(dst);
    // A one-sided connection is listed only at the destination.
    if (b >= 0 && (dst->mConnections.mSources[b].mType & kOneSidedType))
        a = -1;
    if (a < 0 && b < 0)
        return false;
    RemoveConnection(src, a, dst, b);
    return true;
}

bool VykConnectionPoint::DisconnectSrc(VykConnectionPoint* source)
{
    return Disconnect(source, this);
}

bool VykConnectionPoint::DisconnectDst(VykConnectionPoint* destination)
{
    return Disconnect(this, destination);
}

bool VykConnectionPoint::DisconnectSrcAt(int index)
{
    VykConnectionPoint* source = GetSrc(index);
    return source && Disconnect(source, this);
}

bool VykConnectionPoint::DisconnectDstAt(int index)
{
    VykConnectionPoint* destination = GetDst(index);
    return destination && Disconnect(this, destination);
}

bool VykConnectionPoint::DisconnectAllSrc()
{
    bool all = true;
    for (int i = GetSrcCount() - 1; i >= 0; --i) {
        if (i >= GetSrcCount()) {
            i = GetSrcCount();
            continue;
        }
        if (!Disconnect(GetSrc(i), this))
            all = false;
    }
    return all;
}

bool VykConnectionPoint::DisconnectAllDst()
{
    bool all = true;
    for (int i = GetDstCount() - 1; i >= 0; --i) {
        if (i >= GetDstCount()) {
            i = GetDstCount();
            continue;
        }
        if (!Disconnect(this, GetDst(i)))
            all = false;
    }
    return all;
}

// ---------------------------------------------------------------- replacing

void VykConnectionPoint::SendToTree(int32_t code, int index, VykConnectionPoint* counterpart, int32_t type,
                                    VykConnectionPoint* replacement)
{
    OnEvent(code, this, index, counterpart, type, replacement);
    const int count = ViewCount();
    for (int i = 0; i < count && i < ViewCount(); ++i)
        ViewAt(i)->SendToTree(code, -1, counterpart, type, replacement);
}

// Replaces the connection listed at oldIndex of fixed's destination list
// (fixedIsSource) or source list by one between fixed and replacement, at the
// same place of fixed's list. The new connection is made first and the old one
// removed only once it stands, so a refusal leaves everything as it was.
bool VykConnectionPoint::ReplaceCore(VykConnectionPoint* fixed, bool fixedIsSource, int oldIndex,
                                     VykConnectionPoint* replacement, int replacementIndex)
{
    const VykConnectionEntry old = fixed->List(!fixedIsSource)[oldIndex];
    VykConnectionPoint* oldSrc = fixedIsSource ? fixed : old.mPoint;
    VykConnectionPoint* oldDst = fixedIsSource ? old.mPoint : fixed;

    // The old connection's entries at the top level.
    int topIndex = oldIndex;
    VykConnectionPoint* topFixed = fixed;
    while (topFixed->IsSubPoint() && topFixed->GetParent()) {
        topIndex = topFixed->IndexInParent(!fixedIsSource, topIndex);
        topFixed = topFixed->GetParent();
    }
    VykConnectionPoint* topSrc = Top(oldSrc);
    VykConnectionPoint* topDst = Top(oldDst);
    if (!topSrc || !topDst || topIndex < 0 || !vyk_connection_point_detail::MayRemove(topSrc, topDst))
        return false;
    const bool oldOneSided = (old.mType & kOneSidedType) != 0;
    int a = -1;
    int b = -1;
    if (fixedIsSource) {
        a = topIndex;
        b = topDst->List(true).FindTyped(topSrc, old.mType);
    } else {
        b = topIndex;
        a = oldOneSided ? -1 : topSrc->List(false).FindTyped(topDst, old.mType);
    }

    const int peerIndex = fixedIsSource ? oldDst->FindSrc(topSrc) : oldSrc->FindDst(topDst);
    oldDst->SendToTree(kBeforeReplaceDestinationSide, fixedIsSource ? peerIndex : oldIndex, oldSrc, old.mType,
                       replacement);
    oldSrc->SendToTree(kBeforeReplaceSourceSide, fixedIsSource ? oldIndex : peerIndex, oldDst, old.mType,
                       replacement);

    Placed made{nullptr, -1, nullptr, -1};
    const bool connected =
        fixedIsSource
            ? ConnectCore(fixed, nullptr, oldIndex, replacement, nullptr, replacementIndex, 0, &made)
            : ConnectCore(replacement, nullptr, replacementIndex, fixed, nullptr, oldIndex, 0, &made);
    if (connected) {
        // The new entries may have been inserted before the old ones.
        if (a >= 0 && made.src == topSrc && made.srcIndex >= 0 && made.srcIndex <= a)
            ++a;
        if (b >= 0 && made.dst == topDst && made.dstIndex >= 0 && made.dstIndex <= b)
            ++b;
        if (a >= 0 || b >= 0)
            RemoveConnection(topSrc, a, topDst, b);
    }

    oldDst->SendToTree(kReplacedDestinationSide, -1, oldSrc, old.mType, replacement);
    oldSrc->SendToTree(kReplacedSourceSide, -1, oldDst, old.mType, replacement);
    if (connected) {
        fixed->OnChanged(fixed);
        replacement->OnChanged(replacement);
    }
    return connected;
}

bool VykConnectionPoint::ReplaceDst(VykConnectionPoint* src, VykConnectionPoint* oldDst, VykConnectionPoint* newDst,
                                    int newDstIndex)
{
    const int index = src ? src->FindDst(oldDst) : -1;
    if (index < 0)
        return false;
    return ReplaceCore(src, true, index, newDst, newDstIndex);
}

bool VykConnectionPoint::ReplaceSrc(VykConnectionPoint* dst, VykConnectionPoint* oldSrc, VykConnectionPoint* newSrc,
                                    int newSrcIndex)
{
    const int index = dst ? dst->FindSrc(oldSrc) : -1;
    if (index < 0)
        return false;
    return ReplaceCore(dst, false, index, newSrc, newSrcIndex);
}

bool VykConnectionPoint::SetDstAt(int index, VykConnectionPoint* newDst)
{
    if (index < 0)
        return false;
    if (index >= GetDstCount())
        return Connect(this, nullptr, newDst, nullptr, 0);
    return ReplaceCore(this, true, index, newDst, -1);
}

bool VykConnectionPoint::SetSrcAt(int index, VykConnectionPoint* newSrc)
{
    if (index < 0)
        return false;
    if (index >= GetSrcCount())
        return Connect(newSrc, nullptr, this, nullptr, 0);
    return ReplaceCore(this, false, index, newSrc, -1);
}

// ---------------------------------------------------------------- reordering

bool VykConnectionPoint::MoveSrc(int from, int to)
{
    const int count = GetSrcCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    if (IsSubPoint()) {
        VykConnectionPoint* parent = GetParent();
        if (!parent)
            return false;
        return parent->MoveSrc(IndexInParent(true, from), IndexInParent(true, to));
    }
    return MoveSrcAt(from, to > from ? to + 1 : to);
}

bool VykConnectionPoint::MoveDst(int from, int to)
{
    VykConnectionEntries& list = mConnections.mDestinations;
    const int count = list.GetCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to || IsSubPoint())
        return false;
    VykGraphStamp::Advance();
    // Removing first frees the slot the insertion takes: nothing is allocated.
    const VykConnectionEntry entry = list[from];
    list.RemoveAt(from);
    list.InsertAt(to, entry, &mConnections.mRoom);
    for (VykConnectionPoint* child : Views())
        FillSubPoint(child);
    return true;
}

// Moves the source at from so that it lands before the entry now at position.
bool VykConnectionPoint::MoveSrcAt(int from, int position)
{
    if (position == from || position == from + 1)
        return false;
    MoveInChildren(from, position);
    const VykConnectionEntry entry = mConnections.mSources[from];
    OnEvent(kBeforeMoveSource, this, from, entry.mPoint, entry.mType, nullptr);
    VykGraphStamp::Advance();
    // Removing first frees the slot the insertion takes: nothing is allocated.
    mConnections.mSources.RemoveAt(from);
    const int index = from < position ? position - 1 : position;
    mConnections.mSources.InsertAt(index, entry, &mConnections.mRoom);
    OnEvent(kMovedSource, this, index, entry.mPoint, entry.mType, nullptr);
    return true;
}

void VykConnectionPoint::MoveInChildren(int from, int position)
{
    const VykConnectionEntries& mine = mConnections.mSources;
    const VykConnectionEntry entry = mine[from];
    const int count = ViewCount();
    for (int i = 0; i < count; ++i) {
        VykConnectionPoint* child = ViewAt(i);
        VykConnectionEntries& view = child->mConnections.mSources;
        const int childFrom = vyk_connection_point_detail::ViewPosition(mine, view, from);
        if (childFrom >= view.GetCount() || !(view[childFrom] == entry))
            continue;
        const int childPosition = vyk_connection_point_detail::ViewPosition(mine, view, position);
        if (childPosition == childFrom || childPosition == childFrom + 1)
            continue;
        child->MoveInChildren(childFrom, childPosition);
        const VykConnectionEntry moved = view[childFrom];
        view.RemoveAt(childFrom);
        view.InsertAt(childFrom < childPosition ? childPosition - 1 : childPosition, moved,
                      &child->mConnections.mRoom);
    }
}

bool VykConnectionPoint::MoveSrcBefore(VykConnectionPoint* point, VykConnectionPoint* other)
{
    const int from = FindSrc(point);
    const int to = FindSrc(other);
    if (from < 0 || to < 0)
        return false;
    return MoveSrc(from, to);
}

bool VykConnectionPoint::SwapSrc(int a, int b)
{
    const int count = GetSrcCount();
    if (a < 0 || a >= count || b < 0 || b >= count)
        return false;
    if (a == b)
        return true;
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    MoveSrc(high, low);
    if (high - low > 1)
        MoveSrc(low + 1, high);
    return true;
}

// ---------------------------------------------------------------- sub-points

VykConnectionPoint* VykConnectionPoint::GetSubPointAt(int index) const
{
    if (index < 0 || index >= ViewCount())
        return nullptr;
    return ViewAt(index);
}

VykConnectionPoint* VykConnectionPoint::FindSubPoint(const VykCriteria& criteria) const
{
    VykQuery* query = criteria.GetQuery();
    if (!query)
        return const_cast<VykConnectionPoint*>(this);
    // Last made first; comparing changes no view.
    const ViewSpan views = Views();
    for (VykConnectionPoint* const* at = views.end(); at != views.begin();) {
        VykConnectionPoint* child = *--at;
        // Criteria built the same way share their query: the same pointer
        // answers without comparing. A view has a parent, so its ties exist.
        VykQuery* filter = child->mTies->filter;
        if (filter == query || (filter && query->IsEqual(static_cast<const VykConnectionFilter*>(filter))))
            return child;
    }
    return nullptr;
}

VykConnectionPoint* VykConnectionPoint::GetSubPoint(const VykCriteria& criteria)
{
    if (VykConnectionPoint* found = FindSubPoint(criteria))
        return found;
    VykConnectionPoint* child = new VykConnectionPoint();
    child->mPlain = true;
    child->SetParent(this);
    child->SetFilterLink(criteria.GetQuery());
    child->Filter()->AddRef();
    child->mFlags |= kSubPoint;
    try {
        MakeTies().children.Add(child);
    } catch (...) {
        child->SetParentLink(nullptr);
        delete child;
        throw;
    }
    FillSubPoint(child);
    child->mFlags |= kOwnedByParent;
    return child;
}

void VykConnectionPoint::FillSubPoint(VykConnectionPoint* child) const
{
    if (!child)
        return;
    child->mConnections.Clear();
    for (int pass = 0; pass < 2; ++pass) {
        const bool sources = pass == 0;
        if (!(child->mFlags & (sources ? kAcceptsSources : kAcceptsDestinations)))
            continue;
        for (const VykConnectionEntry& entry : List(sources)) {
            VykQuerySubject subject(entry.mPoint);
            if (!child->Filter() || child->Filter()->Passes(subject))
                child->List(sources).Add(entry, &child->mConnections.mRoom);
        }
    }
    // Views of the child are views of its new lists.
    for (VykConnectionPoint* grandChild : child->Views())
        child->FillSubPoint(grandChild);
}

VykConnectionPoint* VykConnectionPoint::MatchingView(bool sources, const VykCriteria& criteria)
{
    // While a scene is read from several threads no view is made: a list
    // without one is walked.
    if (criteria.GetQuery() && (List(sources).GetCount() <= kWalkedListLength || VykConcurrentReads::Active()))
        return FindSubPoint(criteria);
    return GetSubPoint(criteria);
}

// A walked list gives what a new view would list: the entries its filter
// accepts, in order.
int VykConnectionPoint::GetMatchingCount(bool sources, const VykCriteria& criteria)
{
    if (VykConnectionPoint* view = MatchingView(sources, criteria))
        return view->List(sources).GetCount();
    const VykQuery* filter = criteria.GetQuery();
    int matching = 0;
    for (const VykConnectionEntry& entry : List(sources)) {
        VykQuerySubject subject(entry.mPoint);
        if (filter->Passes(subject))
            ++matching;
    }
    return matching;
}

bool VykConnectionPoint::MatchesMoreThan(bool sources, const VykCriteria& criteria, int limit) const
{
    if (limit < 0)
        return true;
    if (const VykConnectionPoint* view = FindSubPoint(criteria))
        return view->List(sources).GetCount() > limit;
    const VykQuery* filter = criteria.GetQuery();
    const VykConnectionEntries& list = List(sources);
    const int count = list.GetCount();
    int matching = 0;
    VykConnectionEntries::Cursor entry(list);
    for (int i = 0; i < count; ++i, entry.Next()) {
        VykQuerySubject subject((*entry).mPoint);
        if (filter->Passes(subject) && ++matching > limit)
            return true;
    }
    return false;
}

VykConnectionPoint* VykConnectionPoint::GetMatching(bool sources, const VykCriteria& criteria, int index)
{
    // Indexes come from files too: a negative one matches nothing, and the
    // walk below only counts down from a non-negative one.
    if (index < 0)
        return nullptr;
    if (VykConnectionPoint* view = MatchingView(sources, criteria))
        return sources ? view->GetSrc(index) : view->GetDst(index);
    const VykQuery* filter = criteria.GetQuery();
    for (const VykConnectionEntry& entry : List(sources)) {
        VykQuerySubject subject(entry.mPoint);
        if (filter->Passes(subject) && index-- == 0)
            return entry.mPoint;
    }
    return nullptr;
}

void VykConnectionPoint::SetFilter(const VykCriteria& criteria, int32_t subPointFlag)
{
    VykQuery* old = Filter();
    SetFilterLink(criteria.GetQuery());
    if (Filter())
        Filter()->AddRef();
    VykConnectionPoint* parent = GetParent();
    const int32_t wanted = subPointFlag & kSubPoint;
    if (wanted != (mFlags & kSubPoint)) {
        if (wanted) {
            // The lists become views of the parent's: real connections go first.
            DisconnectEverything();
            mFlags |= kSubPoint;
            if (parent) {
                parent->MakeTies().children.Add(this);
                parent->FillSubPoint(this);
            }
        } else {
            // A plain point again: it leaves the parent's views and drops the view lists.
            if (parent)
                parent->mTies->children.RemoveIt(this);
            VykGraphStamp::Advance();
            mConnections.Clear();
            mFlags &= ~(kSubPoint | kOwnedByParent);
        }
    } else if (IsSubPoint() && parent && Filter() != old) {
        parent->FillSubPoint(this);
    }
    if (old)
        old->Release();
}

// ---------------------------------------------------------------- holder

VykConnectionHolder::VykConnectionHolder(VykPropertyPage* page, int32_t id)
    : mPage(page), mObject(page ? page->GetOwner() : nullptr), mId(id)
{
    mPoint.mPlain = true;
    mPoint.mHeld = true;
}

namespace {

// A scene's properties make and drop holders by the ten thousand (one per
// connected property): they are cut from the thread's slabs.
thread_local VykSlabBlocks tHolderBlocks(sizeof(VykConnectionHolder), 256, 4);

} // namespace

VykConnectionHolder* VykConnectionHolder::Create(VykPropertyPage* page, int32_t id)
{
    void* block = tHolderBlocks.Take();
    try {
        return new (block) VykConnectionHolder(page, id);
    } catch (...) {
        VykSlabBlocks::Give(block);
        throw;
    }
}

void VykConnectionHolder::Release(bool fastDestroy)
{
    if (--mRefCount > 0)
        return;
    VykConnectionPoint& point = mPoint;
    if (point.GetSrcCount() == 0 && point.GetDstCount() == 0 && !point.mTies) {
        // Nothing to disconnect, tell or destroy: only the list blocks go
        // (the destruction would do no more). This relies on the point and
        // the holder owning nothing else: a member added to either that owns
        // memory must be released here too.
        if (fastDestroy)
            VykGraphStamp::Advance();
        point.mConnections.Clear();
        VykSlabBlocks::Give(this);
        return;
    }
    if (fastDestroy)
        mPoint.WipeConnections();
    this->~VykConnectionHolder();
    VykSlabBlocks::Give(this);
}

// ---------------------------------------------------------------- bulk removal

void VykConnectionPoint::DropSources(bool (*select)(const VykConnectionPoint* source, void* context), void* context)
{
    VykConnectionEntries& sources = mConnections.mSources;
    const int count = sources.GetCount();
    if (count == 0)
        return;
    // The entries are taken out of the list and walked there: the ones that
    // stay go back in order as they are met, and each selected source loses
    // its entry for this point as a plain disconnection from its side would
    // remove it. Whatever a source's notices do to this point's list, the
    // walk reads entries no one else sees.
    // The room is made before the swap, so a failed allocation leaves the
    // list as it was.
    VykConnectionEntries taken;
    taken.Reserve(count, nullptr);
    taken.Swap(sources, nullptr, &mConnections.mRoom);
    bool dropped = false;
    VykConnectionEntries::Cursor entry(taken);
    for (int i = 0; i < count; ++i, entry.Next()) {
        const VykConnectionEntry gone = *entry;
        if (!select(gone.mPoint, context)) {
            sources.Add(gone, &mConnections.mRoom);
            continue;
        }
        dropped = true;
        if (gone.mType & kOneSidedType)
            continue;
        const int at = vyk_connection_point_detail::EntryOf(gone.mPoint->List(false), this, gone.mType);
        if (at >= 0)
            RemoveConnection(gone.mPoint, at, this, -1);
    }
    if (!dropped)
        return;
    VykGraphStamp::Advance();
    for (VykConnectionPoint* child : Views())
        FillSubPoint(child);
}
