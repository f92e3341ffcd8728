// The C3D block stream: a buffered reader and a direct writer over one stdio
// file, with the three processor types of the format, the header block,
// single 3D points and the patches that rewrite words once their final
// values are known. It knows nothing of markers or scenes.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

class VykC3dParameter;

// Processor types, as the parameter section stores them (plus 83).
enum VykC3dProcessor : int32_t { eVykC3dIntel = 1, eVykC3dDec = 2, eVykC3dMips = 3 };

// A word (or byte) already written, rewritten once its value is known.
struct VykC3dPatch
{
    VykC3dPatch(int32_t offset, int value);
    // Patch records live in the SDK's heap.
    static void* operator new(size_t size);
    static void operator delete(void* block);
    // Stores the value and writes it at the recorded offset as a 16-bit word;
    // the file is left just after it.
    void Apply(FILE* file, int value);
    // The same for a single byte.
    void ApplyByte(FILE* file, int value);

    uint16_t value;
    int32_t offset;
};

class VykC3dStream
{
public:
    static constexpr int32_t kBlockSize = 512;

    VykC3dStream();
    VykC3dStream(const VykC3dStream&) = delete;
    VykC3dStream& operator=(const VykC3dStream&) = delete;
    virtual ~VykC3dStream();

    // ---- Buffered reading: 1 on success, 0 when the data could not be had.
    int ReadByte(uint8_t& out);
    int ReadByte(int8_t& out);
    int ReadByte(char& out);
    // Up to n bytes, stopping at the end of the file, then a NUL (the buffer
    // holds n + 1 bytes); the number read.
    int32_t ReadBytes(char* buffer, int32_t n);
    // A word in the file's byte order, delivered in host order.
    int ReadWord(uint16_t& out);
    int ReadWord(int16_t& out);
    // A real converted from the file's processor type.
    int ReadReal(float& out);
    // n reals or words, as that many reads would give them.
    int ReadReals(float* out, int32_t n);
    int ReadWords(uint16_t* out, int32_t n);
    int SkipByte();
    int SkipWord();
    int SkipReal();
    // Up to n bytes; the number skipped.
    int32_t Skip(int32_t n);
    // Makes the zero-based block current, read position at its first byte.
    int SeekBlock(int32_t block, int32_t whence);
    // The byte at offset 515 minus 83; then block 0 is loaded.
    int32_t ReadProcessorType(FILE* file);
    // The header block into the fields; 0 when it is not a C3D header or its
    // block numbers lie outside the file.
    int ReadHeader(FILE* file);
    int Seek(long offset, int whence);
    int32_t Tell();
    // The bytes of the file from the read position on (0 when unknown).
    int64_t GetBytesLeft();
    // One frame's bytes: the points and analog samples in the header's form.
    int64_t GetFrameBytes() const;
    // Whether every frame of the header fits between the data start and the
    // end of the file: checked before anything is sized by the counts.
    bool FramesFitFile();

    // ---- Direct writing (host order words, DEC reals); results do not
    // reflect write errors.
    int WriteByte(int value);
    int32_t WriteBytes(const void* data, int32_t n);
    int WriteWord(int value);
    // The caller owns the patch.
    VykC3dPatch* WritePatchedWord(int value);
    int WriteReal(float value);
    int32_t Pad(int value, int32_t n);
    // The header words; 0 and nothing written for more than 65535 points.
    int WriteHeader(FILE* file);
    // Header words 1 and 9, the parameter-block count and the "DATA_START"
    // parameter, once the parameter section has ended: parameterStart and
    // dataStart are 1-based block numbers.
    void ApplyPatches(int32_t parameterStart, int32_t dataStart);

    // ---- Parameter section
    // The next record; null at the end of the section. The caller owns it.
    VykC3dParameter* ReadParameter();
    // The section header and the POINT group.
    int WritePointGroup();
    // The value of a scalar 16-bit parameter; the caller owns the patch.
    VykC3dPatch* WriteWordParameterValue(int value);

    FILE* file = nullptr;
    int32_t parameterStart = 0;
    int32_t pointCount = 0;
    int32_t analogCount = 0;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    int32_t maximumGap = 0;
    float scale = 0.0f;
    int32_t dataStart = 0;
    int32_t analogSamplesPerFrame = 0;
    float frameRate = 0.0f;
    int32_t pointGroup = 1;
    uint8_t prefixes = 0;
    double unitFactor = 0.1;
    int32_t axisMap[3] = {1, 3, 2};
    int32_t fileProcessorType = eVykC3dIntel;
    int32_t hostProcessorType = eVykC3dIntel;

private:
    // Makes k bytes readable at the returned pointer, joining the end of the
    // buffer with the next block when needed; null at the end of the file.
    const uint8_t* Take(int32_t k);
    bool LoadBlock();
    void FreePatches();

    // The carry area lies directly in front of the block buffer.
    uint8_t mCarryAndBlock[4 + kBlockSize] = {};
    uint8_t* const mBuffer = mCarryAndBlock + 4;
    int32_t mPosition = 0;
    int32_t mFill = 0;
    int32_t mBlock = -1;
    int32_t mEndOfFile = 0;
    VykC3dPatch* mWord1Patch = nullptr;
    VykC3dPatch* mWord9Patch = nullptr;
    VykC3dPatch* mBlockCountPatch = nullptr;
    VykC3dPatch* mDataStartPatch = nullptr;
};

// One 3D point of a frame.
struct VykC3dPoint
{
    // Integer form for a scale of 0 or more, real form for a negative one;
    // then skipBytes bytes are skipped. 0 when the point could not be read.
    int Read(VykC3dStream& stream, double scale, int32_t skipBytes, double unit);
    // The point of four words (integer form) or four reals already read.
    void SetWords(const uint16_t w[4], double scale, double unit);
    void SetReals(const float v[4], double unit);
    // position: x, y, z. A coordinate outside the 16-bit range of the
    // integer form is written as an invalid point.
    void Write(VykC3dStream& stream, double scale, const double position[3], double unit);

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int32_t valid = 1;
};

// The fourth value of a real point as a signed 16-bit number (negative:
// the point was not measured).
inline int16_t VykC3dResidual(float w)
{
    if (w > -2147483648.0f && w < 2147483648.0f)
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(w) & 0xFFFF));
    if (!std::isfinite(w))
        return -1;
    const double clamped = std::fmax(std::fmin(static_cast<double>(w), 2147483647.0), -2147483648.0);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(clamped) & 0xFFFF));
}

inline void VykC3dPoint::SetWords(const uint16_t w[4], double scale, double unit)
{
    x = static_cast<int16_t>(w[0]) * scale * unit;
    y = static_cast<int16_t>(w[1]) * scale * unit;
    z = static_cast<int16_t>(w[2]) * scale * unit;
    valid = (w[3] & 0x8000) == 0 ? 1 : 0;
}

inline void VykC3dPoint::SetReals(const float v[4], double unit)
{
    x = v[0] * unit;
    y = v[1] * unit;
    z = v[2] * unit;
    valid = VykC3dResidual(v[3]) >= 0 ? 1 : 0;
    // A coordinate that is no number was not measured: the point is invalid
    // and no such value reaches a position.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        x = y = z = 0.0;
        valid = 0;
    }
}

// A word or a real converted in place from one processor type to another.
void VykC3dSwapWord(int32_t fromType, int32_t toType, uint8_t bytes[2]);
void VykC3dConvertReal(int32_t fromType, int32_t toType, uint8_t bytes[4]);
void VykC3dCopyBytes(void* dst, const void* src, int32_t n);
// value rounded up to the next multiple of a power of two.
int32_t VykC3dRoundUp(int32_t value, int32_t powerOfTwo);
// An n-character field copied without its trailing spaces (dst holds n + 1).
void VykC3dTrimCopy(char* dst, const char* src, int32_t n);
// The text after the first ':' (all of it without one).
void VykC3dAfterColon(char* dst, const char* src);
void VykC3dReplaceChar(char* text, char from, char to);
