// The C3D marker file: the block stream with the header values and
// parameters a marker import or export uses, and the map from C3D points to
// scene positions. It owns the stream's stdio file and closes it when
// destroyed.
#pragma once

#include "vyksdk/formats/motion/VykC3dStream.h"
#include "vyksdk/formats/motion/VykMarkerFile.h"

#include <vector>

class VykC3dParameter;
class VykIOSettings;

class VykC3dFile : public VykC3dStream, public VykMarkerFile
{
public:
    // The header's 16-bit frame words hold frames 0 to 65535.
    static constexpr int32_t kMaxFrame = 65535;
    static constexpr int32_t kMaxMarkers = 65535;

    VykC3dFile() = default;
    ~VykC3dFile() override;

    // The settings of the reader or writer that made the file.
    void SetSettings(VykIOSettings* settings) { mSettings = settings; }
    VykIOSettings* GetSettings() const { return mSettings; }

    // Closes first; mode "rb" or "wb".
    bool Open(const char* fileName, const char* mode) override;
    bool Close() override;
    // False also when the frames of the header do not fit the file.
    bool ReadMarkerHeader(int32_t& markerCount, VykTime& start, int32_t& frameCount, double& frameRate,
                          double& unitScale) override;
    // Labels of the POINT group (LABELS, LABELS2 ... in file order), then
    // "%04d" for the rest; prefixes, units and screen axes on the way.
    bool ReadMarkerNames(VykArray<VykString*>& names, bool actorPrefix) override;
    // The points placed by the axis map; the frame's analog data skipped.
    bool ReadMarkerFrame(std::vector<VykVector4>& points, int32_t markerCount, VykTime& frameTime, int32_t& frameIndex,
                         VykTime period, bool exactZeroAsOccluded) override;
    bool FinishRead() override { return true; }
    // False, with nothing written, for more markers or a later frame than
    // the header's words hold.
    bool WriteMarkerHeader(int32_t markerCount, VykTime start, int32_t frameCount, double frameRate,
                           double realFormat) override;
    bool WriteMarkerNames(const VykArray<VykString*>& names) override;
    bool WriteMarkerFrame(const VykVector4* points, int32_t count, VykTime time, int32_t frameNumber) override;
    // The parameter and data blocks into the header and the parameter section.
    bool FinishWrite() override;

    // The first four words of a "TIMECODES" parameter holding four or more,
    // searched from the start of the parameter section (where
    // ReadMarkerHeader leaves the stream); the stream is set back there.
    bool ReadTimeCode(int32_t timeCode[4]);
    // A frame number of start seconds at rate, halves rounded up; false when
    // it is not a finite integer.
    static bool FrameOfTime(double seconds, double rate, int64_t& frame);

private:
    void ApplyParameter(const VykC3dParameter& parameter, bool actorPrefix, VykArray<VykString*>& names,
                        int32_t& filled);
    void ApplyScreenAxis(const char* text, int32_t length, int32_t fileAxis);

    static constexpr size_t kStdioBuffer = size_t{256} << 10;

    VykIOSettings* mSettings = nullptr;
    // The open file's stdio buffer; it outlives the file (Close closes it).
    std::vector<char> mStdioBuffer;
    // One frame's numbers as read, in the form of the points.
    std::vector<float> mFrameReals;
    std::vector<uint16_t> mFrameWords;
};
