/*
 * Both writes start by finding one root node and refusing trees that are too deep. The skeleton
 * write checks the node names, builds bones from the nodes, writes them and parks the skeleton in
 * the export settings. The motion write needs that parked skeleton: it bakes the nodes' pivots
 * into their animation, binds the bones to the nodes, then writes the header and one block per
 * frame. The order of bake, bind and sampling matters, as each step works on what the one before
 * left in the nodes.
 */
#include "vyksdk/formats/motion/VykAcclaimWriters.h"

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykLentTransforms.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/io/VykSceneOfCall.h"
#include "vyksdk/formats/motion/VykAcclaimReaders.h"
#include "vyksdk/formats/motion/VykAmcFile.h"
#include "vyksdk/formats/motion/VykAsfFile.h"
#include "vyksdk/formats/motion/VykAsfSkeleton.h"
#include "vyksdk/formats/motion/VykMotionExportScope.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionPlugins.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeSubtree.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cmath>
#include <string>

namespace vyk_acclaim_writers_detail {

// Without settings the fallback decides. The writes pass true for the options that
// ResetWriteOptions sets to false, so a change of default has to consider both places.
bool AcclaimExportBool(const VykIOSettings* settings, const char* group, const char* option, bool fallback)
{
    return settings ? settings->GetBool(VykMotionOptionPath("Export", group, option).Buffer(), fallback) : fallback;
}

// A bone whose node turns after its rotation has limits in another frame
// than its channels: they are written unbounded. The bones carry their
// node's post-rotation since binding, so no second walk over the nodes is
// needed (dummy bones between would pair the wrong levels).
void AcclaimMarkUnbounded(VykAsfBone* bone)
{
    bone->unboundedLimits = vyk_node_subtree::DiffersFromZero(bone->postRotation);
    for (int i = 0; i < bone->children.GetCount(); ++i)
        AcclaimMarkUnbounded(bone->children[i]);
}

// Hands the skeleton to the export record as owned; one held before is released.
void AcclaimHoldSkeleton(VykIOSettings* settings, VykAsfSkeleton* skeleton)
{
    // The skeleton is gone after this call when there are no settings, so the caller must not use
    // its pointer again.
    if (!settings) {
        delete skeleton;
        return;
    }
    VykMotionFileSettings& motion = settings->GetExportMotionSettings();
    if (motion.asfScene != skeleton)
        motion.ReleaseScene();
    motion.SetASFScene(skeleton, true);
}

// Pivots other than rotation order, rotation offset and pre-rotation go
// into the animation, sampled at the rate written. The conversion starts
// from what each node plays: set 0 applied, and the order and pre-rotation
// its transform applies (switching the rotation on first would turn the
// motion by an order and rotations the node never applied).
void AcclaimBakePivots(VykNode* root, double rate)
{
    using vyk_node_subtree::ForEach;
    // Pivot set 1 is the target of the conversion. It is cleared first, then given only the order,
    // rotation offset and pre-rotation that are to survive outside the animation.
    root->ResetPivotSetRecursive(1);
    ForEach(root, [](VykNode* node) {
        const VykAsfNodeRotation applied = VykAsfAppliedRotation(node);
        node->SetPivotState(0, eVykPivotActive);
        node->SetRotationOrder(1, applied.order);
        node->SetPivotState(1, eVykPivotActive);
        node->SetRotationOffset(1, node->GetRotationOffset(0));
        node->SetPreRotation(1, applied.preRotation);
    });
    root->ConvertPivotAnimationRecursive(nullptr, 1, rate, false);
    // The keys now contain the other pivots, so set 0 is cleared and gets back only the three kept
    // values; leaving the old ones there would apply them a second time.
    root->ResetPivotSetRecursive(0);
    ForEach(root, [](VykNode* node) {
        int32_t order = 0;
        node->GetRotationOrder(1, order);
        node->SetRotationOrder(0, order);
        node->SetRotationOffset(0, node->GetRotationOffset(1));
        node->SetPreRotation(0, node->GetPreRotation(1));
        // Switched on only now, when the keys already match the order and pre-rotation copied from
        // set 1.
        node->SetRotationActive(true);
        node->SetPivotState(0, eVykPivotActive);
    });
}

} // namespace vyk_acclaim_writers_detail

VykAcclaimWriter::VykAcclaimWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykFileWriter(manager, writerId, status)
{
}

// Closes quietly: the exporter's status keeps the outcome of the export.
VykAcclaimWriter::~VykAcclaimWriter()
{
    delete mFile;
}

bool VykAcclaimWriter::Fail(int code, const char* message)
{
    return VykMotionFail(mStatus, code, message);
}

// A file still open is dropped without an error. After a failed open no object remains, so
// IsFileOpen answers false.
bool VykAcclaimWriter::FileCreate(const char* fileName)
{
    delete mFile;
    mFile = CreateFile();
    if (fileName && mFile->Open(fileName, "w"))
        return true;
    // Fetched before the delete, whose own file calls could replace the platform's last error.
    const int error = VykPlatformLastError();
    delete mFile;
    mFile = nullptr;
    return VykMotionOpenFailed(mStatus, fileName, "w", error);
}

bool VykAcclaimWriter::FileClose()
{
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    delete mFile;
    mFile = nullptr;
    return true;
}

bool VykAcclaimWriter::IsFileOpen()
{
    return mFile != nullptr;
}

// Init comes first so that the options set after it stand. The flag writeDefaultAsBase tells
// whether the group has the "MotionWriteDefaultAsBaseTR" option at all, not its value: when true,
// the option is set to false.
void VykAcclaimWriter::ResetWriteOptions(const char* group, bool writeDefaultAsBase)
{
    if (!mSettings)
        return;
    mSettings->GetExportMotionSettings().Init(1);
    mSettings->SetBool(kVykMotionExportFromGlobal, false);
    mSettings->SetBool(VykMotionOptionPath("Export", group, "MotionTranslation").Buffer(), false);
    mSettings->SetBool(VykMotionOptionPath("Export", group, "MotionFrameRateUsed").Buffer(), true);
    mSettings->SetBool(VykMotionOptionPath("Export", group, "MotionFrameRange").Buffer(), false);
    if (writeDefaultAsBase)
        mSettings->SetBool(VykMotionOptionPath("Export", group, "MotionWriteDefaultAsBaseTR").Buffer(), false);
}

VykNode* VykAcclaimWriter::CheckDocumentAndFindRoot(VykDocument* document)
{
    VykScene* scene = VykSceneOfCall(document, mFile != nullptr, mStatus);
    if (!scene)
        return nullptr;
    VykNode* root = FindRootNode(*scene);
    // The search for a motion skeleton is only the second choice, used when FindRootNode gives
    // nothing.
    if (!root)
        root = VykMotionSkeletonRoot(*scene);
    // The comma expression sets the status through Fail and then returns null, as Fail itself
    // gives a bool.
    if (!root)
        return Fail(1, "Scene must have a single root node"), nullptr;
    // The skeleton and motion are built and written level by level, as the
    // reader reads them: no deeper than the files are read.
    if (vyk_node_subtree::DeeperThan(root, VykAsfBone::kMaxDepth)) {
        const std::string message =
            "Hierarchy deeper than " + std::to_string(VykAsfBone::kMaxDepth) + " levels below the root node";
        return Fail(1, message.c_str()), nullptr;
    }
    return root;
}

VykMotionFile* VykAsfWriter::CreateFile()
{
    return new VykAsfFile(false);
}

void VykAsfWriter::GetWriteOptions()
{
    ResetWriteOptions("Acclaim_ASF", true);
}

bool VykAsfWriter::Write(VykDocument* document)
{
    using namespace vyk_acclaim_writers_detail;
    VykNode* root = CheckDocumentAndFindRoot(document);
    if (!root)
        return false;
    VykString blanks;
    // Names are written as plain words, and a blank ends a word when the file is read back: "left
    // arm" would come back as "left".
    if (!CheckSpaceInNodeNameRecursive(root, blanks))
        return Fail(1, "Spaces are not allowed in ASF node names");
    // The AMC reader takes the word "root" straight to the skeleton's root bone without a search,
    // so a lower node of that name could not be addressed.
    if (root->FindChild("root", true))
        return Fail(1, "Model name \"root\" is only allowed for the ASF root node");

    const bool translation = AcclaimExportBool(mSettings, "Acclaim_ASF", "MotionTranslation", true);
    const bool defaultsAsBase = AcclaimExportBool(mSettings, "Acclaim_ASF", "MotionWriteDefaultAsBaseTR", true);
    VykVector4 scale(1.0, 1.0, 1.0, 1.0);
    const bool fromGlobal = mSettings ? mSettings->GetBool(kVykMotionExportFromGlobal, true) : true;
    // Only the local scaling of the direct parent enters; scaling further up the tree does not.
    // Without a parent, or with the option off, the factor stays 1 on each axis.
    if (fromGlobal && root->GetParent()) {
        const VykDouble3 s = root->GetParent()->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3();
        scale = VykVector4(s[0], s[1], s[2], 1.0);
    }
    VykAsfSkeleton* skeleton = new VykAsfSkeleton;
    skeleton->BuildFromScene(root, translation, scale, defaultsAsBase);
    AcclaimMarkUnbounded(skeleton->root);
    const bool written = static_cast<VykAsfFile*>(mFile)->Write(skeleton, mProgress);
    // Detached before the outcome is known, because a skeleton that goes into the settings may
    // outlive these nodes.
    skeleton->root->DetachFromScene();
    // A cancelled skeleton is no file a later motion export could match.
    if (!written) {
        delete skeleton;
        return Fail(1, kVykExportCancelledText);
    }
    AcclaimHoldSkeleton(mSettings, skeleton);
    return true;
}

VykMotionFile* VykAmcWriter::CreateFile()
{
    return new VykAmcFile(false);
}

void VykAmcWriter::GetWriteOptions()
{
    ResetWriteOptions("Acclaim_AMC", false);
}

bool VykAmcWriter::Write(VykDocument* document)
{
    using namespace vyk_acclaim_writers_detail;
    VykNode* root = CheckDocumentAndFindRoot(document);
    if (!root)
        return false;
    // A skeleton can be found only through the settings, so once the next test has passed,
    // mSettings is known to be set and is used below without a check.
    VykAsfSkeleton* skeleton =
        mSettings ? dynamic_cast<VykAsfSkeleton*>(mSettings->GetExportMotionSettings().asfScene) : nullptr;
    if (!skeleton || !skeleton->root)
        return Fail(1, "No ASF skeleton to write the motion of: export the skeleton to an ASF file first");

    const VykMotionExportFrames range =
        VykMotionExportFrameRange(mSettings, *static_cast<VykScene*>(document), root);
    if (range.count <= 0)
        return Fail(1, kVykMotionNoFrames);

    // The skeleton is converted for the writing and given back after it.
    VykLentTransforms lent(root);
    AcclaimBakePivots(root, VykMotionSampleRate(range));
    // Bound after the bake, so the bones see the nodes' curves and rotations as the conversion
    // left them.
    skeleton->BindNodes(root);

    // The rate written is the one sampled at.
    const int frames = range.count;
    VykTime time = range.start;
    const VykTime period = range.period;
    const double rate = 1.0 / period.GetSecondDouble();
    const double firstFrames = time.GetSecondDouble() * rate;
    // Rounds the start to the nearest frame number, halves upwards: 2.5 gives 3 and -2.5 gives -2.
    // A start of 0.5 s at 30 frames per second gives 15, and 60 frames from there end at 74.
    double whole = std::floor(firstFrames);
    if (firstFrames - whole >= 0.5)
        whole += 1.0;
    // A value outside the int range, or one that is not a number, fails the comparison and gives
    // 0. The last frame is computed in 64 bits and capped when it is written, so a late start
    // cannot overflow.
    const int32_t first = whole >= -2147483648.0 && whole <= 2147483647.0 ? static_cast<int32_t>(whole) : 0;
    const int64_t last = static_cast<int64_t>(first) + (frames > 0 ? frames : 0) - 1;

    VykNode* parent = mSettings->GetBool(kVykMotionExportFromGlobal, true) ? root->GetParent() : nullptr;
    VykAmcFile* file = static_cast<VykAmcFile*>(mFile);
    file->WriteHeader(skeleton, AcclaimExportBool(mSettings, "Acclaim_AMC", "MotionFrameRateUsed", true), rate,
                      AcclaimExportBool(mSettings, "Acclaim_AMC", "MotionFrameRange", true), first,
                      static_cast<int32_t>(last > INT32_MAX ? INT32_MAX : last));
    VykMotionNoticeResampling(mManager, file->GetFileName().Buffer(), range);
    VykWorkProgress& progress = file->GetProgress();
    progress.Begin(mProgress, frames);
    // Frames count from 1 whatever the start is. The reader places frame n at its start time plus
    // n - 1 periods and takes that start from the header's range.
    for (int i = 1; i <= frames; ++i) {
        VykAffineMatrix parentMatrix;
        if (parent)
            parentMatrix = parent->EvaluateGlobalTransform(time);
        file->WriteFrame(skeleton, time, i, parent ? &parentMatrix : nullptr);
        // Adds whole time units, so no rounding error builds up over a long range.
        time = VykTime(time.Get() + period.Get());
        if (!progress.StepOne())
            break;
    }
    skeleton->root->DetachFromScene();
    // A cancelled run leaves the loop early, and the frames written up to then remain in the file.
    return !progress.IsCancelled() || Fail(1, kVykExportCancelledText);
}

void* VykAsfWriterInfo(int request, int subFormat)
{
    return VykAsfReaderInfo(request, subFormat);
}

void* VykAmcWriterInfo(int request, int subFormat)
{
    return VykAmcReaderInfo(request, subFormat);
}

VykFileWriter* VykCreateAsfWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykAsfWriter>(manager, exporter, writerId);
}

// As with the ASF writer, the sub-format is ignored and the shared template makes the plug-in.
VykFileWriter* VykCreateAmcWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykAmcWriter>(manager, exporter, writerId);
}
