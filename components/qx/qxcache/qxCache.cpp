/*
 * Keeps a cache's channels and their sample times, and moves them between memory, the description
 * file and the data files. A frame is written by BeginFrame, then WriteChannel, which records the
 * time before the data, then EndFrame; the cache type decides whether a file is opened per frame,
 * stays open across frames or is not written at all. Queries about sample times first have missing
 * times learned from the files. Copying between caches reuses the same steps: channels are added
 * first, then samples are read from the source and written to the target's open frame.
 */
#include "components/qx/qxcache/qxCache.h"

#include "components/qx/qxcache/qxCacheDataType.h"
#include "components/qx/qxcache/qxCacheDescription.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

qxCache* qxCache::Create()
{
    return new qxCache();
}

qxCache::qxCache() = default;

qxCache::~qxCache()
{
    for (qxCacheChannelStore* channel : mChannels)
        delete channel;
    // EndFrame leaves the file of a one-file cache open, so it may still need closing here.
    if (mFileIO) {
        if (mFileIO->IsOpen())
            mFileIO->Close();
        delete mFileIO;
    }
}

void qxCache::AddRef()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    ++mReferences;
}

void qxCache::Release()
{
    // The lock has to be released before the delete, because the mutex is a member of the object
    // being destroyed. Only the call that brings the count to 0 sets last.
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        last = --mReferences == 0;
    }
    if (last)
        delete this;
}

int32_t qxCache::GetReferenceCount()
{
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mReferences;
}

void qxCache::SetTimePerFrame(int32_t ticks)
{
    // ReadDescription passes the file's value through this test, so a zero or negative one leaves
    // the current setting in place.
    if (ticks > 0)
        mTimePerFrame = ticks;
}

void qxCache::SetFileIO(qxCacheFileIO* io)
{
    // Installing the same object again must not delete it, hence the comparison. Null is accepted
    // and just removes the present reader/writer.
    if (mFileIO && mFileIO != io) {
        if (mFileIO->IsOpen())
            mFileIO->Close();
        delete mFileIO;
    }
    mFileIO = io;
}

bool qxCache::ReplaceFileIO(qxCacheFileIO* io)
{
    if (mCacheType != qxCacheTypeOneFilePerFrame)
        return false;
    SetFileIO(io);
    // True reports that the reader/writer was replaced, whatever the learning of times gave.
    EnsureAllSampleTimes();
    return true;
}

bool qxCache::SetBufferedReads(bool buffered)
{
    // The flag stays set even when learning the times makes the result false.
    mBufferedReads = buffered;
    return EnsureAllSampleTimes();
}

bool qxCache::ReadDescription(const qxString& baseName, const qxString& directory)
{
    // Both names are stored before the file name is built, since GetDescriptionFileName takes no
    // arguments and can draw only on the cache's own state. They stay changed when the read fails.
    mBaseName = baseName;
    mDirectory = directory;
    qxCacheDescription description(GetDescriptionFileName());
    if (!description.read())
        return false;
    mCacheType = description.cacheType();
    mFormat = description.format();
    SetTimePerFrame(description.timePerFrame);
    // Extras and channels are added to those already held; nothing is cleared first.
    for (int32_t k = 0; k < description.extraCount(); ++k) {
        qxString text;
        if (description.extra(k, text))
            mExtras.push_back(text);
    }
    for (int32_t k = 0; k < description.channelCount(); ++k) {
        qxString name;
        qxString interpretation;
        int32_t dataType = 0;
        description.channelName(k, name);
        description.channelInterpretation(k, interpretation);
        description.channelType(k, dataType);
        int32_t index = 0;
        // A name that is already present keeps its channel and settings, and the file's entry for
        // it is passed over.
        if (!AddChannel(name, interpretation, dataType, index))
            continue;
        qxCacheChannelStore& channel = *mChannels[size_t(index)];
        // The file's type is applied first and may be overridden below: a regular channel from 0
        // to 1000 with rate 0 becomes irregular, while one whose start equals its end stays
        // regular.
        channel.SetSamplingType(description.samplingType(k));
        channel.samplingRate = description.samplingRate(k);
        channel.startTime = description.channelStartTime(k);
        channel.endTime = description.channelEndTime(k);
        // A regular channel without a usable rate has no run: its times are
        // learned from the data files instead.
        if (channel.samplingType == qxCacheChannelStore::kRegular && channel.samplingRate <= 0 &&
            channel.startTime != channel.endTime)
            channel.SetSamplingType(qxCacheChannelStore::kIrregular);
    }
    return true;
}

bool qxCache::WriteDescription()
{
    return WriteDescriptionTo(GetDescriptionFileName());
}

bool qxCache::WriteDescriptionTo(const qxString& path)
{
    qxCacheDescription description(path);
    description.setCacheType(mCacheType);
    description.setFormat(mFormat);
    int32_t start = 0;
    int32_t end = 0;
    // A cache without channels has no range and is written as 0 to 0.
    if (!GetTimeRange(start, end)) {
        start = 0;
        end = 0;
    }
    description.setTimeRange(start, end);
    description.timePerFrame = mTimePerFrame;
    description.setVersion(qxString(u"2.0"));
    for (const qxString& text : mExtras)
        description.addExtra(text);
    for (const qxCacheChannelStore* channel : mChannels)
        description.addChannel(channel->name, channel->dataType, channel->interpretation, channel->samplingType,
                               channel->samplingRate, channel->startTime, channel->endTime);
    return description.write();
}

bool qxCache::GetExtra(int32_t index, qxString& text) const
{
    if (index < 0 || size_t(index) >= mExtras.size())
        return false;
    text = mExtras[size_t(index)];
    return true;
}

bool qxCache::AddChannel(const qxString& name, const qxString& interpretation, int32_t dataType, int32_t& index)
{
    // The count before the append is the new channel's position: with three channels present, the
    // new one gets 3. On a duplicate name index still receives the count, not the existing
    // channel's position, so callers must check the result before using it.
    index = GetChannelCount();
    int32_t existing = 0;
    if (FindChannel(name, existing))
        return false;
    mChannels.push_back(new qxCacheChannelStore(name, interpretation, dataType));
    return true;
}

bool qxCache::FindChannel(const qxString& name, int32_t& index) const
{
    // The position is found by a linear search, and index is left untouched when no name matches.
    for (size_t k = 0; k < mChannels.size(); ++k) {
        if (mChannels[k]->NameEquals(name)) {
            index = int32_t(k);
            return true;
        }
    }
    return false;
}

qxCacheChannelStore* qxCache::GetChannel(int32_t index) const
{
    return index >= 0 && size_t(index) < mChannels.size() ? mChannels[size_t(index)] : nullptr;
}

bool qxCache::GetChannelName(int32_t index, qxString& name) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    name = channel->name;
    return true;
}

bool qxCache::GetChannelInterpretation(int32_t index, qxString& interpretation) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    interpretation = channel->interpretation;
    return true;
}

bool qxCache::GetChannelDataType(int32_t index, int32_t& dataType) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    dataType = channel->dataType;
    return true;
}

bool qxCache::IsArrayChannel(int32_t index) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    // The range test needs the array types to stay contiguous in their enum, from
    // qxCacheDoubleArray to qxCacheFloatVectorArray; a type placed between them would count as an
    // array.
    return channel && channel->dataType >= qxCacheDoubleArray && channel->dataType <= qxCacheFloatVectorArray;
}

bool qxCache::IsChannelRegular(int32_t index) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    return channel && channel->samplingType == qxCacheChannelStore::kRegular;
}

bool qxCache::GetSamplingType(int32_t index, int32_t& type) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    type = channel->samplingType;
    return true;
}

bool qxCache::SetSamplingType(int32_t index, int32_t type)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    {
        // A read-ahead worker may be using the sample times, so the type changes under the lock.
        // The block ends the lock before EnsureSampleTimes is called.
        std::unique_lock<std::mutex> lock = LockTimesAgainstWorker();
        channel->SetSamplingType(type);
    }
    // An irregular channel has no rate to derive its times from, so they are learned at once. The
    // result does not reflect whether that worked.
    if (type == qxCacheChannelStore::kIrregular)
        EnsureSampleTimes(index);
    return true;
}

bool qxCache::GetSamplingRate(int32_t index, int32_t& rate) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    // A rate has meaning only for a regular channel; otherwise the caller gets 0 and false.
    if (!channel || channel->samplingType != qxCacheChannelStore::kRegular) {
        rate = 0;
        return false;
    }
    rate = channel->samplingRate;
    return true;
}

bool qxCache::SetSamplingRate(int32_t index, int32_t rate)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    // The rate is stored whatever the sampling type, but GetSamplingRate reports it only while the
    // channel is regular.
    channel->samplingRate = rate;
    return true;
}

bool qxCache::GetInterpolation(int32_t index, int32_t& mode) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    mode = channel->interpolation;
    return true;
}

bool qxCache::SetInterpolation(int32_t index, int32_t mode)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    channel->interpolation = mode;
    return true;
}

bool qxCache::GetStartTime(int32_t index, int32_t& time) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    time = channel->startTime;
    return true;
}

bool qxCache::SetStartTime(int32_t index, int32_t time)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    // Stored as given, without a comparison with the end time.
    channel->startTime = time;
    return true;
}

bool qxCache::GetEndTime(int32_t index, int32_t& time) const
{
    const qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    time = channel->endTime;
    return true;
}

bool qxCache::SetEndTime(int32_t index, int32_t time)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    channel->endTime = time;
    return true;
}

bool qxCache::GetTimeRange(int32_t& start, int32_t& end) const
{
    // With no channels both outputs keep the caller's values; WriteDescriptionTo handles that case
    // itself.
    if (mChannels.empty())
        return false;
    // Starting from the opposite extremes lets the first channel replace both values. Channels
    // spanning 0 to 500 and 250 to 1000 give 0 to 1000.
    start = std::numeric_limits<int32_t>::max();
    end = std::numeric_limits<int32_t>::min();
    for (const qxCacheChannelStore* channel : mChannels) {
        start = std::min(start, channel->startTime);
        end = std::max(end, channel->endTime);
    }
    return true;
}

bool qxCache::ClampTimeRange(int32_t start, int32_t end)
{
    // Bounds can only move inwards: a channel from 0 to 1000 clamped to 250 to 2000 becomes 250 to
    // 1000. Only the span changes here, not the stored sample times.
    for (qxCacheChannelStore* channel : mChannels) {
        channel->startTime = std::max(channel->startTime, start);
        channel->endTime = std::min(channel->endTime, end);
    }
    return true;
}

int32_t qxCache::GetSampleCount(int32_t index)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return 0;
    // Without this an irregular channel whose times were not yet read from the files would be
    // counted from an incomplete store.
    EnsureSampleTimes(index);
    return channel->GetSampleTimeCount();
}

bool qxCache::GetSampleTime(int32_t index, int32_t k, int32_t& time)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    EnsureSampleTimes(index);
    return channel->GetSampleTimeAt(k, time);
}

bool qxCache::GetNextSampleTime(int32_t index, int32_t time, int32_t& next)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    EnsureSampleTimes(index);
    return channel->GetNextSampleTime(time, next);
}

bool qxCache::GetNextTime(int32_t time, int32_t& next)
{
    // Every channel needs its times before the comparison, or one still to be scanned could hide
    // the nearest time.
    EnsureAllSampleTimes();
    bool found = false;
    for (const qxCacheChannelStore* channel : mChannels) {
        int32_t t = 0;
        // The earliest of the channels' next times wins: 500 and 300 give 300. The found flag
        // keeps next from being compared before it holds a result, so the caller need not
        // initialise it.
        if (channel->GetNextSampleTime(time, t) && (!found || t < next)) {
            next = t;
            found = true;
        }
    }
    return found;
}

bool qxCache::GetPreviousTime(int32_t time, int32_t& previous)
{
    EnsureAllSampleTimes();
    bool found = false;
    for (const qxCacheChannelStore* channel : mChannels) {
        int32_t t = 0;
        // The mirror of GetNextTime: the latest of the channels' preceding times wins.
        if (channel->GetPreviousSampleTime(time, t) && (!found || t > previous)) {
            previous = t;
            found = true;
        }
    }
    return found;
}

void qxCache::BeginFrame(int32_t time)
{
    if (!mFileIO)
        return;
    // A per-frame file covers a single time, so its header gets that time as both start and end. A
    // one-file cache is not opened here; its writer has to be open already.
    if (mCacheType == qxCacheTypeOneFilePerFrame && mFileIO->Open(GetFrameFileName(time)))
        mFileIO->WriteHeader(qxString(u"0.1"), time, time);
    // Reached with a closed writer when the open failed or a one-file writer was not opened. The
    // frame is then skipped, and WriteChannelData returns false for its channels.
    if (!mFileIO->IsOpen())
        return;
    mFileIO->BeginChannels();
    // One file holds many frames, so each group carries its own time; a per-frame file already has
    // it in the header.
    if (mCacheType == qxCacheTypeOneFile)
        mFileIO->WriteTime(time);
}

bool qxCache::WriteChannel(int32_t index, int32_t time, const void* data, int32_t count)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    // The time is recorded first, and a time the channel refuses stops the call before any data
    // reaches the file.
    if (!channel->AddSampleTime(time))
        return false;
    // A cache without files keeps only the sample times, and that counts as success.
    if (mCacheType == qxCacheTypeNone)
        return true;
    return WriteChannelData(index, data, count);
}

// Writes one channel's name and array into the open frame without recording a time; WriteChannel
// and CopySample do that beforehand. The data pointer is cast by the channel's type, so the caller
// must pass elements of exactly that type, and count is in those elements, not bytes.
bool qxCache::WriteChannelData(int32_t index, const void* data, int32_t count)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel || !mFileIO || !mFileIO->IsOpen())
        return false;
    mFileIO->WriteChannelName(channel->name);
    switch (channel->dataType) {
    case qxCacheDoubleArray:
        return mFileIO->WriteDoubleArray(static_cast<const double*>(data), count);
    case qxCacheDoubleVectorArray:
        return mFileIO->WriteDoubleVectorArray(static_cast<const double*>(data), count);
    case qxCacheInt32Array:
        return mFileIO->WriteInt32Array(static_cast<const int32_t*>(data), count);
    case qxCacheFloatArray:
        return mFileIO->WriteFloatArray(static_cast<const float*>(data), count);
    case qxCacheFloatVectorArray:
        return mFileIO->WriteFloatVectorArray(static_cast<const float*>(data), count);
    // Types without an array writer end here and fail.
    default:
        return false;
    }
}

void qxCache::EndFrame()
{
    if (!mFileIO || !mFileIO->IsOpen())
        return;
    mFileIO->EndChannels();
    // The per-frame file is complete after its one group, while a one-file cache stays open for
    // the next frame.
    if (mCacheType == qxCacheTypeOneFilePerFrame)
        mFileIO->Close();
}

// Copies channel settings, sample times and extras, but no sample data; CopySample does that per
// time. The first name the other cache already has ends the copy, leaving the channels added so
// far in place and the extras uncopied.
bool qxCache::CopyChannelsTo(qxCache& other)
{
    for (size_t k = 0; k < mChannels.size(); ++k) {
        // Learned first so that the copy of an irregular channel does not start with an empty list
        // of times.
        EnsureSampleTimes(int32_t(k));
        if (!other.AddChannelCopy(*mChannels[k]))
            return false;
    }
    for (const qxString& text : mExtras)
        other.AddExtra(text);
    return true;
}

bool qxCache::AddChannelCopy(const qxCacheChannelStore& source)
{
    int32_t index = 0;
    if (!AddChannel(source.name, source.interpretation, source.dataType, index))
        return false;
    qxCacheChannelStore& channel = *mChannels[size_t(index)];
    channel.startTime = source.startTime;
    channel.endTime = source.endTime;
    channel.samplingRate = source.samplingRate;
    channel.SetSamplingType(source.samplingType);
    // A regular channel's times follow from its start, end and rate, so only irregular ones need
    // the list itself.
    if (source.samplingType == qxCacheChannelStore::kIrregular)
        channel.CopySampleTimesFrom(source);
    return true;
}

// Copies one sample through a temporary buffer and records it in the target at the same time.
// Unless the target has no files, its frame must already be open, since this neither begins nor
// ends one. With fill, a time without stored data is read as an interpolated sample; without it,
// such a time fails.
bool qxCache::CopySample(qxCache& source, int32_t sourceIndex, qxCache& target, int32_t targetIndex, int32_t time,
                         bool fill)
{
    qxCacheChannelStore* from = source.GetChannel(sourceIndex);
    qxCacheChannelStore* to = target.GetChannel(targetIndex);
    // The bytes are handed over unconverted, so both types must match. qxCacheDouble is refused,
    // as WriteChannelData has no case for it.
    if (!from || !to || from->dataType != to->dataType || from->dataType == qxCacheDouble)
        return false;
    // Only the element count is taken at sizeTime; the read and the recorded time stay at time.
    // With source samples at 0 and 250, filling 300 sizes the buffer from 250 and reads at 300.
    int32_t sizeTime = time;
    if (fill && !source.HasChannelDataAt(sourceIndex, time)) {
        // The search covers all channels of the source, so the time found may belong to another
        // channel than the one copied.
        if (!source.GetPreviousTime(time, sizeTime))
            return false;
    } else if (!source.HasChannelDataAt(sourceIndex, time)) {
        return false;
    }
    const int32_t elementSize = qxCacheDataTypeElementSize(from->dataType);
    if (elementSize <= 0)
        return false;
    int32_t expected = 0;
    // An empty sample is not copied and gives false.
    if (!source.GetSampleSizeAt(sourceIndex, sizeTime, expected) || expected <= 0)
        return false;
    // The nothrow form turns a failed allocation into a null that is reported as false. Both
    // factors are widened before multiplying; 100 elements of 8 bytes take 800 bytes.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(expected) * size_t(elementSize)]);
    if (!buffer)
        return false;
    int32_t found = 0;
    // A count other than the one the buffer was sized for means the buffer does not hold the whole
    // sample, so nothing is recorded in the target.
    if (!source.ReadSample(sourceIndex, time, expected, buffer.get(), found) || found == 0 || found != expected)
        return false;
    // As in WriteChannel, the target takes the time before the data, and a target without files is
    // finished after that.
    if (!to->AddSampleTime(time))
        return false;
    if (target.mCacheType == qxCacheTypeNone)
        return true;
    return target.WriteChannelData(targetIndex, buffer.get(), expected);
}

bool qxCache::CopySampleByName(qxCache& source, const qxString& sourceName, qxCache& target,
                               const qxString& targetName, int32_t time, bool fill)
{
    int32_t targetIndex = 0;
    int32_t sourceIndex = 0;
    // Both names must exist; a missing one fails before either cache is changed.
    if (!target.FindChannel(targetName, targetIndex) || !source.FindChannel(sourceName, sourceIndex))
        return false;
    return CopySample(source, sourceIndex, target, targetIndex, time, fill);
}
