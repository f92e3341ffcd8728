#include "vyksdk/formats/motion/VykC3dFile.h"

#include "vyksdk/formats/motion/VykC3dParameter.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyk_c3d_file_detail {

// Labels one LABELS parameter gives at most.
constexpr int32_t kLabelsPerParameter = 255;
// Width of the written DESCRIPTIONS labels.
constexpr int32_t kDescriptionWidth = 32;
// File millimetres to scene centimetres: the units without a UNITS record.
constexpr double kMillimetreFactor = 0.1;

// The characters of a character value and their count (the fastest
// dimension); 0 for any other value.
int32_t C3dText(const VykC3dParameter& parameter, const char*& text)
{
    const VykC3dArray* value = parameter.GetValue();
    text = value ? value->GetText() : nullptr;
    if (!text || value->GetElementCount() < 1)
        return 0;
    const int32_t ndims = value->GetDimensionCount();
    return ndims > 0 ? value->GetDimension(ndims - 1) : 1;
}

// Groups of at most 255 labels of width characters as parameters of group 1
// named base, base2, base3 ...; null names give labels of spaces.
void C3dWriteLabelGroups(VykC3dStream& stream, const char* base, const char* const* names, int32_t count,
                         int32_t width)
{
    for (int32_t group = 0; group * kLabelsPerParameter < count; ++group) {
        const int32_t first = group * kLabelsPerParameter;
        const int32_t n = count - first < kLabelsPerParameter ? count - first : kLabelsPerParameter;
        char name[VykC3dParameter::kMaxNameLength + 1];
        if (group == 0)
            std::snprintf(name, sizeof(name), "%s", base);
        else
            std::snprintf(name, sizeof(name), "%s%i", base, group + 1);
        VykC3dArray* table = VykC3dArray::CreateLabelTable(names ? names + first : nullptr, n, width);
        VykC3dParameter(name, 1, false, nullptr, table).Write(stream);
        delete table;
    }
}

} // namespace vyk_c3d_file_detail

VykC3dFile::~VykC3dFile()
{
    Close();
}

bool VykC3dFile::Open(const char* fileName, const char* mode)
{
    Close();
    if (!fileName || !mode)
        return false;
    // A read needs a regular file: a pipe or a device never ends.
    const bool readOnly = mode[0] == 'r' && !std::strchr(mode, '+');
    file = readOnly ? VykPlatformOpenRegularFile(fileName, nullptr) : VykFileUtils::OpenFile(fileName, mode);
    if (!file)
        return false;
    // The stream moves 512-byte blocks: a larger stdio buffer makes that one
    // system call per kStdioBuffer bytes rather than one per page.
    mStdioBuffer.resize(kStdioBuffer);
    std::setvbuf(file, mStdioBuffer.data(), _IOFBF, mStdioBuffer.size());
    return true;
}

bool VykC3dFile::Close()
{
    if (!file)
        return false;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return closed;
}

bool VykC3dFile::ReadMarkerHeader(int32_t& markerCount, VykTime& start, int32_t& frameCount, double& rate,
                                  double& unitScale)
{
    if (!file)
        return false;
    const int32_t type = ReadProcessorType(file);
    fileProcessorType = type >= eVykC3dIntel && type <= eVykC3dMips ? type : eVykC3dIntel;
    // Frames that cannot all be in the file are refused before any count sizes anything.
    if (!ReadHeader(file) || pointCount <= 0 || !FramesFitFile())
        return false;
    markerCount = pointCount;
    // In double precision: a single-precision quotient lands the first key
    // (and every key after it) off the frame's time.
    VykTime first;
    first.SetSecondDouble(static_cast<double>(firstFrame) / static_cast<double>(frameRate));
    start = first;
    frameCount = lastFrame - firstFrame + 1;
    rate = frameRate;
    // The point reader applies the scale and the unit factor.
    unitScale = 1.0;
    return SeekBlock(parameterStart - 1, SEEK_SET) != 0;
}

void VykC3dFile::ApplyScreenAxis(const char* text, int32_t length, int32_t fileAxis)
{
    int32_t at = 0;
    int32_t sign = 1;
    if (at < length && (text[at] == '-' || text[at] == '+'))
        sign = text[at++] == '-' ? -1 : 1;
    if (at >= length)
        return;
    const char letter = VykAsciiUpper(text[at]);
    const int32_t axis = letter == 'X' ? 1 : (letter == 'Y' ? 2 : (letter == 'Z' ? 3 : 0));
    if (axis == 0)
        return;
    // The file axis takes the scene axis named, and the file axis that had
    // it takes the one this file axis had: the map stays a permutation.
    int32_t& entry = axisMap[fileAxis];
    const int32_t magnitude = entry < 0 ? -entry : entry;
    for (int32_t& other : axisMap) {
        if (other == axis || other == -axis) {
            other = magnitude * sign;
            break;
        }
    }
    entry = axis * sign;
}

void VykC3dFile::ApplyParameter(const VykC3dParameter& parameter, bool actorPrefix, VykArray<VykString*>& names,
                                int32_t& filled)
{
    using namespace vyk_c3d_file_detail;
    const char* name = parameter.GetName();
    if (std::strcmp(name, "POINT") == 0) {
        pointGroup = parameter.GetGroupNumber();
        return;
    }
    if (!parameter.IsParameter())
        return;
    const char* text = nullptr;
    const int32_t length = C3dText(parameter, text);
    if (std::strcmp(name, "USES_PREFIXES") == 0) {
        if (actorPrefix)
            prefixes = 1;
    } else if (std::strcmp(name, "UNITS") == 0) {
        // Only the POINT group's units are the units of the points; a later
        // record replaces an earlier one rather than scaling it again.
        if (length < 1 || parameter.GetGroupNumber() != pointGroup)
            return;
        switch (VykAsciiLower(text[0])) {
        case 'c':
            unitFactor = kMillimetreFactor * 10.0;
            break;
        case 'f':
            unitFactor = kMillimetreFactor * 304.8;
            break;
        case 'i':
            unitFactor = kMillimetreFactor * 25.4;
            break;
        case 'm':
            unitFactor = kMillimetreFactor * (length >= 2 && VykAsciiLower(text[1]) == 'm' ? 1.0 : 1000.0);
            break;
        default:
            break;
        }
    } else if (std::strcmp(name, "X_SCREEN") == 0 || std::strcmp(name, "Y_SCREEN") == 0) {
        ApplyScreenAxis(text, length, name[0] == 'X' ? 0 : 1);
    } else if (std::strstr(name, "LABELS") && parameter.GetGroupNumber() == pointGroup && length > 0) {
        // A table of labels: the slowest dimension counts them, the rest of
        // the value is one label.
        const VykC3dArray& value = *parameter.GetValue();
        const int64_t elements = value.GetElementCount();
        const int32_t count = value.GetDimensionCount() >= 2 ? value.GetDimension(0) : 1;
        if (count < 1)
            return;
        const int64_t width = elements / count;
        for (int32_t k = 0; k < count && k < kLabelsPerParameter && filled < names.GetCount(); ++k) {
            const char* label = text + width * k;
            int64_t end = 0;
            while (end < width && label[end] != '\0')
                ++end;
            while (end > 0 && VykIsCSpace(label[end - 1]))
                --end;
            *names[filled++] = VykString(label, static_cast<size_t>(end));
        }
    }
}

bool VykC3dFile::ReadMarkerNames(VykArray<VykString*>& names, bool actorPrefix)
{
    pointGroup = 1;
    prefixes = 0;
    unitFactor = vyk_c3d_file_detail::kMillimetreFactor;
    axisMap[0] = 1;
    axisMap[1] = 3;
    axisMap[2] = 2;
    // The section's four header bytes say nothing a reader needs.
    Skip(4);
    int32_t filled = 0;
    while (VykC3dParameter* parameter = ReadParameter()) {
        ApplyParameter(*parameter, actorPrefix, names, filled);
        delete parameter;
    }
    for (int32_t i = filled; i < names.GetCount(); ++i) {
        char number[16];
        std::snprintf(number, sizeof(number), "%04d", i);
        *names[i] = number;
    }
    for (VykString* name : names) {
        if (!prefixes) {
            if (const char* colon = std::strchr(name->Buffer(), ':'))
                *name = VykString(colon + 1);
        }
        for (char* c = name->Buffer(); *c; ++c) {
            if (*c == ':')
                *c = '_';
        }
    }
    return SeekBlock(dataStart - 1, SEEK_SET) != 0;
}

bool VykC3dFile::ReadMarkerFrame(std::vector<VykVector4>& points, int32_t markerCount, VykTime& frameTime,
                                 int32_t& frameIndex, VykTime period, bool)
{
    if (markerCount < 0)
        return false;
    // The frame's numbers in one read, four per point.
    const size_t values = 4 * static_cast<size_t>(markerCount);
    const bool real = !(scale >= 0.0f);
    if (real) {
        mFrameReals.resize(values);
        if (!ReadReals(mFrameReals.data(), static_cast<int32_t>(values)))
            return false;
    } else {
        mFrameWords.resize(values);
        if (!ReadWords(mFrameWords.data(), static_cast<int32_t>(values)))
            return false;
    }
    // The file axis and sign of each scene axis (axis 3 reads 0); file X
    // turns the other way round from file Y and Z.
    int32_t from[3] = {3, 3, 3};
    double sign[3] = {1.0, 1.0, 1.0};
    for (int32_t axis = 0; axis < 3; ++axis) {
        const int32_t m = axisMap[axis];
        const int32_t slot = (m < 0 ? -m : m) - 1;
        if (slot < 0 || slot > 2)
            continue;
        from[slot] = axis;
        sign[slot] = (axis == 0) == (m > 0) ? -1.0 : 1.0;
    }
    // Every point is written below: a frame of the size before is reused
    // as it is.
    points.resize(static_cast<size_t>(markerCount));
    VykVector4* placed = points.data();
    // Locals: the stores below could otherwise alias the members.
    const float* reals = mFrameReals.data();
    const uint16_t* words = mFrameWords.data();
    const double unit = unitFactor;
    const double wordScale = scale;
    for (int32_t i = 0; i < markerCount; ++i) {
        VykC3dPoint point;
        if (real)
            point.SetReals(reals + 4 * static_cast<size_t>(i), unit);
        else
            point.SetWords(words + 4 * static_cast<size_t>(i), wordScale, unit);
        const double read[4] = {point.x, point.y, point.z, 0.0};
        VykVector4& p = placed[i];
        p[0] = sign[0] * read[from[0]];
        p[1] = sign[1] * read[from[1]];
        p[2] = sign[2] * read[from[2]];
        p[3] = point.valid ? 0.0 : 1.0;
    }
    Skip(analogCount * (scale < 0.0f ? 4 : 2));
    ++frameIndex;
    frameTime = VykTime(frameTime.Get() + period.Get());
    return true;
}

bool VykC3dFile::FrameOfTime(double seconds, double rate, int64_t& frame)
{
    const double value = std::floor(seconds * rate + 0.5);
    if (!std::isfinite(value) || std::fabs(value) > 4.0e18)
        return false;
    frame = static_cast<int64_t>(value);
    return true;
}

bool VykC3dFile::WriteMarkerHeader(int32_t markerCount, VykTime start, int32_t frameCount, double rate,
                                   double realFormat)
{
    int64_t first = 0;
    if (!file || markerCount < 0 || markerCount > kMaxMarkers || frameCount < 1 ||
        !FrameOfTime(start.GetSecondDouble(), rate, first))
        return false;
    const int64_t last = first + frameCount - 1;
    if (first < 0 || first > kMaxFrame || last > kMaxFrame)
        return false;
    pointCount = markerCount;
    analogCount = 0;
    maximumGap = 0;
    scale = realFormat >= 0.0 ? 0.1449f : -1.0f;
    dataStart = 0;
    analogSamplesPerFrame = 1;
    frameRate = static_cast<float>(rate);
    firstFrame = static_cast<int32_t>(first);
    lastFrame = static_cast<int32_t>(last);
    if (!WriteHeader(file))
        return false;
    parameterStart = 2;
    Pad(0, kBlockSize - Tell());
    return true;
}

bool VykC3dFile::WriteMarkerNames(const VykArray<VykString*>& names)
{
    using namespace vyk_c3d_file_detail;
    WritePointGroup();
    const int32_t count = names.GetCount();
    VykArray<const char*> texts;
    size_t longest = 0;
    for (const VykString* name : names) {
        texts.Add(name->Buffer());
        if (name->GetLen() > longest)
            longest = name->GetLen();
    }
    // The label table cuts labels to what its dimension byte holds.
    const int32_t width = longest >= 255 ? 255 : static_cast<int32_t>(longest) + 1;
    C3dWriteLabelGroups(*this, "LABELS", texts.GetArray(), count, width);
    C3dWriteLabelGroups(*this, "DESCRIPTIONS", nullptr, count, kDescriptionWidth);
    const int32_t at = Tell();
    const int32_t end = VykC3dRoundUp(at, kBlockSize);
    dataStart = end / kBlockSize + 1;
    Pad(0, end - at);
    return true;
}

bool VykC3dFile::WriteMarkerFrame(const VykVector4* points, int32_t count, VykTime, int32_t)
{
    for (int32_t i = 0; i < count; ++i) {
        const VykVector4& p = points[i];
        VykC3dPoint point;
        point.valid = p[3] > 0.5 ? 0 : 1;
        const double position[3] = {-p[0], p[2], p[1]};
        // Scene centimetres to file millimetres.
        point.Write(*this, scale, position, 0.1);
    }
    return true;
}

bool VykC3dFile::FinishWrite()
{
    ApplyPatches(parameterStart, dataStart);
    return true;
}

bool VykC3dFile::ReadTimeCode(int32_t timeCode[4])
{
    const int32_t block = parameterStart - 1;
    Skip(4);
    bool found = false;
    while (!found) {
        VykC3dParameter* parameter = ReadParameter();
        if (!parameter)
            break;
        const VykC3dArray* value = parameter->GetValue();
        // Four words, all within the record.
        if (std::strcmp(parameter->GetName(), "TIMECODES") == 0 && value &&
            (value->GetType() == VykC3dArray::kInt16 || value->GetType() == VykC3dArray::kUInt16) &&
            value->GetElementCount() >= 4) {
            const auto* words = static_cast<const uint8_t*>(value->GetData());
            for (int32_t i = 0; i < 4; ++i) {
                int16_t word = 0;
                std::memcpy(&word, words + 2 * i, 2);
                timeCode[i] = word;
            }
            found = true;
        }
        delete parameter;
    }
    SeekBlock(block, SEEK_SET);
    return found;
}
