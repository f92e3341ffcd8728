// "Unroll Filter": makes the three Euler curves of a rotation continuous. Key
// by key each (X, Y, Z) triple becomes the equivalent triple closest to the
// previous key's, on synchronised copies that are then written back over the
// filter span with the seams kept continuous.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilterCurveGroup.h"

#include <cstdint>

class VykAnimCurveFilterUnroll : public VykAnimCurveFilterCurveGroup
{
public:
    using VykAnimCurveFilterCurveGroup::Apply;
    using VykAnimCurveFilterCurveGroup::NeedApply;

    // Quality and path test from the process-wide take settings.
    VykAnimCurveFilterUnroll();

    const char* GetName() const override { return "Unroll Filter"; }
    // True for three curves; else code 1 and false.
    bool NeedApply(VykAnimCurve** curves, int count, VykStatus* status) override;
    // The checks of an Euler rotation node with three curves.
    bool NeedApply(VykAnimCurveNode* node, VykStatus* status) override;
    // Unrolls curves[0..2] = X, Y, Z.
    bool Apply(VykAnimCurve** curves, int count, VykStatus* status) override;
    // The node checks (taking the node's rotation order unless one was set),
    // then the array form on its three curves.
    bool Apply(VykAnimCurveNode* node, VykStatus* status) override;
    void Reset() override;

    double GetQuality() const { return mQuality; }
    void SetQuality(double quality) { mQuality = quality; }
    bool GetPathTest() const { return mPathTest; }
    void SetPathTest(bool on) { mPathTest = on; }
    bool GetResetTangentsOnFlip() const { return mResetTangentsOnFlip; }
    void SetResetTangentsOnFlip(bool on) { mResetTangentsOnFlip = on; }
    // Kept by the node form afterwards.
    void SetRotationOrder(int32_t order)
    {
        mRotationOrder = order;
        mRotationOrderForced = true;
    }
    int32_t GetRotationOrder() const { return mRotationOrder; }

    // How long the Euler path from a to b is for the rotation it makes:
    // (rotation angle in degrees)^2 / (squared Euler distance); 100 for equal triples.
    static double PathRatio(const double* a, const double* b);

private:
    // Node checks; the node's own curves (channel order) into curves.
    bool CheckNode(VykAnimCurveNode* node, VykStatus* status, bool takeOrder, VykAnimCurve** curves);

    double mQuality = 0.25;
    bool mPathTest = false;
    bool mResetTangentsOnFlip = false;
    int32_t mRotationOrder = 0;
    bool mRotationOrderForced = false;
    int32_t mLayerType = 0;
};
