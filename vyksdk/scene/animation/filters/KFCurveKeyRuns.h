// The constant-key run removal's view of an engine: its keys, their flags
// and auto slopes, and the keys set aside above the walk.
#pragma once

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/filters/VykConstantKeyRuns.h"

struct KFCurveKeyRuns
{
    KFCurve& curve;
    VykKeysAside aside{};
    int Count() const { return curve.GetKeyCount(); }
    float Value(int j) const { return curve.GetKeyValue(j); }
    bool IsCubic(int j) const { return (curve.GetKeyFlags(j) & eVykKeyCubic) != 0; }
    bool HasAutoTangent(int j) const { return (curve.GetKeyFlags(j) & eVykKeyTangentAuto) != 0; }
    float LeftAuto(int j) const { return curve.GetLeftAuto(j); }
    float RightAuto(int j) const { return curve.GetRightAuto(j); }
    void RemoveKeys(int first, int last) { curve.RemoveKeys(first, last); }
    void ClearKeepingValue(float value)
    {
        curve.ClearKeys();
        curve.SetDefaultValue(value);
    }
    bool CanSetAside() const { return true; }
    void SetLastAside() { aside.TakeLast(curve); }
    void PutBackAside() { aside.PutBack(curve); }
};
