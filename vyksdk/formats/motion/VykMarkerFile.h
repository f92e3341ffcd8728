// What the marker readers and writers ask of one marker file (TRC, AOA and
// MCD, C3D): its header, its marker names and one frame of positions at a
// time. The concrete file closes itself when destroyed.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>
#include <new>
#include <vector>

class VykMarkerFile
{
public:
    virtual ~VykMarkerFile() = default;

    // mode "r" or "rb" for reading, "w" or "wb" for writing.
    virtual bool Open(const char* fileName, const char* mode) = 0;
    virtual bool Close() = 0;
    // unitScale takes file units to scene centimetres; start is left as it
    // is when the format has none. False for a header that is wrong, or
    // whose counts the rest of the file cannot hold.
    virtual bool ReadMarkerHeader(int32_t& markerCount, VykTime& start, int32_t& frameCount, double& frameRate,
                                  double& unitScale) = 0;
    // names holds markerCount empty strings and receives one name per marker.
    virtual bool ReadMarkerNames(VykArray<VykString*>& names, bool actorPrefix) = 0;
    // points is left holding one point per marker the frame holds, in file
    // units, w 1.0 when occluded and 0.0 when measured. It arrives with the
    // previous frame's points (or none), so that a format of fixed frames
    // overwrites them in place.
    virtual bool ReadMarkerFrame(std::vector<VykVector4>& points, int32_t markerCount, VykTime& frameTime,
                                 int32_t& frameIndex, VykTime period, bool exactZeroAsOccluded) = 0;
    virtual bool FinishRead() = 0;
    // Whether the file ends inside the last line read, with no line end
    // after it, so that its last value may have been cut (text formats).
    virtual bool EndsInsideLastLine() const { return false; }
    // Whether the reading met the end of the file (text formats), so that a
    // failed read was one of a file cut short.
    virtual bool EndedEarly() const { return false; }
    // frameRate is the rate the frames are sampled at; realFormat is -1.0
    // when real-number storage is asked for, else 1.0.
    virtual bool WriteMarkerHeader(int32_t markerCount, VykTime start, int32_t frameCount, double frameRate,
                                   double realFormat) = 0;
    virtual bool WriteMarkerNames(const VykArray<VykString*>& names) = 0;
    // Scene centimetres; w above 0.5 is occluded. frameNumber counts from 1.
    virtual bool WriteMarkerFrame(const VykVector4* points, int32_t count, VykTime time, int32_t frameNumber) = 0;
    virtual bool FinishWrite() = 0;
};

// A new marker file of the format opened in mode; null, after destroying it,
// when it cannot be opened.
template <typename File>
VykMarkerFile* VykOpenMarkerFile(const char* fileName, const char* mode)
{
    File* file = new File;
    if (file->Open(fileName, mode))
        return file;
    delete file;
    return nullptr;
}

// A name for a names array, freed with the array by VykDeleteStringArray.
inline VykString* VykNewMarkerName(const char* text)
{
    return new (VykMalloc(sizeof(VykString))) VykString(text);
}
