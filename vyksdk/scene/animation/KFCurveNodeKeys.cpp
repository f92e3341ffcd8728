// Key queries and edits over every curve of a KF curve-node tree at once.
// Values and selection masks follow the tree depth first: the node's own
// curve, then each child; child i reads the mask from byte i on.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/VykEulerSeamOffset.h"

#include <algorithm>
#include <cmath>

namespace kf_curve_node_keys_detail {

// Stands for "no key" where an earliest possible time is needed. It is one above INT64_MIN, which
// GetLastKeyTime uses as its own start value.
constexpr int64_t kNoStart = -INT64_MAX;

// Calls visit(curve) for every curve of the tree that mask selects.
template <typename Visit>
void VisitCurves(const KFCurveNode* node, const uint8_t* mask, Visit& visit)
{
    // A null mask selects every curve. A zero byte skips only this node's curve; its children are
    // still visited with their own bytes.
    if (KFCurve* curve = node->GetCurve(); curve && (!mask || mask[0]))
        visit(*curve);
    // The mask pointer moves by the child index at each level, so bytes are shared: child 1 reads
    // byte 1, and its child 2 reads byte 3. A mask must reach the largest such sum. This visiting
    // order also fixes the order of the value arrays in EvaluateCurves, KeyAdd and the default
    // values.
    for (int i = 0; i < node->GetCount(); ++i)
        VisitCurves(node->Get(i), mask ? mask + i : nullptr, visit);
}

// The same over the node's layer chain too when includeLayers is set.
template <typename Visit>
void VisitChainCurves(const KFCurveNode* node, const uint8_t* mask, bool includeLayers, Visit& visit)
{
    // Every layer is read with the same mask from its first byte. Layer chains hanging from the
    // children are not followed.
    for (; node; node = includeLayers ? node->GetNextLayer() : nullptr)
        VisitCurves(node, mask, visit);
}

// The key at time: f, the fractional key index, within the keys and whole
// (or, with a tolerance, nearer than it to its rounded index). -1 otherwise.
int KeyAtTime(KFCurve& curve, VykTime time, double tolerance, int* lastIndex)
{
    const double f = curve.FindKey(time, lastIndex);
    // For a curve without keys the upper bound is -1, so no index passes and the result is -1.
    if (f < 0.0 || f > curve.GetKeyCount() - 1)
        return -1;
    if (tolerance == 0.0)
        return f == std::floor(f) ? int(f) : -1;
    // The tolerance is a fraction of the gap between keys, not a time. With 0.05, an index of 2.98
    // matches key 3, while 2.9 matches nothing.
    const double nearest = std::round(f);
    return std::fabs(f - nearest) < tolerance ? int(nearest) : -1;
}

// The first count children are leaves with curves.
bool HasComponentCurves(const KFCurveNode* node, int count)
{
    if (!node || node->GetCount() < count)
        return false;
    // Callers go on to use the curves of these children without a null test, so each one must have
    // a curve; the leaf condition keeps it to one value per child.
    for (int i = 0; i < count; ++i) {
        if (!node->Get(i)->GetCurve() || node->Get(i)->GetCount() != 0)
            return false;
    }
    return true;
}

// ReplaceEuler fills arrays of three values from the whole tree, so the node must have exactly
// three leaf curves and none beside them in its children.
bool IsEulerNode(const KFCurveNode* node)
{
    if (!node || node->GetLayerType() != 2 || node->GetCount() != 3)
        return false;
    return HasComponentCurves(node, 3);
}

} // namespace kf_curve_node_keys_detail

// ---- Queries ----

int KFCurveNode::GetKeyCount(bool includeLayers) const
{
    // Children are counted without their own layers; with includeLayers, the next layer then adds
    // its own children. A child layer that also belongs to the next layer is thus not counted
    // twice.
    int count = mCurve ? mCurve->GetKeyCount() : 0;
    for (int i = 0; i < mChildren.GetCount(); ++i)
        count += mChildren[i]->GetKeyCount(false);
    if (includeLayers && mNextLayer)
        count += mNextLayer->GetKeyCount(true);
    return count;
}

// Keys of the child at index, summed over this node and its further layers. A layer that has no
// such child adds nothing.
int KFCurveNode::GetChildKeyCount(int index) const
{
    int count = 0;
    for (const KFCurveNode* node = this; node; node = node->mNextLayer) {
        if (const KFCurveNode* child = node->Get(index))
            count += child->GetKeyCount(false);
    }
    return count;
}

// Covers this layer only. Curves with 3, 0 and 5 keys give 3 curves, 8 keys, minimum 0 and maximum
// 5. Without curves the minimum stays INT32_MAX and the maximum INT32_MIN, so check curveCount
// before using them.
void KFCurveNode::GetKeyStatistics(int& curveCount, int& totalKeys, int& minKeys, int& maxKeys) const
{
    curveCount = 0;
    totalKeys = 0;
    minKeys = INT32_MAX;
    maxKeys = INT32_MIN;
    auto visit = [&](KFCurve& curve) {
        const int n = curve.GetKeyCount();
        ++curveCount;
        totalKeys += n;
        minKeys = std::min(minKeys, n);
        maxKeys = std::max(maxKeys, n);
    };
    kf_curve_node_keys_detail::VisitCurves(this, nullptr, visit);
}

void KFCurveNode::GetAnimationInterval(VykTime& start, VykTime& stop) const
{
    // Starts with an inverted interval that the first key found replaces. If no curve has a key it
    // stays inverted, start after stop, which is how a caller can tell.
    start = VykTime(INT64_MAX);
    stop = VykTime(kf_curve_node_keys_detail::kNoStart);
    WidenAnimationInterval(start, stop);
}

// Only extends the interval passed in, so one interval can be carried over several nodes. All
// layers of this node are included; curves without keys are skipped, as they have no first or last
// key to read.
void KFCurveNode::WidenAnimationInterval(VykTime& start, VykTime& stop) const
{
    auto visit = [&](KFCurve& curve) {
        const int n = curve.GetKeyCount();
        if (n == 0)
            return;
        start = std::min(start.Get(), curve.GetKeyTime(0).Get());
        stop = std::max(stop.Get(), curve.GetKeyTime(n - 1).Get());
    };
    kf_curve_node_keys_detail::VisitChainCurves(this, nullptr, true, visit);
}

VykTime KFCurveNode::GetFirstKeyTime(const uint8_t* mask, bool includeLayers) const
{
    int64_t first = INT64_MAX;
    auto visit = [&](KFCurve& curve) {
        if (curve.GetKeyCount() > 0)
            first = std::min(first, curve.GetKeyTime(0).Get());
    };
    kf_curve_node_keys_detail::VisitChainCurves(this, mask, includeLayers, visit);
    // Without keys the result is the earliest time, and GetLastKeyTime gives the latest. Together
    // they then span all time, the reverse of the inverted interval from GetAnimationInterval.
    return first == INT64_MAX ? VykTime(kf_curve_node_keys_detail::kNoStart) : VykTime(first);
}

VykTime KFCurveNode::GetLastKeyTime(const uint8_t* mask, bool includeLayers) const
{
    int64_t last = INT64_MIN;
    auto visit = [&](KFCurve& curve) {
        if (curve.GetKeyCount() > 0)
            last = std::max(last, curve.GetKeyTime(curve.GetKeyCount() - 1).Get());
    };
    kf_curve_node_keys_detail::VisitChainCurves(this, mask, includeLayers, visit);
    return last == INT64_MIN ? VykTime(INT64_MAX) : VykTime(last);
}

// Earliest key after time over the selected curves. When there is none, time itself comes back, so
// an unchanged result means there is nowhere to go.
VykTime KFCurveNode::GetNextKeyTime(VykTime time, const uint8_t* mask, bool includeLayers) const
{
    int64_t next = INT64_MAX;
    bool found = false;
    auto visit = [&](KFCurve& curve) {
        const double f = curve.FindKey(time);
        if (f < -0.5)
            return;
        // The small step makes the search strict: standing on key 2 (f = 2.0) gives 3, not 2, and
        // f = 2.4 gives 3 as well. An index within a millionth below a key counts as being on it.
        const int k = int(std::ceil(f + 1e-6));
        if (k >= 0 && k < curve.GetKeyCount()) {
            next = std::min(next, curve.GetKeyTime(k).Get());
            found = true;
        }
    };
    kf_curve_node_keys_detail::VisitChainCurves(this, mask, includeLayers, visit);
    return found ? VykTime(next) : time;
}

// Mirror of GetNextKeyTime, taking the latest key before time, but for this layer only. It also
// returns time when nothing is found.
VykTime KFCurveNode::GetPreviousKeyTime(VykTime time, const uint8_t* mask) const
{
    int64_t previous = INT64_MIN;
    bool found = false;
    auto visit = [&](KFCurve& curve) {
        const double f = curve.FindKey(time);
        if (f < -0.5)
            return;
        // Standing on key 3 gives 2, and f = 2.4 gives 2. On key 0 the result is -1, which the
        // range test rejects.
        const int k = int(std::floor(f - 1e-6));
        if (k >= 0 && k < curve.GetKeyCount()) {
            previous = std::max(previous, curve.GetKeyTime(k).Get());
            found = true;
        }
    };
    kf_curve_node_keys_detail::VisitCurves(this, mask, visit);
    return found ? VykTime(previous) : time;
}

int KFCurveNode::GetKeyPresence(VykTime time, int* lastIndex, const uint8_t* mask, double tolerance, double low,
                                double high) const
{
    int examined = 0, matched = 0;
    auto visit = [&](KFCurve& curve) {
        ++examined;
        const int k = kf_curve_node_keys_detail::KeyAtTime(curve, time, tolerance, lastIndex);
        // Both value limits are inclusive. A key at the right time with a value outside them
        // counts as no key.
        if (k >= 0 && curve.GetKeyValue(k) >= low && curve.GetKeyValue(k) <= high)
            ++matched;
    };
    kf_curve_node_keys_detail::VisitCurves(this, mask, visit);
    // 2 means every examined curve matched, 1 some of them, 0 none. If the mask or the tree yields
    // no curve, both counts are 0 and the result is 2.
    return matched == examined ? 2 : matched > 0 ? 1 : 0;
}

bool KFCurveNode::HasUniformAutoKeys(VykTime period) const
{
    bool uniform = false;
    auto visit = [&](KFCurve& curve) {
        VykTime average, minimum, maximum;
        curve.GetKeyIntervalStats(average, minimum, maximum);
        // An average equal to the minimum means even spacing: gaps of 10, 10, 10 average 10, while
        // 10, 10, 40 average 20. One curve that passes is enough for the whole tree to report
        // true.
        if (average == minimum && minimum.Get() <= period.Get() && curve.HasFlatAutoKey())
            uniform = true;
    };
    kf_curve_node_keys_detail::VisitCurves(this, nullptr, visit);
    return uniform;
}

// True when every key has at least one of the bits 1 to 3 in common with mask. A tree without keys
// gives false. Unlike VisitChainCurves, withLayers also follows the layers of the children, which
// is why it has its own recursion.
bool KFCurveNode::AreAllKeysInterpolation(int32_t mask, bool withLayers) const
{
    bool any = false, all = true;
    // A lambda can't name itself, so it is passed to itself as self. Once a key fails, the key
    // loops end at once, though the walk over the nodes goes on.
    auto visit = [&](const KFCurveNode& node, auto& self) -> void {
        if (withLayers && node.mNextLayer)
            self(*node.mNextLayer, self);
        for (const KFCurveNode* child : node.mChildren)
            self(*child, self);
        for (int i = 0; node.mCurve && i < node.mCurve->GetKeyCount() && all; ++i) {
            any = true;
            all = (node.mCurve->GetKeyFlags(i) & 0xe & mask) != 0;
        }
    };
    visit(*this, visit);
    return any && all;
}

int KFCurveNode::GetCurveChangeCount(bool includeLayers) const
{
    int count = 0;
    auto visit = [&](KFCurve& curve) { count += curve.GetChangeCounter(); };
    kf_curve_node_keys_detail::VisitChainCurves(this, nullptr, includeLayers, visit);
    return count;
}

// Reads the bare curves: no time warp, no layers, no conversion of quaternions to angles. values
// needs room for GetRawValueCount numbers; the return value points past the last one written.
double* KFCurveNode::EvaluateCurves(double* values, VykTime time, int* lastIndex) const
{
    double* pos = values;
    auto visit = [&](KFCurve& curve) { *pos++ = curve.Evaluate(time, lastIndex); };
    kf_curve_node_keys_detail::VisitCurves(this, nullptr, visit);
    return pos;
}

double* KFCurveNode::GetDefaultValues(double* values) const
{
    double* pos = values;
    auto visit = [&](KFCurve& curve) { *pos++ = curve.GetDefaultValue(); };
    kf_curve_node_keys_detail::VisitCurves(this, nullptr, visit);
    return pos;
}

// Takes one value per curve in the order GetDefaultValues writes them, narrowed to float. The
// returned pointer is the first value not used, so a caller can go on to another node with it.
const double* KFCurveNode::SetDefaultValues(const double* values)
{
    const double* in = values;
    auto visit = [&](KFCurve& curve) { curve.SetDefaultValue(float(*in++)); };
    kf_curve_node_keys_detail::VisitCurves(this, nullptr, visit);
    return in;
}

const float* KFCurveNode::GetColor() const { return mCurve ? mCurve->GetColor() : nullptr; }

void KFCurveNode::SetColor(const float* color)
{
    if (mCurve && color)
        mCurve->SetColor(color[0], color[1], color[2]);
}

// Acts on this node's own curve and never on the children. False means nothing was changed, either
// for lack of a curve or because the node is locked and respectLock is set. The three setters
// below follow the same rule.
bool KFCurveNode::SetPreExtrapolation(int32_t type, bool respectLock)
{
    if (!mCurve || (respectLock && IsLocked()))
        return false;
    mCurve->SetPreExtrapolation(type);
    return true;
}

bool KFCurveNode::SetPreExtrapolationCount(int32_t count, bool respectLock)
{
    if (!mCurve || (respectLock && IsLocked()))
        return false;
    mCurve->SetPreExtrapolationCount(count);
    return true;
}

bool KFCurveNode::SetPostExtrapolation(int32_t type, bool respectLock)
{
    if (!mCurve || (respectLock && IsLocked()))
        return false;
    mCurve->SetPostExtrapolation(type);
    return true;
}

bool KFCurveNode::SetPostExtrapolationCount(int32_t count, bool respectLock)
{
    if (!mCurve || (respectLock && IsLocked()))
        return false;
    mCurve->SetPostExtrapolationCount(count);
    return true;
}

// ---- Edits ----

const double* KFCurveNode::KeyAdd(VykTime time, const double* values)
{
    // One value is consumed per curve of the tree, all keyed at the same time, so values must hold
    // GetRawValueCount numbers.
    const double* in = values;
    auto visit = [&](KFCurve& curve) {
        KFCurveKeyRecord key; // cubic, automatic time-independent tangents, weights of one third
        key.SetValue(float(*in++));
        curve.AddKey(time, key, nullptr);
    };
    kf_curve_node_keys_detail::VisitCurves(this, nullptr, visit);
    return in;
}

// Recurses through KeyAppend rather than VisitCurves, because a triplet of angles at any depth
// must be seen as a whole before it is split among its curves.
const double* KFCurveNode::KeyAppend(VykTime time, const double* values, bool closestEuler)
{
    const double* in = values;
    if (mCurve)
        mCurve->AppendKeyFast(time, float(*in++));
    if (closestEuler && !mCurve && mChildren.GetCount() == 3 && GetRawValueCount() == 3) {
        double closest[3];
        // All three angles are worked out before the first append, as each append changes the keys
        // they are compared with. The children then get closestEuler false, since their value is
        // already chosen.
        ClosestEulerToPreviousKey(closest, in, time);
        for (int i = 0; i < 3; ++i)
            mChildren[i]->KeyAppend(time, closest + i, false);
        return in + 3;
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        in = mChildren[i]->KeyAppend(time, in, closestEuler);
    return in;
}

// Removes at most one key per selected curve, found by KeyAtTime, so tolerance is again a fraction
// of a key gap. The result is true if any curve lost a key.
bool KFCurveNode::KeyRemoveAt(VykTime time, const uint8_t* mask, double tolerance)
{
    bool removed = false;
    auto visit = [&](KFCurve& curve) {
        const int k = kf_curve_node_keys_detail::KeyAtTime(curve, time, tolerance, nullptr);
        if (k >= 0 && curve.RemoveKey(k))
            removed = true;
    };
    kf_curve_node_keys_detail::VisitCurves(this, mask, visit);
    // Cached values may still contain the removed key. The parent's candidate holds this node's
    // value too, so clearing starts from the parent's layer root, or from this node's own when it
    // has no parent.
    if (removed)
        (mParent ? mParent->mLayerRoot : mLayerRoot)->CandidateClear(0, true);
    return removed;
}

void KFCurveNode::RemoveKeysInTimeRange(VykTime start, VykTime stop)
{
    auto visit = [&](KFCurve& curve) { curve.RemoveKeysInTimeRange(start, stop, false); };
    kf_curve_node_keys_detail::VisitCurves(this, nullptr, visit);
}

// Finds offsets that bring values next to target. When it returns true, the middle angle is
// mirrored: the moved triplet is out[0] + v0, out[1] - v1, out[2] + v2. In XYZ order, (10, 20, 30)
// with offsets of 180 becomes (190, 160, 210), the same rotation.
bool KFCurveNode::GetEulerOffsets(double* out, const double* values, const double* target) const
{
    VykVector4 offset;
    const bool flipped = VykEulerSeamOffset(mRotationOrder, offset, VykVector4(values[0], values[1], values[2], 0.0),
                                            VykVector4(target[0], target[1], target[2], 0.0));
    for (int k = 0; k < 3; ++k)
        out[k] = offset[k];
    return flipped;
}

// Copies source's keys of start..stop into this tree, moved by timeOffset, choosing the method by
// layer type. A type 2 pair that isn't three plain curves on both sides falls through to the copy
// by component.
void KFCurveNode::Replace(KFCurveNode* source, VykTime start, VykTime stop, bool useExactSpan, bool keyStartEnd,
                          VykTime timeOffset)
{
    using namespace kf_curve_node_keys_detail;
    if (!source || source == this)
        return;
    if (mLayerType == 2 && IsEulerNode(this) && IsEulerNode(source)) {
        ReplaceEuler(source, start, stop, useExactSpan, keyStartEnd, timeOffset);
        return;
    }
    if (mLayerType == 4) {
        if (HasComponentCurves(this, 4) && source->GetCount() == GetCount()) {
            double at[2][4];
            // start and stop are source times, so the offset is added before the destination is
            // read. Its quaternion length at both ends is measured before any key changes and
            // passed on for scaling; components (0, 0, 0, 2) give 2.
            const VykTime ends[2] = {start + timeOffset, stop + timeOffset};
            double norms[2];
            for (int e = 0; e < 2; ++e) {
                for (int i = 0; i < 4; ++i)
                    at[e][i] = mChildren[i]->mCurve->Evaluate(ends[e]);
                norms[e] = std::sqrt(at[e][0] * at[e][0] + at[e][1] * at[e][1] + at[e][2] * at[e][2] +
                                     at[e][3] * at[e][3]);
            }
            ReplaceQuaternion(source, start, stop, norms[0], norms[1], useExactSpan, keyStartEnd, timeOffset);
        }
        return;
    }
    if (mCurve && source->mCurve)
        mCurve->ReplaceRange(*source->mCurve, start, stop, useExactSpan, keyStartEnd, timeOffset);
    // Children are paired by index, so with differing counts they are left untouched and only the
    // node's own curve is replaced.
    if (source->GetCount() == GetCount()) {
        for (int i = 0; i < GetCount(); ++i)
            mChildren[i]->Replace(source->mChildren[i], start, stop, useExactSpan, keyStartEnd, timeOffset);
    }
}

void KFCurveNode::ReplaceQuaternion(KFCurveNode* source, VykTime start, VykTime stop, double normStart,
                                    double normStop, bool useExactSpan, bool keyStartEnd, VykTime timeOffset)
{
    using namespace kf_curve_node_keys_detail;
    // The checks are repeated here because the loop uses the four curves on both sides without
    // further tests.
    if (!source || source == this || source->GetCount() != GetCount() || !HasComponentCurves(this, 4) ||
        !HasComponentCurves(source, 4))
        return;
    // All four components get the same pair of lengths; different factors would change the
    // rotation itself.
    for (int i = 0; i < 4; ++i)
        mChildren[i]->mCurve->ReplaceRangeScaled(*source->mChildren[i]->mCurve, start, stop, float(normStart),
                                                 float(normStop), useExactSpan, keyStartEnd, timeOffset);
}

void KFCurveNode::ReplaceEuler(KFCurveNode* source, VykTime start, VykTime stop, bool useExactSpan,
                               bool keyStartEnd, VykTime timeOffset)
{
    const VykTime s = start + timeOffset, e = stop + timeOffset;
    double destinationStart[3], destinationEnd[3], sourceStart[3], sourceEnd[3];
    // All end values are read before the first curve is edited, since the loop at the end changes
    // the destination curves they come from. Only valid for nodes that pass IsEulerNode, as the
    // arrays hold three values.
    EvaluateCurves(destinationStart, s);
    EvaluateCurves(destinationEnd, e);
    source->EvaluateCurves(sourceStart, start);
    source->EvaluateCurves(sourceEnd, stop);

    double startOffsets[3] = {0.0, 0.0, 0.0}, stopOffsets[3] = {0.0, 0.0, 0.0};
    bool flipStart = false;
    double before = -1.0;
    // An index above 0 in at least one curve means there is animation before the range to join on
    // to. Otherwise the start offsets stay 0 and the source angles keep their values.
    for (int i = 0; i < 3; ++i)
        before = std::max(before, mChildren[i]->mCurve->FindKey(s));
    if (before > 0.0)
        flipStart = GetEulerOffsets(startOffsets, sourceStart, destinationStart);
    // Where the source's end lands once the start offsets are applied. With a flip, an offset of
    // 180 turns a middle angle of 20 into 160.
    const double movedEnd[3] = {sourceEnd[0] + startOffsets[0],
                                flipStart ? startOffsets[1] - sourceEnd[1] : sourceEnd[1] + startOffsets[1],
                                sourceEnd[2] + startOffsets[2]};
    // The roles are swapped here: the destination's own end is brought to the moved source end.
    // This depends on the start offsets, so the start must be solved first.
    const bool flipStop = GetEulerOffsets(stopOffsets, destinationEnd, movedEnd);
    for (int i = 0; i < 3; ++i) {
        // Only the middle angle can be mirrored, so the flip flags go to component 1 alone; the
        // outer two need just their offsets.
        mChildren[i]->mCurve->ReplaceRangeOffset(*source->mChildren[i]->mCurve, start, stop, float(startOffsets[i]),
                                                 float(stopOffsets[i]), i == 1 && flipStart, i == 1 && flipStop,
                                                 useExactSpan, keyStartEnd, timeOffset);
    }
}
