/*
 * Out-of-line constructor and destructor of VykCluster, adding nothing to VykSubDeformer's.
 */
#include "vyksdk/geometry/VykCluster.h"

VYK_OBJECT_IMPLEMENT(VykCluster)

VykCluster::VykCluster(VykManager* manager, const char* name)
    : VykSubDeformer(manager, name)
{
}

VykCluster::~VykCluster() = default;
