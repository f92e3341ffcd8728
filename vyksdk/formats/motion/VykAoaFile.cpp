/*
 * Reads and writes marker positions as plain text, on top of the line and word reader of the
 * motion file base. The header is found first, then frames are taken strictly in file order, each
 * one consuming the next lines. No point line names its marker or frame, so the marker count
 * passed per frame must be the one the header gave.
 */
#include "vyksdk/formats/motion/VykAoaFile.h"

#include "vyksdk/foundation/VykAscii.h"

#include <cmath>
#include <cstdio>

VykAoaFile::VykAoaFile()
    : VykMotionFile("AOA", " \t\r\n", "", true, false)
{
}

VykAoaFile::~VykAoaFile()
{
    VykMotionFile::Close();
}

bool VykAoaFile::ExpectWord(const char* word)
{
    VykString read;
    return ReadWord(read) && VykCompareNoCase(read.Buffer(), word) == 0;
}

// The size check allows for a missing final line end: 2 markers over 3 frames need 36 bytes, or 35
// without it, and (35 + 1) / 6 is still 6.
bool VykAoaFile::ReadMarkerHeader(int32_t& markerCount, VykTime& start, int32_t& frameCount, double& frameRate,
                                  double& unitScale)
{
    if (!Rewind())
        return false;
    // Tests only the first word of each line, ignoring case; a match leaves the cursor behind it
    // for the rest of the header.
    while (!ExpectWord("frames")) {
        if (!NextLine())
            return false;
    }
    int32_t frames = 0, markers = 0;
    double rate = 0.0;
    if (!ExpectWord("=") || !ReadInt(frames) || frames < 0 || !ExpectWord("markers") || !ExpectWord("=") ||
        !ReadInt(markers) || markers < 0 || !ExpectWord("Hz") || !ExpectWord("=") || !ReadDouble(rate, 1.0) ||
        !std::isfinite(rate) || rate <= 0.0)
        return false;
    // Each point line holds at least "0 0 0" and a line end.
    if (frames > 0 ? static_cast<int64_t>(markers) * frames > (GetBytesLeft() + 1) / 6
                   : markers > kMaxMarkersWithoutFrames)
        return false;
    // Results are stored only after the checks, so a refused header leaves the caller's values
    // alone.
    start = VykTime(0);
    unitScale = 1.0;
    markerCount = mMarkerCount = markers;
    frameCount = frames;
    frameRate = rate;
    return true;
}

bool VykAoaFile::ReadMarkerNames(VykArray<VykString*>& names, bool)
{
    char name[32];
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        std::snprintf(name, sizeof(name), "Marker%d", i + 1);
        *names[i] = name;
    }
    return true;
}

bool VykAoaFile::ReadMarkerFrame(std::vector<VykVector4>& points, int32_t markerCount, VykTime& frameTime,
                                 int32_t& frameIndex, VykTime period, bool exactZeroAsOccluded)
{
    points.clear();
    for (int32_t i = 0; i < markerCount; ++i) {
        VykVector4 point(0.0, 0.0, 0.0, 0.0);
        if (!NextLine())
            return false;
        for (int axis = 0; axis < 3; ++axis) {
            if (!ReadDouble(point[axis], 1.0) || !std::isfinite(point[axis]))
                return false;
        }
        if (exactZeroAsOccluded && point[0] == 0.0 && point[1] == 0.0 && point[2] == 0.0)
            point[3] = 1.0;
        points.push_back(point);
    }
    // Index and time move on only once the whole frame was read; after a failure the points read
    // so far stay in the vector.
    ++frameIndex;
    frameTime = VykTime(frameTime.Get() + period.Get());
    return true;
}

bool VykAoaFile::WriteMarkerHeader(int32_t markerCount, VykTime, int32_t frameCount, double frameRate, double)
{
    Print(0, "frames = %d markers = %d Hz = %g\n", frameCount, markerCount, frameRate);
    return true;
}

bool VykAoaFile::WriteMarkerFrame(const VykVector4* points, int32_t count, VykTime, int32_t)
{
    for (int32_t i = 0; i < count; ++i)
        Print(0, "%g %g %g\n", points[i][0], points[i][1], points[i][2]);
    return true;
}
