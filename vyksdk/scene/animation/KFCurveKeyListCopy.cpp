// The older key lists carry fewer tangent bits than a curve holds: version
// 4006 has no progressive clamp, 4005 no time independence either, 4004 not
// even the clamp. An auto key written without those bits has other slopes
// (and moves its neighbours' segments), so such keys are written from a copy
// in which they become user keys with the curve's own slopes where the
// reduced key would not keep them.
#include "vyksdk/scene/animation/KFCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int32_t BitsNotHeld(int version)
{
    if (version >= 4007)
        return 0;
    if (version == 4006)
        return 0x4000;
    if (version == 4005)
        return 0x6000;
    return 0x7000;
}

// The copy must give the very slopes of the curve: a user key carries them exactly.
bool SameSlope(float a, float b)
{
    return a == b;
}

bool IsUser(int32_t flags)
{
    return (flags & 0x0f00) == 0x400 || (flags & 0x0f00) == 0xc00;
}

bool IsCubicAuto(int32_t flags)
{
    return (flags & 0xe) == 8 && (flags & 0x0f00) != 0x200 && (flags & 0x0400) == 0 && (flags & 0x100);
}

} // namespace

KFCurve* KFCurve::CopyHeldByKeyList(int version)
{
    const int32_t notHeld = BitsNotHeld(version);
    bool needed = false;
    for (int i = 0; i < mKeyCount && !needed; ++i)
        needed = IsCubicAuto(KeyAt(i).attr->flags) && (KeyAt(i).attr->flags & notHeld);
    if (!needed)
        return nullptr;
    std::vector<float> left(mKeyCount), right(mKeyCount);
    for (int i = 0; i < mKeyCount; ++i) {
        left[i] = GetLeftDerivative(i);
        right[i] = GetRightDerivative(i);
    }
    KFCurve* copy = Create();
    copy->CopyFrom(*this);
    for (int i = 0; i < mKeyCount; ++i) {
        const int32_t flags = copy->GetKeyFlags(i);
        if (IsCubicAuto(flags) && (flags & notHeld))
            copy->SetKeyFlagBits(i, 0, notHeld, eKFCurveChangeKeyAttribute);
    }
    // A key whose slopes changed takes the curve's own as a user key. A left
    // slope that a key cannot carry itself (a key after a TCB, linear or
    // constant key follows its neighbour) is set through its cubic
    // neighbour, made a user key first. Each fix can move a neighbour's
    // slope, so the check repeats until every slope holds.
    const auto makeUser = [&](int k) {
        const int32_t mode = SameSlope(left[k], right[k]) ? 0x400 : 0xc00;
        copy->SetKeyTangentMode(k, mode, true);
        copy->SetLeftDerivative(k, left[k]);
        copy->SetRightDerivative(k, right[k]);
    };
    const auto isCubic = [&](int k) { return (copy->GetKeyFlags(k) & 0xe) == 8; };
    for (int round = 0; round <= mKeyCount; ++round) {
        bool changed = false;
        for (int i = 0; i < mKeyCount; ++i) {
            const bool leftHolds = SameSlope(copy->GetLeftDerivative(i), left[i]);
            const bool rightHolds = SameSlope(copy->GetRightDerivative(i), right[i]);
            if (leftHolds && rightHolds)
                continue;
            if (isCubic(i) && !IsUser(copy->GetKeyFlags(i))) {
                makeUser(i);
                changed = true;
                continue;
            }
            if (leftHolds || i == 0 || !isCubic(i - 1))
                continue;
            if (!IsUser(copy->GetKeyFlags(i - 1)))
                makeUser(i - 1);
            copy->SetLeftDerivative(i, left[i]);
            changed = true;
        }
        if (!changed)
            break;
    }
    return copy;
}
