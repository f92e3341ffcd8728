/*
 * Construction passes the manager and name on to VykObject, nothing more.
 */
#include "vyksdk/objectmodel/VykSelectionNode.h"

VYK_OBJECT_IMPLEMENT(VykSelectionNode)

VykSelectionNode::VykSelectionNode(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykSelectionNode::~VykSelectionNode() = default;
