// The classic animation evaluator.
#pragma once

#include "vyksdk/animation/VykAnimEvaluator.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// InvalidateNode is not overridden here, so it keeps the base version, which does nothing.
class VykAnimEvalClassic : public VykAnimEvaluator
{
    VYK_OBJECT_DECLARE(VykAnimEvalClassic, VykAnimEvaluator)

protected:
    VykAnimEvalClassic(VykManager* manager, const char* name);
    ~VykAnimEvalClassic() override;
};
