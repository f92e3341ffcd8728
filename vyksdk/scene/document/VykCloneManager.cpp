/*
 * Clones an object together with what it depends on and rebuilds the connections among the clones.
 * CloneWithSet fills a clone set by following source connections, adds characters that use the
 * collected objects, and takes out objects bound to a geometry. Clone then works in phases: it
 * first makes a clone for each entry, and only afterwards remaps layer element arrays and relinks
 * connections, because both look up other entries' clones in the set. The member mSameDocument is
 * shared state: UpdateSameDocument sets it, and AddDependents reads it to decide whether animation
 * layers and stacks come along.
 */
#include "vyksdk/scene/document/VykCloneManager.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykObject.h"

#include <initializer_list>
#include <stdexcept>

namespace vyk_clone_manager_detail {

// Upper limit for the depth given to CollectDependents, which passes one less at each level.
// Starting from 255, it reaches objects up to 255 connections away, and the recursion cannot go
// deeper.
constexpr int kMaxDepth = 255;

// The property flags that a clone's property takes over, in the order they
// are copied.
constexpr uint32_t kCopiedFlags[] = {
    eVykPropertyDefined,      eVykPropertyAnimatable,  eVykPropertyAnimated, eVykPropertyFromFile,
    eVykPropertyUserDefined, eVykPropertyNotSavable, eVykPropertyHidden,
};

// A null criteria means no filter, and is tested first so that its query is not asked for.
bool Matches(const VykCriteria& criteria, const VykObject* object)
{
    return criteria.IsNull() || criteria.GetQuery()->IsValid(object->GetRootProperty().GetHandle());
}

// The first destination object of the object's root that is of the class.
VykObject* FirstDestination(const VykObject* object, const VykClassId& classId)
{
    if (!object)
        return nullptr;
    const VykProperty root = object->GetRootProperty();
    const int count = root.GetDstObjectCount();
    for (int i = 0; i < count; ++i) {
        VykObject* destination = root.GetDstObject(i);
        if (destination && destination->IsRuntime(classId))
            return destination;
    }
    return nullptr;
}

bool HasDestination(const VykObject* object, const VykClassId& classId)
{
    return FirstDestination(object, classId) != nullptr;
}

// A blend-shape channel's first blend shape feeds a geometry.
bool ChannelFeedsGeometry(const VykObject* channel)
{
    // A channel without a blend shape gives null here, which HasDestination answers with false.
    // Only the first blend shape is looked at.
    return HasDestination(FirstDestination(channel, VykBlendShape::ClassId), VykGeometry::ClassId);
}

// Calls visit on the object's root and on every property below it, depth first.
template <typename Visit>
void ForEachProperty(const VykObject* object, Visit&& visit)
{
    const VykProperty root = object->GetRootProperty();
    visit(root);
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p))
        visit(p);
}

// Adds the object when it is new to the set and collects what it depends on.
void CollectOne(VykCloneObjectSet& set, VykObject* object, const VykCriteria& criteria, int depth)
{
    // The object enters the set before its own sources are followed. In a cycle, the second
    // arrival finds it present and stops, so the recursion ends.
    if (set.Insert(object, object).second)
        VykCloneManager::CollectDependents(set, object, criteria, depth);
}

// The element's direct array, or null when the element has none. Reading a
// missing array raises, so its absence is caught here rather than passed on.
VykLayerElementArray* DirectArrayOf(const VykLayerElementArraysBase* element)
{
    if (!element)
        return nullptr;
    try {
        return &element->GetDirectArrayBase();
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

// Overwrites every entry of the clone's array with the clone (of the class)
// of the object that the source array names at that index, null where there
// is none. False when the clone's array is missing or of another length; an
// empty or missing source array leaves the clone's as it is. With
// emptyViewIsFine, an empty clone array is left alone too: a material
// element's array is a view of its node's materials, and a clone without a
// node shows none until it gets one.
bool RemapArray(const VykLayerElementArraysBase* sourceElement, const VykLayerElementArraysBase* cloneElement,
                const VykCloneSet& cloneSet, const VykClassId& classId, bool emptyViewIsFine)
{
    VykLayerElementArray* source = DirectArrayOf(sourceElement);
    if (!source || source->GetCount() <= 0)
        return true;
    VykLayerElementArray* target = DirectArrayOf(cloneElement);
    const int count = source->GetCount();
    if (target && emptyViewIsFine && target->GetCount() == 0)
        return true;
    if (!target || target->GetCount() != count)
        return false;
    // From here to Release there must be no early return, or the clone's array would stay locked.
    void* locked = target->GetLocked(eVykArrayAccessWrite, eVykReference);
    if (!locked)
        return false;
    VykObject** entries = static_cast<VykObject**>(locked);
    for (int i = 0; i < count; ++i) {
        VykObject* original = nullptr;
        source->GetAt(i, &original, eVykReference);
        VykObject* clone = cloneSet.GetClone(original);
        // An original outside the set, or one whose clone is of another class, leaves null in the
        // entry instead of the original's pointer, so the clone's array does not refer to uncloned
        // objects.
        entries[i] = clone && clone->IsRuntime(classId) ? clone : nullptr;
    }
    target->Release(&locked, eVykReference);
    return true;
}

// The clone's property that corresponds to the original's: root to root;
// otherwise the one met at the same step of the walk when its hierarchical
// name is the same, else the one of that name; invalid when the clone has none.
VykProperty Counterpart(const VykObject* clone, const VykProperty& original, const VykProperty& inStep)
{
    // The root is recognised by its id and matched directly, without a search by name.
    if (original.GetHandle().GetId() == 0)
        return clone->GetRootProperty();
    const VykString name = original.GetHierarchicalName();
    // When both objects have the same properties in the same order, this answers without a search
    // through the clone. The name comparison catches the point where the two walks drift apart.
    if (inStep.IsValid() && inStep.GetHierarchicalName() == name)
        return inStep;
    if (name.IsEmpty())
        return VykProperty();
    return clone->FindPropertyHierarchical(name.Buffer());
}

bool Contains(const VykArray<VykObject*>& list, const VykObject* object)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list[i] == object)
            return true;
    }
    return false;
}

} // namespace vyk_clone_manager_detail

VykCloneManager::~VykCloneManager() = default;

bool VykCloneManager::Clone(VykCloneSet& cloneSet, VykObject* container)
{
    bool result = true;
    // Clone operations may add entries anywhere in address order: the walk is
    // repeated until it meets no entry it has not visited, so an entry added
    // before the current one is cloned too. Each entry is visited once.
    // Each walk visits the documents first: a scene's clone records its own
    // global settings and evaluator as the clones of the original's, which
    // must not be cloned into a second pair before it runs.
    VykCloneObjectSet visited;
    bool metNew = true;
    while (metNew) {
        metNew = false;
        for (const bool documents : {true, false}) {
            for (VykCloneSetEntry* entry = cloneSet.First(); entry; entry = VykCloneSet::Next(entry)) {
                if (entry->key->IsRuntime(VykDocument::ClassId) != documents)
                    continue;
                if (!visited.Insert(entry->key, entry->key).second)
                    continue;
                metNew = true;
                // Done before the object is cloned, and for entries that already have a clone too,
                // so that mSameDocument takes account of each visited original.
                UpdateSameDocument(entry->key, container);
                // An entry may hold a clone already, given by the caller or recorded while another
                // object was being cloned; it is kept and no second one is made.
                if (!entry->value.mClone) {
                    VykObject* clone = entry->key->Clone(entry->value.mCloneType, container, &cloneSet);
                    // A null result is not stored, so it cannot wipe out a clone that the call
                    // itself recorded in this entry.
                    if (clone)
                        entry->value.mClone = clone;
                }
            }
        }
    }
    // One missing clone makes the result false but does not stop the phase below: the objects that
    // were cloned still get their arrays and connections.
    for (VykCloneSetEntry* entry = cloneSet.First(); entry; entry = VykCloneSet::Next(entry)) {
        if (!entry->value.mClone)
            result = false;
    }
    // Starts only when the walk above has met no new entry, since an array or connection may name
    // an object that comes later in the set.
    for (VykCloneSetEntry* entry = cloneSet.First(); entry; entry = VykCloneSet::Next(entry)) {
        if (!RemapLayerElements(*entry, cloneSet))
            result = false;
        if (!RelinkConnections(*entry, cloneSet))
            result = false;
    }
    return result;
}

// Adds what the object depends on, with the same element settings for each entry, but not the
// object itself unless a cycle leads back to it; CloneWithSet adds that one separately.
// mSameDocument must be up to date before the call.
void VykCloneManager::AddDependents(VykCloneSet& cloneSet, const VykObject* object,
                                    const VykCloneSetElement& element, const VykCriteria& criteria, int depth)
{
    using namespace vyk_clone_manager_detail;
    // The dependents are gathered in a set of their own, so the clone set is changed only after
    // the walk over the connections is finished.
    VykCloneObjectSet dependents;
    CollectDependents(dependents, object, criteria, depth);
    for (VykCloneObjectSet::Node* node = dependents.First(); node; node = VykCloneObjectSet::Next(node)) {
        VykObject* dependent = node->key;
        // Curve nodes cloned into another document bring their layer and stack.
        if (!mSameDocument && dependent->IsRuntime(VykAnimCurveNode::ClassId)) {
            // The layer is a destination of the curve node, and the stack a destination of the
            // layer. CollectDependents follows sources only and would not reach them this way.
            VykObject* layer = FirstDestination(dependent, VykAnimLayer::ClassId);
            if (layer) {
                cloneSet.Add(layer, element);
                if (VykObject* stack = FirstDestination(layer, VykAnimStack::ClassId))
                    cloneSet.Add(stack, element);
            }
        }
        cloneSet.Add(dependent, element);
    }
}

// Looks for characters among the owners of the properties that the object's root feeds, and lists
// each with the object connected to its SourceObject property. Nothing is added to the clone set
// here: the caller is walking that set, and expands the listed objects once the walk is over.
void VykCloneManager::CollectCharacterUsers(const VykObject* object, const VykCloneSet& cloneSet,
                                            VykArray<VykObject*>& extraObjects)
{
    using namespace vyk_clone_manager_detail;
    if (!object)
        return;
    const VykProperty root = object->GetRootProperty();
    const int count = root.GetDstPropertyCount();
    for (int i = 0; i < count; ++i) {
        VykObject* owner = root.GetDstProperty(i).GetOwner();
        // The test against both collections keeps a character that several objects feed from being
        // listed more than once.
        if (!owner || !owner->IsRuntime(VykCharacter::ClassId) || cloneSet.Contains(owner)
            || Contains(extraObjects, owner))
            continue;
        const VykProperty sourceObject = owner->FindProperty("SourceObject");
        VykObject* input = sourceObject.IsValid() ? sourceObject.GetSrcObject(0) : nullptr;
        if (input && !cloneSet.Contains(input) && !Contains(extraObjects, input))
            extraObjects.Add(input);
        extraObjects.Add(owner);
    }
}

// Tells whether an object takes part in deforming a geometry, by following destinations. A
// deformer must feed a geometry directly, and a cluster must feed a deformer, whether or not that
// one feeds a geometry. For a shape the whole chain is checked: shape to channel, channel to its
// first blend shape, blend shape to geometry.
bool VykCloneManager::IsBoundToGeometry(const VykObject* object) const
{
    using namespace vyk_clone_manager_detail;
    if (!object)
        return false;
    if (object->IsRuntime(VykDeformer::ClassId))
        return HasDestination(object, VykGeometry::ClassId);
    if (object->IsRuntime(VykCluster::ClassId))
        return HasDestination(object, VykDeformer::ClassId);
    if (object->IsRuntime(VykBlendShapeChannel::ClassId))
        return ChannelFeedsGeometry(object);
    if (object->IsRuntime(VykShape::ClassId)) {
        // A shape can feed several channels, so all its destinations are tried until one channel
        // is found that reaches a geometry.
        const VykProperty root = object->GetRootProperty();
        const int count = root.GetDstObjectCount();
        for (int i = 0; i < count; ++i) {
            VykObject* destination = root.GetDstObject(i);
            if (destination && destination->IsRuntime(VykBlendShapeChannel::ClassId)
                && ChannelFeedsGeometry(destination))
                return true;
        }
    }
    return false;
}

// The clone set lives only for this call, so the caller gets the one clone and no mapping for the
// dependents cloned with it. Use CloneWithSet with a set to keep that mapping.
VykObject* VykCloneManager::CloneObject(const VykObject* object, VykObject* container)
{
    VykCloneSet cloneSet;
    return CloneWithSet(object, &cloneSet, container);
}

VykObject* VykCloneManager::CloneWithSet(const VykObject* object, VykCloneSet* cloneSet, VykObject* container)
{
    if (!object)
        return nullptr;
    VykCloneSet localSet;
    // A set passed in may already hold entries; they go through the same steps as the ones added
    // here, and the clones remain readable in it after the return.
    VykCloneSet& set = cloneSet ? *cloneSet : localSet;

    VykCloneManager manager;
    // Must precede AddDependents, which reads the result to decide about layers and stacks.
    manager.UpdateSameDocument(object, container);
    const VykCloneSetElement element(eVykCloneSourcesToClones, eVykCloneKeepExternalDestinations, 0);
    // Each object is a VykObject, so this criteria filters nothing out.
    const VykCriteria everything = VykCriteria::ObjectType(VykObject::ClassId);
    manager.AddDependents(set, object, element, everything, vyk_clone_manager_detail::kMaxDepth);
    set.Add(object, element);

    // The walk below only takes notes. Additions and removals wait until it has ended, so the set
    // does not change under the entry pointer.
    VykArray<VykObject*> bound;
    VykArray<VykObject*> extra;
    for (VykCloneSetEntry* entry = set.First(); entry; entry = VykCloneSet::Next(entry)) {
        if (manager.IsBoundToGeometry(entry->key))
            bound.Add(entry->key);
        else
            manager.CollectCharacterUsers(entry->key, set, extra);
    }
    for (int i = 0; i < extra.GetCount(); ++i) {
        manager.AddDependents(set, extra[i], element, everything, vyk_clone_manager_detail::kMaxDepth);
        set.Add(extra[i], element);
    }
    // Taken out of the set, these objects get no clone, and RelinkConnections skips them as
    // sources and destinations by the same IsBoundToGeometry test.
    for (int i = 0; i < bound.GetCount(); ++i)
        set.Remove(bound[i]);

    VykObject* original = const_cast<VykObject*>(object);
    // The original itself is returned in two cases: some entry could not be cloned or linked, or
    // the object is no longer in the set. Example: a deformer that feeds a geometry is added
    // above, noted as bound and removed again, so the caller gets the same deformer back. Compare
    // the pointers to learn whether a clone was made.
    if (!manager.Clone(set, container) || !set.Contains(object))
        return original;
    return set.GetClone(object);
}

// Sets mSameDocument once an object is found to share a document with the container. The flag is
// never lowered here: a single match settles it for all later calls on this manager. Without a
// container, the clone counts as staying in the same document.
void VykCloneManager::UpdateSameDocument(const VykObject* object, VykObject* container)
{
    if (!object || mSameDocument)
        return;
    if (!container) {
        mSameDocument = true;
        return;
    }
    const bool containerIsDocument = container->IsRuntime(VykDocument::ClassId);
    const VykProperty root = object->GetRootProperty();
    const VykProperty containerRoot = container->GetRootProperty();
    const int count = root.GetDstObjectCount();
    for (int i = 0; i < count; ++i) {
        VykObject* document = root.GetDstObject(i);
        if (!document || !document->IsRuntime(VykDocument::ClassId))
            continue;
        // A container that is a document must itself be a destination of the object. Any other
        // container matches when it is connected to one of the object's documents: an object and a
        // node that both feed document D are in the same document.
        if (containerIsDocument ? document == container : containerRoot.IsConnectedDstObject(document)) {
            mSameDocument = true;
            return;
        }
    }
}

bool VykCloneManager::RemapLayerElements(VykCloneSetEntry& entry, const VykCloneSet& cloneSet)
{
    using namespace vyk_clone_manager_detail;
    VykCloneSetElement& element = entry.value;
    if (!entry.key || !element.mClone)
        return false;
    if (element.mLayerElementsDone || !entry.key->IsRuntime(VykLayerContainer::ClassId))
        return true;
    if (!element.mClone->IsRuntime(VykLayerContainer::ClassId))
        return false;
    // Set before the work, so a later pass over the same entry returns true at once and leaves the
    // arrays as they are.
    element.mLayerElementsDone = true;

    auto* source = static_cast<VykLayerContainer*>(entry.key);
    auto* clone = static_cast<VykLayerContainer*>(element.mClone);
    bool result = true;

    const int materialLayers = source->GetLayerCountOfType(eVykLayerElementMaterial);
    for (int i = 0; i < materialLayers; ++i) {
        const VykLayer* sourceLayer = source->GetLayerOfType(i, eVykLayerElementMaterial);
        const VykLayerElementMaterial* sourceMaterials = sourceLayer ? sourceLayer->GetMaterials() : nullptr;
        const VykLayerElementArray* sourceArray = DirectArrayOf(sourceMaterials);
        if (!sourceArray || const_cast<VykLayerElementArray*>(sourceArray)->GetCount() <= 0)
            continue;
        // The index counts only the layers that have a material element, on both sides, so the
        // i-th such layer of the source is paired with the i-th of the clone.
        const VykLayer* cloneLayer = clone->GetLayerOfType(i, eVykLayerElementMaterial);
        const VykLayerElementMaterial* cloneMaterials = cloneLayer ? cloneLayer->GetMaterials() : nullptr;
        if (!RemapArray(sourceMaterials, cloneMaterials, cloneSet, VykSurfaceMaterial::ClassId, true))
            result = false;
    }

    // Every texture channel of every layer.
    const int layerCount = source->GetLayerCount();
    for (int i = 0; i < layerCount; ++i) {
        const VykLayer* sourceLayer = source->GetLayer(i);
        const VykLayer* cloneLayer = clone->GetLayer(i);
        for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel) {
            const VykLayerElementTexture* sourceTextures = sourceLayer->GetTextures(channel);
            if (!sourceTextures)
                continue;
            // A clone without this layer or channel passes null on. RemapArray reports that as a
            // failure only if the source array has entries to carry over.
            const VykLayerElementTexture* cloneTextures = cloneLayer ? cloneLayer->GetTextures(channel) : nullptr;
            if (!RemapArray(sourceTextures, cloneTextures, cloneSet, VykTexture::ClassId, false))
                result = false;
        }
    }
    return result;
}

// Gives the clone the connections of its original, property by property, as the entry's policies
// ask. A connection that cannot be made turns the result false, but the walk goes on with the
// remaining ones.
bool VykCloneManager::RelinkConnections(VykCloneSetEntry& entry, const VykCloneSet& cloneSet)
{
    using namespace vyk_clone_manager_detail;
    VykCloneSetElement& element = entry.value;
    const VykObject* object = entry.key;
    const VykObject* clone = element.mClone;
    if (!object || !clone)
        return false;
    // With neither policy set there is nothing to connect, and an entry already relinked is not
    // gone through again; both count as success.
    if ((element.mSourcePolicy == 0 && element.mExternalDestinationPolicy == 0) || element.mConnectionsDone)
        return true;
    element.mConnectionsDone = true;

    const bool toClones = (element.mSourcePolicy & eVykCloneSourcesToClones) != 0;
    const bool keepSources = (element.mSourcePolicy & eVykCloneKeepSources) != 0;
    const bool keepDestinations = (element.mExternalDestinationPolicy & eVykCloneKeepExternalDestinations) != 0;
    bool result = true;

    const VykProperty cloneRoot = clone->GetRootProperty();
    // Walks the clone's properties alongside the original's, as a first guess for Counterpart.
    VykProperty inStep = cloneRoot;
    ForEachProperty(object, [&](const VykProperty& original) {
        VykProperty target = Counterpart(clone, original, inStep);
        // Advances even when the original's property has no counterpart. Example: the original has
        // A and B, the clone only B. At A the guess is B, the names differ and the search finds
        // nothing; the guess then runs off the end, and B is found by name.
        if (inStep.IsValid())
            inStep = inStep == cloneRoot ? cloneRoot.GetFirstDescendent() : cloneRoot.GetNextDescendent(inStep);
        if (!target.IsValid())
            return;

        const int sourceObjects = original.GetSrcObjectCount();
        for (int i = 0; i < sourceObjects; ++i) {
            VykObject* source = original.GetSrcObject(i);
            if (!source || IsBoundToGeometry(source))
                continue;
            // A source in the set is replaced by its clone. One outside the set, or any source
            // when toClones is off, is connected as the original, and only if keepSources is on.
            const VykCloneSetEntry* sourceEntry = toClones ? cloneSet.FindEntry(source) : nullptr;
            if (sourceEntry) {
                VykObject* sourceClone = sourceEntry->value.mClone;
                if (!sourceClone)
                    result = false;
                else if (!target.IsConnectedSrcObject(sourceClone))
                    target.ConnectSrcObject(sourceClone);
            } else if (keepSources && !target.IsConnectedSrcObject(source)) {
                target.ConnectSrcObject(source);
            }
        }

        const int sourceProperties = original.GetSrcPropertyCount();
        for (int i = 0; i < sourceProperties; ++i) {
            const VykProperty source = original.GetSrcProperty(i);
            const VykCloneSetEntry* ownerEntry = toClones ? cloneSet.FindEntry(source.GetOwner()) : nullptr;
            VykProperty wanted = source;
            if (ownerEntry) {
                // Wire to the same property of the owner's clone.
                VykObject* ownerClone = ownerEntry->value.mClone;
                // The owner's properties are not being walked here, so there is no property in
                // step to offer and the lookup goes by name, or straight to the root.
                wanted = ownerClone ? Counterpart(ownerClone, source, VykProperty()) : VykProperty();
                if (!wanted.IsValid()) {
                    result = false;
                    continue;
                }
            } else if (!keepSources) {
                continue;
            }
            // Cloning may already have made this connection, so it is tested first to avoid a
            // duplicate.
            if (!target.IsConnectedSrcProperty(wanted))
                target.ConnectSrcProperty(wanted);
        }

        if (keepDestinations) {
            VykArray<VykObject*> groupClones;
            const int destinations = original.GetDstObjectCount();
            // The clone goes into its own container, neither into the
            // original's scenes nor under their root nodes, whichever of the
            // two the original joined first.
            VykArray<VykObject*> sceneRoots;
            for (int i = 0; i < destinations; ++i) {
                VykObject* destination = original.GetDstObject(i);
                if (destination && destination->IsRuntime(VykScene::ClassId))
                    sceneRoots.Add(static_cast<const VykScene*>(destination)->GetRootNode());
            }
            for (int i = 0; i < destinations; ++i) {
                VykObject* destination = original.GetDstObject(i);
                if (!destination || IsBoundToGeometry(destination) || destination->IsRuntime(VykScene::ClassId))
                    continue;
                if (Contains(sceneRoots, destination) || target.IsConnectedDstObject(destination))
                    continue;
                // A destination that is in the set is not connected from this side. Its own entry
                // handles the link when its sources are relinked, and the original must not end up
                // fed by the clone.
                if (const VykCloneSetEntry* inSet = cloneSet.FindEntry(destination)) {
                    if (inSet->value.mClone)
                        groupClones.Add(inSet->value.mClone);
                    continue;
                }
                // Skips a destination that is itself the clone of a destination met earlier in
                // this loop.
                if (Contains(groupClones, destination))
                    continue;
                target.ConnectDstObject(destination);
            }
            const int destinationProperties = original.GetDstPropertyCount();
            for (int i = 0; i < destinationProperties; ++i) {
                const VykProperty destination = original.GetDstProperty(i);
                const VykObject* owner = destination.GetOwner();
                // A destination property whose owner is in the set is left to that owner's own
                // entry, as for objects above. One without an owner is still connected.
                if (owner && (IsBoundToGeometry(owner) || cloneSet.Contains(owner)))
                    continue;
                if (!target.IsConnectedDstProperty(destination))
                    target.ConnectDstProperty(destination);
            }
        }

        // The result covers the whole walk, not just this property: after the first failed
        // connection, neither this property nor the later ones take over flags. Cleared flags are
        // copied as well as set ones.
        if (result) {
            for (uint32_t bit : kCopiedFlags)
                target.ModifyFlag(bit, original.GetFlag(bit));
        }
    });
    return result;
}

// Adds the sources of the object's properties to the set, and their sources in turn, and returns
// how many objects are new. With depth 2 it takes the direct sources and the sources of those; the
// next level gets depth 0 and returns at once. An object that the criteria rejects is not added,
// and nothing is followed through it.
int VykCloneManager::CollectDependents(VykCloneObjectSet& set, const VykObject* object, const VykCriteria& criteria,
                                       int depth)
{
    using namespace vyk_clone_manager_detail;
    if (!object || depth < 1 || depth > kMaxDepth)
        return 0;
    const int before = set.GetCount();
    ForEachProperty(object, [&](const VykProperty& property) {
        const int sourceObjects = property.GetSrcObjectCount();
        for (int i = 0; i < sourceObjects; ++i) {
            VykObject* source = property.GetSrcObject(i);
            if (source && Matches(criteria, source))
                CollectOne(set, source, criteria, depth - 1);
        }
        const int sourceProperties = property.GetSrcPropertyCount();
        for (int i = 0; i < sourceProperties; ++i) {
            // A connected property stands for the object that owns it, so the owner is what gets
            // collected.
            VykObject* owner = property.GetSrcProperty(i).GetOwner();
            if (owner && Matches(criteria, owner))
                CollectOne(set, owner, criteria, depth - 1);
        }
    });
    // The difference in size also counts what the recursive calls added, and leaves out objects
    // that were in the set before.
    return set.GetCount() - before;
}
