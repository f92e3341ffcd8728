// A texture read from an image file.
#pragma once

#include "vyksdk/materials/VykTexture.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykFileTexture : public VykTexture
{
    VYK_OBJECT_DECLARE(VykFileTexture, VykTexture)

protected:
    VykFileTexture(VykManager* manager, const char* name);
    ~VykFileTexture() override;
};
