// Keeping a key's derivatives when its neighbours change: auto, clamped and
// TCB tangents follow the neighbouring key values, so a key inserted next to
// them would bend the segments on either side. The keys whose derivatives move
// are refitted (TCB) or turned into user tangents holding the former slopes.
#include "vyksdk/scene/animation/KFCurve.h"

#include <algorithm>
#include <cmath>

namespace kfcurve_kept_slopes_detail {

bool IsCubic(int32_t flags) { return (flags & 0xe) == 8; }
int32_t Mode(int32_t flags) { return flags & 0x0f00; }
bool IsTcb(int32_t flags) { return IsCubic(flags) && Mode(flags) == 0x200; }
bool IsUser(int32_t flags) { return Mode(flags) == 0x400 || Mode(flags) == 0xc00; }
bool IsAuto(int32_t flags) { return Mode(flags) == 0x100 || Mode(flags) == 0x900; }

// Equal up to the single-precision rounding of the terms a derivative is made of.
bool Same(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b)) + 1e-12; }

} // namespace kfcurve_kept_slopes_detail

void KFCurve::KeepKeySlopes(int i, std::optional<float> left, std::optional<float> right)
{
    using namespace kfcurve_kept_slopes_detail;
    if (!IsKey(i))
        return;
    // Only sides that a stored word decides: a side next to a linear or
    // constant segment follows the key values alone.
    const bool keepLeft = left.has_value() && i > 0 && IsCubic(KeyAt(i - 1).attr->flags);
    const bool keepRight = right.has_value() && i < mKeyCount - 1 && IsCubic(KeyAt(i).attr->flags);
    const float l = keepLeft ? left.value_or(0.0f) : GetLeftDerivative(i);
    const float r = keepRight ? right.value_or(0.0f) : GetRightDerivative(i);
    auto held = [&] {
        return (!keepLeft || Same(GetLeftDerivative(i), l)) && (!keepRight || Same(GetRightDerivative(i), r));
    };
    if (held())
        return;
    BeginModify();
    const int32_t flags = KeyAt(i).attr->flags;
    if (IsTcb(flags)) {
        // A TCB key stays one when tension, continuity and bias can give both
        // slopes; a broken user key after it takes its left slope from them too.
        const bool hasNext = i + 1 < mKeyCount;
        const float nextLeft = hasNext ? GetLeftDerivative(i + 1) : 0.0f;
        double tension = KeyAt(i).attr->data[0], continuity = 0.0, bias = 0.0;
        TCBFromDerivatives(tension, continuity, bias, l, r, i);
        if (std::isfinite(tension) && std::isfinite(continuity) && std::isfinite(bias)) {
            const KFCurveKeyAttr former = *KeyAt(i).attr;
            SetKeyDataFloat(i, 0, float(tension));
            SetKeyDataFloat(i, 1, float(continuity));
            SetKeyDataFloat(i, 2, float(bias));
            if (held() && (!hasNext || Same(GetLeftDerivative(i + 1), nextLeft))) {
                EndModify();
                return;
            }
            for (int word = 0; word < 3; ++word)
                SetKeyDataFloat(i, word, former.data[word]);
        }
    }
    if (IsCubic(flags)) {
        MakeKeyUser(i, l, r);
    } else if (keepLeft) {
        // A linear or constant key: its left slope is a word of the cubic key before it.
        const int p = i - 1;
        if (!IsUser(KeyAt(p).attr->flags))
            MakeKeyUser(p, GetLeftDerivative(p), GetRightDerivative(p));
        SetKeyDataFloat(p, 1, l);
    }
    EndModify();
}

void KFCurve::MakeKeyUser(int i, float left, float right)
{
    using namespace kfcurve_kept_slopes_detail;
    if (!IsKey(i) || !IsCubic(KeyAt(i).attr->flags))
        return;
    BeginModify();
    const bool hasPrevious = i > 0 && IsCubic(KeyAt(i - 1).attr->flags);
    const bool hasNext = i + 1 < mKeyCount;
    // The next key's left slope as it is now: turning this key user changes
    // how a word of this key reads for a linear, constant or user key after it.
    const float nextLeft = hasNext ? GetLeftDerivative(i + 1) : 0.0f;
    // An auto key after a TCB key reads its bias from its own words; after
    // any other key from that key's next-left word.
    float nextBias = hasNext ? KeyAt(i).attr->data[1] : 0.0f;
    if (hasNext && IsTcb(KeyAt(i).attr->flags)) {
        const int32_t next = KeyAt(i + 1).attr->flags;
        nextBias = (next & 0x800) ? 100.0f : (i + 1 == mKeyCount - 1 ? 0.0f : -KeyAt(i + 1).attr->data[0]);
    }
    // After a TCB key a left slope is no stored word: that key turns user first.
    if (hasPrevious && IsTcb(KeyAt(i - 1).attr->flags))
        MakeKeyUser(i - 1, GetLeftDerivative(i - 1), GetRightDerivative(i - 1));
    KFCurveKeyAttr* attr = UniqueAttr(i);
    if (Mode(attr->flags) == 0x200)
        ResetWeights(*attr);
    attr->flags = (attr->flags & ~0x7f00) | (left == right ? 0x400 : 0xc00);
    attr->data[0] = right;
    const int32_t nextFlags = hasNext ? KeyAt(i + 1).attr->flags : 0;
    if (hasNext && (!IsCubic(nextFlags) || IsUser(nextFlags)))
        attr->data[1] = nextLeft;
    else if (hasNext && IsCubic(nextFlags) && IsAuto(nextFlags))
        attr->data[1] = nextBias;
    InvalidateEvaluationCache();
    NotifyChange(eKFCurveChangeKeyAttribute, i);
    if (hasPrevious)
        SetKeyDataFloat(i - 1, 1, left);
    EndModify();
}
