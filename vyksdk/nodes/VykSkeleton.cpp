/*
 * Relies on the attribute base for all construction and teardown work.
 */
#include "vyksdk/nodes/VykSkeleton.h"

VYK_OBJECT_IMPLEMENT(VykSkeleton)

VykSkeleton::VykSkeleton(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykSkeleton::~VykSkeleton() = default;
