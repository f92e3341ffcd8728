// A camera switcher node attribute: the scene's choice among its cameras.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCameraSwitcher : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykCameraSwitcher, VykNodeAttribute)

    int32_t GetAttributeType() const override;

protected:
    VykCameraSwitcher(VykManager* manager, const char* name);
    ~VykCameraSwitcher() override;
};
