// The object-reference properties of a constraint whose links older files
// store in the other direction: the constrained object of position,
// rotation, scale, parent and aim constraints, the two joints of a
// single-chain IK constraint.
#pragma once
#include "vyksdk/kernel/VykProperty.h"

#include <vector>

class VykConstraint;

// Appends the constraint's properties by its type; nothing for other types
// or a constraint whose class is not the one its type names.
void VykCollectConstraintLinkProperties(VykConstraint* constraint, std::vector<VykProperty>& properties);
