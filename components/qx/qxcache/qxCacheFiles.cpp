// The cache's file names, its file walk and the discovery of irregular
// sample times from the data files.
#include "components/qx/qxcache/qxCache.h"

#include "components/qx/base/utility/qxPath.h"
#include "components/qx/base/utility/qxResource.h"
#include "components/qx/base/utility/qxStatus.h"
#include "components/qx/base/utility/qxTransportRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

namespace qx_cache_files_detail {

// Reads a decimal as atol does (leading blanks, a sign, digits up to the
// first other character); false when it does not fit an int64.
bool ParseLong(const std::string& text, int64_t& value)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int64_t result = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (__builtin_mul_overflow(result, 10, &result) || __builtin_add_overflow(result, text[at] - '0', &result))
            return false;
    }
    value = negative ? -result : result;
    return true;
}

// A cache of one file a frame has a file for each frame: a walk past this
// many frames is of a description no folder holds, refused rather than
// listed (a range of every tick would otherwise list billions of times).
constexpr size_t kMaxFrameFiles = size_t(1) << 20;

} // namespace qx_cache_files_detail

namespace cachefiles = qx_cache_files_detail;

qxString qxCache::GetDescriptionFileName() const
{
    return mDirectory + mBaseName + qxString(u".xml");
}

qxString qxCache::GetDataFileName() const
{
    if (!mFileIO)
        return qxString();
    return mDirectory + mBaseName + qxString(u".") + mFileIO->GetExtension();
}

qxString qxCache::GetFrameFileName(int32_t time) const
{
    if (!mFileIO)
        return qxString();
    // Floor division: every time has its own name, negative ones included.
    int32_t frame = time / mTimePerFrame;
    int32_t tick = time % mTimePerFrame;
    if (tick < 0) {
        tick += mTimePerFrame;
        --frame;
    }
    // Built in one string: the name is made for every frame read.
    char middle[48];
    const int length = tick > 0 ? std::snprintf(middle, sizeof middle, "Frame%dTick%d.", frame, tick)
                                : std::snprintf(middle, sizeof middle, "Frame%d.", frame);
    const qxString extension = mFileIO->GetExtension();
    std::u16string name;
    name.reserve(mDirectory.GetLength() + mBaseName.GetLength() + size_t(length) + extension.GetLength());
    name += mDirectory.Wide();
    name += mBaseName.Wide();
    for (int i = 0; i < length; ++i)
        name += char16_t(middle[i]);
    name += extension.Wide();
    return qxString(name);
}

bool qxCache::FrameWalk(std::vector<int32_t>& times)
{
    times.clear();
    bool any = false;
    int32_t start = 0;
    for (const qxCacheChannelStore* channel : mChannels) {
        if (channel->GetSampleTimeCount() > 0 && (!any || channel->startTime < start)) {
            start = channel->startTime;
            any = true;
        }
    }
    if (!any)
        return false;
    int32_t time = start;
    times.push_back(time);
    while (GetNextTime(time, time)) {
        if (times.size() >= cachefiles::kMaxFrameFiles) {
            times.clear();
            return false;
        }
        times.push_back(time);
    }
    return true;
}

int32_t qxCache::GetFileCount()
{
    EnsureAllSampleTimes();
    if (mCacheType == qxCacheTypeOneFile)
        return 2;
    if (mCacheType != qxCacheTypeOneFilePerFrame)
        return 0;
    std::vector<int32_t> times;
    if (!FrameWalk(times))
        return 0;
    return int32_t(times.size()) + 1;
}

bool qxCache::GetFileName(int32_t index, qxString& name)
{
    if (mCacheType != qxCacheTypeOneFile && mCacheType != qxCacheTypeOneFilePerFrame)
        return false;
    if (index == 0) {
        name = GetDescriptionFileName();
        return true;
    }
    EnsureAllSampleTimes();
    if (mCacheType == qxCacheTypeOneFile) {
        if (index != 1 || !mFileIO)
            return false;
        name = GetDataFileName();
        return true;
    }
    std::vector<int32_t> times;
    if (index < 1 || !FrameWalk(times) || size_t(index) > times.size() || !mFileIO)
        return false;
    name = GetFrameFileName(times[size_t(index) - 1]);
    return true;
}

bool qxCache::ScanFrameTimes(std::vector<int32_t>& times)
{
    times.clear();
    const qxString directory = mDirectory.IsEmpty() ? qxString(u".") : mDirectory;
    std::unique_ptr<qxResource> resource(qxTransportRegistry::instance().open(directory));
    if (!resource)
        return false;
    std::vector<qxString> names;
    qxStatus status;
    resource->list(status, names, false);
    if (status.code() != 0)
        return false;
    int32_t low = 0;
    int32_t high = 0;
    if (!GetTimeRange(low, high))
        return true;
    const qxString prefix = mBaseName + qxString(u"Frame");
    for (const qxString& entry : names) {
        if (entry == qxString(u".") || entry == qxString(u".."))
            continue;
        const qxString base = qxPath(entry).GetBaseName();
        if (base.GetLength() < prefix.GetLength() || !(base.SubString(0, prefix.GetLength()) == prefix))
            continue;
        const std::string rest = base.SubString(prefix.GetLength()).GetUtf8();
        const size_t split = rest.find("Tick");
        int64_t frame = 0;
        int64_t tick = 0;
        if (!cachefiles::ParseLong(rest.substr(0, split), frame) ||
            (split != std::string::npos && !cachefiles::ParseLong(rest.substr(split + 4), tick)))
            continue;
        int64_t time = 0;
        if (__builtin_mul_overflow(frame, int64_t(mTimePerFrame), &time) || __builtin_add_overflow(time, tick, &time))
            continue;
        if (time >= low && time <= high)
            times.push_back(int32_t(time));
    }
    return true;
}

bool qxCache::ScanOneFileTimes(int32_t index)
{
    qxCacheChannelStore* channel = GetChannel(index);
    // Only a reader scans: reopening a writer would empty its file.
    if (!channel || mCacheType != qxCacheTypeOneFile || !mFileIO || !mFileIO->IsOpen() ||
        mFileIO->mode != qxCacheFileIO::kRead)
        return false;
    if (!mFileIO->Reopen())
        return false;
    bool more = mFileIO->FindChannels();
    while (more) {
        int32_t time = 0;
        if (!mFileIO->ReadFrameTime(time))
            break;
        if (mFileIO->FindChannelName(channel->name))
            channel->AddSampleTime(time);
        mFileIO->EndReadChannels();
        more = mFileIO->FindChannels();
    }
    return true;
}

std::unique_lock<std::mutex> qxCache::LockTimesAgainstWorker()
{
    if (mWorkers.load() > 0)
        return std::unique_lock<std::mutex>(mBufferMutex);
    return std::unique_lock<std::mutex>();
}

bool qxCache::EnsureSampleTimesUnlocked(int32_t index, std::vector<int32_t>* frames, bool* scanned)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    // A channel whose files were scanned already and hold none of its times
    // is not scanned again at every call.
    if (channel->samplingType != qxCacheChannelStore::kIrregular || !channel->IsEmpty() || channel->timesScanned)
        return true;
    if (mCacheType == qxCacheTypeOneFile) {
        channel->timesScanned = ScanOneFileTimes(index);
        return channel->timesScanned;
    }
    if (mCacheType != qxCacheTypeOneFilePerFrame)
        return true;
    std::vector<int32_t> local;
    if (!frames)
        frames = &local;
    if (!scanned || !*scanned) {
        if (!ScanFrameTimes(*frames))
            return false;
        if (scanned)
            *scanned = true;
    }
    // Only a reader opens frame files: a writer would empty them.
    if (!mFileIO || mFileIO->mode != qxCacheFileIO::kRead)
        return false;
    // A frame's file that is there and does not read (cut short, damaged)
    // keeps its time, so that a read there fails instead of blending the
    // frames around it.
    for (int32_t time : *frames) {
        const qxString name = GetFrameFileName(time);
        if (!mFileIO->Open(name)) {
            std::error_code error;
            if (std::filesystem::is_regular_file(name.GetUtf8(), error))
                channel->AddSampleTime(time);
            continue;
        }
        if (!mFileIO->FindChannels() || mFileIO->FindChannelName(channel->name))
            channel->AddSampleTime(time);
        mFileIO->Close();
    }
    channel->timesScanned = true;
    return true;
}

bool qxCache::EnsureSampleTimes(int32_t index)
{
    std::unique_lock<std::mutex> lock = LockTimesAgainstWorker();
    return EnsureSampleTimesUnlocked(index, nullptr, nullptr);
}

bool qxCache::EnsureAllSampleTimes()
{
    std::unique_lock<std::mutex> lock = LockTimesAgainstWorker();
    std::vector<int32_t> frames;
    bool scanned = false;
    for (size_t k = 0; k < mChannels.size(); ++k) {
        if (!EnsureSampleTimesUnlocked(int32_t(k), &frames, &scanned))
            return false;
    }
    return true;
}
