// A light node attribute.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykLight : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykLight, VykNodeAttribute)

    VykProperty FileName; // "FileName", empty: the gobo image a video hands over

    void DefineProperties(bool forceSet) override;

protected:
    VykLight(VykManager* manager, const char* name);
    ~VykLight() override;
};
