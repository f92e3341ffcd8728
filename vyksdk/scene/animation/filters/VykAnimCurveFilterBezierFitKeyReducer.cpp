/*
 * Refits a curve with fewer cubic keys. Apply makes a keyless working curve, and Fit gives it the
 * two end keys of the span, then lets AddWorstKey restore source keys until each range is close
 * enough. The source is only read during the fit; the result reaches it through the splice at the
 * end. The array form does this curve by curve and can then bring the key times into step.
 */
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterBezierFitKeyReducer.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterKeySynchronizer.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vyk_anim_curve_filter_bezier_fit_detail {

// A curve named name beside curve: in its scene, else in its manager.
VykAnimCurve* CreateBeside(VykAnimCurve& curve, const char* name)
{
    VykScene* scene = curve.GetScene();
    return scene ? VykAnimCurve::Create(static_cast<VykObject*>(scene), name)
                 : VykAnimCurve::Create(curve.GetManager(), name);
}

// One range of source keys waiting to be refined, and how far it got.
struct RefineFrame
{
    // The range runs from lo to hi in source key indices; at is the key added inside it, where it
    // is split, and means nothing until stage 1.
    int lo, hi, at;
    int stage; // 0: not looked at; 1: left part done; 2: right part done
};

} // namespace vyk_anim_curve_filter_bezier_fit_detail

void VykAnimCurveFilterBezierFitKeyReducer::Reset()
{
    VykAnimCurveFilter::Reset();
    mPrecision = 1.0;
    mSynchronizeKeys = false;
}

bool VykAnimCurveFilterBezierFitKeyReducer::Apply(VykAnimCurve* curve, VykStatus* status)
{
    using namespace vyk_anim_curve_filter_bezier_fit_detail;
    ClearStatus(status);
    if (!curve || curve->GetKeyCount() < 2) {
        Fail(status, "No key were changed by filter");
        return false;
    }
    // Holding the span to the curve's own keys turns the unlimited default into first key to last
    // key, and keeps the lookups in Fit within the keys.
    const VykTime first(std::max(start.Get(), curve->GetKeyTime(0).Get()));
    const VykTime last(std::min(stop.Get(), curve->GetKeyTime(curve->GetKeyCount() - 1).Get()));
    if (!((last - first).GetSecondDouble() > 0.0)) {
        Fail(status, "Invalid Time Span. No key were changed by filter");
        return false;
    }
    VykAnimCurve* working = CreateBeside(*curve, "temp");
    if (!working)
        return false;
    // The copy is made without keys because Fit counts on adding each one itself.
    working->CopyCurve(*curve, false);
    Fit(*curve, *working, first, last);
    VykAnimCurve* copy = CreateBeside(*curve, "temp1");
    // The temporary curves are not freed by leaving the scope, so an exit from here on must
    // destroy those already made.
    if (!copy) {
        working->Destroy();
        return false;
    }
    copy->CopyCurve(*curve, true);
    KFCurve* copyEngine = copy->GetKFCurve();
    KFCurve* workingEngine = working->GetKFCurve();
    KFCurve* engine = curve->GetKFCurve();
    if (copyEngine && workingEngine && engine)
        copyEngine->Splice(*workingEngine, *engine);
    copy->Destroy();
    working->Destroy();
    return true;
}

bool VykAnimCurveFilterBezierFitKeyReducer::Apply(VykAnimCurve** curves, int count, VykStatus* status)
{
    if (count <= 0)
        return false;
    // The base form answers true whatever the curves say, and the synchroniser does too for two or
    // more curves, so false comes only from a count of zero or less.
    bool answer = VykAnimCurveFilter::Apply(curves, count, nullptr);
    if (mSynchronizeKeys && count >= 2) {
        VykAnimCurveFilterKeySynchronizer synchronizer;
        synchronizer.start = start;
        synchronizer.stop = stop;
        answer = synchronizer.Apply(curves, count, status);
    }
    return answer;
}

int VykAnimCurveFilterBezierFitKeyReducer::AddWorstKey(VykAnimCurve& source, VykAnimCurve& working, int lo, int hi)
{
    float worst = 0.0f;
    int at = lo;
    int hint = 0;
    // Key hi is not measured, as it ends the range and is already a key of working. The strict
    // comparison below keeps the earliest of equally bad keys.
    for (int i = lo; i < hi; ++i) {
        const float miss = working.Evaluate(source.GetKeyTime(i), &hint) - source.GetKeyValue(i);
        const float e = miss * miss;
        if (e > worst) {
            worst = e;
            at = i;
        }
    }
    // Both sides are squared, which saves a root: with precision 0.5, a miss of 0.6 gives 0.36 >
    // 0.25 and adds a key, while a miss of exactly 0.5 is accepted.
    if (!(double(worst) > mPrecision * mPrecision))
        return -1;
    const VykTime time = source.GetKeyTime(at);
    // k counts in working and at counts in source; the two differ as soon as a source key has been
    // left out.
    const int k = working.AddDefaultKey(time);
    const float rd = source.GetKeyRightDerivative(at), ld = source.GetKeyLeftDerivative(at);
    KFCurve* engine = working.GetKFCurve();
    // The key after the new one keeps its left slope; the new key's left
    // slope is the source key's.
    const float nl = engine && k > 0 ? engine->GetKeyDataWord(k - 1, 1) : 0.0f;
    working.SetKeyFields(k, time, source.GetKeyValue(at), eVykKeyCubic, rd == ld ? 0x400 : 0xc00, rd, nl, 0,
                         1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
    // This must follow the read of nl, because it overwrites the very word that nl was taken from.
    if (engine && k > 0)
        engine->SetKeyData(k - 1, 1, ld);
    return at;
}

void VykAnimCurveFilterBezierFitKeyReducer::Fit(VykAnimCurve& source, VykAnimCurve& working, VykTime first,
                                                VykTime last)
{
    using vyk_anim_curve_filter_bezier_fit_detail::RefineFrame;
    mDepth = 0;
    // The ends are rounded outwards to whole keys: a span from position 2.4 to 6.3 is fitted from
    // key 2 to key 7.
    const int a = int(std::floor(source.FindKey(first)));
    const int b = int(std::ceil(source.FindKey(last)));
    const VykTime ta = source.GetKeyTime(a), tb = source.GetKeyTime(b);
    // One segment spans the whole range at first, so the opening key carries the right slope of a
    // and, as its next left slope, the left slope of b.
    working.SetKeyFields(working.AddDefaultKey(ta), ta, source.GetKeyValue(a), eVykKeyCubic, 0x400,
                         source.GetKeyRightDerivative(a), source.GetKeyLeftDerivative(b), 0, 1.0f / 3.0f,
                         1.0f / 3.0f, 0.0f, 0.0f);
    working.SetKeyFields(working.AddDefaultKey(tb), tb, source.GetKeyValue(b), eVykKeyCubic, 0x100, 0.0f, 0.0f, 0,
                         1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
    // Depth first, the left part of a range before its right part, on an
    // explicit stack: each added key splits its range in two smaller ones.
    std::vector<RefineFrame> stack;
    // For keys 0 to 10 with the worst miss at 4, the range 0 to 4 is finished completely before 4
    // to 10 is looked at.
    stack.push_back({a, b, a, 0});
    while (!stack.empty()) {
        // A push_back may move the stack's storage and leave this reference dangling, so each
        // branch writes to the frame before it pushes and does not touch it afterwards.
        RefineFrame& frame = stack.back();
        if (frame.stage == 0) {
            const int at = AddWorstKey(source, working, frame.lo, frame.hi);
            if (at < 0) {
                stack.pop_back();
                continue;
            }
            ++mDepth;
            frame.at = at;
            frame.stage = 1;
            // A part whose ends are neighbouring keys has nothing left to add and is not pushed.
            if (at - frame.lo > 1)
                stack.push_back({frame.lo, at, frame.lo, 0});
        } else if (frame.stage == 1) {
            // The left part has undone its own increments by now, so mDepth again counts the open
            // ranges down to this one. Ranges nested ten deep or more are not announced.
            if (frame.at - frame.lo > 1 && mDepth < 10)
                NotifyRange(frame.lo, frame.at);
            frame.stage = 2;
            if (frame.hi - frame.at > 1)
                stack.push_back({frame.at, frame.hi, frame.at, 0});
        } else {
            if (frame.hi - frame.at > 1 && mDepth < 10)
                NotifyRange(frame.at, frame.hi);
            --mDepth;
            stack.pop_back();
        }
    }
}
