/*
 * Out-of-line constructor and destructor of VykMesh, adding nothing to VykGeometry's.
 */
#include "vyksdk/geometry/VykMesh.h"

VYK_OBJECT_IMPLEMENT(VykMesh)

VykMesh::VykMesh(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykMesh::~VykMesh() = default;
