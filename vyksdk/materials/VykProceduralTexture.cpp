/*
 * Sets up the procedural texture class, which adds no construction steps to VykTexture.
 */
#include "vyksdk/materials/VykProceduralTexture.h"

VYK_OBJECT_IMPLEMENT(VykProceduralTexture)

VykProceduralTexture::VykProceduralTexture(VykManager* manager, const char* name)
    : VykTexture(manager, name)
{
}

VykProceduralTexture::~VykProceduralTexture() = default;
