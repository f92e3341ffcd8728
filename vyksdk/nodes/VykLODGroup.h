// A level-of-detail group.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Is a node attribute, not a node, so it takes effect through the VykNode it is attached to.
class VykLODGroup : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykLODGroup, VykNodeAttribute)

protected:
    VykLODGroup(VykManager* manager, const char* name);
    ~VykLODGroup() override;
};
