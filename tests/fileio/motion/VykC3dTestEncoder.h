// The C3D tests' own encoder and decoder: bytes of words, reals and records
// for each processor type, written from the format's published layout and
// not from the library under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_c3d_test {

enum Processor { kIntel = 1, kDec = 2, kMips = 3 };

using Bytes = std::vector<uint8_t>;

inline uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

inline float BitsFloat(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

struct Encoder
{
    Processor type = kIntel;
    Bytes bytes;

    void Byte(int value) { bytes.push_back(static_cast<uint8_t>(value & 255)); }
    void Text(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    void Word(int value)
    {
        const uint8_t low = static_cast<uint8_t>(value & 255), high = static_cast<uint8_t>((value >> 8) & 255);
        if (type == kMips) {
            Byte(high);
            Byte(low);
        } else {
            Byte(low);
            Byte(high);
        }
    }
    void Real(float value)
    {
        const uint32_t v = FloatBits(value);
        if (type == kMips) {
            for (int shift = 24; shift >= 0; shift -= 8)
                Byte(static_cast<int>(v >> shift));
        } else if (type == kIntel) {
            for (int shift = 0; shift <= 24; shift += 8)
                Byte(static_cast<int>(v >> shift));
        } else {
            // The DEC layout: the halves swapped, the exponent two higher.
            if ((v & 0x7FFFFFFF) == 0) {
                for (int i = 0; i < 4; ++i)
                    Byte(0);
                return;
            }
            Byte(static_cast<int>(v >> 16));
            Byte(static_cast<int>((v >> 24) + 1));
            Byte(static_cast<int>(v));
            Byte(static_cast<int>(v >> 8));
        }
    }
    // Zero bytes up to the next multiple of 512.
    void PadBlock()
    {
        while (bytes.size() % 512 != 0)
            Byte(0);
    }
    void PadTo(size_t size)
    {
        while (bytes.size() < size)
            Byte(0);
    }

    // A record: name length (negative when locked), id, name, offset, body.
    void Record(const std::string& name, int id, const Bytes& body, bool locked = false, int offset = -1)
    {
        const int length = static_cast<int>(name.size());
        Byte(locked ? -length : length);
        Byte(id);
        Text(name);
        Word(offset >= 0 ? offset : static_cast<int>(body.size()) + 2);
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
    // A parameter value: type byte, dims fastest first, the elements as given, description.
    Bytes Value(int fileType, const std::vector<int>& dims, const Bytes& elements, const std::string& description = "")
    {
        Bytes body;
        body.push_back(static_cast<uint8_t>(fileType));
        body.push_back(static_cast<uint8_t>(dims.size()));
        for (int d : dims)
            body.push_back(static_cast<uint8_t>(d));
        body.insert(body.end(), elements.begin(), elements.end());
        body.push_back(static_cast<uint8_t>(description.size()));
        body.insert(body.end(), description.begin(), description.end());
        return body;
    }
    Bytes WordElements(const std::vector<int>& words) const
    {
        Encoder e{type, {}};
        for (int w : words)
            e.Word(w);
        return e.bytes;
    }
    Bytes RealElements(const std::vector<float>& reals) const
    {
        Encoder e{type, {}};
        for (float r : reals)
            e.Real(r);
        return e.bytes;
    }
    static Bytes TextElements(const std::string& text) { return Bytes(text.begin(), text.end()); }
};

// The header block of a file: parameters at block 2 unless told otherwise.
struct TestHeader
{
    int word1 = 0x5002;
    int points = 2;
    int analog = 0;
    int first = 1;
    int last = 3;
    int gap = 0;
    float scale = -1.0f;
    int dataStart = 3;
    int samples = 1;
    float rate = 100.0f;
};

inline void EncodeHeader(Encoder& e, const TestHeader& h)
{
    // Word 1 is little-endian in every file.
    e.Byte(h.word1);
    e.Byte(h.word1 >> 8);
    e.Word(h.points);
    e.Word(h.analog);
    e.Word(h.first);
    e.Word(h.last);
    e.Word(h.gap);
    e.Real(h.scale);
    e.Word(h.dataStart);
    e.Word(h.samples);
    e.Real(h.rate);
    e.PadTo(298);
    e.Word(12345);
    e.PadBlock();
}

// The independent decoder of written (DEC) files.
inline int DecodeWord(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

inline float DecodeDecReal(const Bytes& b, size_t at)
{
    if (b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 0 && b[at + 3] == 0)
        return 0.0f;
    const uint32_t v = (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1] - 1)) << 24) |
                       (static_cast<uint32_t>(b[at]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 8) | b[at + 2];
    return BitsFloat(v);
}

} // namespace vyk_c3d_test
