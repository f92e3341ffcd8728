// A shading implementation: how a material is rendered by one language.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykImplementation : public VykObject
{
    VYK_OBJECT_DECLARE(VykImplementation, VykObject)

protected:
    VykImplementation(VykManager* manager, const char* name);
    ~VykImplementation() override;
};
