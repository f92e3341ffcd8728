// Reading samples: exact reads from the data files or the channel stores,
// interpolated reads (previous, next, linear, cubic), element counts and
// presence tests.
#include "components/qx/qxcache/qxCache.h"

#include "components/qx/qxcache/qxCacheDataType.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace qx_cache_read_detail {

// A scratch block of count elements of a data type; empty on failure.
std::unique_ptr<uint8_t[]> Scratch(int32_t dataType, int32_t count)
{
    // Both the size and the count must be positive, so an unknown type or an empty sample gives a
    // null block, which the callers treat as a failed read.
    const int32_t size = qxCacheDataTypeElementSize(dataType);
    if (size <= 0 || count <= 0)
        return nullptr;
    // With nothrow, running out of memory also gives null instead of an exception. The product is
    // taken in size_t, so a large count does not overflow an int32.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(count) * size_t(size)]);
}

// Scalar components per element.
int32_t Components(int32_t dataType)
{
    // Counts are in elements, so the blends multiply by this: 10 vectors are 30 values, 10 scalars
    // are 10.
    return dataType == qxCacheDoubleVectorArray || dataType == qxCacheFloatVectorArray ? 3 : 1;
}

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. The range is tested first
// because converting a NaN or an out-of-range double to int32_t is undefined in C++.
int32_t TruncateToInt32(double value)
{
    // Only NaN differs from itself.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Catmull-Rom through p0..p3 at f.
template <class T>
T CatmullRom(T p0, T p1, T p2, T p3, T f)
{
    // The curve passes through the inner points: f = 0 gives p1 and f = 1 gives p2. Points 0, 10,
    // 20, 30 at 0.5 give 15, but 0, 10, 10, 0 give 11.25, so a result can lie outside the range of
    // its inputs.
    return T(0.5) * (T(2) * p1 + (p2 - p0) * f + (T(2) * p0 - T(5) * p1 + T(4) * p2 - p3) * f * f +
                     (-p0 + T(3) * p1 - T(3) * p2 + p3) * f * f * f);
}

// A blended value in a channel's element type: ints saturate, NaN gives 0.
template <class T>
T FromBlend(double value)
{
    return static_cast<T>(value);
}

// Blends can leave the int32 range, so this type does not use the plain cast of the general
// template.
template <>
int32_t FromBlend<int32_t>(double value)
{
    return TruncateToInt32(value);
}

// (1 - f)·a + f·b over n values of type T, computed in double.
template <class T>
void BlendLinear(const uint8_t* a, const uint8_t* b, double f, size_t n, void* buffer)
{
    const T* pa = reinterpret_cast<const T*>(a);
    const T* pb = reinterpret_cast<const T*>(b);
    T* out = static_cast<T*>(buffer);
    const double g = 1.0 - f;
    // With a = 10, b = 20 and f = 0.25 a float or double channel gets 12.5, and an int32 channel
    // gets 12.
    for (size_t i = 0; i < n; ++i)
        out[i] = FromBlend<T>(g * double(pa[i]) + f * double(pb[i]));
}

// Catmull-Rom over n values of type T: doubles in double, others in float.
template <class T>
void BlendCubic(const std::unique_ptr<uint8_t[]> (&p)[4], double f, size_t n, void* buffer)
{
    using W = std::conditional_t<std::is_same_v<T, double>, double, float>;
    const T* q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = reinterpret_cast<const T*>(p[k].get());
    T* out = static_cast<T*>(buffer);
    for (size_t i = 0; i < n; ++i)
        out[i] = FromBlend<T>(double(CatmullRom(W(q[0][i]), W(q[1][i]), W(q[2][i]), W(q[3][i]), W(f))));
}

} // namespace qx_cache_read_detail

namespace cacheread = qx_cache_read_detail;

// Tries the stored sample first and interpolates only at a time that is not one of the channel's
// sample times. When the result is false, found may still hold the count that the data has, so a
// caller can resize its buffer and ask again.
bool qxCache::ReadSample(int32_t index, int32_t time, int32_t count, void* buffer, int32_t& found)
{
    // Cleared at each read, so a name left here afterwards belongs to this read.
    mFailedFile = qxString();
    if (ReadSampleExact(index, time, count, buffer, found))
        return true;
    // A sample time whose data cannot be read (a frame missing or cut short,
    // or a count other than the file's) is not made up from its neighbours.
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel)
        return false;
    // An irregular channel may not have learned its times yet, and without them the test below
    // would miss a sample that belongs at this time.
    EnsureSampleTimes(index);
    if (channel->HasSampleTime(time))
        return false;
    return ReadSampleInterpolated(index, time, count, buffer, found);
}

// Reads only a sample at exactly this time. found starts at 0 and is set once a count is known,
// which lets callers tell a missing sample (0) from one of another size.
bool qxCache::ReadSampleExact(int32_t index, int32_t time, int32_t count, void* buffer, int32_t& found)
{
    found = 0;
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel || time < channel->startTime || time > channel->endTime)
        return false;
    if (ReadSampleAt(channel, index, time, count, buffer, found))
        return true;
    // A sample the channel's times promise: its file lacks it or holds it cut.
    if ((found == 0 || found == count) && channel->HasSampleTime(time))
        mFailedFile = mCacheType == qxCacheTypeOneFilePerFrame ? GetFrameFileName(time) : GetDataFileName();
    return false;
}

// Takes the sample from the channel store when buffering is on or the worker runs, otherwise
// straight from the data file. In per-frame caches the frame's file is opened and closed around
// the one read.
bool qxCache::ReadSampleAt(qxCacheChannelStore* channel, int32_t index, int32_t time, int32_t count, void* buffer,
                           int32_t& found)
{
    if (mBufferedReads || IsReadAheadRunning()) {
        if (!channel->HasSampleTime(time))
            return false;
        bool copied = channel->CopySample(buffer, count, time);
        // Posted even when the copy succeeded, because the request time is what moves the worker's
        // window of wanted frames along.
        PostReadRequest(time);
        if (!copied) {
            if (!WaitForStoredSample(*channel, time)) {
                // No worker: this thread reads the frame into the stores.
                std::lock_guard<std::mutex> lock(mBufferMutex);
                // mBufferMutex is held here and is not recursive, so the unlocked variant has to
                // be used.
                std::vector<int32_t> wanted;
                ComputeWantedTimesUnlocked(time, wanted, true);
                ReadFrameIntoStore(time, wanted, mFileIO);
            }
            // The wait also ends when the worker failed on this frame, so the second copy decides
            // whether there is a sample.
            copied = channel->CopySample(buffer, count, time);
        }
        // The stored count is reported whether or not the copy worked, so the caller can learn the
        // size it should have passed.
        void* data = nullptr;
        int32_t stored = 0;
        if (channel->GetSampleArray(data, stored, time))
            found = stored;
        return copied;
    }
    if (mCacheType == qxCacheTypeOneFile)
        return ReadFromFile(index, time, count, buffer, found);
    if (mCacheType != qxCacheTypeOneFilePerFrame || !mFileIO || !mFileIO->Open(GetFrameFileName(time)))
        return false;
    const bool read = ReadFromFile(index, time, count, buffer, found);
    mFileIO->Close();
    return read;
}

// Places an open reader at the frame for a time. A per-frame file holds just that frame, so
// finding its channels is enough; a single file is searched by time. Other cache types give false.
bool qxCache::EnterFrame(qxCacheFileIO* reader, int32_t time)
{
    // Frames are read only through a reader: a writer's file is never reread.
    if (reader->mode == qxCacheFileIO::kWrite)
        return false;
    if (mCacheType == qxCacheTypeOneFilePerFrame)
        return reader->FindChannels();
    int32_t found = 0;
    return mCacheType == qxCacheTypeOneFile && reader->FindTime(time, found);
}

// Expects the right file to be open already, which for per-frame caches is the caller's task.
// found is written only after the channel's size has been read; the earlier failures leave it as
// it was.
bool qxCache::ReadFromFile(int32_t index, int32_t time, int32_t count, void* buffer, int32_t& found)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel || !mFileIO || !mFileIO->IsOpen() || !EnterFrame(mFileIO, time))
        return false;
    if (!mFileIO->FindChannelName(channel->name))
        return false;
    const int32_t n = mFileIO->ReadSize();
    found = n;
    // A count other than the caller's: the data chunk is skipped unread so
    // the caller learns the size it needs.
    const bool read = n == count && ReadDataByType(mFileIO, channel->dataType, buffer, count);
    mFileIO->EndReadChannels();
    return read;
}

// Like ReadFromFile but stops at the size and leaves the data unread. count is written only on
// success.
bool qxCache::ReadSizeFromFile(int32_t index, int32_t time, int32_t& count)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel || !mFileIO || !mFileIO->IsOpen() || !EnterFrame(mFileIO, time))
        return false;
    if (!mFileIO->FindChannelName(channel->name))
        return false;
    const int32_t n = mFileIO->ReadSize();
    mFileIO->EndReadChannels();
    // A count whose data the file cannot hold is refused, so no caller sizes
    // a buffer by it.
    const int64_t limit = mFileIO->GetDataLimit();
    // A negative limit turns the size test off. With a limit of 4096 and an element size of 8, a
    // count of 512 passes and 513 is refused. The product is int64_t so that a large count cannot
    // wrap and slip under the limit.
    if (n < 0 || (limit >= 0 && int64_t(n) * qxCacheDataTypeElementSize(channel->dataType) > limit))
        return false;
    count = n;
    return true;
}

bool qxCache::HasChannelInFile(int32_t index, int32_t time)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel || !mFileIO || !mFileIO->IsOpen() || !EnterFrame(mFileIO, time))
        return false;
    const bool found = mFileIO->FindChannelName(channel->name);
    mFileIO->EndReadChannels();
    return found;
}

// The data type selects both the reader call and the buffer's element type. The buffer must have
// room for count elements, a vector being one element of three values. An unknown type fails
// without reading.
bool qxCache::ReadDataByType(qxCacheFileIO* reader, int32_t dataType, void* buffer, int32_t count)
{
    switch (dataType) {
    case qxCacheDoubleArray:
        return reader->ReadDoubleArray(static_cast<double*>(buffer), count);
    case qxCacheDoubleVectorArray:
        return reader->ReadDoubleVectorArray(static_cast<double*>(buffer), count);
    case qxCacheInt32Array:
        return reader->ReadInt32Array(static_cast<int32_t*>(buffer), count);
    case qxCacheFloatArray:
        return reader->ReadFloatArray(static_cast<float*>(buffer), count);
    case qxCacheFloatVectorArray:
        return reader->ReadFloatVectorArray(static_cast<float*>(buffer), count);
    default:
        return false;
    }
}

// A neighbour the channel's times promise and the files do not hold whole
// fails the read: blending the samples around it would make up values.
bool qxCache::ReadSampleInterpolated(int32_t index, int32_t time, int32_t count, void* buffer, int32_t& found)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel || channel->interpolation == qxCacheInterpolationNone)
        return false;
    // The start, end and neighbour times used below come from the channel's sample times, so these
    // must be known first.
    EnsureSampleTimes(index);
    if (channel->GetSampleTimeCount() == 0)
        return false;
    // Times outside the samples are held, not extrapolated: with samples from 0 to 100, a read at
    // 120 returns the one at 100.
    if (time <= channel->startTime)
        return ReadSampleExact(index, channel->startTime, count, buffer, found);
    if (time >= channel->endTime)
        return ReadSampleExact(index, channel->endTime, count, buffer, found);
    int32_t previous = 0;
    int32_t next = 0;
    if (!channel->GetPreviousSampleTime(time, previous) || !channel->GetNextSampleTime(time, next))
        return false;
    switch (channel->interpolation) {
    case qxCacheInterpolationPrevious:
        return ReadSampleExact(index, previous, count, buffer, found);
    case qxCacheInterpolationNext:
        return ReadSampleExact(index, next, count, buffer, found);
    case qxCacheInterpolationLinear:
        // The blends keep their own count, so found is set here and stays equal to count even when
        // the blend fails.
        found = count;
        return ReadSampleLinear(index, time, previous, next, count, buffer);
    case qxCacheInterpolationCubic:
        found = count;
        return ReadSampleCubic(index, time, previous, next, count, buffer);
    default:
        return false;
    }
}

// Both neighbours are read in full at the caller's count before anything is written to buffer, so
// a failed neighbour leaves buffer untouched. A neighbour with another count fails the read too.
bool qxCache::ReadSampleLinear(int32_t index, int32_t time, int32_t previous, int32_t next, int32_t count,
                               void* buffer)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel || count == 0 || !buffer)
        return false;
    const int32_t type = channel->dataType;
    std::unique_ptr<uint8_t[]> a = cacheread::Scratch(type, count);
    std::unique_ptr<uint8_t[]> b = cacheread::Scratch(type, count);
    if (!a || !b)
        return false;
    int32_t found = 0;
    if (!ReadSampleExact(index, previous, count, a.get(), found) ||
        !ReadSampleExact(index, next, count, b.get(), found))
        return false;
    // The fraction of the way from previous to next: 125 between 100 and 200 gives 0.25. The
    // differences are taken in int64_t because two int32 times can lie further apart than an int32
    // can hold.
    const double f = double(int64_t(time) - previous) / double(int64_t(next) - previous);
    const size_t n = size_t(count) * size_t(cacheread::Components(type));
    switch (type) {
    case qxCacheDoubleArray:
    case qxCacheDoubleVectorArray: cacheread::BlendLinear<double>(a.get(), b.get(), f, n, buffer); return true;
    case qxCacheFloatArray:
    case qxCacheFloatVectorArray: cacheread::BlendLinear<float>(a.get(), b.get(), f, n, buffer); return true;
    case qxCacheInt32Array: cacheread::BlendLinear<int32_t>(a.get(), b.get(), f, n, buffer); return true;
    default: return false;
    }
}

// Uses four samples in time order: p[1] and p[2] are the neighbours of time and must both be
// readable, while p[0] and p[3] lie one sample further out and may be replaced by copies of them.
bool qxCache::ReadSampleCubic(int32_t index, int32_t time, int32_t previous, int32_t next, int32_t count,
                              void* buffer)
{
    qxCacheChannelStore* channel = GetChannel(index);
    if (!channel || count == 0 || !buffer)
        return false;
    const int32_t type = channel->dataType;
    std::unique_ptr<uint8_t[]> p[4];
    for (auto& block : p) {
        block = cacheread::Scratch(type, count);
        if (!block)
            return false;
    }
    int32_t found = 0;
    if (!ReadSampleExact(index, previous, count, p[1].get(), found) ||
        !ReadSampleExact(index, next, count, p[2].get(), found))
        return false;
    const size_t bytes = size_t(count) * size_t(qxCacheDataTypeElementSize(type));
    // An outer point stands in for its inner one where the channel has no
    // sample time or holds another element count there; a sample there that
    // the files do not hold whole fails the read.
    const auto outer = [&](bool exists, int32_t at, uint8_t* into, const uint8_t* inner) {
        // ReadSampleExact resets found, so the test after it judges this outer sample and not the
        // one read before.
        if (exists && ReadSampleExact(index, at, count, into, found))
            return true;
        // If the inner sample has 100 elements and the outer one 120, the inner one is copied. A
        // found of 0 or 100 means that the outer sample itself could not be read, and the whole
        // read fails.
        if (exists && (found == 0 || found == count))
            return false;
        std::copy(inner, inner + bytes, into);
        return true;
    };
    int32_t before = 0;
    int32_t after = 0;
    // Searched from previous and next, not from time, to get the samples beyond the inner pair.
    const bool hasBefore = channel->GetPreviousSampleTime(previous, before);
    const bool hasAfter = channel->GetNextSampleTime(next, after);
    if (!outer(hasBefore, before, p[0].get(), p[1].get()) || !outer(hasAfter, after, p[3].get(), p[2].get()))
        return false;
    const double f = double(int64_t(time) - previous) / double(int64_t(next) - previous);
    const size_t n = size_t(count) * size_t(cacheread::Components(type));
    switch (type) {
    case qxCacheDoubleArray:
    case qxCacheDoubleVectorArray: cacheread::BlendCubic<double>(p, f, n, buffer); return true;
    case qxCacheFloatArray:
    case qxCacheFloatVectorArray: cacheread::BlendCubic<float>(p, f, n, buffer); return true;
    case qxCacheInt32Array: cacheread::BlendCubic<int32_t>(p, f, n, buffer); return true;
    default: return false;
    }
}

// Learns the sample times without holding the lock afterwards; GetSampleSizeAtLocked is the
// variant that keeps the worker out for the whole lookup.
bool qxCache::GetSampleSizeAt(int32_t index, int32_t time, int32_t& count)
{
    if (!GetChannel(index))
        return false;
    EnsureSampleTimes(index);
    return SampleSizeFromFiles(index, time, count);
}

bool qxCache::GetSampleSizeAtLocked(int32_t index, int32_t time, int32_t& count)
{
    if (mWorkers.load() == 0)
        return GetSampleSizeAt(index, time, count);
    std::lock_guard<std::mutex> lock(mBufferMutex);
    if (!GetChannel(index))
        return false;
    // EnsureSampleTimes would lock mBufferMutex a second time while a worker exists, so the
    // unlocked form is called under the lock taken above.
    EnsureSampleTimesUnlocked(index, nullptr, nullptr);
    return SampleSizeFromFiles(index, time, count);
}

// Needs a valid index, which both callers check, since the channel is used without a null test.
bool qxCache::SampleSizeFromFiles(int32_t index, int32_t time, int32_t& count)
{
    const qxCacheChannelStore* channel = GetChannel(index);
    int32_t at = time;
    // Uses the sample at time, else the one before it, else the first. With samples at 10 and 20,
    // time 15 takes the size at 10 and time 5 also takes the size at 10.
    if (!channel->HasSampleTime(time) && !channel->GetPreviousSampleTime(time, at))
        at = channel->startTime;
    if (mCacheType == qxCacheTypeOneFile)
        return ReadSizeFromFile(index, at, count);
    if (mCacheType != qxCacheTypeOneFilePerFrame || !mFileIO || !mFileIO->Open(GetFrameFileName(at)))
        return false;
    const bool read = ReadSizeFromFile(index, at, count);
    mFileIO->Close();
    return read;
}

// Asks the file itself about exactly this time; unlike the size lookup it does not fall back to an
// earlier sample.
bool qxCache::HasChannelDataAt(int32_t index, int32_t time)
{
    if (mCacheType == qxCacheTypeOneFile)
        return HasChannelInFile(index, time);
    if (mCacheType != qxCacheTypeOneFilePerFrame || !mFileIO || !mFileIO->Open(GetFrameFileName(time)))
        return false;
    const bool found = HasChannelInFile(index, time);
    mFileIO->Close();
    return found;
}
