/*
 * Implements a geometry that tells callers its kind through a virtual call, returning the Boundary
 * enumerator as an integer.
 */
#include "vyksdk/geometry/VykBoundary.h"

VYK_OBJECT_IMPLEMENT(VykBoundary)

VykBoundary::VykBoundary(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykBoundary::~VykBoundary() = default;

int32_t VykBoundary::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Boundary);
}
