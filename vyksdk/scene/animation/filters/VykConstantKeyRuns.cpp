/*
 * Moves keys off a curve's end onto a stack and later appends them again with their attributes.
 */
#include "vyksdk/scene/animation/filters/VykConstantKeyRuns.h"

#include "vyksdk/scene/animation/KFCurve.h"

void VykKeysAside::TakeLast(KFCurve& curve)
{
    const int last = curve.GetKeyCount() - 1;
    if (last < 0)
        return;
    if (mKeys.empty())
        mKeys.reserve(size_t(last) + 1);
    KFCurveKeyRecord record;
    curve.GetKey(last, record);
    mKeys.push_back(record);
    // The last key goes without touching the others.
    curve.RemoveKey(last);
}

void VykKeysAside::PutBack(KFCurve& curve)
{
    // Walks backwards because the latest key was taken first: keys taken as 30, 20 return as 20,
    // 30.
    for (auto key = mKeys.rbegin(); key != mKeys.rend(); ++key) {
        const int i = curve.AppendKeyFast(key->GetTime(), key->GetValue());
        if (i >= 0)
            curve.SetKeyAttribute(i, *key);
    }
    mKeys.clear();
}
