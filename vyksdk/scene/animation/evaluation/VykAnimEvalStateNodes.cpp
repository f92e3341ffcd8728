// The eval state's node records, keyed and checked by what the node says of
// itself: its address, its unique id and its transform record.
#include "vyksdk/scene/animation/VykAnimEvalState.h"

#include "vyksdk/scene/nodes/VykNode.h"

VykNodeEvalState* VykAnimEvalState::GetNodeState(VykNode* node)
{
    return UseNodeRecord(node, node ? node->GetUniqueID() : 0, node ? &node->GetTransform() : nullptr);
}

VykNodeEvalState* VykAnimEvalState::FindNodeState(const VykNode* node) const
{
    return FindNodeRecord(node, node ? node->GetUniqueID() : 0);
}
