// Compressed arrays through the field IO and zlib: what the writer stores is
// a plain zlib stream that zlib's one-shot inflate reads back; streams that
// zlib made at its usual levels read back unchanged; and a compressed array
// whose stream is cut, damaged or of the wrong size is refused with code 7,
// never handed out in part.
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_compressed_array_test {

using Bytes = std::vector<uint8_t>;

constexpr char kName[] = "Samples";
// The level that stands for an array written raw.
constexpr int32_t kRaw = INT32_MIN;

struct Widths {
    int32_t version;
    bool wide;
};
const Widths kWidths[] = {{7400, false}, {7700, true}};

// Mesh-like coordinates: partly compressible.
std::vector<double> Values(size_t count)
{
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = std::round(std::sin(static_cast<double>(i) * 0.01) * 4096.0) / 64.0;
    return values;
}

Bytes AsBytes(const std::vector<double>& values)
{
    Bytes bytes(values.size() * sizeof(double));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

Bytes ZlibDeflate(const Bytes& raw, int level)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level), Z_OK);
    out.resize(size);
    return out;
}

// A binary file in memory whose last top-level field holds one double array
// of tupleCount tuples of components doubles, strideBytes apart; compressed
// at level unless level is kRaw.
Bytes WriteFile(const Widths& w, const double* data, int32_t tupleCount, int32_t components, int32_t strideBytes,
                int32_t level)
{
    VykStatus status;
    VykFieldIO io(w.wide, &status);
    io.SetVersion7Mode(true);
    io.SetCompressionEnabled(level != kRaw);
    io.SetCompressionLevel(level);
    VykHeaderInfo info;
    info.fileVersion = w.version;
    EXPECT_TRUE(io.CreateMemory(nullptr, 0, nullptr, true, false, &info)) << status.GetErrorString();
    io.WriteIntField("Before", 1);
    io.BeginWriteField(kName);
    io.WriteDoubleArray(tupleCount, data, components, strideBytes);
    io.EndWriteField();
    EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();
    void* block = nullptr;
    int64_t size = 0;
    io.Close(&block, &size);
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    Bytes image(bytes, bytes + (bytes ? size : 0));
    VykFree(block);
    return image;
}

// Where the array field lies in an image.
struct ArrayAt {
    size_t record = 0; // first byte of the record
    size_t value = 0;  // the array's type code
    uint32_t encoding = 0;
    uint32_t byteLength = 0;
};

ArrayAt FindArray(const Bytes& image, bool wide)
{
    const std::string key = std::string(1, static_cast<char>(sizeof(kName) - 1)) + kName;
    const size_t name = std::string(image.begin(), image.end()).find(key);
    EXPECT_NE(name, std::string::npos);
    ArrayAt at;
    at.record = name - (wide ? 24 : 12);
    at.value = name + key.size();
    EXPECT_EQ(image[at.value], 'd');
    at.encoding = image[at.value + 5];
    at.byteLength = VykLoadU32(&image[at.value + 9], false);
    return at;
}

Bytes StoredStream(const Bytes& image, const ArrayAt& at)
{
    const auto data = image.begin() + static_cast<ptrdiff_t>(at.value + 13);
    return Bytes(data, data + at.byteLength);
}

void AddToWord(Bytes& image, size_t at, int64_t delta, bool wide)
{
    if (wide) {
        uint64_t word = VykLoadU64(&image[at], false) + static_cast<uint64_t>(delta);
        std::memcpy(&image[at], &word, 8);
    } else {
        uint32_t word = VykLoadU32(&image[at], false) + static_cast<uint32_t>(delta);
        std::memcpy(&image[at], &word, 4);
    }
}

// The image with the array's data replaced by a stream of encoding 1: the
// record's end offset and value-list length follow, and the footer after
// the top level's null record gets the padding its new position needs.
Bytes Splice(const Bytes& image, bool wide, const Bytes& stream)
{
    const ArrayAt at = FindArray(image, wide);
    const size_t word = wide ? 8 : 4;
    const size_t oldEnd = at.value + 13 + at.byteLength;
    const int64_t delta = static_cast<int64_t>(stream.size()) - static_cast<int64_t>(at.byteLength);
    // The field is the last of the level: its record ends where the null
    // record begins, and the footer's id follows that.
    EXPECT_EQ(wide ? VykLoadU64(&image[at.record], false) : VykLoadU32(&image[at.record], false), oldEnd);
    const size_t idEnd = oldEnd + 3 * word + 1 + 16;
    const size_t oldPadding = 16 - idEnd % 16;
    EXPECT_EQ(image.size(), idEnd + oldPadding + 144);

    Bytes out(image.begin(), image.begin() + static_cast<ptrdiff_t>(at.value + 13));
    out[at.value + 5] = 1;
    const uint32_t length = static_cast<uint32_t>(stream.size());
    std::memcpy(&out[at.value + 9], &length, 4);
    AddToWord(out, at.record, delta, wide);
    AddToWord(out, at.record + 2 * word, delta, wide);
    out.insert(out.end(), stream.begin(), stream.end());
    out.insert(out.end(), image.begin() + static_cast<ptrdiff_t>(oldEnd), image.begin() + static_cast<ptrdiff_t>(idEnd));
    out.insert(out.end(), 16 - out.size() % 16, 0);
    out.insert(out.end(), image.end() - 144, image.end());
    return out;
}

// Opens a copy of the image and reads the array: the elements handed out
// (empty for a refused array) and the status code after the read.
struct ReadBack {
    bool opened = false;
    std::vector<double> elements;
    int code = -1;
};

ReadBack Read(const Bytes& image, bool wide)
{
    Bytes data = image;
    VykStatus status;
    VykFieldIO io(wide, &status);
    io.SetVersion7Mode(true);
    ReadBack result;
    result.opened = io.OpenMemory(data.data(), data.size());
    if (result.opened && io.BeginReadField(kName)) {
        int32_t count = -1;
        const double* elements = io.ReadDoubleArray(&count);
        if (elements && count > 0)
            result.elements.assign(elements, elements + count);
    }
    result.code = status.GetCode();
    io.Close();
    return result;
}

// Every level, contiguous and strided tuples, both record widths: zlib's
// uncompress takes exactly the stored bytes and gives the array's bytes.
TEST(VykCompressedArray, WrittenArraysInflateWithZlibToTheSameBytes)
{
    struct Layout {
        const char* what;
        int32_t components;
        int32_t strideBytes;
    };
    const Layout layouts[] = {{"contiguous", 1, 0}, {"vec3 tuples 32 bytes apart", 3, 32}};
    constexpr int32_t kTuples = 3000;
    const std::vector<double> source = Values(kTuples * 4);
    for (const Widths& w : kWidths) {
        for (const Layout& layout : layouts) {
            std::vector<double> expected;
            const int32_t step = layout.strideBytes ? layout.strideBytes / 8 : layout.components;
            for (int32_t t = 0; t < kTuples; ++t)
                for (int32_t c = 0; c < layout.components; ++c)
                    expected.push_back(source[static_cast<size_t>(t * step + c)]);
            // Levels outside 0 to 9 compress as 0 (below) and 3 (above).
            for (int32_t level : {0, 1, 3, 6, 9, 12, -5}) {
                SCOPED_TRACE(testing::Message() << w.version << ", " << layout.what << ", level " << level);
                const Bytes image =
                    WriteFile(w, source.data(), kTuples, layout.components, layout.strideBytes, level);
                const ArrayAt at = FindArray(image, w.wide);
                ASSERT_EQ(at.encoding, 1u);
                const Bytes stream = StoredStream(image, at);
                Bytes inflated(expected.size() * sizeof(double) + 16);
                uLongf size = static_cast<uLongf>(inflated.size());
                uLong sourceLength = static_cast<uLong>(stream.size());
                ASSERT_EQ(uncompress2(inflated.data(), &size, stream.data(), &sourceLength), Z_OK);
                EXPECT_EQ(sourceLength, stream.size()) << "the stream ends where the stored length says";
                inflated.resize(size);
                EXPECT_EQ(inflated, AsBytes(expected));
                EXPECT_EQ(Read(image, w.wide).elements, expected);
            }
        }
    }
}

TEST(VykCompressedArray, ArraysThatZlibCompressedReadBackUnchanged)
{
    const std::vector<double> values = Values(5000);
    for (const Widths& w : kWidths) {
        const Bytes plain = WriteFile(w, values.data(), static_cast<int32_t>(values.size()), 1, 0, kRaw);
        ASSERT_EQ(FindArray(plain, w.wide).encoding, 0u);
        for (int level : {1, 6, 9}) {
            SCOPED_TRACE(testing::Message() << w.version << ", zlib level " << level);
            const Bytes image = Splice(plain, w.wide, ZlibDeflate(AsBytes(values), level));
            const ReadBack back = Read(image, w.wide);
            ASSERT_TRUE(back.opened);
            EXPECT_EQ(back.code, 0);
            EXPECT_EQ(back.elements, values);
        }
    }
}

// Whoever made the stream, a damaged one gives no elements and code 7.
TEST(VykCompressedArray, CutDamagedOrMissizedStreamsAreRefusedWithCode7)
{
    const std::vector<double> values = Values(4000);
    const Bytes bytes = AsBytes(values);
    for (const Widths& w : kWidths) {
        const Bytes written = WriteFile(w, values.data(), static_cast<int32_t>(values.size()), 1, 0, 1);
        const Bytes ours = StoredStream(written, FindArray(written, w.wide));
        const Bytes zlibs = ZlibDeflate(bytes, 6);
        for (const Bytes* good : {&ours, &zlibs}) {
            const auto flip = [&](size_t at, uint8_t mask) {
                Bytes out = *good;
                out[at] ^= mask;
                return out;
            };
            Bytes trailing = *good;
            trailing.push_back(0);
            const struct Case {
                const char* what;
                Bytes stream;
            } cases[] = {
                {"cut by one byte", Bytes(good->begin(), good->end() - 1)},
                {"cut in half", Bytes(good->begin(), good->begin() + static_cast<ptrdiff_t>(good->size() / 2))},
                {"only the zlib header", Bytes(good->begin(), good->begin() + 2)},
                {"a flipped header bit", flip(0, 0x08)},
                {"a flipped bit in the first block", flip(3, 0x10)},
                {"a flipped bit in the middle", flip(good->size() / 2, 0x04)},
                {"a flipped checksum bit", flip(good->size() - 1, 0x01)},
                {"a byte after the stream's end", trailing},
                {"one element short", ZlibDeflate(Bytes(bytes.begin(), bytes.end() - 8), 1)},
                {"one element over", ZlibDeflate(AsBytes(Values(4001)), 1)},
            };
            const Bytes plain = WriteFile(w, values.data(), static_cast<int32_t>(values.size()), 1, 0, kRaw);
            ASSERT_EQ(Read(Splice(plain, w.wide, *good), w.wide).elements, values);
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << w.version << (good == &ours ? ", ours, " : ", zlib's, ") << c.what);
                const ReadBack back = Read(Splice(plain, w.wide, c.stream), w.wide);
                ASSERT_TRUE(back.opened);
                EXPECT_TRUE(back.elements.empty());
                EXPECT_EQ(back.code, 7);
            }
        }
    }
}

} // namespace vyk_compressed_array_test
