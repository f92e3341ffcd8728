#include "vyksdk/materials/VykFileTexture.h"

VYK_OBJECT_IMPLEMENT(VykFileTexture)

VykFileTexture::VykFileTexture(VykManager* manager, const char* name)
    : VykTexture(manager, name)
{
}

VykFileTexture::~VykFileTexture() = default;
