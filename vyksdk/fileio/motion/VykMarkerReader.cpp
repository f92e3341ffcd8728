/*
 * Imports optical marker files into a scene as one animated marker node per column of points. Read
 * takes the start, count and period from the settings that GetReadOptions filled from the header,
 * then gathers names and frames into memory, and only afterwards creates nodes, checks their names
 * and attaches them under one segment node. Translation and occlusion curves are built last, from
 * the gathered frames. Time and size limits are checked before nodes exist, so those failures have
 * only the name strings to release.
 */
#include "vyksdk/fileio/motion/VykMarkerReader.h"

#include "vyksdk/animation/KFCurve.h"
#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimLayer.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/VykMotionFileSettings.h"
#include "vyksdk/fileio/motion/VykMarkerFile.h"
#include "vyksdk/fileio/motion/VykMarkerOptionPaths.h"
#include "vyksdk/fileio/motion/VykMotionOptionPaths.h"
#include "vyksdk/fileio/motion/VykUniqueNameTable.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/nodes/VykMarker.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/nodes/VykOpticalReference.h"
#include "vyksdk/objectmodel/VykGlobalSettings.h"
#include "vyksdk/objectmodel/VykScene.h"
#include "vyksdk/objectmodel/VykTakeInfo.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace vyk_marker_reader_detail {

constexpr const char* kNotOpened = "File not opened";
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
constexpr const char* kChannels[3] = {"X", "Y", "Z"};
// The most marker nodes one read makes, extra columns included.
constexpr int32_t kMaxMarkerNodes = 65535;

// Every frame's points in one array of x, y, z (scene centimetres) and w
// (1 occluded) as the keys store them: frame i holds points
// [offsets[i], offsets[i + 1]).
struct MarkerFrames
{
    // Four floats per point, frame after frame. Frames of 2 and 3 points give offsets 0, 2, 5, so
    // frame 1 starts at values[8].
    std::vector<float> values;
    std::vector<int32_t> offsets;

    // Needs the closing offset of the frame, so it works only once that frame has been pushed
    // completely.
    int32_t Count(int32_t frame) const { return offsets[frame + 1] - offsets[frame]; }
    // The pointer lasts until values next grows.
    float* At(int32_t frame) { return values.data() + 4 * static_cast<size_t>(offsets[frame]); }
};

bool MarkerGetBool(VykIOSettings* settings, const char* path, bool fallback)
{
    return settings ? settings->GetBool(path, fallback) : fallback;
}

// The stack named take (made with its layer "Layer0" when missing) and its
// first layer (made when the stack has none); null when none can be had.
VykAnimLayer* MarkerTakeLayer(VykScene* scene, const char* take)
{
    VykAnimStack* stack = scene->FindAnimStack(take);
    if (!stack) {
        // The result is looked up again by name, so a stack that could not be made ends as null
        // below.
        scene->CreateAnimStackWithLayer(take);
        stack = scene->FindAnimStack(take);
    }
    if (!stack)
        return nullptr;
    if (stack->GetLayerCount() > 0)
        return stack->GetLayer(0);
    VykAnimLayer* layer = VykAnimLayer::Create(scene, "Layer0");
    if (layer)
        stack->AddMember(layer);
    return layer;
}

KFCurve* MarkerCurve(VykProperty& property, VykAnimLayer* layer, const char* channel)
{
    // Creates the property's curve node on this layer when there is none, before the curve itself
    // is requested from it.
    property.GetCurveNodeOfLayer(layer, true);
    const VykString name = property.GetNameString();
    VykAnimCurve* curve = property.GetCurve(layer, name.Buffer(), channel, true);
    return curve ? curve->GetKFCurve() : nullptr;
}

// Translation keys (cubic, automatic tangents) and constant occlusion keys
// for every marker node at start + i * period, appended once per curve; a
// frame without the marker's point keys it at the origin, occluded.
void MarkerBuildAnimation(VykScene* scene, VykArray<VykNode*>& nodes, const char* take, MarkerFrames& frames,
                          VykTime start, int64_t period, int32_t n)
{
    VykAnimLayer* layer = MarkerTakeLayer(scene, take);
    if (!layer)
        return;
    // Occlusion keys share the attribute of this one constant key.
    KFCurve* constant = KFCurve::Create();
    // The key exists only to carry an attribute with constant interpolation; its time and value
    // are not used.
    constant->AppendKeyFast(VykTime(0), 0.0f);
    constant->SetKeyInterpolation(0, eVykKeyConstant);
    const size_t count = static_cast<size_t>(n);
    std::vector<int64_t> times(count);
    // Read has already checked that the last of these times fits in 64 bits, so the sum cannot
    // overflow here.
    for (size_t i = 0; i < count; ++i)
        times[i] = start.Get() + period * static_cast<int64_t>(i);
    // One buffer reused for every node, holding all x, then all y, z and w. With 100 frames, the w
    // column starts at index 300.
    std::vector<float> channels(4 * count);
    for (int32_t j = 0; j < nodes.GetCount(); ++j) {
        VykNode* node = nodes[j];
        VykProperty& translation = node->GetNodeProperties()[VykNodeProperty::LclTranslation];
        KFCurve* curves[4] = {};
        for (int c = 0; c < 3; ++c)
            curves[c] = MarkerCurve(translation, layer, kChannels[c]);
        VykMarker* marker = node->GetMarker();
        // A node without a marker attribute leaves the occlusion curve null, and the append loop
        // then skips it.
        VykProperty occlusion = marker ? marker->GetOcclusionProperty() : VykProperty();
        if (occlusion.IsValid())
            curves[3] = MarkerCurve(occlusion, layer, nullptr);
        // The node's column of every frame, one array per channel.
        float* x = channels.data();
        float* y = x + count;
        float* z = y + count;
        float* w = z + count;
        for (size_t i = 0; i < count; ++i) {
            const int32_t frame = static_cast<int32_t>(i);
            // Frames may hold different numbers of points, so a later column can be absent from
            // some of them. It still gets a key there, which keeps every curve at n keys on the
            // same times.
            if (j < frames.Count(frame)) {
                const float* point = frames.At(frame) + 4 * static_cast<size_t>(j);
                x[i] = point[0];
                y[i] = point[1];
                z[i] = point[2];
                w[i] = point[3];
            } else {
                x[i] = y[i] = z[i] = 0.0f;
                w[i] = 1.0f;
            }
        }
        for (int c = 0; c < 4; ++c) {
            // Only the occlusion channel passes the shared attribute; the translation channels
            // pass null.
            if (curves[c])
                curves[c]->AppendKeysFast(times.data(), channels.data() + c * count, n,
                                          c == 3 ? constant->GetKeyAttribute(0) : nullptr);
        }
    }
    // Destroyed only after the last append, since the appends above read its key attribute.
    KFCurve::Destroy(constant);
}

VykNode* MarkerNode(VykManager* manager, const char* name)
{
    VykNode* node = VykNode::Create(manager, name);
    VykMarker* marker = VykMarker::Create(manager, "");
    marker->SetType(VykMarker::eOptical);
    node->SetNodeAttribute(marker);
    return node;
}

// A node takes its attribute with it.
void MarkerDestroyNodes(VykArray<VykNode*>& nodes, VykNode* segment)
{
    // The marker nodes go first and the segment that parents them last; the array is then cleared
    // so that no dangling pointers remain in it.
    for (VykNode* node : nodes)
        node->Destroy();
    if (segment)
        segment->Destroy();
    nodes.Clear();
}

} // namespace vyk_marker_reader_detail

VykMotionReader::VykMotionReader(VykManager* manager, int readerId, VykStatus* status)
    : VykFileReader(manager, readerId, status)
{
}

VykMotionReader::~VykMotionReader()
{
    delete mMarkerFile;
}

bool VykMotionReader::Fail(const char* message)
{
    // Always gives false, so callers can return its result directly.
    if (mStatus)
        mStatus->SetCodeMessage(1, "%s", message);
    return false;
}

bool VykMotionReader::FileOpen(const char* fileName)
{
    if (mMarkerFile)
        FileClose();
    // Options belong to the file they were read from, so a new file must have its header read
    // again before Read uses the settings.
    mOptionsRead = false;
    mMarkerFile = fileName ? CreateMarkerFile(fileName) : nullptr;
    if (!mMarkerFile)
        return Fail(vyk_marker_reader_detail::kNotOpened);
    mFileName = fileName;
    struct stat info = {};
    // The size bounds how many keys Read will accept. When stat fails it is 0, and the limit then
    // leaves room for a single key.
    mFileSize = stat(fileName, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
    return true;
}

bool VykMotionReader::FileClose()
{
    if (!mMarkerFile)
        return Fail(vyk_marker_reader_detail::kNotOpened);
    delete mMarkerFile;
    mMarkerFile = nullptr;
    mFileName = "";
    mOptionsRead = false;
    return true;
}

bool VykMotionReader::IsFileOpen()
{
    return mMarkerFile != nullptr;
}

bool VykMotionReader::GetReadOptions(bool)
{
    using namespace vyk_marker_reader_detail;
    if (!mMarkerFile)
        return Fail(kNotOpened);
    int32_t markers = 0, frames = 0;
    VykTime start(0);
    double rate = 0.0, unitScale = 1.0;
    if (!mMarkerFile->ReadMarkerHeader(markers, start, frames, rate, unitScale))
        return Fail(kCorrupted);
    if (mSettings) {
        // The header values go through the settings so that a caller can change the start or the
        // frame count before Read picks them up.
        mSettings->SetTime(kVykMotionImportStart, start);
        mSettings->SetInt(kVykMotionImportFrameCount, frames);
        mSettings->GetImportMotionSettings().SetFrameRate(0, rate);
    }
    // Set before the format's own options are read, and only after the header was accepted.
    mOptionsRead = true;
    ReadFormatOptions();
    return true;
}

bool VykMotionReader::Read(VykDocument* document)
{
    using namespace vyk_marker_reader_detail;
    if (!document)
        return Fail("Invalid document handle");
    if (!document->GetClassId().Is(VykScene::ClassId))
        return Fail("Document not supported");
    if (!mMarkerFile)
        return Fail(kNotOpened);
    // Options read earlier are not read again, as that would overwrite what the caller changed in
    // the settings since.
    if (!mOptionsRead && !GetReadOptions(true))
        return false;
    VykScene* scene = static_cast<VykScene*>(document);

    int32_t markerCount = 0, fileFrames = 0;
    VykTime start(0);
    double rate = 0.0, unitScale = 1.0;
    // Only the marker count, the file's frame count and the unit scale are used from this second
    // reading; start is replaced from the settings below.
    if (!mMarkerFile->ReadMarkerHeader(markerCount, start, fileFrames, rate, unitScale))
        return Fail(kCorrupted);
    // A file without markers succeeds and leaves the scene untouched. This also guarantees a
    // divisor above zero further down.
    if (markerCount <= 0)
        return true;
    if (markerCount > kMaxMarkerNodes)
        return Fail(kCorrupted);

    int32_t n = mSettings ? mSettings->GetInt(kVykMotionImportFrameCount, 0) : 0;
    // The request is cut to what the file declares and written back, so 500 frames asked of a file
    // with 300 become 300 in the settings too.
    if (n > fileFrames && mSettings)
        mSettings->SetInt(kVykMotionImportFrameCount, fileFrames);
    start = mSettings ? mSettings->GetTime(kVykMotionImportStart, VykTime(0)) : VykTime(0);
    VykTime periodTime(0);
    if (mSettings)
        mSettings->GetImportMotionSettings().GetFramePeriod(periodTime);
    int64_t period = periodTime.Get();
    // A missing or unusable period falls back to the default frame duration, so key times always
    // increase.
    if (period <= 0)
        period = VykTime::GetFrameDuration();
    n = mSettings ? mSettings->GetInt(kVykMotionImportFrameCount, 0) : 0;
    if (n < 0)
        n = 0;
    // First the span, then the start is added: start 100, 3 frames and period 10 give 20 and then
    // 120. With no frames the take ends where it starts.
    int64_t stop = start.Get();
    if (n > 0 && (__builtin_mul_overflow(period, static_cast<int64_t>(n - 1), &stop) ||
                  __builtin_add_overflow(stop, start.Get(), &stop)))
        return Fail(kCorrupted);

    VykArray<VykString*> names;
    for (int32_t i = 0; i < markerCount; ++i)
        names.Add(VykNewMarkerName(""));
    // From here until the nodes are made, every failure must release the name strings, so it goes
    // through this helper.
    const auto failNames = [&]() {
        VykDeleteStringArray(names);
        return Fail(kCorrupted);
    };
    if (!mMarkerFile->ReadMarkerNames(names, MarkerGetBool(mSettings, kVykMarkerActorPrefix, true)))
        return failNames();
    if (MarkerGetBool(mSettings, kVykMarkerRenameDuplicates, true)) {
        VykUniqueNameTable table(8, 64);
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            const char* unique = table.Add(names[i]->Buffer(), static_cast<uint64_t>(i) + 1);
            // A null result leaves the name as it was read.
            if (unique)
                *names[i] = unique;
        }
    }
    const bool exactZero = MarkerGetBool(mSettings, kVykMarkerExactZero, true);
    const bool carry = MarkerGetBool(mSettings, kVykMarkerCarryOccluded, true);

    // Frames are kept only as far as they are read: a frame count from the
    // header sizes nothing. Every key a marker gets must be backed by a byte
    // of the file, so a header cannot make a small file expand without bound.
    MarkerFrames frames;
    // Memory is reserved only if the file has at least one byte per declared key. For 1000 bytes
    // and 40 markers, 25 frames are reserved but 26 are not.
    if (mFileSize / markerCount >= n) {
        frames.offsets.reserve(static_cast<size_t>(n) + 1);
        frames.values.reserve(4 * static_cast<size_t>(markerCount) * static_cast<size_t>(n));
    }
    // The leading 0 lets frame i be found from entries i and i + 1 without a special case.
    frames.offsets.push_back(0);
    std::vector<VykVector4> read;
    int32_t extra = 0;
    for (int32_t i = 0; i < n; ++i) {
        read.clear();
        VykTime frameTime(0);
        int32_t frameIndex = i;
        if (!mMarkerFile->ReadMarkerFrame(read, markerCount, frameTime, frameIndex, VykTime(period), exactZero))
            return failNames();
        const int32_t count = static_cast<int32_t>(read.size());
        // The largest surplus in any frame so far decides how many unnamed nodes are added later.
        if (count - markerCount > extra)
            extra = count - markerCount;
        // Every node gets a key in every frame, so the limit counts nodes times frames so far.
        // With 1000 bytes and 50 nodes, 20 frames pass, while the 21st makes 1050 and fails.
        if (markerCount + extra > kMaxMarkerNodes ||
            (static_cast<int64_t>(markerCount) + extra) * (i + 1) > mFileSize + 1)
            return failNames();
        // Scaled to centimetres as the keys hold them; an occluded point
        // takes the position the marker had in the frame before.
        const int32_t previous = carry && i > 0 ? frames.Count(i - 1) : 0;
        const size_t at = frames.values.size();
        frames.values.resize(at + 4 * static_cast<size_t>(count));
        // Both pointers are taken after the resize, which may have moved the array. The previous
        // frame lies directly before this one.
        float* placed = frames.values.data() + at;
        const float* before = previous > 0 ? placed - 4 * static_cast<size_t>(previous) : nullptr;
        const VykVector4* points = read.data();
        for (int32_t p = 0; p < count; ++p, placed += 4) {
            const VykVector4& point = points[p];
            // The copied position is already scaled and may itself have been carried, so a marker
            // keeps its last position through a run of occluded frames. In the first frame, or in
            // a column the previous frame lacked, the file's own position is used.
            if (p < previous && point[3] == 1.0) {
                placed[0] = before[4 * p];
                placed[1] = before[4 * p + 1];
                placed[2] = before[4 * p + 2];
            } else {
                placed[0] = static_cast<float>(point[0] * unitScale);
                placed[1] = static_cast<float>(point[1] * unitScale);
                placed[2] = static_cast<float>(point[2] * unitScale);
            }
            placed[3] = static_cast<float>(point[3]);
        }
        frames.offsets.push_back(frames.offsets.back() + count);
    }
    if (!mMarkerFile->FinishRead())
        return failNames();

    VykArray<VykNode*> nodes;
    for (VykString* name : names)
        nodes.Add(MarkerNode(mManager, name->Buffer()));
    for (int32_t k = 0; k < extra; ++k) {
        // Numbering continues after the named markers: with 40 names the first extra node is
        // "*Unnamed_41".
        char name[32];
        std::snprintf(name, sizeof(name), "*Unnamed_%d", names.GetCount() + 1 + k);
        nodes.Add(MarkerNode(mManager, name));
    }
    VykDeleteStringArray(names);

    VykString segmentName = mShortName;
    segmentName += MarkerGetBool(mSettings, kVykMarkerOpticalSegments, true) ? ":optical" : ":reference";
    VykNode* segment = VykNode::Create(mManager, segmentName.Buffer());
    segment->SetNodeAttribute(VykOpticalReference::Create(mManager, ""));
    // Nodes join the segment before the name check, but the segment joins the scene only after it,
    // so a failed check can destroy them all without touching the scene.
    for (VykNode* node : nodes)
        segment->AddChild(node);
    VykString duplicates = "Duplicate names found in ";
    duplicates += VykPathUtils::GetFileName(mFileName.Buffer(), true);
    duplicates += ":";
    if (!CheckDuplicateNodeNames(segment, duplicates, 0)) {
        MarkerDestroyNodes(nodes, segment);
        return Fail(kCorrupted);
    }
    scene->GetRootNode()->AddChild(segment);

    const VykString take = VykPathUtils::GetFileName(mFileName.Buffer(), false);
    MarkerBuildAnimation(scene, nodes, take.Buffer(), frames, start, period, n);

    VykTakeInfo info;
    info.name = take;
    info.localTimeSpan.Set(start, VykTime(stop));
    info.referenceTimeSpan.Set(start, VykTime(stop));
    scene->SetTakeInfo(info);
    scene->ActiveAnimStackName.Set(take.Buffer());
    if (mSettings && mSettings->GetImportMotionSettings().timeMode != 0) {
        // The scene's time mode changes only when the settings hold a nonzero one.
        if (VykGlobalSettings* global = scene->GetGlobalSettings())
            global->SetTimeMode(mSettings->GetImportMotionSettings().timeMode);
    }
    return true;
}
