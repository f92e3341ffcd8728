// The classic animation evaluator: property values by blending the layers of
// the scene's current animation stack, node transforms by the node transform
// model (limits, pivots, rotation space, inherit types, look-at targets).
// The node evaluation lives in VykAnimEvalClassicNode.cpp.
#pragma once

#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykAnimEvalClassic : public VykAnimEvaluator
{
    VYK_OBJECT_DECLARE(VykAnimEvalClassic, VykAnimEvaluator)

    // Component kinds of blending.
    enum BlendComponent : int {
        eBlendDefault = 0, // translation and every non-transform property
        eBlendRotation = 1,
        eBlendScaling = 2,
    };

    void Construct(const VykObject* source) override;
    // Notes, for the node records' graph lookups, the moves of the graph
    // stamp made by this evaluator joining or leaving its container alone.
    void Destruct(bool recursive) override;
    bool ConnectNotify(const VykConnectEvent& event) override;

    void EvaluateNodeState(VykNodeEvalState& state, VykNode* node, const VykTime& time, int pivotSet,
                           bool applyTarget) override;
    void EvaluatePropertyState(VykPropertyEvalState& state, const VykProperty& property,
                               const VykTime& time) override;
    void EvaluateNodeLocalTransform(VykNodeEvalState& state, VykNode* node, const VykTime& time, int pivotSet,
                                    bool applyTarget) override;

    // ---- Node evaluation steps
    // Local T, R, S from the properties and the stack's layers, clamped by the
    // active limits; stored in the state.
    void ComputeLocalTRS(VykNodeEvalState& state, VykNode* node, const VykTime& time, VykAnimStack* stack);
    // The global matrix from the state's T, R, S, the transform record and the parent.
    void ComputeGlobalTransform(VykNodeEvalState& state, VykNode* node, const VykTime& time, VykAnimStack* stack,
                                int pivotSet, bool applyTarget);
    // The local matrix: inverse(parent global) x global, or the global matrix.
    void ComputeLocalTransform(VykNodeEvalState& state, VykNode* node, const VykTime& time, int pivotSet,
                               bool applyTarget);
    // One layer for the three vectors: evaluated straight in (blend false) or
    // blended. known, when given with blend false, holds the T, R, S curve
    // nodes of the layer already looked up for this evaluation.
    void EvaluateTRSLayer(VykNodeEvalState& state, VykNode* node, VykVector4& t, VykVector4& r, VykVector4& s,
                          const VykTime& time, VykAnimLayer* layer, bool blend,
                          VykAnimCurveNode* const* known = nullptr);
    bool HasCurveNodeInLayer(const VykProperty& property, VykAnimLayer* layer);

    // ---- Layer blending
    // Blends the layer's curve node for the property into count values.
    // nodeState gives the rotation order for rotations (XYZ without one).
    void BlendLayer(double* values, int count, const VykProperty& property, const VykNodeEvalState* nodeState,
                    const VykTime& time, VykAnimLayer* layer, int component);
    // The component-wise formulas: mode 0 additive, 1 override, 2 override
    // passthrough; w is the weight as a fraction.
    static void BlendValues(double* values, int count, const double* layerValues, int layerCount, double w,
                            int mode);
    // Scale accumulation 0 multiplies (absolute values), 1 adds.
    static void BlendScaling(double* values, int count, const double* layerValues, int layerCount, double w,
                             int mode, int scaleMode);
    // Accumulation 0 by layer (quaternions in the order), 1 by channel.
    static void BlendRotation(double* values, int count, const double* layerValues, int layerCount, double w,
                              int mode, int accumulation, int order);

protected:
    VykAnimEvalClassic(VykManager* manager, const char* name);
    ~VykAnimEvalClassic() override;

private:
    using LayerSlot = VykAnimEvalGraphLookups::LayerSlot;

    // The current stack's layers in order, looked up again only after the
    // object graph changed; count receives their number.
    const LayerSlot* UseStackLayers(VykAnimStack* stack, int& count);
    // GetCurrentStack, with the evaluator's scene looked up again only after
    // the object graph changed; cache is the calling thread's (null: none).
    VykAnimStack* UseCurrentStack(VykAnimEvalState* cache);
    // The node's parent, through the state's graph lookups.
    static VykNode* ParentOf(VykNodeEvalState& state, VykNode* node);
    // A record to evaluate and its node.
    struct ChainLink
    {
        VykNodeEvalState* state;
        VykNode* node;
    };
    // The parent's record in the calling thread's cache, moved to the time
    // (made when missing, not evaluated), reached through the state once it
    // was looked up. Null without a cache.
    VykNodeEvalState* ParentRecordOf(VykAnimEvalState* cache, VykNodeEvalState& state, VykNode* parent,
                                     const VykTime& time);
    // GetNodeState of the node's parent (null without one) in the calling
    // thread's cache: the parent and the ancestors it waits for are
    // evaluated without recursion.
    const VykNodeEvalState* ParentStateOf(VykAnimEvalState* cache, VykNodeEvalState& state, VykNode* node,
                                          const VykTime& time, int pivotSet, bool applyTarget);
    // ComputeGlobalTransform with the calling thread's cache found already.
    void ComposeGlobalTransform(VykAnimEvalState* cache, VykNodeEvalState& state, VykNode* node, const VykTime& time,
                                int pivotSet, bool applyTarget);
    // The calling thread's working buffer of at least count doubles; null
    // for a negative count.
    double* Scratch(int count);

    // The graph stamp and this evaluator's count of destinations before it
    // joins a container (stamp 0: not joining).
    uint64_t mStampBeforeJoin = 0;
    int mDestinationsBeforeJoin = 0;
};
