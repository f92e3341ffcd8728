// "Unroll Filter" on key-curve engines: each key of a rotation node becomes
// the equivalent triple nearest the previous one, on a synchronised copy of
// the node that then replaces the node's keys over the filter's range (in
// place when the range is the whole time line and the keys are synchronised). With
// the path test a key is a new reference only when the change of triple
// matches the true change of rotation.
#pragma once

#include "vyksdk/scene/animation/filters/KFCurveFilter.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

class KFCurveFilterUnroll : public KFCurveFilter
{
public:
    // Quality and path test from the process-wide take settings.
    KFCurveFilterUnroll();

    // False: a lone curve cannot be unrolled.
    bool Apply(KFCurve& curve) override;
    // curves[0..2] = X, Y, Z through a temporary node of the recorded order.
    bool Apply(KFCurve** curves, int count) override;
    // Records the node's rotation order; refuses a node that is not a
    // three-curve rotation and one without keys.
    bool Apply(KFCurveNode& node, bool recursive) override;
    void Reset() override;

    double GetQuality() const { return mQuality; }
    void SetQuality(double quality) { mQuality = quality; }
    bool GetPathTest() const { return mPathTest; }
    void SetPathTest(bool on) { mPathTest = on; }
    int32_t GetRotationOrder() const { return mRotationOrder; }

    // (rotation angle in degrees)^2 / (squared Euler distance) from a to b;
    // 100 for equal triples.
    static double PathRatio(const double* a, const double* b);

private:
    // Unrolls the keys of three synchronised curves from a to b; false when
    // no key is at or after a (h == -1) or, unless onlyWhenReplaced, when a
    // single key would be replaced; with onlyWhenReplaced a single key is
    // left alone and the answer is true.
    bool UnrollKeys(KFCurve** curves, VykTime a, VykTime b, bool onlyWhenReplaced);

    double mQuality = 0.25;
    bool mPathTest = false;
    int32_t mRotationOrder = 0;
};
