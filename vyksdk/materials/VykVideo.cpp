/*
 * Sets up the video class as a concrete VykMediaClip.
 */
#include "vyksdk/materials/VykVideo.h"

VYK_OBJECT_IMPLEMENT(VykVideo)

VykVideo::VykVideo(VykManager* manager, const char* name)
    : VykMediaClip(manager, name)
{
}

VykVideo::~VykVideo() = default;
