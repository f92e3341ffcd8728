/*
 * Gives evaluators a base whose InvalidateNode does nothing, so one that caches results per node
 * must override it.
 */
#include "vyksdk/animation/VykAnimEvaluator.h"

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykAnimEvaluator)

VykAnimEvaluator::VykAnimEvaluator(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykAnimEvaluator::~VykAnimEvaluator() = default;

// The base keeps no per-node state.
void VykAnimEvaluator::InvalidateNode(VykNode*) {}
