/*
 * Checks how typed arrays are read out of a parsed binary record level, and how zlib data is
 * inflated into a plain block. Small helpers build array values byte by byte, Image wraps them in
 * one record behind blank header bytes, and Level parses the result either through an attached
 * view or through memory opened by the chained file. The array tests fetch a field from Level by
 * name and compare content, alignment and whether the pointer lies in the caller's bytes. The
 * compressor tests use no Level and compare direct inflating with inflating through a sink.
 */
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykCompression.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/iocore/field/VykMemoryFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vyk_field_array_test {

using Bytes = std::vector<uint8_t>;

// Image pads the front with this many zero bytes and Level starts parsing here, so both must use
// the same value; record end offsets count from the start of the image and include it.
constexpr int64_t kStart = 27;

void PutU32(Bytes& out, uint32_t value, bool big)
{
    // Big-endian takes the top byte first: 0x01020304 becomes 01 02 03 04, otherwise 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * (big ? 3 - i : i))));
}

template <typename T>
void PutElements(Bytes& out, const std::vector<T>& values, bool big)
{
    // The bytes are taken in host order and reversed for big-endian output, so the pair of orders
    // comes out right on a little-endian host.
    for (const T& value : values) {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            out.push_back(bytes[big ? sizeof(T) - 1 - i : i]);
    }
}

Bytes Deflate(const Bytes& raw)
{
    // compressBound gives the worst-case size; compress2 then replaces size with the real length,
    // to which the buffer is cut so that no padding ends up in the stored data.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 1);
    out.resize(size);
    return out;
}

// An array value: code, element count, encoding, stored length, data.
template <typename T>
Bytes ArrayValue(char code, const std::vector<T>& values, bool big, bool compressed)
{
    Bytes data;
    PutElements(data, values, big);
    if (compressed)
        data = Deflate(data);
    // With the code byte, the three words that follow make a 13-byte array header. The count is in
    // elements, but the stored length is in bytes after any deflating: 20 raw doubles give count
    // 20 and length 160.
    Bytes out{static_cast<uint8_t>(code)};
    PutU32(out, static_cast<uint32_t>(values.size()), big);
    out.insert(out.end(), {static_cast<uint8_t>(compressed ? 1 : 0), 0, 0, 0});
    PutU32(out, static_cast<uint32_t>(data.size()), big);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A file image: header bytes, then one 32-bit record named name holding
// valueCount values, then the null record that ends the level.
Bytes Image(const std::string& name, const Bytes& values, uint32_t valueCount, bool big)
{
    Bytes out(kStart, 0);
    Bytes record;
    // The end is an absolute offset, not a length. For the name "Ali" and three raw doubles it is
    // 27 + 13 + 3 + (13 + 24) = 80, where the first 13 is three 32-bit words plus the name length
    // byte.
    const uint32_t end = static_cast<uint32_t>(kStart + 13 + name.size() + values.size());
    PutU32(record, end, big);
    PutU32(record, valueCount, big);
    PutU32(record, static_cast<uint32_t>(values.size()), big);
    record.push_back(static_cast<uint8_t>(name.size()));
    record.insert(record.end(), name.begin(), name.end());
    out.insert(out.end(), record.begin(), record.end());
    out.insert(out.end(), values.begin(), values.end());
    // A null record has the same 13 header bytes as a real one, all zero, with no name and no
    // values.
    out.insert(out.end(), 13, 0);
    return out;
}

// The parsed level of an image read through a growable block (as a field IO
// opened over memory does) or through a read-only view of the caller's bytes.
class Level
{
public:
    // The members are initialised in the order of their declaration, so image has already moved
    // into data when view takes its address. data must not be resized afterwards, since view keeps
    // pointing into it.
    Level(Bytes image, bool big, bool readOnlyView) : data(std::move(image)), view(data.data(), data.size())
    {
        if (readOnlyView)
            file.Attach(&view);
        else
            file.OpenMemory(data.data(), data.size());
        list.reset(new VykFieldList(&file, kStart, true, big, 0));
        // The outcome is kept rather than asserted, because some tests expect a damaged level to
        // be refused.
        parsed = list->ParseBlock();
    }

    // Gives null for an unknown name, so callers that dereference the result directly rely on the
    // level having parsed.
    VykFieldInstance* Get(const char* name)
    {
        VykFieldGroup* group = list->FindGroup(name);
        return group ? group->GetReadInstance() : nullptr;
    }

    // Tells a pointer into the caller's own bytes from one into a buffer of the reader; the end of
    // the range is exclusive.
    bool Holds(const void* pointer) const
    {
        const uint8_t* at = static_cast<const uint8_t*>(pointer);
        return at >= data.data() && at < data.data() + data.size();
    }

    // The order matters: list reads through file, file may read through view, and view points into
    // data. Destruction runs backwards, so each goes before what it depends on.
    Bytes data;
    VykMemoryFile view;
    VykChainedFile file;
    std::unique_ptr<VykFieldList> list;
    bool parsed = false;
};

template <typename T>
bool Aligned(const T* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignof(T) == 0;
}

TEST(VykFieldArray, ReadsArraysAlikeWhereverTheyLieAndHandsThemOutAligned)
{
    // Names of 1 to 8 bytes move the arrays through every alignment; 600
    // doubles make a value list long enough to be aligned in the level
    // buffer, 20 one that is not.
    for (size_t doubles : {size_t{20}, size_t{600}}) {
        std::vector<double> wide(doubles);
        for (size_t i = 0; i < doubles; ++i)
            wide[i] = static_cast<double>(i) * 0.25 - 7.0;
        const std::vector<int16_t> narrow{-3, 1000, 7};
        // The first element lies at 27 + 13 + n + 13 = 53 + n. A name of 3 bytes puts it at 56, a
        // multiple of 8, and the other lengths from 1 to 8 leave it off that boundary.
        for (size_t nameLength = 1; nameLength <= 8; ++nameLength) {
            for (bool big : {false, true}) {
                for (bool compressed : {false, true}) {
                    for (bool readOnlyView : {false, true}) {
                        SCOPED_TRACE(testing::Message() << doubles << " doubles, name " << nameLength
                                                        << (big ? ", big-endian" : "") << (compressed ? ", deflated" : "")
                                                        << (readOnlyView ? ", read-only view" : ", growable block"));
                        Bytes values = ArrayValue(VykValueCode::kDoubleArray, wide, big, compressed);
                        const Bytes second = ArrayValue(VykValueCode::kInt16Array, narrow, big, compressed);
                        values.insert(values.end(), second.begin(), second.end());
                        Level level(Image(std::string(nameLength, 'A'), values, 2, big), big, readOnlyView);
                        ASSERT_TRUE(level.parsed);
                        // The record is named with capitals and asked for in lower case, so the
                        // lookup has to ignore case.
                        VykFieldInstance* instance = level.Get(std::string(nameLength, 'a').c_str());
                        ASSERT_NE(instance, nullptr);
                        // Each array is valid until the next array read.
                        const VykFieldArray<double> first = instance->GetDoubleArray(0, big, level.list.get());
                        ASSERT_EQ(first.count, static_cast<int32_t>(doubles));
                        EXPECT_TRUE(Aligned(first.elements));
                        // The content is compared before the second read, which may reuse the
                        // buffer behind the first array.
                        EXPECT_EQ(std::vector<double>(first.elements, first.elements + first.count), wide);
                        const VykFieldArray<int16_t> next = instance->GetShortArray(1, big, level.list.get());
                        ASSERT_EQ(next.count, 3);
                        EXPECT_TRUE(Aligned(next.elements));
                        EXPECT_EQ(std::vector<int16_t>(next.elements, next.elements + next.count), narrow);
                        // A growable block may move or change: nothing is handed out from it.
                        if (!readOnlyView) {
                            // By now only the address of the first array is used; its elements may
                            // no longer be read.
                            EXPECT_FALSE(level.Holds(first.elements));
                            EXPECT_FALSE(level.Holds(next.elements));
                        }
                    }
                }
            }
        }
    }
}

TEST(VykFieldArray, HandsOutAnAlignedRawArrayOfAReadOnlyViewWithoutCopyingIt)
{
    const std::vector<double> wide{1.5, -2.25, 1e300};
    // Header 27, record header 13, name 3, code and array header 13: the
    // elements lie at offset 56 of a vector's block, aligned for doubles.
    Level level(Image("Ali", ArrayValue(VykValueCode::kDoubleArray, wide, false, false), 1, false), false, true);
    ASSERT_TRUE(level.parsed);
    const VykFieldArray<double> array = level.Get("Ali")->GetDoubleArray(0, false, level.list.get());
    ASSERT_EQ(array.count, 3);
    // Without this, a failure of the next check could not be told from a copy made for the sake of
    // alignment.
    ASSERT_TRUE(Aligned(array.elements));
    EXPECT_TRUE(level.Holds(array.elements));
    EXPECT_EQ(std::vector<double>(array.elements, array.elements + 3), wide);
}

TEST(VykFieldArray, NormalisesBooleansInACopyAndLeavesTheCallersBytesAlone)
{
    for (bool readOnlyView : {false, true}) {
        // Written by hand because 2 and 255 are no values a bool can hold, so ArrayValue could not
        // produce them.
        Bytes values{static_cast<uint8_t>(VykValueCode::kBoolArray)};
        PutU32(values, 4, false);
        values.insert(values.end(), {0, 0, 0, 0});
        PutU32(values, 4, false);
        values.insert(values.end(), {0, 2, 1, 255});
        Level level(Image("B", values, 1, false), false, readOnlyView);
        ASSERT_TRUE(level.parsed);
        // In view mode the reader works on these very bytes, so normalising in place would show up
        // as a difference from this snapshot.
        const Bytes before = level.data;
        const VykFieldArray<bool> array = level.Get("B")->GetBoolArray(0, false, level.list.get());
        ASSERT_EQ(array.count, 4);
        // Looking at raw bytes shows whether 2 and 255 were really turned into 1; as bools they
        // could pass for true without being normalised.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(array.elements);
        EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0, 1, 1, 1}));
        EXPECT_EQ(level.data, before);
    }
}

TEST(VykFieldArray, RefusesDamagedArraysInAReadOnlyViewAsInACopy)
{
    struct Case {
        const char* what;
        uint32_t count;
        uint32_t storedLength;
        size_t dataBytes;
        bool levelParses;
        // A malformed array gives no element pointer; an empty one points at a zero.
        bool malformed;
    };
    // The first case claims 400 bytes where 16 follow, so the values cannot be walked and the
    // level itself fails. In the second the lengths agree and the level parses, but three doubles
    // need 24 bytes and not 16, which comes out when the array is read.
    const Case cases[] = {
        {"stored length past the value list", 2, 400, 16, false, true},
        {"count disagreeing with the stored length", 3, 16, 16, true, true},
        {"no elements", 0, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        for (bool readOnlyView : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (readOnlyView ? ", read-only view" : ""));
            Bytes values{static_cast<uint8_t>(VykValueCode::kDoubleArray)};
            PutU32(values, c.count, false);
            values.insert(values.end(), {0, 0, 0, 0});
            PutU32(values, c.storedLength, false);
            values.insert(values.end(), c.dataBytes, 0x11);
            Level level(Image("D", values, 1, false), false, readOnlyView);
            ASSERT_EQ(level.parsed, c.levelParses);
            if (!c.levelParses)
                continue;
            const VykFieldArray<double> array = level.Get("D")->GetDoubleArray(0, false, level.list.get());
            EXPECT_EQ(array.count, 0);
            if (c.malformed) {
                EXPECT_EQ(array.elements, nullptr);
                continue;
            }
            ASSERT_NE(array.elements, nullptr);
            EXPECT_EQ(*array.elements, 0.0);
        }
    }
}

TEST(VykFieldArray, RefusesALevelThatReachesPastAReadOnlyView)
{
    Bytes image = Image("D", ArrayValue(VykValueCode::kDoubleArray, std::vector<double>{1.0, 2.0}, false, false), 1, false);
    // The two doubles stay whole; the cut takes 5 of the 13 bytes of the closing null record, so
    // the level has no complete end.
    image.resize(image.size() - 5);
    Level level(image, false, true);
    EXPECT_FALSE(level.parsed);
}

// Inflating straight into a block gives what inflating through a sink does.
TEST(VykCompressorInflateInto, AgreesWithInflateThroughASink)
{
    Bytes raw(5000);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>((i * 7) % 13);
    const Bytes stream = Deflate(raw);
    const int32_t whole = static_cast<int32_t>(stream.size());
    struct Case {
        const char* what;
        Bytes input;
        uint64_t capacity;
        int32_t consumed;
        uint64_t produced;
    };
    Bytes trailing = stream;
    trailing.insert(trailing.end(), {1, 2, 3});
    // The last four bytes of a zlib stream are its Adler-32 checksum, so here the data is complete
    // but the end of the stream is not reached.
    Bytes cut(stream.begin(), stream.end() - 4);
    Bytes corrupt = stream;
    // The first byte names the compression method, so inflating fails before it gives any output.
    corrupt[0] ^= 0xff;
    const Case cases[] = {
        {"a block of exactly the size", stream, 5000, whole, 5000},
        {"a larger block", stream, 6000, whole, 5000},
        {"a block one byte short", stream, 4999, -1, 4999},
        {"bytes after the stream's end", trailing, 5000, whole, 5000},
        {"a cut stream", cut, 5000, -1, 0},
        {"a corrupt header", corrupt, 5000, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes direct(static_cast<size_t>(c.capacity), 0xee);
        uint64_t produced = 0;
        VykCompressor compressor;
        const int32_t consumed = compressor.InflateInto(direct.data(), c.capacity, c.input.data(),
                                                        static_cast<int32_t>(c.input.size()), &produced);
        Bytes viaSink(static_cast<size_t>(c.capacity), 0xee);
        VykMemoryCompressionSink sink(viaSink.data(), c.capacity);
        VykCompressor other;
        const int32_t sinkConsumed = other.Inflate(&sink, c.input.data(), static_cast<int32_t>(c.input.size()));
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(sinkConsumed, c.consumed);
        // For refused input only the return value is compared; the produced column of those cases
        // is not checked.
        if (c.consumed < 0)
            continue;
        EXPECT_EQ(produced, c.produced);
        EXPECT_EQ(sink.GetLength(), c.produced);
        EXPECT_EQ(Bytes(direct.begin(), direct.begin() + 5000), raw);
        // The compressor must have closed its stream by itself, as an open one makes the next
        // InflateInto refuse.
        EXPECT_FALSE(compressor.HasInflateStream());
    }
}

TEST(VykCompressorInflateInto, RefusesMissingInputOrBlockAndAStreamAlreadyOpen)
{
    const Bytes stream = Deflate(Bytes(100, 1));
    Bytes out(100);
    // Starts at a non-zero value to show that a refused call resets it.
    uint64_t produced = 7;
    VykCompressor compressor;
    EXPECT_EQ(compressor.InflateInto(nullptr, 100, stream.data(), static_cast<int32_t>(stream.size()), &produced), 0);
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(compressor.InflateInto(out.data(), 100, nullptr, 10, &produced), 0);
    EXPECT_EQ(compressor.InflateInto(out.data(), 100, stream.data(), 0, &produced), 0);
    // Comes last because it leaves a stream open on this compressor. The refusals here return 0,
    // unlike the -1 for a stream that is cut or corrupt.
    ASSERT_NE(compressor.BeginInflate(), nullptr);
    EXPECT_EQ(compressor.InflateInto(out.data(), 100, stream.data(), static_cast<int32_t>(stream.size()), &produced),
              0);
}

} // namespace vyk_field_array_test
