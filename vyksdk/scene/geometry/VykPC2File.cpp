/*
 * Reads and writes point caches through one stdio file, converting header fields and samples
 * between memory and little-endian order. For reading, Open checks the header and fills the counts
 * by which ReadSample sizes and places a sample, in whatever order samples are asked for. For
 * writing, Open is followed by WriteHeader, which sets the counts and restarts the sample counter,
 * then by WriteSample for 0, 1, 2 and so on. Close comes last, and its result belongs to the
 * write, since buffered data may fail only then.
 */
#include "vyksdk/scene/geometry/VykPC2File.h"

#include "vyksdk/foundation/VykFileUtils.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vyk_pc2_detail {

void PutLe32(uint8_t* out, uint32_t v)
{
    // Shifts give the same bytes on either kind of host: 0x01020304 is stored as 04 03 02 01.
    for (int k = 0; k < 4; ++k)
        out[k] = uint8_t(v >> (8 * k));
}

uint32_t GetLe32(const uint8_t* in)
{
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool LittleEndianHost()
{
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Converts count floats between memory and little-endian file order in place.
void SwapFloats(void* values, size_t count)
{
    if (LittleEndianHost())
        return;
    uint8_t* bytes = static_cast<uint8_t*>(values);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, bytes + 4 * i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(bytes + 4 * i, &v, 4);
    }
}

} // namespace vyk_pc2_detail

namespace pc2 = vyk_pc2_detail;

VykPC2File::~VykPC2File()
{
    Close();
}

bool VykPC2File::Open(const char* path, bool forWrite)
{
    Close();
    if (!path)
        return false;
    mFile = VykFileUtils::OpenFile(path, forWrite ? "wb" : "rb");
    if (!mFile)
        return false;
    return forWrite || ReadHeader();
}

bool VykPC2File::ReadHeader()
{
    uint8_t header[kHeaderSize];
    if (std::fseek(mFile, 0, SEEK_END) != 0)
        return false;
    // Kept for the last check below: with 100 points the file needs at least 32 + 1200 = 1232
    // bytes.
    mFileSize = int64_t(std::ftell(mFile));
    std::rewind(mFile);
    // Twelve bytes are read but eleven compared, so the twelfth may hold anything.
    if (std::fread(header, 1, 12, mFile) != 12 || std::memcmp(header, "POINTCACHE2", 11) != 0)
        return false;
    if (std::fread(header + 12, 1, 4, mFile) != 4 || (mVersion = int32_t(pc2::GetLe32(header + 12))) != 1)
        return false;
    if (std::fread(header + 16, 1, 4, mFile) != 4 || (mPoints = int32_t(pc2::GetLe32(header + 16))) <= 0)
        return false;
    if (std::fread(header + 20, 1, 4, mFile) != 4)
        return false;
    mStartFrame = pc2::BitsFloat(pc2::GetLe32(header + 20));
    if (std::fread(header + 24, 1, 4, mFile) != 4)
        return false;
    mSampleRate = pc2::BitsFloat(pc2::GetLe32(header + 24));
    // Times are made from both: each must be a number, the rate above 0.
    if (!std::isfinite(mStartFrame) || !std::isfinite(mSampleRate) || !(mSampleRate > 0.0f))
        return false;
    if (std::fread(header + 28, 1, 4, mFile) != 4 || (mSamples = int32_t(pc2::GetLe32(header + 28))) <= 0)
        return false;
    // The first sample must be in the file, so the counts size nothing beyond it.
    return kHeaderSize + int64_t(mPoints) * 12 <= mFileSize;
}

bool VykPC2File::WriteHeader(int32_t points, int32_t samples, float startFrame, float sampleRate)
{
    if (!mFile || points < 0 || samples < 0 || !std::isfinite(startFrame) || !std::isfinite(sampleRate) ||
        !(sampleRate > 0.0f))
        return false;
    mVersion = 1;
    mPoints = points;
    mSamples = samples;
    mStartFrame = startFrame;
    mSampleRate = sampleRate;
    mWritten = 0;
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, "POINTCACHE2", 11);
    pc2::PutLe32(header + 12, 1);
    pc2::PutLe32(header + 16, uint32_t(points));
    pc2::PutLe32(header + 20, pc2::FloatBits(startFrame));
    pc2::PutLe32(header + 24, pc2::FloatBits(sampleRate));
    pc2::PutLe32(header + 28, uint32_t(samples));
    for (int field = 0; field < 6; ++field) {
        // Field 0 is the 12-byte signature; fields 1 to 5 are 4 bytes each, at 12, 16, 20, 24 and
        // 28.
        const size_t at = field == 0 ? 0 : size_t(8 + 4 * field);
        const size_t size = field == 0 ? 12 : 4;
        if (std::fwrite(header + at, 1, size, mFile) != size)
            return false;
    }
    return true;
}

bool VykPC2File::ReadSample(int32_t index, float* buffer, int32_t& points)
{
    if (!mFile || index < 0 || index >= mSamples)
        return false;
    // Checked before the buffer, so a caller can pass 0 points and a null buffer to learn the
    // size, then call again.
    if (points != mPoints) {
        points = mPoints;
        return false;
    }
    if (!buffer)
        return false;
    const int64_t bytes = int64_t(mPoints) * 12;
    // Computed in 64 bits, as a large cache can pass the int range. With 100 points, sample 2
    // starts at 32 + 2 x 1200 = 2432.
    const int64_t offset = kHeaderSize + int64_t(index) * bytes;
    if (fseeko(mFile, off_t(offset), SEEK_SET) != 0)
        return false;
    if (std::fread(buffer, 1, size_t(bytes), mFile) != size_t(bytes))
        return false;
    pc2::SwapFloats(buffer, size_t(mPoints) * 3);
    return true;
}

bool VykPC2File::WriteSample(int32_t index, const float* values)
{
    // Samples are appended without a seek, so an index out of turn would land in the wrong place.
    if (!mFile || !values || index != mWritten || index >= mSamples)
        return false;
    const size_t count = size_t(mPoints) * 3;
    size_t written = 0;
    if (pc2::LittleEndianHost()) {
        written = std::fwrite(values, 4, count, mFile);
    } else {
        // The caller's values are const, so the swap works on a copy.
        std::vector<float> swapped(values, values + count);
        pc2::SwapFloats(swapped.data(), count);
        written = std::fwrite(swapped.data(), 4, count, mFile);
    }
    if (written != count)
        return false;
    ++mWritten;
    return true;
}

bool VykPC2File::Close()
{
    // No open file counts as closed. The pointer is dropped even when fclose fails, because the
    // stream may not be used after that call.
    const bool closed = !mFile || std::fclose(mFile) == 0;
    mFile = nullptr;
    return closed;
}
