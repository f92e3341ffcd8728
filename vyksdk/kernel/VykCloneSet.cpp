/*
 * Keys a cloning table by object address and answers a null object with null before the map is
 * touched.
 */
#include "vyksdk/kernel/VykCloneSet.h"

VykCloneSetEntry* VykCloneSet::Add(const VykObject* object, const VykCloneSetElement& element)
{
    if (!object)
        return nullptr;
    // The map's key is a non-const pointer, so the cast only forms the key; nothing here writes to
    // the object.
    return Insert(const_cast<VykObject*>(object), element).first;
}

VykCloneSetEntry* VykCloneSet::FindEntry(const VykObject* object)
{
    return object ? Find(const_cast<VykObject*>(object)) : nullptr;
}

const VykCloneSetEntry* VykCloneSet::FindEntry(const VykObject* object) const
{
    return object ? Find(const_cast<VykObject*>(object)) : nullptr;
}

VykObject* VykCloneSet::GetClone(const VykObject* object) const
{
    const VykCloneSetEntry* entry = FindEntry(object);
    return entry ? entry->value.mClone : nullptr;
}
