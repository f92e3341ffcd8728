// The base of animation curves.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

// Constructor and destructor are protected, so outside code cannot construct or delete a curve
// directly.
class VykAnimCurveBase : public VykObject
{
    VYK_OBJECT_DECLARE(VykAnimCurveBase, VykObject)

protected:
    VykAnimCurveBase(VykManager* manager, const char* name);
    ~VykAnimCurveBase() override;
};
