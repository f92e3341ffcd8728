// The transforms of a node subtree, kept while a writer converts them to
// what its format holds (pivots folded into the animation, rotation switched
// on) and given back when it is done, so that an export leaves the nodes,
// their pivots and their animation as it found them.
#pragma once

#include "vyksdk/objectmodel/kernel/VykProperty.h"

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
    // curve nodes and curves animating its properties.
    explicit VykLentTransforms(VykNode* root);
    // Gives everything back (when Restore was not called).
    ~VykLentTransforms();
    VykLentTransforms(const VykLentTransforms&) = delete;
    VykLentTransforms& operator=(const VykLentTransforms&) = delete;

    // Gives every kept value, pivot and key back, and removes the curve
    // nodes and curves made on the nodes since.
    void Restore();

private:
    struct KeptCurve
    {
        VykAnimCurve* curve = nullptr;
        VykAnimCurve* copy = nullptr;
    };
    struct KeptChannel
    {
        double value = 0.0;
        std::vector<KeptCurve> curves;
    };
    struct KeptCurveNode
    {
        VykAnimCurveNode* curveNode = nullptr;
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
    void RestoreProperty(const KeptProperty& kept);
    void Release();

    VykScene* mScene = nullptr;
    // The scene's objects when lent: curve nodes and curves made since go.
    std::unordered_set<VykObject*> mSceneObjects;
    std::vector<KeptNode> mNodes;
    std::vector<KeptProperty> mProperties;
    bool mRestored = false;
};
