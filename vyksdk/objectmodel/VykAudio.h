// An audio clip.
#pragma once

#include "vyksdk/materials/VykMediaClip.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Specialises VykMediaClip, so an audio clip can be used wherever a media clip is expected.
class VykAudio : public VykMediaClip
{
    VYK_OBJECT_DECLARE(VykAudio, VykMediaClip)

protected:
    VykAudio(VykManager* manager, const char* name);
    ~VykAudio() override;
};
