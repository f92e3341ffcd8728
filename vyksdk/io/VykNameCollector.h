// Walks a node hierarchy depth first and reports the nodes whose name was met
// before in the walk or is used in a destination scene; it can do the same
// for the materials of the visited nodes and for the textures and videos of
// their geometry. Readers use it to list the duplicate node names below a
// node, and merges to find the names a target scene already holds.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykClassId.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class VykGeometry;
class VykNode;
class VykObject;
class VykScene;
class VykTexture;

// A depth-first walk that keeps the nodes for which Check returns true.
class VykNodeVisitor
{
public:
    VykNodeVisitor() = default;
    VykNodeVisitor(const VykNodeVisitor&) = delete;
    VykNodeVisitor& operator=(const VykNodeVisitor&) = delete;
    virtual ~VykNodeVisitor();
    virtual void Reset() = 0;
    // Checks the node, then visits its children in index order (the child
    // count is read again before every step). Walks without recursion, so any
    // depth of hierarchy is safe.
    virtual void Visit(VykNode* node);
    virtual bool Check(VykNode* node) = 0;

    // Remembers the start node, visits it and returns the nodes reported.
    const VykArray<VykNode*>& Run(VykNode* start);
    VykNode* GetStartNode() const { return mStart; }
    const VykArray<VykNode*>& GetReportedNodes() const { return mReported; }

protected:
    VykNode* mStart = nullptr;
    VykArray<VykNode*> mReported;
};

class VykNameCollector : public VykNodeVisitor
{
public:
    enum Kind { eNodeNames = 0, eMaterialNames = 1, eTextureNames = 2, eVideoNames = 3 };

    // destination may be null.
    explicit VykNameCollector(VykScene* destination = nullptr);
    ~VykNameCollector() override;

    // Empties every array; the destination's names are read again when next needed.
    void Reset() override;
    // The node name, and for a node with a geometry its materials, textures
    // and videos; true when any of them clashes.
    bool Check(VykNode* node) override;
    // Checks the same nodes in the same order as the visitor's walk, each a
    // few nodes after the walk met it, so that its memory can be asked for
    // ahead. A derived collector, whose checks may change the hierarchy,
    // gets the visitor's walk.
    void Visit(VykNode* node) override;

    // Kinds 0 to 3; node names are on at first, the others off.
    void SetKindEnabled(int kind, bool on);
    bool IsKindEnabled(int kind) const;

    // In the order met; a name can occur more than once.
    const VykArray<VykNode*>& GetClashingNodes() const { return mNodes.clashing; }
    const VykArray<VykObject*>& GetVisitedNodes() const { return mNodes.collected; }
    const VykArray<VykObject*>& GetCollectedMaterials() const { return mMaterials.collected; }
    const VykArray<VykObject*>& GetClashingMaterials() const { return mMaterials.clashingObjects; }
    const VykArray<VykObject*>& GetCollectedTextures() const { return mTextures.collected; }
    const VykArray<VykObject*>& GetClashingTextures() const { return mTextures.clashingObjects; }
    const VykArray<VykObject*>& GetCollectedVideos() const { return mVideos.collected; }
    const VykArray<VykObject*>& GetClashingVideos() const { return mVideos.clashingObjects; }

    // The duplicate-name test of a reader: runs a collector without
    // destination over root and its descendants. True when no name repeats;
    // otherwise appends "\n    " and each repeated name once, in the order
    // met, to names and returns false.
    static bool ListDuplicateNodeNames(VykNode* root, VykString& names);

    bool CheckNodeName(VykNode* node);
    bool CheckMaterials(VykGeometry* geometry, VykNode* node);
    bool CheckTextures(VykGeometry* geometry);
    bool CheckVideos(VykGeometry* geometry);

private:
    // Names with the first object met under each and the number of distinct
    // objects met under it. Each record and a copy of its name lie together
    // in blocks that never move, made only for names not held yet; the slots
    // keep each name's hash beside its record, so a look-up reads a record
    // only when the hashes agree.
    class NameTable
    {
    public:
        // A name with its length and hash, worked out once.
        struct Key
        {
            const char* text = "";
            uint32_t length = 0;
            uint32_t hash = 0;
        };
        struct Record
        {
            VykObject* first;
            int32_t count;
            uint32_t length;
            const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
        };

        NameTable() = default;
        NameTable(const NameTable&) = delete;
        NameTable& operator=(const NameTable&) = delete;
        ~NameTable();

        // The key of a NUL-terminated name (null counts as "").
        static Key MakeKey(const char* name);
        // The record of the name; null when none.
        Record* Find(const Key& key) const;
        // The record of the name, or a new one (count 1, first given) when
        // there is none: added tells which.
        Record* FindOrAdd(const Key& key, VykObject* first, bool& added);
        // Asks the processor for the slot where the key's look-up starts.
        void Prefetch(const Key& key) const;
        // Asks for the record in the key's first slot when that slot holds
        // the key's hash (the slot itself should be in the cache by now).
        void PrefetchRecord(const Key& key) const;
        // Makes room for count names in the slots, so that adding them
        // grows nothing.
        void Reserve(int count);
        int GetCount() const { return mCount; }
        // Keeps the slots and the blocks of standard size.
        void Clear();

    private:
        struct Slot
        {
            uint32_t hash;
            uint32_t ref;
        };
        // The slot of the name, or the empty slot where it would go.
        uint32_t Probe(const Key& key) const;
        Record* At(uint32_t ref) const;
        uint32_t NewRecord(const Key& key, VykObject* first);
        // Moves the slots to slotCount ones (a power of two above the count).
        void Grow(uint32_t slotCount);

        Slot* mSlots = nullptr;
        uint32_t mMask = 0;
        int mCount = 0;
        // Blocks of standard size, those before mBlock full; records too
        // large for one have a block of their own.
        std::vector<char*> mBlocks;
        std::vector<char*> mLarge;
        size_t mBlock = 0;
        size_t mUsed = 0;
    };

    // The objects of one kind met so far, those reported, and their names.
    struct Group
    {
        VykArray<VykObject*> collected;
        VykArray<VykObject*> clashingObjects;
        VykArray<VykNode*> clashing;
        // Each name with its first object and the number of distinct
        // collected objects that bear it. An object bears one name, so one
        // whose name is new was not met before; members holds the objects
        // after the first of each name, and most objects are never looked up
        // by address.
        NameTable names;
        std::unordered_set<const VykObject*> members;
        // The names the destination scene uses for this kind, read once.
        NameTable destinationNames;
        bool destinationRead = false;

        void Clear();
    };

    // Reports the object when the destination uses its name or, when
    // againstCollected, another collected object bears it; then collects it.
    bool Meet(Group& group, VykObject* object, bool againstCollected);
    bool Meet(Group& group, VykObject* object, const NameTable::Key& key, bool againstCollected);
    void ReadDestinationNames(Group& group, const VykClassId& kind);
    // Textures or videos: pick gives the object a texture stands for (null: none).
    bool CheckChannelObjects(VykGeometry* geometry, Group& group, int kind, const VykClassId& classId,
                             VykObject* (*pick)(VykTexture*));
    // The textures of the geometry's texture channels, one call per texture
    // of each channel, with whether a clash was found in the channel yet.
    template <typename Use>
    void ForEachChannelTexture(VykGeometry* geometry, Use use);

    // CheckNodeName with the key of the node's name given (unused when node
    // names are off).
    bool CheckNodeName(VykNode* node, const NameTable::Key& key);
    // Check, with whether the node has any source connection and the key of
    // its name given.
    bool CheckNode(VykNode* node, bool hasSources, const NameTable::Key& nameKey);

    bool mEnabled[4] = {true, false, false, false};
    Group mNodes;
    Group mMaterials;
    Group mTextures;
    Group mVideos;
    VykScene* mDestination = nullptr;
};
