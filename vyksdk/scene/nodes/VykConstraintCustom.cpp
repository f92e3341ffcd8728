/*
 * Gives a constraint the Custom type and inherits everything else, so its source queries keep the
 * base's empty answers.
 */
#include "vyksdk/scene/nodes/VykConstraintCustom.h"

VYK_OBJECT_IMPLEMENT(VykConstraintCustom)

VykConstraintCustom::VykConstraintCustom(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintCustom::~VykConstraintCustom() = default;

int32_t VykConstraintCustom::GetConstraintType() const
{
    return static_cast<int32_t>(VykConstraintType::Custom);
}
