// The environment settings of a document.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykEnvironment : public VykObject
{
    VYK_OBJECT_DECLARE(VykEnvironment, VykObject)

protected:
    VykEnvironment(VykManager* manager, const char* name);
    ~VykEnvironment() override;
};
