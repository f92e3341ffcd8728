// "Gimble Killer" on key-curve engines: rewrites the keys of a rotation node's
// X, Y and Z curves so that each key's triple is the equivalent one closest to
// the previous key's, inserting keys where the rotation between two keys is
// still large. The curves' key times are synchronised first unless asked not to.
#pragma once

#include "vyksdk/scene/animation/filters/KFCurveFilter.h"

class KFCurveFilterGimbleKiller : public KFCurveFilter
{
public:
    KFCurveFilterGimbleKiller();

    // False: a lone curve cannot be filtered.
    bool Apply(KFCurve& curve) override;
    // curves[0..2] = X, Y, Z through a temporary rotation node.
    bool Apply(KFCurve** curves, int count) override;
    // Refuses a node that is not a three-channel rotation, one whose X curve
    // has no key and curves whose key counts would differ in the walk; the
    // node is unchanged then.
    bool Apply(KFCurveNode& node, bool recursive) override;
    void Reset() override;

    bool GetSynchronizeKeys() const { return mSynchronizeKeys; }
    void SetSynchronizeKeys(bool on) { mSynchronizeKeys = on; }

private:
    bool mSynchronizeKeys = true;
};
