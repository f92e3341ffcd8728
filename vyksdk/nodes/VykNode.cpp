/*
 * Sets up the scene node class, constructed through VykObject.
 */
#include "vyksdk/nodes/VykNode.h"

VYK_OBJECT_IMPLEMENT(VykNode)

VykNode::VykNode(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykNode::~VykNode() = default;
