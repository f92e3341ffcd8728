// Test-encoded C3D files for the parameter tests, the table of damaged ones,
// and a read of everything the stream and parameter layer offers.
#pragma once

#include "VykC3dTestEncoder.h"

#include "fuzz/VykC3dFuzzHarness.h"

#include "vyksdk/formats/motion/VykC3dParameter.h"
#include "vyksdk/formats/motion/VykC3dStream.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vyk_c3d_test {

// A file of the type: the POINT group with 300 labels over LABELS and
// LABELS2, units, screen axes, prefixes, TIMECODES, a byte parameter and a
// locked group; two frames of two points with three analog samples each.
inline Bytes GoodC3d(Processor type, bool realPoints = true)
{
    Encoder e{type, {}};
    TestHeader header;
    header.points = 2;
    header.analog = 3;
    header.first = 1;
    header.last = 2;
    header.scale = realPoints ? -1.0f : 0.5f;
    header.dataStart = 5;
    EncodeHeader(e, header);
    e.Byte(1);
    e.Byte(0x50);
    e.Byte(3);
    e.Byte(83 + type);
    e.Record("POINT", -1, {0});
    std::string labels, labels2;
    for (int i = 0; i < 255; ++i) {
        char label[8];
        std::snprintf(label, sizeof(label), "L%03d", i);
        labels += label;
    }
    for (int i = 255; i < 300; ++i) {
        char label[8];
        std::snprintf(label, sizeof(label), "L%03d", i);
        labels2 += label;
    }
    e.Record("LABELS", 1, e.Value(255, {4, 255}, Encoder::TextElements(labels), "marker names"));
    e.Record("UNITS", 1, e.Value(255, {1}, Encoder::TextElements("m")));
    e.Record("X_SCREEN", 1, e.Value(255, {2}, Encoder::TextElements("+Y")));
    e.Record("LABELS2", 1, e.Value(255, {4, 45}, Encoder::TextElements(labels2)));
    e.Record("USES_PREFIXES", 3, e.Value(1, {}, {7}));
    e.Record("TRIAL", -3, {4, 'd', 'e', 's', 'c'}, true);
    e.Record("TIMECODES", 3, e.Value(2, {4, 1}, e.WordElements({1, 2, 3, 4})));
    e.Record("SCALE", 1, e.Value(4, {}, e.RealElements({header.scale})));
    e.PadTo(4 * 512);
    for (int frame = 0; frame < 2; ++frame) {
        for (int p = 0; p < 2; ++p) {
            if (realPoints) {
                for (float v : {1.5f + frame, -2.0f, 3.0f + p, p == 1 && frame == 1 ? -1.0f : 0.0f})
                    e.Real(v);
            } else {
                for (int v : {3 + frame, -4, 6 + p, p == 1 && frame == 1 ? 0x8000 : 0})
                    e.Word(v);
            }
        }
        for (int a = 0; a < 3; ++a) {
            if (realPoints)
                e.Real(99.0f);
            else
                e.Word(99);
        }
    }
    return e.bytes;
}

struct DamagedC3d
{
    const char* what;
    Bytes bytes;
    // The header and frames are sound: the marker reader imports the file.
    bool importable = false;
};

// An Intel file of two real points in one frame and one analog sample,
// whose parameter section holds the records given after the POINT group.
inline Bytes C3dWithRecords(const Bytes& records)
{
    Encoder e{kIntel, {}};
    TestHeader header;
    header.points = 2;
    header.analog = 1;
    header.first = 1;
    header.last = 1;
    header.dataStart = 2 + static_cast<int>((4 + 10 + records.size() + 511) / 512);
    EncodeHeader(e, header);
    e.Byte(1);
    e.Byte(0x50);
    e.Byte(header.dataStart - 2);
    e.Byte(84);
    e.Record("POINT", -1, {0});
    e.bytes.insert(e.bytes.end(), records.begin(), records.end());
    e.PadBlock();
    for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 4.0f, 5.0f, 6.0f, 0.0f, 9.0f})
        e.Real(v);
    return e.bytes;
}

inline Bytes Patched(Bytes bytes, size_t at, const Bytes& with)
{
    if (bytes.size() < at + with.size())
        bytes.resize(at + with.size());
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<long>(at));
    return bytes;
}

inline std::vector<DamagedC3d> DamagedC3dCases()
{
    const Bytes good = GoodC3d(kIntel);
    std::vector<DamagedC3d> cases;
    for (size_t cut : {size_t(3), size_t(300), size_t(514), size_t(530), size_t(900), size_t(1400), size_t(2050),
                       size_t(2070), good.size() - 3})
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(cut))});
    // 65535 frames of 65535 points in about 2 KB.
    Encoder huge{kIntel, {}};
    TestHeader h;
    h.points = 65535;
    h.first = 1;
    h.last = 65535;
    h.analog = 65535;
    h.dataStart = 3;
    EncodeHeader(huge, h);
    huge.Byte(1);
    huge.Byte(0x50);
    huge.Byte(1);
    huge.Byte(84);
    huge.PadTo(2048);
    cases.push_back({"65535 frames of 65535 points", huge.bytes});
    // A name length of 127 and of -128.
    Encoder names{kIntel, Bytes(good.begin(), good.begin() + 516)};
    names.Record(std::string(127, 'N'), 1, names.Value(2, {}, names.WordElements({5})));
    names.Byte(-128);
    names.Byte(1);
    names.Text(std::string(128, 'M'));
    names.Word(2);
    names.PadTo(2048);
    cases.push_back({"name length 127", names.bytes});
    // Dims 255^7, dims past the record, an offset past the file, an offset of 0.
    Encoder dims{kIntel, Bytes(good.begin(), good.begin() + 516)};
    dims.Record("BIG", 1, dims.Value(4, {255, 255, 255, 255, 255, 255, 255}, {1, 2, 3, 4}));
    dims.Record("LABELS", 1, dims.Value(255, {200, 200}, Encoder::TextElements("short")));
    dims.Record("ZERO", 1, dims.Value(2, {}, dims.WordElements({1})), false, 0);
    dims.Record("PAST", 1, dims.Value(2, {}, dims.WordElements({1})), false, 60000);
    dims.PadTo(2048);
    cases.push_back({"dims and offsets", dims.bytes});
    // TIMECODES of one word, a label table of non-characters.
    Encoder small{kIntel, Bytes(good.begin(), good.begin() + 516)};
    small.Record("TIMECODES", 3, small.Value(2, {1}, small.WordElements({9})));
    small.Record("LABELS", 1, small.Value(255, {3, 2}, {0xC3, 0x01, 0xFF, 0x00, 'a', 0x80}));
    small.Record("ODD", 1, small.Value(7, {3}, {1, 2, 3}));
    small.PadTo(2048);
    cases.push_back({"small values", small.bytes});
    cases.push_back({"data start 0", Patched(good, 16, {0, 0})});
    cases.push_back({"parameter start past the file", Patched(good, 0, {0x7F, 0x50})});
    cases.push_back({"type byte 200", Patched(good, 515, {200}), true});
    // Sound frames under damaged records, for the marker reader's names,
    // units, screen axes and time code.
    Encoder r{kIntel, {}};
    r.Record("LABELS", 1, r.Value(255, {3, 2}, {0xC3, 0x01, 0xFF, 0x00, 'a', 0x80}));
    r.Record("TIMECODES", 3, r.Value(2, {1}, r.WordElements({9})));
    r.Record("UNITS", 1, r.Value(255, {0}, {}));
    r.Record("X_SCREEN", 1, r.Value(255, {1}, {'-'}));
    r.Record("Y_SCREEN", 1, r.Value(2, {}, r.WordElements({'Y'})));
    cases.push_back({"non-character labels, one-word TIMECODES, empty texts", C3dWithRecords(r.bytes), true});
    Encoder d{kIntel, {}};
    d.Record("BIG", 1, d.Value(4, {255, 255, 255, 255, 255, 255, 255}, {1, 2, 3, 4}));
    d.Record("LABELS", 1, d.Value(255, {200, 200}, Encoder::TextElements("short")));
    d.Record(std::string(127, 'N'), 1, d.Value(2, {}, d.WordElements({5})));
    d.Record("UNITS", 1, d.Value(255, {200}, Encoder::TextElements("m")), false, 0);
    d.Record("PAST", 1, d.Value(2, {}, d.WordElements({1})), false, 60000);
    cases.push_back({"dims 255^7, labels past their record, name length 127, offsets 0 and past the record",
                     C3dWithRecords(d.bytes), true});
    return cases;
}

// What a reader of the stream and parameter layer would do.
inline int ReadEverything(const std::string& path)
{
    return VykC3dReadEverything(path.c_str());
}

} // namespace vyk_c3d_test
