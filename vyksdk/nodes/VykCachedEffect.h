// A node attribute whose effect is played from a cache.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCachedEffect : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykCachedEffect, VykNodeAttribute)

protected:
    VykCachedEffect(VykManager* manager, const char* name);
    ~VykCachedEffect() override;
};
