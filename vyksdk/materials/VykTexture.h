// The base of textures.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

// Common type of the file, layered and procedural textures, adding no state here.
class VykTexture : public VykObject
{
    VYK_OBJECT_DECLARE(VykTexture, VykObject)

protected:
    VykTexture(VykManager* manager, const char* name);
    ~VykTexture() override;
};
