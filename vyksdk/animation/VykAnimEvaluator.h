// The base of animation evaluators.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykAnimEvaluator : public VykObject
{
    VYK_OBJECT_DECLARE(VykAnimEvaluator, VykObject)

protected:
    VykAnimEvaluator(VykManager* manager, const char* name);
    ~VykAnimEvaluator() override;
};
