// A plug through which a character's control set is connected.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykControlSetPlug : public VykObject
{
    VYK_OBJECT_DECLARE(VykControlSetPlug, VykObject)

protected:
    VykControlSetPlug(VykManager* manager, const char* name);
    ~VykControlSetPlug() override;
};
