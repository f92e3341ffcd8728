// Clones an object together with the objects it depends on, as one
// operation, and re-creates among the clones the connections that the cloned
// objects had, so that the group of clones is wired like the originals.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/kernel/VykCloneSet.h"

class VykCriteria;
class VykObject;

class VykCloneManager
{
public:
    VykCloneManager() = default;
    VykCloneManager(const VykCloneManager&) = delete;
    VykCloneManager& operator=(const VykCloneManager&) = delete;

    // ---- Virtual interface, slot order fixed (slot 0 is the destructor)
    virtual ~VykCloneManager();
    // Clones every entry of the set that has no clone yet (entries that the
    // objects' Clone operations add included, wherever they fall in the
    // order), then re-creates the connections and layer-element references
    // among the clones. True when every entry ended with a clone and every
    // rewiring succeeded; nothing is undone on failure.
    virtual bool Clone(VykCloneSet& cloneSet, VykObject* container);
    // Adds the object's dependents (CollectDependents) to the set, each with a
    // copy of the element; curve nodes bring their layer and stack along
    // unless the clones stay in the same document.
    virtual void AddDependents(VykCloneSet& cloneSet, const VykObject* object, const VykCloneSetElement& element,
                               const VykCriteria& criteria, int depth);
    // Appends to extraObjects each character that uses the object through one
    // of its properties, preceded by the character's input, leaving out those
    // already in the set or the list.
    virtual void CollectCharacterUsers(const VykObject* object, const VykCloneSet& cloneSet,
                                       VykArray<VykObject*>& extraObjects);
    // Deformers, clusters, shapes and blend-shape channels that belong to a
    // geometry: the geometry's clone clones them, not the manager.
    virtual bool IsBoundToGeometry(const VykObject* object) const;

    // Clones the object with its dependents into the container (which may be
    // null) through a fresh set, and returns the object's clone; see
    // CloneWithSet for the result.
    static VykObject* CloneObject(const VykObject* object, VykObject* container);
    // The same with the caller's set (a local one when null), which keeps its
    // entries and clones. Returns the object itself when cloning failed or
    // when the object is bound to a geometry; null for a null object.
    static VykObject* CloneWithSet(const VykObject* object, VykCloneSet* cloneSet, VykObject* container);

    // Sets the same-document flag (never cleared) when there is no container
    // or the object already belongs to the container's document.
    void UpdateSameDocument(const VykObject* object, VykObject* container);
    bool IsSameDocument() const { return mSameDocument; }

    // Points the clone's material and texture elements at the clones of the
    // materials and textures the object's elements name (null where there is
    // none). False when the clone's layers do not match the object's.
    bool RemapLayerElements(VykCloneSetEntry& entry, const VykCloneSet& cloneSet);
    // Re-creates the object's connections on its clone as the entry's
    // policies ask, and copies the property flags over. False when a source
    // that is in the set has no clone.
    bool RelinkConnections(VykCloneSetEntry& entry, const VykCloneSet& cloneSet);

    // Adds to the set every object that the object depends on (through the
    // sources of its properties) and that matches the criteria, up to depth
    // levels (1 to 255); returns how many were added. Objects already in the
    // set are not visited again.
    static int CollectDependents(VykCloneObjectSet& set, const VykObject* object, const VykCriteria& criteria,
                                 int depth);

private:
    bool mSameDocument = false;
};
