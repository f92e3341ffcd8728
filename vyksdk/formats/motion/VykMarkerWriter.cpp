/*
 * Drives a marker export from an opened file to its last frame. FileCreate has to succeed before
 * Write, which prepares the scene, picks the nodes and the frame range, and then hands the marker
 * file a header, the names, one block of positions per frame and a closing call, in that order.
 * The node list and the position array are members that run in parallel: the index of a node is
 * also the index of its name and its position. The node list is filled anew by each export and
 * emptied again once the nodes are chosen and the export ends.
 */
#include "vyksdk/formats/motion/VykMarkerWriter.h"
#include "vyksdk/scene/nodes/VykNodeTreeOrder.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/io/VykSceneOfCall.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/formats/motion/VykMarkerFile.h"
#include "vyksdk/formats/motion/VykMarkerOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionPlugins.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>
#include <vector>

VykMotionWriter::VykMotionWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykFileWriter(manager, writerId, status)
{
}

VykMotionWriter::~VykMotionWriter()
{
    delete mMarkerFile;
}

bool VykMotionWriter::Fail(const char* message)
{
    if (mStatus)
        mStatus->SetCodeMessage(1, "%s", message);
    return false;
}

bool VykMotionWriter::FileCreate(const char* fileName)
{
    // A file left from an earlier call is released first, so one writer can be reused. A null name
    // takes the same failure path as a file that cannot be opened.
    delete mMarkerFile;
    mMarkerFile = fileName ? CreateMarkerFile(fileName) : nullptr;
    mFileName = fileName ? fileName : "";
    if (mMarkerFile)
        return true;
    return VykMotionOpenFailed(mStatus, fileName, "w", VykPlatformLastError());
}

bool VykMotionWriter::FileClose()
{
    if (!mMarkerFile)
        return VykFailWithoutFile(mStatus);
    delete mMarkerFile;
    mMarkerFile = nullptr;
    return true;
}

bool VykMotionWriter::IsFileOpen()
{
    return mMarkerFile != nullptr;
}

// Appends without clearing, so the caller empties the list first. The tree order found here
// becomes the marker order in the file.
void VykMotionWriter::CollectMarkerNodes(VykNode* root, bool selected)
{
    for (VykNode* node : VykNodesInTreeOrder(root)) {
        const VykNodeAttribute* attribute = node->GetNodeAttribute();
        const bool reference = attribute && attribute->GetClassId().Is(VykOpticalReference::ClassId);
        // A selected node counts even without a marker attribute; it is then written as never
        // occluded.
        const bool taken = selected ? node->IsSelected() && !reference : node->GetMarker() != nullptr;
        if (taken)
            mNodes.Add(node);
    }
}

void VykMotionWriter::SampleMarkerPositions(VykAnimLayer* layer, VykTime time, bool gaps)
{
    for (int32_t i = 0; i < mNodes.GetCount(); ++i) {
        VykNode* node = mNodes[i];
        const VykVector4 t = node->EvaluateGlobalTransform(time).GetT();
        double w = 0.0;
        VykMarker* marker = node->GetMarker();
        // The fourth component is the occlusion flag: 1 when the curve is above 0.5 at this time,
        // otherwise 0. With gaps set, or without a layer, marker or curve, it stays 0, so the
        // position counts as visible.
        if (!gaps && layer && marker) {
            VykProperty occlusion = marker->GetOcclusionProperty();
            VykAnimCurve* curve = occlusion.IsValid() ? occlusion.GetCurve(layer, "Occlusion", nullptr, false) : nullptr;
            KFCurve* keys = curve ? curve->GetKFCurve() : nullptr;
            if (keys && keys->Evaluate(time) > 0.5f)
                w = 1.0;
        }
        mPositions[i] = VykVector4(t[0], t[1], t[2], w);
    }
}

bool VykMotionWriter::Write(VykDocument* document)
{
    // The scene is prepared before the file is asked for.
    VykScene* called = VykSceneOfCall(document, true, mStatus);
    if (!called)
        return false;
    VykScene& scene = *called;
    if (!PreprocessScene(scene))
        return false;
    if (!mMarkerFile)
        return VykFailWithoutFile(mStatus);

    VykNode* root = nullptr;
    if (!mSettings || mSettings->GetBool(kVykMotionExportFromGlobal, true))
        root = FindRootNode(scene);
    if (!root)
        root = scene.GetRootNode();
    // Markers are written from their global positions, which pivots do not
    // change: the scene's pivots are left as they are.

    mNodes.Clear();
    CollectMarkerNodes(root, true);
    // Without a selection every marker below the root is written.
    if (mNodes.GetCount() == 0)
        CollectMarkerNodes(root, false);
    if (mNodes.GetCount() == 0)
        return Fail("No marker to write: the scene holds no marker node below the root");
    // The range is settled before any name is allocated, so these early returns have only the node
    // list to clear.
    const VykMotionExportFrames range = VykMotionExportFrameRange(mSettings, scene, root);
    if (range.count <= 0) {
        mNodes.Clear();
        return Fail(kVykMotionNoFrames);
    }
    if (!AcceptsFrames(range)) {
        mNodes.Clear();
        return false;
    }
    VykArray<VykString*> names;
    for (VykNode* node : mNodes) {
        const char* name = node->GetName();
        // Only the part after the last colon is kept: "Actor:Left:Knee" becomes "Knee".
        const char* colon = name ? std::strrchr(name, ':') : nullptr;
        names.Add(VykNewMarkerName(colon ? colon + 1 : (name ? name : "")));
    }
    // One slot per node must exist beforehand, because sampling assigns by index.
    mPositions.Clear();
    for (int32_t i = 0; i < mNodes.GetCount(); ++i)
        mPositions.Add(VykVector4());

    // Falls back to the first stack when the active name matches none. Occlusion is read from the
    // first layer only.
    VykAnimStack* stack = scene.FindAnimStack(scene.ActiveAnimStackName.GetString().Buffer());
    if (!stack)
        stack = static_cast<VykAnimStack*>(scene.GetMember(VykCriteria::ObjectType(VykAnimStack::ClassId), 0));
    VykAnimLayer* layer = stack && stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;

    const int32_t n = range.count;
    VykTime time = range.start;
    const VykTime period = range.period;
    // The header states the rate the frames are sampled at, whatever the
    // rate option says beside a time mode.
    const double rate = static_cast<double>(VykTime::kTicksPerSecond) / static_cast<double>(period.Get());
    const bool gaps = mSettings && mSettings->GetBool(kVykMarkerGapsAsValid, false);
    const double realFormat = mSettings && mSettings->GetBool(kVykMarkerC3dRealFormat, false) ? -1.0 : 1.0;

    const int32_t count = mNodes.GetCount();
    // A header the format cannot hold (C3D: more than 65535 markers or
    // frames) stops the export before anything is written.
    if (!mMarkerFile->WriteMarkerHeader(count, time, n, rate, realFormat)) {
        // The names are owned here, so this exit has to free them as the normal path does.
        VykDeleteStringArray(names);
        mNodes.Clear();
        if (mStatus)
            mStatus->SetCode(4);
        return false;
    }
    mMarkerFile->WriteMarkerNames(names);
    VykMotionNoticeResampling(mManager, mFileName.Buffer(), range);
    VykDeleteStringArray(names);
    VykWorkProgress progress;
    progress.Begin(mProgress, n);
    for (int32_t f = 1; f <= n; ++f) {
        SampleMarkerPositions(layer, time, gaps);
        mMarkerFile->WriteMarkerFrame(mPositions.GetArray(), count, time, f);
        // Time advances in whole ticks, so no rounding builds up: frame 3 is sampled at the start
        // plus exactly two periods.
        time = VykTime(time.Get() + period.Get());
        if (!progress.StepOne())
            break;
    }
    mNodes.Clear();
    // A cancelled export skips both the closing call and the scene's postprocessing; the marker
    // file stays open until FileClose or the destructor.
    if (progress.IsCancelled())
        return Fail(kVykExportCancelledText);
    mMarkerFile->FinishWrite();
    PostprocessScene(scene);
    return true;
}
