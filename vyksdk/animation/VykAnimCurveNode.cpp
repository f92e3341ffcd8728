/*
 * Defines a creatable object class that only forwards construction to VykObject.
 */
#include "vyksdk/animation/VykAnimCurveNode.h"

VYK_OBJECT_IMPLEMENT(VykAnimCurveNode)

VykAnimCurveNode::VykAnimCurveNode(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykAnimCurveNode::~VykAnimCurveNode() = default;
