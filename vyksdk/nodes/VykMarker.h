// A marker node attribute.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Attaches to a VykNode like other node attributes and declares no marker settings as fields here.
class VykMarker : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykMarker, VykNodeAttribute)

protected:
    VykMarker(VykManager* manager, const char* name);
    ~VykMarker() override;
};
