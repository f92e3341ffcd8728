// The scene-wide settings: axis system, units, time mode and defaults.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykGlobalSettings : public VykObject
{
    VYK_OBJECT_DECLARE(VykGlobalSettings, VykObject)

protected:
    VykGlobalSettings(VykManager* manager, const char* name);
    ~VykGlobalSettings() override;
};
