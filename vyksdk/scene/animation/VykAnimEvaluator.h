// The base of animation evaluators: gives the value of a property, or the
// transform of a node, at a time for the current animation stack of its
// scene. It owns an evaluation-state cache per thread that holds one record
// per node and per property for one time, hands out the cached results and
// asks its implementation to recompute a record when it is stale. Threads
// that read one scene at once thus evaluate it at times of their own, and
// the references handed out stay the calling thread's. What reads nodes
// (invalidating a node, the inverse of node evaluation) is defined with node
// evaluation, in animation/evaluation/.
#pragma once

#include "vyksdk/scene/animation/VykAnimEvalState.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykAnimCurveNode;
class VykAnimLayer;
class VykAnimStack;
class VykNode;
class VykPropertyValue;

class VykAnimEvaluator : public VykObject
{
    VYK_OBJECT_DECLARE(VykAnimEvaluator, VykObject)

    // The time that asks for static (unanimated) values.
    static constexpr int64_t kStaticTime = VykTime::kInfinite;

    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;

    // ---- Evaluation slots: recompute one record (the base does nothing)
    // pivotSet is 0 or 1; applyTarget applies look-at targets.
    virtual void EvaluateNodeState(VykNodeEvalState& state, VykNode* node, const VykTime& time, int pivotSet,
                                   bool applyTarget);
    virtual void EvaluatePropertyState(VykPropertyEvalState& state, const VykProperty& property,
                                       const VykTime& time);
    // The local matrix of a valid node record, made when it is first asked
    // for (the base leaves the matrix as it is); sets localValid.
    virtual void EvaluateNodeLocalTransform(VykNodeEvalState& state, VykNode* node, const VykTime& time,
                                            int pivotSet, bool applyTarget);

    // ---- Node results. The cache moves to the time when it differs; a state
    // that is not valid, or any state when force is set, is recomputed. A
    // valid state is returned unchanged for any pivot set or target flag until
    // the time changes or it is invalidated. Null only for a null node.
    VykNodeEvalState* GetNodeState(VykNode* node, const VykTime& time, int pivotSet = 0, bool applyTarget = false,
                                   bool force = false);
    // References into the node's state; for a null node, a process-wide
    // identity matrix or zero vector.
    const VykAffineMatrix& GetNodeGlobalTransform(VykNode* node, const VykTime& time, int pivotSet = 0,
                                                  bool applyTarget = false, bool force = false);
    const VykAffineMatrix& GetNodeLocalTransform(VykNode* node, const VykTime& time, int pivotSet = 0,
                                                 bool applyTarget = false, bool force = false);
    const VykVector4& GetNodeLocalTranslation(VykNode* node, const VykTime& time, int pivotSet = 0,
                                              bool applyTarget = false, bool force = false);
    const VykVector4& GetNodeLocalRotation(VykNode* node, const VykTime& time, int pivotSet = 0,
                                           bool applyTarget = false, bool force = false);
    const VykVector4& GetNodeLocalScaling(VykNode* node, const VykTime& time, int pivotSet = 0,
                                          bool applyTarget = false, bool force = false);

    // ---- Property results, the same pattern. A property whose data type has
    // no numeric base type (strings, times ...) is never stored: its state
    // stays invalid and every request evaluates it again.
    VykPropertyEvalState* GetPropertyState(const VykProperty& property, const VykTime& time, bool force = false);
    // The state's value holder, owned by the cache; null for an invalid
    // property (which has no holder).
    VykPropertyValue* GetPropertyValue(const VykProperty& property, const VykTime& time, bool force = false);

    // The curve node that animates the property in the layer (cached; misses
    // are not remembered).
    VykAnimCurveNode* GetCurveNode(const VykProperty& property, VykAnimLayer* layer);
    VykAnimCurveNode* GetPropertyCurveNode(const VykProperty& property, VykAnimLayer* layer)
    {
        return GetCurveNode(property, layer);
    }

    // Moves the calling thread's cache to the time when it differs and
    // returns it.
    VykAnimEvalState* GetEvalState(const VykTime& time);
    // The calling thread's cache: the evaluator's own for the thread that
    // made it, one made on first use for each other thread. Null once the
    // evaluator is destructed.
    VykAnimEvalState* GetEvalState() const;

    // The time clamped into the local span of the scene's current stack; 0
    // for an evaluator without a scene or a scene without a current stack.
    VykTime ValidateTime(const VykTime& time) const;

    // Empties the caches of every thread, then those of the manager's
    // default evaluator when it is another object.
    void Reset();
    void ClearStateCache() { Reset(); }
    void ClearCache() { Reset(); }

    // Clears the valid flag of the node's state and of the states that
    // depend on it, in every thread's cache: its descendants' and those of
    // the nodes that aim at it (look-at and up-vector targets), and theirs in
    // turn. Costs nothing when the node holds no valid state.
    void InvalidateNode(VykNode* node);
    // InvalidateNode when the object is a node; nothing otherwise.
    void InvalidateOwner(VykObject* owner);
    // Clears the property state's valid flag and its curve-node cache entry
    // in every thread's cache.
    void InvalidateProperty(const VykProperty& property);

    // The local translation, Euler rotation and scaling that give the node
    // the global matrix at the time (the inverse of node evaluation). False
    // for a null node.
    bool ComputeLocalTRSFromGlobal(VykVector4& outT, VykVector4& outR, VykVector4& outS, VykNode* node,
                                   const VykAffineMatrix& global, const VykTime& time, int pivotSet = 0,
                                   bool applyTarget = false, bool force = false);

    // The current animation stack of the evaluator's scene; null without one.
    VykAnimStack* GetCurrentStack() const;

protected:
    VykAnimEvaluator(VykManager* manager, const char* name);
    ~VykAnimEvaluator() override;

private:
    class ThreadStates;

    void ResetOwnCache();
    // InvalidateNode in one thread's cache.
    static void InvalidateNodeIn(VykAnimEvalState* cache, VykNode* node);

    // The cache of the thread that made the evaluator, and those of the
    // other threads that used it (VykAnimEvalThreadStates.h).
    VykAnimEvalState* mState = nullptr;
    ThreadStates* mThreadStates = nullptr;
};
