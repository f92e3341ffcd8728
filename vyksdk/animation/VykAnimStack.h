// An animation stack: the animation layers of one take.
#pragma once

#include "vyksdk/objectmodel/VykCollection.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykAnimStack : public VykCollection
{
    VYK_OBJECT_DECLARE(VykAnimStack, VykCollection)

protected:
    VykAnimStack(VykManager* manager, const char* name);
    ~VykAnimStack() override;
};
