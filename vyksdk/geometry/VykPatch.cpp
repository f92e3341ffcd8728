/*
 * Implements the patch class, which differs from its VykGeometry base only in attribute type.
 */
#include "vyksdk/geometry/VykPatch.h"

VYK_OBJECT_IMPLEMENT(VykPatch)

VykPatch::VykPatch(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykPatch::~VykPatch() = default;

int32_t VykPatch::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Patch);
}
