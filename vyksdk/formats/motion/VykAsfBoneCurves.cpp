// The curves an AMC motion gives the bones of an ASF skeleton.
#include "vyksdk/formats/motion/VykAsfSkeleton.h"

#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterGimbleKiller.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstdio>

namespace vyk_asf_bone_curves_detail {

// The index is the channel number: 0 to 2 translation, 3 to 5 rotation about x, y and z. The
// curves array and the six keyed values follow the same order.
constexpr const char* kSuffixes[6] = {"_tx", "_ty", "_tz", "_rx", "_ry", "_rz"};

// Takes one group of three; clearing the pointers lets later checks see the channels as gone.
void AsfDestroyCurves(VykAnimCurve** curves)
{
    for (int i = 0; i < 3; ++i) {
        if (curves[i])
            curves[i]->Destroy();
        curves[i] = nullptr;
    }
}

// The constant-key reducer over three curves, when asked for; a channel left
// without keys keeps its first value as the bone's static value.
void AsfReduce(VykAnimCurve** curves, VykVector4& values, bool reduce)
{
    if (!reduce)
        return;
    // Taken before reducing, because a curve that has lost its keys can no longer tell its
    // constant.
    float first[3];
    for (int i = 0; i < 3; ++i)
        first[i] = curves[i] && curves[i]->GetKeyCount() > 0 ? curves[i]->GetKeyValue(0) : float(values[i]);
    VykAnimCurveFilterConstantKeyReducer reducer;
    reducer.Apply(curves, 3, nullptr);
    for (int i = 0; i < 3; ++i) {
        if (curves[i] && curves[i]->GetKeyCount() == 0)
            values[i] = first[i];
    }
}

} // namespace vyk_asf_bone_curves_detail

// One translation or rotation channel is enough to create its whole group of three, as the bone's
// axes can spread a single channel over x, y and z: a bone with only rx gets _rx, _ry and _rz.
// Existing curves are kept, and a null scene creates none.
void VykAsfBone::CreateCurves(VykScene* inScene)
{
    using vyk_asf_bone_curves_detail::kSuffixes;
    scene = inScene;
    bool translation = false;
    bool rotation = false;
    for (int32_t i = 0; i < dofCount; ++i) {
        translation = translation || dof[i] <= eVykAsfTz;
        rotation = rotation || dof[i] >= eVykAsfRz;
    }
    for (int c = 0; c < 6 && inScene; ++c) {
        if ((c < 3 && !translation) || (c >= 3 && !rotation) || curves[c])
            continue;
        char curveName[kNameSize + 8];
        std::snprintf(curveName, sizeof(curveName), "%s%s", name, kSuffixes[c]);
        curves[c] = VykAnimCurve::Create(static_cast<VykObject*>(inScene), curveName);
    }
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->CreateCurves(inScene);
}

// Takes the bone's values of one frame in the order of its dof list and keys this bone alone, not
// its children. With baseT the parent offset is left out of the keys; with baseR the summed angles
// are keyed as read, without the axis matrices.
void VykAsfBone::SetFrameKeys(const double* values, VykTime time, double ts, double rs, bool baseT, bool baseR)
{
    VykVector4 t;
    VykVector4 r;
    VykAffineMatrix rotation;
    for (int32_t i = 0; i < dofCount; ++i) {
        const int32_t code = dof[i];
        if (code <= eVykAsfTz) {
            t[code] += ts * values[i];
            continue;
        }
        const int axis = 5 - code; // rz 2, ry 1, rx 0
        r[axis] += rs * values[i];
        VykVector4 single;
        single[axis] = rs * values[i];
        VykAffineMatrix turn;
        turn.SetRotationEulerXYZ(single);
        // Each later channel multiplies from the left: rx, ry, rz in the list gives Rz * Ry * Rx.
        rotation = turn * rotation;
    }
    t = axisMatrix.MultT(t);
    if (!baseT) {
        VykVector4 sum = t + parentPosition;
        sum[3] = 0.0;
        t = parentInverseAxisMatrix.MultT(sum);
    } else if (parent) {
        t = parent->inverseAxisMatrix.MultT(t);
    }
    VykVector4 angles = r;
    if (!baseR)
        VykRotationOrder::ToEuler(VykAsfDofRotationOrder(dof, dofCount), angles,
                                  parentInverseAxisMatrix * axisMatrix * rotation);
    const double keyed[6] = {t[0], t[1], t[2], angles[0], angles[1], angles[2]};
    for (int c = 0; c < 6; ++c) {
        if (curves[c])
            curves[c]->SetKeyValue(curves[c]->AddDefaultKey(time), static_cast<float>(keyed[c]));
    }
}

void VykAsfBone::FinishCurves(bool reduce)
{
    using namespace vyk_asf_bone_curves_detail;
    // The first curve stands for its group, since CreateCurves makes the three together. Fewer
    // than two keys hold no motion, so the group is removed.
    if (curves[0]) {
        if (curves[0]->GetKeyCount() < 2)
            AsfDestroyCurves(curves);
        else
            AsfReduce(curves, localTranslation, reduce);
    }
    if (curves[3]) {
        if (curves[3]->GetKeyCount() < 2) {
            AsfDestroyCurves(curves + 3);
        } else {
            // The filter runs before the reducer so that it still sees the key of every frame.
            // Mode 2 unrolls in the bone's own rotation order, mode 1 runs the other filter, and
            // further values leave the keys alone.
            const int32_t filter = KFCurveGetRotationFilter();
            if (filter == 2) {
                VykAnimCurveFilterUnroll unroll;
                unroll.SetRotationOrder(VykAsfDofRotationOrder(dof, dofCount));
                unroll.Apply(curves + 3, 3, nullptr);
            } else if (filter == 1) {
                VykAnimCurveFilterGimbleKiller().Apply(curves + 3, 3, nullptr);
            }
            AsfReduce(curves + 3, localRotation, reduce);
        }
    }
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->FinishCurves(reduce);
}
