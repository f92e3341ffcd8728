/*
 * Walks a node hierarchy and gathers the nodes, materials, textures and videos it meets, reporting
 * those whose name clashes with an object collected earlier or with a destination scene. The walk
 * hands each node to the checks, and these end in Meet, which consults two hash tables per kind:
 * names collected so far and names of the destination. Destination names are read at the first
 * check that needs them. Everything gathered stays until Reset, so a second walk is compared with
 * the first. A table keeps hashes and references in its slots and the names in blocks that stay in
 * place.
 */
#include "vyksdk/io/VykNameCollector.h"

#include "vyksdk/io/VykRenamingStrategy.h"
#include "vyksdk/foundation/VykHash.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace vyk_name_collector_detail {

// The direct array of a texture element; null when the element has none
// (it then holds no textures).
VykLayerElementArrayTemplate<VykTexture*>* DirectTextures(const VykLayerElementTexture* element)
{
    // An element without a direct array answers with a runtime_error; turning it into null lets
    // ForEachChannelTexture skip that element and go on with the next channel.
    try {
        return &element->GetDirectArray();
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

// The source connections of the scene's root property when the node is
// that scene's root node (a walk from it meets no more nodes than the
// scene has members, as a rule); 0 otherwise.
int MembersBelowRoot(VykNode* node)
{
    // The count is a mere size hint for Visit's reservations, so it may be too high or too low;
    // with 0 nothing is reserved.
    VykScene* scene = node->GetScene();
    if (!scene || scene->GetRootNode() != node)
        return 0;
    const VykConnectionPoint* point = VykLocalPointOf(scene->GetRootProperty());
    return point ? point->GetSrcCount() : 0;
}

} // namespace vyk_name_collector_detail

// ---- VykNodeVisitor ----

VykNodeVisitor::~VykNodeVisitor() = default;

void VykNodeVisitor::Visit(VykNode* node)
{
    if (!node)
        return;
    // One level of the walk: a node's root property and the index of the child to take next. The
    // last entry of pending is the node whose children are being visited.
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
        // The reference points into pending, so it must not be used after the Add at the end of
        // the loop, which may move the entries. That is why nextChild is advanced while the child
        // is fetched.
        Frame& frame = pending[pending.GetCount() - 1];
        if (frame.nextChild >= frame.root.GetSrcCount(children)) {
            pending.RemoveLast();
            continue;
        }
        auto* child = static_cast<VykNode*>(frame.root.GetSrc(children, frame.nextChild++).GetOwner());
        if (!child)
            continue;
        // The child is checked before its frame is added, so a parent comes before its children
        // and a whole subtree before the next sibling.
        if (Check(child))
            mReported.Add(child);
        pending.Add(Frame{child->GetRootProperty(), 0});
    }
}

const VykArray<VykNode*>& VykNodeVisitor::Run(VykNode* start)
{
    // mReported is not emptied here: a second Run without Reset returns the earlier nodes as well.
    mStart = start;
    Visit(start);
    return mReported;
}

// ---- VykNameCollector ----

// A record's ref: its block (of standard size) and its offset there in
// eight-byte steps, or, with the top bit, its index among the large records.
namespace vyk_name_collector_detail {

constexpr size_t kBlockBytes = 64 * 1024;
// A block of 65536 bytes has 8192 eight-byte steps, 2 to the power 13, so the low 13 bits hold any
// offset and the 18 bits above them the block index. The block size cannot change without this.
constexpr uint32_t kOffsetBits = 13;
constexpr uint32_t kLargeRef = 0x80000000u;
// Read as a large ref this would be index 0x7FFFFFFF, which NewRecord refuses to hand out, so no
// record can look like an empty slot.
constexpr uint32_t kEmptyRef = 0xFFFFFFFFu;
constexpr uint32_t kFirstSlots = 64;

} // namespace vyk_name_collector_detail

VykNameCollector::NameTable::~NameTable()
{
    // Records hold a pointer and two integers and need no destructor, so freeing the char arrays
    // is enough. The objects they point to are not owned.
    delete[] mSlots;
    for (char* block : mBlocks)
        delete[] block;
    for (char* block : mLarge)
        delete[] block;
}

// The key borrows the text pointer, so the name must stay in place until the key has been used;
// the lasting copy is made by NewRecord.
VykNameCollector::NameTable::Key VykNameCollector::NameTable::MakeKey(const char* name)
{
    if (!name)
        name = "";
    size_t length = 0;
    const uint32_t hash = VykHashText(name, &length);
    return Key{name, static_cast<uint32_t>(length), hash};
}

inline VykNameCollector::NameTable::Record* VykNameCollector::NameTable::At(uint32_t ref) const
{
    using namespace vyk_name_collector_detail;
    // Example: ref 0x2005 is block 1, step 5, so the record starts 40 bytes into mBlocks[1]; ref
    // 0x80000002 is mLarge[2]. The caller must rule out kEmptyRef first.
    if (ref & kLargeRef)
        return reinterpret_cast<Record*>(mLarge[ref & ~kLargeRef]);
    return reinterpret_cast<Record*>(mBlocks[ref >> kOffsetBits] + (size_t(ref & ((1u << kOffsetBits) - 1)) << 3));
}

inline uint32_t VykNameCollector::NameTable::Probe(const Key& key) const
{
    // Steps forward from the hash's own slot, wrapping at the end. The loop ends because FindOrAdd
    // grows the table before more than half of its slots are taken, so an empty one is there to be
    // met.
    for (uint32_t slot = key.hash & mMask;; slot = (slot + 1) & mMask) {
        const Slot& held = mSlots[slot];
        if (held.ref == vyk_name_collector_detail::kEmptyRef)
            return slot;
        if (held.hash == key.hash) {
            const Record* record = At(held.ref);
            if (record->length == key.length && std::memcmp(record->Text(), key.text, key.length) == 0)
                return slot;
        }
    }
}

VykNameCollector::NameTable::Record* VykNameCollector::NameTable::Find(const Key& key) const
{
    // An empty table may have no slots yet, and Probe needs them.
    if (mCount == 0)
        return nullptr;
    const uint32_t ref = mSlots[Probe(key)].ref;
    return ref == vyk_name_collector_detail::kEmptyRef ? nullptr : At(ref);
}

VykNameCollector::NameTable::Record* VykNameCollector::NameTable::FindOrAdd(const Key& key, VykObject* first,
                                                                            bool& added)
{
    // Growing must come before the probe, since it replaces the slots and would leave the
    // reference below dangling. With 64 slots and 32 names held, 2 * 33 = 66 exceeds 64, and the
    // table doubles to 128.
    if (2 * (static_cast<uint64_t>(mCount) + 1) > static_cast<uint64_t>(mMask) + 1 || !mSlots)
        Grow(mSlots ? 2 * (mMask + 1) : vyk_name_collector_detail::kFirstSlots);
    Slot& slot = mSlots[Probe(key)];
    added = slot.ref == vyk_name_collector_detail::kEmptyRef;
    if (added) {
        // NewRecord finishes before the slot is written, so if it throws, the slot is still empty
        // and mCount still right.
        slot = Slot{key.hash, NewRecord(key, first)};
        ++mCount;
    }
    return At(slot.ref);
}

void VykNameCollector::NameTable::Reserve(int count)
{
    // Example: for 1000 names 2 * 1001 = 2002 slots are wanted, so 64 is doubled up to 2048. A
    // table that is already large enough is left alone.
    uint64_t slotCount = mSlots ? static_cast<uint64_t>(mMask) + 1 : vyk_name_collector_detail::kFirstSlots;
    while (2 * (static_cast<uint64_t>(count) + 1) > slotCount)
        slotCount *= 2;
    if (!mSlots || slotCount > static_cast<uint64_t>(mMask) + 1)
        Grow(static_cast<uint32_t>(std::min<uint64_t>(slotCount, 0x80000000u)));
}

namespace vyk_name_collector_detail {

// Room for one more block pointer before the block is made, so that a failed
// growth of the list cannot lose a block just made.
void MakeRoomForOne(std::vector<char*>& blocks)
{
    if (blocks.size() == blocks.capacity())
        blocks.reserve(blocks.size() * 2 + 4);
}

} // namespace vyk_name_collector_detail

uint32_t VykNameCollector::NameTable::NewRecord(const Key& key, VykObject* first)
{
    using namespace vyk_name_collector_detail;
    // Header, text and closing NUL, rounded up to eight bytes to keep the next record aligned and
    // its offset expressible in a ref. With a 16-byte header a name of 4 characters needs 21 bytes
    // and takes 24.
    const size_t size = (sizeof(Record) + key.length + 1 + 7) & ~size_t(7);
    char* place = nullptr;
    uint32_t ref = 0;
    if (size > kBlockBytes) {
        if (mLarge.size() >= (kLargeRef - 1))
            throw std::bad_alloc();
        MakeRoomForOne(mLarge);
        mLarge.push_back(new char[size]);
        place = mLarge.back();
        ref = kLargeRef | static_cast<uint32_t>(mLarge.size() - 1);
    } else {
        // True when there is no block yet or the record does not fit in what is left, which then
        // stays unused. After Clear the following block may already exist and is filled again
        // instead of allocated.
        if (mBlock >= mBlocks.size() || mUsed + size > kBlockBytes) {
            if (mBlock < mBlocks.size())
                ++mBlock;
            if (mBlock == mBlocks.size()) {
                if (mBlocks.size() >= (kLargeRef >> kOffsetBits))
                    throw std::bad_alloc();
                MakeRoomForOne(mBlocks);
                mBlocks.push_back(new char[kBlockBytes]);
            }
            mUsed = 0;
        }
        place = mBlocks[mBlock] + mUsed;
        // Built before mUsed is advanced: block 2 with 24 bytes used gives 2 << 13 | 3 = 16387.
        ref = static_cast<uint32_t>(mBlock << kOffsetBits | mUsed >> 3);
        mUsed += size;
    }
    new (place) Record{first, 1, key.length};
    char* text = place + sizeof(Record);
    std::memcpy(text, key.text, key.length);
    text[key.length] = '\0';
    return ref;
}

void VykNameCollector::NameTable::Prefetch(const Key& key) const
{
    if (mSlots)
        __builtin_prefetch(&mSlots[key.hash & mMask]);
}

void VykNameCollector::NameTable::PrefetchRecord(const Key& key) const
{
    if (!mSlots)
        return;
    // Looks at the first slot alone; a name that a collision pushed further on gets no hint, which
    // costs time but changes no result.
    const Slot& slot = mSlots[key.hash & mMask];
    if (slot.ref != vyk_name_collector_detail::kEmptyRef && slot.hash == key.hash)
        __builtin_prefetch(At(slot.ref));
}

void VykNameCollector::NameTable::Grow(uint32_t slotCount)
{
    using namespace vyk_name_collector_detail;
    const uint32_t oldSlots = mSlots ? mMask + 1 : 0;
    // Doubling 0x80000000 slots wraps to 0 in 32 bits, so the call is refused before slotCount is
    // used.
    if (oldSlots >= 0x80000000u)
        throw std::bad_alloc();
    Slot* slots = new Slot[slotCount];
    std::fill(slots, slots + slotCount, Slot{0, kEmptyRef});
    const uint32_t mask = slotCount - 1;
    for (uint32_t i = 0; i < oldSlots; ++i) {
        const Slot& held = mSlots[i];
        if (held.ref == kEmptyRef)
            continue;
        // The stored hash is enough to place a name again, without reading its record. Held names
        // already differ, so the first empty slot will do. Records do not move, so refs and Record
        // pointers remain valid.
        uint32_t slot = held.hash & mask;
        while (slots[slot].ref != kEmptyRef)
            slot = (slot + 1) & mask;
        slots[slot] = held;
    }
    delete[] mSlots;
    mSlots = slots;
    mMask = mask;
}

void VykNameCollector::NameTable::Clear()
{
    if (mCount == 0)
        return;
    std::fill(mSlots, mSlots + mMask + 1, Slot{0, vyk_name_collector_detail::kEmptyRef});
    for (char* block : mLarge)
        delete[] block;
    mLarge.clear();
    // Filling starts again at the first block and overwrites the old records, so Record pointers
    // taken before Clear must not be used.
    mBlock = 0;
    mUsed = 0;
    mCount = 0;
}

void VykNameCollector::Group::Clear()
{
    collected.Clear();
    clashingObjects.Clear();
    clashing.Clear();
    names.Clear();
    members.clear();
    destinationNames.Clear();
    // Must go with the emptied names: were the flag left set, later checks would compare against
    // an empty destination table.
    destinationRead = false;
}

VykNameCollector::VykNameCollector(VykScene* destination) : mDestination(destination) {}

VykNameCollector::~VykNameCollector() = default;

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
    // From here on the names are a snapshot; what is added to the destination or renamed there
    // later goes unnoticed until Reset.
    group.destinationRead = true;
    if (!mDestination)
        return;
    auto addName = [&](const char* name) {
        bool added = false;
        group.destinationNames.FindOrAdd(NameTable::MakeKey(name), nullptr, added);
    };
    // Nodes take their own path because the destination's root is left out: a checked node may
    // bear the root's name without clashing.
    if (&group == &mNodes) {
        // Every descendant of the destination's root node.
        VykNode* root = mDestination->GetRootNode();
        VykForEachNode(root, [&](VykNode* node) {
            if (node != root)
                addName(node->GetName());
            return true;
        });
        return;
    }
    VykForEachMemberOfKind(mDestination, kind,
                           [&](VykObject* object) { addName(object->GetName()); });
}

bool VykNameCollector::Meet(Group& group, VykObject* object, bool againstCollected)
{
    return Meet(group, object, NameTable::MakeKey(object->GetName()), againstCollected);
}

bool VykNameCollector::Meet(Group& group, VykObject* object, const NameTable::Key& key, bool againstCollected)
{
    // Example without a destination: A and B are both named "Cube". A is new, count 1, no clash. B
    // finds count 1 > 0 and clashes, and count becomes 2. Meeting A again gives 2 > 1, a clash;
    // had B not been there, 1 > 1 would be false.
    bool clash = group.destinationNames.Find(key) != nullptr;
    bool added = false;
    NameTable::Record* record = group.names.FindOrAdd(key, object, added);
    if (added) {
        group.collected.Add(object);
        return clash;
    }
    const bool member = record->first == object || group.members.count(object) != 0;
    // Another object of that name; an object never clashes with itself.
    if (!clash && againstCollected)
        clash = record->count > (member ? 1 : 0);
    if (!member) {
        group.collected.Add(object);
        ++record->count;
        group.members.insert(object);
    }
    return clash;
}

bool VykNameCollector::CheckNodeName(VykNode* node)
{
    return CheckNodeName(node, mEnabled[eNodeNames] ? NameTable::MakeKey(node->GetName()) : NameTable::Key());
}

bool VykNameCollector::CheckNodeName(VykNode* node, const NameTable::Key& key)
{
    // With node names off the node is still collected, but without a test for repeats, so a node
    // checked twice is listed twice.
    if (!mEnabled[eNodeNames]) {
        mNodes.collected.Add(node);
        return false;
    }
    ReadDestinationNames(mNodes, VykNode::ClassId);
    const bool clash = Meet(mNodes, node, key, true);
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
        if (!element || element->GetReferenceMode() == eVykIndex)
            continue;
        // Each layer that qualifies goes over all the node's materials again; Meet recognises a
        // material it has collected and does not take it for its own duplicate.
        for (int m = 0; m < node->GetMaterialCount(); ++m) {
            VykObject* material = node->GetMaterial(m);
            if (!material)
                continue;
            if (!mEnabled[eMaterialNames]) {
                mMaterials.collected.Add(material);
                continue;
            }
            // After the first clash the later materials are compared with the destination names
            // alone. Of two that both repeat collected names, the first is reported and the second
            // just collected.
            if (Meet(mMaterials, material, !result)) {
                mMaterials.clashingObjects.Add(material);
                result = true;
            }
        }
    }
    return result;
}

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
            // Starts afresh for each channel of each layer, whereas the result in CheckMaterials
            // lasts for the whole geometry.
            bool channelClash = false;
            const int count = textures->GetCount();
            for (int t = 0; t < count; ++t) {
                // The call stands left of || so that it runs for each texture; the other way
                // round, the first clash would stop the collecting in that channel.
                if (VykTexture* texture = textures->GetAt(t))
                    channelClash = use(texture, channelClash) || channelClash;
            }
        }
    }
}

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

bool VykNameCollector::Check(VykNode* node)
{
    if (!node)
        return false;
    const NameTable::Key key = mEnabled[eNodeNames] ? NameTable::MakeKey(node->GetName()) : NameTable::Key();
    return CheckNode(node, node->GetRootProperty().GetSrcCount() > 0, key);
}

bool VykNameCollector::CheckNode(VykNode* node, bool hasSources, const NameTable::Key& nameKey)
{
    bool clash = CheckNodeName(node, nameKey);
    // Counting the attributes spares most nodes (which have none) reading
    // their default attribute index, and a node without any source has no
    // attribute at all.
    VykGeometry* geometry = hasSources && node->GetNodeAttributeCount() > 0 ? node->GetGeometry() : nullptr;
    if (geometry) {
        // Each check is called before the old result is looked at, because it also collects; with
        // clash on the left, a clashing name would leave the geometry's objects uncollected.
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
    if (typeid(*this) != typeid(VykNameCollector)) {
        VykNodeVisitor::Visit(node);
        return;
    }
    const bool names = mEnabled[eNodeNames];
    // A walk from a scene's root node meets the scene's nodes, which are
    // among its members: the visited array and the name table are sized for
    // them at once instead of growing step by step (a second walk without a
    // reset mostly meets the same nodes and names again).
    if (const int expected = vyk_name_collector_detail::MembersBelowRoot(node)) {
        mNodes.collected.Reserve(expected);
        if (names)
            mNodes.names.Reserve(expected);
    }
    // The nodes are checked in walk order, each a few nodes after the walk
    // met it: in between, its name text (asked for when met) is hashed, the
    // table slot of the name asked for and, when that slot holds the same
    // hash, the record there, so that the cache misses of the walk and of
    // the table overlap instead of queueing one by one. The nodes waiting
    // lie in a small ring; a name is copied only into the table's record of
    // a name not held yet.
    struct Met
    {
        VykNode* node;
        // Until makeKey runs, just the text is set, and it points at the node's own name. The name
        // must therefore stay unchanged while the node waits in the ring.
        NameTable::Key key;
        bool hasSources;
    };
    constexpr size_t kRing = 16;
    constexpr size_t kKeyLag = 4;
    constexpr size_t kRecordLag = 8;
    constexpr size_t kCheckLag = 12;
    // The order of the lags keeps the stages in order. The first node is hashed when the 5th is
    // met, its record asked for at the 9th, and it is checked as the 13th arrives, before that one
    // is stored.
    static_assert(kKeyLag < kRecordLag && kRecordLag < kCheckLag && kCheckLag <= kRing);
    Met ring[kRing];
    size_t met = 0;
    size_t keyed = 0;
    size_t peeked = 0;
    size_t checked = 0;
    auto makeKey = [&] {
        NameTable::Key& key = ring[keyed++ % kRing].key;
        key = NameTable::MakeKey(key.text);
        mNodes.names.Prefetch(key);
    };
    auto peek = [&] { mNodes.names.PrefetchRecord(ring[peeked++ % kRing].key); };
    auto check = [&] {
        const Met& item = ring[checked++ % kRing];
        if (CheckNode(item.node, item.hasSources, item.key))
            mReported.Add(item.node);
    };
    VykForEachNodeWithPoint(node, [&](VykNode* visited, VykConnectionPoint* point) {
        if (met - checked == kCheckLag)
            check();
        const char* name = visited->GetName();
        __builtin_prefetch(name);
        ring[met++ % kRing] = Met{visited, NameTable::Key{name, 0, 0}, point && point->GetSrcCount() > 0};
        if (names && met - keyed > kKeyLag)
            makeKey();
        if (names && met - peeked > kRecordLag)
            peek();
        return true;
    });
    // Up to 12 nodes still wait when the walk ends. Their names are hashed first, since a check
    // needs the full key; peek is not caught up, being a mere hint.
    while (names && keyed < met)
        makeKey();
    while (checked < met)
        check();
}

bool VykNameCollector::ListDuplicateNodeNames(VykNode* root, VykString& names)
{
    VykNameCollector collector;
    collector.Run(root);
    const VykArray<VykNode*>& clashing = collector.GetClashingNodes();
    if (clashing.GetCount() == 0)
        return true;
    // Three nodes named "Cube" give two clashing entries, as the first one met does not clash;
    // this table reduces them to one line.
    NameTable listed;
    for (const VykNode* node : clashing) {
        bool added = false;
        listed.FindOrAdd(NameTable::MakeKey(node->GetName()), nullptr, added);
        if (!added)
            continue;
        names += "\n    ";
        names += node->GetName();
    }
    return false;
}
