// A vertex cache: one cache file on disk in one of three formats (PC2 point
// caches, multi-channel caches of an XML description and IFF data files,
// Alembic archives read in cache mode), opened for reading or writing, with
// its channels, timing and samples. Failures go to the optional status.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>
#include <memory>
#include <string>

class VykAlembicArchive;
class VykChannelCacheFile;
class VykPC2File;
class VykPlatformWriteSet;
class VykStatus;

// Channel data types of multi-channel caches.
enum VykCacheDataType {
    eVykCacheUnknownData = 0,
    eVykCacheDouble = 1,
    eVykCacheDoubleArray = 2,
    eVykCacheDoubleVectorArray = 3,
    eVykCacheInt32Array = 4,
    eVykCacheFloatArray = 5,
    eVykCacheFloatVectorArray = 6,
};

// What an open cache holds: the open mode, the PC2 conversion buffer, the
// write-begun flag, the handle of the current format and, while writing, the
// files written, which replace their targets when the cache closes, and the
// first failure of that writing, after which nothing of it replaces anything.
struct VykCacheOpenState {
    int32_t mode = 0; // 0 read, 1 write
    float* pc2Buffer = nullptr;
    size_t pc2Capacity = 0;
    bool writeBegun = false;
    VykChannelCacheFile* channelCache = nullptr;
    VykPC2File* pc2 = nullptr;
    VykAlembicArchive* alembic = nullptr;
    std::unique_ptr<VykPlatformWriteSet> files;
    std::string failure;
};

class VykCache : public VykObject
{
    VYK_OBJECT_DECLARE(VykCache, VykObject)

public:
    enum FileFormat { eUnknownFileFormat = 0, ePC2 = 1, eMC = 2, eAlembic = 3 };
    enum OpenMode { eReadOnly = 0, eWriteOnly = 1 };
    // Multi-channel layouts for writing.
    enum MCFileFormat { eMCOneFile = 0, eMCOneFilePerFrame = 1 };
    enum CacheType { eOneFile = 0, eOneFilePerFrame = 1 };

    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;

    bool SetCacheFileFormat(int format, VykStatus* status = nullptr);
    int GetCacheFileFormat() const;
    void SetCacheFileName(const char* relative, const char* absolute, VykStatus* status = nullptr);
    void GetCacheFileName(VykString& relative, VykString& absolute) const;

    bool OpenFileForRead(VykStatus* status = nullptr);
    // Multi-channel: fileFormat 1 writes one data file per frame; mcx not 0
    // writes 64-bit data files; a null channel name is the file's base name,
    // a null interpretation "Points".
    bool OpenFileForWrite(int fileFormat, double frameRate, const char* channelName, int mcx = 0,
                          int dataType = eVykCacheDoubleVectorArray, const char* interpretation = nullptr,
                          VykStatus* status = nullptr);
    // PC2.
    bool OpenFileForWrite(double startFrame, double frameRate, unsigned int sampleCount, unsigned int pointCount,
                          VykStatus* status = nullptr);
    bool IsOpen(VykStatus* status = nullptr) const;
    // Closes the file; a cache being written replaces the earlier files then.
    // False ("File not created: <file>: <cause>" or "File not written: ...")
    // when a file of it could not be made or written, then or at any write
    // before: the earlier files are all kept.
    bool CloseFile(VykStatus* status = nullptr);

    int GetChannelCount(VykStatus* status = nullptr) const;
    bool GetChannelName(int channel, VykString& name, VykStatus* status = nullptr) const;
    int GetChannelIndex(const char* name, VykStatus* status = nullptr) const;
    bool GetChannelDataType(int channel, int& type, VykStatus* status = nullptr) const;
    bool AddChannel(const char* name, int dataType, const char* interpretation, int& index,
                    VykStatus* status = nullptr);
    bool GetChannelInterpretation(int channel, VykString& text, VykStatus* status = nullptr) const;
    bool GetChannelSamplingType(int channel, int& type, VykStatus* status = nullptr) const;
    bool GetChannelSamplingRate(int channel, VykTime& rate, VykStatus* status = nullptr) const;
    bool GetChannelSampleCount(int channel, unsigned int& count, VykStatus* status = nullptr) const;
    bool GetChannelPointCount(int channel, VykTime time, unsigned int& count, VykStatus* status = nullptr) const;
    bool GetAnimationRange(int channel, VykTime& start, VykTime& stop, VykStatus* status = nullptr) const;

    bool GetCacheType(int& type, VykStatus* status = nullptr) const;
    int GetCacheDataFileCount(VykStatus* status = nullptr) const;
    bool GetCacheDataFileName(int index, VykString& relative, VykString& absolute, VykStatus* status = nullptr) const;
    double GetSamplingFrameRate(VykStatus* status = nullptr) const;
    void GetCacheTimePerFrame(VykTime& time, VykStatus* status = nullptr) const;
    bool GetNextTimeWithData(VykTime time, VykTime& next, int channel = -1, VykStatus* status = nullptr) const;
    unsigned int GetDataCount(int channel, VykStatus* status = nullptr) const;
    bool GetDataTime(int channel, unsigned int index, VykTime& time, VykStatus* status = nullptr) const;
    bool EnableMultiChannelFetching(bool enable, VykStatus* status = nullptr);

    // PC2 header queries.
    unsigned int GetSampleCount(VykStatus* status = nullptr) const;
    unsigned int GetValueCount(VykStatus* status = nullptr) const;
    double GetStartFrame(VykStatus* status = nullptr) const;

    // Samples (multi-channel, and float reads of Alembic caches). A sample
    // whose data file lacks it or holds it cut fails with "File not read:
    // <file>: <cause>", and so does a blend that needs such a sample.
    bool Read(int channel, VykTime time, double* values, unsigned int pointCount, VykStatus* status = nullptr);
    bool Read(int channel, VykTime time, float* values, unsigned int pointCount, VykStatus* status = nullptr);
    bool Read(int channel, VykTime time, int32_t* values, unsigned int pointCount, VykStatus* status = nullptr);
    // PC2 samples by index.
    bool Read(unsigned int sampleIndex, double* values, unsigned int pointCount, VykStatus* status = nullptr);
    // Feeds deformers: the sample as floats in a buffer the cache owns (valid
    // until the next call); only the value count without a buffer place.
    bool Read(float** buffer, unsigned int& valueCount, VykTime time, unsigned int channel = 0);
    // A frame whose file cannot be made or written fails with the file and
    // the cause and ends the writing: every later write fails the same way.
    bool BeginWriteAt(VykTime time, VykStatus* status = nullptr);
    bool EndWriteAt(VykStatus* status = nullptr);
    bool Write(int channel, VykTime time, const double* values, unsigned int pointCount, VykStatus* status = nullptr);
    bool Write(int channel, VykTime time, const float* values, unsigned int pointCount, VykStatus* status = nullptr);
    bool Write(int channel, VykTime time, const int32_t* values, unsigned int pointCount, VykStatus* status = nullptr);
    bool Write(unsigned int sampleIndex, const double* values, VykStatus* status = nullptr);

    // Conversions between PC2 and multi-channel caches beside this cache's file.
    bool ConvertFromPC2ToMC(int fileFormat, double samplingRate, int mcx = 0, VykStatus* status = nullptr);
    bool ConvertFromMCToPC2(double samplingRate, unsigned int channel, VykStatus* status = nullptr);

    // A time in library ticks (6000 per second); false when it does not fit.
    static bool ToCacheTime(VykTime time, int32_t& ticks);
    static VykTime FromCacheTime(int32_t ticks);

    VykProperty CacheFile;
    VykProperty CacheFileAbsolute;
    VykProperty CacheFileType;

protected:
    VykCache(VykManager* manager, const char* name);
    ~VykCache() override;

private:
    bool OpenFile(int mode, int fileFormat, double frameRate, const char* channelName, const char* interpretation,
                  unsigned int sampleCount, unsigned int pointCount, double startFrame, VykStatus* status, int dataType,
                  int mcx);
    // The multi-channel handle open in the wanted mode, with the status set
    // otherwise (wrong format, not opened, wrong mode).
    VykChannelCacheFile* ChannelCacheFor(int mode, VykStatus* status) const;
    // The handle open in any mode, with code IndexOutOfRange for a channel
    // outside its channels.
    VykChannelCacheFile* ChannelFor(int channel, VykStatus* status) const;
    template <class T>
    bool WriteSample(int channel, VykTime time, const T* values, unsigned int pointCount, VykStatus* status);
    template <class T>
    bool ReadSample(int channel, VykTime time, T* values, unsigned int pointCount, VykStatus* status);
    bool ReserveReadBuffer(int elementSize, int components, int points, bool convert);
    void ReleaseHandles();
    // Closes a multi-channel cache being written, writing its description
    // unless its writing failed (nothing of it may then replace anything);
    // false when the description was not written.
    bool FinishChannelCache();
    // "File not created: <file>: <cause>" or "File not written: ...": the
    // failure the write set saw, else file with an input/output error.
    std::string WriteFailureText(const std::string& file) const;
    // Keeps the first failure of the cache being written (file when the
    // write set saw none) and reports it; false.
    bool FailWrite(VykStatus* status, const std::string& file);
    // False (the first failure reported) once the cache being written failed.
    bool WriteStillWhole(VykStatus* status) const;
    bool GrowPC2Buffer(size_t floats);

    VykCacheOpenState* mOpen = nullptr;
    // The buffer form's read buffer.
    uint8_t* mReadBuffer = nullptr;
    size_t mReadCapacity = 0;
    unsigned int mReadValueCount = 0;
    int mReadElementSize = 0;
    int mReadComponents = 0;
    int mReadPoints = 0;
    float* mReadFloats = nullptr;
    size_t mReadFloatCapacity = 0;
};
