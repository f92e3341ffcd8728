/*
 * Construction goes through the media clip base, with nothing added.
 */
#include "vyksdk/objectmodel/VykAudio.h"

VYK_OBJECT_IMPLEMENT(VykAudio)

VykAudio::VykAudio(VykManager* manager, const char* name)
    : VykMediaClip(manager, name)
{
}

VykAudio::~VykAudio() = default;
