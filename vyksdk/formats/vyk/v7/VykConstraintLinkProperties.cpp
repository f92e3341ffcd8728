/*
 * Picks property names by the constraint's type, looks them up on the constraint and appends those
 * it finds to the caller's vector. What the vector held before stays, and a null constraint adds
 * nothing.
 */
#include "vyksdk/formats/vyk/v7/VykConstraintLinkProperties.h"

#include "vyksdk/scene/nodes/VykConstraintAim.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"
#include "vyksdk/scene/nodes/VykConstraintPosition.h"
#include "vyksdk/scene/nodes/VykConstraintRotation.h"
#include "vyksdk/scene/nodes/VykConstraintScale.h"
#include "vyksdk/scene/nodes/VykConstraintSingleChainIK.h"

void VykCollectConstraintLinkProperties(VykConstraint* constraint, std::vector<VykProperty>& properties)
{
    if (!constraint)
        return;
    const VykClassId classId = constraint->GetClassId();
    // A name the constraint does not have is passed over without a sign, so a caller cannot count
    // on a fixed number of new entries.
    const auto add = [&](const char* name) {
        VykProperty property = constraint->FindProperty(name, true);
        if (property.IsValid())
            properties.push_back(property);
    };
    switch (static_cast<VykConstraintType>(constraint->GetConstraintType())) {
    case VykConstraintType::Position:
        if (classId.Is(VykConstraintPosition::ClassId))
            add("Constrained Object");
        break;
    case VykConstraintType::Rotation:
        if (classId.Is(VykConstraintRotation::ClassId))
            add("Constrained Object");
        break;
    case VykConstraintType::Scale:
        if (classId.Is(VykConstraintScale::ClassId))
            add("Constrained Object");
        break;
    case VykConstraintType::Parent:
        // The parent constraint's property is named differently from the other four, so this case
        // cannot share their text.
        if (classId.Is(VykConstraintParent::ClassId))
            add("Constrained object (Child)");
        break;
    case VykConstraintType::SingleChainIK:
        if (classId.Is(VykConstraintSingleChainIK::ClassId)) {
            // The first joint comes before the end joint in the vector, when both are found.
            add("First Joint");
            add("End Joint");
        }
        break;
    case VykConstraintType::Aim:
        if (classId.Is(VykConstraintAim::ClassId))
            add("Constrained Object");
        break;
    default:
        break;
    }
}
