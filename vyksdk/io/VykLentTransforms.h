// The transforms of a node subtree, kept while a writer converts them to
// what its format holds (pivots folded into the animation, rotation switched
// on) and given back when it is done, so that an export leaves the nodes,
// their pivots and their animation as it found them. The curves animating the
// subtree are lent out of their channels while the writer works: the
// conversion works on copies in their place, which it may rewrite or destroy,
// and the untouched originals go back when the record gives everything back.
#pragma once

#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class VykAnimCurve;
class VykAnimCurveNode;
class VykNode;
class VykObject;
class VykScene;

class VykLentTransforms
{
public:
    // Keeps every node of the subtree: its properties, pivot sets and the
    // curve nodes animating its properties, whose curves it swaps for copies.
    explicit VykLentTransforms(VykNode* root);
    // Gives everything back (when Restore was not called).
    ~VykLentTransforms();
    VykLentTransforms(const VykLentTransforms&) = delete;
    VykLentTransforms& operator=(const VykLentTransforms&) = delete;

    // Gives every kept value, pivot and curve back, and removes the curve
    // nodes and curves made on the nodes since (the copies among them).
    void Restore();

private:
    struct KeptChannel
    {
        double value = 0.0;
        // The channel's curves in order, out of the channel until restored.
        std::vector<VykAnimCurve*> curves;
    };
    struct KeptCurveNode
    {
        VykAnimCurveNode* curveNode = nullptr;
        // Tells the kept curve node from another object made at its address
        // after a conversion destroyed it.
        uint64_t uniqueId = 0;
        std::vector<KeptChannel> channels;
    };
    struct KeptProperty
    {
        VykProperty property;
        uint32_t flags = 0;
        std::vector<KeptCurveNode> curveNodes;
    };
    struct KeptNode
    {
        VykNode* node = nullptr;
        VykNode* copy = nullptr;
        int pivotStates[2] = {};
    };

    void Keep(VykNode* node);
    static std::vector<VykAnimCurveNode*> CurveNodesOf(const VykProperty& property);
    void LendCurves(VykAnimCurveNode* curveNode, int channel, KeptChannel& kept);
    void RestoreProperty(const KeptProperty& kept, const std::unordered_set<VykObject*>& alive);
    void Release();

    VykScene* mScene = nullptr;
    // The scene's objects when lent: curve nodes and curves made since go.
    std::unordered_set<VykObject*> mSceneObjects;
    std::vector<KeptNode> mNodes;
    std::vector<KeptProperty> mProperties;
    bool mRestored = false;
};
