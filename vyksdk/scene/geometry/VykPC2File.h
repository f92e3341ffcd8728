// A point cache file: a 32-byte little-endian header ("POINTCACHE2", version
// 1, point count, start frame, sample rate, sample count) followed by the
// samples, each the x, y, z floats of every point.
#pragma once

#include <cstdint>
#include <cstdio>

class VykPC2File
{
public:
    static constexpr int64_t kHeaderSize = 32;

    VykPC2File() = default;
    virtual ~VykPC2File();
    VykPC2File(const VykPC2File&) = delete;
    VykPC2File& operator=(const VykPC2File&) = delete;

    // Writing truncates. Reading checks the header: the signature, version 1,
    // points and samples above 0, a finite start frame, a finite rate above
    // 0, and the first sample within the file.
    bool Open(const char* path, bool forWrite);
    // Negative counts, a rate not above 0 or no open file fail.
    bool WriteHeader(int32_t points, int32_t samples, float startFrame, float sampleRate);
    // A point count other than the file's is replaced by it and fails (a size
    // query); the buffer holds points x 3 floats.
    bool ReadSample(int32_t index, float* buffer, int32_t& points);
    // Samples are written in order from 0, below the declared count.
    bool WriteSample(int32_t index, const float* values);
    // False when closing fails (the written samples may not all be in the file).
    bool Close();

    bool IsOpen() const { return mFile != nullptr; }
    int32_t GetVersion() const { return mVersion; }
    int32_t GetPointCount() const { return mPoints; }
    float GetStartFrame() const { return mStartFrame; }
    float GetSampleRate() const { return mSampleRate; }
    int32_t GetSampleCount() const { return mSamples; }

private:
    bool ReadHeader();

    std::FILE* mFile = nullptr;
    int32_t mVersion = 0;
    int32_t mPoints = 0;
    float mStartFrame = 0.0f;
    float mSampleRate = 0.0f;
    int32_t mSamples = 0;
    int32_t mWritten = 0;
    int64_t mFileSize = 0;
};
