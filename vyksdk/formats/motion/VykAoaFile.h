// The AOA (and MCD) marker file: after any free lines, the header
// "frames = F markers = M Hz = R", then one "x y z" line per marker and
// frame. Markers have no names in the file; positions are scene units.
#pragma once

#include "vyksdk/formats/motion/VykMarkerFile.h"
#include "vyksdk/formats/motion/VykMotionFile.h"

class VykAoaFile : public VykMotionFile, public VykMarkerFile
{
public:
    // A header without frames cannot show its markers: it may declare this many.
    static constexpr int32_t kMaxMarkersWithoutFrames = 1024;

    VykAoaFile();
    ~VykAoaFile() override;

    bool Open(const char* fileName, const char* mode) override { return VykMotionFile::Open(fileName, mode); }
    bool Close() override { return VykMotionFile::Close(); }
    // False also when the bytes left cannot hold frames x markers lines.
    bool ReadMarkerHeader(int32_t& markerCount, VykTime& start, int32_t& frameCount, double& frameRate,
                          double& unitScale) override;
    // "Marker1" ... "MarkerN".
    bool ReadMarkerNames(VykArray<VykString*>& names, bool actorPrefix) override;
    // With exactZeroAsOccluded a line of three exact zeros is occluded.
    bool ReadMarkerFrame(std::vector<VykVector4>& points, int32_t markerCount, VykTime& frameTime, int32_t& frameIndex,
                         VykTime period, bool exactZeroAsOccluded) override;
    bool FinishRead() override { return true; }
    bool EndsInsideLastLine() const override { return !LastLineEnded(); }
    bool EndedEarly() const override { return VykMotionFile::EndedEarly(); }
    bool WriteMarkerHeader(int32_t markerCount, VykTime start, int32_t frameCount, double frameRate,
                           double realFormat) override;
    bool WriteMarkerNames(const VykArray<VykString*>&) override { return true; }
    bool WriteMarkerFrame(const VykVector4* points, int32_t count, VykTime time, int32_t frameNumber) override;
    bool FinishWrite() override { return true; }

    int32_t GetMarkerCount() const { return mMarkerCount; }

private:
    bool ExpectWord(const char* word);

    int32_t mMarkerCount = 0;
};
