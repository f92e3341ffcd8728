// Tangents of a KFCurve: left and right derivatives per interpolation and
// tangent mode, auto biases, weights, velocities and per-side descriptions,
// and the auto-bias conversions they rest on.
#include "vyksdk/scene/animation/KFCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kfcurve_tangent_detail {

// One switch shared by all curves. When it is on, GetLeftDerivative answers for a TCB key, except
// the last key, with that key's right derivative, so both sides get the same slope.
bool gTcbSameDerivatives = false;

constexpr int32_t kInterpolationMask = 0xe;
constexpr int32_t kConstant = 2;
constexpr int32_t kLinear = 4;
constexpr int32_t kCubic = 8;

// The four bits under 0x0f00 are compared as one number, so a mode test is an exact match. Bit
// 0x800 is the break bit: 0x900 is a broken auto key and 0xc00 a broken user key, and the two
// sides of such keys need not agree.
int32_t Mode(int32_t flags) { return flags & 0x0f00; }
bool IsAuto(int32_t flags) { return Mode(flags) == 0x100 || Mode(flags) == 0x900; }
bool IsUser(int32_t flags) { return Mode(flags) == 0x400 || Mode(flags) == 0xc00; }
bool IsTcb(int32_t flags) { return Mode(flags) == 0x200; }
bool IsCubic(int32_t flags) { return (flags & kInterpolationMask) == kCubic; }
// The mask 0x0d00 covers the auto, user and break bits but not 0x200, so a cubic key in plain TCB
// mode counts as having no handles.
bool HasHandles(int32_t flags) { return IsCubic(flags) && (flags & 0x0d00) != 0; }

double Square(double x) { return x * x; }

double Snap(double x) { return std::fabs(x) < 1e-5 ? 0.0 : x; }

// Solves the quadratic branch of the auto conversion: h a^2 + g a + c = 0.
double QuadraticBias(double k, double s, bool up, double left, double right, double q)
{
    // Expanding the forward formula beyond bias 500 gives h = k/250000, g = s/200 - 2k/500 and a
    // constant of mean + k - q. Below -500 only the sign of the k term in g changes.
    const double g = up ? s / 200.0 - 2.0 * k / 500.0 : s / 200.0 + 2.0 * k / 500.0;
    const double h = k / 250000.0;
    // Rounding can push the discriminant slightly below zero when the two roots nearly meet, and
    // the clamp keeps sqrt from returning NaN.
    const double d = std::sqrt(std::max(0.0, g * g - 4.0 * h * ((left + right) / 2.0 + k - q)));
    const double r1 = (d - g) / (2.0 * h);
    const double r2 = (-g - d) / (2.0 * h);
    // Only the outer root lies on the branch being solved. With left 10, right 4, q 65, k 1000 and
    // up set, g is -3.97, h is 0.004 and d is 0.83, so the roots are 600 and 392.5. The larger,
    // 600, is the bias that yields 65.
    return up ? std::max(r1, r2) : std::min(r1, r2);
}

} // namespace kfcurve_tangent_detail

bool KFCurveGetTCBSameDerivatives() { return kfcurve_tangent_detail::gTcbSameDerivatives; }
void KFCurveSetTCBSameDerivatives(bool on)
{
    kfcurve_tangent_detail::gTcbSameDerivatives = on;
    // Cached segment control values of every curve are stale now.
    ++kfcurve_detail::gTangentGeneration;
}

// The left conversions; the right ones are the same with the slopes swapped
// (near: the slope reached at bias 100), except that a tie of the slopes
// counts as rising on the right side.
static double KFCurveDerivativeFromAuto(double a, double near, double far, bool rising)
{
    using kfcurve_tangent_detail::Square;
    // The two common biases return the neighbour slope exactly, with no rounding from the blend.
    if (std::fabs(a - 100.0) < 1e-5)
        return near;
    if (std::fabs(a + 100.0) < 1e-5)
        return far;
    // A linear blend that also extrapolates: bias 0 gives the mean, 100 gives near and -100 gives
    // far. With near 10 and far 4, a bias of 50 gives 0.5 * (0.5 * 4 + 1.5 * 10) = 8.5.
    double out = 0.5 * ((100.0 - a) / 100.0 * far + (a + 100.0) / 100.0 * near);
    // If near and far are equal the blend is constant, so this term is what lets a large bias
    // still steepen the tangent. It is zero at 500, which keeps the result continuous, and reaches
    // 40 in size at bias 600.
    if (a > 500.0)
        out += (rising ? 1000.0 : -1000.0) * Square((a - 500.0) / 500.0);
    if (a < -500.0)
        out += (rising ? -1000.0 : 1000.0) * Square((a + 500.0) / 500.0);
    return out;
}

// Inverts KFCurveDerivativeFromAuto. atUp and atDown are this side's derivatives at bias 500 and
// -500. Between them the linear blend is inverted, and outside them the quadratic is solved. q is
// a reference and comes back snapped to zero if it was tiny, so callers that need their value
// unchanged must pass a copy.
static double KFCurveAutoFromDerivative(double& q, double near, double far, double atUp, double atDown)
{
    using namespace kfcurve_tangent_detail;
    q = Snap(q);
    atUp = Snap(atUp);
    atDown = Snap(atDown);
    // True when near is the larger slope, in which case the derivative grows with the bias and q
    // above atUp means a bias over 500. Otherwise the derivative shrinks as the bias grows, so
    // both comparisons and the sign of k turn round.
    const bool falling = near > far;
    if (falling ? q > atUp : q < atUp)
        return QuadraticBias(falling ? 1000.0 : -1000.0, near - far, true, near, far, q);
    if (falling ? q < atDown : q > atDown)
        return QuadraticBias(falling ? -1000.0 : 1000.0, near - far, false, near, far, q);
    // With equal slopes each bias in the linear range gives the same derivative, so there is
    // nothing to solve. Returning 0 also avoids dividing by zero.
    if (std::fabs(near - far) < 1e-5)
        return 0.0;
    // The linear blend solved for the bias. With near 10 and far 4, q = 7 gives 0 and q = 10 gives
    // 600 / 6 = 100.
    return (200.0 * q - 100.0 * near - 100.0 * far) / (near - far);
}

void KFCurveLeftDerivativeFromAuto(double& out, double a, double left, double right)
{
    out = KFCurveDerivativeFromAuto(a, left, right, left > right);
}

void KFCurveRightDerivativeFromAuto(double& out, double a, double left, double right)
{
    out = KFCurveDerivativeFromAuto(a, right, left, right >= left);
}

void KFCurveLeftAutoFromDerivative(double& out, double& q, double left, double right)
{
    double atLeft, atRight;
    KFCurveLeftDerivativeFromAuto(atLeft, 500.0, left, right);
    // The right conversion at bias 500 equals the left one at -500, since near and far trade
    // places. With left 10 and right 4, atLeft is 22 and atRight is -8, so derivatives from -8 to
    // 22 fall in the linear range.
    KFCurveRightDerivativeFromAuto(atRight, 500.0, left, right);
    out = KFCurveAutoFromDerivative(q, left, right, atLeft, atRight);
}

void KFCurveRightAutoFromDerivative(double& out, double& q, double left, double right)
{
    double atLeft, atRight;
    KFCurveLeftDerivativeFromAuto(atLeft, 500.0, left, right);
    KFCurveRightDerivativeFromAuto(atRight, 500.0, left, right);
    out = KFCurveAutoFromDerivative(q, right, left, atRight, atLeft);
}

void KFCurveDerivativesFromAutos(double& leftDerivative, double& rightDerivative, double leftBias,
                                 double rightBias, double left, double right)
{
    KFCurveLeftDerivativeFromAuto(leftDerivative, leftBias, left, right);
    KFCurveRightDerivativeFromAuto(rightDerivative, rightBias, left, right);
}

// The derivatives are in-out parameters: each is snapped to zero in the caller's variable when its
// size is below 1e-5.
void KFCurveAutosFromDerivatives(double& leftBias, double& rightBias, double& leftDerivative,
                                 double& rightDerivative, double left, double right)
{
    KFCurveLeftAutoFromDerivative(leftBias, leftDerivative, left, right);
    KFCurveRightAutoFromDerivative(rightBias, rightDerivative, left, right);
}

// ---- Curve forms ----

float KFCurve::Seconds(int from, int to) const
{
    // The difference is taken in whole ticks before conversion, so large absolute times lose no
    // precision. It is unsigned, so from must not be later than to: a reversed pair wraps to a
    // huge positive span instead of a negative one.
    return float(double(uint64_t(KeyAt(to).time) - uint64_t(KeyAt(from).time)) / VykTime::kTicksPerSecond);
}

// Gives the straight-line slopes of the segments before and after a key. Both are 0 for a bad
// index or fewer than two keys, and a segment with no duration counts as slope 0.
void KFCurve::GetNeighbourSlopes(double& left, double& right, int index) const
{
    left = right = 0.0;
    if (!IsKey(index) || mKeyCount < 2)
        return;
    auto slope = [&](int a, int b) {
        const float dt = Seconds(a, b);
        return dt > 0.0f ? double((KeyAt(b).value - KeyAt(a).value) / dt) : 0.0;
    };
    if (index > 0)
        left = slope(index - 1, index);
    if (index < mKeyCount - 1)
        right = slope(index, index + 1);
    // An end key has only one segment, so its slope stands in for the missing side. The auto blend
    // at an end key then gives that slope for each bias between -500 and 500.
    if (index == 0)
        left = right;
    if (index == mKeyCount - 1)
        right = left;
}

// Runs a slope conversion with the neighbour slopes of key index; 0 without keys.
template <typename Conversion>
static void KFCurveConvertAtKey(const KFCurve& curve, int index, double& out, Conversion conversion)
{
    double left, right;
    curve.GetNeighbourSlopes(left, right, index);
    out = 0.0;
    if (curve.GetKeyCount() > 0)
        conversion(left, right);
}

void KFCurve::LeftDerivativeFromAuto(double& out, double bias, int index) const
{
    KFCurveConvertAtKey(*this, index, out, [&](double l, double r) { KFCurveLeftDerivativeFromAuto(out, bias, l, r); });
}

void KFCurve::RightDerivativeFromAuto(double& out, double bias, int index) const
{
    KFCurveConvertAtKey(*this, index, out, [&](double l, double r) { KFCurveRightDerivativeFromAuto(out, bias, l, r); });
}

void KFCurve::LeftAutoFromDerivative(double& out, double& derivative, int index) const
{
    KFCurveConvertAtKey(*this, index, out, [&](double l, double r) { KFCurveLeftAutoFromDerivative(out, derivative, l, r); });
}

void KFCurve::RightAutoFromDerivative(double& out, double& derivative, int index) const
{
    KFCurveConvertAtKey(*this, index, out, [&](double l, double r) { KFCurveRightAutoFromDerivative(out, derivative, l, r); });
}

void KFCurve::DerivativesFromAutos(double& left, double& right, double leftBias, double rightBias, int index) const
{
    LeftDerivativeFromAuto(left, leftBias, index);
    RightDerivativeFromAuto(right, rightBias, index);
}

void KFCurve::AutosFromDerivatives(double& leftBias, double& rightBias, double& left, double& right, int index) const
{
    leftBias = rightBias = 0.0;
    if (mKeyCount == 0) {
        left = right = 0.0;
        return;
    }
    LeftAutoFromDerivative(leftBias, left, index);
    RightAutoFromDerivative(rightBias, right, index);
}

// Limits an inner key's slope so that the curve does not overshoot its neighbours. The first and
// last keys get 0, and both outputs are always equal. The three keys involved need distinct times,
// since their spans are divisors.
void KFCurve::ClampProgressiveTangent(double& out, double& out2, int index) const
{
    out = out2 = 0.0;
    if (index <= 0 || index >= mKeyCount - 1)
        return;
    const double vp = KeyAt(index - 1).value, v = KeyAt(index).value, vn = KeyAt(index + 1).value;
    const double c = (vn - vp) / Seconds(index - 1, index + 1);
    const double l = 3.0 * (v - vp) / Seconds(index - 1, index);
    const double r = 3.0 * (vn - v) / Seconds(index, index + 1);
    // If the key is a peak or a valley the two segment slopes disagree in sign, and the tangent
    // stays flat.
    if ((r < 0.0) != (l < 0.0) || (r < 0.0) != (c < 0.0))
        return;
    // Takes the candidate closest to zero: the slope across both neighbours, or three times either
    // segment slope. For values 0, 1 and 10 one second apart, c is 5, l is 3 and r is 27, so the
    // slope is 3.
    out = out2 = r >= 0.0 ? std::min({c, r, l}) : std::max({c, r, l});
}

// Finds TCB numbers for an arriving slope x and a leaving slope y. In the general case tension is
// an input: it is kept as the caller gave it, and bias and continuity are solved around it. A bad
// index leaves all three untouched.
void KFCurve::TCBFromDerivatives(double& tension, double& continuity, double& bias, double x, double y,
                                 int index) const
{
    if (!IsKey(index))
        return;
    const double eps = std::ldexp(1.0, -52);
    double d = 0.0, e = 0.0;
    if (index > 0)
        d = double(KeyAt(index).value - KeyAt(index - 1).value) / double(Seconds(index - 1, index));
    if (index < mKeyCount - 1)
        e = double(KeyAt(index + 1).value - KeyAt(index).value) / double(Seconds(index, index + 1));
    // The end keys use a factor of (1 - t) where inner keys use (1 - t) / 2. Halving the one slope
    // that exists, and clearing the other, lets the inner-key equations below serve for them too.
    if (index == 0) {
        y /= 2.0;
        x = 0.0;
    } else if (index == mKeyCount - 1) {
        y = 0.0;
        x /= 2.0;
    }
    // The bias equation below divides by d - e, so equal segment slopes need a branch of their
    // own.
    if (std::fabs(e - d) < eps) {
        if (std::fabs(y - x) < eps) {
            tension = continuity = bias = 0.0;
            return;
        }
        continuity = (x + y) / (y - x);
        bias = 1.0;
        const double f = (e + d) * (1.0 - continuity);
        tension = f != 0.0 ? (f - x) / f : 0.0;
        return;
    }
    // A tension close to 1 would make the divisions by 1 - tension blow up, so it is replaced by 0
    // first.
    if (std::fabs(1.0 - tension) < 0.01)
        tension = 0.0;
    // Adding the left and right TCB formulas cancels the continuity and leaves one equation for
    // the bias. Putting that bias back into the right formula then gives the continuity. With
    // tension 0, segment slopes 2 and 6, x = 2 and y = 6, the bias is 0, g is 4, the divisor is -4
    // and the continuity is -1.
    bias = ((x + y) / (1.0 - tension) - (e + d)) / (d - e);
    const double g = 2.0 * y / (1.0 - tension) - e - d - bias * (d - e);
    continuity = g;
    const double divisor = d - e + (e + d) * bias;
    if (std::fabs(g) > eps && divisor != 0.0)
        continuity = g / divisor;
}

// ---- Derivatives ----

float KFCurve::AutoSlopeLeft(int i, int32_t flags, float bias)
{
    if ((flags & 0x6000) == 0x6000) {
        double out, out2;
        ClampProgressiveTangent(out, out2, i);
        return float(out);
    }
    // Bias 0 with this bit uses the line from the previous key to the next one instead of the mean
    // of the two slopes. They differ when the spacing is uneven: for values 0, 2 and 8 at 0, 1 and
    // 3 seconds the line gives 8/3 and the mean gives 2.5. At the last key only the previous
    // segment is left.
    if ((flags & 0x2000) && std::fabs(bias) < 0.01f) {
        const int next = i + 1 < mKeyCount ? i + 1 : i;
        return (KeyAt(next).value - KeyAt(i - 1).value) / Seconds(i - 1, next);
    }
    double out;
    LeftDerivativeFromAuto(out, bias, i);
    return float(out);
}

// The parameters come in separately because GetLeftDerivative also calls this with the attribute
// of key i-1. The last key has no leaving segment, so the arriving one gets the full (1 - t)
// instead of half.
float KFCurve::TcbLeft(int i, const KFCurveKeyAttr& tcb) const
{
    const float t = tcb.data[0], c = tcb.data[1], b = tcb.data[2];
    const float in = (KeyAt(i).value - KeyAt(i - 1).value) / Seconds(i - 1, i);
    if (i == mKeyCount - 1)
        return (1 - t) * (1 - c) * (1 + b) * in;
    const float out = (KeyAt(i + 1).value - KeyAt(i).value) / Seconds(i, i + 1);
    return (1 - t) / 2 * ((1 - c) * (1 + b) * in + (1 + c) * (1 - b) * out);
}

// The slope leaving key i depends on that key's own interpolation and mode. data[0] holds a bias
// on an auto key, the slope itself on a user key, and the first TCB number on a TCB key, so it has
// no meaning without the flags.
float KFCurve::GetRightDerivative(int i)
{
    using namespace kfcurve_tangent_detail;
    if (i < 0 || mKeyCount == 0)
        return 0.0f;
    // The last key has no segment after it and answers with its left derivative, just as
    // GetLeftDerivative answers for key 0 with the right one. The check for two keys keeps the
    // pair from calling each other without end.
    if (i >= mKeyCount - 1)
        return mKeyCount >= 2 ? GetLeftDerivative(mKeyCount - 1) : 0.0f;
    const KFCurveKeyAttr& k = *KeyAt(i).attr;
    const int32_t interpolation = k.flags & kInterpolationMask;
    if (interpolation == kLinear)
        return (KeyAt(i + 1).value - KeyAt(i).value) / Seconds(i, i + 1);
    if (interpolation != kCubic)
        return 0.0f;
    if (IsAuto(k.flags)) {
        bool leftFlat, rightFlat;
        GetClampFlatness(i, leftFlat, rightFlat);
        // Flatness is tested before the bias is used, so a clamped key keeps its stored bias while
        // it evaluates as flat.
        if (rightFlat)
            return 0.0f;
        const float bias = k.data[0];
        if ((k.flags & 0x6000) == 0x6000) {
            double out, out2;
            ClampProgressiveTangent(out, out2, i);
            return float(out);
        }
        if ((k.flags & 0x2000) && std::fabs(bias) < 0.01f) {
            const int previous = i > 0 ? i - 1 : i;
            return (KeyAt(i + 1).value - KeyAt(previous).value) / Seconds(previous, i + 1);
        }
        double out;
        RightDerivativeFromAuto(out, bias, i);
        return float(out);
    }
    if (IsTcb(k.flags)) {
        const float t = k.data[0], c = k.data[1], b = k.data[2];
        const float out = (KeyAt(i + 1).value - KeyAt(i).value) / Seconds(i, i + 1);
        if (i == 0)
            return (1 - t) * (1 - b) * (1 - c) * out;
        const float in = (KeyAt(i).value - KeyAt(i - 1).value) / Seconds(i - 1, i);
        // Same weights as in TcbLeft but with the signs of c swapped, so with continuity 0 both
        // sides of an inner key have the same slope.
        return (1 - t) / 2 * ((1 + b) * (1 + c) * in + (1 - b) * (1 - c) * out);
    }
    if (IsUser(k.flags))
        return k.data[0];
    return 0.0f;
}

// The segment that arrives at key i belongs to key i-1, so that key's interpolation is looked at
// first, and its data[1] holds the stored left value for key i. Whether that value is a bias or a
// slope depends on the modes of both keys.
float KFCurve::GetLeftDerivative(int i)
{
    using namespace kfcurve_tangent_detail;
    if (i < 0 || i >= mKeyCount)
        return 0.0f;
    if (i == 0)
        return mKeyCount >= 2 ? GetRightDerivative(0) : 0.0f;
    const KFCurveKeyAttr& p = *KeyAt(i - 1).attr;
    const KFCurveKeyAttr& k = *KeyAt(i).attr;
    const int32_t previous = p.flags & kInterpolationMask;
    const int32_t own = k.flags & kInterpolationMask;
    const bool last = i == mKeyCount - 1;
    if (previous == kConstant)
        return 0.0f;
    if (previous == kLinear)
        return (KeyAt(i).value - KeyAt(i - 1).value) / Seconds(i - 1, i);
    if (previous != kCubic)
        return 0.0f;
    if (own == kCubic) {
        if (IsAuto(k.flags)) {
            bool leftFlat, rightFlat;
            GetClampFlatness(i, leftFlat, rightFlat);
            if (leftFlat)
                return 0.0f;
            float bias = p.data[1];
            // On a TCB key data[1] is the continuity, so it cannot serve as a bias here. A broken
            // key then takes 100, which is the slope of the arriving segment. An unbroken one
            // negates its right bias, because left bias -a and right bias a blend the two slopes
            // alike.
            if (IsTcb(p.flags))
                bias = (k.flags & 0x800) ? 100.0f : (last ? 0.0f : -k.data[0]);
            return AutoSlopeLeft(i, k.flags, bias);
        }
        if (IsTcb(k.flags)) {
            // The last key must not take this path: GetRightDerivative would hand it straight back
            // here and the calls would never end.
            if (KFCurveGetTCBSameDerivatives() && !last)
                return GetRightDerivative(i);
            return TcbLeft(i, k);
        }
        // When key i-1 is TCB there is no stored left slope. An unbroken user key falls back on
        // its own right slope, a broken one on the TCB numbers of key i-1.
        if (Mode(k.flags) == 0x400)
            return IsTcb(p.flags) ? (last ? 0.0f : k.data[0]) : p.data[1];
        if (Mode(k.flags) == 0xc00)
            return IsTcb(p.flags) ? TcbLeft(i, p) : p.data[1];
        return 0.0f;
    }
    // Key i has no tangent mode of its own to apply when it is not cubic, so the mode of key i-1
    // shapes the end of the segment.
    if (own == kLinear || own == kConstant) {
        if (IsAuto(p.flags))
            return AutoSlopeLeft(i, p.flags, p.data[1]);
        if (IsTcb(p.flags))
            return own == kConstant || last ? 0.0f : GetRightDerivative(i);
        if (IsUser(p.flags))
            return p.data[1];
    }
    return 0.0f;
}

// Reports which sides of a clamped key are held flat because a neighbour has nearly the same
// value, within 1e-4. On an unbroken key a match with a cubic previous segment flattens both
// sides. A match with the next key flattens the left side only if the previous segment is cubic.
void KFCurve::GetClampFlatness(int i, bool& leftFlat, bool& rightFlat) const
{
    using namespace kfcurve_tangent_detail;
    leftFlat = rightFlat = false;
    if (!IsKey(i) || !HasFlagBits(KeyAt(i).attr->flags, 0x1100))
        return;
    const bool broken = (KeyAt(i).attr->flags & 0x800) != 0;
    const bool previousCubic = i > 0 && IsCubic(KeyAt(i - 1).attr->flags);
    if (previousCubic && std::fabs(KeyAt(i).value - KeyAt(i - 1).value) <= 1e-4f) {
        leftFlat = true;
        rightFlat = !broken;
        return;
    }
    if (i + 1 < mKeyCount && std::fabs(KeyAt(i).value - KeyAt(i + 1).value) <= 1e-4f) {
        rightFlat = true;
        if (!broken && previousCubic)
            leftFlat = true;
    }
}

// Stores a slope in the form the key's mode reads back: converted to a bias for auto, as it is for
// user. TCB keys and segments that are not cubic ignore the call. With slopes 10 before and 4
// after an auto key, d = 7 is stored as bias 0.
void KFCurve::SetRightDerivative(int i, float d)
{
    using namespace kfcurve_tangent_detail;
    if (i < 0 || i >= mKeyCount - 1 || !IsCubic(KeyAt(i).attr->flags))
        return;
    InvalidateEvaluationCache();
    const int32_t flags = KeyAt(i).attr->flags;
    if (IsAuto(flags)) {
        double q = d, bias;
        RightAutoFromDerivative(bias, q, i);
        SetKeyDataFloat(i, 0, float(bias));
    } else if (IsUser(flags)) {
        SetKeyDataFloat(i, 0, d);
    }
}

// Writes into data[1] of key i-1, where the left side of key i lives. An index equal to the key
// count is allowed and writes to the last key, with no following key to convert for.
void KFCurve::SetLeftDerivative(int i, float d)
{
    using namespace kfcurve_tangent_detail;
    if (i < 1 || i > mKeyCount)
        return;
    BeginModify();
    const int32_t p = KeyAt(i - 1).attr->flags;
    const bool beyond = i >= mKeyCount;
    const int32_t k = beyond ? 0 : KeyAt(i).attr->flags;
    auto toBias = [&]() {
        double q = d, bias;
        LeftAutoFromDerivative(bias, q, i);
        return float(bias);
    };
    if (!IsCubic(p)) {
        if ((p & kInterpolationMask) == kConstant || (p & kInterpolationMask) == kLinear)
            SetKeyDataFloat(i - 1, 1, d);
    } else if (IsAuto(p)) {
        // The choice must match GetLeftDerivative: if key i is in a user mode it reads data[1] as
        // a slope, otherwise as a bias. Storing the wrong form would turn a bias of 50 into a
        // slope of 50.
        SetKeyDataFloat(i - 1, 1, beyond || (IsCubic(k) && IsUser(k)) ? d : toBias());
    } else if (IsUser(p)) {
        // Here a key i that is not cubic also takes the plain slope, since GetLeftDerivative then
        // reads data[1] directly when key i-1 is in a user mode.
        SetKeyDataFloat(i - 1, 1, beyond || !IsCubic(k) || IsUser(k) ? d : toBias());
    }
    // An unbroken user key has one slope for both sides, so its right side has to follow.
    if (!beyond && IsCubic(k) && Mode(k) == 0x400)
        SetRightDerivative(i, d);
    InvalidateEvaluationCache();
    EndModify();
}

// Returns the stored bias of a cubic auto key. In other modes, or when applyClamp is set and the
// side is held flat, it works out the bias that matches the current derivative.
float KFCurve::GetRightAuto(int i, bool applyClamp)
{
    using namespace kfcurve_tangent_detail;
    if (!IsKey(i))
        return 0.0f;
    const KFCurveKeyAttr& k = *KeyAt(i).attr;
    if (IsCubic(k.flags) && IsAuto(k.flags)) {
        bool leftFlat, rightFlat;
        GetClampFlatness(i, leftFlat, rightFlat);
        if (!(applyClamp && rightFlat))
            return k.data[0];
    } else if (i == mKeyCount - 1) {
        return 0.0f;
    }
    double q = GetRightDerivative(i), bias;
    RightAutoFromDerivative(bias, q, i);
    return float(bias);
}

float KFCurve::GetLeftAuto(int i, bool applyClamp)
{
    using namespace kfcurve_tangent_detail;
    if (!IsKey(i))
        return 0.0f;
    const KFCurveKeyAttr& k = *KeyAt(i).attr;
    if (i == 0)
        return IsCubic(k.flags) && IsAuto(k.flags) ? k.data[0] : 0.0f;
    const KFCurveKeyAttr& p = *KeyAt(i - 1).attr;
    if ((p.flags & kInterpolationMask) == kConstant)
        return 0.0f;
    // The arriving slope of a linear segment is that segment's own slope, which on the left side
    // is by definition bias 100.
    if ((p.flags & kInterpolationMask) == kLinear)
        return 100.0f;
    if (IsCubic(k.flags) && IsAuto(k.flags)) {
        bool leftFlat, rightFlat;
        GetClampFlatness(i, leftFlat, rightFlat);
        if (!(applyClamp && leftFlat)) {
            // Same substitution as in GetLeftDerivative: data[1] of a TCB key is not a bias.
            if (IsTcb(p.flags))
                return (k.flags & 0x800) ? 100.0f : -k.data[0];
            return p.data[1];
        }
    }
    double q = GetLeftDerivative(i), bias;
    LeftAutoFromDerivative(bias, q, i);
    return float(bias);
}

void KFCurve::SetRightAuto(int i, float bias)
{
    using namespace kfcurve_tangent_detail;
    if (!IsKey(i))
        return;
    BeginModify();
    const int32_t flags = KeyAt(i).attr->flags;
    if (i < mKeyCount - 1 && IsCubic(flags) && IsAuto(flags)) {
        SetKeyDataFloat(i, 0, bias);
    } else if (i < mKeyCount - 1 && IsCubic(flags) && IsUser(flags)) {
        // A user key stores slopes, so the bias is turned into one using the neighbour slopes at
        // this moment. If the neighbours move later, the stored slope does not follow.
        double d;
        RightDerivativeFromAuto(d, bias, i);
        SetKeyDataFloat(i, 0, float(d));
    } else if (i == mKeyCount - 1 && IsCubic(flags) && IsAuto(flags)) {
        // The last key has no right segment, but its data[0] is still read as its bias by
        // GetRightAuto, and by GetLeftAuto when the key before it is TCB.
        SetKeyDataFloat(i, 0, bias);
    }
    InvalidateEvaluationCache();
    EndModify();
}

// Counterpart of SetLeftDerivative: data[1] of key i-1 gets the bias itself or a slope derived
// from it, depending on the modes of both keys. Here too an index equal to the key count addresses
// the last key's own data[1].
void KFCurve::SetLeftAuto(int i, float bias)
{
    using namespace kfcurve_tangent_detail;
    if (i < 1 || i > mKeyCount)
        return;
    BeginModify();
    const int32_t p = KeyAt(i - 1).attr->flags;
    const bool beyond = i >= mKeyCount;
    const int32_t k = beyond ? 0 : KeyAt(i).attr->flags;
    auto toDerivative = [&]() {
        double d;
        LeftDerivativeFromAuto(d, bias, i);
        return float(d);
    };
    if (!IsCubic(p)) {
        if ((p & kInterpolationMask) == kConstant || (p & kInterpolationMask) == kLinear)
            SetKeyDataFloat(i - 1, 1, bias);
    } else if (IsAuto(p)) {
        // Behind an auto key the bias is kept as it is, unless key i is cubic and not auto, in
        // which case a slope is stored.
        SetKeyDataFloat(i - 1, 1, beyond || !IsCubic(k) || IsAuto(k) ? bias : toDerivative());
    } else if (IsUser(p)) {
        SetKeyDataFloat(i - 1, 1, beyond || (IsCubic(k) && IsAuto(k)) ? bias : toDerivative());
    }
    if (!beyond && IsCubic(k) && Mode(k) == 0x400)
        SetRightAuto(i, bias);
    InvalidateEvaluationCache();
    EndModify();
}

// ---- Weights and velocities ----
// A left side lives in key i-1's attribute (high halves, the "next-left"
// bits), a right side in key i's (low halves). Right sides count only on
// keys with handles.

bool KFCurve::HasSideFlag(int i, bool left, int32_t bit) const
{
    if (left)
        return i > 0 && i <= mKeyCount && (KeyAt(i - 1).attr->flags & bit);
    if (i < 0 || i >= mKeyCount - 1)
        return false;
    const int32_t flags = KeyAt(i).attr->flags;
    return kfcurve_tangent_detail::HasHandles(flags) && (flags & bit);
}

// Returns the key whose attribute holds the given side, or -1 if that side does not exist or its
// segment is not cubic. Writers go through this check, so a bad index is dropped silently.
int KFCurve::SideKey(int i, bool left, bool refuseTcb) const
{
    using namespace kfcurve_tangent_detail;
    // The left side of key i (1 <= i <= count) lives in key i-1; i is checked
    // before i-1 is formed, which would wrap for the smallest int.
    if (left ? i < 1 || i > mKeyCount : i < 0 || i >= mKeyCount - 1)
        return -1;
    const int key = left ? i - 1 : i;
    const int32_t flags = KeyAt(key).attr->flags;
    return IsCubic(flags) && !(refuseTcb && IsTcb(flags)) ? key : -1;
}

void KFCurve::SetSideFlag(int i, bool left, int32_t bit, bool on)
{
    const int key = SideKey(i, left, false);
    if (key >= 0)
        SetKeyFlagBits(key, on ? bit : 0, bit, eKFCurveChangeKeyAttribute);
}

// Each word packs two 16-bit numbers scaled by 9999, with the left side in the high half. A stored
// 3333 reads back as one third. The fallback is returned when the flag is off, even if a number is
// still stored.
float KFCurve::GetSideHalf(int i, bool left, int32_t bit, int word, float fallback) const
{
    if (!HasSideFlag(i, left, bit))
        return fallback;
    return KFCurve::GetWordHalf(KeyAt(left ? i - 1 : i).attr->data[word], left ? 1 : 0) / 9999.0f;
}

// Storing a weight or velocity also switches on its flag bit, so code that wants the flag off must
// clear it after this call. A left side on a TCB key is refused, since data[2] there is a TCB
// number and not a pair of weights.
void KFCurve::SetSideValue(int i, bool left, bool weight, float value, bool adjustSlope)
{
    const int key = SideKey(i, left, left);
    if (key < 0)
        return;
    // The left bit is the right bit shifted up by one: 0x01000000 becomes 0x02000000 for weights
    // and 0x10000000 becomes 0x20000000 for velocities.
    const int32_t bit = (weight ? 0x01000000 : 0x10000000) << (left ? 1 : 0);
    BeginModify();
    SetKeyFlagBits(key, bit, bit, eKFCurveChangeKeyAttribute);
    if (weight && adjustSlope)
        StoreAdjustedWeight(key, left ? 1 : 0, value);
    else
        SetKeyData(key, (weight ? 2 : 4) + (left ? 1 : 0), value);
    EndModify();
}

// Stores a weight no higher than 0.99 and no lower than one step of 1/9999. A weight of zero in
// the stored number is never written, which the division below relies on.
void KFCurve::StoreAdjustedWeight(int key, int half, float w)
{
    KFCurveKeyAttr* attr = UniqueAttr(key);
    const double clamped = std::min(double(w), 0.99);
    const int n = std::max(int(clamped * 9999.0), 1);
    // Truncation to whole steps is coarse for tiny weights, so the slope is scaled to keep slope
    // times weight unchanged. A weight of 0.00015 is 1.49985 steps, stored as 1, and the slope is
    // multiplied by 1.49985.
    if (clamped < 0.010001)
        attr->data[half] = float(attr->data[half] * (clamped * 9999.0 / n));
    uint32_t bits;
    std::memcpy(&bits, &attr->data[2], sizeof bits);
    // Only one half is replaced, so the weight of the other side sharing this word survives. The
    // bits travel through memcpy because the field is a float that really holds two integers.
    bits = half ? (bits & 0xffffu) | (uint32_t(uint16_t(n)) << 16) : (bits & 0xffff0000u) | uint16_t(n);
    std::memcpy(&attr->data[2], &bits, sizeof bits);
    // The attribute was changed directly, so the cache reset and the change notice have to be
    // issued here.
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyAttribute, key);
}

bool KFCurve::IsLeftWeighted(int i) const { return HasSideFlag(i, true, 0x02000000); }
bool KFCurve::IsRightWeighted(int i) const { return HasSideFlag(i, false, 0x01000000); }
void KFCurve::SetLeftWeighted(int i, bool on) { SetSideFlag(i, true, 0x02000000, on); }
void KFCurve::SetRightWeighted(int i, bool on) { SetSideFlag(i, false, 0x01000000, on); }
// One third is the handle length of an ordinary cubic Bezier segment, so a side without its own
// weight behaves like the unweighted curve.
float KFCurve::GetLeftWeight(int i) const { return GetSideHalf(i, true, 0x02000000, 2, 1.0f / 3.0f); }
float KFCurve::GetRightWeight(int i) const { return GetSideHalf(i, false, 0x01000000, 2, 1.0f / 3.0f); }
void KFCurve::SetLeftWeight(int i, float weight, bool adjustSlope) { SetSideValue(i, true, true, weight, adjustSlope); }
void KFCurve::SetRightWeight(int i, float weight, bool adjustSlope) { SetSideValue(i, false, true, weight, adjustSlope); }
bool KFCurve::IsLeftVelocity(int i) const { return HasSideFlag(i, true, 0x20000000); }
bool KFCurve::IsRightVelocity(int i) const { return HasSideFlag(i, false, 0x10000000); }
void KFCurve::SetLeftVelocityOn(int i, bool on) { SetSideFlag(i, true, 0x20000000, on); }
void KFCurve::SetRightVelocityOn(int i, bool on) { SetSideFlag(i, false, 0x10000000, on); }
float KFCurve::GetLeftVelocity(int i) const { return GetSideHalf(i, true, 0x20000000, 3, 0.0f); }
float KFCurve::GetRightVelocity(int i) const { return GetSideHalf(i, false, 0x10000000, 3, 0.0f); }
void KFCurve::SetLeftVelocity(int i, float velocity) { SetSideValue(i, true, false, velocity, false); }
void KFCurve::SetRightVelocity(int i, float velocity) { SetSideValue(i, false, false, velocity, false); }

// ---- Tangent descriptions ----

KFCurveTangentInfo KFCurve::GetLeftTangentInfo(int i)
{
    KFCurveTangentInfo info;
    if (!IsKey(i))
        return info;
    info.derivative = GetLeftDerivative(i);
    if (i >= 1) {
        info.weight = GetLeftWeight(i);
        info.weighted = IsLeftWeighted(i);
        info.hasVelocity = IsLeftVelocity(i);
        info.velocity = GetLeftVelocity(i);
    }
    // The clamp is left out on purpose of the call: the description carries the stored bias, while
    // the derivative above already shows the flattening.
    info.autoBias = GetLeftAuto(i, false);
    return info;
}

KFCurveTangentInfo KFCurve::GetRightTangentInfo(int i)
{
    using namespace kfcurve_tangent_detail;
    KFCurveTangentInfo info;
    if (!IsKey(i))
        return info;
    info.derivative = GetRightDerivative(i);
    info.weight = GetRightWeight(i);
    info.weighted = IsRightWeighted(i);
    info.velocity = GetRightVelocity(i);
    info.hasVelocity = IsRightVelocity(i);
    const KFCurveKeyAttr& k = *KeyAt(i).attr;
    // An auto key reports its stored bias even when it is the last key. In other modes the bias is
    // computed from the derivative, and the last key keeps the default.
    if (IsCubic(k.flags) && IsAuto(k.flags)) {
        info.autoBias = k.data[0];
    } else if (i < mKeyCount - 1) {
        double q = info.derivative, bias;
        RightAutoFromDerivative(bias, q, i);
        info.autoBias = float(bias);
    }
    return info;
}

void KFCurve::SetLeftTangentInfo(int i, const KFCurveTangentInfo& info, bool forceDerivative)
{
    using namespace kfcurve_tangent_detail;
    if (i <= 0 || i >= mKeyCount || IsTcb(KeyAt(i).attr->flags))
        return;
    BeginModify();
    SetLeftWeight(i, info.weight, false);
    // Must follow SetLeftWeight, which turns the weighted bit on: in the other order a description
    // with weighted off would end up weighted. The velocity pair below has the same order for the
    // same reason.
    SetLeftWeighted(i, info.weighted);
    const int32_t p = KeyAt(i - 1).attr->flags;
    if (IsCubic(p) && !IsTcb(p))
        SetLeftVelocity(i, info.velocity);
    if (IsCubic(p))
        SetLeftVelocityOn(i, info.hasVelocity);
    const int32_t k = KeyAt(i).attr->flags;
    // A cubic key i decides by its own auto bit. If it is not cubic, the cubic key i-1 before it
    // decides, which matches whose mode GetLeftDerivative uses. forceDerivative overrides both and
    // the slope is applied.
    const bool useAuto = (IsCubic(k) && (k & 0x100)) || (!IsCubic(k) && IsCubic(p) && (p & 0x100));
    if (!forceDerivative && useAuto)
        SetLeftAuto(i, info.autoBias);
    else
        SetLeftDerivative(i, info.derivative);
    EndModify();
}

void KFCurve::SetRightTangentInfo(int i, const KFCurveTangentInfo& info, bool forceDerivative)
{
    using namespace kfcurve_tangent_detail;
    if (!IsKey(i) || IsTcb(KeyAt(i).attr->flags))
        return;
    BeginModify();
    const int32_t k = KeyAt(i).attr->flags;
    if (i < mKeyCount - 1 && IsCubic(k)) {
        // Value first and flag second, as on the left side, since storing a weight or velocity
        // switches its flag on.
        SetRightWeight(i, info.weight, false);
        SetRightWeighted(i, info.weighted);
        SetRightVelocity(i, info.velocity);
        SetRightVelocityOn(i, info.hasVelocity);
        if ((k & 0x100) && !forceDerivative)
            SetRightAuto(i, info.autoBias);
        else
            SetRightDerivative(i, info.derivative);
    } else if (i == mKeyCount - 1 && IsCubic(k) && (k & 0x100)) {
        SetKeyDataFloat(i, 0, info.autoBias);
    }
    EndModify();
}

// ---- Flat keys, slopes and Bezier values ----

bool KFCurve::IsFlatAutoKey(int i)
{
    using namespace kfcurve_tangent_detail;
    if (!IsKey(i))
        return false;
    const int32_t flags = KeyAt(i).attr->flags;
    return IsCubic(flags) && (flags & 0x100) && GetLeftAuto(i, false) == 0.0f && GetRightAuto(i, false) == 0.0f;
}

// Compares the stored numbers without deriving or clamping anything. Key 0 is not examined, and
// broken auto keys (0x900) do not count.
bool KFCurve::HasFlatAutoKey() const
{
    using namespace kfcurve_tangent_detail;
    for (int i = 1; i < mKeyCount; ++i) {
        const KFCurveKeyAttr& k = *KeyAt(i).attr;
        if (IsCubic(k.flags) && Mode(k.flags) == 0x100 && k.data[0] == 0.0f && k.data[1] == 0.0f)
            return true;
    }
    return false;
}

void KFCurve::IncrementRightSlope(int i, float delta)
{
    using namespace kfcurve_tangent_detail;
    if (i < 0 || i >= mKeyCount - 1)
        return;
    const KFCurveKeyAttr& k = *KeyAt(i).attr;
    if (!IsCubic(k.flags) || !IsUser(k.flags))
        return;
    const float sum = k.data[0] + delta;
    // Nothing is written when delta is zero or too small to change the float, which spares the key
    // a needless write.
    if (sum != k.data[0])
        SetKeyDataFloat(i, 0, sum);
    InvalidateEvaluationCache();
}

// The left slope of key i is data[1] of key i-1, so it is that key which must be cubic and in a
// user mode. An index equal to the key count reaches the last key.
void KFCurve::IncrementNextLeftSlope(int i, float delta)
{
    using namespace kfcurve_tangent_detail;
    if (i < 1 || i > mKeyCount)
        return;
    const KFCurveKeyAttr& p = *KeyAt(i - 1).attr;
    if (!IsCubic(p.flags) || !IsUser(p.flags))
        return;
    const float sum = p.data[1] + delta;
    if (sum != p.data[1])
        SetKeyDataFloat(i - 1, 1, sum);
    InvalidateEvaluationCache();
}

void KFCurve::ScaleKeyTangents(int i, float factor)
{
    // The key needs the user bit or the break bit. Plain auto keys (0x100) and plain TCB keys
    // (0x200) are left as they are.
    if (!IsKey(i) || !(KeyAt(i).attr->flags & 0xc00))
        return;
    BeginModify();
    SetRightDerivative(i, GetRightDerivative(i) * factor);
    SetLeftDerivative(i, GetLeftDerivative(i) * factor);
    EndModify();
}

// The Bezier control value one third of the way along the leaving segment: key value plus slope
// times duration over three. A value of 2 with slope 6 over half a second gives 3. Stored weights
// play no part. Indexes from the last key on return the last key's value.
float KFCurve::GetRightBezierValue(int i)
{
    using namespace kfcurve_tangent_detail;
    if (mKeyCount == 0 || i < 0)
        return 0.0f;
    if (mKeyCount == 1)
        return KeyAt(0).value;
    if (i >= mKeyCount - 1)
        return KeyAt(mKeyCount - 1).value;
    const int32_t interpolation = KeyAt(i).attr->flags & kInterpolationMask;
    if (interpolation == kConstant)
        return KeyAt(i).value;
    if (interpolation != kLinear && interpolation != kCubic)
        return 0.0f;
    return KeyAt(i).value + GetRightDerivative(i) * Seconds(i, i + 1) / 3.0f;
}

float KFCurve::GetLeftBezierValue(int i)
{
    using namespace kfcurve_tangent_detail;
    if (mKeyCount == 0 || i < 0 || i >= mKeyCount)
        return 0.0f;
    if (i == 0 || mKeyCount == 1)
        return KeyAt(0).value;
    const int32_t interpolation = KeyAt(i - 1).attr->flags & kInterpolationMask;
    // A constant segment has no slope to follow, so the handle sits at the key's own value.
    if (interpolation == kConstant)
        return KeyAt(i).value;
    if (interpolation != kLinear && interpolation != kCubic)
        return 0.0f;
    return KeyAt(i).value - GetLeftDerivative(i) * Seconds(i - 1, i) / 3.0f;
}

// Inverse of GetRightBezierValue: the offset from the key value is turned back into a slope.
// SetRightDerivative ignores it unless the segment is cubic. The two keys must differ in time,
// since the span is a divisor.
void KFCurve::SetRightBezierValue(int i, float value)
{
    if (i >= 0 && i < mKeyCount - 1)
        SetRightDerivative(i, (value - KeyAt(i).value) / Seconds(i, i + 1) * 3.0f);
}

void KFCurve::SetLeftBezierValue(int i, float value)
{
    if (i >= 1 && i < mKeyCount)
        SetLeftDerivative(i, (KeyAt(i).value - value) / Seconds(i - 1, i) * 3.0f);
}

// ---- Whole-curve mode changes ----

void KFCurve::SetInterpolationAll(bool selectedOnly, int32_t interpolation)
{
    using namespace kfcurve_tangent_detail;
    BeginModify();
    // Runs from the last key down because the form stored in data[1] depends on the modes of keys
    // j and j+1. Key j+1 already has its final interpolation when its left slope is written back.
    for (int j = mKeyCount - 1; j >= 0; --j) {
        const int32_t flags = KeyAt(j).attr->flags;
        if ((selectedOnly && !(flags & 0x10000)) || (flags & kInterpolationMask) == (interpolation & kInterpolationMask))
            continue;
        const bool hasNext = j + 1 < mKeyCount;
        // Both slopes of the segment are read before the flags change and written back afterwards,
        // since the stored numbers mean something else under the new interpolation.
        const float r = hasNext ? GetRightDerivative(j) : 0.0f;
        const float l = hasNext ? GetLeftDerivative(j + 1) : 0.0f;
        KFCurveKeyAttr* attr = UniqueAttr(j);
        attr->data[0] = attr->data[1] = 0.0f;
        // Has to come before the flags are overwritten, because it compares the old interpolation
        // with the new one. Only a key that turns cubic gets its weights reset.
        if (!IsCubic(attr->flags) && (interpolation & kInterpolationMask) == kCubic)
            ResetWeights(*attr);
        attr->flags = (attr->flags & ~(kInterpolationMask | 0x300000)) | (interpolation & kInterpolationMask);
        InvalidateEvaluationCache();
        NotifyChange(eKFCurveChangeKeyAttribute, j);
        if (hasNext) {
            SetKeyFlagBits(j + 1, 0, 0x300000, eKFCurveChangeSelection);
            SetRightDerivative(j, r);
            SetLeftDerivative(j + 1, l);
        }
    }
    EndModify();
}

void KFCurve::SetTangentModeAll(bool selectedOnly, int32_t mode)
{
    using namespace kfcurve_tangent_detail;
    BeginModify();
    for (int j = mKeyCount - 1; j >= 0; --j) {
        const int32_t flags = KeyAt(j).attr->flags;
        // Only the 0x0f00 bits are compared, so a key already in the requested mode is skipped and
        // keeps its other bits under 0x7000.
        if ((selectedOnly && !(flags & 0x10000)) || Mode(flags) == (mode & 0x0f00))
            continue;
        const bool hasNext = j + 1 < mKeyCount;
        // Slopes are read in the old mode and stored again in the new one, which turns a bias into
        // a slope or back. Without this a bias of 50 would be read as a slope of 50 once the key
        // became a user key.
        const float r = GetRightDerivative(j);
        const float l = hasNext ? GetLeftDerivative(j + 1) : 0.0f;
        int32_t bits = mode & 0x7f00;
        // With this bit an auto key at bias 0 takes the slope of the line between its two
        // neighbours instead of the mean of both segment slopes. A mode of 0x100 thus becomes
        // 0x2100 on a cubic key.
        if (IsCubic(flags) && (mode & 0x100))
            bits |= 0x2000;
        KFCurveKeyAttr* attr = UniqueAttr(j);
        attr->flags = (attr->flags & ~(0x7f00 | 0x300000)) | bits;
        InvalidateEvaluationCache();
        NotifyChange(eKFCurveChangeKeyAttribute, j);
        if (hasNext)
            SetKeyFlagBits(j + 1, 0, 0x300000, eKFCurveChangeSelection);
        // For the last key this does nothing, since SetRightDerivative refuses an index without a
        // following segment.
        SetRightDerivative(j, r);
        if (hasNext)
            SetLeftDerivative(j + 1, l);
    }
    EndModify();
}
