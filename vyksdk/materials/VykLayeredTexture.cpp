/*
 * Sets up the layered texture class, with construction left to VykTexture.
 */
#include "vyksdk/materials/VykLayeredTexture.h"

VYK_OBJECT_IMPLEMENT(VykLayeredTexture)

VykLayeredTexture::VykLayeredTexture(VykManager* manager, const char* name)
    : VykTexture(manager, name)
{
}

VykLayeredTexture::~VykLayeredTexture() = default;
