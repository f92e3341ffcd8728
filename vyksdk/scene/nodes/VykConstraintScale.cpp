/*
 * Binds the single-source base to the "Scaling" vector and reports the matching type; all other
 * behaviour is inherited.
 */
#include "vyksdk/scene/nodes/VykConstraintScale.h"

VYK_OBJECT_IMPLEMENT(VykConstraintScale)

VykConstraintScale::VykConstraintScale(VykManager* manager, const char* name)
    : VykConstraintSingleSource(manager, name, "Scaling")
{
}

VykConstraintScale::~VykConstraintScale() = default;

int32_t VykConstraintScale::GetConstraintType() const
{
    return static_cast<int32_t>(VykConstraintType::Scale);
}

