/*
 * Out-of-line constructor and destructor of VykGeometryWeightedMap, which pass manager and name to
 * VykObject.
 */
#include "vyksdk/geometry/VykGeometryWeightedMap.h"

VYK_OBJECT_IMPLEMENT(VykGeometryWeightedMap)

VykGeometryWeightedMap::VykGeometryWeightedMap(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykGeometryWeightedMap::~VykGeometryWeightedMap() = default;
