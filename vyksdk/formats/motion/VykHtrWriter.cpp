/*
 * Writes the animation of one node subtree as an HTR text file: header, parent table, base
 * positions, then one block of frames per segment. FileCreate comes first, since Write works on
 * the file held in mFile. Write picks the root and frame range, borrows the skeleton, bakes its
 * pivots and applies the rest pose; only then are offsets, pre-rotations and curves read, all from
 * pivot set 0. mRoot and mFromGlobalPosition carry Write's choices to ApplyRestPose and
 * SampleFrame, and mRoot is null again on each return.
 */
#include "vyksdk/formats/motion/VykHtrWriter.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykLentTransforms.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/io/VykSceneOfCall.h"
#include "vyksdk/formats/motion/VykHtrFile.h"
#include "vyksdk/formats/motion/VykMotionExportScope.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionPlugins.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeSubtree.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <cmath>
#include <cstring>

namespace vyk_htr_writer_detail {

// The two lists run in parallel, and each ends with null in place of a count.
const char* const kHtrWriterExtensions[] = {"htr", nullptr};
const char* const kHtrWriterDescriptions[] = {"Motion Analysis HTR (*.htr)", nullptr};
constexpr const char* kHtrChannels[3] = {"X", "Y", "Z"};

// Every pivot but the rotation offset and the pre-rotation goes into the
// animation, sampled at the rate written.
void HtrBakePivots(VykNode* root, double rate)
{
    using vyk_node_subtree::ForEach;
    root->ResetPivotSetRecursive(1);
    // Set 0 is made active too, so that the conversion starts from what the
    // node applies.
    ForEach(root, [](VykNode* node) {
        node->SetRotationActive(true);
        node->SetPivotState(0, eVykPivotActive);
        node->SetPivotState(1, eVykPivotActive);
        // With these two values the same in both sets, the conversion has no difference to move
        // into the curves for them.
        node->SetRotationOffset(1, node->GetRotationOffset(0));
        node->SetPreRotation(1, node->GetPreRotation(0));
    });
    root->ConvertPivotAnimationRecursive(nullptr, 1, rate, false);
    // Set 0 may be cleared only now, because the conversion starts from its values. The walk below
    // brings back the two kept pivots from set 1, and the rest of the writer reads set 0.
    root->ResetPivotSetRecursive(0);
    ForEach(root, [](VykNode* node) {
        node->SetRotationActive(true);
        node->SetPivotState(1, eVykPivotActive);
        node->SetRotationOffset(0, node->GetRotationOffset(1));
        node->SetPreRotation(0, node->GetPreRotation(1));
    });
}

// The value of a property channel in the layer: its curve at time, else the static value.
double HtrChannelValue(VykProperty property, VykAnimLayer* layer, int channel, const VykTime& time)
{
    if (layer) {
        const VykString name = property.GetNameString();
        if (VykAnimCurve* curve = property.GetCurve(layer, name.Buffer(), kHtrChannels[channel], false))
            return static_cast<double>(curve->Evaluate(time));
    }
    // Also reached when the layer has no curve for this one channel, so an animated X can stand
    // beside a static Y and Z.
    return property.GetDouble3()[channel];
}

// Non-End nodes of the subtree, depth first.
template <typename Visit>
void HtrForEachSegment(VykNode* root, Visit visit)
{
    // The count, the parent table, the base positions and the frame blocks all use this walk, so
    // they agree on segments and order. An End node has no children, so leaving it out hides
    // nothing below it.
    vyk_node_subtree::ForEach(root, [&](VykNode* node) {
        if (!VykHtrWriter::IsEndNode(node))
            visit(node);
    });
}

} // namespace vyk_htr_writer_detail

VykHtrWriter::VykHtrWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykFileWriter(manager, writerId, status)
{
}

// Closes quietly: the exporter's status keeps the outcome of the export.
VykHtrWriter::~VykHtrWriter()
{
    delete mFile;
}

bool VykHtrWriter::Fail(const char* message)
{
    return VykMotionFail(mStatus, 1, message);
}

bool VykHtrWriter::FileCreate(const char* fileName)
{
    return VykMotionOpenFile(mFile, fileName, "w", mSettings, mStatus);
}

bool VykHtrWriter::FileClose()
{
    return VykMotionCloseFile(mFile, mStatus);
}

bool VykHtrWriter::IsFileOpen()
{
    return mFile != nullptr;
}

void VykHtrWriter::GetWriteOptions()
{
    if (!mSettings)
        return;
    mSettings->GetExportMotionSettings().Init(1);
    // Write falls back to true when it has no settings; the false stored here makes SampleFrame
    // read the root's local curves instead of its global transform.
    mSettings->SetBool(kVykMotionExportFromGlobal, false);
}

bool VykHtrWriter::IsEndNode(const VykNode* node)
{
    const char* name = node ? node->GetName() : nullptr;
    // The text may stand anywhere in the name: a childless "Hand_End2" counts as an End node,
    // while a "Hand_End" with a child is still a segment.
    return node && node->GetChildCount() == 0 && name && std::strstr(name, "_End");
}

void VykHtrWriter::ApplyRestPose(VykScene& scene)
{
    // The pose is looked up by the name of the node the root is measured from: its parent for a
    // global root, else the scene root. A root without a parent gives an empty name.
    VykNode* base = mFromGlobalPosition ? mRoot->GetParent() : scene.GetRootNode();
    VykPose* pose = VykHtrFile::FindRestPose(&scene, base ? base->GetName() : "");
    if (!pose || !pose->IsRestPose())
        return;
    vyk_node_subtree::ForEach(mRoot, [pose](VykNode* node) {
        const int index = pose->Find(VykNameRecord(node->GetName()), 3);
        // A node the pose lacks, or holds with a non-local matrix, keeps the offset and
        // pre-rotation left by the baking.
        if (index < 0 || !pose->IsLocalMatrix(index))
            return;
        const VykMatrix& matrix = pose->GetMatrix(index);
        VykAffineMatrix local;
        for (int r = 0; r < 4; ++r)
            local.SetRow(r, matrix.GetRow(r));
        // The rest translation and rotation take the place of the baked pivots, and so become the
        // base position written for the segment.
        node->SetRotationOffset(0, local.GetT());
        node->SetPreRotation(0, local.GetR());
    });
}

void VykHtrWriter::SampleFrame(VykNode* node, VykAnimLayer* layer, const VykTime& time, VykVector4& translation,
                               VykVector4& rotation)
{
    // At 0.1 centimetres per unit the factor is 10, so 2.5 centimetres are written as 25.
    const double toFile = 1.0 / mLengthUnit;
    // The root's ancestors are not in the file, so a global root has to carry their movement
    // itself.
    if (node == mRoot && mFromGlobalPosition) {
        VykAffineMatrix global = node->EvaluateGlobalTransform(time);
        for (int r = 0; r < 3; ++r) {
            VykVector4 row = global.GetRow(r);
            // Dividing each axis row by its length takes out the scale, which would distort the
            // Euler angles: (0, 2, 0) becomes (0, 1, 0). A row of length zero stays as it is, to
            // avoid dividing by zero.
            const double length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
            if (length > 0.0)
                global.SetRow(r, VykVector4(row[0] / length, row[1] / length, row[2] / length, 0.0));
        }
        // The offset is already in the base position, so frames hold only what is added to it: a
        // global X of 12 with an offset of 2 leaves 10 centimetres, written as 100.
        const VykVector4 t = global.GetT() - node->GetRotationOffset(0);
        translation = VykVector4(t[0] * toFile, t[1] * toFile, t[2] * toFile, 0.0);
        VykAffineMatrix preRotation;
        preRotation.SetRotationEulerXYZ(node->GetPreRotation(0));
        VykAffineMatrix rotationOnly = global;
        // Without its translation the matrix is a pure rotation. If it equals the pre-rotation
        // times R, the product below gives back R, the part the base position does not hold.
        rotationOnly.SetRow(3, VykVector4(0.0, 0.0, 0.0, 1.0));
        rotation = (preRotation.Inverse() * rotationOnly).RotationToEulerXYZ();
    } else {
        VykNodeProperties& properties = node->GetNodeProperties();
        for (int c = 0; c < 3; ++c) {
            using vyk_htr_writer_detail::HtrChannelValue;
            translation[c] = HtrChannelValue(properties[VykNodeProperty::LclTranslation], layer, c, time) * toFile;
            rotation[c] = HtrChannelValue(properties[VykNodeProperty::LclRotation], layer, c, time);
        }
    }
    // The values pass through single-precision keys.
    for (int c = 0; c < 3; ++c) {
        translation[c] = static_cast<float>(translation[c]);
        rotation[c] = static_cast<float>(rotation[c]);
    }
    // The channel loop fills only three components, so the fourth is set here for both branches.
    translation[3] = rotation[3] = 0.0;
}

bool VykHtrWriter::Write(VykDocument* document)
{
    using namespace vyk_htr_writer_detail;
    VykScene* called = VykSceneOfCall(document, mFile != nullptr, mStatus);
    if (!called)
        return false;
    VykScene& scene = *called;
    mRoot = FindRootNode(scene);
    if (!mRoot)
        mRoot = VykMotionSkeletonRoot(scene);
    if (!mRoot)
        return Fail(VykMotionNoRootText(scene, "an HTR").c_str());
    VykString blanks;
    // Checked before the skeleton is changed or a line is written, so a refused name leaves the
    // scene as it was. The names found are gathered in blanks for the message.
    if (!CheckSpaceInNodeNameRecursive(mRoot, blanks)) {
        mRoot = nullptr;
        VykString message = "Spaces are not allowed in HTR node names:";
        message += blanks;
        return Fail(message.Buffer());
    }
    const VykMotionExportFrames range = VykMotionExportFrameRange(mSettings, scene, mRoot);
    if (range.count <= 0) {
        mRoot = nullptr;
        return Fail(kVykMotionNoFrames);
    }
    mFromGlobalPosition = mSettings ? mSettings->GetBool(kVykMotionExportFromGlobal, true) : true;
    // The skeleton is converted for the writing and given back after it.
    VykLentTransforms lent(mRoot);
    // The order matters: the bake rewrites set 0 of every node, and the rest pose then replaces
    // values in it. Baking at the export's own rate puts the keys where the frames are sampled.
    HtrBakePivots(mRoot, VykMotionSampleRate(range));
    ApplyRestPose(scene);

    const int32_t frames = range.count;
    const VykTime start = range.start;
    const VykTime period = range.period;
    const VykString stackName = scene.ActiveAnimStackName.GetString();
    VykAnimStack* stack = scene.FindAnimStack(stackName.Buffer());
    if (!stack)
        stack = scene.GetActiveAnimStack();
    // Only the first layer's curves are read. Without a stack the layer is null, and
    // HtrChannelValue gives static values.
    VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;

    int32_t segments = 0;
    // Counted ahead because the header and the progress total both need the number before any
    // segment is written.
    HtrForEachSegment(mRoot, [&segments](VykNode*) { ++segments; });
    // The integral part of the rate, in whole ticks so that 30 frames per second stay 30.
    const int64_t rate = VykTime::kTicksPerSecond / period.Get();
    mFile->WriteHeader(segments, frames, static_cast<int32_t>(rate));
    VykMotionNoticeResampling(mManager, mFile->GetFileName().Buffer(), range);
    mFile->WriteHierarchyStart();
    HtrForEachSegment(mRoot, [this](VykNode* node) {
        VykNode* parent = node->GetParent();
        // The root is written without a parent even if the scene gives it one, as that node has no
        // line in the file. Any other parent has a child, so it is no End node and is itself
        // listed.
        mFile->WriteSegment(node->GetName(), node == mRoot || !parent ? nullptr : parent->GetName());
    });
    mFile->WriteBasePositionStart();
    const double toFile = 1.0 / mLengthUnit;
    HtrForEachSegment(mRoot, [this, toFile](VykNode* node) {
        const VykVector4 offset = node->GetRotationOffset(0);
        mFile->WriteBasePosition(node->GetName(),
                                 VykVector4(offset[0] * toFile, offset[1] * toFile, offset[2] * toFile, 0.0),
                                 node->GetPreRotation(0), 1.0);
    });
    VykWorkProgress& progress = mFile->GetProgress();
    // Widened before multiplying: 100 segments of 30,000,000 frames make 3,000,000,000 steps, too
    // many for 32 bits.
    progress.Begin(mProgress, static_cast<int64_t>(segments) * frames);
    HtrForEachSegment(mRoot, [&](VykNode* node) {
        // The visitor cannot end the walk, so after a cancel each remaining node returns here
        // before starting a block.
        if (progress.IsCancelled())
            return;
        mFile->WriteSegmentStart(node->GetName());
        int64_t time = start.Get();
        // Frame numbers start at 1 while time starts at the range's start, so frame 3 is sampled
        // two periods after it. Each segment begins again from the same start.
        for (int32_t frame = 1; frame <= frames; ++frame) {
            VykVector4 translation, rotation;
            SampleFrame(node, layer, VykTime(time), translation, rotation);
            mFile->WriteFrame(frame, translation, rotation);
            // A cancel is tested before time moves on. The checked addition avoids signed
            // overflow, which is undefined; after the last frame it merely ends a finished loop.
            if (!progress.StepOne() || __builtin_add_overflow(time, period.Get(), &time))
                break;
        }
    });
    mRoot = nullptr;
    // A cancelled export keeps the lines already written but gets no end-of-file mark.
    if (progress.IsCancelled())
        return Fail(kVykExportCancelledText);
    mFile->WriteEndOfFile();
    return true;
}

void* VykHtrWriterInfo(int request, int)
{
    using namespace vyk_htr_writer_detail;
    return VykAnswerFormatInfo(request, kHtrWriterExtensions, kHtrWriterDescriptions);
}

// The unnamed number, subFormat in the header, is ignored, as the lists above hold a single
// format.
VykFileWriter* VykCreateHtrWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykHtrWriter>(manager, exporter, writerId);
}
