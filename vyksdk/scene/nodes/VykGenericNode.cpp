/*
 * Registers a plain object class that adds nothing to VykObject's behaviour except the type flag
 * "GenericNode".
 */
#include "vyksdk/scene/nodes/VykGenericNode.h"

VYK_OBJECT_IMPLEMENT(VykGenericNode)

VykGenericNode::VykGenericNode(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykGenericNode::~VykGenericNode() = default;

VykStringList VykGenericNode::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("GenericNode");
    return flags;
}
