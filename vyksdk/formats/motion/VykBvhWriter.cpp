#include "vyksdk/formats/motion/VykBvhWriter.h"

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykLentTransforms.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/io/VykSceneOfCall.h"
#include "vyksdk/formats/motion/VykBvhFile.h"
#include "vyksdk/formats/motion/VykMotionExportScope.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionPlugins.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykLimitsHelper.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeSubtree.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vyk_bvh_writer_detail {

const char* const kExtensions[] = {"bvh", nullptr};
const char* const kDescriptions[] = {"Biovision BVH (*.bvh)", nullptr};
// Joints deeper than this are indented as deep as it: the indent of a long
// chain would otherwise grow the file with the square of its length.
constexpr int32_t kDeepestIndent = 256;

VykVector4 BvhScaled(const VykVector4& a, const VykVector4& b)
{
    return VykVector4(a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]);
}

} // namespace vyk_bvh_writer_detail

VykBvhWriter::VykBvhWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykFileWriter(manager, writerId, status)
{
}

// Closes quietly: the exporter's status keeps the outcome of the export.
VykBvhWriter::~VykBvhWriter()
{
    delete mFile;
}

bool VykBvhWriter::FileCreate(const char* fileName)
{
    return VykMotionOpenFile(mFile, fileName, "w", mSettings, mStatus);
}

bool VykBvhWriter::FileClose()
{
    return VykMotionCloseFile(mFile, mStatus);
}

bool VykBvhWriter::IsFileOpen()
{
    return mFile != nullptr;
}

void VykBvhWriter::GetWriteOptions()
{
    if (!mSettings)
        return;
    mSettings->GetExportMotionSettings().Init(1);
    mSettings->SetBool(kVykBvhTranslation, false);
    mSettings->SetBool(kVykMotionExportFromGlobal, false);
}

bool VykBvhWriter::IsEndSite(VykNode* node)
{
    if (!node || node->GetChildCount() != 0)
        return false;
    // Only a true end point: a leaf without a name, or one named as the
    // reader names an End Site (its parent's name and "_End"). Any other
    // leaf is a joint of its own, whose name and rotation the file keeps.
    const char* name = node->GetName();
    if (!name || !*name)
        return true;
    VykNode* parent = node->GetParent();
    const char* parentName = parent ? parent->GetName() : nullptr;
    if (!parentName)
        return false;
    const size_t length = std::strlen(parentName);
    return std::strncmp(name, parentName, length) == 0 && std::strcmp(name + length, "_End") == 0;
}

const VykAffineMatrix& VykBvhWriter::NodeTransform(VykNode* node, const VykTime& time)
{
    if (node == mRoot && mFromGlobalPosition)
        return node->EvaluateGlobalTransform(time);
    return node->EvaluateLocalTransform(time);
}

bool VykBvhWriter::WriteJointStart(VykNode* node, int32_t indent, const VykVector4& scale, VykVector4& scaling)
{
    using vyk_bvh_writer_detail::BvhScaled;
    VykVector4 translation;
    scaling = VykVector4();
    if (node->GetScene()) {
        const VykAffineMatrix& m = NodeTransform(node, VykTime(VykTime::kInfinite));
        translation = m.GetT();
        scaling = m.GetS();
    }
    translation = BvhScaled(translation, scale);
    scaling = BvhScaled(scaling, scale);
    if (IsEndSite(node)) {
        mFile->WriteEndSite(translation, indent);
        return false;
    }
    mFile->WriteJointHeader(node->GetName(), node == mRoot, translation, indent, mRotationOnly);
    if (node->GetChildCount() == 0) {
        // A leaf joint ends on a site along its bone axis.
        VykLimitsHelper limits(node);
        limits.UpdateFromPose(node);
        VykAffineMatrix axis;
        axis.SetRotationEulerXYZ(node->GetPostRotation(0));
        const VykVector4 bone = axis.GetRow(0) * limits.GetAxisLength();
        mFile->WriteEndSite(BvhScaled(VykVector4(bone[0], bone[1], bone[2], 0.0), scaling), indent + 1);
    }
    return true;
}

void VykBvhWriter::WriteHierarchy(VykNode* root, const VykVector4& scale)
{
    using vyk_bvh_writer_detail::kDeepestIndent;
    // The joints open on a list rather than the call stack, so that a chain
    // of any depth is written; the indent stops growing past kDeepestIndent.
    struct Open
    {
        VykNode* node;
        int32_t indent;
        VykVector4 scaling;
        int nextChild;
    };
    std::vector<Open> open;
    auto start = [&](VykNode* node, int32_t indent, const VykVector4& parentScaling) {
        VykVector4 scaling;
        if (WriteJointStart(node, indent, parentScaling, scaling))
            open.push_back({node, indent, scaling, 0});
    };
    start(root, 0, scale);
    while (!open.empty()) {
        Open& joint = open.back();
        if (joint.nextChild < joint.node->GetChildCount()) {
            VykNode* child = joint.node->GetChild(joint.nextChild++);
            const int32_t indent = joint.indent < kDeepestIndent ? joint.indent + 1 : joint.indent;
            const VykVector4 scaling = joint.scaling;
            start(child, indent, scaling);
            continue;
        }
        mFile->WriteJointEnd(joint.indent);
        open.pop_back();
    }
}

void VykBvhWriter::WriteFrame(VykNode* root, const VykTime& time, const VykVector4& scale)
{
    using vyk_bvh_writer_detail::BvhScaled;
    // The joints in the order of the hierarchy, each with its parent's scaling.
    std::vector<std::pair<VykNode*, VykVector4>> pending{{root, scale}};
    while (!pending.empty()) {
        const auto [node, parentScaling] = pending.back();
        pending.pop_back();
        if (IsEndSite(node))
            continue;
        const VykAffineMatrix& m = NodeTransform(node, time);
        const VykVector4 translation = BvhScaled(m.GetT(), parentScaling);
        const VykVector4 scaling = BvhScaled(m.GetS(), parentScaling);
        // The rotation as angles applied Y, then X, then Z: the channels' Z X Y.
        VykAffineMatrix rotation;
        rotation.SetRotationEulerXYZ(m.GetR());
        mFile->WriteFrameValues(node == mRoot, translation, rotation.GetROrdered(eVykEulerYXZ), mRotationOnly);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.emplace_back(node->GetChild(i), scaling);
    }
}

bool VykBvhWriter::Write(VykDocument* document)
{
    const auto fail = [this](const char* message) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "%s", message);
        return false;
    };
    // The scene is prepared before the file is asked for.
    VykScene* called = VykSceneOfCall(document, true, mStatus);
    if (!called)
        return false;
    VykScene& scene = *called;
    const VykVector4 scale(1.0, 1.0, 1.0, 1.0);
    PreprocessScene(scene);
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    mRoot = FindRootNode(scene);
    if (!mRoot)
        mRoot = VykMotionSkeletonRoot(scene);
    if (!mRoot)
        return fail(VykMotionNoRootText(scene, "a BVH").c_str());
    VykString blanks;
    if (!CheckSpaceInNodeNameRecursive(mRoot, blanks)) {
        mRoot = nullptr;
        VykString message = "Spaces are not allowed in BVH node names:";
        message += blanks;
        return fail(message.Buffer());
    }
    const VykMotionExportFrames frames = VykMotionExportFrameRange(mSettings, scene, mRoot);
    if (frames.count <= 0) {
        mRoot = nullptr;
        return fail(kVykMotionNoFrames);
    }
    mRotationOnly = mSettings ? !mSettings->GetBool(kVykBvhTranslation, true) : false;
    mFromGlobalPosition = mSettings ? mSettings->GetBool(kVykMotionExportFromGlobal, true) : true;
    // The skeleton is converted for the writing and given back after it.
    VykLentTransforms lent(mRoot);
    // Pivots go into the animation sampled at the rate written.
    mRoot->ResetPivotSetAndConvertAnimation(VykMotionSampleRate(frames), false, true, true);
    // The reader refuses a joint nested deeper than it reads (an End Site
    // may lie one level below): such a file is not written.
    if (vyk_node_subtree::DeeperThan(mRoot, VykBvhFile::kMaxDepth, [](VykNode* node) { return !IsEndSite(node); })) {
        mRoot = nullptr;
        const std::string message =
            "Hierarchy deeper than " + std::to_string(VykBvhFile::kMaxDepth) + " levels below the root node";
        return fail(message.c_str());
    }
    WriteHierarchy(mRoot, scale);
    VykMotionNoticeResampling(mManager, mFile->GetFileName().Buffer(), frames);

    VykTime time = frames.start;
    mFile->WriteMotionHeader(frames.count, frames.period.GetSecondDouble());
    VykWorkProgress& progress = mFile->GetProgress();
    progress.Begin(mProgress, frames.count);
    for (int i = 0; i < frames.count; ++i) {
        mFile->BeginFrame();
        WriteFrame(mRoot, time, scale);
        mFile->EndFrame();
        time = VykTime(time.Get() + frames.period.Get());
        if (!progress.StepOne())
            break;
    }
    mRoot = nullptr;
    PostprocessScene(scene);
    return !progress.IsCancelled() || fail(kVykExportCancelledText);
}

void* VykBvhWriterInfo(int request, int)
{
    using namespace vyk_bvh_writer_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileWriter* VykCreateBvhWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykBvhWriter>(manager, exporter, writerId);
}
