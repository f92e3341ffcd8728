/*
 * Out-of-line constructor and destructor of VykDeformer, adding nothing to VykObject's.
 */
#include "vyksdk/geometry/VykDeformer.h"

VYK_OBJECT_IMPLEMENT(VykDeformer)

VykDeformer::VykDeformer(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykDeformer::~VykDeformer() = default;
