/*
 * Defines a concrete evaluator that only forwards construction to VykAnimEvaluator.
 */
#include "vyksdk/animation/VykAnimEvalClassic.h"

VYK_OBJECT_IMPLEMENT(VykAnimEvalClassic)

VykAnimEvalClassic::VykAnimEvalClassic(VykManager* manager, const char* name)
    : VykAnimEvaluator(manager, name)
{
}

VykAnimEvalClassic::~VykAnimEvalClassic() = default;
