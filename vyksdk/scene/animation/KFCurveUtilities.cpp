// Key-curve utilities: the engine's key setters shared with the curve
// objects, comparison, kind surveys, interpolation conversion, resampling,
// splicing and lead times.
#include "vyksdk/scene/animation/KFCurveUtilities.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/foundation/VykStatus.h"

#include <algorithm>
#include <cmath>

namespace kfcurve_utilities_detail {

constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52
constexpr int32_t kInterpolationBits = 0xe;
// The tangent mode proper is the 0xf00 part, which the code below also compares on its own; the
// 0x7000 part travels with it when keys are written.
constexpr int32_t kTangentBits = 0x7f00;
constexpr int32_t kWeightedBits = 0x3000000;
constexpr int32_t kVelocityBits = 0x30000000;
constexpr int32_t kVisibilityBits = 0x300000;

// What the calling thread's last survey of key flags found.
constinit thread_local int32_t gMixedFlag = 5;

// Written as a negated <= so that a NaN on either side counts as a difference; a plain > would
// call it equal. The tolerance is absolute, not scaled to the operands.
bool Differ(double a, double b) { return !(std::fabs(a - b) <= kEpsilon); }

bool IsUserMode(int32_t flags)
{
    // 0x400 is the user mode and 0xc00 the same with the 0x800 break bit. Both carry explicit
    // slopes in the key's data, which is why splicing, comparing and resampling treat them apart.
    const int32_t mode = flags & 0xf00;
    return mode == 0x400 || mode == 0xc00;
}

// The attribute of a generated key: the kind, flat slopes, weights of one
// third, no velocity.
KFCurveKeyRecord GeneratedKey(float value, int32_t interpolation, int32_t tangentMode)
{
    KFCurveKeyRecord key;
    int32_t flags = (interpolation & kInterpolationBits) | (tangentMode & kTangentBits);
    // This tests for the automatic bit rather than one mode value, so a mode that combines it with
    // other bits gets the flag too.
    if ((interpolation & kInterpolationBits) == eVykKeyCubic && (tangentMode & eVykKeyTangentAuto))
        flags |= eVykKeyGenericTimeIndependent;
    key.SetFlags(uint32_t(flags));
    key.SetValue(value);
    return key;
}

// The kind a kind-keeping resample gives a key at time: that of the source
// key at or before it, TCB becoming automatic; cubic automatic outside the keys.
void KindAt(KFCurve& source, VykTime time, int32_t& interpolation, int32_t& tangentMode)
{
    const double f = source.FindKey(time);
    // FindKey gives a fractional index, so 2.4 lies between keys 2 and 3 and floors to key 2. An
    // empty curve ends here as well, because the upper bound is then -1.
    if (f < 0.0 || f > source.GetKeyCount() - 1) {
        interpolation = eVykKeyCubic;
        tangentMode = eVykKeyTangentAuto;
        return;
    }
    const int32_t flags = source.GetKeyFlags(int(std::floor(f)));
    interpolation = flags & kInterpolationBits;
    tangentMode = flags & kTangentBits;
    // Only the 0xf00 mode is replaced; the other tangent bits of the source key are kept.
    if ((tangentMode & 0xf00) == eVykKeyTangentTcb)
        tangentMode = (tangentMode & ~0xf00) | eVykKeyTangentAuto;
}

// Collects the union of the masked flags, so bits may hold several kinds at once: keys with 0x2
// and 0x8 give 0xa. True means only that there were keys, not that they agree.
bool Survey(int& bits, const KFCurve& curve, VykStatus* status, int32_t mask, bool everyChange)
{
    bits = 0;
    if (curve.GetKeyCount() == 0) {
        if (status)
            status->SetCodeMessage(1, "%s", "No keys");
        gMixedFlag = 0;
        return false;
    }
    bits = curve.GetKeyFlags(0) & mask;
    bool mixed = false;
    for (int i = 1; i < curve.GetKeyCount(); ++i) {
        // The comparison is with the union so far, not with the previous key. The first differing
        // key is still caught, because until then the union equals key 0's flags.
        const int own = curve.GetKeyFlags(i) & mask;
        if (own != bits && (everyChange || !mixed)) {
            gMixedFlag = 1;
            mixed = true;
        }
        bits |= own;
    }
    return true;
}

// Sample i of a span: at or before its stop, though i * period alone may
// exceed the time range (a span from below 0 to above it).
VykTime SampleTime(VykTime start, int64_t i, VykTime period)
{
    // The narrowing is lossless only for an i below the count KFCurveSampleCount gave for the same
    // start and period.
    return VykTime(int64_t(__int128(start.Get()) + __int128(i) * period.Get()));
}

} // namespace kfcurve_utilities_detail

// ---- Key setters ----

int16_t KFCurve::WeightToStored(float weight)
{
    // NaN is replaced before the clamp, which would let it through to an integer conversion with
    // no defined result.
    const float clamped = std::clamp(std::isnan(weight) ? 0.0f : weight, float(1.0 / 9999.0), 0.99f);
    // Weights are stored in units of 1/9999, so one third becomes 3333 and the upper limit 0.99
    // becomes 9899. Truncation could turn the smallest weight into 0, hence the floor of 1.
    return int16_t(std::max(int(clamped * 9999.0f), 1));
}

// Overwrites an existing key, or appends when index equals the key count. An index that would
// leave a gap is refused with -1, as is a negative one. Callers that fill a curve in order can
// therefore use this for each new key.
int KFCurve::WriteKeyTimeAndValue(int index, VykTime time, float value)
{
    if (index < 0)
        return -1;
    if (index < mKeyCount) {
        BeginModify();
        SetKeyTimeRaw(index, time);
        SetKeyValueRaw(index, value);
        EndModify();
        return index;
    }
    if (index > mKeyCount)
        return -1;
    const int appended = AppendKeyFast(time, value);
    // A failed append is returned as a negative index without announcing a key that does not
    // exist.
    if (appended >= 0)
        NotifyChange(eKFCurveChangeKeyAdded, appended);
    return appended;
}

// Writes time and value first, because the attribute can only be set on a key that exists, then
// replaces the whole attribute. Slopes, weights and velocities describe the segment to the right
// of the key, so the left side of the next key is stored here too.
void KFCurve::SetKeyFields(int index, VykTime time, float value, int32_t interpolation, int32_t tangentMode,
                           float rightSlope, float nextLeftSlope, int32_t weightedMode, float rightWeight,
                           float nextLeftWeight, float rightVelocity, float nextLeftVelocity)
{
    using namespace kfcurve_utilities_detail;
    if (WriteKeyTimeAndValue(index, time, value) < 0)
        return;
    const KFCurveKeyAttr* attr = GetKeyAttribute(index);
    int32_t flags = attr ? attr->flags : 0;
    // Velocity bits are dropped only when the key turns cubic; a key that already was cubic keeps
    // them. The weighted bits are replaced further down in either case.
    if ((flags & kInterpolationBits) != eVykKeyCubic && interpolation == eVykKeyCubic)
        flags &= ~(kWeightedBits | kVelocityBits);
    flags = (flags & ~kInterpolationBits) | (interpolation & kInterpolationBits);
    if ((flags & eVykKeyCubic) && (tangentMode & eVykKeyTangentAuto))
        tangentMode |= eVykKeyGenericTimeIndependent;
    // These fields are cleared before the new bits are merged in, otherwise old and new modes
    // would be ORed together. Visibility bits are cleared and not set again.
    flags &= ~(kTangentBits | kVisibilityBits | kWeightedBits);
    flags |= (tangentMode & kTangentBits) | (weightedMode & kWeightedBits);
    KFCurveKeyRecord record;
    record.SetFlags(uint32_t(flags));
    // Words 0 and 1 hold the slopes as floats. Words 2 and 3 each pack two int16 halves, weights
    // and velocities, with the right side in half 0 and the next left side in half 1.
    float words[4] = {rightSlope, nextLeftSlope, 0.0f, 0.0f};
    SetWordHalf(words[2], 0, WeightToStored(rightWeight));
    SetWordHalf(words[2], 1, WeightToStored(nextLeftWeight));
    // Velocities beyond the int16 range saturate.
    SetWordHalf(words[3], 0, VykDefaultKeyImplementation::ScaleToStored(rightVelocity));
    SetWordHalf(words[3], 1, VykDefaultKeyImplementation::ScaleToStored(nextLeftVelocity));
    for (int w = 0; w < 4; ++w)
        record.SetDataWord(w, words[w]);
    SetKeyAttribute(index, record, eKFCurveChangeKeyReplaced);
}

void KFCurve::SetKeyConstantMode(int index, int32_t mode)
{
    const KFCurveKeyAttr* attr = GetKeyAttribute(index);
    // An unchanged mode returns before anything is written, so no attribute change is raised for
    // it.
    if (!attr || (attr->flags & int32_t(eVykKeyConstantNext)) == mode)
        return;
    SetKeyFlagBits(index, mode, eVykKeyConstantNext, eKFCurveChangeKeyAttribute);
}

// Changes the kind of one key while keeping its time and value. The attribute is rebuilt as a new
// record, so all four data words are read first and carried over.
void KFCurve::SetKeyInterpolation(int index, int32_t interpolation)
{
    using namespace kfcurve_utilities_detail;
    const KFCurveKeyAttr* attr = GetKeyAttribute(index);
    if (!attr || (attr->flags & kInterpolationBits) == interpolation)
        return;
    int32_t flags = attr->flags;
    float words[4] = {attr->data[0], attr->data[1], attr->data[2], attr->data[3]};
    // A key turning cubic keeps its slope words but starts with default weights and zero
    // velocities, with the matching flag bits cleared to agree.
    if ((flags & kInterpolationBits) != eVykKeyCubic && interpolation == eVykKeyCubic) {
        flags &= ~(kWeightedBits | kVelocityBits);
        words[2] = DefaultWeights();
        words[3] = 0.0f;
    }
    flags = (flags & ~kInterpolationBits) | (interpolation & kInterpolationBits);
    KFCurveKeyRecord record;
    record.SetFlags(uint32_t(flags));
    for (int w = 0; w < 4; ++w)
        record.SetDataWord(w, words[w]);
    SetKeyAttribute(index, record, eKFCurveChangeKeyAttribute);
}

// ---- Comparison and splicing ----

bool KFCurve::IsEqual(const KFCurve& other) const
{
    using namespace kfcurve_utilities_detail;
    return !Differ(mDefaultValue, other.mDefaultValue) && HasSameKeys(other);
}

// Compares key by key and only looks at what shapes the curve for the given kind. Key order
// matters, and the default value is left to IsEqual.
bool KFCurve::HasSameKeys(const KFCurve& other) const
{
    using namespace kfcurve_utilities_detail;
    if (mKeyCount != other.mKeyCount)
        return false;
    for (int i = 0; i < mKeyCount; ++i) {
        const int32_t a = GetKeyFlags(i), b = other.GetKeyFlags(i);
        if (Differ(GetKeyTime(i).GetSecondDouble(), other.GetKeyTime(i).GetSecondDouble()) ||
            Differ(GetKeyValue(i), other.GetKeyValue(i)) || (a & kInterpolationBits) != (b & kInterpolationBits))
            return false;
        // For keys that are not cubic, tangent flags and data words are ignored, so leftovers in
        // them do not make two curves unequal.
        if ((a & kInterpolationBits) != eVykKeyCubic)
            continue;
        if ((a & 0xf00) != (b & 0xf00))
            return false;
        // TCB keys compare three parameters and user keys two slopes, while automatic keys compare
        // no words. Weights and velocities are not compared for user keys.
        const int words = (a & 0xf00) == eVykKeyTangentTcb ? 3 : IsUserMode(a) ? 2 : 0;
        for (int w = 0; w < words; ++w) {
            if (Differ(GetKeyDataWord(i, w), other.GetKeyDataWord(i, w)))
                return false;
        }
    }
    return true;
}

// Builds this curve with the time range of insert replaced by insert's keys: own keys before it,
// all inserted keys, own keys after it. When one curve is empty, or insert covers all own keys,
// the result is a plain copy. If both are empty, destination is left as it is.
void KFCurve::Splice(KFCurve& insert, KFCurve& destination)
{
    using namespace kfcurve_utilities_detail;
    if (mKeyCount == 0) {
        if (insert.mKeyCount > 0 && &destination != &insert)
            destination.CopyFrom(insert, true);
        return;
    }
    if (insert.mKeyCount == 0) {
        if (&destination != this)
            destination.CopyFrom(*this, true);
        return;
    }
    const VykTime a = insert.GetKeyTime(0), c = insert.GetKeyTime(insert.mKeyCount - 1);
    if (GetKeyTime(0).Get() >= a.Get() && GetKeyTime(mKeyCount - 1).Get() <= c.Get()) {
        if (&destination != &insert)
            destination.CopyFrom(insert, true);
        return;
    }
    // e is the number of own keys kept in front and g the last one replaced. With own keys at 0,
    // 10, 20, 30 and insert from 12 to 18, e is 2 and g is 1, so the tail starts at key 2. An own
    // key exactly on either end of the insert gives way to it.
    const int e = int(std::ceil(FindKey(a)));
    const int g = int(std::floor(FindKey(c)));
    // Built apart when the destination is one of the two curves.
    KFCurve* built = &destination == this || &destination == &insert ? Create() : &destination;
    built->ClearKeys();
    built->ReserveKeys(e + insert.mKeyCount + std::max(0, mKeyCount - g - 1));
    built->BeginModify();
    for (int i = 0; i < e; ++i)
        built->AppendKeyFrom(GetKeyTime(i), *this, i);
    for (int i = 0; i < insert.mKeyCount; ++i)
        built->AppendKeyFrom(insert.GetKeyTime(i), insert, i);
    for (int i = std::max(g + 1, 0); i < mKeyCount; ++i)
        built->AppendKeyFrom(GetKeyTime(i), *this, i);
    // Seams: user tangents keep pointing along the base curve.
    if (e > 0 && e < mKeyCount && (GetKeyFlags(e - 1) & kInterpolationBits) == eVykKeyCubic &&
        IsUserMode(GetKeyFlags(e - 1)))
        built->SetKeyData(e - 1, 1, EvaluateRightDerivative(a));
    // The left slope of own key g + 1 was stored in key g, which is gone. The last inserted key
    // now precedes it, so it must become cubic and take over that slope word. With e = 2 and three
    // inserted keys it sits at index 4.
    if (g >= 0 && g < mKeyCount - 1 && (GetKeyFlags(g) & kInterpolationBits) == eVykKeyCubic &&
        IsUserMode(GetKeyFlags(g))) {
        const int last = e + insert.mKeyCount - 1;
        built->SetKeyInterpolation(last, eVykKeyCubic);
        built->SetKeyFlagBits(last, 0xc00, 0x7300, eKFCurveChangeKeyAttribute);
        built->SetKeyData(last, 0, EvaluateLeftDerivative(c));
        built->SetKeyData(last, 1, GetKeyDataWord(g, 1));
    }
    built->EndModify();
    // Only now may the destination change, since the derivatives above were still evaluated on
    // this curve. The curve built apart belongs to this function and is destroyed after the copy.
    if (built != &destination) {
        destination.CopyFrom(*built, true);
        Destroy(built);
    }
}

// ---- Resampling ----

int64_t KFCurveSampleCount(VykTime start, VykTime stop, VykTime period, bool addLastKey)
{
    // Gives the number of keys a resample makes, or -1 for an empty or reversed span, a period
    // below 1, or more samples than a curve may hold. For a span of 10 and period 3 that is 4 (at
    // 0, 3, 6, 9), or 5 with the last key at 10.
    if (stop.Get() <= start.Get() || period.Get() < 1)
        return -1;
    // The distance between two int64 times can exceed int64, so it is taken in 128 bits.
    const __int128 span = __int128(stop.Get()) - start.Get();
    __int128 count = span / period.Get() + 1;
    if (addLastKey && span % period.Get() != 0)
        ++count;
    return count > KFCurve::kMaxSampleCount ? -1 : int64_t(count);
}

void KFCurveResample(KFCurve& source, KFCurve& destination, VykTime start, VykTime stop, VykTime period,
                     int interpolation, int tangentMode, bool addLastKey)
{
    using namespace kfcurve_utilities_detail;
    const int64_t total = KFCurveSampleCount(start, stop, period, addLastKey);
    if (total < 0)
        return;
    // The two counts differ only if stop falls between samples; when stop is itself a sample, no
    // second key is made for it.
    const int64_t regular = KFCurveSampleCount(start, stop, period, false);
    // Destination is emptied before the source is evaluated, so the two must be different curves.
    destination.ClearKeys();
    destination.ReserveKeys(int(total));
    destination.BeginModify();
    int hint = 0;
    for (int64_t i = 0; i < regular; ++i) {
        const VykTime t = SampleTime(start, i, period);
        destination.AddKey(t, GeneratedKey(source.Evaluate(t, &hint), interpolation, tangentMode));
    }
    if (total > regular)
        destination.SetKeyFields(int(regular), stop, source.Evaluate(stop, &hint), interpolation, tangentMode, 0.0f,
                                 0.0f, 0, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
    destination.EndModify();
}

// Samples like KFCurveResample, but asks KindAt for the kind of each key. Since i equals the
// number of keys written so far, SetKeyFields appends each time.
void KFCurve::ResampleKeepingKinds(KFCurve& destination, VykTime start, VykTime stop, VykTime period,
                                   bool addLastKey)
{
    using namespace kfcurve_utilities_detail;
    const int64_t total = KFCurveSampleCount(start, stop, period, addLastKey);
    if (total < 0 || &destination == this)
        return;
    const int64_t regular = KFCurveSampleCount(start, stop, period, false);
    destination.ClearKeys();
    destination.ReserveKeys(int(total));
    destination.BeginModify();
    for (int64_t i = 0; i < total; ++i) {
        const VykTime t = i < regular ? SampleTime(start, i, period) : stop;
        int32_t interpolation = 0, tangentMode = 0;
        KindAt(*this, t, interpolation, tangentMode);
        destination.SetKeyFields(int(i), t, Evaluate(t), interpolation, tangentMode, 0.0f, 0.0f, 0, 1.0f / 3.0f,
                                 1.0f / 3.0f, 0.0f, 0.0f);
        // SetKeyFields wrote flat slopes, which would bend the curve at user keys. The source's
        // own slopes are put in once the key exists.
        if (interpolation == eVykKeyCubic && IsUserMode(tangentMode)) {
            destination.SetRightDerivative(int(i), EvaluateRightDerivative(t));
            destination.SetLeftDerivative(int(i), EvaluateLeftDerivative(t));
        }
    }
    destination.EndModify();
}

// Settles the span of an in-place resample. Open ends in start and stop are replaced by the first
// and last key time, or by 0 and start for a curve without keys, and first receives the time of
// the first sample. Start and stop may be changed even when the result is false.
bool KFCurveResampleSpan(const KFCurve& curve, VykTime period, VykTime& start, VykTime& stop, bool alignToPeriod,
                         VykTime& first)
{
    if (start.Get() >= stop.Get() || period.Get() < 1)
        return false;
    const int count = curve.GetKeyCount();
    if (start.Get() <= KFCurve::kOpenStart)
        start = count > 0 ? curve.GetKeyTime(0) : VykTime(0);
    if (stop.Get() == INT64_MAX)
        stop = count > 0 ? curve.GetKeyTime(count - 1) : start;
    // The next multiple may lie past the last time: then it is past stop too.
    __int128 aligned = start.Get();
    // With period 10 a start of 25 moves up to 30. Starts below one full period stay put, so 5 and
    // -25 are used as they are.
    if (alignToPeriod && start.Get() % period.Get() != 0 && start.Get() / period.Get() > 0)
        aligned = (__int128(start.Get() / period.Get()) + 1) * period.Get();
    if (aligned >= stop.Get())
        return false;
    first = VykTime(int64_t(aligned));
    return true;
}

void KFCurveResampleInPlace(KFCurve& curve, VykTime period, VykTime start, VykTime stop, bool alignToPeriod)
{
    VykTime first;
    if (!KFCurveResampleSpan(curve, period, start, stop, alignToPeriod, first))
        return;
    const int64_t samples = KFCurveSampleCount(first, stop, period, false);
    if (samples < 0)
        return;
    // Samples go into a separate curve because the original must stay intact until the last one is
    // evaluated.
    KFCurve* temporary = KFCurve::Create();
    temporary->ReserveKeys(int(samples));
    int hint = 0;
    for (int64_t i = 0; i < samples; ++i) {
        const VykTime t = kfcurve_utilities_detail::SampleTime(first, i, period);
        temporary->AppendKeyFast(t, curve.Evaluate(t, &hint));
    }
    // The range begins at start, not at first, so it also takes in the stretch before the first
    // aligned sample.
    curve.ReplaceRange(*temporary, start, stop, true, true, VykTime(0));
    KFCurve::Destroy(temporary);
}

// Starts from a full copy of source and rewrites only the keys whose kind or tangent mode has to
// change. With a step below 1 that copy is the result; when both are the same curve, nothing
// happens.
KFCurve& KFCurveConvertInterpolation(KFCurve& source, KFCurve& destination, int interpolation, int tangentMode,
                                     VykTime step)
{
    using namespace kfcurve_utilities_detail;
    if (&destination != &source)
        destination.CopyFrom(source, true);
    const int count = source.GetKeyCount();
    if (step.Get() < 1 || &destination == &source)
        return destination;

    // What each key becomes: itself, one converted key, or samples every step.
    enum class Way { Keep, Convert, Sample };
    auto wayOf = [&](int k) {
        const int32_t flags = source.GetKeyFlags(k);
        const int32_t own = flags & kInterpolationBits;
        if (own != interpolation)
            return Way::Sample;
        // Tangent modes matter only between cubic keys, so matching constant or linear keys are
        // kept whatever their tangent bits.
        if (interpolation != eVykKeyCubic || (flags & kTangentBits) == (tangentMode & kTangentBits))
            return Way::Keep;
        const int32_t mode = flags & 0xf00;
        const bool toUser = (tangentMode & 0xf00) == 0x400 && (mode == 0x100 || mode == 0x900);
        // A single key can take over the slopes when going from automatic to user, or from
        // automatic or unbroken user to user break. Other changes, such as from TCB (0x200) or
        // from 0xc00 to 0x400, are sampled.
        const bool toUserBreak = (tangentMode & 0xf00) == 0xc00 && (mode == 0x100 || mode == 0x400 || mode == 0x900);
        return toUser || toUserBreak ? Way::Convert : Way::Sample;
    };
    // Samples are counted first: more than a curve holds leaves the plain copy.
    int64_t samples = 0;
    for (int k = 0; k < count; ++k) {
        if (wayOf(k) != Way::Sample)
            continue;
        // The last key has no segment after it and counts as one sample. The count may be one
        // above what is written: keys at 0 and 8 with step 4 count 3, but the loop below writes 0
        // and 4. Two keys at the same time give -1 and leave the copy.
        const int64_t n = k + 1 < count ? KFCurveSampleCount(source.GetKeyTime(k), source.GetKeyTime(k + 1), step, false) : 1;
        if (n < 0)
            return destination;
        samples += n;
        if (samples > KFCurve::kMaxSampleCount)
            return destination;
    }

    destination.BeginModify();
    int hint = 0;
    for (int k = 0; k < count; ++k) {
        // Times and kinds are read from source throughout, because added samples shift the indices
        // in destination.
        const int64_t t = source.GetKeyTime(k).Get();
        const int64_t next = k + 1 < count ? source.GetKeyTime(k + 1).Get() : t;
        switch (wayOf(k)) {
        case Way::Keep:
            break;
        case Way::Convert: {
            KFCurveKeyRecord key;
            key.SetFlags(uint32_t(eVykKeyCubic | (tangentMode & kTangentBits)));
            key.SetValue(source.GetKeyValue(k));
            key.SetDataWord(0, source.GetRightDerivative(k));
            // Word 1 holds the left slope of the following key, which the last key does not have.
            key.SetDataWord(1, k + 1 < count ? source.GetLeftDerivative(k + 1) : 0.0f);
            destination.AddKey(VykTime(t), key);
            break;
        }
        case Way::Sample:
            // The u == t test lets the last key through, where next equals t and u < next would be
            // false from the start.
            for (int64_t u = t; u == t || u < next; u += step.Get()) {
                destination.AddKey(VykTime(u),
                                   GeneratedKey(source.Evaluate(VykTime(u), &hint), interpolation, tangentMode));
                // Keys of both signs may lie further apart than a time goes.
                if (__int128(next) - u <= step.Get())
                    break;
            }
            break;
        }
    }
    destination.EndModify();
    return destination;
}

// ---- Surveys ----

bool KFCurveGetInterpolation(int& bits, const KFCurve& curve, VykStatus* status)
{
    return kfcurve_utilities_detail::Survey(bits, curve, status, 0xe, true);
}

bool KFCurveGetTangentMode(int& bits, const KFCurve& curve, VykStatus* status)
{
    return kfcurve_utilities_detail::Survey(bits, curve, status, 0xf00, false);
}

// Belongs to the thread that ran the survey, so it must be read on that same thread.
int32_t KFCurveGetMixedFlag() { return kfcurve_utilities_detail::gMixedFlag; }

// Sorts keys into counters that are reset first. Cubic keys with a tangent mode not listed here go
// uncounted, so the sum can be lower than the number of keys.
bool KFCurveCountKeyKinds(const KFCurve& curve, KFCurveKeyKindCounts& counts)
{
    counts = KFCurveKeyKindCounts();
    for (int i = 0; i < curve.GetKeyCount(); ++i) {
        const int32_t flags = curve.GetKeyFlags(i);
        switch (flags & 0xe) {
        case eVykKeyConstant:
            ++counts.constant;
            break;
        case eVykKeyLinear:
            ++counts.linear;
            break;
        case eVykKeyCubic:
            switch (flags & 0xf00) {
            case 0x100:
                ++counts.cubicAuto;
                break;
            case 0x900:
                ++counts.cubicAutoBreak;
                break;
            case 0x400:
                ++counts.cubicUser;
                break;
            case 0xc00:
                ++counts.cubicUserBreak;
                break;
            case 0x200:
                ++counts.cubicTcb;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// Applies the kind to the whole subtree, children before the node's own curve. A node without a
// curve still passes the change on to its children.
KFCurveNode& KFCurveNodeSetInterpolation(int interpolation, int tangentMode, KFCurveNode& node)
{
    for (int i = 0; i < node.GetCount(); ++i)
        KFCurveNodeSetInterpolation(interpolation, tangentMode, *node.Get(i));
    KFCurve* curve = node.GetCurve();
    if (!curve)
        return node;
    int32_t tangent = tangentMode & 0x7f00;
    for (int i = 0; i < curve->GetKeyCount(); ++i) {
        curve->SetKeyInterpolation(i, interpolation);
        const int32_t bits = interpolation == eVykKeyCubic && (tangentMode & eVykKeyTangentAuto)
                                 ? tangent | eVykKeyGenericTimeIndependent
                                 : tangent;
        // Runs even if the interpolation was already right and SetKeyInterpolation returned early,
        // as the tangent bits may still differ. The mask replaces the whole tangent field, for
        // constant and linear keys too.
        curve->SetKeyFlagBits(i, bits, 0x7f00, eKFCurveChangeKeyAttribute);
    }
    return node;
}

// ---- Lead times ----

VykTime KFCurveGetLeadIn(const KFCurve& curve, VykTime time)
{
    // Time from the given moment to the first key: with the first key at 10, a time of 4 gives 6.
    // A curve without keys or a time at or past the first key gives 0.
    if (curve.GetKeyCount() == 0 || time.Get() >= curve.GetKeyTime(0).Get())
        return VykTime(0);
    return curve.GetKeyTime(0) - time;
}

VykTime KFCurveGetLeadOut(const KFCurve& curve, VykTime time)
{
    const int count = curve.GetKeyCount();
    // The mirror case behind the last key: with that key at 30, a time of 36 gives 6 and a time of
    // 30 or less gives 0.
    if (count == 0 || time.Get() <= curve.GetKeyTime(count - 1).Get())
        return VykTime(0);
    return time - curve.GetKeyTime(count - 1);
}
