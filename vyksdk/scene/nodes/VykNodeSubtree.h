// Walks over a node's subtree without recursion, the depth measure the
// writers check against their readers' limits, and the tolerance the pivot
// operations compare vectors with.
#pragma once

#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <cmath>
#include <cstdint>
#include <utility>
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

// Whether some node of the subtree for which counts(node) holds lies more
// than limit levels below root (root is level 0); counted on a list rather
// than the call stack.
template <typename Counts>
bool DeeperThan(VykNode* root, int32_t limit, Counts counts)
{
    std::vector<std::pair<VykNode*, int32_t>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > limit && counts(node))
            return true;
        for (int i = 0; i < node->GetChildCount(); ++i)
            pending.emplace_back(node->GetChild(i), depth + 1);
    }
    return false;
}

inline bool DeeperThan(VykNode* root, int32_t limit)
{
    return DeeperThan(root, limit, [](VykNode*) { return true; });
}

} // namespace vyk_node_subtree
