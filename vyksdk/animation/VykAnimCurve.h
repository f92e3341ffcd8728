// The animation-curve interface; its objects are made by the key-curve implementation.
#pragma once

#include "vyksdk/animation/VykAnimCurveBase.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykAnimCurve : public VykAnimCurveBase
{
    VYK_OBJECT_DECLARE(VykAnimCurve, VykAnimCurveBase)

protected:
    VykAnimCurve(VykManager* manager, const char* name);
    ~VykAnimCurve() override;
};
