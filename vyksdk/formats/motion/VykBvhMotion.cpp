// The scene a BVH hierarchy becomes and the keys its frame lines give.
#include "vyksdk/formats/motion/VykBvhFile.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykTransformEvaluation.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterGimbleKiller.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterUnroll.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/nodes/VykLimitsHelper.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cmath>
#include <cstdio>

namespace vyk_bvh_motion_detail {

constexpr const char* kChannelNames[3] = {"X", "Y", "Z"};

// The property's curve node on the layer and a curve on each of its X, Y, Z
// channels. A curve node made here holds those channels first with nothing
// on them and takes its three curves in one pass; one there already is
// walked channel by channel, as is one of other channels.
VykAnimCurveNode* VectorCurves(const VykProperty& property, VykAnimLayer* layer, VykAnimCurve** curves)
{
    VykAnimCurveNode* node = property.GetCurveNodeOfLayer(layer, false);
    if (!node) {
        node = layer->CreateCurveNode(property);
        if (node && node->GetTypedChannelCount() == 3) {
            node->CreateChannelCurves(curves, 3);
            return node;
        }
    }
    const VykString name = property.GetNameString();
    for (int c = 0; c < 3; ++c)
        curves[c] = property.GetCurve(layer, name.Buffer(), kChannelNames[c], true);
    return node;
}

// The rotation that turns the X axis onto the unit direction d, as Euler XYZ.
VykVector4 BvhBoneRotation(const VykVector4& d)
{
    VykQuaternion q(0.0, -d[2], d[1], d[0] + 1.0);
    if (std::fabs(q.W()) < 1e-9)
        q = VykQuaternion(0.0, 0.0, 1.0, 0.0);
    VykAffineMatrix m;
    m.SetRotationQuaternion(q);
    return m.RotationToEulerXYZ();
}

void BvhSetLimits(VykBvhJoint& joint)
{
    VykLimitsHelper limits(joint.node);
    limits.SetAuto(0, false);
    limits.SetMin(0, joint.offset);
    limits.SetMax(0, joint.offset);
    if (joint.children.GetCount() == 1) {
        const VykVector4& child = joint.children[0]->offset;
        const double length = std::sqrt(child[0] * child[0] + child[1] * child[1] + child[2] * child[2]);
        if (length > 0.0) {
            const VykVector4 d(child[0] / length, child[1] / length, child[2] / length, 0.0);
            const VykVector4 euler = BvhBoneRotation(d);
            limits.SetAuto(1, false);
            limits.SetDefault(1, euler);
            limits.SetRotationAxis(euler);
            limits.SetEuler(false);
            limits.SetMin(1, VykVector4(-180.0, -150.0, -150.0, 0.0));
            limits.SetMax(1, VykVector4(150.0, -150.0, -150.0, 0.0));
        }
    }
    if (joint.endSite)
        limits.SetAuto(1, false);
}

// The constant-key reducer over a triple; a curve left without keys hands its
// value to the curve node's channel.
void BvhReduce(KFCurve** curves, VykAnimCurveNode* curveNode)
{
    KFCurveFilterConstantKeyReducer reducer;
    reducer.Apply(curves, 3);
    for (int i = 0; i < 3; ++i) {
        if (curves[i] && curves[i]->GetKeyCount() == 0 && curveNode)
            curveNode->SetChannelValue(i, static_cast<double>(curves[i]->GetDefaultValue()));
    }
}

} // namespace vyk_bvh_motion_detail

bool VykBvhFile::BuildScene(VykManager* manager, VykScene* scene, VykNode* parent, const char* takeName)
{
    using namespace vyk_bvh_motion_detail;
    if (!scene)
        return true;
    scene->CreateAnimStackWithLayer(takeName);
    scene->ActiveAnimStackName.Set(takeName);
    VykAnimStack* stack = scene->FindAnimStack(takeName);
    VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
    for (int index = 0; index < mJoints.GetCount(); ++index) {
        VykBvhJoint& joint = *mJoints[index];
        char name[VykBvhJoint::kMaxNameLength + 8];
        if (joint.endSite && joint.parent)
            std::snprintf(name, sizeof(name), "%s_End", joint.parent->name);
        else
            std::snprintf(name, sizeof(name), "%s", joint.name);
        joint.node = VykNode::Create(manager, name);
        VykSkeleton* skeleton = VykSkeleton::Create(manager, "");
        skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
        joint.node->SetNodeAttribute(skeleton);
        // A joint stands at its offset until a position channel moves it, the
        // root as much as any other.
        joint.translation = joint.offset;
        if (joint.parent)
            joint.parent->node->AddChild(joint.node);
        else if (parent)
            parent->AddChild(joint.node);
        VykProperty translation = joint.node->GetNodeProperties()[VykNodeProperty::LclTranslation];
        VykProperty rotation = joint.node->GetNodeProperties()[VykNodeProperty::LclRotation];
        translation.Set(VykDouble3(joint.translation[0], joint.translation[1], joint.translation[2]));
        rotation.Set(VykDouble3(joint.rotation[0], joint.rotation[1], joint.rotation[2]));
        if (layer) {
            const VykProperty* properties[2] = {&translation, &rotation};
            for (int p = 0; p < 2; ++p) {
                VykAnimCurve* curves[3] = {};
                joint.curveNodes[p] = VectorCurves(*properties[p], layer, curves);
                for (int c = 0; c < 3; ++c)
                    joint.curves[3 * p + c] = curves[c] ? curves[c]->GetKFCurve() : nullptr;
            }
        }
        if (joint.parent)
            BvhSetLimits(joint);
    }
    return true;
}

void VykBvhFile::ComposeFrame(VykBvhJoint* joint, const double* values)
{
    joint->translation = joint->offset;
    // The rotation channels in file order, after the positions are placed.
    int32_t kinds[VykBvhJoint::kMaxChannels];
    double angles[VykBvhJoint::kMaxChannels];
    int32_t count = 0;
    for (int32_t c = 0; c < joint->channelCount; ++c) {
        const int32_t kind = joint->channelKinds[c];
        if (kind < 3) {
            joint->translation[kind] = values[c];
            continue;
        }
        kinds[count] = kind;
        angles[count++] = values[c];
    }
    if (count == 0) {
        joint->rotation = VykVector4();
        return;
    }
    // Z, Y, X in the file is the Euler XYZ rotation itself: inside the ranges
    // the decomposition below returns (and away from its gimbal case) the
    // angles are the values read.
    if (count == 3 && kinds[0] == 5 && kinds[1] == 4 && kinds[2] == 3 && std::fabs(angles[2]) < 180.0 &&
        std::fabs(angles[1]) < 89.0 && std::fabs(angles[0]) < 180.0) {
        joint->rotation = VykVector4(angles[2], angles[1], angles[0], 0.0);
        return;
    }
    // The product of the channels' single-axis rotations, the file's first
    // channel outermost (each new factor acts first on points, which are
    // rows). Each factor mixes two rows: one sine and cosine per channel.
    double m[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    for (int32_t c = 0; c < count; ++c) {
        const double radians = angles[c] * (M_PI / 180.0);
        const double sine = std::sin(radians), cosine = std::cos(radians);
        // Rows a and b turn; for X (1, 2), Y (2, 0), Z (0, 1).
        const int a = (kinds[c] - 3 + 1) % 3, b = (kinds[c] - 3 + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const double ma = m[a][j], mb = m[b][j];
            m[a][j] = ma * cosine + mb * sine;
            m[b][j] = mb * cosine - ma * sine;
        }
    }
    VykAffineMatrix rotation;
    for (int i = 0; i < 3; ++i)
        rotation.SetRow(i, VykVector4(m[i][0], m[i][1], m[i][2], 0.0));
    joint->rotation = rotation.RotationToEulerXYZ();
}

void VykBvhFile::AppendKeys(const std::vector<int64_t>& times)
{
    // The frames' times rise, so every curve takes its values in one append.
    for (int index = 0; index < mJoints.GetCount(); ++index) {
        VykBvhJoint& joint = *mJoints[index];
        for (int c = 0; c < 6; ++c) {
            std::vector<float>& keyValues = joint.keyValues[c];
            if (joint.curves[c] && keyValues.size() == times.size())
                joint.curves[c]->AppendKeysFast(times.data(), keyValues.data(), static_cast<int>(times.size()));
            std::vector<float>().swap(keyValues);
        }
    }
}

void VykBvhFile::FinishCurves()
{
    using namespace vyk_bvh_motion_detail;
    const bool reduce = mSettings && mSettings->GetImportMotionSettings().ReducesConstantKeys();
    for (int index = 0; index < mJoints.GetCount(); ++index) {
        VykBvhJoint& joint = *mJoints[index];
        if (joint.endSite)
            continue;
        if (joint.KeysTranslation()) {
            for (int c = 0; c < 3; ++c) {
                if (joint.curves[c])
                    joint.curves[c]->EndModify();
            }
            if (reduce)
                BvhReduce(joint.curves, joint.curveNodes[0]);
        }
        for (int c = 3; c < 6; ++c) {
            if (joint.curves[c])
                joint.curves[c]->EndModify();
        }
        if (!joint.curves[3] || !joint.curves[4] || !joint.curves[5])
            continue;
        const int32_t filter = KFCurveGetRotationFilter();
        if (filter == 2)
            KFCurveFilterUnroll().Apply(joint.curves + 3, 3);
        else if (filter == 1)
            KFCurveFilterGimbleKiller().Apply(joint.curves + 3, 3);
        if (reduce)
            BvhReduce(joint.curves + 3, joint.curveNodes[1]);
    }
}

bool VykBvhFile::ReadMotion()
{
    if (!mSettings)
        return false;
    int32_t frames = mSettings->GetInt(kVykMotionImportFrameCount, 0);
    if (frames > mFrameCount) {
        frames = mFrameCount;
        mSettings->SetInt(kVykMotionImportFrameCount, frames);
    }
    if (frames < 0)
        frames = 0;
    const int64_t start = mSettings->GetTime(kVykMotionImportStart, VykTime(0)).Get();
    VykTime periodTime;
    mSettings->GetImportMotionSettings().GetFramePeriod(periodTime);
    // A period that is not positive would stack every key on one time: one
    // frame of the default mode stands in.
    int64_t period = periodTime.Get();
    if (period <= 0)
        period = VykTime::GetFrameDuration();

    // A count from the header reserves no more keys than the bytes left can hold.
    const int64_t perRow = 2 * static_cast<int64_t>(mTotalChannels > 0 ? mTotalChannels : 1);
    const int64_t fitting = GetBytesLeft() / perRow + 1;
    const int reserve = static_cast<int>(frames < fitting ? frames : fitting);
    for (int index = 0; index < mJoints.GetCount(); ++index) {
        VykBvhJoint& joint = *mJoints[index];
        if (joint.endSite)
            continue;
        const int first = joint.KeysTranslation() ? 0 : 3;
        for (int c = first; c < 6; ++c) {
            if (!joint.curves[c])
                continue;
            joint.curves[c]->ReserveKeys(reserve);
            joint.curves[c]->BeginModify();
            joint.keyValues[c].clear();
            joint.keyValues[c].reserve(static_cast<size_t>(reserve));
        }
    }
    std::vector<int64_t> times;
    times.reserve(static_cast<size_t>(reserve));

    double* values = static_cast<double*>(VykMalloc(sizeof(double) * static_cast<size_t>(mTotalChannels + 1)));
    bool read = values != nullptr;
    for (int32_t frame = 0; read && frame < frames; ++frame) {
        int64_t time = 0;
        if (__builtin_mul_overflow(static_cast<int64_t>(frame), period, &time) ||
            __builtin_add_overflow(time, start, &time) || !NextLine()) {
            read = false;
            break;
        }
        read = ReadDoubles(values, mTotalChannels, 1.0);
        for (int32_t v = 0; read && v < mTotalChannels; ++v)
            read = std::isfinite(values[v]);
        if (!read || !AdvanceReadProgress()) {
            read = false;
            break;
        }
        times.push_back(time);
        const double* at = values;
        for (int index = 0; index < mJoints.GetCount(); ++index) {
            VykBvhJoint& joint = *mJoints[index];
            if (joint.endSite)
                continue;
            ComposeFrame(&joint, at);
            at += joint.channelCount;
            if (joint.KeysTranslation()) {
                for (int c = 0; c < 3; ++c) {
                    if (joint.curves[c])
                        joint.keyValues[c].push_back(static_cast<float>(joint.translation[c]));
                }
            }
            if (frame > 0) {
                VykVector4 closest;
                VykClosestEulerXYZ(closest, joint.rotation, joint.previousRotation);
                joint.rotation = closest;
            }
            joint.previousRotation = joint.rotation;
            for (int c = 0; c < 3; ++c) {
                if (joint.curves[3 + c])
                    joint.keyValues[3 + c].push_back(static_cast<float>(joint.rotation[c]));
            }
        }
    }
    VykFree(values);
    AppendKeys(times);
    FinishCurves();
    return read;
}
