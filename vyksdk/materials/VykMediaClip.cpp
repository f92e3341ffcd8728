/*
 * Sets up the media clip as an abstract class over VykObject.
 */
#include "vyksdk/materials/VykMediaClip.h"

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykMediaClip)

VykMediaClip::VykMediaClip(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykMediaClip::~VykMediaClip() = default;
