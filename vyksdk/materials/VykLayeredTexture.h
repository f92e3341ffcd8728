// A texture made of blended layers of other textures.
#pragma once

#include "vyksdk/materials/VykTexture.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykLayeredTexture : public VykTexture
{
    VYK_OBJECT_DECLARE(VykLayeredTexture, VykTexture)

protected:
    VykLayeredTexture(VykManager* manager, const char* name);
    ~VykLayeredTexture() override;
};
