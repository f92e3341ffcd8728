// A trimmed NURBS surface.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Derives from VykGeometry, not from VykNurbsSurface, so a cast to the untrimmed class does not
// match it.
class VykTrimNurbsSurface : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykTrimNurbsSurface, VykGeometry)

    int32_t GetAttributeType() const override;

protected:
    VykTrimNurbsSurface(VykManager* manager, const char* name);
    ~VykTrimNurbsSurface() override;
};
