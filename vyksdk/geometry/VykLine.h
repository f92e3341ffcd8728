// A line made of points and segments.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykLine : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykLine, VykGeometry)

    int32_t GetAttributeType() const override;

protected:
    VykLine(VykManager* manager, const char* name);
    ~VykLine() override;
};
