/*
 * Walks the hierarchy once to collect (time, walk order, node) requests, sorts them by time and
 * evaluates them in that order into one list per node. The lists thus come out ascending in time,
 * which the binary search behind Find and FindInverse relies on. Inverses are derived last, for
 * reference nodes only. When the export does not animate, nothing moves or too many matrices are
 * wanted, both maps stay empty and the lookups return null.
 */
#include "vyksdk/formats/3ds/Vyk3dsWriterGlobals.h"

#include "vyksdk/formats/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMotion.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <algorithm>
#include <tuple>

void Vyk3dsSampledGlobals::Clear()
{
    mGlobals.clear();
    mInverses.clear();
}

void Vyk3dsSampledGlobals::Gather(const Vyk3dsExportContext& context, VykNode* root)
{
    Clear();
    if (!root || !context.animate)
        return;
    // (time, walk order, node) of every matrix wanted.
    std::vector<std::tuple<int64_t, size_t, VykNode*>> wanted;
    bool moves = false;
    // Nodes with the reference node above them (null for none), parents first.
    std::vector<std::pair<VykNode*, VykNode*>> pending{{root, nullptr}};
    size_t order = 0;
    while (!pending.empty()) {
        const auto [node, reference] = pending.back();
        pending.pop_back();
        const std::vector<VykTime> times = Vyk3dsPlacementTimes(context, node);
        moves = moves || times.size() > 1;
        VykNode* parent = node->GetParent();
        for (const VykTime& time : times) {
            // Room for the node, its parent and its reference node. Repeated requests count too,
            // and returning here drops the whole list, so the maps are never half filled.
            if (wanted.size() + 3 > kMostKept)
                return;
            wanted.emplace_back(time.Get(), order, node);
            if (parent)
                wanted.emplace_back(time.Get(), order, parent);
            if (reference)
                wanted.emplace_back(time.Get(), order, reference);
        }
        ++order;
        // A reference node keeps the outer one as its own reference; only what lies below it
        // switches.
        VykNode* below = Vyk3dsIsReferenceNode(node) ? node : reference;
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (VykNode* child = node->GetChild(i))
                pending.emplace_back(child, below);
    }
    // A scene that holds still is evaluated at one time as it is written.
    if (!moves)
        return;
    std::sort(wanted.begin(), wanted.end());
    for (size_t i = 0; i < wanted.size(); ++i) {
        const auto& [ticks, at, node] = wanted[i];
        auto& kept = mGlobals[node];
        // A parent is requested again by each child at the same time: with two children sampled at
        // tick 0 it comes up three times and is evaluated once.
        if (!kept.empty() && kept.back().first == ticks)
            continue;
        kept.emplace_back(ticks, node->EvaluateGlobalTransform(VykTime(ticks)));
    }
    for (const auto& [node, kept] : mGlobals) {
        if (!Vyk3dsIsReferenceNode(node))
            continue;
        Matrices& inverses = mInverses[node];
        inverses.reserve(kept.size());
        for (const auto& [ticks, global] : kept)
            inverses.emplace_back(ticks, global.Inverse());
    }
}

const VykAffineMatrix* Vyk3dsSampledGlobals::FindIn(const std::unordered_map<const VykNode*, Matrices>& map,
                                                    const VykNode* node, const VykTime& time)
{
    const auto found = map.find(node);
    if (found == map.end())
        return nullptr;
    const Matrices& kept = found->second;
    const int64_t ticks = time.Get();
    const auto at = std::lower_bound(kept.begin(), kept.end(), ticks,
                                     [](const std::pair<int64_t, VykAffineMatrix>& entry, int64_t t) {
                                         return entry.first < t;
                                     });
    // Only an exact tick counts; a time between two samples gives null, not a neighbour.
    return at != kept.end() && at->first == ticks ? &at->second : nullptr;
}

const VykAffineMatrix* Vyk3dsSampledGlobals::Find(const VykNode* node, const VykTime& time) const
{
    return FindIn(mGlobals, node, time);
}

const VykAffineMatrix* Vyk3dsSampledGlobals::FindInverse(const VykNode* reference, const VykTime& time) const
{
    return FindIn(mInverses, reference, time);
}
