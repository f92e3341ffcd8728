// A curve node: the animation curves of one animated property's channels.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykAnimCurveNode : public VykObject
{
    VYK_OBJECT_DECLARE(VykAnimCurveNode, VykObject)

protected:
    VykAnimCurveNode(VykManager* manager, const char* name);
    ~VykAnimCurveNode() override;
};
