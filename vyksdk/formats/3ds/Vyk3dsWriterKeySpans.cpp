#include "vyksdk/formats/3ds/Vyk3dsWriterKeySpans.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vyk_3ds_writer_key_spans_detail {

// The deepest hierarchy gathered: GetAnimationInterval leaves out what lies
// deeper below the node it is asked of, so a deeper one is asked node by node.
constexpr int kDeepestGathered = 100000;

VykTimeSpan NoKeys()
{
    return VykTimeSpan(VykTime(INT64_MAX), VykTime(-INT64_MAX));
}

} // namespace vyk_3ds_writer_key_spans_detail

void Vyk3dsKeySpans::Clear()
{
    mStack = nullptr;
    mNoKeys = false;
    mSpans.clear();
}

void Vyk3dsKeySpans::Gather(VykNode* root, VykAnimStack* stack)
{
    using namespace vyk_3ds_writer_key_spans_detail;
    Clear();
    mStack = stack;
    VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
    if (!root || !layer)
        return;
    // A layer without members animates nothing: no node has keys in it.
    mNoKeys = layer->GetMemberCount() == 0;
    if (mNoKeys)
        return;
    // Parents before children, then each node's own keys united with those
    // of its children (the union of spans does not depend on the order).
    std::vector<std::pair<VykNode*, int>> order;
    std::vector<std::pair<VykNode*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > kDeepestGathered) {
            mSpans.clear();
            return;
        }
        order.emplace_back(node, depth);
        for (int i = 0; i < node->GetChildCount(); ++i)
            if (VykNode* child = node->GetChild(i))
                pending.emplace_back(child, depth + 1);
    }
    mSpans.reserve(order.size());
    for (auto at = order.rbegin(); at != order.rend(); ++at) {
        VykNode* node = at->first;
        Entry entry{false, NoKeys()};
        entry.animated = node->UniteOwnAnimationInterval(entry.span, layer);
        for (int i = 0; i < node->GetChildCount(); ++i) {
            if (!node->GetChild(i))
                continue;
            const Entry& child = mSpans[node->GetChild(i)];
            entry.span.Combine(child.span, 1);
            entry.animated = entry.animated || child.animated;
        }
        mSpans[node] = entry;
    }
}

bool Vyk3dsKeySpans::Get(VykNode* node, VykTimeSpan& span) const
{
    if (mNoKeys) {
        span = vyk_3ds_writer_key_spans_detail::NoKeys();
        return false;
    }
    const auto found = mSpans.find(node);
    if (found == mSpans.end())
        return node->GetAnimationInterval(span, mStack, 0);
    span = found->second.span;
    return found->second.animated;
}
