// "Gimble Killer": rebuilds the keys of a rotation's Euler curves so that
// consecutive keys never jump far in Euler space, inserting keys where the
// rotation between two keys is still large. Every key it writes is cubic
// with auto tangents. A quaternion rotation group (layer type 4) carries its
// fourth curve along.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilterCurveGroup.h"

#include <cstdint>

class VykAnimCurveFilterGimbleKiller : public VykAnimCurveFilterCurveGroup
{
public:
    using VykAnimCurveFilterCurveGroup::Apply;
    using VykAnimCurveFilterCurveGroup::NeedApply;

    VykAnimCurveFilterGimbleKiller() { Reset(); }

    const char* GetName() const override { return "Gimble Killer"; }
    // True for three curves; the status is not touched.
    bool NeedApply(VykAnimCurve** curves, int count, VykStatus* status) override;
    // The node checks: animated, a rotation node, one curve per channel.
    bool NeedApply(VykAnimCurveNode* node, VykStatus* status) override;
    // curves = X, Y, Z (and the fourth curve of a layer-type-4 group).
    // Curves whose key counts would differ in the walk are refused unchanged.
    bool Apply(VykAnimCurve** curves, int count, VykStatus* status) override;
    // The node checks, taking the node's rotation order, then the array form
    // without status.
    bool Apply(VykAnimCurveNode* node, VykStatus* status) override;
    // Layer type 0, synchronisation on, the whole span; the order is kept.
    void Reset() override;

    bool GetSynchronizeKeys() const { return mSynchronizeKeys; }
    void SetSynchronizeKeys(bool on) { mSynchronizeKeys = on; }
    int32_t GetRotationOrder() const { return mRotationOrder; }
    int32_t GetLayerType() const { return mLayerType; }

private:
    // The node checks; the channels' first curves (up to four) into curves.
    bool CheckNode(VykAnimCurveNode* node, VykStatus* status, bool takeOrder, VykAnimCurve** curves);

    int32_t mRotationOrder = 0;
    bool mSynchronizeKeys = true;
    int32_t mLayerType = 0;
};
