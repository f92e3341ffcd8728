// A video clip or still image used by textures.
#pragma once

#include "vyksdk/materials/VykMediaClip.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykVideo : public VykMediaClip
{
    VYK_OBJECT_DECLARE(VykVideo, VykMediaClip)

protected:
    VykVideo(VykManager* manager, const char* name);
    ~VykVideo() override;
};
