// Connection points: each end of a directed source -> destination connection
// keeps two ordered lists, its sources and its destinations. A point may hold
// filtered sub-points (views of its lists for one criteria), kept up to date by
// every connect, disconnect and move made on it.
#pragma once

#include "vyksdk/foundation/VykArray.h"

#include <cstddef>
#include <cstdint>

class VykConnectionFilter;
class VykConnectionHolder;
class VykConnectionPoint;
class VykCriteria;
class VykObject;
class VykPropertyPage;
class VykQuery;
class VykQuerySubject;

struct VykConnectionEntry
{
    VykConnectionPoint* mPoint;
    int32_t mType;

    bool operator==(const VykConnectionEntry& other) const
    {
        return mPoint == other.mPoint && mType == other.mType;
    }
};

// The ordered entries of one list of a point: an array whose first entry may
// sit past the start of its block, so that removing at either end moves no
// other entry. A long list that is searched or removed from gets an index:
// each point's number of entries and the slot of a point listed once, and a
// tree of the occupied slots. With it a removal inside the list leaves a hole
// instead of moving the entries behind it, and finding a point's entry and
// its position takes logarithmic time whatever the list's length. Holes are
// closed when they outnumber the entries and before the entries are handed
// out as one array. Short lists keep no index and close every gap at once.
// The two lists of a point share one room for a few entries: the first list
// of the two to take an entry holds its first entries there, the other one
// takes a block of its own. Most points only ever use one of their lists,
// with one to two entries, and so take no block. A list does not keep where
// its room is: the calls that may take or give back a block are handed it
// (null for a list without room), and a list that may hold its room is
// handed it by every such call.
class VykConnectionEntries
{
public:
    // Lists from this length on are indexed when first searched or removed from.
    static constexpr int kIndexedLength = 32;
    // Entries the shared room holds.
    static constexpr int kRoomLength = 2;

private:
    struct Index;
    // The block: where the first entry sits, the entries, the slots and the
    // holes between the first and the last entry; then the slots. Only a
    // block of kIndexedLength slots or more can be indexed: its index (null
    // while it has none) sits just before it, and the shorter blocks, the
    // shared room among them, take no word for it.
    struct Block
    {
        int32_t head;
        int32_t count;
        int32_t capacity;
        int32_t holes;

        VykConnectionEntry* Slots() { return reinterpret_cast<VykConnectionEntry*>(this + 1); }
        const VykConnectionEntry* Slots() const { return reinterpret_cast<const VykConnectionEntry*>(this + 1); }
        static bool CanIndex(int capacity) { return capacity >= kIndexedLength; }
        Index* GetIndex() const { return CanIndex(capacity) ? IndexWord() : nullptr; }
        // Only on a block that can be indexed.
        void SetIndex(Index* index) { IndexWord() = index; }

    private:
        Index*& IndexWord() const { return reinterpret_cast<Index**>(const_cast<Block*>(this))[-1]; }
    };

public:
    // The room two lists share: a block of kRoomLength slots, free while
    // its capacity is 0.
    struct Room
    {
        Block header{0, 0, 0, 0};
        VykConnectionEntry slots[kRoomLength];
    };

    VykConnectionEntries() = default;
    VykConnectionEntries(const VykConnectionEntries&) = delete;
    VykConnectionEntries& operator=(const VykConnectionEntries&) = delete;
    // A list that shares a room is emptied with it before (Clear(room)).
    ~VykConnectionEntries() { Clear(nullptr); }

    int GetCount() const { return mBlock ? mBlock->count : 0; }
    // Entries the block holds; an insertion below it allocates nothing.
    int GetCapacity() const { return mBlock ? mBlock->capacity : 0; }
    // The entries as one array; holes are closed first.
    VykConnectionEntry* GetArray();
    const VykConnectionEntry* GetArray() const;
    VykConnectionEntry& operator[](int index)
    {
        CheckIndex(index);
        return mBlock->Slots()[SlotOf(index)];
    }
    const VykConnectionEntry& operator[](int index) const
    {
        CheckIndex(index);
        return mBlock->Slots()[SlotOf(index)];
    }
    VykConnectionEntry* begin() { return GetArray(); }
    VykConnectionEntry* end() { return GetArray() + GetCount(); }
    const VykConnectionEntry* begin() const { return GetArray(); }
    const VykConnectionEntry* end() const { return GetArray() + GetCount(); }

    // Inserts at min(index, count) and returns that position; -1 for a
    // negative index. room: the room the list shares, or null.
    int InsertAt(int index, const VykConnectionEntry& item, Room* room);
    // Appends and returns the position; a list with room behind its last
    // entry and no index takes the entry at once.
    __attribute__((always_inline)) int Add(const VykConnectionEntry& item, Room* room)
    {
        Block* block = mBlock;
        if (block && !block->GetIndex()) {
            // Without an index the list has no holes.
            const int slot = block->head + block->count;
            if (slot < block->capacity) {
                block->Slots()[slot] = item;
                return block->count++;
            }
        }
        return InsertAt(GetCount(), item, room);
    }
    bool RemoveAt(int index)
    {
        // The first or the last entry of a list without index, the usual
        // ones, go without moving any other.
        Block* block = mBlock;
        if (block && !block->GetIndex() && index >= 0 && index < block->count) {
            const int last = block->count - 1;
            if (index == last || index == 0) {
                if (index != last)
                    ++block->head;
                if (--block->count == 0)
                    block->head = 0;
                return true;
            }
        }
        return RemoveInside(index);
    }
    // Makes room for capacity entries.
    void Reserve(int capacity, Room* room);
    // Makes sure that the next insertion allocates nothing.
    __attribute__((always_inline)) void ReserveOne(Room* room)
    {
        Block* block = mBlock;
        if (block ? block->GetIndex() || block->count + block->holes >= block->capacity : !TakeRoom(room))
            ReserveOneSlow(room);
    }
    // Empties the list and frees its block (or gives back the room).
    void Clear(Room* room)
    {
        if (mBlock)
            FreeBlocks(room);
    }
    // Exchanges the entries (and index) of two lists, each with the room it
    // shares (or null). Entries held in a shared room move to a block of
    // their own first: the room stays with its lists.
    void Swap(VykConnectionEntries& other, Room* room, Room* otherRoom);

    // Position of the first entry for point; -1 when none. *occurrences, when
    // given, receives the number of entries for point when the list is
    // indexed, else -1.
    int Find(const VykConnectionPoint* point, int* occurrences = nullptr) const
    {
        const Block* block = mBlock;
        if (!block || (!block->GetIndex() && block->count < kIndexedLength)) {
            // A short list: walked, no index made.
            if (occurrences)
                *occurrences = -1;
            const int count = block ? block->count : 0;
            const VykConnectionEntry* entries = count > 0 ? block->Slots() + block->head : nullptr;
            for (int i = 0; i < count; ++i) {
                if (entries[i].mPoint == point)
                    return i;
            }
            return -1;
        }
        // A long list without an index whose first entry is the point's (an
        // object's first destination, its document) answers at once and
        // makes no index, which every later entry would have to join.
        if (!block->GetIndex() && !occurrences && block->Slots()[block->head].mPoint == point)
            return 0;
        return FindIndexed(point, occurrences);
    }
    // The first entry for point of the given type, else the first for point; -1 when none.
    int FindTyped(const VykConnectionPoint* point, int32_t type) const
    {
        const Block* block = mBlock;
        if (!block)
            return -1;
        if (block->GetIndex() || block->count >= kIndexedLength)
            return FindTypedIndexed(point, type);
        // A short list: one pass finds both answers.
        const VykConnectionEntry* entries = block->Slots() + block->head;
        int first = -1;
        for (int i = 0; i < block->count; ++i) {
            if (entries[i].mPoint != point)
                continue;
            if (entries[i].mType == type)
                return i;
            if (first < 0)
                first = i;
        }
        return first;
    }
    // The number of entries for point when the list is indexed, else -1.
    int CountOf(const VykConnectionPoint* point) const;

    // Reads the entries in order, past the holes, without closing them.
    class Cursor
    {
    public:
        explicit Cursor(const VykConnectionEntries& list)
            : mList(list),
              mSlots(list.mBlock ? list.mBlock->Slots() : nullptr),
              mSlot(list.mBlock ? list.mBlock->head : 0),
              mEnd(list.mBlock ? list.mBlock->head + list.mBlock->count + list.mBlock->holes : 0)
        {
        }
        const VykConnectionEntry& operator*() const { return mSlots[mSlot]; }
        // To the next entry; at most once past the last.
        void Next();

    private:
        const VykConnectionEntries& mList;
        const VykConnectionEntry* mSlots;
        int mSlot;
        int mEnd;
    };

private:
    void CheckIndex(int index) const
    {
        const int count = GetCount();
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(count))
            VykArrayCore::IndexFault(index, count);
    }
    __attribute__((noinline)) void ReserveOneSlow(Room* room);
    // Makes the free room (shared with another list) this empty list's
    // block; false when there is no room or the other list holds it.
    bool TakeRoom(Room* room)
    {
        if (!room || room->header.capacity != 0)
            return false;
        room->header = Block{0, 0, kRoomLength, 0};
        mBlock = &room->header;
        return true;
    }
    static bool InRoom(const Block* block, const Room* room) { return room && block == &room->header; }
    // Moves entries held in the room to a block of their own.
    void LeaveRoom(Room* room);
    void FreeBlocks(Room* room);
    // The bytes of a block of capacity slots (with its index word when it
    // can be indexed), the block those bytes hold, and the bytes of a block.
    static size_t BlockBytes(int capacity);
    static Block* BlockIn(void* bytes, int capacity);
    static void* BytesOf(Block* block);
    // RemoveAt past its inline cases.
    bool RemoveInside(int index);
    // Find and FindTyped on a long or indexed list.
    int FindIndexed(const VykConnectionPoint* point, int* occurrences) const;
    int FindTypedIndexed(const VykConnectionPoint* point, int32_t type) const;
    // Slot of the entry at a position inside the list.
    int SlotOf(int index) const { return mBlock->holes > 0 ? SelectSlot(index) : mBlock->head + index; }
    int SelectSlot(int index) const;
    // Position of the entry in an occupied slot.
    int PositionOf(int slot) const;
    // Closes the holes and moves the entries to the start of the block.
    void Compact() const;
    // Indexes a long list that has none; true when the list is indexed.
    // Searches make the index; insertions and removals keep one up to date.
    bool Indexed() const;
    void DropIndex() const;
    // Makes the index able to take point when it is new to the list.
    void RoomInIndexFor(const VykConnectionPoint* point);
    void GrowIndex();

    // Null for an empty list; the room's header while the list holds its
    // entries there.
    mutable Block* mBlock = nullptr;
};

// A point's sources and destinations, with the room they share: each call
// on a list that may take or give back a block is handed the room.
struct VykConnectionList
{
    VykConnectionList() = default;
    VykConnectionList(const VykConnectionList&) = delete;
    VykConnectionList& operator=(const VykConnectionList&) = delete;
    // The lists go before the room they may hold.
    ~VykConnectionList() { Clear(); }

    // Empties both lists.
    void Clear()
    {
        mSources.Clear(&mRoom);
        mDestinations.Clear(&mRoom);
    }

    VykConnectionEntries mSources;
    VykConnectionEntries mDestinations;
    VykConnectionEntries::Room mRoom;
};

class VykConnectionPoint
{
public:
    enum Flag : int32_t {
        kAcceptsSources = 0x1,
        kAcceptsDestinations = 0x2,
        kOneSided = 0x4,      // connections to this destination are not recorded at the source
        kSubPoint = 0x8,      // connects, disconnects and moves go to the parent
        kOwnedByParent = 0x10, // deleted by the parent; events not forwarded
        kInitial = 0x20,
        kDestroying = 0x40,
        kDefaultFlags = 0x23,
    };

    // Codes of OnEvent.
    enum Event : int32_t {
        kRequestSource = 0,       // false refuses
        kRequestDestination = 1,  // false refuses
        kBeforeAddSource = 2,
        kBeforeAddDestination = 3,
        kAddedSource = 4,
        kAddedDestination = 5,
        kBeforeRemoveSource = 6,
        kBeforeRemoveDestination = 7,
        kRemovedSource = 8,
        kRemovedDestination = 9,
        kBeforeReplaceSourceSide = 10,
        kReplacedSourceSide = 11,
        kBeforeReplaceDestinationSide = 12,
        kReplacedDestinationSide = 13,
        kBeforeMoveSource = 14,
        kMovedSource = 15,
    };

    // Bit of a connection type that marks a one-sided connection.
    static constexpr int32_t kOneSidedType = 0x80;
    // The first bytes of a point hold what a walk over a list reads of the
    // points listed: whether a holder embeds it and the lists (with their
    // first entries).
    static constexpr size_t kWalkedBytes = 2 * sizeof(void*) + sizeof(VykConnectionList);

    // Points live in blocks of the allocation hooks.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // A point of no holder.
    VykConnectionPoint() = default;
    // Disconnects everything, destroys the owned sub-points, leaves the parent's
    // list of sub-points and releases the filter.
    virtual ~VykConnectionPoint();

    // Told at the source after a disconnection; true stops the OnChanged calls.
    virtual bool OnDisconnected(VykConnectionPoint* counterpart, VykConnectionPoint* point);
    // Told around every change; only codes 0 and 1 may refuse (false).
    virtual bool OnEvent(int32_t code, VykConnectionPoint* point, int index, VykConnectionPoint* counterpart,
                         int32_t type, VykConnectionPoint* replacement);
    virtual void OnChanged(VykConnectionPoint* point);
    // False when newParent already is the parent, is this point or one of its
    // sub-points.
    virtual bool SetParent(VykConnectionPoint* newParent);

    // Marks the point, disconnects it (unless it is a sub-point), destroys its
    // owned sub-points and deletes it. A holder's point is only disconnected:
    // its holder frees it.
    void Destroy();
    // Unless this is a sub-point: every source, then every destination, last
    // first; then the owned sub-points are destroyed.
    void DisconnectAll();
    // Drops both lists without telling the peers, then destroys the owned sub-points.
    void WipeConnections();
    void DestroyOwnedChildren();

    // The holder that embeds the point; null for any other point.
    VykConnectionHolder* GetOwner() const;
    VykConnectionPoint* GetParent() const { return mTies ? mTies->parent : nullptr; }
    VykConnectionFilter* GetFilter() const;
    int32_t GetFlags() const { return mFlags; }
    void SetFlags(int32_t flags) { mFlags = flags; }
    bool IsSubPoint() const { return (mFlags & kSubPoint) != 0; }

    // ---- Connecting: true when the connection was made. A position point
    // that is null or not listed appends; so does an index out of range.
    static bool Connect(VykConnectionPoint* src, VykConnectionPoint* srcPos, VykConnectionPoint* dst,
                        VykConnectionPoint* dstPos, int32_t type);
    static bool ConnectAt(VykConnectionPoint* src, int srcIndex, VykConnectionPoint* dst, int dstIndex,
                          int32_t type);
    bool ConnectSrc(VykConnectionPoint* source, int32_t type);
    bool ConnectDst(VykConnectionPoint* destination, int32_t type);
    // Before this point's source at index; the source's own list appends.
    bool ConnectSrcAt(int index, VykConnectionPoint* source, int32_t type);
    bool ConnectDstAt(int index, VykConnectionPoint* destination, int32_t type);

    // ---- Disconnecting: false when not connected or refused; no event then.
    static bool Disconnect(VykConnectionPoint* src, VykConnectionPoint* dst);
    bool DisconnectSrc(VykConnectionPoint* source);
    bool DisconnectDst(VykConnectionPoint* destination);
    bool DisconnectSrcAt(int index);
    bool DisconnectDstAt(int index);
    // Last first; refused connections are skipped. True when every one went.
    bool DisconnectAllSrc();
    bool DisconnectAllDst();
    // Removes at once every source entry whose point select picks, and this
    // point's entry in each such source's destination list (with its notices
    // there); this point's views are refilled. Meant for a holder's point
    // losing many sources together: no notice is sent for this point's own
    // list, and no acceptance test is made.
    void DropSources(bool (*select)(const VykConnectionPoint* source, void* context), void* context);

    // ---- Replacing and reordering. A refused replacement keeps the old
    // connection and changes nothing.
    // newDst takes oldDst's place in src's destination list and lists src before
    // its source at newDstIndex (appended when out of range); type 0.
    static bool ReplaceDst(VykConnectionPoint* src, VykConnectionPoint* oldDst, VykConnectionPoint* newDst,
                           int newDstIndex);
    static bool ReplaceSrc(VykConnectionPoint* dst, VykConnectionPoint* oldSrc, VykConnectionPoint* newSrc,
                           int newSrcIndex);
    // Past the end: appends a new connection; before the end: replaces the
    // entry at index. False for a negative index.
    bool SetDstAt(int index, VykConnectionPoint* newDst);
    bool SetSrcAt(int index, VykConnectionPoint* newSrc);
    // Both indexes inside the list and different.
    bool MoveSrc(int from, int to);
    // The same in the destination list of a point that is no view; the views
    // follow. No event: the connection itself is unchanged.
    bool MoveDst(int from, int to);
    bool MoveSrcBefore(VykConnectionPoint* point, VykConnectionPoint* other);
    // False when an index is outside the list.
    bool SwapSrc(int a, int b);

    // ---- Queries: null, 0 or -1 out of range.
    int GetSrcCount() const { return mConnections.mSources.GetCount(); }
    int GetDstCount() const { return mConnections.mDestinations.GetCount(); }
    VykConnectionPoint* GetSrc(int index) const;
    VykConnectionPoint* GetDst(int index) const;
    int32_t GetSrcType(int index) const;
    int32_t GetDstType(int index) const;
    int FindSrc(const VykConnectionPoint* point) const;
    int FindDst(const VykConnectionPoint* point) const;
    bool IsConnectedSrc(const VykConnectionPoint* point) const { return FindSrc(point) >= 0; }
    bool IsConnectedDst(const VykConnectionPoint* point) const { return FindDst(point) >= 0; }
    const VykConnectionList& GetConnections() const { return mConnections; }

    // The flag and the filter; the Request forms add event 0 or 1.
    bool AcceptsSource(const VykConnectionPoint* source) const;
    bool AcceptsDestination(const VykConnectionPoint* destination) const;
    bool RequestSource(VykConnectionPoint* source, int32_t type = 0)
    {
        if (!(mFlags & kAcceptsSources) || (Filter() && !FilterAccepts(source, type)))
            return false;
        return Tell(kRequestSource, this, -1, source, type, nullptr);
    }
    bool RequestDestination(VykConnectionPoint* destination, int32_t type = 0)
    {
        if (!(mFlags & kAcceptsDestinations) || (Filter() && !FilterAccepts(destination, type)))
            return false;
        return Tell(kRequestDestination, this, -1, destination, type, nullptr);
    }

    // ---- Sub-points
    // The view for the criteria, made and filled on first use; this point for
    // null criteria.
    VykConnectionPoint* GetSubPoint(const VykCriteria& criteria);
    // The existing view, or null; this point for null criteria.
    VykConnectionPoint* FindSubPoint(const VykCriteria& criteria) const;
    // Replaces the filter; subPointFlag (0 or kSubPoint) makes the point a view
    // of its parent or a plain point again.
    void SetFilter(const VykCriteria& criteria, int32_t subPointFlag);
    int GetSubPointCount() const { return ViewCount(); }
    VykConnectionPoint* GetSubPointAt(int index) const;
    // Fills child's lists (emptied first) with this point's entries its
    // flags and filter accept, in order.
    void FillSubPoint(VykConnectionPoint* child) const;

    // ---- Criteria queries of one list (sources or destinations): how many
    // entries the criteria accepts, and the point of the index-th of them
    // (null out of range). The view of the criteria answers them; a short
    // list that has no such view is walked instead, so that the many points
    // with a few connections keep no view per criteria asked of them.
    int GetMatchingCount(bool sources, const VykCriteria& criteria);
    VykConnectionPoint* GetMatching(bool sources, const VykCriteria& criteria, int index);
    // Whether more than limit entries of one list are accepted: an existing
    // view answers, else the list is walked only until the answer is known
    // and no view is made (a yes-or-no question about a long list need not
    // leave a view behind for every later connection to keep up).
    bool MatchesMoreThan(bool sources, const VykCriteria& criteria, int limit) const;

private:
    struct Chosen;
    class ChosenList;
    struct Ties;

    // Lists up to this length answer criteria queries without a view.
    static constexpr int kWalkedListLength = 4;

    friend class VykConnectionHolder;
    // Moves many sources of one point to another (VykConnectionMove.cpp).
    friend class VykConnectionMove;

    VykConnectionPoint(const VykConnectionPoint&) = delete;
    VykConnectionPoint& operator=(const VykConnectionPoint&) = delete;

    // The notices, sent to a holder's point (of this very class, which
    // overrides nothing) without a virtual call.
    // A plain point without a parent to forward to (or one it does not
    // forward to) answers at once.
    bool Tell(int32_t code, VykConnectionPoint* point, int index, VykConnectionPoint* counterpart, int32_t type,
              VykConnectionPoint* replacement)
    {
        if (mPlain && (!GetParent() || (mFlags & kOwnedByParent)))
            return true;
        return TellOnward(code, point, index, counterpart, type, replacement);
    }
    bool TellOnward(int32_t code, VykConnectionPoint* point, int index, VykConnectionPoint* counterpart,
                    int32_t type, VykConnectionPoint* replacement);
    // Whether the filter accepts the counterpart of a new connection.
    bool FilterAccepts(const VykConnectionPoint* counterpart, int32_t type) const;
    bool TellDisconnected(VykConnectionPoint* counterpart, VykConnectionPoint* point)
    {
        return mPlain ? VykConnectionPoint::OnDisconnected(counterpart, point) : OnDisconnected(counterpart, point);
    }
    void TellChanged(VykConnectionPoint* point)
    {
        if (mPlain)
            VykConnectionPoint::OnChanged(point);
        else
            OnChanged(point);
    }

    // Whether a new connection is appended to this point's lists without a
    // test or a notice beyond its flags: a plain top-level point without
    // filter or parent whose flags, under mask, are wanted, and whose views
    // (if any) tell no one either.
    bool AppendsQuietly(int32_t mask, int32_t wanted) const
    {
        return mPlain && (mFlags & (mask | kSubPoint)) == wanted &&
               (!mTies || (!mTies->parent && !mTies->filter && (mTies->children.GetCount() == 0 || ViewsAreQuiet())));
    }
    // Whether every view below this point is one made here (plain, owned by
    // its parent), whose notices reach no one.
    bool ViewsAreQuiet() const;
    bool AppendsQuietly(int32_t flag) const { return AppendsQuietly(flag, flag); }

    VykQuery* Filter() const { return mTies ? mTies->filter : nullptr; }
    int ViewCount() const { return mTies ? mTies->children.GetCount() : 0; }
    // The view at index (below ViewCount).
    VykConnectionPoint* ViewAt(int index) const { return mTies->children[index]; }
    // The views as they are now, for a walk that adds or removes none.
    struct ViewSpan
    {
        VykConnectionPoint* const* first;
        VykConnectionPoint* const* last;
        VykConnectionPoint* const* begin() const { return first; }
        VykConnectionPoint* const* end() const { return last; }
    };
    ViewSpan Views() const
    {
        const int count = ViewCount();
        VykConnectionPoint* const* first = count > 0 ? mTies->children.GetArray() : nullptr;
        return {first, first + count};
    }
    Ties& MakeTies();
    void SetParentLink(VykConnectionPoint* parent);
    void SetFilterLink(VykQuery* filter);

    VykConnectionEntries& List(bool sources)
    {
        return sources ? mConnections.mSources : mConnections.mDestinations;
    }
    const VykConnectionEntries& List(bool sources) const
    {
        return sources ? mConnections.mSources : mConnections.mDestinations;
    }

    // Where a connection was made: the top-level ends and the positions of
    // its entries in their lists (-1 for a source that does not list it).
    struct Placed
    {
        VykConnectionPoint* src;
        int srcIndex;
        VykConnectionPoint* dst;
        int dstIndex;
    };
    // placed, when given, receives where the connection was made.
    static bool ConnectCore(VykConnectionPoint* src, VykConnectionPoint* srcPos, int srcIndex,
                            VykConnectionPoint* dst, VykConnectionPoint* dstPos, int dstIndex, int32_t type,
                            Placed* placed);
    // The common connection appended to a destination whose views are all
    // made here and have no views of their own (a scene's root and its
    // member views), from a source without views: the views that take the
    // connection get their entry, nothing is told. False, with nothing
    // done, when the destination is not such a point.
    static bool AppendToLeafViews(VykConnectionPoint* src, VykConnectionPoint* dst, int32_t type, Placed* placed);
    // ConnectCore past the common case of two points without views.
    __attribute__((noinline)) static bool ConnectTested(VykConnectionPoint* src, VykConnectionPoint* srcPos,
                                                        int srcIndex, VykConnectionPoint* dst,
                                                        VykConnectionPoint* dstPos, int dstIndex, int32_t type,
                                                        Placed* placed);
    // Whether an end of a connection sends no notice anyone receives (a
    // holder's point without parent), nor has views to update when it lists
    // the connection: the entries are all that changes there.
    static bool EndIsAlone(const VykConnectionPoint* point, bool listed)
    {
        return point->mPlain && !point->GetParent() && (!listed || point->ViewCount() == 0);
    }
    static void RemoveConnection(VykConnectionPoint* src, int srcIndex, VykConnectionPoint* dst, int dstIndex);
    static bool ReplaceCore(VykConnectionPoint* fixed, bool fixedIsSource, int oldIndex,
                            VykConnectionPoint* replacement, int replacementIndex);
    static VykConnectionPoint* Top(VykConnectionPoint* point);
    // Index in the parent's list of this point's entry at index; -1 when out of range.
    int IndexInParent(bool sources, int index) const;
    bool MoveSrcAt(int from, int position);
    void SendToTree(int32_t code, int index, VykConnectionPoint* counterpart, int32_t type,
                    VykConnectionPoint* replacement);
    void CollectInsert(bool sources, int position, VykConnectionPoint* counterpart, VykQuerySubject& subject,
                       int32_t type, ChosenList& chosen);
    void CollectRemove(bool sources, int position, ChosenList& chosen);
    void MoveInChildren(int from, int position);
    void DisconnectEverything();
    // DisconnectEverything for a point about to lose its views too (they are
    // emptied here), when no notice of it would reach anyone: this point and
    // every peer are holders' points without parent whose views are all made
    // here. The peers lose their entries as DisconnectEverything takes them;
    // this point's lists and views are dropped whole instead of entry by
    // entry. False, with nothing done, for any other point, and for a point
    // without views whose short lists lose their entries one at a time as
    // cheaply as the tests would cost. False too when a peer would hear of
    // it: the quiet peers met before it, last first, have lost their entries
    // then, and the rest is left to DisconnectEverything.
    bool DisconnectGoingQuietly()
    {
        if (ViewCount() == 0 &&
            GetSrcCount() + GetDstCount() < VykConnectionEntries::kIndexedLength)
            return false;
        return DisconnectQuietlyChecked();
    }
    bool DisconnectQuietlyChecked();
    // Whether no notice sent to point, or to its views, reaches anyone.
    static bool QuietEnd(const VykConnectionPoint* point);
    void DetachFromParent();
    void DestroyChild(VykConnectionPoint* child);
    // The view that answers criteria on one list; null when the list is walked.
    VykConnectionPoint* MatchingView(bool sources, const VykCriteria& criteria);
    // Index of the first entry for point in one list; -1 when none.
    int FindIn(bool sources, const VykConnectionPoint* point) const { return List(sources).Find(point); }

    // What a walk over another point's list reads of each point it meets
    // comes first: whether a holder embeds it (whose own fields a walk reads
    // sit just before the point) and the source list.
    int32_t mFlags = kDefaultFlags;
    // Set for a holder's point and for the views made here: they are of
    // this very class, so their notices need no virtual call.
    bool mPlain = false;
    // Set for a holder's point: the holder sits just before it.
    bool mHeld = false;
    VykConnectionList mConnections;
    // What few points have: the parent, the filter and the views (a holder's
    // point usually has none of them); made when one is first set, freed
    // with the point.
    struct Ties
    {
        VykConnectionPoint* parent = nullptr;
        VykQuery* filter = nullptr;
        VykArray<VykConnectionPoint*> children;
    };
    Ties* mTies = nullptr;
};

// The counted record a property page entry holds for a connected property: it
// embeds the property's connection point and tells which property it is.
class VykConnectionHolder
{
public:
    // A holder with one reference and an unconnected point.
    static VykConnectionHolder* Create(VykPropertyPage* page, int32_t id);

    void AddRef() { ++mRefCount; }
    // Drops one reference. At 0 the point is destroyed (after dropping its lists
    // without telling the peers when fastDestroy is set) and the holder freed.
    void Release(bool fastDestroy);

    // Bytes before the point: the page, the object, the id and the count.
    static constexpr size_t kPointOffset = 2 * sizeof(void*) + 2 * sizeof(int32_t);

    int32_t GetRefCount() const { return mRefCount; }
    VykConnectionPoint* GetPoint() { return &mPoint; }
    VykPropertyPage* GetPage() const { return mPage; }
    // The owner of the page (VykPropertyPage::GetOwner), kept here so that
    // going from a point to its object reads nothing of the page.
    VykObject* GetObject() const { return mObject; }
    int32_t GetId() const { return mId; }

private:
    // The page keeps mObject equal to its owner.
    friend class VykPropertyPage;

    VykConnectionHolder(VykPropertyPage* page, int32_t id);

    // Before the point, whose holder and source list come first in it: a
    // walk going from a listed point to its property and object reads them
    // together.
    VykPropertyPage* mPage;
    VykObject* mObject;
    int32_t mId;
    int32_t mRefCount = 1;
    VykConnectionPoint mPoint;
};

inline VykConnectionHolder* VykConnectionPoint::GetOwner() const
{
    if (!mHeld)
        return nullptr;
    const char* point = reinterpret_cast<const char*>(this);
    return reinterpret_cast<VykConnectionHolder*>(const_cast<char*>(point - VykConnectionHolder::kPointOffset));
}
