// Evaluation of a KFCurve: extrapolation, per-segment interpolation (constant,
// linear, cubic Bezier, weighted cubic Bezier), derivatives at a time and
// segment extrema.
#include "vyksdk/scene/animation/KFCurve.h"

#include "vyksdk/kernel/VykConcurrentReads.h"

#include <algorithm>
#include <cmath>

namespace kfcurve_eval_detail {

float Lerp(float a, float b, float u) { return a + (b - a) * u; }

// Cubic Bezier by repeated linear interpolation, single precision.
float Bezier(float p0, float p1, float p2, float p3, float u)
{
    // De Casteljau's scheme: three blends of neighbouring control values, then two, then one. At u
    // = 0 it gives p0, and at u = 1 it gives p3.
    const float a = Lerp(p0, p1, u), b = Lerp(p1, p2, u), c = Lerp(p2, p3, u);
    return Lerp(Lerp(a, b, u), Lerp(b, c, u), u);
}

// Derivative of the Bezier in its parameter, divided by 3.
float BezierSlope(float p0, float p1, float p2, float p3, float u)
{
    // The same reduction applied to the differences of neighbouring control values. Callers
    // multiply by 3 or, in the weighted case, let the factor cancel in a quotient.
    const float a = p1 - p0, b = p2 - p1, c = p3 - p2;
    return Lerp(Lerp(a, b, u), Lerp(b, c, u), u);
}

double Seconds(int64_t ticks) { return double(ticks) / VykTime::kTicksPerSecond; }

// Narrows a 128-bit time to int64 by clamping to the nearest end of the range, so that a remapped
// time cannot wrap round to the other sign.
int64_t Saturate(__int128 x)
{
    if (x > INT64_MAX)
        return INT64_MAX;
    if (x < INT64_MIN)
        return INT64_MIN;
    return int64_t(x);
}

} // namespace kfcurve_eval_detail

float KFCurve::SolveBezierTime(float u, float wr, float wl)
{
    // x(p) is the time Bezier (0, wr, 1 - wl, 1); it rises from 0 to 1, so
    // [0, 1] brackets the root. Newton steps converge fast for ordinary
    // weights; a step that leaves the bracket is replaced by bisection, which
    // keeps extreme weights (a nearly flat x) converging.
    const double t = u;
    // Written as a negated comparison so that a NaN also ends here and never enters the iteration.
    if (!(t > 0.0))
        return 0.0f;
    if (!(t < 1.0))
        return 1.0f;
    // a and b are the inner control points of x(p). With both weights at 1/3 they are 1/3 and 2/3,
    // x(p) reduces to p, and the starting guess p = t is already the root up to rounding.
    const double a = wr, b = 1.0 - double(wl);
    double low = 0.0, high = 1.0, p = t;
    for (int step = 0; step < 64; ++step) {
        const double q = 1.0 - p;
        const double x = 3.0 * q * q * p * a + 3.0 * q * p * p * b + p * p * p;
        const double r = x - t;
        if (std::fabs(r) <= 1e-12)
            break;
        (r < 0.0 ? low : high) = p;
        // dx/dp, the slope for the Newton step. Where it is not positive, next becomes low - 1,
        // which lies outside the bracket on purpose so that the test below falls back to
        // bisection.
        const double slope = 3.0 * q * q * a + 6.0 * q * p * (b - a) + 3.0 * p * p * (1.0 - b);
        double next = slope > 0.0 ? p - r / slope : low - 1.0;
        if (!(next > low && next < high))
            next = 0.5 * (low + high);
        // The bracket is now about as narrow as a double can resolve near 1, so further steps
        // would gain nothing and the current p is kept.
        if (high - low <= 1e-15)
            break;
        p = next;
    }
    return float(p);
}

// d and e are neighbouring keys and u is the fraction of the time between them, from 0 to 1. The
// flags of the left key alone choose the interpolation; a combination other than exactly one of
// the three mode bits gives 0.
float KFCurve::EvaluateSegment(int d, int e, double u)
{
    using namespace kfcurve_eval_detail;
    const KFCurveKeyAttr& k = *KeyAt(d).attr;
    const float v0 = KeyAt(d).value, v1 = KeyAt(e).value;
    switch (k.flags & 0xe) {
    case 2:
        // A constant segment holds the left key's value, or the right key's value over the whole
        // segment when 0x100 is set.
        return (k.flags & 0x100) ? v1 : v0;
    case 4:
        return float(v0 + (double(v1) - v0) * u);
    case 8: {
        const auto valueOf = [u](const SegmentCache& s) {
            const float* p = s.p;
            if (!s.weighted)
                return Bezier(p[0], p[1], p[2], p[3], float(u));
            // In a weighted segment time is itself a Bezier of the parameter, so the time fraction
            // must first be turned into the parameter. Unweighted handles sit at thirds, where the
            // two are equal.
            return Bezier(p[0], p[1], p[2], p[3], SolveBezierTime(float(u), s.wr, s.wl));
        };
        const SegmentCache* s = mSegment.get();
        // A cached segment counts only for the same left key and the same tangent generation;
        // control values worked out under an older generation are refilled.
        if (!s || s->index != d || s->generation != KFCurveGetTangentGeneration()) {
            // Readers on several threads work the segment out without keeping
            // it (only they need a record on the stack).
            if (VykConcurrentReads::Active()) {
                SegmentCache own;
                FillSegment(own, d);
                return valueOf(own);
            }
            CacheSegment(d);
            // Fetched again because the pointer read above may have been null before CacheSegment
            // ran.
            s = mSegment.get();
        }
        return valueOf(*s);
    }
    default:
        return 0.0f;
    }
}

void KFCurve::CacheSegment(int d)
{
    FillSegment(UseSegment(), d);
}

// Works out everything needed to evaluate the segment from key d to key d + 1, so d must not be
// the last key. It writes just to s, which lets EvaluateSegment use it on a stack record as well
// as on the shared cache.
void KFCurve::FillSegment(SegmentCache& s, int d)
{
    const int e = d + 1;
    const float dt = Seconds(d, e);
    const float rd = GetRightDerivative(d);
    const float ld = GetLeftDerivative(e);
    const float v0 = KeyAt(d).value, v1 = KeyAt(e).value;
    // Either bit makes the whole segment weighted, and then the weights of both ends are fetched.
    s.weighted = (KeyAt(d).attr->flags & 0x03000000) != 0;
    s.wr = s.weighted ? GetRightWeight(d) : 1.0f / 3.0f;
    s.wl = s.weighted ? GetLeftWeight(e) : 1.0f / 3.0f;
    s.p[0] = v0;
    s.p[3] = v1;
    if (s.weighted) {
        // A handle reaches the fraction wr of the segment's duration along the tangent. With v0 =
        // 0, rd = 2 per second, dt = 3 s and wr = 0.5, p[1] is 3; the unweighted form below gives
        // 2.
        s.p[1] = v0 + rd * dt * s.wr;
        s.p[2] = v1 - ld * dt * s.wl;
    } else {
        s.p[1] = v0 + rd * dt / 3.0f;
        s.p[2] = v1 - ld * dt / 3.0f;
    }
    s.start = KeyAt(d).time;
    s.end = KeyAt(e).time;
    s.index = d;
    s.generation = KFCurveGetTangentGeneration();
}

// x is a key position as returned by FindKeyExtrapolated: the whole part names the left key and
// the rest is the fraction towards the next one. For x = 2.25 this evaluates keys 2 and 3 at u =
// 0.25.
float KFCurve::EvaluateIndex(double x)
{
    if (mKeyCount == 0)
        return mDefaultValue;
    if (mKeyCount == 1)
        return KeyAt(0).value;
    // Also rejects NaN, which must not reach the conversion to int. The -1 that stands for an
    // empty curve is dealt with earlier by the key count.
    if (!(x >= 0.0 && x <= double(mKeyCount - 1)))
        return 0.0f;
    const int d = int(x); // x is not negative: truncation is floor
    const int e = double(d) == x ? d : d + 1;
    // A whole x is a key itself. This also covers the last key, which has no segment to its right.
    if (d == e)
        return KeyAt(d).value;
    return EvaluateSegment(d, e, x - d);
}

// Maps a time outside the keys back into their range according to the extrapolation type and
// returns a fractional key index, or -1 without keys. Type 5 is mapped like type 2 here; Evaluate
// adds its value offset afterwards. lastIndex may be null.
double KFCurve::FindKeyExtrapolated(VykTime time, int* lastIndex)
{
    using namespace kfcurve_eval_detail;
    if (mKeyCount == 0)
        return -1.0;
    const int64_t first = KeyAt(0).time;
    const int64_t last = KeyAt(mKeyCount - 1).time;
    // Key times may be any int64 (a damaged file): the span and everything
    // derived from it is worked out in 128 bits, where none of it overflows.
    const __int128 span = __int128(last) - first;
    const int64_t t = time.Get();
    if (t < first) {
        // The test on span also protects the divisions below from keys that all share one time.
        if (mPreType == 1 || span <= 0) {
            if (lastIndex)
                *lastIndex = 0;
            return 0.0;
        }
        // The end of the last repetition the count allows; it may lie past
        // the smallest time, and then no time reaches it.
        const __int128 limit = __int128(first) - __int128(uint32_t(mPreCount)) * span;
        if (t <= limit) {
            if (lastIndex)
                *lastIndex = 0;
            return 0.0;
        }
        const __int128 diff = __int128(t) - first;
        // diff is negative and the division truncates towards zero, so n counts the whole spans
        // passed and r lies in (-span, 0]. With keys from 0 to 10 and t = -13, n is 1 and r is -3,
        // and type 2 maps to 7. Type 3 mirrors even n: t = -3 has n = 0 and maps to 3, while t =
        // -13 maps to 7.
        const __int128 n = -(diff / span);
        const __int128 r = n * span + diff;
        __int128 mapped = t;
        if (mPreType == 2 || mPreType == 5)
            mapped = first + span + r;
        else if (mPreType == 3)
            mapped = (n % 2 == 0) ? first - r : first + span + r;
        return FindKey(Saturate(mapped), lastIndex);
    }
    if (t <= last)
        return FindKey(time, lastIndex);
    if (mPostType == 1 || span <= 0) {
        if (lastIndex)
            *lastIndex = mKeyCount - 1;
        return mKeyCount - 1;
    }
    const __int128 limit = __int128(last) + __int128(uint32_t(mPostCount)) * span;
    if (t >= limit) {
        if (lastIndex)
            *lastIndex = mKeyCount - 1;
        return mKeyCount - 1;
    }
    const __int128 diff = __int128(t) - last;
    // The counterpart after the last key, with r in [0, span). With keys from 0 to 10, t = 23
    // gives n = 1 and r = 3, which types 2 and 3 both map to 3; t = 13 gives n = 0, which type 2
    // maps to 3 and type 3 mirrors to 7.
    const __int128 n = diff / span;
    const __int128 r = diff - n * span;
    __int128 mapped = t;
    if (mPostType == 2 || mPostType == 5)
        mapped = first + r;
    else if (mPostType == 3)
        mapped = (n % 2 == 0) ? last - r : first + r;
    return FindKey(Saturate(mapped), lastIndex);
}

float KFCurve::Evaluate(VykTime time, int* lastIndex)
{
    using namespace kfcurve_eval_detail;
    const int64_t t = time.Get();
    // Readers on several threads move a hint of their own.
    int ownHint = 0;
    if (!lastIndex && VykConcurrentReads::Active()) {
        // The private hint starts from the shared one, so the search keeps its head start while
        // mLastFound is left unwritten.
        ownHint = mLastFound;
        lastIndex = &ownHint;
    }
    // Fast path: a time inside the cached cubic segment, where neither
    // extrapolation counts. The hint moves as FindKey would move it.
    const SegmentCache* s = mSegment.get();
    if (s && s->index >= 0 && t > s->start && t < s->end && s->generation == KFCurveGetTangentGeneration()) {
        int& hint = lastIndex ? *lastIndex : mLastFound;
        hint = std::clamp(hint, 0, mKeyCount - 1) > s->index ? s->index : s->index + 1;
        // Unsigned subtraction gives the right distance even where the signed difference of two
        // int64 times would overflow. Adding the index and taking it off again rounds the fraction
        // as the x - d in EvaluateIndex does.
        const double f =
            s->index + double(uint64_t(t) - uint64_t(s->start)) / double(uint64_t(s->end) - uint64_t(s->start));
        const float u = float(f - s->index);
        return Bezier(s->p[0], s->p[1], s->p[2], s->p[3], s->weighted ? SolveBezierTime(u, s->wr, s->wl) : u);
    }
    // Type 4 continues along the end key's tangent. Its values do not come from any place between
    // the keys, so it is settled before the time is mapped.
    if (mKeyCount >= 2 && (mPreType == 4 || mPostType == 4)) {
        const int64_t first = KeyAt(0).time;
        const int64_t last = KeyAt(mKeyCount - 1).time;
        const __int128 span = __int128(last) - first;
        if (t < first && mPreType == 4) {
            const __int128 reach = __int128(uint32_t(mPreCount)) * span;
            const __int128 limit = __int128(first) - reach;
            // Past the allowed repetitions the distance stops growing and the value stays level;
            // -1 lifts that limit. With a span of 10 s, a count of 2 and a slope of 3 per second,
            // a time 50 s before the first key uses -20 s and gives the first value minus 60.
            const __int128 d = (t < limit && mPreCount != -1) ? -reach : __int128(t) - first;
            return float(KeyAt(0).value + double(d) / VykTime::kTicksPerSecond * GetRightDerivative(0));
        }
        if (t > last && mPostType == 4) {
            const __int128 reach = __int128(uint32_t(mPostCount)) * span;
            const __int128 limit = __int128(last) + reach;
            const __int128 d = (t > limit && mPostCount != -1) ? reach : __int128(t) - last;
            return float(KeyAt(mKeyCount - 1).value +
                         double(d) / VykTime::kTicksPerSecond * GetLeftDerivative(mKeyCount - 1));
        }
    }
    float v = EvaluateIndex(FindKeyExtrapolated(time, lastIndex));
    // Type 5 repeats the curve shifted by the rise from first to last key for each cycle, so that
    // repetitions join up.
    if (mKeyCount >= 2 && (mPreType == 5 || mPostType == 5)) {
        const int64_t first = KeyAt(0).time;
        const int64_t last = KeyAt(mKeyCount - 1).time;
        const __int128 span = __int128(last) - first;
        const float delta = KeyAt(mKeyCount - 1).value - KeyAt(0).value;
        if (t < first && mPreType == 5) {
            // The cycle next to the keys counts as 1. With a span of 10 and t 13 before the first
            // key, cycles is 2, so two deltas come off the value found at the mapped time. The cap
            // keeps times beyond the last repetition at a fixed level.
            const __int128 cycles = span < 1 ? 1 : (__int128(first) - t) / span + 1;
            v -= float(double(std::min<__int128>(cycles, uint32_t(mPreCount)))) * delta;
        } else if (t > last && mPostType == 5) {
            const __int128 cycles = span < 1 ? 1 : (__int128(t) - last) / span + 1;
            v += float(double(std::min<__int128>(cycles, uint32_t(mPostCount)))) * delta;
        }
    }
    return v;
}

double KFCurve::EvaluateCached(VykTime time, int* lastIndex)
{
    const int64_t cached = GetCachedTime().Get();
    // INT64_MAX in the cache is treated as no cached time, so a query for exactly that time is
    // evaluated on each call. On a hit lastIndex is left as it was.
    if (time.Get() != cached || cached == INT64_MAX) {
        const float value = Evaluate(time, lastIndex);
        SetEvaluationCache(time, value);
    }
    return mSegment->cacheValue;
}

// Derivative per second at position f, strictly between keys d and e. Callers handle a position
// exactly on a key themselves, since the left and right tangents may differ there.
float KFCurve::SegmentDerivative(int d, int e, double f, bool right)
{
    using namespace kfcurve_eval_detail;
    (void)right;
    const KFCurveKeyAttr& k = *KeyAt(d).attr;
    const float v0 = KeyAt(d).value, v1 = KeyAt(e).value;
    const float dt = Seconds(d, e);
    const float u = float(f - d);
    switch (k.flags & 0xe) {
    case 2:
        return 0.0f;
    case 4:
        return (v1 - v0) / dt;
    case 8: {
        const float rd = GetRightDerivative(d);
        const float ld = GetLeftDerivative(e);
        // The factor 3 completes BezierSlope, and dividing by dt turns a change per parameter into
        // a change per second. Control values 0, 2, 4, 6 over 3 s give 2 * 3 / 3 = 2.
        if (!(k.flags & 0x03000000))
            return BezierSlope(v0, v0 + rd * dt / 3.0f, v1 - ld * dt / 3.0f, v1, u) * 3.0f / dt;
        const float wr = GetRightWeight(d), wl = GetLeftWeight(e);
        const float p = SolveBezierTime(u, wr, wl);
        const float dv = BezierSlope(v0, v0 + rd * dt * wr, v1 - ld * dt * wl, v1, p);
        // By the chain rule the result is the value's slope over the time's slope, both in the
        // parameter p. Both lack the same factor 3, so it cancels; a flat time curve would divide
        // by zero and yields 0 instead.
        const float dtp = BezierSlope(0.0f, wr, 1.0f - wl, 1.0f, p);
        return dtp != 0.0f ? dv / (dtp * dt) : 0.0f;
    }
    default:
        return 0.0f;
    }
}

float KFCurve::EvaluateLeftDerivative(VykTime time, int* lastIndex)
{
    if (mKeyCount < 2)
        return 0.0f;
    // The time goes to FindKey as it is, without the extrapolation mapping that Evaluate applies.
    const double f = FindKey(time, lastIndex);
    const int d = int(std::floor(f));
    const int e = int(std::ceil(f));
    if (d < 0)
        return 0.0f;
    if (d == e)
        return GetLeftDerivative(d);
    if (e >= mKeyCount)
        return 0.0f;
    return SegmentDerivative(d, e, f, false);
}

float KFCurve::EvaluateRightDerivative(VykTime time, int* lastIndex)
{
    if (mKeyCount < 2)
        return 0.0f;
    const double f = FindKey(time, lastIndex);
    const int d = int(std::floor(f));
    const int e = int(std::ceil(f));
    // Exactly on a key the right tangent is returned, where EvaluateLeftDerivative returns the
    // left one. Between keys the two methods agree.
    if (d == e)
        return d >= 0 ? GetRightDerivative(e) : 0.0f;
    if (d < 0 || e >= mKeyCount)
        return 0.0f;
    return SegmentDerivative(d, e, f, true);
}

// Finds where the segment's slope is zero and returns how many such times lie strictly between its
// keys, 0 to 2, earlier one first. The outputs may be written before they are tested, so callers
// may use just as many as the return value says.
int KFCurve::FindSegmentExtremaTimes(int index, VykTime& time1, VykTime& time2)
{
    if (index < 0 || index >= mKeyCount - 1)
        return 0;
    const int64_t start = KeyAt(index).time, end = KeyAt(index + 1).time;
    const float dt = Seconds(index, index + 1);
    const float p0 = KeyAt(index).value, p3 = KeyAt(index + 1).value;
    const float p1 = p0 + GetRightDerivative(index) * dt / 3.0f;
    const float p2 = p3 - GetLeftDerivative(index + 1) * dt / 3.0f;
    // The Bezier's derivative in its parameter s, expanded to a * s * s + b * s + c; its roots are
    // the candidates.
    const float a = 3 * p3 - 9 * p2 + 9 * p1 - 3 * p0;
    const float b = 6 * p2 - 12 * p1 + 6 * p0;
    const float c = 3 * p1 - 3 * p0;
    auto toTime = [&](float s) {
        VykTime offset;
        offset.SetSecondDouble(double(s) * dt);
        return VykTime(start) + offset;
    };
    auto inside = [&](VykTime t) { return t.Get() > start && t.Get() < end; };
    if (a == 0.0f) {
        // A quadratic Bezier: the derivative is linear in the parameter.
        if (b == 0.0f)
            return 0;
        // Control values 0, 1, 1, 0 give a = 0, b = -6 and c = 3, so the extremum is at s = 0.5,
        // the middle of the segment.
        time1 = toTime(-c / b);
        return inside(time1) ? 1 : 0;
    }
    const float disc = b * b - 4 * a * c;
    // No real root means the slope never reaches zero; the negated test turns away NaN as well.
    if (!(disc >= 0.0f))
        return 0;
    if (disc == 0.0f) {
        time1 = toTime(-b / (2 * a));
        return inside(time1) ? 1 : 0;
    }
    const float root = std::sqrt(disc);
    float s1 = (root - b) / (2 * a), s2 = (-b - root) / (2 * a);
    // A negative a reverses the order of the two roots, so they are sorted to keep time1 the
    // earlier.
    if (s1 > s2)
        std::swap(s1, s2);
    time1 = toTime(s1);
    time2 = toTime(s2);
    const bool in1 = inside(time1), in2 = inside(time2);
    if (in1 && in2)
        return 2;
    if (in1)
        return 1;
    if (in2) {
        // When just the later root is inside, it moves to time1, the place where a caller looks
        // for a single result.
        time1 = time2;
        return 1;
    }
    return 0;
}

int KFCurve::FindSegmentExtremaValues(int index, float& value1, float& value2)
{
    VykTime t1, t2;
    const int found = FindSegmentExtremaTimes(index, t1, t2);
    // Values are written just for the times found; the other arguments keep what the caller had in
    // them.
    if (found >= 1)
        value1 = Evaluate(t1);
    if (found >= 2)
        value2 = Evaluate(t2);
    return found;
}

int KFCurve::FindSegmentExtrema(int index, VykTime& time1, float& value1, VykTime& time2, float& value2)
{
    const int found = FindSegmentExtremaTimes(index, time1, time2);
    if (found >= 1)
        value1 = Evaluate(time1);
    if (found >= 2)
        value2 = Evaluate(time2);
    return found;
}

int KFCurve::GetExtrapolatedKeyCount() const
{
    if (mKeyCount == 0)
        return 0;
    // Each repetition adds mKeyCount - 1 keys because it shares one with its neighbour. Four keys
    // with counts 1 and 2 give 4 + 3 * 3 = 13. A count of -1 is read as 4294967295, hence the cap
    // at INT32_MAX.
    const int64_t total = int64_t(mKeyCount) + (int64_t(uint32_t(mPreCount)) + uint32_t(mPostCount)) * (mKeyCount - 1);
    return int(std::min<int64_t>(total, INT32_MAX));
}

// Turns an index counted from the earliest repeated key into a real key index. region becomes 0
// for a negative index or no keys, 1 before the keys, 2 on them, 3 after them and 4 past the last
// repetition.
int KFCurve::MapExtrapolatedKeyIndex(int v, int& region) const
{
    const int64_t n = mKeyCount;
    const int64_t m = n - 1;
    region = 0;
    if (v < 0 || n == 0)
        return 0;
    // With one key a cycle has no length, and the remainders by m below would divide by zero.
    if (m == 0) {
        region = 2;
        return 0;
    }
    const int64_t pre = int64_t(uint32_t(mPreCount)) * m;
    // Mirror cycles are counted outward from the keys, by the distance q from
    // the end key; the cycle next to the keys is mirrored, as in evaluation.
    auto mirror = [m](int64_t q, bool pre) {
        // position runs from 1 to m within its cycle. For four keys, one step before the first key
        // gives key 1 and one step after the last gives key 2, as a reflection should.
        const int64_t position = (q - 1) % m + 1;
        const bool mirrored = ((q - 1) / m) % 2 == 0;
        return int(mirrored == pre ? position : m - position);
    };
    if (v < pre) {
        region = 1;
        switch (mPreType) {
        case 2:
        case 5:
            return int(v % m);
        case 3:
            return mirror(pre - v, true);
        default:
            return 0;
        }
    }
    if (v < pre + n) {
        region = 2;
        return int(v - pre);
    }
    if (v >= n + m * (int64_t(uint32_t(mPreCount)) + uint32_t(mPostCount))) {
        region = 4;
        return int(m);
    }
    region = 3;
    switch (mPostType) {
    case 2:
    case 5:
        // This equals (v - pre) % m with m added first. With four keys and pre = 3, the last key
        // is v = 6 and v = 7 gives key 1, because the last key already stands for key 0 of the
        // next cycle.
        return int((v - 1 + n - pre) % m);
    case 3:
        return mirror(v - pre - m, false);
    default:
        return int(m);
    }
}
