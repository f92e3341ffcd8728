// A container of scene objects, optionally described by a template.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykContainer : public VykObject
{
    VYK_OBJECT_DECLARE(VykContainer, VykObject)

protected:
    VykContainer(VykManager* manager, const char* name);
    ~VykContainer() override;
};
