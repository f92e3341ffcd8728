// Editing a KFCurve: moving, offsetting and scaling keys, inserting keys on
// the curve, copying, removing by time, bulk loading, selection and a few
// queries. Each operation runs in its own modification bracket.
#include "vyksdk/scene/animation/KFCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kfcurve_edit_detail {

// The three masked bits must equal 8 exactly: 0x408 passes, while 0xa, with one more bit set, does
// not. The tangent mode bits above play no part.
bool IsCubic(int32_t flags) { return (flags & 0xe) == 8; }
// The four mode bits are compared as a whole, so 0x100 matches with or without the break bit
// 0x800, but a mix such as 0x500 is neither auto nor user.
bool IsAuto(int32_t flags) { return (flags & 0x0f00) == 0x100 || (flags & 0x0f00) == 0x900; }
bool IsUser(int32_t flags) { return (flags & 0x0f00) == 0x400 || (flags & 0x0f00) == 0xc00; }

// A key record of the insertion engine: interpolation and tangent mode with
// flat data, default weights and no velocities.
KFCurveKeyRecord EngineRecord(float value, int32_t interpolation, int32_t mode)
{
    // Callers may pass whole flag words: the masks drop everything but interpolation and tangent
    // mode, so selection (0x10000) and weight bits (0x03000000) do not leak into a new key.
    int32_t flags = (interpolation & 0xe) | (mode & 0x7f00);
    if (IsCubic(flags) && (mode & 0x100))
        flags |= 0x2000;
    flags &= ~0x300000;
    // No time is set in the record; AddKey receives it as a separate argument.
    KFCurveKeyRecord record;
    record.SetValue(value);
    record.SetFlags(uint32_t(flags));
    record.SetDataWord(0, 0.0f);
    record.SetDataWord(1, 0.0f);
    record.SetDataWord(2, KFCurve::DefaultWeights());
    record.SetDataWord(3, 0.0f);
    return record;
}

// Adds through VykTime's operator instead of on the raw integers, so tick sums follow the same
// rule as other VykTime sums.
int64_t AddTicks(int64_t a, int64_t b) { return (VykTime(a) + VykTime(b)).Get(); }

} // namespace kfcurve_edit_detail

// Moves a key and returns the index it ends up at, or -1 for an invalid index. A key that stays
// clear of its neighbour is retimed in place; otherwise it is removed and added again, so callers
// must go on with the returned index.
int KFCurve::SetKeyTime(int i, VykTime time)
{
    using namespace kfcurve_edit_detail;
    if (!IsKey(i))
        return -1;
    int64_t t = time.Get();
    const int64_t tolerance = GetKeyTimeTolerance().Get();
    const int64_t current = KeyAt(i).time;
    // Only the neighbour on the side of the move is tested, in 128 bits because the difference of
    // two tick values can overflow 64. With tolerance 10 and the previous key at 50, a move from
    // 100 to 60 stays in place, while 59 takes the slower path.
    const bool crossing = t <= current ? i > 0 && __int128(t) - KeyAt(i - 1).time < tolerance
                                       : i + 1 < mKeyCount && __int128(KeyAt(i + 1).time) - t < tolerance;
    BeginModify();
    if (!crossing) {
        // An unchanged time sends no notification and leaves the evaluation cache valid.
        if (KeyAt(i).time != t) {
            KeyAt(i).time = t;
            InvalidateEvaluationCache();
            NotifyChange(eKFCurveChangeKeyTime, i);
        }
        EndModify();
        return i;
    }
    // Past any key sitting exactly at the target time.
    for (;;) {
        // FindKey gives a whole number when a key sits on the time and a fraction between keys.
        // With tolerance 10 and a key on 200, the search goes on at 210 until a time is free;
        // INT64_MAX ends it, as there is no later time.
        const double f = FindKey(t);
        if (f != std::floor(f) || t == INT64_MAX)
            break;
        t = AddTicks(t, tolerance);
    }
    // The first key at or after the target, counted while the moved key is still in the curve. It
    // will follow the moved key, which takes over the storage of its left tangent.
    int place = 0;
    while (place < mKeyCount && KeyAt(place).time < t)
        ++place;
    // Left tangents are stored with the key before, so removing and adding a key changes what its
    // followers read. All three are saved before the curve is touched.
    const KFCurveTangentInfo own = GetLeftTangentInfo(i);
    const bool hasNext = i + 1 < mKeyCount;
    const KFCurveTangentInfo next = hasNext ? GetLeftTangentInfo(i + 1) : KFCurveTangentInfo();
    const bool hasPlace = place < mKeyCount && place != i;
    const KFCurveTangentInfo atPlace = hasPlace ? GetLeftTangentInfo(place) : KFCurveTangentInfo();
    KFCurveKeyRecord record;
    GetKey(i, record);
    RemoveKey(i);
    const int j = AddKey(t, record);
    SetLeftTangentInfo(j, own);
    if (hasPlace && j + 1 < mKeyCount)
        SetLeftTangentInfo(j + 1, atPlace);
    // The old follower keeps index i + 1 when the key moved earlier or kept its place. When it
    // moved later, the removal shifted the follower down: with key 2 moved to index 4, the old key
    // 3 is now key 2.
    if (hasNext)
        SetLeftTangentInfo(j <= i ? i + 1 : i, next);
    EndModify();
    return j;
}

// Shifts times and adds to values in one pass. An empty curve has only its default value to
// offset, and that changes only when the call is not limited to selected keys.
bool KFCurve::OffsetKeys(bool selectedOnly, VykTime timeOffset, float valueOffset)
{
    using namespace kfcurve_edit_detail;
    BeginModify();
    InvalidateEvaluationCache();
    if (mKeyCount == 0) {
        if (!selectedOnly)
            SetDefaultValue(mDefaultValue + valueOffset);
        EndModify();
        return true;
    }
    const int64_t dt = timeOffset.Get();
    // Moving later, the keys are taken from the last one back, so none runs into a key still
    // waiting to move. With keys at 10 and 20 and an offset of 10, 20 goes to 30 first and leaves
    // 20 free.
    const bool later = dt >= 1;
    for (int step = 0; step < mKeyCount; ++step) {
        const int i = later ? mKeyCount - 1 - step : step;
        if (!selectedOnly) {
            if (dt != 0) {
                // Each key shifts by the same dt, so the time is written directly, without the
                // neighbour checks of SetKeyTime.
                KeyAt(i).time = AddTicks(KeyAt(i).time, dt);
                NotifyChange(eKFCurveChangeKeyTime, i);
            }
            KeyAt(i).value += valueOffset;
            NotifyChange(eKFCurveChangeKeyValue, i);
            continue;
        }
        if (!(KeyAt(i).attr->flags & 0x10000))
            continue;
        // A selected key may pass unselected ones, so SetKeyTime does the move and the value
        // offset goes to the index it returns, not to i.
        const int j = SetKeyTime(i, AddTicks(KeyAt(i).time, dt));
        KeyAt(j).value += valueOffset;
        NotifyChange(eKFCurveChangeKeyValue, j);
    }
    InvalidateEvaluationCache();
    EndModify();
    return true;
}

// Gives the keys one value. The default value is set only when the curve is empty, unlike in
// ScaleKeyValues, which scales it even when there are keys.
bool KFCurve::SetKeyValues(bool selectedOnly, float value)
{
    BeginModify();
    if (mKeyCount == 0 && !selectedOnly)
        SetDefaultValue(value);
    for (int i = 0; i < mKeyCount; ++i) {
        // Keys that already hold the value are skipped, so listeners hear only of real changes.
        if ((selectedOnly && !(KeyAt(i).attr->flags & 0x10000)) || KeyAt(i).value == value)
            continue;
        KeyAt(i).value = value;
        NotifyChange(eKFCurveChangeKeyValue, i);
    }
    InvalidateEvaluationCache();
    EndModify();
    return true;
}

bool KFCurve::ScaleKeyValues(bool selectedOnly, float factor)
{
    BeginModify();
    if (!selectedOnly)
        SetDefaultValue(mDefaultValue * factor);
    for (int i = 0; i < mKeyCount; ++i) {
        if (selectedOnly && !(KeyAt(i).attr->flags & 0x10000))
            continue;
        KeyAt(i).value *= factor;
        NotifyChange(eKFCurveChangeKeyValue, i);
    }
    InvalidateEvaluationCache();
    EndModify();
    return true;
}

// Scales the stored slopes of cubic keys, and the default value too unless limited to the
// selection. A factor of 1 returns before the bracket opens.
bool KFCurve::ScaleTangents(bool selectedOnly, float factor)
{
    using namespace kfcurve_edit_detail;
    if (factor == 1.0f)
        return true;
    BeginModify();
    if (!selectedOnly)
        SetDefaultValue(mDefaultValue * factor);
    for (int i = 0; i < mKeyCount; ++i) {
        const int32_t flags = KeyAt(i).attr->flags;
        if ((selectedOnly && !(flags & 0x10000)) || !IsCubic(flags))
            continue;
        const bool user = IsUser(flags);
        // data[0] is the key's own right slope, but data[1] is the left slope of the next key, so
        // it is scaled when either key has user tangents. With factor 2, an auto key before a user
        // key keeps data[0], while a data[1] of 0.5 becomes 1.
        const bool nextUser = i + 1 < mKeyCount && IsUser(KeyAt(i + 1).attr->flags);
        if (user)
            SetKeyDataFloat(i, 0, KeyAt(i).attr->data[0] * factor);
        if (user || nextUser)
            SetKeyDataFloat(i, 1, KeyAt(i).attr->data[1] * factor);
    }
    InvalidateEvaluationCache();
    EndModify();
    return true;
}

bool KFCurve::ScaleValuesAndTangents(bool selectedOnly, float factor)
{
    // This bracket encloses those of the two calls below, so modification brackets have to nest.
    BeginModify();
    ScaleKeyValues(selectedOnly, factor);
    if (factor != 1.0f) {
        // The default value was scaled with the values already.
        const float defaultValue = mDefaultValue;
        ScaleTangents(selectedOnly, factor);
        // Both calls scale the default value: with default 2 and factor 3 it goes to 6, then 18,
        // and is put back to 6 here.
        mDefaultValue = defaultValue;
    }
    EndModify();
    return true;
}

// Puts a key on the curve without changing its shape and returns the index of the key at that
// time. A key already there is returned untouched.
int KFCurve::InsertKey(VykTime time, int* lastIndex)
{
    if (mKeyCount == 0) {
        AddKeyAtCurveValue(time, lastIndex);
        return 0;
    }
    // Beyond the keys a constant or slope-keeping extrapolation is a straight
    // line, which the new segment continues.
    const int last = mKeyCount - 1;
    if (time.Get() > KeyAt(last).time) {
        // Read before the new key exists, since adding it gives the last key a right-hand segment
        // and may change its tangents.
        const float lastLeft = GetLeftDerivative(last);
        BeginModify();
        const int index = AddKeyAtCurveValue(time, lastIndex);
        if (mPostType == eKFCurveExtrapolationConstant || mPostType == eKFCurveExtrapolationKeepSlope) {
            // With slope keeping and a last key arriving at slope 2, the new segment leaves and
            // arrives at 2; with constant extrapolation both are 0. Other extrapolation types get
            // no slope correction.
            const float slope = mPostType == eKFCurveExtrapolationKeepSlope ? lastLeft : 0.0f;
            KeepKeySlopes(last, lastLeft, slope);
            KeepKeySlopes(index, slope, std::nullopt);
        }
        EndModify();
        return index;
    }
    const double f = FindKey(time);
    // Rounding up gives the key after the time, which is also the index the new key takes: between
    // keys 1 and 2 the result is 2, and the old key 2 becomes 3.
    const int i = std::clamp(int(std::ceil(f)), 0, mKeyCount - 1);
    if (KeyAt(i).time == time.Get())
        return i;
    // The new key takes its interpolation and tangent mode from the key before it, whose segment
    // it splits, or from key 0 when it comes first.
    const int32_t flags = KeyAt(i > 0 ? i - 1 : 0).attr->flags;
    // InsertKeyAtCache takes the key's value from the evaluation cache, so the cache must hold
    // this very time before the call.
    if (GetCachedTime() != time)
        SetEvaluationCache(time, Evaluate(time));
    const bool first = time.Get() < KeyAt(0).time;
    // Must be read before the insertion, after which index 0 may be the new key.
    const float firstRight = GetRightDerivative(0);
    BeginModify();
    InsertKeyAtCache(lastIndex, flags & 0xe, flags & 0x7f00, 0, true, time);
    if (first && (mPreType == eKFCurveExtrapolationConstant || mPreType == eKFCurveExtrapolationKeepSlope)) {
        const float slope = mPreType == eKFCurveExtrapolationKeepSlope ? firstRight : 0.0f;
        // The new key is now key 0 and the former first key is key 1. The new segment gets the
        // extrapolation's slope at both ends, and key 1 keeps the right slope it had.
        KeepKeySlopes(0, std::nullopt, slope);
        KeepKeySlopes(1, slope, firstRight);
    }
    EndModify();
    return i;
}

// Adds or updates a key from the evaluation cache and returns its index, or -1 when the cache is
// not valid. Option 0 preserves the curve's shape, 0x400000 leaves an existing key alone and
// rebiases auto neighbours, and 0x100000 or 0x200000 makes a broken key.
int KFCurve::InsertKeyAtCache(int* lastIndex, int32_t interpolation, int32_t mode, int32_t option,
                              bool replaceExisting, VykTime time, double indexTolerance)
{
    using namespace kfcurve_edit_detail;
    // Only the cached time is replaced; the cached value stays, so the caller must have evaluated
    // the curve at this time. INT64_MAX means that the cached time is used as it is.
    if (time.Get() != INT64_MAX)
        UseSegment().cacheTime = time.Get();
    if (!IsEvaluationCacheValid())
        return -1;
    const int64_t t = mSegment->cacheTime;
    const float value = mSegment->cacheValue;
    if (option == 0x100000 || option == 0x200000) {
        // A broken auto key, or a TCB key with tension 1 or continuity -1.
        mode = (mode & 0x0f00) == 0x200 ? 0x200 : 0x900;
    }
    BeginModify();
    int index = -1;
    if (mKeyCount == 0) {
        KFCurveKeyRecord record = EngineRecord(value, interpolation, mode);
        // On an empty curve a TCB key is made cubic (8) whatever interpolation was asked for.
        if ((mode & 0x0f00) == 0x200)
            record.SetFlags(0x208);
        index = AddKey(t, record, lastIndex);
    } else {
        const double f = FindKey(t, lastIndex);
        // With a tolerance of 0, an f of 2 makes both bounds 2 and is a hit on key 2, while 2.3
        // gives 2 and 3, a place between keys.
        const double lo = std::floor(f - indexTolerance), hi = std::ceil(f + indexTolerance);
        if (lo == hi && lo >= 0 && lo < mKeyCount) {
            index = int(lo);
            if (option == 0x400000) {
                EndModify();
                return index;
            }
            // Without replacement only the value and time change, so the key keeps its
            // interpolation and tangents.
            if (!replaceExisting) {
                SetKeyValueRaw(index, value);
                SetKeyTimeRaw(index, t);
            } else {
                // Both tangents are read first because the new attribute overwrites them; they are
                // written back afterwards, so only the interpolation and mode change.
                const KFCurveTangentInfo left = GetLeftTangentInfo(index);
                const KFCurveTangentInfo right = GetRightTangentInfo(index);
                SetKeyAttribute(index, EngineRecord(value, interpolation, mode));
                SetKeyValueRaw(index, value);
                SetLeftTangentInfo(index, left);
                SetRightTangentInfo(index, right);
            }
        } else {
            // After clamping, before is -1 when no key precedes the time and after equals
            // mKeyCount when none follows. The tests below rely on these two values.
            const int before = int(std::clamp(lo, -1.0, double(mKeyCount - 1)));
            const int after = int(std::clamp(hi, 0.0, double(mKeyCount)));
            const KFCurveTangentInfo leftBefore = before >= 0 ? GetLeftTangentInfo(before) : KFCurveTangentInfo();
            const KFCurveTangentInfo rightAfter = after < mKeyCount ? GetRightTangentInfo(after) : KFCurveTangentInfo();
            const KFCurveTangentInfo leftAfter = after < mKeyCount ? GetLeftTangentInfo(after) : KFCurveTangentInfo();
            // Weighted neighbours keep their shape when the segment splits.
            float splitRight = 1.0f / 3.0f, splitLeft = 1.0f / 3.0f, newLeft = 1.0f / 3.0f, newRight = 1.0f / 3.0f;
            // Bit 0x01000000 marks a weighted right tangent and 0x02000000 a weighted left tangent
            // on the next key; either one makes the segment weighted. Without weights the four
            // thirds above are not used.
            const bool splitWeighted = (option == 0 || option == 0x400000) && before >= 0 && after < mKeyCount &&
                                       IsCubic(KeyAt(before).attr->flags) && (KeyAt(before).attr->flags & 0x03000000);
            if (splitWeighted) {
                const float wr = GetRightWeight(before), wl = GetLeftWeight(after);
                // The differences are taken unsigned, since a span between distant keys can exceed
                // the signed range. A time of 250 between keys at 200 and 400 gives 0.25.
                const double u = double(uint64_t(t) - uint64_t(KeyAt(before).time)) /
                                 double(uint64_t(KeyAt(after).time) - uint64_t(KeyAt(before).time));
                // The split parameter, refined in double so that the split
                // point falls on the key's time.
                double p = SolveBezierTime(float(u), wr, wl);
                // Newton steps on the time polynomial, starting from the float solution. A slope
                // of zero or less ends the loop before the division, and the clamp keeps p on the
                // segment.
                for (int step = 0; step < 8; ++step) {
                    const double q = 1 - p;
                    const double time = 3 * q * q * p * wr + 3 * q * p * p * (1 - wl) + p * p * p;
                    const double slope = 3 * q * q * wr + 6 * q * p * (1 - wl - wr) + 3 * p * p * wl;
                    if (slope <= 0.0)
                        break;
                    p = std::clamp(p - (time - u) / slope, 0.0, 1.0);
                }
                // de Casteljau split of the time Bezier (0, wr, 1 - wl, 1) at p.
                const double a = p * wr, b = wr + p * (1 - wl - wr), c = 1 - wl + p * wl;
                const double ab = a + p * (b - a), bc = b + p * (c - b), m = ab + p * (bc - ab);
                // The new weights are fractions of the two shorter spans, so m must lie strictly
                // inside or a division by zero follows. With wr and wl 0.5 and p 0.5, a is 0.25,
                // ab 0.375 and m 0.5: the first half gets weights 0.5 and 0.25, the second 0.25
                // and 0.5.
                if (m > 0.0 && m < 1.0) {
                    splitRight = float(a / m);
                    newLeft = float((m - ab) / m);
                    newRight = float((bc - m) / (1 - m));
                    splitLeft = float((1 - c) / (1 - m));
                }
            }
            // The curve's slope at the new key, taken while the segment is still whole.
            const float slope = EvaluateLeftDerivative(t);
            // The derivatives the neighbours had: a plain insertion keeps them,
            // so that the split segment and the ones beside it keep their shape.
            const bool keep = option == 0;
            const bool interior = before >= 0 && after < mKeyCount;
            const float beforeLeft = before >= 0 ? GetLeftDerivative(before) : 0.0f;
            const float beforeRight = before >= 0 ? GetRightDerivative(before) : 0.0f;
            const float afterLeft = after < mKeyCount ? GetLeftDerivative(after) : 0.0f;
            const float afterRight = after < mKeyCount ? GetRightDerivative(after) : 0.0f;
            // Derivatives of the neighbours, kept through the insertion.
            float kept[2][2] = {};
            if (splitWeighted) {
                // The first index is the side (0 the key before, 1 the key after), the second the
                // left or right slope. Once AddKey has run, the indexes and slopes are no longer
                // these.
                kept[0][0] = GetLeftDerivative(before), kept[0][1] = GetRightDerivative(before);
                kept[1][0] = GetLeftDerivative(after), kept[1][1] = GetRightDerivative(after);
            }
            // The count before insertion: further down it tells whether a key existed after the
            // new one, which mKeyCount no longer can.
            const int count = mKeyCount;
            index = AddKey(t, EngineRecord(value, interpolation, mode), lastIndex);
            KFCurveTangentInfo info;
            // The same slope on both sides makes the curve pass smoothly through the new key.
            info.derivative = slope;
            SetLeftTangentInfo(index, info);
            SetRightTangentInfo(index, info);
            // The following key's left tangent is now stored with the new key, so it has to be
            // written again there.
            if (index + 1 < mKeyCount)
                SetLeftTangentInfo(index + 1, leftAfter);
            if (splitWeighted) {
                // A left weight lives in the attribute of the key before.
                SetSplitWeight(index - 1, 0, splitRight);
                SetSplitWeight(index - 1, 1, newLeft);
                SetSplitWeight(index, 0, newRight);
                // This is the left weight of the following key, stored with the new key for the
                // same reason.
                SetSplitWeight(index, 1, splitLeft);
            }
            // Reached only with option 0x400000; option 0 restores the slopes themselves at the
            // end instead.
            if (splitWeighted && !keep) {
                // Auto neighbours: new biases that give their former derivatives
                // with the new neighbour slopes.
                for (int side = 0; side < 2; ++side) {
                    const int k = side == 0 ? index - 1 : index + 1;
                    const int32_t flags = KeyAt(k).attr->flags;
                    if (!IsCubic(flags) || !IsAuto(flags))
                        continue;
                    double left = kept[side][0], right = kept[side][1], leftBias, rightBias;
                    // The biases come back through the first two arguments. The left one is stored
                    // with the previous key, and only when that key is cubic and auto, since
                    // data[1] means something else in other modes.
                    AutosFromDerivatives(leftBias, rightBias, left, right, k);
                    SetRightAuto(k, float(rightBias));
                    if (k > 0 && IsCubic(KeyAt(k - 1).attr->flags) && IsAuto(KeyAt(k - 1).attr->flags))
                        SetKeyDataFloat(k - 1, 1, float(leftBias));
                }
            }
            // The new key became the first one, so the old first key now has a segment on its left
            // and takes its right tangent for that side. An auto key with zero bias is left to
            // work out its own slope.
            if (index == 0 && count > 0) {
                const int32_t flags = KeyAt(1).attr->flags;
                if (IsUser(flags) || (IsAuto(flags) && rightAfter.autoBias != 0.0f)) {
                    SetLeftTangentInfo(1, rightAfter, true);
                    if (!(flags & 0x800))
                        SetRightTangentInfo(1, rightAfter, true);
                }
            } else if (index == mKeyCount - 1 && count > 0) {
                // The mirror case at the end: the old last key gains a right-hand segment and
                // takes its left tangent for it. A broken auto key gets a right bias of 100 as
                // well, while a broken user key keeps its left side as it was.
                const int32_t flags = KeyAt(index - 1).attr->flags;
                if (IsUser(flags) || (IsAuto(flags) && leftBefore.autoBias != 0.0f)) {
                    SetRightTangentInfo(index - 1, leftBefore, true);
                    if ((flags & 0x800) && IsAuto(flags))
                        SetRightAuto(index - 1, 100.0f);
                    else if (!(flags & 0x800))
                        SetLeftTangentInfo(index - 1, leftBefore, true);
                }
            }
            if (keep) {
                // The neighbours come after the new key, and std::nullopt marks a side that is not
                // to be kept. Outside the keys, the side facing the new key is left open, because
                // its slope depends on the extrapolation, which InsertKey handles.
                KeepKeySlopes(index, slope, slope);
                if (before >= 0)
                    KeepKeySlopes(index - 1, before > 0 ? std::optional<float>(beforeLeft) : std::nullopt,
                                  interior ? std::optional<float>(beforeRight) : std::nullopt);
                if (after < count)
                    KeepKeySlopes(index + 1, interior ? std::optional<float>(afterLeft) : std::nullopt, afterRight);
            }
        }
    }
    if (index >= 0 && (option == 0x100000 || option == 0x200000)) {
        // A TCB key takes the break in its data words: 0x100000 writes tension 1 to word 0,
        // 0x200000 continuity -1 to word 1. Other keys get flat slopes and a bias of 100 on both
        // sides.
        if ((mode & 0x0f00) == 0x200) {
            SetKeyDataFloat(index, option == 0x100000 ? 0 : 1, option == 0x100000 ? 1.0f : -1.0f);
        } else {
            SetLeftDerivative(index, 0.0f);
            SetRightDerivative(index, 0.0f);
            SetLeftAuto(index, 100.0f);
            SetRightAuto(index, 100.0f);
        }
    }
    EndModify();
    return index;
}

// Half 0 holds the key's own right weight, half 1 the left weight of the next key, and the
// matching flag bit marks it as in use.
void KFCurve::SetSplitWeight(int key, int half, float weight)
{
    // Rounded to the nearest stored unit: the split curve stays closest.
    const int32_t bit = half ? 0x02000000 : 0x01000000;
    // Keys can share one attribute, so it is made this key's own before writing; otherwise the
    // weight would appear on other keys too.
    KFCurveKeyAttr* attr = UniqueAttr(key);
    attr->flags |= bit;
    // Stored as a 16-bit count of 1/9999: one third becomes 3333. The lower limit still rounds to
    // 1, never 0, and the upper one gives 9899, well within the range.
    const double clamped = std::clamp(double(weight), 1.0001e-4, 0.99);
    SetWordHalf(attr->data[2], half, int16_t(std::lround(clamped * 9999.0)));
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyAttribute, key);
}

// Takes over the default value, colour, tag, extrapolation and cached evaluation, and the keys if
// asked. The existing keys are cleared even without withKeys; copying a curve onto itself leaves
// its keys alone.
void KFCurve::CopyFrom(const KFCurve& source, bool withKeys)
{
    BeginModify();
    if (&source != this)
        ClearKeys();
    mDefaultValue = source.mDefaultValue;
    if (!withKeys)
        NotifyChange(eKFCurveChangeDefault, -1);
    if (withKeys && &source != this && source.mKeyCount > 0) {
        ReserveStorage(source.mKeyCount, false);
        NotifyChange(eKFCurveChangeKeyRemoved, 0);
        // The slots are copied with their attribute pointers, so both curves share the attributes.
        // The loop below must therefore count one more reference for each key.
        CopyKeySlots(source.mBlocks, source.mKeyCount);
        mKeyCount = source.mKeyCount;
        for (int i = 0; i < mKeyCount; ++i) {
            if (!KeyAt(i).attr)
                KeyAt(i).attr = const_cast<KFCurveKeyAttr*>(GetDefaultAttribute());
            // The default attribute's count never changes (curves of other
            // threads share it).
            if (KeyAt(i).attr != GetDefaultAttribute())
                ++KeyAt(i).attr->refCount;
        }
        NotifyChange(eKFCurveChangeKeyAdded, 0);
        NotifyChange(eKFCurveChangeKeyAdded, mKeyCount - 1);
    }
    const float* color = source.GetColor();
    SetColor(color[0], color[1], color[2]);
    SetTag(source.GetTag());
    mPreType = source.mPreType;
    mPreCount = source.mPreCount;
    mPostType = source.mPostType;
    mPostCount = source.mPostCount;
    NotifyChange(eKFCurveChangeKeyAttribute, -1);
    const VykTime cacheTime = source.GetCachedTime();
    const float cacheValue = source.GetCachedValue();
    EndModify();
    // Done after the bracket has closed, so the end of the modification cannot disturb the copied
    // cache. A source without a segment has no cache to pass on.
    if (source.mSegment)
        SetEvaluationCache(cacheTime, cacheValue);
}

// Returns a curve newly made by Create, with the keys from start to stop, both included. The
// default value and extrapolation are copied whatever the range.
KFCurve* KFCurve::Copy(VykTime start, VykTime stop)
{
    KFCurve* copy = Create();
    // A range open at both ends takes the whole key table at once, instead of appending key by
    // key.
    if (start.Get() <= kOpenStart && stop.Get() == INT64_MAX) {
        copy->CopyFrom(*this, true);
        return copy;
    }
    copy->CopyFrom(*this, false);
    copy->mChangeCounter = mChangeCounter;
    for (int i = 0; i < mKeyCount; ++i) {
        // Keys are visited in time order, so each one can simply be appended after the last.
        if (KeyAt(i).time >= start.Get() && KeyAt(i).time <= stop.Get())
            copy->AppendKeyFrom(KeyAt(i).time, *this, i);
    }
    return copy;
}

// Returns false when no key lies in the range. With inclusive false, keys exactly on start or stop
// stay: for keys at 0, 10 and 20 and the range 0 to 20, only 10 goes.
bool KFCurve::RemoveKeysInTimeRange(VykTime start, VykTime stop, bool inclusive)
{
    if (mKeyCount == 0)
        return false;
    const double from = FindKey(start), to = FindKey(stop);
    // Rounding inwards picks the keys inside the range. For keys at 0, 10 and 20, the range 12 to
    // 18 gives first 2 and last 1, which means none.
    int first = std::max(0, int(std::ceil(from)));
    int last = std::min(mKeyCount - 1, int(std::floor(to)));
    if (!inclusive) {
        if (first < mKeyCount && KeyAt(first).time == start.Get())
            ++first;
        if (last >= 0 && KeyAt(last).time == stop.Get())
            --last;
    }
    if (first > last)
        return false;
    return RemoveKeys(first, last);
}

// Adds the matching indexes to whatever the array already holds. Both value limits are included,
// and first and last may reach beyond the keys.
void KFCurve::CollectKeysByValue(VykArray<int32_t>& indexes, int first, int last, float low, float high) const
{
    for (int i = std::max(first, 0); i <= std::min(last, mKeyCount - 1); ++i) {
        if (KeyAt(i).value >= low && KeyAt(i).value <= high)
            indexes.Add(i);
    }
}

// With fewer than two keys there is no interval, and the results stay INT64_MAX for average and
// minimum and 0 for maximum.
void KFCurve::GetKeyIntervalStats(VykTime& average, VykTime& minimum, VykTime& maximum) const
{
    average = INT64_MAX;
    minimum = INT64_MAX;
    maximum = 0;
    if (mKeyCount < 2)
        return;
    __int128 sum = 0;
    int64_t low = INT64_MAX, high = 0;
    for (int i = 1; i < mKeyCount; ++i) {
        const int64_t interval = int64_t(uint64_t(KeyAt(i).time) - uint64_t(KeyAt(i - 1).time));
        // Summed in 128 bits because the intervals together can exceed 64. Keys at 0, 10 and 25
        // give an average of 12 (25 / 2, rounded down), a minimum of 10 and a maximum of 15.
        sum += uint64_t(KeyAt(i).time) - uint64_t(KeyAt(i - 1).time);
        low = std::min(low, interval);
        high = std::max(high, interval);
    }
    average = int64_t(sum / (mKeyCount - 1));
    minimum = low;
    maximum = high;
}

// Returns 2 for evenly spaced keys, 1 for uneven ones or fewer than two, and 0 when the
// interpolation or tangents rule it out. Both outputs are set even when the result is 0.
int32_t KFCurve::GetSamplingInfo(VykTime& firstTime, VykTime& period) const
{
    firstTime = mKeyCount > 0 ? KeyAt(0).time : 0;
    period = mKeyCount > 1 ? VykTime(KeyAt(1).time) - VykTime(KeyAt(0).time) : VykTime(0);
    for (int i = 0; i < mKeyCount; ++i) {
        const int32_t flags = KeyAt(i).attr->flags;
        // Nonzero when this key has an interpolation bit that the previous key lacks: 8 after 2
        // leaves 8, so the result is 0.
        if (i > 0 && (flags & 0xe & ~(KeyAt(i - 1).attr->flags & 0xe)))
            return 0;
        if ((flags & 0xe) == 8 && (flags & 0x0f00) != 0x100 && (flags & 0x0f00) != 0x900)
            return 0;
    }
    if (mKeyCount < 2)
        return 1;
    const int64_t first = period.Get();
    for (int i = 1; i < mKeyCount; ++i) {
        // Each interval is compared with the first, allowing one tick for rounding: 100, 101 and
        // 99 count as even, 102 does not.
        const __int128 interval = __int128(KeyAt(i).time) - KeyAt(i - 1).time;
        if (interval - first > 1 || first - interval > 1)
            return 1;
    }
    return 2;
}

// Copies raw slots, attribute pointers included, without touching reference counts: the caller
// must settle those, and must have reserved the storage beforehand.
void KFCurve::CopyKeySlots(const KFCurveKey* const* blocks, int count)
{
    // Only the keys' slots: those past the last key stay zero (and a curve
    // of one key has no more than its own slot).
    const int blockCount = (count - 1) / kKeysPerBlock + 1;
    for (int b = 0; b < blockCount; ++b)
        std::memcpy(mBlocks[b], blocks[b], sizeof(KFCurveKey) * size_t(std::min(kKeysPerBlock, count - b * kKeysPerBlock)));
}

// Replaces the keys by those in the blocks; null blocks or a count of zero or less leave the curve
// empty. The old keys are cleared before the blocks are read, so the blocks must not be this
// curve's own.
void KFCurve::SetKeysFromBlocks(const KFCurveKey* const* blocks, int count)
{
    BeginModify();
    ClearKeys();
    if (blocks && count > 0) {
        ReserveStorage(count, false);
        CopyKeySlots(blocks, count);
        mKeyCount = count;
        // Each key gets an attribute of this curve's own: consecutive equal
        // attributes share one copy, default ones the default attribute.
        KFCurveKeyAttr* defaultAttr = const_cast<KFCurveKeyAttr*>(GetDefaultAttribute());
        KFCurveKeyAttr* previous = nullptr;
        for (int i = 0; i < count; ++i) {
            const KFCurveKeyAttr* from = KeyAt(i).attr ? KeyAt(i).attr : defaultAttr;
            KFCurveKeyAttr* chosen;
            // Only the attribute just before is compared, so equal ones further apart get separate
            // copies: A, A, default, A makes two copies of A, with counts 2 and 1.
            if (previous && HaveSameContent(*previous, *from)) {
                chosen = previous;
            } else if (HaveSameContent(*defaultAttr, *from)) {
                chosen = defaultAttr;
            } else {
                chosen = NewAttribute();
                chosen->flags = from->flags;
                std::memcpy(chosen->data, from->data, sizeof chosen->data);
                // Starts at zero because each key using the attribute, the first included, adds
                // one below.
                chosen->refCount = 0;
            }
            if (chosen != defaultAttr)
                ++chosen->refCount;
            KeyAt(i).attr = chosen;
            previous = chosen;
        }
        NotifyChange(eKFCurveChangeKeyAdded, 0);
        NotifyChange(eKFCurveChangeKeyAdded, count - 1);
    }
    EndModify();
}

// Rewrites key i as a cubic TCB key. The new time must lie strictly between the neighbours' times,
// otherwise the result is false and the key is unchanged, so the order of keys holds.
bool KFCurve::SetKeyTCB(int i, VykTime time, float value, float tension, float continuity, float bias)
{
    if (!IsKey(i) || (i > 0 && KeyAt(i - 1).time >= time.Get()) ||
        (i + 1 < mKeyCount && KeyAt(i + 1).time <= time.Get()))
        return false;
    KFCurveKeyRecord record;
    record.SetTime(time);
    record.SetValue(value);
    record.SetFlags(0x208);
    record.SetDataWord(0, tension);
    record.SetDataWord(1, continuity);
    record.SetDataWord(2, bias);
    record.SetDataWord(3, 0.0f);
    return SetKey(i, record);
}

int KFCurve::GetSelectedKeyCount() const
{
    int selected = 0;
    for (int i = 0; i < mKeyCount; ++i)
        selected += (KeyAt(i).attr->flags & 0x10000) ? 1 : 0;
    return selected;
}

void KFCurve::SelectAllKeys()
{
    BeginModify();
    for (int i = 0; i < mKeyCount; ++i) {
        const int32_t flags = KeyAt(i).attr->flags;
        // Sets the selection bit and clears 0x60000. Attributes are made unique only when this
        // changes something, so keys already in that state go on sharing theirs.
        const int32_t updated = (flags | 0x10000) & ~0x60000;
        if (updated != flags)
            UniqueAttr(i)->flags = updated;
    }
    NotifyChange(eKFCurveChangeSelection, -1);
    EndModify();
}

void KFCurve::UnselectAllKeys()
{
    BeginModify();
    for (int i = 0; i < mKeyCount; ++i) {
        // Clears the selection bit together with 0x60000, but only on selected keys, and notifies
        // for each of them instead of once for the whole curve.
        if (KeyAt(i).attr->flags & 0x10000)
            SetKeyFlagBits(i, 0, 0x70000, eKFCurveChangeSelection);
    }
    EndModify();
}

void KFCurve::HideAllTangents()
{
    BeginModify();
    for (int i = 0; i < mKeyCount; ++i) {
        // The test comes first so that UniqueAttr does not split a shared attribute that has
        // neither bit set.
        if (KeyAt(i).attr->flags & 0x300000)
            UniqueAttr(i)->flags &= ~0x300000;
    }
    NotifyChange(eKFCurveChangeSelection, -1);
    EndModify();
}

// Opens no bracket and checks no index: callers do both. With value 3 and offset 10 the result is
// 13, or 7 when negated.
void KFCurve::OffsetKeyValue(int index, float offset, bool negate)
{
    KeyAt(index).value = negate ? offset - KeyAt(index).value : KeyAt(index).value + offset;
    NotifyChange(eKFCurveChangeKeyValue, index);
    if (negate) {
        // Negating the values turns the curve upside down, so the slopes in the first two data
        // words change sign with it.
        SetKeyDataFloat(index, 0, -KeyAt(index).attr->data[0]);
        SetKeyDataFloat(index, 1, -KeyAt(index).attr->data[1]);
    }
}

void KFCurve::ReplaceRange(const KFCurve& source, VykTime start, VykTime stop, bool useKeyTimes, bool fillWhenEmpty,
                           VykTime timeOffset)
{
    // A default RangeValues means that the source's key values are taken over as they are.
    ReplaceRangeWith(source, start, stop, useKeyTimes, fillWhenEmpty, timeOffset, RangeValues());
}

void KFCurve::ReplaceRangeScaled(const KFCurve& source, VykTime start, VykTime stop, float scaleStart, float scaleEnd,
                                 bool useKeyTimes, bool fillWhenEmpty, VykTime timeOffset)
{
    // The factor runs linearly from scaleStart at the range start to scaleEnd at its end.
    RangeValues how;
    how.scaled = true;
    how.scaleStart = scaleStart;
    how.scaleEnd = scaleEnd;
    ReplaceRangeWith(source, start, stop, useKeyTimes, fillWhenEmpty, timeOffset, how);
}

void KFCurve::ReplaceRangeOffset(const KFCurve& source, VykTime start, VykTime stop, float valueOffset,
                                 float afterOffset, bool negateInside, bool negateAfter, bool useKeyTimes,
                                 bool fillWhenEmpty, VykTime timeOffset)
{
    // valueOffset applies to the keys brought in, afterOffset to this curve's keys behind them,
    // each with its own choice of negation.
    RangeValues how;
    how.offset = true;
    how.valueOffset = valueOffset;
    how.afterOffset = afterOffset;
    how.negateInside = negateInside;
    how.negateAfter = negateAfter;
    ReplaceRangeWith(source, start, stop, useKeyTimes, fillWhenEmpty, timeOffset, how);
}

// Does the work for the three variants: finds the source range, notes the slopes at its borders,
// clears the destination range, adds the source keys, and then joins the borders or fills the gap.
// The order matters, as the removal destroys the slopes.
void KFCurve::ReplaceRangeWith(const KFCurve& source, VykTime start, VykTime stop, bool useKeyTimes,
                               bool fillWhenEmpty, VykTime timeOffset, const RangeValues& how)
{
    using namespace kfcurve_edit_detail;
    if ((source.mKeyCount == 0 && mKeyCount == 0) || &source == this)
        return;
    BeginModify();
    const bool openStart = start.Get() <= kOpenStart;
    const bool openStop = stop.Get() == INT64_MAX;
    KFCurve& from = const_cast<KFCurve&>(source);
    int first = -1, last = -1;
    if (source.mKeyCount > 0) {
        if (openStart)
            start = source.KeyAt(0).time;
        if (openStop)
            stop = source.KeyAt(source.mKeyCount - 1).time;
        int hint = 0;
        const double h = from.FindKey(start, &hint);
        // A start beyond the last source key gives -1, which stands for no keys; the same mark is
        // set further down when the range falls between two keys.
        first = h >= source.mKeyCount - 0.5 ? -1 : std::max(0, int(std::ceil(h)));
        last = std::clamp(int(std::floor(from.FindKey(stop, &hint))), -1, source.mKeyCount - 1);
        // Without useKeyTimes the range shrinks to the keys found: for source keys at 10, 20 and
        // 30, the range 5 to 25 becomes 10 to 20. With it, 5 to 25 is cleared in full.
        if (first >= 0 && last >= first && !useKeyTimes) {
            start = source.KeyAt(first).time;
            stop = source.KeyAt(last).time;
        }
        if (last < first)
            first = -1;
    }
    const int64_t dstStart = AddTicks(start.Get(), timeOffset.Get());
    const int64_t dstEnd = AddTicks(stop.Get(), timeOffset.Get());
    const float startSlope = EvaluateLeftDerivative(dstStart);
    float endSlope = 0.0f;
    if (mKeyCount >= 2) {
        const double f = FindKey(dstEnd);
        // On a key its right slope counts, since the curve goes on from there; between keys the
        // slope at that point is used. An end before the first key keeps 0.
        if (f == std::floor(f) && f >= 0)
            endSlope = GetRightDerivative(int(f));
        else if (f >= 0)
            endSlope = EvaluateLeftDerivative(dstEnd);
    }
    if (mKeyCount > 0)
        RemoveKeysInTimeRange(how.scaled ? dstStart : AddTicks(dstStart, -1), AddTicks(dstEnd, 1), false);
    if (first >= 0) {
        int firstAdded = -1, lastAdded = -1;
        const double span = double(uint64_t(stop.Get()) - uint64_t(start.Get()));
        for (int j = first; j <= last; ++j) {
            const int64_t time = source.KeyAt(j).time;
            if (time < start.Get() || time > stop.Get())
                continue;
            const int index = AddKeyFrom(AddTicks(time, timeOffset.Get()), source, j);
            if (how.scaled) {
                // Runs from 0 to 1 across the range. With scales 1 and 3, a key halfway is
                // multiplied by 2; a range of no length uses scaleStart.
                const double u = span > 0.0 ? double(uint64_t(time) - uint64_t(start.Get())) / span : 0.0;
                KeyAt(index).value *= float((1 - u) * how.scaleStart + u * how.scaleEnd);
                NotifyChange(eKFCurveChangeKeyValue, index);
            } else if (how.offset && std::fabs(how.valueOffset) > 1e-6f) {
                OffsetKeyValue(index, how.valueOffset, how.negateInside);
            }
            firstAdded = firstAdded < 0 ? index : std::min(firstAdded, index);
            lastAdded = std::max(lastAdded, index);
        }
        // The first new key enters with the slope this curve had there, so the part before it
        // joins smoothly. An open start has no such border.
        if (!openStart && firstAdded >= 0) {
            const int k = KeyAt(firstAdded).time < dstStart && firstAdded + 1 < mKeyCount ? firstAdded + 1 : firstAdded;
            const int32_t flags = KeyAt(k).attr->flags;
            if (IsUser(flags) || IsAuto(flags))
                SetLeftDerivative(k, startSlope);
        }
        if (!openStop && lastAdded >= 0) {
            const int32_t flags = KeyAt(lastAdded).attr->flags;
            if (IsUser(flags) || IsAuto(flags))
                SetRightDerivative(lastAdded, endSlope);
        }
        if (how.offset && std::fabs(how.afterOffset) > 1e-6f) {
            // Only keys behind the last one added are shifted, which carries the rest of the curve
            // along with the replaced part.
            for (int i = lastAdded + 1; i < mKeyCount; ++i)
                OffsetKeyValue(i, how.afterOffset, how.negateAfter);
        }
    } else if (fillWhenEmpty) {
        // A flat step at the source's default value between the range ends.
        const int64_t times[] = {AddTicks(dstStart, -1), AddTicks(dstEnd, 1)};
        // The outer keys, one tick outside the range, hold this curve's own values. They are set
        // before the inner ones, which would otherwise change what Evaluate returns here.
        for (int64_t t : times) {
            SetEvaluationCache(t, Evaluate(t));
            InsertKeyAtCache(nullptr, 8, 0x400, 0, false, t);
        }
        for (int64_t t : {dstStart, dstEnd})
            AddKey(t, EngineRecord(source.mDefaultValue, 8, 0x400));
        // Zero slopes on all four keys keep the step from overshooting; a time without a key is
        // passed over.
        for (int64_t t : {times[0], dstStart, dstEnd, times[1]}) {
            const double f = FindKey(t);
            if (f < 0 || f != std::floor(f))
                continue;
            SetKeyDataFloat(int(f), 0, 0.0f);
            SetKeyDataFloat(int(f), 1, 0.0f);
        }
    }
    InvalidateEvaluationCache();
    EndModify();
}

// Adds the source's keys shifted so that its first key falls on startTime, with leftInfo as that
// key's left tangent. An empty source or the curve itself changes nothing.
void KFCurve::AppendCurve(const KFCurve& source, VykTime startTime, const KFCurveTangentInfo& leftInfo)
{
    if (source.mKeyCount == 0 || &source == this)
        return;
    const int64_t offset = (startTime - VykTime(source.KeyAt(0).time)).Get();
    KFCurve& from = const_cast<KFCurve&>(source);
    BeginModify();
    // Decides between inserting and appending. With a last key at 100, a start time of 80 means
    // keys are inserted among the present ones, while 120 lets them go at the end.
    if (mKeyCount > 0 && KeyAt(mKeyCount - 1).time >= kfcurve_edit_detail::AddTicks(source.KeyAt(0).time, offset)) {
        ReserveStorage(mKeyCount + source.mKeyCount, false);
        for (int k = 0; k < source.mKeyCount; ++k) {
            const int index = AddKeyFrom(kfcurve_edit_detail::AddTicks(source.KeyAt(k).time, offset), source, k);
            if (index > 0 && index + 1 < mKeyCount) {
                // The split segment keeps its far end.
                SetKeyDataFloat(index, 1, KeyAt(index - 1).attr->data[1]);
                SetKeyWeightedFlags(index, KeyAt(index - 1).attr->flags, 0x02000000);
                // Weights are stored as counts of 1/9999 and SetKeyData is given a fraction here,
                // so 3333 is passed on as about 0.3333.
                SetKeyData(index, 3, GetWordHalf(KeyAt(index - 1).attr->data[2], 1) / 9999.0f);
            }
            SetLeftTangentInfo(index, k == 0 ? leftInfo : from.GetLeftTangentInfo(k));
        }
    } else {
        bool firstAppended = true;
        for (int k = 0; k < source.mKeyCount; ++k) {
            const int64_t time = kfcurve_edit_detail::AddTicks(source.KeyAt(k).time, offset);
            // Times not after the last key would break the order.
            if (mKeyCount > 0 && time <= KeyAt(mKeyCount - 1).time)
                continue;
            const int index = AppendKeyFrom(time, source, k);
            // Goes to the first key really appended, which is not the source's first when earlier
            // ones were skipped.
            if (firstAppended)
                SetLeftTangentInfo(index, leftInfo);
            firstAppended = false;
        }
    }
    EndModify();
    InvalidateEvaluationCache();
}

void KFCurve::AppendCurve(const KFCurve& source, VykTime startTime, float leftDerivative, float leftWeight,
                          float leftVelocity, float leftAuto, bool leftWeighted, bool leftHasVelocity)
{
    // Packs the separate values into a tangent info for the overload above, which does all the
    // work and opens the bracket.
    KFCurveTangentInfo info;
    info.derivative = leftDerivative;
    info.weight = leftWeight;
    info.velocity = leftVelocity;
    info.autoBias = leftAuto;
    info.weighted = leftWeighted;
    info.hasVelocity = leftHasVelocity;
    AppendCurve(source, startTime, info);
}
