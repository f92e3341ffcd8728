// A patch surface.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// The GetAttributeType override lets code that holds only the base type recognise a patch at run
// time.
class VykPatch : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykPatch, VykGeometry)

    int32_t GetAttributeType() const override;

protected:
    VykPatch(VykManager* manager, const char* name);
    ~VykPatch() override;
};
