// The abstract reader/writer of channel data files that the channel cache
// drives: header, frame groups, frame times, channel names, element counts
// and the data arrays of five data types. Implementations store the data in
// their own file layout.
#pragma once

#include "components/qx/base/utility/qxString.h"

#include <cstdint>

class qxCacheFileIO
{
public:
    // Modes: read, write a new file, append to an existing one.
    static constexpr int32_t kRead = 0;
    static constexpr int32_t kWrite = 1;
    static constexpr int32_t kAppend = 2;

    explicit qxCacheFileIO(int32_t mode) : mode(mode) {}
    virtual ~qxCacheFileIO() = default;

    // Opens the named file in the construction mode.
    virtual bool Open(const qxString& fileName) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    // Reads the header's version text, start and end time into the members.
    virtual bool ReadHeader() = 0;
    virtual bool WriteHeader(const qxString& version, int32_t start, int32_t end) = 0;
    // Begins and ends the group that holds one time sample.
    virtual void BeginChannels() = 0;
    virtual void EndChannels() = 0;
    // Advances to and enters the next time-sample group.
    virtual bool FindChannels() = 0;
    // Leaves the group being read.
    virtual void EndReadChannels() = 0;
    virtual void WriteTime(int32_t time) = 0;
    virtual bool ReadTime(int32_t& time) = 0;
    // Enters the time-sample group of time t (found receives its time).
    virtual bool FindTime(int32_t time, int32_t& found) = 0;
    virtual bool ReadFrameTime(int32_t& time) = 0;
    // The element count of the next array; 0 when there is none.
    virtual int32_t ReadSize() = 0;
    // Each writer writes the count, then count elements; each reader reads
    // exactly count elements. A vector element is three values.
    virtual bool WriteDoubleArray(const double* values, int32_t count) = 0;
    virtual bool ReadDoubleArray(double* values, int32_t count) = 0;
    virtual bool WriteFloatArray(const float* values, int32_t count) = 0;
    virtual bool ReadInt32Array(int32_t* values, int32_t count) = 0;
    virtual bool WriteInt32Array(const int32_t* values, int32_t count) = 0;
    virtual bool ReadFloatArray(float* values, int32_t count) = 0;
    virtual bool WriteDoubleVectorArray(const double* values, int32_t count) = 0;
    virtual bool ReadDoubleVectorArray(double* values, int32_t count) = 0;
    virtual bool WriteFloatVectorArray(const float* values, int32_t count) = 0;
    virtual bool ReadFloatVectorArray(float* values, int32_t count) = 0;
    virtual bool WriteChannelName(const qxString& name) = 0;
    // Advances to the channel of that name.
    virtual bool FindChannelName(const qxString& name) = 0;
    virtual bool ReadChannelName(qxString& name) = 0;
    // Closes and opens the same file again.
    virtual bool Reopen() = 0;
    // The extension family of the files.
    virtual qxString GetExtension() = 0;
    // Three further queries that no caller asks; false unless overridden.
    virtual bool Reserved1() { return false; }
    virtual bool Reserved2() { return false; }
    virtual bool Reserved3() { return false; }
    // The most bytes a data chunk of the open file can hold (its size), so a
    // count read from the file sizes no buffer beyond it; -1 when unknown.
    virtual int64_t GetDataLimit() { return -1; }

    // Filled by a successful header read.
    int32_t startTime = 0;
    int32_t endTime = 0;
    qxString version;
    int32_t mode;
};
