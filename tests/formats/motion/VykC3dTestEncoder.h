// The C3D tests' own encoder and decoder: bytes of words, reals and records
// for each processor type, written from the format's published layout and
// not from the library under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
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

// One point of a frame as the file holds it: x, y, z in file units (before
// the scale of the integer form), measured or not.
struct FilePoint
{
    float x, y, z;
    bool valid;
};

// A marker file: the header, a POINT group with the texts asked for and the
// labels in LABELS, LABELS2 ... of 255 each, an analog group, and the frames.
struct MarkerFileSpec
{
    Processor type = kIntel;
    bool real = true;
    float scale = 0.5f; // integer form only
    int points = 2;
    int frames = 3;
    int first = 1;
    float rate = 100.0f;
    int analog = 0;
    std::string units, xScreen, yScreen;
    // Further UNITS records after the first.
    std::vector<std::string> moreUnits;
    std::vector<std::string> labels;
    bool usesPrefixes = false;
    std::vector<int> timecodes;
    // point(frame, index)
    FilePoint (*point)(int frame, int index) = nullptr;
};

inline Bytes EncodeMarkerFile(const MarkerFileSpec& spec)
{
    Encoder e{spec.type, {}};
    Encoder records{spec.type, {}};
    records.Record("POINT", -1, {0});
    records.Record("USED", 1, records.Value(2, {}, records.WordElements({spec.points})));
    std::vector<std::string> units = spec.moreUnits;
    if (!spec.units.empty())
        units.insert(units.begin(), spec.units);
    for (const std::string& text : units)
        records.Record("UNITS", 1, records.Value(255, {static_cast<int>(text.size())}, Encoder::TextElements(text)));
    if (!spec.xScreen.empty())
        records.Record("X_SCREEN", 1, records.Value(255, {static_cast<int>(spec.xScreen.size())},
                                                    Encoder::TextElements(spec.xScreen)));
    if (!spec.yScreen.empty())
        records.Record("Y_SCREEN", 1, records.Value(255, {static_cast<int>(spec.yScreen.size())},
                                                    Encoder::TextElements(spec.yScreen)));
    size_t width = 1;
    for (const std::string& label : spec.labels)
        width = label.size() > width ? label.size() : width;
    for (size_t first = 0, group = 1; first < spec.labels.size(); first += 255, ++group) {
        const size_t n = spec.labels.size() - first < 255 ? spec.labels.size() - first : 255;
        std::string table;
        for (size_t i = first; i < first + n; ++i)
            table += spec.labels[i] + std::string(width - spec.labels[i].size(), ' ');
        const std::string name = group == 1 ? "LABELS" : "LABELS" + std::to_string(group);
        records.Record(name, 1, records.Value(255, {static_cast<int>(width), static_cast<int>(n)},
                                              Encoder::TextElements(table)));
    }
    records.Record("ANALOG", -2, {0});
    records.Record("USED", 2, records.Value(2, {}, records.WordElements({spec.analog})));
    if (spec.usesPrefixes)
        records.Record("USES_PREFIXES", 3, records.Value(1, {}, {1}));
    if (!spec.timecodes.empty()) {
        // A filler record puts the first time-code word across a block end.
        const size_t at = 512 + 4 + records.bytes.size();
        // A filler record of n characters takes 11 + n bytes; the time-code
        // record's first word comes 16 bytes after its start.
        const size_t total = 11 + (511 + 2 * 512 - (at + 11 + 16) % 512) % 512;
        std::vector<size_t> fillers{total - 11};
        if (total - 11 > 255)
            fillers = {(total - 22) / 2, total - 22 - (total - 22) / 2};
        for (size_t n : fillers)
            records.Record("PAD", 3, records.Value(255, {static_cast<int>(n)}, Bytes(n, 'p')));
        records.Record("TIMECODES", 3,
                       records.Value(2, {static_cast<int>(spec.timecodes.size())}, records.WordElements(spec.timecodes)));
    }
    const int parameterBlocks = static_cast<int>((4 + records.bytes.size() + 511) / 512);
    TestHeader header;
    header.points = spec.points;
    header.analog = spec.analog;
    header.first = spec.first;
    header.last = spec.first + spec.frames - 1;
    header.scale = spec.real ? -1.0f : spec.scale;
    header.dataStart = 2 + parameterBlocks;
    header.rate = spec.rate;
    EncodeHeader(e, header);
    e.Byte(1);
    e.Byte(0x50);
    e.Byte(parameterBlocks);
    e.Byte(83 + spec.type);
    e.bytes.insert(e.bytes.end(), records.bytes.begin(), records.bytes.end());
    e.PadBlock();
    for (int f = 0; f < spec.frames; ++f) {
        for (int p = 0; p < spec.points; ++p) {
            const FilePoint point = spec.point ? spec.point(f, p) : FilePoint{0.0f, 0.0f, 0.0f, true};
            if (spec.real) {
                for (float v : {point.x, point.y, point.z, point.valid ? 0.0f : -1.0f})
                    e.Real(v);
            } else {
                for (float v : {point.x, point.y, point.z})
                    e.Word(static_cast<int>(v));
                // Residual byte, then the camera byte whose top bit marks an invalid point.
                e.Byte(0);
                e.Byte(point.valid ? 0x3F : 0x80);
                if (spec.type == kMips)
                    std::swap(e.bytes[e.bytes.size() - 1], e.bytes[e.bytes.size() - 2]);
            }
        }
        for (int a = 0; a < spec.analog; ++a) {
            if (spec.real)
                e.Real(-77.0f);
            else
                e.Word(-77);
        }
    }
    return e.bytes;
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
