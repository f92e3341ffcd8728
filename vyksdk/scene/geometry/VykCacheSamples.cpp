// Sample reading and writing of the vertex cache: the value conversions
// between the caller's number type and the channel's data type, the time
// blocks of multi-channel writing, PC2 samples by index and the buffer form
// that feeds deformers.
#include "vyksdk/scene/geometry/VykCache.h"

#include "components/alembic/archive/VykAlembicArchive.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"
#include "vyksdk/scene/geometry/VykCacheFiles.h"
#include "vyksdk/scene/geometry/VykChannelCacheFile.h"
#include "vyksdk/scene/geometry/VykPC2File.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace files = vyk_cache_files;

namespace vyk_cache_samples_detail {

// Values per point, by which every sample buffer is sized: 100 points of a vector channel are 300
// values, of a scalar or integer channel 100.
int ComponentsOf(int32_t type)
{
    return type == eVykCacheDoubleVectorArray || type == eVykCacheFloatVectorArray ? 3 : 1;
}

// Integer channels answer false both here and in IsFloatType, which is how the callers tell them
// apart.
bool IsDoubleType(int32_t type)
{
    return type == eVykCacheDoubleArray || type == eVykCacheDoubleVectorArray;
}

bool IsFloatType(int32_t type)
{
    return type == eVykCacheFloatArray || type == eVykCacheFloatVectorArray;
}

// Whether values of T go to or come from a channel of this type, and whether
// they pass through another number type on the way.
template <class T>
bool Pairs(int32_t type, bool& convert)
{
    // Integers pair with integer channels only and are never converted, so a floating-point
    // channel refuses them and an integer channel refuses double and float callers.
    if constexpr (std::is_same_v<T, int32_t>) {
        convert = false;
        return type == eVykCacheInt32Array;
    } else if constexpr (std::is_same_v<T, double>) {
        // The return value decides whether the pair is allowed; convert means something only when
        // it is true. A double caller converts for float channels, a float caller for double
        // channels.
        convert = IsFloatType(type);
        return IsDoubleType(type) || IsFloatType(type);
    } else {
        convert = IsDoubleType(type);
        return IsDoubleType(type) || IsFloatType(type);
    }
}

// The other number type of a double or float channel.
template <class T>
using Other = std::conditional_t<std::is_same_v<T, double>, float, double>;

} // namespace vyk_cache_samples_detail

namespace samples = vyk_cache_samples_detail;

// Opens the time block that the following Write calls fill, until EndWriteAt. A cache with more
// than one channel needs it before its samples are written; a single channel may go without.
bool VykCache::BeginWriteAt(VykTime time, VykStatus* status)
{
    files::Clear(status);
    VykChannelCacheFile* handle = ChannelCacheFor(eWriteOnly, status);
    if (!handle)
        return false;
    // Files of a cache of one file a frame open as frames are written.
    const VykPlatformWriteSet::Scope scope(mOpen->files.get());
    int32_t ticks = 0;
    if (!ToCacheTime(time, ticks)) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    // A cache that failed earlier is refused before the flag or the handle is touched, so its
    // first failure stays the one reported.
    if (!WriteStillWhole(status))
        return false;
    mOpen->writeBegun = true;
    // The write set is asked as well as the handle, so a failure that only the set recorded still
    // ends the writing.
    if (!handle->BeginWriteAt(ticks) || mOpen->files->HasFailed())
        return FailWrite(status, handle->GetDataFileNameAt(ticks).Buffer());
    return true;
}

bool VykCache::EndWriteAt(VykStatus* status)
{
    files::Clear(status);
    VykChannelCacheFile* handle = ChannelCacheFor(eWriteOnly, status);
    if (!handle)
        return false;
    // Files of a cache of one file a frame open as frames are written.
    const VykPlatformWriteSet::Scope scope(mOpen->files.get());
    // The block is closed and the flag cleared before the failure tests, so a cache whose writing
    // has failed does not keep a block open.
    handle->EndWriteAt();
    mOpen->writeBegun = false;
    if (!WriteStillWhole(status))
        return false;
    if (mOpen->files->HasFailed())
        return FailWrite(status, handle->GetDataFileNameAt(0).Buffer());
    return true;
}

// Writes one sample in the channel's own number type, converting between double and float where
// needed. All checks and the conversion come before the first write, so a bad argument, a type
// that does not pair or a lack of memory fails this call alone and does not end the cache's
// writing. The caller's values must hold pointCount times the channel's components.
template <class T>
bool VykCache::WriteSample(int channel, VykTime time, const T* values, unsigned int pointCount, VykStatus* status)
{
    files::Clear(status);
    if (!values) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    VykChannelCacheFile* handle = ChannelCacheFor(eWriteOnly, status);
    if (!handle)
        return false;
    // Files of a cache of one file a frame open as frames are written.
    const VykPlatformWriteSet::Scope scope(mOpen->files.get());
    int32_t type = 0;
    if (!handle->GetChannelDataType(channel, type)) {
        files::FailCode(status, VykStatus::UnknownError);
        return false;
    }
    int32_t ticks = 0;
    if (!ToCacheTime(time, ticks) || pointCount > 0x7FFFFFFFu) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    // Without an open block the sample gets one of its own. That works for a single channel only:
    // with several, the samples of one time would each land in a separate block, so the caller has
    // to open a common one.
    const bool wrap = !mOpen->writeBegun;
    if (wrap && handle->GetChannelCount() > 1) {
        files::Fail(status, "BeginWriteAt not called");
        return false;
    }
    bool convert = false;
    if (!samples::Pairs<T>(type, convert)) {
        files::FailCode(status, VykStatus::UnknownError);
        return false;
    }
    const size_t count = size_t(pointCount) * size_t(samples::ComponentsOf(type));
    // Declared outside the conversion branch because data may point into it until the write below
    // is done.
    std::vector<samples::Other<T>> converted;
    const void* data = values;
    // Integers never convert, so this branch is left out for them. For the others the copy changes
    // each value's type; going from double to float loses precision.
    if constexpr (!std::is_same_v<T, int32_t>) {
        if (convert) {
            try {
                converted.assign(values, values + count);
            } catch (const std::bad_alloc&) {
                files::FailCode(status, VykStatus::InsufficientMemory);
                return false;
            }
            data = converted.data();
        }
    }
    if (!WriteStillWhole(status))
        return false;
    // A frame's file that is not created, or a sample not written whole,
    // ends the cache's writing: none of its files replaces its target.
    const bool begun = !wrap || handle->BeginWriteAt(ticks);
    // Nothing is written when the block could not be opened. A block opened here is closed again
    // whether or not the write succeeded, while one opened by the caller is left for EndWriteAt.
    const bool written = begun && handle->Write(channel, ticks, data, int32_t(pointCount));
    if (wrap)
        handle->EndWriteAt();
    if (!written || mOpen->files->HasFailed())
        return FailWrite(status, handle->GetDataFileNameAt(ticks).Buffer());
    return true;
}

bool VykCache::Write(int channel, VykTime time, const double* values, unsigned int pointCount, VykStatus* status)
{
    return WriteSample(channel, time, values, pointCount, status);
}

bool VykCache::Write(int channel, VykTime time, const float* values, unsigned int pointCount, VykStatus* status)
{
    return WriteSample(channel, time, values, pointCount, status);
}

bool VykCache::Write(int channel, VykTime time, const int32_t* values, unsigned int pointCount, VykStatus* status)
{
    return WriteSample(channel, time, values, pointCount, status);
}

// Reads one sample into the caller's number type. Alembic archives answer float reads only; a
// double or integer read of one goes on to ChannelCacheFor, which refuses the format. The caller's
// buffer must have room for pointCount times the channel's components, for example 30 values for
// 10 points of a vector channel.
template <class T>
bool VykCache::ReadSample(int channel, VykTime time, T* values, unsigned int pointCount, VykStatus* status)
{
    files::Clear(status);
    const int format = GetCacheFileFormat();
    int32_t ticks = 0;
    // The count is tested against the signed 32-bit limit here because it is cast to int32_t for
    // the handle further down.
    if (!values || !ToCacheTime(time, ticks) || pointCount > 0x7FFFFFFFu) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    if (format == eAlembic) {
        if constexpr (std::is_same_v<T, float>) {
            if (!mOpen->alembic) {
                files::Fail(status, "%s", files::kNotOpened);
                return false;
            }
            if (mOpen->alembic->ReadChannelSample(channel, values, int(pointCount), time))
                return true;
            files::FailCode(status, VykStatus::UnknownError);
            return false;
        }
    }
    VykChannelCacheFile* handle = ChannelCacheFor(-1, status);
    if (!handle)
        return false;
    int32_t type = 0;
    bool convert = false;
    if (!handle->GetChannelDataType(channel, type) || !samples::Pairs<T>(type, convert)) {
        files::FailCode(status, VykStatus::UnknownError);
        return false;
    }
    const size_t count = size_t(pointCount) * size_t(samples::ComponentsOf(type));
    int32_t found = 0;
    bool read = false;
    if constexpr (!std::is_same_v<T, int32_t>) {
        // The file's values go into a buffer of the channel's type first and are copied only after
        // a successful read, so a failed converting read leaves the caller's values as they were.
        if (convert) {
            std::vector<samples::Other<T>> raw;
            try {
                raw.resize(count);
            } catch (const std::bad_alloc&) {
                files::FailCode(status, VykStatus::InsufficientMemory);
                return false;
            }
            read = handle->Read(channel, ticks, int32_t(pointCount), raw.data(), found);
            if (read) {
                for (size_t i = 0; i < count; ++i)
                    values[i] = T(raw[i]);
            }
        }
    }
    // Channel and caller share a type here, integers included, so the handle fills the caller's
    // buffer directly.
    if (!convert)
        read = handle->Read(channel, ticks, int32_t(pointCount), values, found);
    if (read)
        return true;
    // A data file that lacks the sample or holds it cut names itself; a
    // count other than the file's answers the size without a text.
    if (!handle->GetFailedFile().IsEmpty())
        files::FailFile(status, GetManager(), files::ReadErrorText(handle->GetFailedFile().Buffer()));
    else
        files::FailCode(status, VykStatus::UnknownError);
    return false;
}

bool VykCache::Read(int channel, VykTime time, double* values, unsigned int pointCount, VykStatus* status)
{
    return ReadSample(channel, time, values, pointCount, status);
}

bool VykCache::Read(int channel, VykTime time, float* values, unsigned int pointCount, VykStatus* status)
{
    return ReadSample(channel, time, values, pointCount, status);
}

bool VykCache::Read(int channel, VykTime time, int32_t* values, unsigned int pointCount, VykStatus* status)
{
    return ReadSample(channel, time, values, pointCount, status);
}

// Reads a PC2 sample by its index, from 0 to the sample count less one. The point count must equal
// the file's; a smaller one does not give a partial sample.
bool VykCache::Read(unsigned int sampleIndex, double* values, unsigned int pointCount, VykStatus* status)
{
    files::Clear(status);
    if (GetCacheFileFormat() != ePC2) {
        files::Fail(status, "%s", files::kWrongFormat);
        return false;
    }
    if (!mOpen->pc2) {
        files::Fail(status, "%s", files::kNotOpened);
        return false;
    }
    if (mOpen->mode != eReadOnly) {
        files::Fail(status, "%s", files::kWrongMode);
        return false;
    }
    if (!values) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    int32_t points = int32_t(pointCount);
    const size_t floats = size_t(pointCount) * 3;
    // The order matters: the buffer grows last, so a count or index that does not match the open
    // file never causes an allocation.
    if (pointCount > 0x7FFFFFFFu || sampleIndex >= unsigned(mOpen->pc2->GetSampleCount()) ||
        points != mOpen->pc2->GetPointCount() || !GrowPC2Buffer(floats)) {
        files::Fail(status, "Error reading sample data");
        return false;
    }
    // A sample the header promises and the file does not hold whole.
    if (!mOpen->pc2->ReadSample(int32_t(sampleIndex), mOpen->pc2Buffer, points)) {
        files::FailFile(status, GetManager(),
                        files::ReadErrorText(files::Slashes(CacheFileAbsolute.GetString().Buffer())));
        return false;
    }
    // The samples arrive as floats, three to a point, and are widened one by one.
    for (size_t i = 0; i < floats; ++i)
        values[i] = double(mOpen->pc2Buffer[i]);
    return true;
}

// Writes a PC2 sample by index. No count is passed: values must hold three doubles for each point
// the file was opened with, so 300 for 100 points.
bool VykCache::Write(unsigned int sampleIndex, const double* values, VykStatus* status)
{
    files::Clear(status);
    if (!values) {
        files::FailCode(status, VykStatus::InvalidParameter);
        return false;
    }
    if (GetCacheFileFormat() != ePC2) {
        files::Fail(status, "%s", files::kWrongFormat);
        return false;
    }
    if (!mOpen->pc2) {
        files::Fail(status, "%s", files::kNotOpened);
        return false;
    }
    if (mOpen->mode != eWriteOnly) {
        files::Fail(status, "%s", files::kWrongMode);
        return false;
    }
    const size_t floats = size_t(mOpen->pc2->GetPointCount()) * 3;
    if (sampleIndex > 0x7FFFFFFFu || !GrowPC2Buffer(floats)) {
        files::Fail(status, "Error writing sample data");
        return false;
    }
    for (size_t i = 0; i < floats; ++i)
        mOpen->pc2Buffer[i] = float(values[i]);
    if (!WriteStillWhole(status))
        return false;
    const bool written = mOpen->pc2->WriteSample(int32_t(sampleIndex), mOpen->pc2Buffer);
    // A failure seen by the write set is kept and blocks every later write. A sample refused
    // without one, handled below, fails this call alone.
    if (mOpen->files && mOpen->files->HasFailed())
        return FailWrite(status, files::Slashes(CacheFileAbsolute.GetString().Buffer()));
    if (!written) {
        files::Fail(status, "Error writing sample data");
        return false;
    }
    return true;
}

// Makes room for one sample of the buffer form of Read and sets its value count. For doubles, 3
// components and 100 points that is 300 values: 2400 bytes of raw data and, with convert, 300
// floats beside them. False for an empty shape or when memory runs out.
bool VykCache::ReserveReadBuffer(int elementSize, int components, int points, bool convert)
{
    if (elementSize <= 0 || components <= 0 || points <= 0)
        return false;
    const size_t values = size_t(components) * size_t(points);
    const bool same = mReadBuffer && elementSize == mReadElementSize && components == mReadComponents &&
                      points == mReadPoints;
    if (!same) {
        const size_t bytes = size_t(elementSize) * values;
        // The buffer only grows; a smaller shape reuses it. This also means that a pointer handed
        // out by an earlier Read may be stale after any later one.
        if (bytes > mReadCapacity) {
            void* grown = std::realloc(mReadBuffer, bytes);
            // A failed realloc leaves the old block valid, so the member keeps it and the recorded
            // shape stays the old one.
            if (!grown)
                return false;
            mReadBuffer = static_cast<uint8_t*>(grown);
            mReadCapacity = bytes;
        }
        mReadElementSize = elementSize;
        mReadComponents = components;
        mReadPoints = points;
    }
    // Tested apart from the shape, because a float array and an integer array of equal length have
    // the same shape and only the integer one needs the float buffer. This capacity counts floats,
    // the raw one bytes.
    if (convert && mReadFloatCapacity < values) {
        void* grown = std::realloc(mReadFloats, values * sizeof(float));
        if (!grown)
            return false;
        mReadFloats = static_cast<float*>(grown);
        mReadFloatCapacity = values;
    }
    mReadValueCount = unsigned(values);
    return true;
}

// Serves all three formats from the buffers this cache owns. The results are reset first, so a
// failure leaves a null buffer and a count of 0. The count is in values, not points: 100 points of
// a vector channel give 300.
bool VykCache::Read(float** buffer, unsigned int& valueCount, VykTime time, unsigned int channel)
{
    if (buffer)
        *buffer = nullptr;
    valueCount = 0;
    const int format = GetCacheFileFormat();
    if (format == ePC2 && mOpen->pc2 && mOpen->mode == eReadOnly) {
        const int32_t points = mOpen->pc2->GetPointCount();
        if (!ReserveReadBuffer(4, 3, points, false))
            return false;
        // A size query ends before the time is looked at, so it succeeds for a frame the file does
        // not hold.
        if (!buffer) {
            valueCount = mReadValueCount;
            return true;
        }
        // The frame number in the global time mode is used as the sample index, so frame 0 reads
        // sample 0. Negative frames and those beyond 32 bits are refused.
        const int64_t frame = time.GetFrameCount(VykTime::GetGlobalTimeMode());
        int32_t read = points;
        if (frame < 0 || frame > 0x7FFFFFFF ||
            !mOpen->pc2->ReadSample(int32_t(frame), reinterpret_cast<float*>(mReadBuffer), read))
            return false;
        *buffer = reinterpret_cast<float*>(mReadBuffer);
        valueCount = mReadValueCount;
        return true;
    }
    if (format == eMC && mOpen->channelCache) {
        VykChannelCacheFile* handle = mOpen->channelCache;
        int32_t type = 0;
        int32_t ticks = 0;
        // The range lets through the array types only; an unknown type and the single double have
        // no per-point form to hand out.
        if (channel > 0x7FFFFFFFu || !handle->GetChannelDataType(int32_t(channel), type) ||
            type < eVykCacheDoubleArray || type > eVykCacheFloatVectorArray || !ToCacheTime(time, ticks))
            return false;
        int32_t points = 0;
        // Asked for the wanted time, so that the buffer is sized for the sample about to be read.
        if (!handle->GetChannelPointCount(int32_t(channel), ticks, points))
            return false;
        const int elementSize = samples::IsDoubleType(type) ? 8 : 4;
        // Integer and double channels go through the float buffer; float channels are handed out
        // as read.
        const bool convert = !samples::IsFloatType(type);
        if (!ReserveReadBuffer(elementSize, samples::ComponentsOf(type), points, convert))
            return false;
        if (!buffer) {
            valueCount = mReadValueCount;
            return true;
        }
        int32_t found = 0;
        if (!handle->Read(int32_t(channel), ticks, points, mReadBuffer, found))
            return false;
        float* result = reinterpret_cast<float*>(mReadBuffer);
        if (convert) {
            // The raw buffer is plain bytes, so each value is copied out rather than read through
            // a cast pointer. Value 5 starts at byte 20 for integers and at byte 40 for doubles.
            for (unsigned i = 0; i < mReadValueCount; ++i) {
                if (type == eVykCacheInt32Array) {
                    int32_t v;
                    std::memcpy(&v, mReadBuffer + 4 * size_t(i), 4);
                    mReadFloats[i] = float(v);
                } else {
                    double v;
                    std::memcpy(&v, mReadBuffer + 8 * size_t(i), 8);
                    mReadFloats[i] = float(v);
                }
            }
            result = mReadFloats;
        }
        *buffer = result;
        valueCount = mReadValueCount;
        return true;
    }
    if (format == eAlembic && mOpen->alembic) {
        VykAlembicArchive* archive = mOpen->alembic;
        const int components = archive->GetChannelExtent(int(channel));
        // The archive gives the size of a whole element, so 12 bytes with an extent of 3 make 4
        // bytes a value. An extent of 0 skips the division and yields size 0, which
        // ReserveReadBuffer refuses.
        const int elementSize = components > 0 ? archive->GetChannelElementSize(int(channel)) / components : 0;
        const int points = archive->GetChannelElementCount(int(channel));
        if (!ReserveReadBuffer(elementSize, components, points, false))
            return false;
        if (!buffer) {
            valueCount = mReadValueCount;
            return true;
        }
        if (!archive->ReadChannelSample(int(channel), mReadBuffer, points, time))
            return false;
        *buffer = reinterpret_cast<float*>(mReadBuffer);
        valueCount = mReadValueCount;
        return true;
    }
    // Reached when the format is unknown, when its handle is not open, or when a PC2 file is open
    // for writing. This form has no status, so the caller learns only that it failed.
    return false;
}
