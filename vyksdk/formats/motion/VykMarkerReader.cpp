#include "vyksdk/formats/motion/VykMarkerReader.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykForeignDocument.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykMarkerFile.h"
#include "vyksdk/formats/motion/VykMarkerOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionPlugins.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/formats/motion/VykUniqueNameTable.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vyk_marker_reader_detail {

constexpr const char* kCorrupted = "File is corrupted (or invalid)";
constexpr const char* kChannels[3] = {"X", "Y", "Z"};
// The most marker nodes one read makes, extra columns included.
constexpr int32_t kMaxMarkerNodes = 65535;

// The points of up to one chunk of frames, x, y, z (scene centimetres) and
// w (1 occluded) as the keys store them: frame i of the chunk holds points
// [offsets[i], offsets[i + 1]).
struct MarkerFrames
{
    // Only grows: the slots past the points in use are left as they are
    // rather than cleared for every chunk.
    std::vector<float> values;
    std::vector<int32_t> offsets;

    int32_t Frames() const { return static_cast<int32_t>(offsets.size()) - 1; }
    int32_t Count(int32_t frame) const { return offsets[frame + 1] - offsets[frame]; }
    float* At(int32_t frame) { return values.data() + 4 * static_cast<size_t>(offsets[frame]); }
    // Room for count more points after the ones in use; the first of them.
    float* Extend(int32_t count)
    {
        const size_t at = 4 * static_cast<size_t>(offsets.back());
        if (values.size() < at + 4 * static_cast<size_t>(count))
            values.resize(at + 4 * static_cast<size_t>(count));
        offsets.push_back(offsets.back() + count);
        return values.data() + at;
    }
    void Clear() { offsets.assign(1, 0); }
};

// The keys of every column of the file (x, y, z and occlusion curves, four
// per column) while the frames are read: appended one chunk of frames at a
// time, a few key blocks' worth, straight from the chunk, and handed over to
// the scene's curves once the whole file has been read. Translation keys are
// cubic with automatic tangents; occlusion keys are constant, each holding its
// own frame's value until the next key, sharing the attribute of one such key.
class MarkerKeys
{
public:
    static constexpr int32_t kChunk = 4 * KFCurve::kKeysPerBlock;

    // Each curve's block table is made for frames keys at once while the
    // file has a byte for every key of every column.
    MarkerKeys(VykTime start, int64_t period, int32_t frames, int64_t fileSize)
        : mStart(start.Get()), mPeriod(period), mFrames(frames), mFileSize(fileSize)
    {
        mConstant = KFCurve::Create();
        mConstant->AppendKeyFast(VykTime(0), 0.0f);
        mConstant->SetKeyInterpolation(0, eVykKeyConstant);
        mConstant->SetKeyConstantMode(0, 0);
    }
    ~MarkerKeys()
    {
        for (KFCurve* curve : mCurves)
            KFCurve::Destroy(curve);
        KFCurve::Destroy(mConstant);
    }
    MarkerKeys(const MarkerKeys&) = delete;
    MarkerKeys& operator=(const MarkerKeys&) = delete;

    int32_t Columns() const { return static_cast<int32_t>(mCurves.size() / 4); }
    void SetColumns(int32_t columns)
    {
        const bool reserve = static_cast<int64_t>(columns) * mFrames <= mFileSize;
        while (Columns() < columns) {
            for (int c = 0; c < 4; ++c) {
                mCurves.push_back(KFCurve::Create());
                if (reserve)
                    mCurves.back()->ReserveKeyTable(mFrames);
            }
        }
    }
    KFCurve* Curve(int32_t column, int channel) { return mCurves[4 * static_cast<size_t>(column) + channel]; }

    // Keys every column for the chunk's frames, which start at frame first; a
    // column the frames (or the ones before, for a column first met here)
    // lack is keyed at the origin, occluded.
    void AppendChunk(MarkerFrames& frames, int32_t first)
    {
        const int32_t rows = frames.Frames();
        for (int32_t j = 0; j < Columns(); ++j) {
            for (int32_t done = Curve(j, 0)->GetKeyCount(); done < first;) {
                const int32_t count = std::min(kChunk, first - done);
                Fill(count, nullptr, j);
                Append(j, done, count);
                done += count;
            }
            Fill(rows, &frames, j);
            Append(j, first, rows);
        }
    }

private:
    // The column's values of rows frames (none: origin, occluded).
    void Fill(int32_t rows, MarkerFrames* frames, int32_t column)
    {
        for (int32_t i = 0; i < rows; ++i) {
            if (frames && column < frames->Count(i)) {
                const float* point = frames->At(i) + 4 * static_cast<size_t>(column);
                for (int c = 0; c < 4; ++c)
                    mChannels[c][i] = point[c];
            } else {
                mChannels[0][i] = mChannels[1][i] = mChannels[2][i] = 0.0f;
                mChannels[3][i] = 1.0f;
            }
        }
    }
    void Append(int32_t column, int32_t first, int32_t count)
    {
        const VykTime time(mStart + mPeriod * static_cast<int64_t>(first));
        for (int c = 0; c < 4; ++c)
            Curve(column, c)->AppendSampledKeys(time, VykTime(mPeriod), mChannels[c], count,
                                                c == 3 ? mConstant->GetKeyAttribute(0) : nullptr);
    }

    int64_t mStart;
    int64_t mPeriod;
    int32_t mFrames;
    int64_t mFileSize;
    KFCurve* mConstant = nullptr;
    std::vector<KFCurve*> mCurves;
    float mChannels[4][kChunk] = {};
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
    property.GetCurveNodeOfLayer(layer, true);
    const VykString name = property.GetNameString();
    VykAnimCurve* curve = property.GetCurve(layer, name.Buffer(), channel, true);
    return curve ? curve->GetKFCurve() : nullptr;
}

// The translation and occlusion curves of every marker node, which take the
// keys read for its column.
void MarkerBuildAnimation(VykScene* scene, VykArray<VykNode*>& nodes, const char* take, MarkerKeys& keys)
{
    VykAnimLayer* layer = MarkerTakeLayer(scene, take);
    if (!layer)
        return;
    for (int32_t j = 0; j < nodes.GetCount(); ++j) {
        VykNode* node = nodes[j];
        VykProperty translation = node->GetNodeProperties()[VykNodeProperty::LclTranslation];
        KFCurve* curves[4] = {};
        for (int c = 0; c < 3; ++c)
            curves[c] = MarkerCurve(translation, layer, kChannels[c]);
        VykMarker* marker = node->GetMarker();
        VykProperty occlusion = marker ? marker->GetOcclusionProperty() : VykProperty();
        if (occlusion.IsValid())
            curves[3] = MarkerCurve(occlusion, layer, nullptr);
        for (int c = 0; c < 4; ++c) {
            if (curves[c] && j < keys.Columns())
                curves[c]->TakeKeys(*keys.Curve(j, c));
        }
    }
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
    if (mStatus)
        mStatus->SetCodeMessage(1, "%s", message);
    return false;
}

bool VykMotionReader::FileOpen(const char* fileName)
{
    if (mMarkerFile)
        FileClose();
    mOptionsRead = false;
    mMarkerFile = fileName ? CreateMarkerFile(fileName) : nullptr;
    if (!mMarkerFile)
        return VykMotionOpenFailed(mStatus, fileName, "r", 0);
    mFileName = fileName;
    VykFileStatus info;
    mFileSize = VykPlatformStatPath(fileName, info) ? info.size : 0;
    return true;
}

bool VykMotionReader::FileClose()
{
    if (!mMarkerFile)
        return VykFailWithoutFile(mStatus);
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
        return VykFailWithoutFile(mStatus);
    int32_t markers = 0, frames = 0;
    VykTime start(0);
    double rate = 0.0, unitScale = 1.0;
    // A header is searched for: running past the last line is no sign of a cut.
    if (!mMarkerFile->ReadMarkerHeader(markers, start, frames, rate, unitScale))
        return Fail(VykMotionCorruptedText(mMarkerFile->EndsInsideLastLine()));
    if (mSettings) {
        mSettings->SetTime(kVykMotionImportStart, start);
        mSettings->SetInt(kVykMotionImportFrameCount, frames);
        mSettings->GetImportMotionSettings().SetFrameRate(0, rate);
    }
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
    // The read makes its nodes in the reader's manager.
    if (VykRefuseForeignDocument(document, mManager, mStatus))
        return false;
    if (!mMarkerFile)
        return VykFailWithoutFile(mStatus);
    if (!mOptionsRead && !GetReadOptions(true))
        return false;
    VykScene* scene = static_cast<VykScene*>(document);

    int32_t markerCount = 0, fileFrames = 0;
    VykTime start(0);
    double rate = 0.0, unitScale = 1.0;
    if (!mMarkerFile->ReadMarkerHeader(markerCount, start, fileFrames, rate, unitScale))
        return Fail(VykMotionCorruptedText(mMarkerFile->EndsInsideLastLine()));
    if (markerCount <= 0)
        return true;
    if (markerCount > kMaxMarkerNodes)
        return Fail(kCorrupted);

    int32_t n = mSettings ? mSettings->GetInt(kVykMotionImportFrameCount, 0) : 0;
    if (n > fileFrames && mSettings)
        mSettings->SetInt(kVykMotionImportFrameCount, fileFrames);
    start = mSettings ? mSettings->GetTime(kVykMotionImportStart, VykTime(0)) : VykTime(0);
    VykTime periodTime(0);
    if (mSettings)
        mSettings->GetImportMotionSettings().GetFramePeriod(periodTime);
    int64_t period = periodTime.Get();
    if (period <= 0)
        period = VykTime::GetFrameDuration();
    n = mSettings ? mSettings->GetInt(kVykMotionImportFrameCount, 0) : 0;
    if (n < 0)
        n = 0;
    int64_t stop = start.Get();
    if (n > 0 && (__builtin_mul_overflow(period, static_cast<int64_t>(n - 1), &stop) ||
                  __builtin_add_overflow(stop, start.Get(), &stop)))
        return Fail(kCorrupted);

    VykArray<VykString*> names;
    for (int32_t i = 0; i < markerCount; ++i)
        names.Add(VykNewMarkerName(""));
    const auto failNames = [&]() {
        VykDeleteStringArray(names);
        return Fail(VykMotionCorruptedText(mMarkerFile->EndedEarly()));
    };
    if (!mMarkerFile->ReadMarkerNames(names, MarkerGetBool(mSettings, kVykMarkerActorPrefix, true)))
        return failNames();
    if (MarkerGetBool(mSettings, kVykMarkerRenameDuplicates, true)) {
        VykUniqueNameTable table(8, 64);
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            const char* unique = table.Add(names[i]->Buffer(), static_cast<uint64_t>(i) + 1);
            if (unique)
                *names[i] = unique;
        }
    }
    const bool exactZero = MarkerGetBool(mSettings, kVykMarkerExactZero, true);
    const bool carry = MarkerGetBool(mSettings, kVykMarkerCarryOccluded, true);

    // Frames are kept only as far as they are read: a frame count from the
    // header sizes nothing. Every key a marker gets must be backed by a byte
    // of the file, so a header cannot make a small file expand without bound.
    MarkerKeys keys(start, period, n, mFileSize);
    MarkerFrames frames;
    frames.Clear();
    // The frame before the chunk's first, for carried positions.
    std::vector<float> carried;
    std::vector<VykVector4> read;
    int32_t extra = 0;
    VykWorkProgress progress;
    progress.Begin(mProgress, n);
    for (int32_t i = 0; i < n; ++i) {
        VykTime frameTime(0);
        int32_t frameIndex = i;
        if (!mMarkerFile->ReadMarkerFrame(read, markerCount, frameTime, frameIndex, VykTime(period), exactZero))
            return failNames();
        const int32_t count = static_cast<int32_t>(read.size());
        if (count - markerCount > extra)
            extra = count - markerCount;
        if (markerCount + extra > kMaxMarkerNodes ||
            (static_cast<int64_t>(markerCount) + extra) * (i + 1) > mFileSize + 1)
            return failNames();
        // Scaled to centimetres as the keys hold them; an occluded point
        // takes the position the marker had in the frame before.
        const int32_t row = frames.Frames();
        int32_t previous = 0;
        if (carry && i > 0)
            previous = row > 0 ? frames.Count(row - 1) : static_cast<int32_t>(carried.size() / 4);
        float* placed = frames.Extend(count);
        const float* before = previous == 0 ? nullptr
                              : row > 0     ? placed - 4 * static_cast<size_t>(previous)
                                            : carried.data();
        const VykVector4* points = read.data();
        for (int32_t p = 0; p < count; ++p, placed += 4) {
            const VykVector4& point = points[p];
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
        if (frames.Frames() == MarkerKeys::kChunk || i + 1 == n) {
            keys.SetColumns(markerCount + extra);
            keys.AppendChunk(frames, i + 1 - frames.Frames());
            const int32_t last = frames.Frames() - 1;
            carried.assign(frames.At(last), frames.At(last) + 4 * static_cast<size_t>(frames.Count(last)));
            frames.Clear();
        }
        if (!progress.StepOne()) {
            VykDeleteStringArray(names);
            return Fail(kVykImportCancelledText);
        }
    }
    if (!mMarkerFile->FinishRead())
        return failNames();
    const bool endsInsideLine = mMarkerFile->EndsInsideLastLine();

    VykArray<VykNode*> nodes;
    for (VykString* name : names)
        nodes.Add(MarkerNode(mManager, name->Buffer()));
    for (int32_t k = 0; k < extra; ++k) {
        char name[32];
        std::snprintf(name, sizeof(name), "*Unnamed_%d", names.GetCount() + 1 + k);
        nodes.Add(MarkerNode(mManager, name));
    }
    VykDeleteStringArray(names);

    VykString segmentName = mShortName;
    segmentName += MarkerGetBool(mSettings, kVykMarkerOpticalSegments, true) ? ":optical" : ":reference";
    VykNode* segment = VykNode::Create(mManager, segmentName.Buffer());
    segment->SetNodeAttribute(VykOpticalReference::Create(mManager, ""));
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
    MarkerBuildAnimation(scene, nodes, take.Buffer(), keys);

    VykTakeInfo info;
    info.name = take;
    info.localTimeSpan.Set(start, VykTime(stop));
    info.referenceTimeSpan.Set(start, VykTime(stop));
    scene->SetTakeInfo(info);
    scene->ActiveAnimStackName.Set(take.Buffer());
    VykMotionSetSceneRate(scene, mSettings);
    if (endsInsideLine)
        VykMotionNoticeUnendedFile(mManager, mFileName.Buffer());
    return true;
}
