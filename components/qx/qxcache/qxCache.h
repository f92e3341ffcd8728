// A channel cache: named data channels sampled over time, stored as an XML
// description and IFF data files (one file for all frames, or one per
// frame). It writes frames, reads samples at exact or interpolated times,
// learns irregular sample times by scanning its files, names and counts its
// files, copies channels between caches and can keep read samples in its
// channel stores, optionally filled ahead by a worker thread.
// Reference counted: Create gives one reference, Release drops one.
#pragma once

#include "components/qx/base/utility/qxString.h"
#include "components/qx/qxcache/qxCacheChannelStore.h"
#include "components/qx/qxcache/qxCacheFileIO.h"
#include "components/qx/qxcache/qxCacheSemaphore.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

enum qxCacheType : int32_t {
    qxCacheTypeNone = 0,
    qxCacheTypeOneFile = 1,
    qxCacheTypeOneFilePerFrame = 2,
};

class qxCache
{
public:
    static qxCache* Create();
    void AddRef();
    // Destroys the cache when the last reference goes.
    void Release();
    int32_t GetReferenceCount();

    void SetDirectory(const qxString& directory) { mDirectory = directory; }
    const qxString& GetDirectory() const { return mDirectory; }
    void SetBaseName(const qxString& baseName) { mBaseName = baseName; }
    const qxString& GetBaseName() const { return mBaseName; }
    void SetCacheType(int32_t type) { mCacheType = type; }
    int32_t GetCacheType() const { return mCacheType; }
    // Values of 0 or less are ignored.
    void SetTimePerFrame(int32_t ticks);
    int32_t GetTimePerFrame() const { return mTimePerFrame; }
    void SetFormat(const qxString& format) { mFormat = format; }
    const qxString& GetFormat() const { return mFormat; }
    // Takes ownership; the reader/writer installed before is deleted unless
    // it is the same one.
    void SetFileIO(qxCacheFileIO* io);
    qxCacheFileIO* GetFileIO() const { return mFileIO; }
    // Per-frame caches only: replaces (and deletes) the reader/writer and
    // learns the sample times; false otherwise, the new one left to the caller.
    bool ReplaceFileIO(qxCacheFileIO* io);
    bool SetBufferedReads(bool buffered);

    bool ReadDescription(const qxString& baseName, const qxString& directory);
    bool WriteDescription();
    bool WriteDescriptionTo(const qxString& path);
    qxString GetDescriptionFileName() const;
    qxString GetDataFileName() const;
    qxString GetFrameFileName(int32_t time) const;
    int32_t GetFileCount();
    bool GetFileName(int32_t index, qxString& name);

    void AddExtra(const qxString& text) { mExtras.push_back(text); }
    int32_t GetExtraCount() const { return int32_t(mExtras.size()); }
    bool GetExtra(int32_t index, qxString& text) const;

    bool AddChannel(const qxString& name, const qxString& interpretation, int32_t dataType, int32_t& index);
    bool FindChannel(const qxString& name, int32_t& index) const;
    int32_t GetChannelCount() const { return int32_t(mChannels.size()); }
    // The channel at index, null out of range.
    qxCacheChannelStore* GetChannel(int32_t index) const;
    bool GetChannelName(int32_t index, qxString& name) const;
    bool GetChannelInterpretation(int32_t index, qxString& interpretation) const;
    bool GetChannelDataType(int32_t index, int32_t& dataType) const;
    bool IsArrayChannel(int32_t index) const;
    bool IsChannelRegular(int32_t index) const;
    bool GetSamplingType(int32_t index, int32_t& type) const;
    bool SetSamplingType(int32_t index, int32_t type);
    bool GetSamplingRate(int32_t index, int32_t& rate) const;
    bool SetSamplingRate(int32_t index, int32_t rate);
    bool GetInterpolation(int32_t index, int32_t& mode) const;
    bool SetInterpolation(int32_t index, int32_t mode);
    bool GetStartTime(int32_t index, int32_t& time) const;
    bool SetStartTime(int32_t index, int32_t time);
    bool GetEndTime(int32_t index, int32_t& time) const;
    bool SetEndTime(int32_t index, int32_t time);
    bool GetTimeRange(int32_t& start, int32_t& end) const;
    bool ClampTimeRange(int32_t start, int32_t end);
    int32_t GetSampleCount(int32_t index);
    bool GetSampleTime(int32_t index, int32_t k, int32_t& time);
    bool GetNextSampleTime(int32_t index, int32_t time, int32_t& next);
    bool GetNextTime(int32_t time, int32_t& next);
    bool GetPreviousTime(int32_t time, int32_t& previous);

    // Writing: BeginFrame, one WriteChannel per channel, EndFrame.
    void BeginFrame(int32_t time);
    bool WriteChannel(int32_t index, int32_t time, const void* data, int32_t count);
    bool WriteChannelData(int32_t index, const void* data, int32_t count);
    void EndFrame();

    // Reads count elements of the channel's type at time into buffer: the
    // exact sample, else an interpolated one. count receives the element
    // count found, so a wrong-sized buffer tells the size it needs. A sample
    // time whose data the files do not hold whole fails, and so does a blend
    // that needs such a sample.
    bool ReadSample(int32_t index, int32_t time, int32_t count, void* buffer, int32_t& found);
    // The data file (or frame file) of the last exact read that failed at a
    // sample time of its channel for want of whole data (not for a count
    // other than the file's); empty when none did since ReadSample began.
    const qxString& GetFailedFile() const { return mFailedFile; }
    bool ReadSampleExact(int32_t index, int32_t time, int32_t count, void* buffer, int32_t& found);
    bool ReadSampleInterpolated(int32_t index, int32_t time, int32_t count, void* buffer, int32_t& found);
    bool GetSampleSizeAt(int32_t index, int32_t time, int32_t& count);
    bool GetSampleSizeAtLocked(int32_t index, int32_t time, int32_t& count);
    bool HasChannelDataAt(int32_t index, int32_t time);

    bool CopyChannelsTo(qxCache& other);
    bool AddChannelCopy(const qxCacheChannelStore& channel);
    static bool CopySample(qxCache& source, int32_t sourceIndex, qxCache& target, int32_t targetIndex,
                           int32_t time, bool fill);
    static bool CopySampleByName(qxCache& source, const qxString& sourceName, qxCache& target,
                                 const qxString& targetName, int32_t time, bool fill);

    // Learns an irregular channel's times from the data files when it has none.
    bool EnsureSampleTimes(int32_t index);
    bool EnsureAllSampleTimes();
    // The times of the directory's frame files within the channels' span,
    // in listing order.
    bool ScanFrameTimes(std::vector<int32_t>& times);
    bool ScanOneFileTimes(int32_t index);

    // Read-ahead worker.
    bool StartReadAhead(bool verbose);
    bool StopReadAhead();
    bool IsReadAheadRunning();
    void SetBufferLimit(uint32_t limit);
    uint32_t GetBufferLimit();
    void ShrinkBufferLimit();
    void PostReadRequest(int32_t time);
    bool GetReadRequest(int32_t& time);
    // The request time, up to limit - 2 following sample times and the one
    // preceding sample time.
    void ComputeWantedTimes(int32_t time, std::vector<int32_t>& wanted);
    bool FindNextTimeToBuffer(int32_t& time);
    bool ReadFrameIntoStore(int32_t time, const std::vector<int32_t>& wanted, qxCacheFileIO* reader);
    bool ReadAheadFrame(int32_t time);
    std::mutex& GetBufferMutex() { return mBufferMutex; }

private:
    qxCache();
    ~qxCache();
    qxCache(const qxCache&) = delete;
    qxCache& operator=(const qxCache&) = delete;

    // The exact read once the channel and time range are checked.
    bool ReadSampleAt(qxCacheChannelStore* channel, int32_t index, int32_t time, int32_t count, void* buffer,
                      int32_t& found);
    bool ReadFromFile(int32_t index, int32_t time, int32_t count, void* buffer, int32_t& found);
    bool ReadSizeFromFile(int32_t index, int32_t time, int32_t& count);
    bool HasChannelInFile(int32_t index, int32_t time);
    // The element count at time, else at the previous sample time, else at
    // the start, read from the data files.
    bool SampleSizeFromFiles(int32_t index, int32_t time, int32_t& count);
    // Enters the frame of time in the open reader (per-frame: its one group).
    bool EnterFrame(qxCacheFileIO* reader, int32_t time);
    bool ReadDataByType(qxCacheFileIO* reader, int32_t dataType, void* buffer, int32_t count);
    bool ReadSampleLinear(int32_t index, int32_t time, int32_t previous, int32_t next, int32_t count, void* buffer);
    bool ReadSampleCubic(int32_t index, int32_t time, int32_t previous, int32_t next, int32_t count, void* buffer);
    bool EnsureSampleTimesUnlocked(int32_t index, std::vector<int32_t>* frames, bool* scanned);
    // Learns every channel's times (the buffer mutex is held by the caller).
    void EnsureSampleTimesForWanted();
    void ComputeWantedTimesUnlocked(int32_t time, std::vector<int32_t>& wanted, bool ensure);
    // Held by the caller's thread while it changes sample times and a worker lives.
    std::unique_lock<std::mutex> LockTimesAgainstWorker();
    // The walk of per-frame file times from the earliest start.
    bool FrameWalk(std::vector<int32_t>& times);
    void ReadAheadMain();
    // While a worker runs: waits until it stored the sample at time or failed
    // to read it, and answers true. False when no worker runs (any more).
    bool WaitForStoredSample(qxCacheChannelStore& channel, int32_t time);

    qxCacheFileIO* mFileIO = nullptr;
    qxCacheFileIO* mReadAheadIO = nullptr;
    int32_t mCacheType = qxCacheTypeNone;
    qxString mDirectory;
    qxString mBaseName;
    qxString mFormat = qxString(u"mcc");
    int32_t mTimePerFrame = 250;
    bool mBufferedReads = false;
    std::vector<qxString> mExtras;
    std::vector<qxCacheChannelStore*> mChannels;
    int32_t mReferences = 1;

    bool mRunning = false;
    qxCacheSemaphore mWake;
    qxCacheSemaphore mFrameReady;
    uint32_t mBufferLimit = 3;
    int32_t mRequestTime = 0;
    bool mRequestPending = false;
    // The last frame the worker could not read, reported to a waiting reader.
    bool mRequestFailed = false;
    int32_t mFailedTime = 0;
    std::mutex mStateMutex;
    std::mutex mRequestMutex;
    std::mutex mBufferMutex;
    bool mVerbose = false;
    qxString mFailedFile;
    // Workers started and not yet ended (a stopped one may still be ending).
    std::atomic<int32_t> mWorkers{0};
};
