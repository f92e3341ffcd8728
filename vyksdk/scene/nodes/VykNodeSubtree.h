// Walks over a node's subtree without recursion, and the tolerance the pivot
// operations compare vectors with.
#pragma once

#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <cmath>
#include <vector>

namespace vyk_node_subtree {

constexpr double kPivotTolerance = 1e-6;

// Some of x, y, z differs from 0 by more than the tolerance.
inline bool DiffersFromZero(const VykVector4& v)
{
    return std::fabs(v[0]) > kPivotTolerance || std::fabs(v[1]) > kPivotTolerance || std::fabs(v[2]) > kPivotTolerance;
}

// Visits the node and its subtree, each node before its children, children in order.
template <typename Visit>
void ForEach(VykNode* root, Visit visit)
{
    std::vector<VykNode*> stack{root};
    while (!stack.empty()) {
        VykNode* node = stack.back();
        stack.pop_back();
        visit(node);
        for (int i = node->GetChildCount(); i-- > 0;)
            stack.push_back(node->GetChild(i));
    }
}

} // namespace vyk_node_subtree
