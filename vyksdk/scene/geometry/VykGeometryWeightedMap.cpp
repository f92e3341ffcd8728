/*
 * Implements an object that owns at most one weighted mapping, which SetValues replaces by a deep
 * copy, and that finds its two geometries through its connections rather than through stored
 * pointers.
 */
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"

#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/scene/geometry/VykGeometry.h"

VYK_OBJECT_IMPLEMENT(VykGeometryWeightedMap)

VykGeometryWeightedMap::VykGeometryWeightedMap(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykGeometryWeightedMap::~VykGeometryWeightedMap()
{
    delete mMapping;
}

void VykGeometryWeightedMap::Construct(const VykObject* source)
{
    // A constructed map starts without a mapping, even when a source is given; Copy is what
    // transfers one.
    VykObject::Construct(source);
    delete mMapping;
    mMapping = nullptr;
}

void VykGeometryWeightedMap::Destruct(bool recursive)
{
    // The pointer is reset because the destructor deletes it too.
    delete mMapping;
    mMapping = nullptr;
    VykObject::Destruct(recursive);
}

VykObject& VykGeometryWeightedMap::Copy(const VykObject& other)
{
    // Copying from itself or from another class changes nothing.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    SetValues(static_cast<const VykGeometryWeightedMap&>(other).mMapping);
    return *this;
}

void VykGeometryWeightedMap::SetValues(const VykWeightedMapping* mapping)
{
    // The held mapping given back is already the value; freeing it first
    // would copy from freed memory.
    if (mapping && mapping == mMapping)
        return;
    delete mMapping;
    mMapping = nullptr;
    if (!mapping)
        return;
    // Sized from both element counts of the argument before the assignment, so the two mappings
    // share no ownership.
    mMapping = new VykWeightedMapping(mapping->GetElementCount(0), mapping->GetElementCount(1));
    *mMapping = *mapping;
}

VykGeometry* VykGeometryWeightedMap::GetSourceGeometry() const
{
    return static_cast<VykGeometry*>(vyk_deformer_links::Source(this, VykGeometry::ClassId, 0));
}

VykGeometry* VykGeometryWeightedMap::GetDestinationGeometry() const
{
    return static_cast<VykGeometry*>(vyk_deformer_links::FirstDestination(this, VykGeometry::ClassId));
}
