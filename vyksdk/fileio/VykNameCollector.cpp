/*
 * Finds name clashes among the nodes of a subtree and the materials, textures and videos of their
 * geometry, and against an optional destination scene. VykNodeVisitor walks the nodes and reports
 * those for which Check is true; VykNameCollector gathers the nodes first and then checks them in
 * the same order. Both of the collector's ways end in CheckNode, and Meet decides each clash from
 * the group's tables. Groups and reported nodes build up over several runs until Reset, so a later
 * run is also compared with earlier ones.
 */
#include "vyksdk/fileio/VykNameCollector.h"

#include "vyksdk/fileio/VykRenamingStrategy.h"
#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/geometry/VykLayer.h"
#include "vyksdk/geometry/VykLayerElementArray.h"
#include "vyksdk/materials/VykSurfaceMaterial.h"
#include "vyksdk/materials/VykTexture.h"
#include "vyksdk/materials/VykVideo.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykCriteria.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace vyk_name_collector_detail {

// The direct array of a texture element; null when the element has none
// (it then holds no textures).
VykLayerElementArrayTemplate<VykTexture*>* DirectTextures(const VykLayerElementTexture* element)
{
    try {
        return &element->GetDirectArray();
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

// Items appended in blocks that never move, so that a long walk copies
// nothing as it grows (blocks small enough to come from the heap).
template <typename Item>
class BlockList
{
public:
    static constexpr size_t kBlockItems = 2048;

    void Add(const Item& item)
    {
        // The count reaches a multiple of the block size exactly when the last block is full, or
        // when there is none yet.
        if (mCount % kBlockItems == 0)
            mBlocks.emplace_back(new Item[kBlockItems]);
        mBlocks.back()[mCount % kBlockItems] = item;
        ++mCount;
    }
    // Index 5000 lies in block 2 at place 904. The reference stays valid while more items are
    // added.
    Item& operator[](size_t index) { return mBlocks[index / kBlockItems][index % kBlockItems]; }
    size_t GetCount() const { return mCount; }

private:
    std::vector<std::unique_ptr<Item[]>> mBlocks;
    size_t mCount = 0;
};

// Texts copied one after another into blocks that never move.
class TextBlocks
{
public:
    static constexpr size_t kBlockBytes = 64 * 1024;

    // The copy of length bytes of text, with a NUL after them.
    const char* Copy(const char* text, size_t length)
    {
        // The unused tail of the last block is given up. A text of 70000 bytes gets a block of
        // exactly 70001, and the next text then starts another.
        if (length + 1 > mFree) {
            const size_t size = std::max(kBlockBytes, length + 1);
            mBlocks.emplace_back(new char[size]);
            mNext = mBlocks.back().get();
            mFree = size;
        }
        char* copy = mNext;
        // Exactly length bytes are read, so the source needs no NUL of its own.
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        mNext += length + 1;
        mFree -= length + 1;
        mBytes += length + 1;
        return copy;
    }
    // Bytes copied, a NUL after each text included.
    size_t GetSize() const { return mBytes; }

private:
    std::vector<std::unique_ptr<char[]>> mBlocks;
    char* mNext = nullptr;
    size_t mFree = 0;
    size_t mBytes = 0;
};

// Addresses share their low bits through alignment, and the set masks just those bits; the mixing
// brings the higher bits down so that neighbours spread over the slots.
uint32_t HashAddress(const void* address)
{
    uint64_t value = reinterpret_cast<uintptr_t>(address);
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdull;
    value ^= value >> 33;
    return static_cast<uint32_t>(value);
}

} // namespace vyk_name_collector_detail

// ---- VykNodeVisitor ----

VykNodeVisitor::~VykNodeVisitor() = default;

// Checks the node itself and then its descendants, parents before children. An explicit stack
// takes the place of recursion, so a deep hierarchy does not use up the call stack.
void VykNodeVisitor::Visit(VykNode* node)
{
    if (!node)
        return;
    struct Frame
    {
        VykProperty root;
        int nextChild;
    };
    // The children VykNode::GetChild gives, through a query made once per
    // walk rather than once per step.
    const VykCriteria children =
        VykCriteria::ObjectType(VykNode::ClassId) && VykCriteria::ObjectType(VykObject::ClassId);
    if (Check(node))
        mReported.Add(node);
    VykArray<Frame> pending;
    pending.Add(Frame{node->GetRootProperty(), 0});
    while (pending.GetCount() > 0) {
        // This reference holds only until the Add below, which may move the array; nothing uses it
        // afterwards.
        Frame& frame = pending[pending.GetCount() - 1];
        if (frame.nextChild >= frame.root.GetSrcCount(children)) {
            pending.RemoveLast();
            continue;
        }
        // The index moves on before the null test, so a missing child is passed over instead of
        // being asked for again. The cast relies on the criteria admitting only nodes.
        auto* child = static_cast<VykNode*>(frame.root.GetSrc(children, frame.nextChild++).GetOwner());
        if (!child)
            continue;
        if (Check(child))
            mReported.Add(child);
        pending.Add(Frame{child->GetRootProperty(), 0});
    }
}

// The result is the visitor's own list: it also holds what earlier runs reported, and it lives no
// longer than the visitor.
const VykArray<VykNode*>& VykNodeVisitor::Run(VykNode* start)
{
    mStart = start;
    Visit(start);
    return mReported;
}

// ---- VykNameCollector ----

bool VykNameCollector::ObjectSet::Insert(const VykObject* object)
{
    // Keeps the set at most half full, so a probe meets a free slot. The 33rd object needs 66 of
    // 64 slots, which doubles them to 128. The nested Insert calls cannot grow the set again, as
    // the old objects fill only a quarter of it.
    if (2 * (mCount + 1) > mSlots.GetCount()) {
        VykArray<const VykObject*> old(static_cast<VykArray<const VykObject*>&&>(mSlots));
        mSlots.Resize(old.GetCount() ? 2 * old.GetCount() : 64);
        mCount = 0;
        for (const VykObject* held : old) {
            if (held)
                Insert(held);
        }
    }
    const uint32_t mask = static_cast<uint32_t>(mSlots.GetCount()) - 1;
    for (uint32_t slot = vyk_name_collector_detail::HashAddress(object) & mask;; slot = (slot + 1) & mask) {
        const VykObject*& held = mSlots[static_cast<int>(slot)];
        // Null marks a free slot, so a null object would look as if it were already held; callers
        // pass real objects.
        if (held == object)
            return false;
        if (!held) {
            held = object;
            ++mCount;
            return true;
        }
    }
}

bool VykNameCollector::ObjectSet::Contains(const VykObject* object) const
{
    // Before the first Insert there are no slots, and the mask would lead outside the array.
    if (mCount == 0)
        return false;
    const uint32_t mask = static_cast<uint32_t>(mSlots.GetCount()) - 1;
    for (uint32_t slot = vyk_name_collector_detail::HashAddress(object) & mask;; slot = (slot + 1) & mask) {
        const VykObject* held = mSlots[static_cast<int>(slot)];
        if (held == object)
            return true;
        if (!held)
            return false;
    }
}

void VykNameCollector::ObjectSet::Clear()
{
    mSlots.Clear();
    mCount = 0;
}

void VykNameCollector::Group::Clear()
{
    collected.Clear();
    clashingObjects.Clear();
    clashing.Clear();
    names.Clear();
    firstObjects.Clear();
    members.Clear();
    destinationNames.Clear();
    // Makes the next check read the destination's names again.
    destinationRead = false;
}

VykNameCollector::VykNameCollector(VykScene* destination) : mDestination(destination) {}

VykNameCollector::~VykNameCollector() = default;

// The destination and the enabled kinds stay as they were set.
void VykNameCollector::Reset()
{
    mNodes.Clear();
    mMaterials.Clear();
    mTextures.Clear();
    mVideos.Clear();
    mReported.Clear();
}

void VykNameCollector::SetKindEnabled(int kind, bool on)
{
    // Kinds outside 0 to 3 are ignored here and reported as disabled by IsKindEnabled.
    if (kind >= 0 && kind < 4)
        mEnabled[kind] = on;
}

bool VykNameCollector::IsKindEnabled(int kind) const
{
    return kind >= 0 && kind < 4 && mEnabled[kind];
}

void VykNameCollector::ReadDestinationNames(Group& group, const VykClassId& kind)
{
    if (group.destinationRead)
        return;
    // Set even without a destination, so the work is tried once. Names the destination gains later
    // go unnoticed until the group is cleared.
    group.destinationRead = true;
    if (!mDestination)
        return;
    // The group's address, not the class id, selects the node walk.
    if (&group == &mNodes) {
        // Every descendant of the destination's root node.
        VykNode* root = mDestination->GetRootNode();
        VykForEachNode(root, [&](VykNode* node) {
            if (node != root)
                group.destinationNames.Add(node->GetName());
            return true;
        });
        return;
    }
    VykForEachMemberOfKind(mDestination, kind,
                           [&](VykObject* object) { group.destinationNames.Add(object->GetName()); });
}

bool VykNameCollector::Meet(Group& group, VykObject* object, bool againstCollected)
{
    return Meet(group, object, VykClashTable::MakeKey(object->GetName()), againstCollected);
}

// Collects the object under its name and tells whether that name clashes. Say A and B are both
// "box" with no destination: A adds the entry with count 1 and does not clash; B finds count 1 > 0
// and clashes, raising it to 2. Meeting A again gives 2 > 1, a clash, whereas a lone A met twice
// gives 1 > 1, none. With againstCollected false, only destination names count.
bool VykNameCollector::Meet(Group& group, VykObject* object, const VykClashTable::Key& key, bool againstCollected)
{
    bool clash = group.destinationNames.FindExact(key) >= 0;
    const int entry = group.names.FindExact(key);
    // firstObjects runs parallel to the entries of names and holds the first object of each;
    // members holds only the later ones. A name used once therefore costs no insertion into the
    // set.
    const bool member = entry >= 0 && (group.firstObjects[entry] == object || group.members.Contains(object));
    // Another object of that name; an object never clashes with itself.
    if (!clash && againstCollected && entry >= 0)
        clash = group.names.GetCount(entry) > (member ? 1 : 0);
    // Done after the test above, which needs the count without this object.
    if (!member) {
        group.collected.Add(object);
        if (entry >= 0) {
            group.names.IncrementCount(entry);
            group.members.Insert(object);
        } else {
            // Both lists must grow together, or entry numbers would no longer match firstObjects.
            group.names.Add(key, 1);
            group.firstObjects.Add(object);
        }
    }
    return clash;
}

bool VykNameCollector::CheckNodeName(VykNode* node)
{
    // With node names disabled the key is not looked at, so an empty one will do and no text is
    // hashed.
    return CheckNodeName(node, mEnabled[eNodeNames] ? VykClashTable::MakeKey(node->GetName()) : VykClashTable::Key());
}

bool VykNameCollector::CheckNodeName(VykNode* node, const VykClashTable::Key& key)
{
    // A disabled kind is still collected, but without comparing names or filtering repeats.
    if (!mEnabled[eNodeNames]) {
        mNodes.collected.Add(node);
        return false;
    }
    ReadDestinationNames(mNodes, VykNode::ClassId);
    const bool clash = Meet(mNodes, node, key, true);
    // Only the node being checked is listed; the earlier holder of the name is not added in
    // retrospect.
    if (clash)
        mNodes.clashing.Add(node);
    return clash;
}

bool VykNameCollector::CheckMaterials(VykGeometry* geometry, VykNode* node)
{
    if (!geometry || !node)
        return false;
    bool result = false;
    if (mEnabled[eMaterialNames])
        ReadDestinationNames(mMaterials, VykSurfaceMaterial::ClassId);
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        const VykLayer* layer = geometry->GetLayer(l);
        const VykLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
        // A layer counts only when it has a material element that does not refer by plain index.
        if (!element || element->GetReferenceMode() == eVykIndex)
            continue;
        // The materials come from the node, not from the layer, so each layer that counts meets
        // the same ones again. Meet recognises them as members and does not let them clash with
        // themselves.
        for (int m = 0; m < node->GetMaterialCount(); ++m) {
            VykObject* material = node->GetMaterial(m);
            if (!material)
                continue;
            if (!mEnabled[eMaterialNames]) {
                mMaterials.collected.Add(material);
                continue;
            }
            // After the first clash in this call, the remaining materials are compared with the
            // destination only, but they are still collected.
            if (Meet(mMaterials, material, !result)) {
                mMaterials.clashingObjects.Add(material);
                result = true;
            }
        }
    }
    return result;
}

// Calls use for each texture of the layers' texture channels, telling it whether an earlier
// texture of the same channel has clashed.
template <typename Use>
void VykNameCollector::ForEachChannelTexture(VykGeometry* geometry, Use use)
{
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        const VykLayer* layer = geometry->GetLayer(l);
        if (!layer)
            continue;
        for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel) {
            const VykLayerElementTexture* element = layer->GetTextures(channel);
            if (!element || element->GetReferenceMode() == eVykIndex)
                continue;
            VykLayerElementArrayTemplate<VykTexture*>* textures =
                vyk_name_collector_detail::DirectTextures(element);
            if (!textures)
                continue;
            // Starts afresh for each channel of each layer, so a clash in one does not soften the
            // test in the next.
            bool channelClash = false;
            const int count = textures->GetCount();
            for (int t = 0; t < count; ++t) {
                // The call stands first in the condition, so a clash already found does not keep
                // use from running.
                if (VykTexture* texture = textures->GetAt(t))
                    channelClash = use(texture, channelClash) || channelClash;
            }
        }
    }
}

// Shared by textures and videos: pick turns a texture into the object whose name matters, or null
// to pass it over. Group, kind and classId must all belong to the same kind of object.
bool VykNameCollector::CheckChannelObjects(VykGeometry* geometry, Group& group, int kind, const VykClassId& classId,
                                           VykObject* (*pick)(VykTexture*))
{
    if (!geometry)
        return false;
    const bool enabled = mEnabled[kind];
    if (enabled)
        ReadDestinationNames(group, classId);
    bool result = false;
    ForEachChannelTexture(geometry, [&](VykTexture* texture, bool channelClash) {
        VykObject* object = pick(texture);
        if (!object)
            return false;
        if (!enabled) {
            group.collected.Add(object);
            return false;
        }
        // Once the channel has a clash, further objects in it are held against the destination
        // names alone.
        if (!Meet(group, object, !channelClash))
            return false;
        group.clashingObjects.Add(object);
        result = true;
        return true;
    });
    return result;
}

bool VykNameCollector::CheckTextures(VykGeometry* geometry)
{
    return CheckChannelObjects(geometry, mTextures, eTextureNames, VykTexture::ClassId,
                               [](VykTexture* texture) -> VykObject* { return texture; });
}

bool VykNameCollector::CheckVideos(VykGeometry* geometry)
{
    // The first video among the texture's sources.
    return CheckChannelObjects(geometry, mVideos, eVideoNames, VykVideo::ClassId, [](VykTexture* texture) {
        return texture->GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykVideo::ClassId), 0);
    });
}

// The check of a single node, used when the base walk drives a derived collector. It works out
// what Visit otherwise gathers beforehand: the name key and whether the node has sources.
bool VykNameCollector::Check(VykNode* node)
{
    if (!node)
        return false;
    const VykClashTable::Key key = mEnabled[eNodeNames] ? VykClashTable::MakeKey(node->GetName()) : VykClashTable::Key();
    return CheckNode(node, node->GetRootProperty().GetSrcCount() > 0, key);
}

bool VykNameCollector::CheckNode(VykNode* node, bool hasSources, const VykClashTable::Key& nameKey)
{
    bool clash = CheckNodeName(node, nameKey);
    // Counting the attributes spares most nodes (which have none) reading
    // their default attribute index, and a node without any source has no
    // attribute at all.
    VykGeometry* geometry = hasSources && node->GetNodeAttributeCount() > 0 ? node->GetGeometry() : nullptr;
    if (geometry) {
        // Each check stands before the "||", so it runs and collects its objects even when a clash
        // is already known.
        clash = CheckMaterials(geometry, node) || clash;
        clash = CheckTextures(geometry) || clash;
        clash = CheckVideos(geometry) || clash;
    }
    return clash;
}

void VykNameCollector::Visit(VykNode* node)
{
    if (!node)
        return;
    // The fast path calls CheckNode directly and would bypass a Check overridden in a derived
    // class, so such a class goes through the base walk.
    if (typeid(*this) != typeid(VykNameCollector)) {
        VykNodeVisitor::Visit(node);
        return;
    }
    // The walk first gathers, in walk order, each node with whether it has
    // any source and its name: a few nodes after the walk met the node and
    // asked for its name text, the text is copied, in walk order, into
    // blocks that never move, and hashed. The nodes are then checked in that
    // order, the table slots of a name asked for a few nodes ahead and its
    // text read from the copy, so that no object's memory is read twice,
    // and the text added to the table is read in order. Knowing the count
    // first, the tables and arrays are sized once instead of growing (and
    // moving) while a large scene is checked, and the cache misses of the
    // walk overlap instead of queueing one by one.
    struct Walked
    {
        VykNode* node;
        // The object's name text until it is copied, then the copy.
        const char* name;
        uint32_t length;
        uint32_t exactHash;
        uint32_t foldedHash;
        bool hasSources;
        VykClashTable::Key Key() const { return VykClashTable::Key{name, length, exactHash, foldedHash}; }
    };
    // A name is copied once more than this many are waiting: at the ninth node the first is done,
    // which gives its prefetch time to finish.
    constexpr size_t kKeyLag = 8;
    constexpr size_t kAhead = 8;
    const bool names = mEnabled[eNodeNames];
    vyk_name_collector_detail::BlockList<Walked> walked;
    vyk_name_collector_detail::TextBlocks text;
    size_t keyed = 0;
    auto makeKey = [&] {
        // The reference survives because the blocks never move. From here on the item's name
        // points at the copy instead of the object's text.
        Walked& item = walked[keyed++];
        const size_t length = std::strlen(item.name);
        const VykClashTable::Key key = VykClashTable::MakeKey(text.Copy(item.name, length), length);
        item = Walked{item.node, key.text, key.length, key.exactHash, key.foldedHash, item.hasSources};
    };
    VykForEachNodeWithPoint(node, [&](VykNode* visited, VykConnectionPoint* point) {
        const char* name = visited->GetName();
        // Only a hint to the processor; the text itself is first read in makeKey, so names must
        // not change during the walk.
        __builtin_prefetch(name);
        // The zero length and hashes are placeholders until makeKey fills them. A node without a
        // connection point counts as having no sources.
        walked.Add(Walked{visited, name, 0, 0, 0, point && point->GetSrcCount() > 0});
        if (names && walked.GetCount() - keyed > kKeyLag)
            makeKey();
        return true;
    });
    // Handles the last names, at most eight, that the walk left waiting.
    while (names && keyed < walked.GetCount())
        makeKey();

    const int count = static_cast<int>(walked.GetCount());
    // Counts what earlier runs collected, since the groups are not cleared between runs.
    mNodes.collected.Reserve(mNodes.collected.GetCount() + count);
    if (names) {
        mNodes.names.Reserve(mNodes.names.GetEntryCount() + count, mNodes.names.GetTextSize() + text.GetSize());
        mNodes.firstObjects.Reserve(mNodes.firstObjects.GetCount() + count);
    }
    for (size_t i = 0; i < walked.GetCount(); ++i) {
        // The last eight nodes have nothing that far ahead, and the test keeps the index inside
        // the list.
        if (names && i + kAhead < walked.GetCount())
            mNodes.names.Prefetch(walked[i + kAhead].Key());
        const Walked& item = walked[i];
        if (CheckNode(item.node, item.hasSources, names ? item.Key() : VykClashTable::Key()))
            mReported.Add(item.node);
    }
}

// Returns true when no node clashes. Otherwise it appends each clashing name once, on a line of
// its own, to whatever names already holds.
bool VykNameCollector::ListDuplicateNodeNames(VykNode* root, VykString& names)
{
    VykNameCollector collector;
    collector.Run(root);
    const VykArray<VykNode*>& clashing = collector.GetClashingNodes();
    if (clashing.GetCount() == 0)
        return true;
    // Three nodes called "box" give two clashing nodes, and this table keeps the name from being
    // listed twice.
    VykClashTable listed(false);
    for (const VykNode* node : clashing) {
        if (listed.FindExact(node->GetName()) >= 0)
            continue;
        listed.Add(node->GetName());
        names += "\n    ";
        names += node->GetName();
    }
    return false;
}
