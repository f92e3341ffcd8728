/*
 * Implements the target shape, built directly on VykGeometryBase, with Shape as its attribute
 * type.
 */
#include "vyksdk/geometry/VykShape.h"

VYK_OBJECT_IMPLEMENT(VykShape)

VykShape::VykShape(VykManager* manager, const char* name)
    : VykGeometryBase(manager, name)
{
}

VykShape::~VykShape() = default;

int32_t VykShape::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Shape);
}
