// The table that one cloning operation works on: each object to be cloned,
// with the instructions for cloning it and, once made, its clone. Object
// classes' Clone operations receive it, look themselves up in it and may add
// the objects they bring along.
#pragma once

#include "vyksdk/foundation/VykMap.h"

#include <cstdint>

class VykObject;

// Bits of VykCloneSetElement::mSourcePolicy.
enum VykCloneSourcePolicy : int32_t {
    eVykCloneKeepSources = 1,     // the clone keeps the sources not redirected to clones
    eVykCloneSourcesToClones = 2, // a source that is in the set is replaced by its clone
};

// Bits of VykCloneSetElement::mExternalDestinationPolicy.
enum VykCloneDestinationPolicy : int32_t {
    eVykCloneKeepExternalDestinations = 1, // the clone joins the destinations outside the set
};

// How one object is cloned, and its clone once made.
struct VykCloneSetElement
{
    VykCloneSetElement(int32_t sourcePolicy, int32_t externalDestinationPolicy, int32_t cloneType)
        : mCloneType(cloneType), mSourcePolicy(sourcePolicy), mExternalDestinationPolicy(externalDestinationPolicy)
    {
    }

    // Passed to VykObject::Clone: 0 a copy, 1 a reference instanced from the object.
    int32_t mCloneType = 0;
    int32_t mSourcePolicy = 0;
    int32_t mExternalDestinationPolicy = 0;
    VykObject* mClone = nullptr;
    bool mLayerElementsDone = false;
    bool mConnectionsDone = false;
};

// An entry of a clone set: the object (key) and its element (value).
using VykCloneSetEntry = VykMapNode<VykObject*, VykCloneSetElement>;

// Ordered by the objects' addresses. The set owns its entries, never the
// objects or their clones.
class VykCloneSet : public VykMap<VykObject*, VykCloneSetElement>
{
public:
    // Adds the object with the element; an object already present keeps its
    // entry unchanged. The entry, null for a null object.
    VykCloneSetEntry* Add(const VykObject* object, const VykCloneSetElement& element);
    // Null when the object is not in the set.
    VykCloneSetEntry* FindEntry(const VykObject* object);
    const VykCloneSetEntry* FindEntry(const VykObject* object) const;
    bool Contains(const VykObject* object) const { return FindEntry(object) != nullptr; }
    // The recorded clone; null when the object is absent or not cloned yet.
    VykObject* GetClone(const VykObject* object) const;
};

// An ordered set of objects (the value repeats the key), as dependency
// collection fills it.
using VykCloneObjectSet = VykMap<VykObject*, VykObject*>;
