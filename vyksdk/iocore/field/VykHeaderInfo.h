// Header information carried between the field IO and the VYK readers and
// writers: the camera resolution, the file version, the creation time stamp,
// the creator and the flags of the header extension.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class VykFieldIO;

// The resolution of the camera a file was saved with; every file reader holds one.
class VykRenderResolution
{
public:
    VykRenderResolution() = default;

    // Invalid, empty texts, zero sizes.
    void Reset();

    bool valid = false;
    VykString cameraName;
    VykString resolutionMode;
    double width = 0.0;
    double height = 0.0;
};

class VykHeaderInfo
{
public:
    VykHeaderInfo() = default;
    VykHeaderInfo(const VykHeaderInfo&) = default;
    VykHeaderInfo& operator=(const VykHeaderInfo&) = default;
    virtual ~VykHeaderInfo();

    // Clears every field: flags false, texts empty, numbers 0.
    virtual void Reset();

    // Called by the header reader after the known fields of the header
    // extension, while the extension's block is the field IO's current list; a
    // reader derives from this record to read further fields there. The result
    // becomes the result of reading the extension. The base returns true.
    virtual bool OnReadExtension(VykFieldIO* fieldIO);

    VykRenderResolution resolution;
    // Asked of a create operation (the mapped version is written back by the
    // memory and in-place creates); on reading, the extension's "VYKVersion".
    int32_t fileVersion = 0;
    bool timeStampPresent = false;
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    VykString creator;
    bool flagIOPlugin = false;
    bool flagPLE = false;
};
