// The run removal both constant key reducers share: from the stop key down to
// the start key, runs of keys that with their two neighbours on each side are
// flat and inside the value band of the run's highest key are removed. The
// curve is reached through an adapter so that the engine's filter and the
// curve object's filter walk the same way.
#pragma once

#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"

#include <cstring>
#include <vector>

class KFCurve;

// Keys taken off the end of an engine, newest last, and put back in order.
class VykKeysAside
{
public:
    void TakeLast(KFCurve& curve);
    void PutBack(KFCurve& curve);

private:
    std::vector<VykDefaultKeyImplementation> mKeys;
};

struct VykConstantKeyRunOptions
{
    double valuePrecision = 0.0;
    // The band's ends rounded to single precision (the engine filter's), else
    // kept in double.
    bool floatBand = false;
    bool onlyAutoTangentKeys = true;
    bool keepFirstAndLastKeys = false;
    bool keepOneKey = false;
    // Keys more than this many places above the walk are set aside while it
    // goes on (and put back afterwards), so that removing a run moves only a
    // few keys; the walk never reaches them.
    int setAsideMargin = 6;
    // ... but only once more than this many keys lie above the run: moving
    // fewer keys per removal costs less than setting them aside and back.
    int setAsideAbove = 4096;
};

// The settings both constant key reducers hold, with their accessors.
class VykConstantKeyReducerSettings
{
public:
    double GetPrecision() const { return mPrecision; }
    void SetPrecision(double precision) { mPrecision = precision; }
    double GetValuePrecision() const { return mValuePrecision; }
    void SetValuePrecision(double precision) { mValuePrecision = precision; }
    bool GetKeepFirstAndLastKeys() const { return mKeepFirstAndLastKeys; }
    void SetKeepFirstAndLastKeys(bool on) { mKeepFirstAndLastKeys = on; }
    bool GetKeepOneKey() const { return mKeepOneKey; }
    void SetKeepOneKey(bool on) { mKeepOneKey = on; }
    void SetOnlyAutoTangentKeys(bool on) { mOnlyAutoTangentKeys = on; }
    double GetTranslationPrecision() const { return mTranslationPrecision; }
    void SetTranslationPrecision(double precision) { mTranslationPrecision = precision; }
    double GetRotationPrecision() const { return mRotationPrecision; }
    void SetRotationPrecision(double precision) { mRotationPrecision = precision; }
    double GetScalingPrecision() const { return mScalingPrecision; }
    void SetScalingPrecision(double precision) { mScalingPrecision = precision; }
    double GetOtherPrecision() const { return mOtherPrecision; }
    void SetOtherPrecision(double precision) { mOtherPrecision = precision; }

protected:
    // The defaults, given as they are stored (single precision widened, or double).
    void ResetSettings(double precision, double translation, double scaling)
    {
        mPrecision = mValuePrecision = mRotationPrecision = mOtherPrecision = precision;
        mTranslationPrecision = translation;
        mScalingPrecision = scaling;
        mKeepFirstAndLastKeys = false;
        mKeepOneKey = false;
        mOnlyAutoTangentKeys = true;
    }
    VykConstantKeyRunOptions RunOptions(bool floatBand) const
    {
        VykConstantKeyRunOptions options;
        options.valuePrecision = mValuePrecision;
        options.floatBand = floatBand;
        options.onlyAutoTangentKeys = mOnlyAutoTangentKeys;
        options.keepFirstAndLastKeys = mKeepFirstAndLastKeys;
        options.keepOneKey = mKeepOneKey;
        return options;
    }
    // The channel precision of a node named name under parent (exact names):
    // rotation, else scaling, else translation, else the other precision.
    double ChannelPrecision(const char* name, const char* parent) const
    {
        auto is = [&](const char* a, const char* b) {
            return std::strcmp(name, a) == 0 || std::strcmp(name, b) == 0 || std::strcmp(parent, a) == 0 ||
                   std::strcmp(parent, b) == 0;
        };
        return is("R", "Lcl Rotation")      ? mRotationPrecision
               : is("S", "Lcl Scaling")     ? mScalingPrecision
               : is("T", "Lcl Translation") ? mTranslationPrecision
                                            : mOtherPrecision;
    }

    double mPrecision = 0.009;
    double mValuePrecision = 0.009;
    double mTranslationPrecision = 0.00009;
    double mRotationPrecision = 0.009;
    double mScalingPrecision = 0.004;
    double mOtherPrecision = 0.009;
    bool mKeepFirstAndLastKeys = false;
    bool mKeepOneKey = false;
    bool mOnlyAutoTangentKeys = true;
};

namespace vyk_constant_key_runs_detail {

// Whether each key of the last few windows is flat (not cubic, or cubic with
// both auto slopes zero and, with onlyAuto, an auto tangent), by key index;
// cleared whenever keys are removed or set aside, since slopes follow their
// neighbours.
class FlatKeys
{
public:
    template <class Keys>
    bool IsFlat(Keys& keys, int j, bool onlyAuto)
    {
        Slot& slot = mSlots[j & (kSlots - 1)];
        if (slot.index != j) {
            slot.index = j;
            slot.flat = !keys.IsCubic(j) || ((!onlyAuto || keys.HasAutoTangent(j)) && keys.LeftAuto(j) == 0.0f &&
                                              keys.RightAuto(j) == 0.0f);
        }
        return slot.flat;
    }
    void Clear()
    {
        for (Slot& slot : mSlots)
            slot.index = -1;
    }

private:
    static constexpr int kSlots = 8;
    struct Slot
    {
        int index = -1;
        bool flat = false;
    };
    Slot mSlots[kSlots];
};

// Key k and its two neighbours on each side within [first, last] are flat
// (cubic keys only) and inside [low, high]; a NaN fails. The values are
// looked at first: they are read straight from the keys, while a flat test
// works out the auto slopes.
template <class Keys>
bool WindowPasses(Keys& keys, FlatKeys& flat, int k, int first, int last, double low, double high, bool onlyAuto)
{
    const int top = k + 2 < last ? k + 2 : last;
    const int bottom = k - 2 > first ? k - 2 : first;
    for (int j = top; j >= bottom; --j) {
        const double v = keys.Value(j);
        if (!(v >= low && v <= high))
            return false;
    }
    for (int j = top; j >= bottom; --j) {
        if (!flat.IsFlat(keys, j, onlyAuto))
            return false;
    }
    return true;
}

} // namespace vyk_constant_key_runs_detail

// Keys s..e are the filter's start and stop keys. Removing every key leaves
// the start key with keepOneKey, else no key and the keys' value as the
// curve's (keys.ClearKeepingValue). keys.SetLastAside takes the last key out
// and keys.PutBackAside appends the keys set aside again, in their order.
template <class Keys>
void VykRemoveConstantKeyRuns(Keys& keys, int s, int e, const VykConstantKeyRunOptions& options)
{
    int lo = s, hi = e;
    if (options.keepFirstAndLastKeys) {
        lo = s + 1;
        hi = e - 1;
        if (hi < 0)
            return;
    }
    int k = hi;
    int aside = 0;
    vyk_constant_key_runs_detail::FlatKeys flat;
    while (k >= lo) {
        // Keys far above the run are set aside only when a run is removed:
        // the walk never reads them, so a curve without runs moves no key.
        const int runTop = k;
        const double reference = keys.Value(k);
        double low = reference - options.valuePrecision, high = reference + options.valuePrecision;
        if (options.floatBand) {
            low = double(float(low));
            high = double(float(high));
        }
        int n = 0, first = -1;
        for (;;) {
            if (!vyk_constant_key_runs_detail::WindowPasses(keys, flat, k, s, e, low, high,
                                                            options.onlyAutoTangentKeys)) {
                --k;
                break;
            }
            first = k;
            ++n;
            --k;
            if (first <= lo)
                break;
        }
        if (n == 0)
            continue;
        const bool setAside = keys.Count() - 1 - runTop > options.setAsideAbove;
        while (setAside && keys.Count() - 1 - runTop > options.setAsideMargin && keys.CanSetAside()) {
            keys.SetLastAside();
            ++aside;
        }
        flat.Clear();
        if (n == keys.Count() + aside) {
            if (options.keepOneKey)
                keys.RemoveKeys(s + 1, e);
            else
                keys.ClearKeepingValue(keys.Value(0));
        } else {
            keys.RemoveKeys(first, first + n - 1);
        }
        e -= n;
    }
    keys.PutBackAside();
}
