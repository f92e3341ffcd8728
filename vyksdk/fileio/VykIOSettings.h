// The IO option tree: options are properties below the root "IOSRoot".
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykIOSettings : public VykObject
{
    VYK_OBJECT_DECLARE(VykIOSettings, VykObject)

protected:
    VykIOSettings(VykManager* manager, const char* name);
    ~VykIOSettings() override;
};
