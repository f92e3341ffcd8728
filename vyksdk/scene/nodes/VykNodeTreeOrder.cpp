/*
 * Flattens a node tree into a list, parents before children, with a stack held on the heap.
 */
#include "vyksdk/scene/nodes/VykNodeTreeOrder.h"

#include "vyksdk/scene/nodes/VykNode.h"

std::vector<VykNode*> VykNodesInTreeOrder(VykNode* root)
{
    std::vector<VykNode*> nodes;
    std::vector<VykNode*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        VykNode* node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        // Pushed last to first, since the stack pops from its end: the first child and its whole
        // subtree come out before the second.
        for (int i = node->GetChildCount() - 1; i >= 0; --i) {
            if (VykNode* child = node->GetChild(i))
                pending.push_back(child);
        }
    }
    return nodes;
}
