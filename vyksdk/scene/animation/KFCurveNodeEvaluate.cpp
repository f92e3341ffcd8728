// Evaluation of a KF curve-node tree: the time warp, the cached
// candidate, the node's own values and the combination of its layer chain by
// layer type, and the value a layer must take for the chain to reach a goal.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeScratch.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <algorithm>

namespace kf_curve_node_eval_detail {

// Builds the rotation matrix of three angles in the given order. CombineLayers and
// ComputeLayerValue go through it because Euler triplets can't be composed by adding their angles.
VykAffineMatrix EulerMatrix(int order, const double* angles)
{
    VykAffineMatrix m;
    VykRotationOrder::ToMatrix(order, m, VykVector4(angles[0], angles[1], angles[2], 0.0));
    return m;
}

// Goes back from a matrix to three angles. Several triplets describe the same rotation, so a trip
// through EulerMatrix and back may return other angles than went in.
void MatrixEuler(int order, double* angles, const VykAffineMatrix& m)
{
    VykVector4 euler;
    VykRotationOrder::ToEuler(order, euler, m);
    angles[0] = euler[0];
    angles[1] = euler[1];
    angles[2] = euler[2];
}

VykQuaternion Quaternion(const double* q) { return VykQuaternion(q[0], q[1], q[2], q[3]); }

void StoreQuaternion(double* out, const VykQuaternion& q)
{
    for (int i = 0; i < 4; ++i)
        out[i] = q[i];
}

// Euler XYZ angles (degrees) of a quaternion, through a rotation matrix.
void QuaternionToEuler(double* angles, const VykQuaternion& q)
{
    VykAffineMatrix m;
    m.SetQ(q);
    const VykVector4 r = m.GetR();
    angles[0] = r[0];
    angles[1] = r[1];
    angles[2] = r[2];
}

} // namespace kf_curve_node_eval_detail

// Number of doubles EvaluateAt writes, which callers use to size their buffers. A quaternion node
// (type 4) on layer 0 counts 3 because it comes out as Euler angles; on another layer its
// components are counted one by one.
int KFCurveNode::GetValueCount() const
{
    int count = mCurve ? 1 : 0;
    if (mLayerType == 4 && mLayerId == 0)
        return count + 3;
    if (mChildCount == 0)
        return count;
    for (const KFCurveNode* child : mChildren) {
        // A plain leaf is counted here without a call. A type 4 leaf on layer 0 has to go through
        // the recursion, since it counts 3 even with no children.
        if (child->mChildCount == 0 && !(child->mLayerType == 4 && child->mLayerId == 0))
            count += child->mCurve ? 1 : 0;
        else
            count += child->GetValueCount();
    }
    return count;
}

// Counts curves, whatever the layer type. A layer 0 quaternion node with four leaf curves gives 4
// here but 3 from GetValueCount, so buffers for the two must not be mixed up.
int KFCurveNode::GetRawValueCount() const
{
    int count = mCurve ? 1 : 0;
    for (const KFCurveNode* child : mChildren)
        count += child->GetRawValueCount();
    return count;
}

// Largest raw count from this node down its layer chain. ComputeLayerValue reuses one scratch
// buffer for every layer and sizes it with this.
int KFCurveNode::GetChainRawValueCount() const
{
    int count = 0;
    for (const KFCurveNode* node = this; node; node = node->mNextLayer)
        count = std::max(count, node->GetRawValueCount());
    return count;
}

// Slots the cached candidate needs, or -1 when the node can't be cached. Three children with one
// curve each give 3 slots and 3 values, so 3; if one of them has no curve, the 3 slots no longer
// match the 2 values and the result is -1.
int KFCurveNode::GetCandidateSlotCount() const
{
    const int slots = (mCurve ? 1 : 0) + (mLayerType == 4 && mLayerId == 0 ? 3 : mChildren.GetCount());
    // Nodes whose values do not fit the four candidate slots one per
    // component are evaluated without a cached candidate.
    return slots <= GetCandidateBufferSize() && slots == GetValueCount() ? slots : -1;
}

double* KFCurveNode::WriteCandidate(double* values) const
{
    // Never more than the node's own values.
    double* pos = values;
    double* const end = values + GetValueCount();
    if (mCurve && pos < end)
        *pos++ = mCandidate[0];
    const int components = mLayerType == 4 && mLayerId == 0 ? 3 : mChildren.GetCount();
    for (int i = 0; i < components && i < GetCandidateBufferSize() && pos < end; ++i)
        *pos++ = mCandidate[i];
    return pos;
}

double* KFCurveNode::Evaluate(double* values, VykTime time, int* lastIndex, bool useCandidate)
{
    return EvaluateAt(values, time, lastIndex, useCandidate, nullptr);
}

// Takes the first value of the warp node at time as the new time in seconds. Without a warp, or
// with one that yields no values, time passes through unchanged.
VykTime KFCurveNode::WarpTime(VykTime time, bool useCandidate, const WarpPath* path)
{
    KFCurveNode* warp = mTimeWarp;
    if (!warp)
        return time;
    // A warp chain that comes back to a warp already being evaluated is cut there.
    for (const WarpPath* at = path; at; at = at->up) {
        if (at->warp == warp)
            return time;
    }
    const int count = warp->GetValueCount();
    if (count < 1)
        return time;
    // The path is a linked list of stack frames, one per warp under evaluation. This entry stays
    // valid during the nested call below, so nothing may keep a pointer to it afterwards.
    const WarpPath here{warp, path};
    KFCurveNodeScratch warped(count);
    warp->EvaluateAt(warped.Data(), time, nullptr, useCandidate, &here);
    VykTime result;
    result.SetSecondDouble(warped[0]);
    return result;
}

double* KFCurveNode::EvaluateAt(double* values, VykTime time, int* lastIndex, bool useCandidate,
                                const WarpPath* path)
{
    // Must come before the candidate test: mCandidateTime is compared with, and later stores, the
    // warped time. Children and further layers also receive the warped time and may apply a warp
    // of their own to it.
    if (mTimeWarp)
        time = WarpTime(time, useCandidate, path);
    const bool base = mLayerId == 0;
    int slots = -1;
    // Only layer 0 uses the candidate. In other cases slots stays -1, which also skips the store
    // at the end.
    if (useCandidate && base) {
        slots = GetCandidateSlotCount();
        if (slots >= 0 && mCandidateValidity == 2 && (mCandidateTime == time || (mFlags & kFlagCandidateAlways)))
            return WriteCandidate(values);
    }

    double* pos = values;
    if (mCurve)
        *pos++ = useCandidate ? mCurve->EvaluateCached(time, lastIndex) : double(mCurve->Evaluate(time, lastIndex));
    if (mLayerType == 4 && base) {
        pos = EvaluateQuaternion(values, pos, time, lastIndex, useCandidate, path);
    } else {
        if (mLayerType == 2) {
            pos = EvaluateEulerIn(pos, time, lastIndex, useCandidate, path, EvalMode::Full);
        } else if (mChildCount > 0) {
            for (KFCurveNode* child : mChildren) {
                if (!child->IsPlainLeaf(useCandidate))
                    pos = child->EvaluateAt(pos, time, lastIndex, useCandidate, path);
                else if (child->mCurve)
                    *pos++ = child->mCurve->Evaluate(time, lastIndex);
            }
        }
        // Layers are combined once all of the node's own values are in place. The quaternion
        // branch doesn't come here, because EvaluateQuaternion must combine before it converts to
        // angles.
        if (mNextLayer)
            CombineLayers(values, values, int(pos - values), time, useCandidate, path);
    }

    // A slot count of 0 or more guarantees that the values fit in mCandidate. The stored values
    // already include the layers, so a later hit skips the whole chain.
    if (useCandidate && base && slots >= 0) {
        mCandidateValidity = 2;
        mCandidateTime = time;
        std::copy(values, pos, mCandidate);
    }
    return pos;
}

double* KFCurveNode::EvaluateQuaternion(double* values, double* pos, VykTime time, int* lastIndex,
                                        bool useCandidate, const WarpPath* path)
{
    using namespace kf_curve_node_eval_detail;
    // The four components start as the identity; each child gives its first value.
    double quat[4] = {0.0, 0.0, 0.0, 1.0};
    // A child without a value leaves its identity component in place, so a node with no children
    // evaluates to no rotation. Children past the fourth are ignored.
    for (int i = 0; i < mChildCount && i < 4; ++i) {
        KFCurveNode* child = mChildren[i];
        KFCurveNodeScratch one(child->GetValueCount());
        if (child->EvaluateAt(one.Data(), time, lastIndex, useCandidate, path) > one.Data())
            quat[i] = one[0];
    }
    // Layers are multiplied while the value is still a quaternion; only the final product is
    // turned into the three angles written at pos.
    if (mNextLayer)
        CombineLayers(values, quat, 4, time, useCandidate, path);
    QuaternionToEuler(pos, Quaternion(quat));
    return pos + 3;
}

// Evaluates the next layer, which combines its own successors first, so the chain folds from its
// far end: a + (b + c). components is the same array as values except for quaternions, where it
// holds the four parts not yet converted.
void KFCurveNode::CombineLayers(double* values, double* components, int written, VykTime time, bool useCandidate,
                                const WarpPath* path)
{
    using namespace kf_curve_node_eval_detail;
    KFCurveNode* next = mNextLayer;
    const int restCount = next->GetValueCount();
    KFCurveNodeScratch rest(restCount);
    next->EvaluateAt(rest.Data(), time, nullptr, useCandidate, path);
    if (restCount < 1 || written < 1)
        return;
    // With a curve of its own, only that curve's value is combined, by sum or product. The
    // children's values stay as evaluated, and types 2 and 4 change nothing.
    if (mCurve) {
        if (mLayerType == 0 || mLayerType == 1)
            values[0] += rest[0];
        else if (mLayerType == 3)
            values[0] *= rest[0];
        return;
    }
    // Limits the loops to components that both layers really have; extra components of the longer
    // one are left alone.
    const int n = std::min({next->GetCount(), GetCount(), restCount, written});
    switch (mLayerType) {
    case 0:
    case 1:
        for (int i = n - 1; i >= 0; --i)
            values[i] += rest[i];
        break;
    case 3:
        for (int i = n - 1; i >= 0; --i)
            values[i] *= rest[i];
        break;
    case 2:
        // Rotations are composed as matrices, this layer on the left and the rest on the right.
        // Both sides use this node's rotation order.
        if (n >= 3)
            MatrixEuler(mRotationOrder, values,
                        EulerMatrix(mRotationOrder, values) * EulerMatrix(mRotationOrder, rest.Data()));
        break;
    case 4:
        if (n >= 4)
            StoreQuaternion(components, Quaternion(components) * Quaternion(rest.Data()));
        break;
    default:
        break;
    }
}

// Values of this layer alone: no time warp of this node and no combination with its next layers. A
// quaternion node gives its raw components here, not angles, which is the form ComputeLayerValue
// needs.
double* KFCurveNode::EvaluateOwn(double* values, VykTime time, int* lastIndex, bool useCandidate)
{
    double* pos = values;
    if (mCurve)
        *pos++ = useCandidate ? mCurve->EvaluateCached(time, lastIndex) : double(mCurve->Evaluate(time, lastIndex));
    const EvalMode mode = useCandidate ? EvalMode::LayerCandidates : EvalMode::Layer;
    if (mLayerType == 2)
        return EvaluateEulerIn(pos, time, lastIndex, useCandidate, nullptr, mode);
    for (int i = 0; i < mChildren.GetCount(); ++i)
        pos = mChildren[i]->EvaluateLayerIn(pos, time, mChildren[i]->mLayerId, lastIndex, useCandidate);
    return pos;
}

// Finds the layer by walking on from this node, which relies on ids ascending along the chain.
// With ids 0, 2, 5 a search for 3 stops at 5 and returns values unchanged, so callers see that
// nothing was written.
double* KFCurveNode::EvaluateLayerIn(double* values, VykTime time, int32_t layerId, int* lastIndex,
                                     bool useCandidate)
{
    const int32_t id = GetEffectiveLayerId(layerId);
    KFCurveNode* node = this;
    while (node && node->mLayerId < id)
        node = node->mNextLayer;
    if (!node || node->mLayerId != id)
        return values;
    return node->EvaluateOwn(values, time, lastIndex, useCandidate);
}

double* KFCurveNode::EvaluateLayer(double* values, VykTime time, int32_t layerId, int* lastIndex)
{
    return EvaluateLayerIn(values, time, layerId, lastIndex, false);
}

double* KFCurveNode::EvaluateLayerCandidates(double* values, VykTime time, int32_t layerId, int* lastIndex)
{
    return EvaluateLayerIn(values, time, layerId, lastIndex, true);
}

// Fills in the values that leave a chain unchanged: 1 for scaling, 0 for sums and angles, and 0,
// 0, 0, 1 for a quaternion.
double* KFCurveNode::WriteNeutral(double* values, int count) const
{
    const double neutral = mLayerType == 3 ? 1.0 : 0.0;
    for (int i = 0; i < count; ++i)
        values[i] = mLayerType == 4 ? (i == 3 ? 1.0 : 0.0) : neutral;
    return values + count;
}

double* KFCurveNode::GetLayerNeutralValues(double* values) const
{
    return WriteNeutral(values, GetRawValueCount());
}

// Solves the chain for one layer: the other layers are combined and then taken out of desired.
// Both desired and out hold GetRawValueCount values, so a quaternion goal is given as four
// components, not as angles.
void KFCurveNode::ComputeLayerValue(double* out, const double* desired, VykTime time, int32_t layerId,
                                    int* lastIndex)
{
    using namespace kf_curve_node_eval_detail;
    const int32_t id = GetEffectiveLayerId(layerId);
    const int count = GetRawValueCount();
    KFCurveNodeScratch other(GetChainRawValueCount());
    switch (mLayerType) {
    case 0:
    case 1:
    case 3: {
        const bool scaling = mLayerType == 3;
        KFCurveNodeScratch combined(count);
        WriteNeutral(combined.Data(), count);
        for (KFCurveNode* node = this; node; node = node->mNextLayer) {
            if (node->mLayerId == id)
                continue;
            const int n = int(node->EvaluateOwn(other.Data(), time, lastIndex, false) - other.Data());
            for (int i = 0; i < n && i < count; ++i)
                combined[i] = scaling ? combined[i] * other[i] : combined[i] + other[i];
        }
        // With a goal of 10 and other layers of 3 and 2, a sum needs 10 - 5 = 5. For scaling, a
        // goal of 12 with others of 2 and 3 needs 12 / 6 = 2.
        for (int i = 0; i < count; ++i) {
            if (!scaling)
                out[i] = desired[i] - combined[i];
            else
                out[i] = combined[i] != 0.0 ? desired[i] / combined[i] : desired[i]; // nothing to divide by
        }
        return;
    }
    case 2: {
        if (count < 3)
            break;
        // The chain is below * X * above, and rotations don't commute, so layers before and after
        // the wanted one are gathered separately. Both products must start as the identity.
        VykAffineMatrix below, above;
        for (KFCurveNode* node = this; node; node = node->mNextLayer) {
            // The test also fills other, which the product below reads. Layers with fewer than
            // three values are left out.
            if (node->mLayerId == id || node->EvaluateOwn(other.Data(), time, lastIndex, false) - other.Data() < 3)
                continue;
            VykAffineMatrix& side = node->mLayerId < id ? below : above;
            side = side * EulerMatrix(mRotationOrder, other.Data());
        }
        // From below * X * above = goal follows X = inverse(below) * goal * inverse(above);
        // swapping the factors would give another rotation.
        MatrixEuler(mRotationOrder, out,
                    below.Inverse() * EulerMatrix(mRotationOrder, desired) * above.Inverse());
        for (int i = 3; i < count; ++i)
            out[i] = desired[i];
        return;
    }
    case 4: {
        if (count < 4)
            break;
        VykQuaternion goal = Quaternion(desired);
        KFCurveNodeScratch current(count);
        // A quaternion and its negative are the same rotation. The goal takes the sign nearer to
        // this node's present curve values: with (0, 0, 0, 1) now and a goal of (0, 0, 0, -1), the
        // dot product is -1 and the goal is negated.
        EvaluateCurves(current.Data(), time, lastIndex);
        if (goal.DotProduct(Quaternion(current.Data())) < 0.0)
            goal = -goal;
        VykQuaternion below(0.0, 0.0, 0.0, 1.0), above(0.0, 0.0, 0.0, 1.0);
        for (KFCurveNode* node = this; node; node = node->mNextLayer) {
            if (node->mLayerId == id || node->EvaluateOwn(other.Data(), time, lastIndex, false) - other.Data() < 4)
                continue;
            VykQuaternion& side = node->mLayerId < id ? below : above;
            side = side * Quaternion(other.Data());
        }
        // The conjugate stands in for the inverse, which holds for quaternions of unit length.
        below.Conjugate();
        above.Conjugate();
        StoreQuaternion(out, below * goal * above);
        for (int i = 4; i < count; ++i)
            out[i] = desired[i];
        return;
    }
    default:
        break;
    }
    // Reached by other layer types and by rotations with too few components: the goal is passed on
    // as the layer's value.
    std::copy(desired, desired + count, out);
}
