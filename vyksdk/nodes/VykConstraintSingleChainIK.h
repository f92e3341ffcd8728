// A single-chain inverse-kinematics constraint.
#pragma once

#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Declares no chain or solver data; this class gives the constraint its own type, and its
// protected destructor prevents deletion by outside code.
class VykConstraintSingleChainIK : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintSingleChainIK, VykConstraint)

protected:
    VykConstraintSingleChainIK(VykManager* manager, const char* name);
    ~VykConstraintSingleChainIK() override;
};
