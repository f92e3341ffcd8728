// The selected parts of one object within a selection set.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykSelectionNode : public VykObject
{
    VYK_OBJECT_DECLARE(VykSelectionNode, VykObject)

protected:
    VykSelectionNode(VykManager* manager, const char* name);
    ~VykSelectionNode() override;
};
