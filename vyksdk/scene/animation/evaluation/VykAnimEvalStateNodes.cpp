// The eval state's node records, keyed and checked by what the node says of
// itself: its address, its unique id and its transform record.
#include "vyksdk/scene/animation/VykAnimEvalState.h"

#include "vyksdk/foundation/VykHash.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <bit>

VykNodeEvalState* VykAnimEvalState::GetNodeState(VykNode* node)
{
    return UseNodeRecord(node, node ? node->GetUniqueID() : 0, node ? &node->GetTransform() : nullptr);
}

VykNodeEvalState* VykAnimEvalState::GetNodeState(VykNode* node, VykNodeEvalState* known)
{
    if (!node || !known || known->nodeId != node->GetUniqueID())
        return GetNodeState(node);
    if (known->generation != mNodeStore.generation)
        ReviveNodeRecord(*known, &node->GetTransform());
    return known;
}

VykNodeEvalState* VykAnimEvalState::FindNodeState(const VykNode* node) const
{
    return FindNodeRecord(node, node ? node->GetUniqueID() : 0);
}

uint64_t VykAnimEvalState::NodeHash::operator()(const VykNode* node) const
{
    constexpr int kUnitShift = std::bit_width(sizeof(VykNode)) - 1;
    constexpr uint64_t kGroup = 15;
    const uint64_t unit = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node)) >> kUnitShift;
    return (VykHashMix(unit & ~kGroup) & ~kGroup) | (unit & kGroup);
}
