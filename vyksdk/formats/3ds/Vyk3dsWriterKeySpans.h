// The animation interval of each node's subtree in the exported layer, as
// VykNode::GetAnimationInterval gives it, gathered for the whole hierarchy
// in one pass: the writer asks it of every node it samples, and each
// question on its own walks the node's whole subtree again.
#pragma once

#include "vyksdk/foundation/VykTimeSpan.h"

#include <unordered_map>

class VykAnimStack;
class VykNode;

class Vyk3dsKeySpans
{
public:
    // Gathers the intervals of root's hierarchy for the stack's first layer.
    void Gather(VykNode* root, VykAnimStack* stack);
    void Clear();

    // GetAnimationInterval(span, stack, 0) of the node, for the stack given
    // to Gather; a node outside the gathered hierarchy is asked itself.
    bool Get(VykNode* node, VykTimeSpan& span) const;

private:
    struct Entry
    {
        bool animated = false;
        VykTimeSpan span;
    };
    VykAnimStack* mStack = nullptr;
    // The stack's first layer has no members.
    bool mNoKeys = false;
    std::unordered_map<const VykNode*, Entry> mSpans;
};
