// Conversions of the vertex cache: a PC2 point cache into a multi-channel
// cache beside it, and one channel of a multi-channel cache into a PC2 file.
#include "vyksdk/scene/geometry/VykCache.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"
#include "vyksdk/scene/geometry/VykCacheFiles.h"
#include "vyksdk/scene/geometry/VykChannelCacheFile.h"
#include "vyksdk/scene/geometry/VykPC2File.h"

#include <functional>
#include <string>
#include <vector>

namespace files = vyk_cache_files;

namespace vyk_cache_convert_detail {

constexpr double kSmallestRate = 2.220446049250313e-16;

// Ticks per frame (or per step) for a rate; 0 when a frame has no tick.
int32_t TicksFor(double rate)
{
    const double ticks = 6000.0 / rate;
    return ticks >= 1.0 && ticks < 2147483647.0 ? int32_t(ticks) : 0;
}

bool PC2ToMC(const std::string& path, const std::string& directory, const std::string& base, bool perFrame,
             const char* extension, int32_t ticksPerFrame)
{
    VykPC2File pc2;
    if (!pc2.Open(path.c_str(), false))
        return false;
    VykChannelCacheFile cache;
    if (!cache.Create(directory.c_str(), base.c_str(), perFrame ? 1 : 0, extension, ticksPerFrame))
        return false;
    int32_t channel = 0;
    if (!cache.AddChannel(files::BaseNameOf(path).c_str(), "Points", 3, channel))
        return false;
    const int32_t points = pc2.GetPointCount();
    std::vector<float> floats(size_t(points) * 3);
    std::vector<double> doubles(size_t(points) * 3);
    for (int32_t i = 0; i < pc2.GetSampleCount(); ++i) {
        int32_t read = points;
        if (!pc2.ReadSample(i, floats.data(), read)) {
            cache.Close();
            return false;
        }
        for (size_t k = 0; k < floats.size(); ++k)
            doubles[k] = double(floats[k]);
        const float frame = float(i) * pc2.GetSampleRate() + pc2.GetStartFrame();
        const float ticks = frame * float(ticksPerFrame);
        const int32_t time = ticks >= 2147483647.0f ? 2147483647 : ticks <= -2147483648.0f ? INT32_MIN : int32_t(ticks);
        // A frame not written (its file not created, above all) fails the
        // conversion: its files then replace nothing.
        const bool written = cache.BeginWriteAt(time) && cache.Write(channel, time, doubles.data(), points);
        cache.EndWriteAt();
        if (!written)
            return false;
    }
    return cache.Close();
}

bool MCToPC2(const std::string& path, const std::string& directory, const std::string& base, int32_t channel,
             int32_t step)
{
    VykPC2File pc2;
    if (!pc2.Open(path.c_str(), true))
        return false;
    VykChannelCacheFile cache;
    if (!cache.OpenForRead(base.c_str(), directory.c_str()))
        return false;
    int32_t type = 0;
    // Only channels of points: one float per point has no PC2 form.
    if (!cache.GetChannelDataType(channel, type) || (type != 3 && type != 6))
        return false;
    if (cache.IsChannelSamplingRegular(channel) && !cache.GetChannelSamplingRate(channel, step))
        return false;
    int32_t start = 0;
    int32_t end = 0;
    if (step <= 0 || !cache.GetChannelStartTime(channel, start) || !cache.GetChannelEndTime(channel, end) ||
        end < start)
        return false;
    // The times start, start + step, ... up to the end: a regular channel's
    // own run (its step is its rate), counted in 64 bits so that a run too
    // long for a PC2 file is refused rather than cut at a saturated count.
    const int64_t count = (int64_t(end) - start) / step + 1;
    int32_t points = 0;
    if (count <= 0 || count > 0x7FFFFFFF || !cache.GetChannelPointCount(channel, start, points) || points <= 0)
        return false;
    const float ticksPerFrame = float(cache.GetTimePerFrame());
    if (!pc2.WriteHeader(points, int32_t(count), float(start) / ticksPerFrame, float(step) / ticksPerFrame))
        return false;
    std::vector<float> floats(size_t(points) * 3);
    std::vector<double> doubles(type == 3 ? floats.size() : 0);
    int32_t j = 0;
    for (int64_t t = start; t <= end && j < count; t += step, ++j) {
        int32_t found = 0;
        const bool read = type == 3 ? cache.Read(channel, int32_t(t), points, doubles.data(), found)
                                    : cache.Read(channel, int32_t(t), points, floats.data(), found);
        if (!read)
            return false;
        for (size_t k = 0; k < doubles.size(); ++k)
            floats[k] = float(doubles[k]);
        if (!pc2.WriteSample(j, floats.data()))
            return false;
    }
    return pc2.Close();
}

// The absolute name, or the one rebuilt from the relative name when the
// absolute file is missing; false (with the status) when neither exists.
bool FindSource(const std::string& relative, std::string& absolute, const char* extension, VykStatus* status)
{
    if (files::Exists(absolute))
        return true;
    const std::string first = absolute;
    absolute = files::FromRelative(relative);
    const std::string expected = files::FolderWithSlash(absolute) + files::BaseNameOf(absolute) + extension;
    if (files::Exists(expected))
        return true;
    files::Fail(status, "Cache file not found: %s", (first + ", " + expected).c_str());
    return false;
}

// Runs a conversion with its files written as one unit: they replace their
// targets only when the conversion and every write of it succeed, so a failed
// conversion leaves the files that were there before as they were.
bool ConvertAsOneUnit(const std::function<bool()>& convert, const char* failure, VykStatus* status)
{
    VykWriteUnit unit;
    const bool converted = convert();
    // A file the conversion could not create names itself and its cause.
    const VykPlatformWriteSet* set = VykPlatformWriteSet::Current();
    const std::string notCreated = set && set->GetOpenError() != 0
                                       ? files::FileErrorText("File not created:", set->GetOpenFailedPath(),
                                                              set->GetOpenError())
                                       : std::string();
    if (unit.Finish(converted))
        return true;
    if (converted && status && unit.ReportFailure(*status, 1))
        return false;
    files::Fail(status, "%s", notCreated.empty() ? failure : notCreated.c_str());
    return false;
}

} // namespace vyk_cache_convert_detail

namespace convert = vyk_cache_convert_detail;

bool VykCache::ConvertFromPC2ToMC(int fileFormat, double samplingRate, int mcx, VykStatus* status)
{
    const int32_t ticks = samplingRate < convert::kSmallestRate ? 0 : convert::TicksFor(samplingRate);
    if (ticks <= 0) {
        files::Fail(status, "Invalid sampling rate");
        return false;
    }
    if (GetCacheFileFormat() != ePC2)
        return false;
    const std::string relative = files::Slashes(CacheFile.GetString().Buffer());
    std::string absolute = files::Slashes(CacheFileAbsolute.GetString().Buffer());
    if (!convert::FindSource(relative, absolute, ".pc2", status))
        return false;
    const auto convertFile = [&] {
        return convert::PC2ToMC(absolute, files::FolderWithSlash(absolute), files::BaseNameOf(absolute),
                                fileFormat == eMCOneFilePerFrame, mcx ? "mcx" : "mcc", ticks);
    };
    if (!convert::ConvertAsOneUnit(convertFile, "Conversion from PC2 to MC failed", status))
        return false;
    files::Clear(status);
    return true;
}

bool VykCache::ConvertFromMCToPC2(double samplingRate, unsigned int channel, VykStatus* status)
{
    if (samplingRate < convert::kSmallestRate) {
        files::Fail(status, "Invalid sampling rate");
        return false;
    }
    if (GetCacheFileFormat() != eMC)
        return false;
    const std::string relative = files::Slashes(CacheFile.GetString().Buffer());
    std::string absolute = files::Slashes(CacheFileAbsolute.GetString().Buffer());
    if (!convert::FindSource(relative, absolute, ".xml", status))
        return false;
    const std::string path = absolute.size() >= 3 ? absolute.substr(0, absolute.size() - 3) + "pc2" : absolute;
    const auto convertFile = [&] {
        return channel <= 0x7FFFFFFFu && convert::MCToPC2(path, files::FolderWithSlash(absolute),
                                                          files::BaseNameOf(path), int32_t(channel),
                                                          convert::TicksFor(samplingRate));
    };
    if (!convert::ConvertAsOneUnit(convertFile, "Conversion from MC to PC2 failed", status))
        return false;
    files::Clear(status);
    return true;
}
