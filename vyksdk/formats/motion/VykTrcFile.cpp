/*
 * Reads and writes optical marker data as tab-separated TRC text. A read goes through the header,
 * then the names, then one frame line per call; the header call rewinds and each later step moves
 * on from the line before, so the order is fixed. Points are read in the file's unit, and the
 * header returns the factor to centimetres; the writer takes centimetres and writes millimetres. A
 * fourth component of 1 marks an occluded marker, which the file shows as empty fields.
 */
#include "vyksdk/formats/motion/VykTrcFile.h"

#include "vyksdk/foundation/VykAscii.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyk_trc_file_detail {

constexpr const char* kSkip = "\t\r\n";
constexpr const char* kNone = "";

// Restores the skip characters when a frame line is done.
struct TrcSkipScope
{
    // While this exists no character is skipped, so tabs reach the frame reader as data. The
    // destructor puts the old set back on every return path.
    VykMotionFile& file;
    const char* previous;
    explicit TrcSkipScope(VykMotionFile& f) : file(f), previous(f.SetSkipCharacters(kNone)) {}
    ~TrcSkipScope() { file.SetSkipCharacters(previous); }
};

} // namespace vyk_trc_file_detail

VykTrcFile::VykTrcFile()
    : VykMotionFile("TRC", vyk_trc_file_detail::kSkip, "", true, false)
{
}

VykTrcFile::~VykTrcFile()
{
    VykMotionFile::Close();
}

bool VykTrcFile::ExpectWord(const char* word)
{
    VykString read;
    return ReadWord(read) && VykCompareNoCase(read.Buffer(), word) == 0;
}

// Lets a list of names or axis labels run on over several lines; it fails once no line is left.
bool VykTrcFile::ReadWordAcrossLines(VykString& word)
{
    while (!ReadWord(word)) {
        if (!NextLine())
            return false;
    }
    return true;
}

bool VykTrcFile::ReadMarkerHeader(int32_t& markerCount, VykTime& start, int32_t& frameCount, double& frameRate,
                                  double& unitScale)
{
    VykString word;
    int32_t version = 0;
    if (!Rewind() || !ExpectWord("PathFileType") || !ReadInt(version) || (version != 3 && version != 4) ||
        !ExpectWord("(X/Y/Z)") || !ReadWord(word))
        return false;
    static const char* const kFields[] = {"DataRate",     "CameraRate",   "NumFrames",          "NumMarkers",
                                          "Units",        "OrigDataRate", "OrigDataStartFrame", "OrigNumFrames"};
    // Version 3 files have the first five columns, version 4 files all eight.
    const int fieldCount = version == 4 ? 8 : 5;
    if (!NextLine())
        return false;
    for (int i = 0; i < fieldCount; ++i) {
        if (!ExpectWord(kFields[i]))
            return false;
    }
    double rate = 0.0, cameraRate = 0.0;
    int32_t frames = 0, markers = 0;
    if (!NextLine() || !ReadDouble(rate, 1.0) || !std::isfinite(rate) || rate <= 0.0 || !ReadDouble(cameraRate, 1.0) ||
        !ReadInt(frames) || frames < 0 || !ReadInt(markers) || markers < 0 || !ReadWord(word))
        return false;
    // Factor from the file's unit to centimetres; a unit other than these three refuses the file.
    double scale = 0.0;
    if (VykCompareNoCase(word.Buffer(), "m") == 0)
        scale = 100.0;
    else if (VykCompareNoCase(word.Buffer(), "cm") == 0)
        scale = 1.0;
    else if (VykCompareNoCase(word.Buffer(), "mm") == 0)
        scale = 0.1;
    else
        return false;
    if (version == 4) {
        double originalRate = 0.0;
        int32_t startFrame = 0, originalFrames = 0;
        if (!ReadDouble(originalRate, 1.0) || !ReadInt(startFrame) || !ReadInt(originalFrames))
            return false;
        // Frames count from 1: start frame 31 at 30 frames per second gives (31 - 1) / 30 = 1
        // second. A version 3 file leaves start as the caller set it.
        VykTime first;
        first.SetSecondDouble((static_cast<double>(startFrame) - 1.0) / rate);
        start = first;
    }
    // Every marker takes at least a name and a tab on the names line.
    if (static_cast<int64_t>(markers) * 2 > GetBytesLeft())
        return false;
    markerCount = markers;
    frameCount = frames;
    frameRate = rate;
    unitScale = scale;
    return true;
}

bool VykTrcFile::ReadMarkerNames(VykArray<VykString*>& names, bool)
{
    if (!NextLine() || !ExpectWord("Frame#") || !ExpectWord("Time"))
        return false;
    VykString word;
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        if (!ReadWordAcrossLines(word))
            return false;
        // The marker's place in the list makes the name distinct: the third marker becomes
        // "*Unnamed_3".
        if (std::strstr(word.Buffer(), "Unnamed")) {
            char unnamed[32];
            std::snprintf(unnamed, sizeof(unnamed), "*Unnamed_%d", i + 1);
            *names[i] = unnamed;
            continue;
        }
        for (char* c = word.Buffer(); *c; ++c) {
            if (*c == ' ')
                *c = '_';
        }
        *names[i] = word;
    }
    if (!NextLine())
        return false;
    // Only the first letter of a label is compared, in either case, so "X1" and "x7" both pass as
    // x.
    static const char kAxes[3] = {'x', 'y', 'z'};
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        for (char axis : kAxes) {
            if (!ReadWordAcrossLines(word) || VykAsciiLower(word.Buffer()[0]) != axis)
                return false;
        }
    }
    return true;
}

// A separator where a value should begin means an empty field. It is only peeked at, because the
// caller consumes it as the separator after the field.
bool VykTrcFile::ReadFrameField(double& value, bool& empty)
{
    char c = 0;
    if (!PeekChar(c))
        return false;
    empty = VykIsCSpace(c);
    value = 0.0;
    if (empty)
        return true;
    return ReadDouble(value, 1.0) && std::isfinite(value);
}

// Gives as many points as the line holds, which can differ from markerCount when the line is
// properly ended. The frame outputs are set only on success, but points is cleared at once.
bool VykTrcFile::ReadMarkerFrame(std::vector<VykVector4>& points, int32_t markerCount, VykTime& frameTime,
                                 int32_t& frameIndex, VykTime, bool)
{
    using namespace vyk_trc_file_detail;
    points.clear();
    if (!NextLine())
        return false;
    TrcSkipScope every(*this);
    int32_t frame = 0;
    double seconds = 0.0;
    char c = 0;
    if (!ReadInt(frame) || !GetChar(c) || !VykIsCSpace(c) || !ReadDouble(seconds, 1.0) || !GetChar(c) ||
        !VykIsCSpace(c))
        return false;
    // Each pass reads one marker and the two separators inside it; the loop condition takes the
    // one after z. A single empty axis marks the whole marker occluded, and a marker cut off
    // partway is not added.
    do {
        VykVector4 point(0.0, 0.0, 0.0, 0.0);
        bool read = true;
        for (int axis = 0; axis < 3 && read; ++axis) {
            bool empty = false;
            read = ReadFrameField(point[axis], empty);
            if (read && empty)
                point[3] = 1.0;
            if (read && axis < 2)
                read = GetChar(c) && VykIsCSpace(c);
        }
        if (read)
            points.push_back(point);
    } while (GetChar(c) && VykIsCSpace(c));
    // A line short of markers that the end of the file cuts off is a frame
    // cut short, not one with markers left out.
    if (!LastLineEnded() && static_cast<int64_t>(points.size()) < markerCount)
        return false;
    frameIndex = frame;
    VykTime time;
    time.SetSecondDouble(seconds);
    frameTime = time;
    return true;
}

bool VykTrcFile::WriteMarkerHeader(int32_t markerCount, VykTime start, int32_t frameCount, double frameRate, double)
{
    // Inverse of the header read, rounded to the nearest frame: 1 second at 30 frames per second
    // gives frame 31. NaN or a value beyond 32 bits falls back to frame 1, which keeps the cast
    // defined.
    double first = std::floor(start.GetSecondDouble() * frameRate + 1.0 + 0.5);
    if (!(first > -2147483648.0 && first < 2147483647.0))
        first = 1.0;
    const int32_t startFrame = static_cast<int32_t>(first);
    Print(0, "PathFileType\t4\t(X/Y/Z)\tTolvern\t\n");
    Print(0, "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\t\n");
    Print(0, "%.2f\t%.2f\t%d\t%d\tmm\t%.2f\t%d\t%d\t\n", frameRate, frameRate, frameCount, markerCount, frameRate,
          startFrame, frameCount);
    return true;
}

bool VykTrcFile::WriteMarkerNames(const VykArray<VykString*>& names)
{
    // A name heads three columns, hence three tabs after it; the two tabs that open the next line
    // pass over the frame and time columns.
    Print(0, "Frame#\tTime\t");
    for (const VykString* name : names)
        Print(0, "%s\t\t\t", name->Buffer());
    Print(0, "\n\t\t");
    for (int32_t i = 1; i <= names.GetCount(); ++i)
        Print(0, "X%d\tY%d\tZ%d\t", i, i, i);
    Print(0, "\n\n");
    return true;
}

bool VykTrcFile::WriteMarkerFrame(const VykVector4* points, int32_t count, VykTime time, int32_t frameNumber)
{
    Print(0, "%d\t%.3f", frameNumber, time.GetSecondDouble());
    for (int32_t i = 0; i < count; ++i) {
        const VykVector4& p = points[i];
        // Three tabs without values are what ReadFrameField finds as empty fields. Otherwise
        // centimetres become millimetres, so 1.25 is written as 12.50000.
        if (p[3] > 0.5)
            Print(0, "\t\t\t");
        else
            Print(0, "\t%.5f\t%.5f\t%.5f", p[0] * 10.0, p[1] * 10.0, p[2] * 10.0);
    }
    // The space gives the reader a separator to peek at when the last marker is occluded and its z
    // field is empty.
    Print(0, " \n");
    return true;
}
