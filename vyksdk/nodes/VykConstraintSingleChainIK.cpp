/*
 * Sets up the single-chain IK constraint class, with its manager and name handled by
 * VykConstraint.
 */
#include "vyksdk/nodes/VykConstraintSingleChainIK.h"

VYK_OBJECT_IMPLEMENT(VykConstraintSingleChainIK)

VykConstraintSingleChainIK::VykConstraintSingleChainIK(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykConstraintSingleChainIK::~VykConstraintSingleChainIK() = default;
