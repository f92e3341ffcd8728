/*
 * Implements the subdivision surface class, a VykGeometry that answers SubDiv as its attribute
 * type.
 */
#include "vyksdk/geometry/VykSubDiv.h"

VYK_OBJECT_IMPLEMENT(VykSubDiv)

VykSubDiv::VykSubDiv(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykSubDiv::~VykSubDiv() = default;

int32_t VykSubDiv::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::SubDiv);
}
