// The animation curve implemented on the key-curve engine.
#pragma once

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykAnimCurveKFCurve : public VykAnimCurve
{
    VYK_OBJECT_DECLARE(VykAnimCurveKFCurve, VykAnimCurve)

protected:
    VykAnimCurveKFCurve(VykManager* manager, const char* name);
    ~VykAnimCurveKFCurve() override;
};
