// A camera switcher node attribute.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCameraSwitcher : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykCameraSwitcher, VykNodeAttribute)

protected:
    VykCameraSwitcher(VykManager* manager, const char* name);
    ~VykCameraSwitcher() override;
};
