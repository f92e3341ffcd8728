// A position constraint: its constrained object takes the position of its
// sources; "Value" is its "Translation" property.
#pragma once

#include "vyksdk/scene/nodes/VykConstraintSingleSource.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykConstraintPosition : public VykConstraintSingleSource
{
    VYK_OBJECT_DECLARE(VykConstraintPosition, VykConstraint)

    int32_t GetConstraintType() const override;

    // Disconnects the object from "Source"; false only for null.
    bool RemoveSource(VykObject* source);

protected:
    VykConstraintPosition(VykManager* manager, const char* name);
    ~VykConstraintPosition() override;
};
