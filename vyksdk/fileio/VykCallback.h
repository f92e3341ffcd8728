// The base of callback objects.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCallback : public VykObject
{
    VYK_OBJECT_DECLARE(VykCallback, VykObject)

protected:
    VykCallback(VykManager* manager, const char* name);
    ~VykCallback() override;
};
