// A property page: a table of numbered entries forming a tree (each entry names
// its parent), optionally instanced from another page. Whatever an entry does
// not hold itself (definition, value, flags, connection holder) is read from
// the page it is instanced from, up to a root page. Class root pages, object
// pages and data-type pages all use this one mechanism; VykPropertyHandle
// {page, id} addresses one property.
#pragma once

#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/kernel/VykPropertyFlags.h"

#include <cstddef>
#include <cstdint>

class VykConnectionHolder;
class VykConnectionPoint;
class VykObject;
class VykPageChildIndex;
class VykPropertyInfo;
class VykPropertyPage;
class VykPropertyValue;

// What one page holds for one property. Null parts are read from the chain.
struct VykPageEntry
{
    VykPropertyInfo* definition = nullptr;
    VykPropertyValue* value = nullptr;
    VykConnectionHolder* holder = nullptr;
    int32_t parentId = -1;
    VykPropertyFlags flags;

    bool HoldsNothing() const { return !definition && !value && !holder && flags.IsEmpty(); }
};

// The id counter shared by a root page and every page instanced from it.
struct VykPageIdCounter
{
    int32_t refCount;
    int32_t nextId;
    // A page instanced once nextId reaches this (or half the ids) first takes
    // back the ids of pages gone (VykPropertyPage::ReclaimIds).
    int32_t reclaimFrom;
};

// A node of a page's entry map; the entry lives in the node.
struct VykPageEntryNode : VykMapLinks
{
    int32_t id;
    VykPageEntry entry;
};

class VykPropertyPage
{
public:
    // Number of map nodes in a page's first node block.
    static constexpr int kFirstBlockNodes = 32;
    // The first block of a page whose first entry is a local copy of an
    // inherited one (a connection point, a value or flags set on an
    // instance): most such pages hold a few. Its later blocks double up to
    // kFirstBlockNodes nodes in all.
    static constexpr int kFirstLocalBlockNodes = 4;

    // A new, empty root page starting a new id family at 0.
    static VykPropertyPage* CreateRoot();
    // The most entries a page's room holds beside it.
    static constexpr int kMostRoomNodes = 16;
    // The bytes of the room that holds a page and a first block of nodes
    // entries (0 to kMostRoomNodes) after it.
    static size_t RoomBytes(int nodes);
    // A new, empty page instanced from source, sharing its id counter; placed
    // in room (RoomBytes(roomNodes) bytes, kept by the caller) when given,
    // where its first roomNodes entries go too.
    static VykPropertyPage* CreateInstanced(VykPropertyPage* source, void* room = nullptr, int roomNodes = 0);
    // Makes every page instanced from page independent (full local copies),
    // then frees the page and everything it holds (the room it was placed
    // in stays the caller's); null is ignored.
    static void Destroy(VykPropertyPage* page);

    // The object whose root page this is; null for other pages (class and
    // data-type pages). The holders made for this page's entries keep the
    // owner too.
    VykObject* GetOwner() const { return mOwner; }
    void SetOwner(VykObject* owner)
    {
        mOwner = owner;
        if (mEntryCount != 0)
            TellHoldersOwner();
    }
    VykPropertyPage* GetInstancedFrom() const { return mInstancedFrom; }
    int GetInstancedPageCount() const { return mInstancedPages.GetCount(); }
    // The page at index among those instanced from this one; null outside the list.
    VykPropertyPage* GetInstancedPage(int index) const;
    // Entries held by this page itself.
    int GetEntryCount() const { return mEntryCount; }
    // Whether an entry held by this page itself holds a value, other than
    // those at the count ids given.
    bool HoldsOwnValuesBesides(const int32_t* ids, int count) const;
    // Whether an entry held by this page itself, other than the root's, has a
    // connection point with a source (one that pick picks, when given).
    bool HoldsSourcesBelowRoot(bool (*pick)(const VykConnectionPoint* source, void* context) = nullptr,
                               void* context = nullptr) const;
    // Whether an entry held by this page itself, other than the root's, has a
    // connection point with a source or a destination. Connections live on
    // the pages' own points only, so the walk reads this page's entries and
    // none of the chain.
    bool HoldsConnectionsBelowRoot() const;
    // The family's next id (what the next added property gets).
    int GetNextFreeId() const { return mIdCounter->nextId; }
    // Makes a family hand out ids below limit only (a limit of 0 or less
    // restores the full range), so that tests reach the end of the ids.
    static void SetIdLimitForTesting(int32_t limit);
    // Node-pool statistics: nodes allocated in blocks, and the number of blocks.
    int GetPoolNodeCount() const { return mPoolNodeCount; }
    int GetPoolBlockCount() const;

    // This page's own entry for id; null when it holds none.
    VykPageEntry* FindLocal(int id) const;
    // The entry of id along the chain, and the page holding it; null when no
    // page of the chain holds id.
    VykPageEntry* FindEntry(int id, VykPropertyPage** holder = nullptr) const;
    // Each part along the chain, with the page that supplies it; null when none.
    VykPropertyInfo* FindDefinition(int id, VykPropertyPage** supplier = nullptr) const;
    VykPropertyValue* FindValue(int id, VykPropertyPage** supplier = nullptr) const;
    VykConnectionHolder* FindHolder(int id, VykPropertyPage** supplier = nullptr) const;
    // The effective flag word; 0 when no page holds id. *held (when given)
    // tells whether a page of the chain holds id.
    uint32_t GetEffectiveFlags(int id, bool* held = nullptr) const;

    // Larger of (largest own id + 1) and the instanced-from page's id count.
    int GetIdCount() const;
    // Smallest id above after (-1 counts as 0) held by this page or its chain,
    // with the entry of the highest page holding it; -1 when none.
    int GetNextId(int after, VykPageEntry** entry = nullptr) const;
    // Parent id of id read along the chain; -1 for an unknown id or a root.
    int GetParentId(int id) const;

    int GetFirstChild(int id) const;
    int GetNextSibling(int id) const;
    int GetFirstDescendent(int id) const;
    int GetNextDescendent(int id, int after) const;
    // True when ancestor is 0 or less, or on the parent-id chain of id.
    bool IsDescendentOf(int id, int ancestor) const;

    // Adds a property under parentId with the next id of the family and the
    // flag record {0, all 23 bits} with flagsOn set; each given part gains a
    // reference.
    // With instantiate set, the members of the definition's data type are
    // added as children (flag records {0, all 23 bits}). Returns the new id.
    int AddProperty(int parentId, VykPropertyInfo* definition, VykPropertyValue* value,
                    VykConnectionHolder* holder, bool instantiate, uint32_t flagsOn = 0);
    // This page's own entry for id, made empty (parent id from the chain) when
    // only a page above holds id; null when no page of the chain holds it.
    VykPageEntry* MakeLocal(int id);
    // Whether an edit through this page of a definition read from a page
    // above gives this page a full copy first, so that the edit stays its
    // own. Off by default: such an edit changes the definition for every
    // page reading it.
    void SetCopiesDefinitionsOnWrite(bool copies) { mCopiesDefinitionsOnWrite = copies; }
    bool CopiesDefinitionsOnWrite() const { return mCopiesDefinitionsOnWrite; }
    // The definition of id a caller is about to change: FindDefinition, or
    // with copy-on-write this page's own, made first from the inherited one
    // (VykPropertyInfo::CreateFullCopy). A definition other properties share
    // (VykPropertyInfo::IsShared) is replaced by a full copy of it on the page
    // that supplies it, so the edit stays with this property. Null when no
    // page of the chain holds one.
    VykPropertyInfo* FindDefinitionToEdit(int id);
    // A local value for id: the page's own, or a clone of the inherited one;
    // null when no page of the chain supplies a value.
    VykPropertyValue* MakeValueLocal(int id);
    // FindValue for a caller about to give a page instanced from this one an
    // own entry for id: *parentId gets the parent id of the first page of the
    // chain holding id (left alone when none does), found in the same walk.
    VykPropertyValue* FindValueAndParent(int id, int* parentId) const;
    // This page's own entry for id, made empty under parentId; the page must
    // hold no entry for id yet (MakeLocal for a caller that checked that and
    // read the parent id already).
    VykPageEntry* AddLocalEntry(int id, int parentId);
    // Drops the page's own value so the one above is read again; false when
    // no page above supplies a value.
    bool InheritValue(int id);
    // Removes this page's own entry for id when it holds nothing.
    void RemoveIfEmpty(int id);
    // Removes id from the first page of the chain that holds it, releasing
    // its parts; a copy-on-write page detaches itself first (see Detach), so
    // the removal stays its own. False when none holds it (or for the root id 0).
    bool RemoveProperty(int id);

    // Child of parentId named name; -1 when none (see the name index). A
    // caller holding name's pool entry passes it as known: it spares hashing
    // and comparing the text.
    int Find(int parentId, const char* name, const VykPropertyPage* dataTypePage, bool caseSensitive,
             VykPooledName known = VykPooledName()) const;
    // Descendant of parentId reached by path, cut at any of the separator
    // characters; the data type applies to the last component.
    int FindHierarchical(int parentId, const char* path, const char* separators,
                         const VykPropertyPage* dataTypePage, bool caseSensitive) const;

    // True when Find on this page, for any property of the page it is
    // instanced from, gives that property's own id: this page defines nothing
    // itself, has no name index open, and the page above is a root page
    // whose children under one parent all have different names.
    bool FindsSourceIdsByName() const;

    // Ids a fixed table of names (known by its address) found, row after row,
    // under the root of a page reading this root page and defining nothing
    // itself; kept while this page's definitions stay as they are. Null when
    // none is recorded for count rows at the current definitions.
    const int32_t* FindTableIds(const void* table, int count) const;
    void RecordTableIds(const void* table, const int32_t* ids, int count) const;
    // The same for the ids a pass over the table found or made on this page
    // while it filled itself as the first instance of its class page: kept
    // aside until PushDefinitionsToParent, which hands them to the page above
    // when nothing but additions changed this page's definitions since.
    void RecordFillingTableIds(const void* table, const int32_t* ids, int count);
    bool HoldsOwnDefinitions() const { return mDefinitionCount != 0; }
    // Counts lookups answered without Find (rows a VykDefineTableLookup
    // replayed) in the sequence Find counts, so later lookups keep their steps.
    void CountReplayedLookups(int count) const;
    uint64_t GetDefinitionStamp() const { return mDefinitionStamp; }
    // Changes whenever this page's own definitions change other than by an
    // addition (each addition moves the stamp and the count alike).
    uint64_t GetNonAdditionStamp() const { return mDefinitionStamp - static_cast<uint64_t>(mDefinitionCount); }

    // One property of a root page's tree walk: its id, the position just past
    // its subtree and the position of its parent (-1 under the root).
    struct TreeStep
    {
        int32_t id;
        int32_t subtreeEnd;
        int32_t parentStep;
    };
    // The properties under id 0 of this root page in the order a walk by first
    // child and next sibling visits them (parents before their children);
    // kept while the page's entries stay as they are. Null with count 0 when
    // the page is not a root page or nothing is under its root.
    const TreeStep* GetTreeOrder(int* count) const;
    // Changes whenever an entry is added to or removed from this page.
    uint32_t GetShapeStamp() const { return mShapeStamp; }
    // Changes whenever anything this page's own entries hold may change
    // (entries added, made local or removed, values written or dropped,
    // definitions moved), flag records and the definitions' own parts
    // excepted. No two pages share a stamp: one taken from another page, or
    // from a page since destroyed, never matches.
    uint64_t GetWriteStamp() const { return mWriteStamp; }
    // Moves the write stamp: a caller about to change a value this page holds.
    void NoteWrite() { ++mWriteStamp; }

    // Opens the name index (no nesting: the first End closes it).
    void BeginNameIndex();
    void EndNameIndex();
    bool IsNameIndexOpen() const { return mNameIndexOpen != 0; }
    int GetNameIndexCount() const;

    // Moves the definitions, values and flag records to the instanced-from
    // page; connection holders stay. False without an instanced-from page.
    bool PushDefinitionsToParent();

    // Releases one reference of each part (for the holder, see VykConnectionHolder).
    static void ReleaseParts(VykPageEntry& entry);

    // Class pages kept between the last instance of a class and the next
    // first one, so that the next one need not build the page again.
    // RecordFilledState notes what this root page holds once the first
    // instance of its class filled it. Park keeps the page aside in the empty
    // slot (the class's VykClassPages::mParked), once no page reads it, when
    // it holds exactly what was noted (its entries, definitions with their
    // labels, tags, user data, enum names and limits, values, flags and the
    // next free id; a later one when no other page counts ids with it, and
    // Park takes it back) and no connection; false, with nothing kept,
    // otherwise. TakeParked hands back the page kept in the slot (null when
    // none) and empties it; DropParked destroys it.
    void RecordFilledState();
    static bool Park(VykPropertyPage*& slot, VykPropertyPage* page);
    static VykPropertyPage* TakeParked(VykPropertyPage*& slot);
    static void DropParked(VykPropertyPage*& slot);

private:
    // Gives a page just made a noted set of own entries in one step.
    friend class VykPropertyPageCopy;

    struct NodeBlock;
    struct NameCache;
    struct NameTable;
    struct LookupMemo;
    struct TableIds;
    struct FilledState;
    struct Lookups;

    VykPropertyPage() = default;
    ~VykPropertyPage();

    // Gives the holders of the page's own entries made for it the owner.
    void TellHoldersOwner();

    // Inline for the common cases (the root, direct index, empty page); the rest
    // searches the tree, building the direct index first when worth it.
    VykPageEntryNode* FindNode(int id) const
    {
        if (id == 0)
            return mRootNode;
        if (mDense)
            return DenseSlot(id);
        return mEntries ? SearchNode(id) : nullptr;
    }
    VykPageEntryNode* SearchNode(int id) const;
    // The direct index: its slots follow this header in one block.
    struct alignas(VykPageEntryNode*) DenseIndex
    {
        // Slots from id base; no own id at or above top.
        int32_t size;
        int32_t base;
        int32_t top;
        VykPageEntryNode** Slots() { return reinterpret_cast<VykPageEntryNode**>(this + 1); }
    };
    // The direct index's node for id (not the root's); null outside it.
    VykPageEntryNode* DenseSlot(int id) const
    {
        const uint32_t slot = static_cast<uint32_t>(id) - static_cast<uint32_t>(mDense->base);
        return slot < static_cast<uint32_t>(mDense->size) ? mDense->Slots()[slot] : nullptr;
    }
    // The first own node whose id is at least id; null when none.
    VykPageEntryNode* LowerBound(int id) const;
    VykPageEntryNode* FirstNode() const;
    VykPageEntryNode* LastNode() const;
    // A new node holding an empty entry for id (which must be absent) under
    // parentId; a page without nodes yet takes firstBlockNodes at once.
    VykPageEntry& InsertEntry(int id, int parentId, int firstBlockNodes = kFirstBlockNodes);
    void RemoveNode(VykPageEntryNode* node);
    VykPageEntryNode* AllocateNode(int firstBlockNodes);
    // The nodes in the room after the page (see mRoomNodes).
    VykPageEntryNode* RoomNodes();
    void FreeNodeBlocks();
    // Makes the direct index when the page's ids are dense enough; false when not.
    bool BuildDenseIndex() const;
    // The direct index, built first when worth it; false while there is none.
    bool UseDenseIndex() const;
    void DropDenseIndex() const;

    int AddPropertyAt(int parentId, VykPropertyInfo* definition, VykPropertyValue* value,
                      VykConnectionHolder* holder, bool instantiate, int depth, uint32_t flagsOn);
    // The family's next id, counted up. At the limit the ids above the
    // largest one a page of this page's chain holds are taken again (see
    // ReclaimIds); -1 when every id up to the limit is held.
    int TakeNextId();
    // Lowers the counter to one past the largest id held by the page at the
    // top of this page's chain or any page read through it (new ids stay
    // above every held one, as parents and child order need), giving the
    // chain a counter of its own when pages outside it share the counter.
    // False when the largest held id is at the limit.
    bool ReclaimIds();
    // ReclaimIds, for a page about to be instanced from this one, once the
    // family has used half the ids (or the ids set for the next try).
    void ReclaimIdsWhenHalfUsed();
    // Inserts (parent, name) -> id into the name index unless the key is present.
    void IndexName(int parentId, const VykPropertyInfo* definition, int id);
    // The name index's table, made this page's own (copied when shared) first.
    NameTable* OwnNameIndex();
    // The keys of a root page's own definitions, as opening its name index
    // would find them; kept while its definitions stay as they are.
    NameTable* UseKeyTable();
    // Drops the key of a removed id from this page's name index.
    void UnindexName(int parentId, const VykPropertyInfo* definition, int id);
    int ScanChildren(int parentId, const char* name, const VykPropertyPage* dataTypePage, bool caseSensitive,
                     VykPooledName known) const;
    // What a case-sensitive Find gives, read from the current keys of the
    // root page this page reads its definitions from; kUndecided when those
    // keys cannot tell (none current, this page defines something, the name
    // is not pooled, or the first child of the name has another data type).
    static constexpr int kUndecided = -2;
    int FindByDefiningKeys(int parentId, const char* name, const VykPropertyPage* dataTypePage,
                           VykPooledName known) const;
    // The first child of parentId named pooled by this root page's keys: -1
    // when none, kUndecided when the keyed child has another data type.
    int FindByKeys(const NameTable& keys, int parentId, VykPooledName pooled,
                   const VykPropertyPage* dataTypePage) const;
    // The page whose lookups by name give this page's results: the first page
    // up the chain that holds definitions of its own (pages without any read
    // every definition from above).
    const VykPropertyPage* GetDefiningPage() const;
    // The lookup structure of a root page, built on the second lookup after a
    // change of its definitions; null while it is not worth building.
    const NameCache* UseNameCache() const;
    // Records the result of a lookup at a step of the replayed sequence.
    void RememberLookup(int32_t step, const VykNamePoolEntry* name, int32_t parentId, int32_t result) const;
    // Counts an own definition in or out and marks the lookup structure stale.
    void OwnDefinitionAdded();
    void OwnDefinitionRemoved();
    // This page's own children by name, built (or rebuilt when stale) for a
    // page holding enough definitions of its own; null for smaller pages,
    // which scan.
    const VykPageChildIndex* UseChildIndex() const;
    // The first child of parentId named name, from this page's own
    // definitions through the index and from the pages above by their own
    // lookups: what a scan in child order finds.
    int FindThroughChildIndex(const VykPageChildIndex& index, int parentId, const char* name,
                              const VykPropertyPage* dataTypePage, bool caseSensitive, VykPooledName known) const;
    // Takes this page out of its instanced-from page's list (the link stays).
    void LeaveSourceList();
    // Makes this page independent of its instanced-from page (full copies of
    // the definitions on a copy-on-write page, else name and type only).
    void Detach();
    // Hands the filling records marked valid to the page above (after the
    // push) and drops every filling record.
    void SettleFillingTableIds();
    // The lookup records, made when the first of them is (null when that
    // allocation fails: like the records, they are caches); the records read
    // null (and a scan stamp never taken) while there are none.
    Lookups* UseLookups() const;
    void DropLookups();
    NameTable* KeyTable() const;
    LookupMemo* Memo() const;
    TableIds* FirstTableIds() const;
    NameCache* Cache() const;
    VykPageChildIndex* ChildIndex() const;
    // The state RecordFilledState noted (kept among the table records); null when none.
    const FilledState* FindFilledState() const;
    // Whether the page holds just what its noted state holds.
    bool HoldsFilledState() const;

    VykMapLinks* mEntries = nullptr;
    // The node of id 0 among the entries; null while the page holds none.
    // Going from an object to its root property's own entry reads no tree.
    VykPageEntryNode* mRootNode = nullptr;
    // On the first line, beside the entry map: what going from a property
    // to its object reads.
    VykObject* mOwner = nullptr;
    NodeBlock* mBlocks = nullptr;
    VykPageEntryNode* mFreeNodes = nullptr;
    int32_t mPoolNodeCount = 0;
    int32_t mEntryCount = 0;
    // The largest parent id any entry of this page ever had: no id above it
    // has children here.
    int32_t mMaxParentId = -1;
    // The entry count at which the page was last found too sparse for a
    // direct index.
    mutable int32_t mDenseRefusedAt = -1;
    // While the page's ids are dense (class pages, pages being filled, an
    // object's own properties, whose ids start wherever its class's family
    // stood), a direct index id -> node beside the tree: every own entry but
    // the root's (mRootNode) in it; null otherwise. Most object pages hold
    // too few entries for one, so it keeps its bounds itself.
    mutable DenseIndex* mDense = nullptr;
    VykPropertyPage* mInstancedFrom = nullptr;
    // This page's slot in mInstancedFrom's list, so leaving it costs no search.
    int32_t mInstancedSlot = -1;
    // Placed in room its creator keeps (an object's block): not freed with it.
    bool mInRoom = false;
    bool mCopiesDefinitionsOnWrite = false;
    // Nodes in the room after the page (RoomNodes), taken before any node
    // block and not freed with the page; 0 when the room holds none. The
    // page knows their number, so they need no block header.
    uint8_t mRoomNodes = 0;
    // Room nodes taken so far (freed ones go to mFreeNodes as others do).
    uint8_t mRoomUsed = 0;
    VykArray<VykPropertyPage*> mInstancedPages;
    int32_t mNameIndexOpen = 0;
    // Counts the entries added and removed (GetShapeStamp).
    uint32_t mShapeStamp = 0;
    // The name index: (parent id, pooled name) -> id; null when empty. A page
    // that defines nothing itself shares the key table of its defining page.
    NameTable* mNameIndex = nullptr;
    // This page's position in the sequence of by-name lookups its root
    // page remembers (see Lookups).
    mutable int32_t mMemoCursor = 0;
    // Own entries holding a definition, and a stamp that changes with them and
    // with the instanced-from link: the name lookup structure is valid for one stamp.
    int32_t mDefinitionCount = 0;
    VykPageIdCounter* mIdCounter = nullptr;
    // GetWriteStamp: the page's serial in the high half, its writes below.
    uint64_t mWriteStamp = 0;
    uint64_t mDefinitionStamp = 0;
    // The key table, the lookup memo, the table ids, the lookup structure
    // and the child index: what class and root pages keep for lookups by
    // name. Null while the page keeps none of them, as most object pages.
    mutable Lookups* mLookups = nullptr;
};
