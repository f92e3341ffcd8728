// The scene an HTR hierarchy becomes, the keys its frame sections give and
// the rest pose of its base positions.
#include "vyksdk/formats/motion/VykHtrFile.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterGimbleKiller.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterUnroll.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/nodes/VykLimitsHelper.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace vyk_htr_scene_detail {

constexpr const char* kHtrChannelNames[3] = {"X", "Y", "Z"};

VykNode* HtrCreateLimbNode(VykManager* manager, const char* name)
{
    VykNode* node = VykNode::Create(manager, name);
    VykSkeleton* skeleton = VykSkeleton::Create(manager, "");
    skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
    node->SetNodeAttribute(skeleton);
    return node;
}

// Active translation and rotation limits, translation held at position,
// which also becomes "Lcl Translation".
void HtrPinEndNode(VykNode* node, const VykVector4& position)
{
    VykLimitsHelper limits(node);
    limits.SetAuto(0, false);
    limits.SetAuto(1, false);
    limits.SetEnable(0, true);
    node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(position[0], position[1], position[2]));
    limits.SetMin(0, position);
    limits.SetMax(0, position);
}

void HtrReduce(KFCurve** curves)
{
    KFCurveFilterConstantKeyReducer reducer;
    reducer.Apply(curves, 3);
}

} // namespace vyk_htr_scene_detail

// The structure is checked first, then nodes are made, then linked and given base transforms and
// curves; End nodes come last. A structural error returns before any node exists, so it leaves
// nothing from here to undo.
bool VykHtrFile::BuildScene(VykManager* manager, VykScene* scene, VykNode* parent, const char* takeName)
{
    using namespace vyk_htr_scene_detail;
    mRootSegment = nullptr;
    const int count = mSegments.GetCount();
    if (count == 0 || !scene || !parent)
        return false;

    // Parents by name (the first segment of a name), checked before any node
    // exists: one root, and every chain of parents ends at it (a segment that
    // is its own ancestor would hang outside the scene).
    std::unordered_map<std::string, int> byName;
    byName.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        byName.emplace(mSegments[i]->name, i);
    std::vector<int> parentOf(static_cast<size_t>(count), -1);
    int root = -1;
    for (int i = 0; i < count; ++i) {
        // A parent name that matches no segment, such as the GLOBAL that WriteSegment puts out,
        // marks the root; a second one is an error.
        const auto found = byName.find(mSegments[i]->parentName);
        if (found != byName.end()) {
            parentOf[static_cast<size_t>(i)] = found->second;
        } else if (root >= 0) {
            return !Error("Second root segment %s", mSegments[i]->name);
        } else {
            root = i;
        }
    }
    if (root < 0)
        return !Error("No root segment");
    // 0 unvisited, 1 on the current chain, 2 reaches the root.
    std::vector<char> state(static_cast<size_t>(count), 0);
    // Marked first, so the walk stops at the root and its parent index of -1 is never used.
    state[static_cast<size_t>(root)] = 2;
    std::vector<int> chain;
    for (int i = 0; i < count; ++i) {
        chain.clear();
        int at = i;
        // Follows parents up to a segment already settled. With B under A under the root, starting
        // at B marks B and A as 1, stops at the root and turns both to 2. With C and D naming each
        // other, the walk comes back to C while it is still 1, which is the loop. Settled segments
        // aren't walked again, so the cost stays linear in the count.
        while (state[static_cast<size_t>(at)] == 0) {
            state[static_cast<size_t>(at)] = 1;
            chain.push_back(at);
            at = parentOf[static_cast<size_t>(at)];
        }
        if (state[static_cast<size_t>(at)] == 1)
            return !Error("Segment %s is its own ancestor", mSegments[at]->name);
        for (int c : chain)
            state[static_cast<size_t>(c)] = 2;
    }

    // ReadMotion reads the same two options and must see the same values: with the base in the
    // offset or pre-rotation the keys hold only the frame's own value, otherwise they include the
    // base.
    const bool inOffset = mSettings ? mSettings->GetBool(kVykHtrBaseTInOffset, true) : true;
    const bool inPreRotation = mSettings ? mSettings->GetBool(kVykHtrBaseRInPrerotation, true) : true;
    // All nodes exist before any is linked, since a child may be listed before its parent.
    for (int i = 0; i < count; ++i)
        mSegments[i]->node = HtrCreateLimbNode(manager, mSegments[i]->name);
    scene->CreateAnimStackWithLayer(takeName);
    scene->ActiveAnimStackName.Set(takeName);
    VykAnimStack* stack = scene->FindAnimStack(takeName);
    // Without a layer the nodes are still built; no curves are fetched, and the later steps pass
    // over null curve pointers.
    VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
    for (int i = 0; i < count; ++i) {
        VykHtrSegment& segment = *mSegments[i];
        VykNode* node = segment.node;
        const int parentIndex = parentOf[static_cast<size_t>(i)];
        (parentIndex >= 0 ? mSegments[parentIndex]->node : parent)->AddChild(node);
        VykNodeProperties& properties = node->GetNodeProperties();
        const VykVector4& t = segment.baseTranslation;
        if (inOffset)
            node->SetRotationOffset(0, t);
        else
            properties[VykNodeProperty::LclTranslation].Set(VykDouble3(t[0], t[1], t[2]));
        const VykVector4 r = segment.baseRotation.GetR();
        if (inPreRotation) {
            node->SetRotationActive(true);
            node->SetPreRotation(0, r);
        } else {
            properties[VykNodeProperty::LclRotation].Set(VykDouble3(r[0], r[1], r[2]));
        }
        if (!layer)
            continue;
        const VykProperty channels[3] = {properties[VykNodeProperty::LclTranslation],
                                         properties[VykNodeProperty::LclRotation],
                                         properties[VykNodeProperty::LclScaling]};
        // Curves are stored at 3 * property + channel: rotation Y is 3 * 1 + 1 = 4.
        // ReadFrameSection, NormaliseFrame and FinishCurves count on this layout.
        for (int p = 0; p < 3; ++p) {
            segment.curveNodes[p] = channels[p].GetCurveNodeOfLayer(layer, true);
            const VykString propertyName = channels[p].GetNameString();
            for (int c = 0; c < 3; ++c) {
                VykAnimCurve* curve = channels[p].GetCurve(layer, propertyName.Buffer(), kHtrChannelNames[c], true);
                segment.curves[3 * p + c] = curve ? curve->GetKFCurve() : nullptr;
            }
        }
    }
    mRootSegment = mSegments[root];

    VykVector4 axis;
    // One unit along the file's bone length axis; an index outside 0 to 2 falls back to Y.
    axis[mBoneLengthAxis >= 0 && mBoneLengthAxis < 3 ? mBoneLengthAxis : 1] = 1.0;
    // Needs its own pass: only after every segment is linked does a child count of zero mean a
    // leaf.
    for (int i = 0; i < count; ++i) {
        VykHtrSegment& segment = *mSegments[i];
        if (segment.node->GetChildCount() != 0)
            continue;
        const std::string name = std::string(segment.name) + "_End";
        VykNode* end = HtrCreateLimbNode(manager, name.c_str());
        segment.node->AddChild(end);
        HtrPinEndNode(end, axis);
    }
    return true;
}

// Expects the cursor on the section's heading and moves on before each frame, so it ends on the
// last frame line and the caller advances to the next heading. Failures break out of the loops
// instead of returning, so that each BeginModify gets its EndModify.
bool VykHtrFile::ReadFrameSection(VykHtrSegment& segment, int32_t frames, int64_t start, int64_t period)
{
    // The header's frame count may be far too high, so the reserve is bounded by the bytes left. A
    // frame line has eight items, about 16 characters at the least with separators: 1600 bytes
    // left allow 1600 / 16 + 1 = 101 keys, even if a million frames are announced.
    const int64_t fitting = GetBytesLeft() / 16 + 1;
    const int reserve = static_cast<int>(frames < fitting ? frames : fitting);
    for (KFCurve* curve : segment.curves) {
        if (!curve)
            continue;
        curve->ReserveKeys(reserve);
        curve->BeginModify();
    }
    const double lengthScale = mLengthScale / mScaleFactor;
    bool read = true;
    for (int32_t k = 0; read && k < frames; ++k) {
        int64_t time = 0;
        int32_t number = 0;
        double values[7] = {};
        // Time follows from the line's position and not from the frame number, which only has to
        // be readable: with start 50 and period 100, the fourth line (k = 3) gets 350. An
        // overflowing time stops the read before another line is taken.
        if (__builtin_mul_overflow(static_cast<int64_t>(k), period, &time) ||
            __builtin_add_overflow(time, start, &time) || !NextLine() || !ReadInt(number)) {
            read = !Error("Can't read frame translation");
            break;
        }
        static const char* const kItems[3] = {"Can't read frame translation", "Can't read frame rotation",
                                              "Can't read frame scaling"};
        for (int v = 0; v < 7; ++v) {
            // The seventh value, the scale, must be readable but needn't be finite, since it goes
            // into no key.
            if (!ReadDouble(values[v], 1.0) || (v < 6 && !std::isfinite(values[v]))) {
                read = !Error("%s", kItems[v < 3 ? 0 : (v < 6 ? 1 : 2)]);
                break;
            }
        }
        if (!read)
            break;
        VykVector4 translation(values[0] * lengthScale, values[1] * lengthScale, values[2] * lengthScale, 0.0);
        // With the base translation outside the offset, the key has to carry it: a base of 10 and
        // a frame value of 2 give 12.
        if (!mBaseTInOffset)
            translation = translation + segment.baseTranslation;
        VykAffineMatrix rotation = FileRotation(
            VykVector4(values[3] * mAngleScale, values[4] * mAngleScale, values[5] * mAngleScale, 0.0));
        if (!mBaseRInPreRotation)
            rotation = segment.baseRotation * rotation;
        const VykVector4 euler = rotation.RotationToEulerXYZ();
        const float keys[9] = {static_cast<float>(translation[0]),
                               static_cast<float>(translation[1]),
                               static_cast<float>(translation[2]),
                               static_cast<float>(euler[0]),
                               static_cast<float>(euler[1]),
                               static_cast<float>(euler[2]),
                               1.0f,
                               1.0f,
                               1.0f};
        // k rises and the period is positive, so the keys are appended in rising time order.
        for (int c = 0; c < 9; ++c) {
            if (segment.curves[c])
                segment.curves[c]->AppendKeyFast(VykTime(time), keys[c]);
        }
        read = AdvanceReadProgress();
    }
    // Frames beyond the count asked for are passed over.
    for (int32_t k = frames; read && k < mFrameCount; ++k) {
        // Stepping over them keeps the next heading in reach: with 100 frames in the file and 30
        // asked for, 70 lines are skipped.
        if (!NextLine()) {
            read = !Error("Unexpected end of file");
            break;
        }
    }
    for (KFCurve* curve : segment.curves) {
        if (curve)
            curve->EndModify();
    }
    return read;
}

// A childless node gets a null segment because BuildScene gave every leaf segment an End node: a
// segment's own node has at least one child by now.
bool VykHtrFile::CollectNormalisePass(VykNode* root, std::vector<VykHtrVisit>& visits)
{
    std::unordered_map<const VykNode*, VykHtrSegment*> byNode;
    for (int i = 0; i < mSegments.GetCount(); ++i)
        byNode.emplace(mSegments[i]->node, mSegments[i]);
    std::vector<VykNode*> pending{root};
    while (!pending.empty()) {
        VykNode* node = pending.back();
        pending.pop_back();
        VykHtrVisit visit{node, nullptr};
        if (node->GetChildCount() != 0) {
            const auto found = byNode.find(node);
            if (found == byNode.end())
                return !Error("Node %s is no segment", node->GetName());
            visit.segment = found->second;
        }
        visits.push_back(visit);
        // Pushed last to first, so that the first child is popped first and its subtree is listed
        // before the next sibling.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    return true;
}

void VykHtrFile::NormaliseFrame(const std::vector<VykHtrVisit>& visits, int32_t frame)
{
    for (const VykHtrVisit& visit : visits) {
        if (!visit.segment) {
            if (frame == 0) {
                VykNode* parent = visit.node->GetParent();
                VykAffineMatrix axes;
                axes.SetRotationEulerXYZ(parent ? parent->GetPostRotation(0) : VykVector4());
                const VykVector4 x = axes.GetRow(0) * 1.0;
                vyk_htr_scene_detail::HtrPinEndNode(visit.node, VykVector4(x[0], x[1], x[2], 0.0));
            }
            continue;
        }
        KFCurve** curves = visit.segment->curves;
        bool keyed = true;
        for (int c = 0; c < 6; ++c)
            keyed = keyed && curves[c] && frame < curves[c]->GetKeyCount();
        if (!keyed)
            continue;
        VykVector4 t, r;
        for (int c = 0; c < 3; ++c) {
            t[c] = curves[c]->GetKeyValue(frame);
            r[c] = curves[3 + c]->GetKeyValue(frame);
        }
        // Composing a matrix and taking it apart again replaces the angles by the ones the matrix
        // class gives for that rotation. Scaling takes part as 1 and its keys aren't touched.
        const VykAffineMatrix local(t, r, VykVector4(1.0, 1.0, 1.0, 0.0));
        const VykVector4 nt = local.GetT();
        const VykVector4 nr = local.GetR();
        for (int c = 0; c < 3; ++c) {
            // Only values change; times and key count stay, so a key's index still names its frame
            // on the next call.
            curves[c]->SetKeyValueRaw(frame, static_cast<float>(nt[c]));
            curves[3 + c]->SetKeyValueRaw(frame, static_cast<float>(nr[c]));
        }
    }
}

// Must come after the NormaliseFrame calls: the reducer may remove keys, and from then on a key's
// index need not equal its frame. Rotation is filtered before the reduction, so that the reducer
// sees the final angles.
void VykHtrFile::FinishCurves()
{
    using vyk_htr_scene_detail::HtrReduce;
    const bool reduce = mSettings && mSettings->GetImportMotionSettings().ReducesConstantKeys();
    for (int i = 0; i < mSegments.GetCount(); ++i) {
        VykHtrSegment& segment = *mSegments[i];
        KFCurve** rotation = segment.curves + 3;
        if (rotation[0] && rotation[1] && rotation[2]) {
            const int32_t filter = KFCurveGetRotationFilter();
            if (filter == 2)
                KFCurveFilterUnroll().Apply(rotation, 3);
            else if (filter == 1)
                KFCurveFilterGimbleKiller().Apply(rotation, 3);
        }
        if (reduce) {
            if (segment.curves[0] && segment.curves[1] && segment.curves[2])
                HtrReduce(segment.curves);
            if (rotation[0] && rotation[1] && rotation[2])
                HtrReduce(rotation);
        }
        for (int p = 0; p < 3; ++p) {
            if (!segment.curveNodes[p])
                continue;
            for (int c = 0; c < 3; ++c) {
                if (KFCurve* curve = segment.curves[3 * p + c])
                    segment.curveNodes[p]->SetChannelValue(c, static_cast<double>(curve->GetDefaultValue()));
            }
        }
    }
}

// Starts on the first heading, where ReadHierarchy stopped, and fills the curves BuildScene gave
// the segments. It reads one section per segment, then normalises frame by frame, then filters.
bool VykHtrFile::ReadMotion(VykNode* parent)
{
    if (mDataType != 0 || !mSettings)
        return !Error("Unknown data type");
    (void)parent;
    // Cut to the header's count and written back, and a negative count becomes 0: an option of 200
    // against 120 frames reads 120. With 0 the sections are still walked, but no keys are added.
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
    // A period that is not positive would stack every key on one time.
    int64_t period = periodTime.Get();
    if (period <= 0)
        period = VykTime::GetFrameDuration();
    mBaseTInOffset = mSettings->GetBool(kVykHtrBaseTInOffset, true);
    mBaseRInPreRotation = mSettings->GetBool(kVykHtrBaseRInPrerotation, true);

    std::unordered_map<std::string, int> byName;
    for (int i = 0; i < mSegments.GetCount(); ++i)
        byName.emplace(mSegments[i]->name, i);
    std::vector<bool> done(static_cast<size_t>(mSegments.GetCount()), false);
    for (int s = 0; s < mSegments.GetCount(); ++s) {
        if (s > 0 && !NextLine())
            return !Error("Unexpected end of file");
        VykString word;
        if (!ReadWord(word))
            return !Error("Can't read frame name");
        const char* text = word.Buffer();
        const size_t length = std::strlen(text);
        // The length test comes first, so that length - 2 below can't wrap around: "[Hips]" has 6
        // characters, and the 4 after the opening bracket are looked up.
        if (length < 2 || text[0] != '[' || text[length - 1] != ']')
            return !Error("Unknown section %s", text);
        const auto found = byName.find(std::string(text + 1, length - 2));
        if (found == byName.end())
            return !Error("Unknown section %s", text);
        // The first segment of a name owns its section, once.
        const size_t index = static_cast<size_t>(found->second);
        // With as many rounds as segments and no repeats, a completed loop means each segment got
        // its section, in whatever order they came.
        if (done[index])
            return !Error("Section %s read twice", text);
        done[index] = true;
        if (!ReadFrameSection(*mSegments[found->second], frames, start, period))
            return false;
    }

    // The pass starts at the root segment's node: other children of the
    // parent are no part of the file.
    if (mRootSegment && mRootSegment->node && frames > 0) {
        std::vector<VykHtrVisit> visits;
        if (!CollectNormalisePass(mRootSegment->node, visits))
            return false;
        for (int32_t k = 0; k < frames; ++k)
            NormaliseFrame(visits, k);
    }
    FinishCurves();
    return true;
}

bool VykHtrFile::CreateRestPose(VykManager* manager, VykScene* scene, const char* poseBaseName)
{
    if (!scene)
        return false;
    const std::string name = std::string(poseBaseName ? poseBaseName : "") + "_RESTPOSE";
    VykPose* pose = VykPose::Create(manager, name.c_str());
    for (int i = 0; i < mSegments.GetCount(); ++i) {
        const VykHtrSegment& segment = *mSegments[i];
        // The base position alone, with unit scale, whichever way the base options spread it over
        // the node's properties.
        const VykAffineMatrix local(segment.baseTranslation, segment.baseRotation.RotationToEulerXYZ(),
                                    VykVector4(1.0, 1.0, 1.0, 0.0));
        // The pose isn't in the scene yet, so on failure it has to be destroyed here.
        if (pose->Add(segment.node, VykMatrix(local), true, true) < 0) {
            pose->Destroy();
            return false;
        }
    }
    scene->AddPose(pose);
    return true;
}

VykPose* VykHtrFile::FindRestPose(VykScene* scene, const char* poseBaseName)
{
    if (!scene)
        return nullptr;
    // Must build the name just as CreateRestPose does; a null base name gives "_RESTPOSE" in both.
    // Of several poses with that name the first is returned.
    const std::string name = std::string(poseBaseName ? poseBaseName : "") + "_RESTPOSE";
    for (int i = 0; i < scene->GetPoseCount(); ++i) {
        VykPose* pose = scene->GetPose(i);
        if (pose && name == pose->GetName())
            return pose;
    }
    return nullptr;
}
