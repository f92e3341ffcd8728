// The handle of a multi-channel cache: one reference to a channel cache of
// the cache library, whose operations it forwards. Times are library ticks.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class qxCache;

class VykChannelCacheFile
{
public:
    VykChannelCacheFile();
    virtual ~VykChannelCacheFile();
    VykChannelCacheFile(const VykChannelCacheFile&) = delete;
    VykChannelCacheFile& operator=(const VykChannelCacheFile&) = delete;

    // Prepares writing: one data file (perFrame 0) or one per frame (1);
    // extension "mcx" writes 64-bit data files, anything else 32-bit ones.
    // A one-file cache opens its data file and writes its header at once.
    bool Create(const char* directory, const char* baseName, int perFrame, const char* extension,
                int32_t ticksPerFrame);
    // Reads the description and attaches a reader; a one-file cache opens its
    // data file.
    bool OpenForRead(const char* baseName, const char* directory);
    bool AddChannel(const char* name, const char* interpretation, int32_t dataType, int32_t& index);
    // Writes the description.
    bool Close();
    // Closes the files being written without writing the description.
    void Abandon();
    // False when a cache of one file a frame could not create the frame's file.
    bool BeginWriteAt(int32_t time);
    bool EndWriteAt();
    bool Write(int32_t channel, int32_t time, const void* data, int32_t count);
    bool Read(int32_t channel, int32_t time, int32_t count, void* buffer, int32_t& found);
    // The file that holds the samples of a time: the data file, or the
    // frame's own file.
    VykString GetDataFileNameAt(int32_t time) const;
    VykString GetDescriptionFileName() const;
    // The data file of the last read (or open) that failed on its file, with
    // the extension; empty when none did.
    const VykString& GetFailedFile() const { return mFailedFile; }

    int32_t GetChannelCount() const;
    // -1 when absent.
    int32_t GetChannelIndex(const char* name) const;
    bool GetChannelName(int32_t index, VykString& name) const;
    bool GetChannelDataType(int32_t index, int32_t& dataType) const;
    bool GetChannelInterpretation(int32_t index, VykString& interpretation) const;
    bool GetChannelStartTime(int32_t index, int32_t& time) const;
    bool GetChannelEndTime(int32_t index, int32_t& time) const;
    bool IsChannelSamplingRegular(int32_t index) const;
    bool GetChannelSamplingRate(int32_t index, int32_t& rate) const;
    int32_t GetChannelSampleCount(int32_t index);
    // The element count at a time, as the data files hold it (never more
    // than the file can hold).
    bool GetChannelPointCount(int32_t index, int32_t time, int32_t& count);
    bool GetChannelSampleTime(int32_t index, int32_t n, int32_t& time);
    bool GetNextSampleTime(int32_t index, int32_t time, int32_t& next);
    bool GetNextTimeWithData(int32_t time, int32_t& next);

    int32_t GetFileCount();
    bool GetFileName(int32_t index, VykString& name);
    VykString GetDirectory() const;
    VykString GetBaseName() const;
    int32_t GetTimePerFrame() const;
    bool IsPerFrame() const;

    // Keeps read samples in the library's channel stores and learns the
    // sample times of irregular channels.
    bool SetMultiChannelFetching(bool fetch);
    // Further library services: a new write I/O for a per-frame cache, the
    // read-ahead worker (sizes below 3 ignored) and copying one sample.
    bool ReplaceWriteIO();
    bool StartReadAhead(int32_t size);
    bool StopReadAhead();
    bool IsReadAheadRunning() const;
    void SetReadAheadSize(int32_t size);
    bool CopySample(VykChannelCacheFile& source, int32_t sourceChannel, int32_t targetChannel, int32_t time,
                    bool fill);

    qxCache* GetCache() const { return mCache; }

private:
    qxCache* mCache;
    VykString mFailedFile;
};
