/*
 * Sets up the texture class that the specialised textures extend.
 */
#include "vyksdk/materials/VykTexture.h"

VYK_OBJECT_IMPLEMENT(VykTexture)

VykTexture::VykTexture(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykTexture::~VykTexture() = default;
