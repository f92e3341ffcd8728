// Walks a node hierarchy depth first and reports the nodes whose name was met
// before in the walk or is used in a destination scene; it can do the same
// for the materials of the visited nodes and for the textures and videos of
// their geometry. Readers use it to list the duplicate node names below a
// node, and merges to find the names a target scene already holds.
#pragma once

#include "vyksdk/fileio/VykClashTable.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/objectmodel/VykClassId.h"

#include <cstdint>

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
    // Addresses in an open-addressing table.
    class ObjectSet
    {
    public:
        // False when it was there already.
        bool Insert(const VykObject* object);
        bool Contains(const VykObject* object) const;
        void Clear();

    private:
        VykArray<const VykObject*> mSlots;
        int mCount = 0;
    };

    // The objects of one kind met so far, those reported, and their names.
    struct Group
    {
        VykArray<VykObject*> collected;
        VykArray<VykObject*> clashingObjects;
        VykArray<VykNode*> clashing;
        // Each name with the number of distinct collected objects that bear it.
        VykClashTable names{false};
        // The first object collected under each entry of names; members holds
        // the others. An object bears one name, so one whose name is new was
        // not met before, and most objects are never looked up by address.
        VykArray<VykObject*> firstObjects;
        ObjectSet members;
        // The names the destination scene uses for this kind, read once.
        VykClashTable destinationNames{false};
        bool destinationRead = false;

        void Clear();
    };

    // Reports the object when the destination uses its name or, when
    // againstCollected, another collected object bears it; then collects it.
    bool Meet(Group& group, VykObject* object, bool againstCollected);
    bool Meet(Group& group, VykObject* object, const VykClashTable::Key& key, bool againstCollected);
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
    bool CheckNodeName(VykNode* node, const VykClashTable::Key& key);
    // Check, with whether the node has any source connection and the key of
    // its name given.
    bool CheckNode(VykNode* node, bool hasSources, const VykClashTable::Key& nameKey);

    bool mEnabled[4] = {true, false, false, false};
    Group mNodes;
    Group mMaterials;
    Group mTextures;
    Group mVideos;
    VykScene* mDestination = nullptr;
};
