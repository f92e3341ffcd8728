// The base of audio and video clips.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykMediaClip : public VykObject
{
    VYK_OBJECT_DECLARE(VykMediaClip, VykObject)

protected:
    VykMediaClip(VykManager* manager, const char* name);
    ~VykMediaClip() override;
};
