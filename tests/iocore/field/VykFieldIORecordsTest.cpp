/*
 * Writes small files into memory through VykFieldIO, reads them back and compares values, cursor
 * positions and status codes. WriteImage turns a fill callback into bytes and ImageReader opens a
 * private copy of them, so a test can damage an image between the two steps. The first tests cover
 * valid data: scalars, nested blocks, arrays, defaults and times. The later ones cover writer
 * misuse and damaged images, where RecordStart and SetWord patch a record header and Walk then
 * reads whatever still opens. Many tests run once with 4-byte and once with 8-byte header words,
 * since the two layouts put every offset elsewhere.
 */
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldIOCore.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykOldFileTicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vyk_field_io_records_test {

using Bytes = std::vector<uint8_t>;

// A file written in memory: the writer is handed to fill, the image comes back.
Bytes WriteImage(int32_t version, const std::function<void(VykFieldIO&)>& fill, bool compress = false,
                 VykStatus* statusOut = nullptr)
{
    VykStatus status;
    // The wide layout starts at version 7500, so 7400 gives narrow records and 7500, 7600 and 7700
    // give wide ones. status is declared before io because io reports into it and must be
    // destroyed first.
    VykFieldIO io(version >= 7500, &status);
    io.SetVersion7Mode(true);
    io.SetCompressionEnabled(compress);
    io.SetCompressionLevel(1);
    VykHeaderInfo info;
    info.fileVersion = version;
    // EXPECT rather than ASSERT, because a fatal googletest assertion returns without a value and
    // so cannot be used in a function that returns Bytes.
    EXPECT_TRUE(io.CreateMemory(nullptr, 0, nullptr, true, false, &info)) << status.GetErrorString();
    fill(io);
    // Copied before Close, so the caller sees the state fill left behind and nothing that closing
    // might add.
    if (statusOut)
        *statusOut = status;
    void* block = nullptr;
    int64_t size = 0;
    // Close hands the finished block to the caller, who has to release it with VykFree. The bytes
    // are therefore copied into the vector first.
    io.Close(&block, &size);
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    // With a null block the range is empty and the result is an empty image, whatever size says.
    Bytes image(bytes, bytes + (bytes ? size : 0));
    VykFree(block);
    return image;
}

// A reader over a copy of an image; opened at once with its section 0.
class ImageReader
{
public:
    // wide has to match the layout the image was written with; it is not derived from the bytes.
    // The image is copied, so callers may pass a temporary.
    ImageReader(const Bytes& image, bool wide) : data(image), io(wide, &status)
    {
        io.SetVersion7Mode(true);
        // An empty vector may return a null data pointer. One padding byte gives OpenMemory a real
        // address, while the size passed on is still image.size(), that is 0.
        if (data.empty())
            data.push_back(0);
        opened = io.OpenMemory(data.data(), image.size());
    }

    // The order of these members matters: io is given the address of status and opens the bytes in
    // data, so both are constructed before it and destroyed after it.
    Bytes data;
    VykStatus status;
    VykFieldIO io;
    bool opened = false;
};

// Pairs a file version with the record width it implies; wide must equal version >= 7500, the rule
// WriteImage applies.
struct Widths {
    int32_t version;
    bool wide;
};
const Widths kWidths[] = {{7400, false}, {7700, true}};

// The values are picked to expose a wrong width or sign: 250 does not fit a signed byte, 65000 a
// signed 16-bit integer, 4000000000 a signed 32-bit one, and the 64-bit fields hold their extreme
// values. The floating-point values must come back bit for bit, so they are compared with plain
// equality.
TEST(VykFieldIORecords, RoundTripsScalarsAndNestedFieldsInBothRecordWidths)
{
    const uint8_t raw[] = {0, 1, 2, 0xff};
    const double point[3] = {1.0, -2.5, 1e300};
    for (const Widths& w : kWidths) {
        SCOPED_TRACE(w.version);
        const Bytes image = WriteImage(w.version, [&](VykFieldIO& io) {
            io.WriteIntField("Int", -7);
            io.WriteInt8Field("Int8", -3);
            io.WriteUInt8Field("UInt8", 250);
            io.WriteInt16Field("Int16", -300);
            io.WriteUInt16Field("UInt16", 65000);
            io.WriteUInt32Field("UInt32", 4000000000u);
            io.WriteInt64Field("Int64", std::numeric_limits<int64_t>::min());
            io.WriteUInt64Field("UInt64", std::numeric_limits<uint64_t>::max());
            io.WriteFloatField("Float", 1.5f);
            io.WriteDoubleField("Double", 3.25);
            io.WriteCharField("Char", 'x');
            io.WriteBoolField("Bool", true);
            io.WriteRawField("Raw", raw, 4);
            io.WriteDouble3Field("Point", point);
            // The object name becomes the field's first value, while "Mesh" is stored inside the
            // object's block as a field called "Type". The reading half below relies on that block
            // being open already, as does the nested "Inner" field.
            io.BeginWriteObjectField("Model", "Model::Cube", "Mesh");
            io.BeginWriteField("Inner");
            io.WriteInt(1);
            io.WriteString("two");
            io.BeginWriteBlock();
            io.WriteStringField("Deep", "three");
            // The first call closes the block holding "Deep" together with "Inner", the second
            // closes the object's block together with "Model". "After" then lands at the top level
            // again.
            io.EndWriteBlockAndField();
            io.EndWriteBlockAndField();
            io.WriteIntField("After", 4);
            // Binary files carry no comments.
            void* block = nullptr;
            int64_t before = 0;
            int64_t after = 0;
            io.GetMemoryBuffer(&block, &before);
            io.WriteComment("a comment");
            io.GetMemoryBuffer(&block, &after);
            EXPECT_EQ(after, before);
            EXPECT_EQ(io.GetStatus()->GetCode(), 0) << io.GetStatus()->GetErrorString();
        });
        ImageReader in(image, w.wide);
        ASSERT_TRUE(in.opened) << in.status.GetErrorString();
        VykFieldIO& io = in.io;
        EXPECT_EQ(io.ReadIntField("Int"), -7);
        EXPECT_EQ(io.ReadInt8Field("Int8"), -3);
        EXPECT_EQ(io.ReadUInt8Field("UInt8"), 250);
        EXPECT_EQ(io.ReadInt16Field("Int16"), -300);
        EXPECT_EQ(io.ReadUInt16Field("UInt16"), 65000);
        EXPECT_EQ(io.ReadUInt32Field("UInt32"), 4000000000u);
        EXPECT_EQ(io.ReadInt64Field("Int64"), std::numeric_limits<int64_t>::min());
        EXPECT_EQ(io.ReadUInt64Field("UInt64"), std::numeric_limits<uint64_t>::max());
        EXPECT_EQ(io.ReadFloatField("Float"), 1.5f);
        EXPECT_EQ(io.ReadDoubleField("Double"), 3.25);
        EXPECT_EQ(io.ReadCharField("Char"), 'x');
        EXPECT_TRUE(io.ReadBoolField("Bool"));
        int32_t rawSize = 0;
        const void* rawRead = io.ReadRawField("Raw", &rawSize);
        ASSERT_EQ(rawSize, 4);
        EXPECT_EQ(std::memcmp(rawRead, raw, 4), 0);
        double pointRead[3] = {};
        io.ReadDouble3Field("Point", pointRead);
        EXPECT_EQ(std::vector<double>(pointRead, pointRead + 3), std::vector<double>(point, point + 3));

        // Written as "Model" and looked up as "model": field names match without regard to case.
        ASSERT_TRUE(io.BeginReadField("model"));
        EXPECT_STREQ(io.ReadString(), "Model::Cube");
        ASSERT_TRUE(io.FieldHasBlock());
        ASSERT_TRUE(io.BeginReadBlock());
        EXPECT_STREQ(io.ReadStringField("Type"), "Mesh");
        ASSERT_TRUE(io.BeginReadField("Inner"));
        // The nested block is not counted as a value, so the count is 2 for the integer and the
        // string.
        EXPECT_EQ(io.GetValueCount(), 2);
        EXPECT_EQ(io.ReadInt(), 1);
        EXPECT_EQ(io.GetRemainingValueCount(), 1);
        EXPECT_STREQ(io.ReadString(), "two");
        // The block is entered after both values have been read; reading the values does not use
        // up the block.
        ASSERT_TRUE(io.BeginReadBlock());
        EXPECT_STREQ(io.ReadStringField("Deep"), "three");
        EXPECT_TRUE(io.EndReadBlock());
        EXPECT_TRUE(io.EndReadBlock());
        io.EndReadField();
        // Both blocks have been left by now, so a further call has nothing to leave and returns
        // false. The read of "After" shows that this failed call does not disturb the top-level
        // position.
        EXPECT_FALSE(io.EndReadBlock());
        EXPECT_EQ(io.ReadIntField("After"), 4);
        EXPECT_EQ(in.status.GetCode(), 0);
    }
}

// Writes count elements of T into a field and reads them back.
template <typename T, typename Write, typename Read>
void CheckArray(const char* what, Write write, Read read, bool compress, int32_t count, int32_t version, bool wide)
{
    SCOPED_TRACE(testing::Message() << what << " x" << count << (compress ? " compressed" : " raw"));
    // Not a vector: vector<bool> has no element array.
    std::unique_ptr<T[]> values(new T[static_cast<size_t>(count)]);
    for (int32_t i = 0; i < count; ++i) {
        // Numbers run from -1 to 112, so they fit the signed 8-bit type. For i = 1 the result is 7
        // - 1 = 6; for i = 113 it is 0 - 1 = -1, which becomes the largest value of an unsigned
        // type. The sequence repeats every 226 elements, which gives the compressor something to
        // shorten.
        if constexpr (std::is_same_v<T, bool>)
            values[static_cast<size_t>(i)] = i % 3 == 0;
        else
            values[static_cast<size_t>(i)] = static_cast<T>(i * 7 % 113) - static_cast<T>(i % 2);
    }
    // Compressed arrays are checked against the same file written raw.
    size_t sizes[2] = {};
    // Pass 0 writes raw and pass 1 compressed, so sizes[0] is the raw size that sizes[1] is
    // measured against. Without compress there is just pass 0.
    for (int pass = 0; pass < (compress ? 2 : 1); ++pass) {
        const Bytes image = WriteImage(
            version,
            [&](VykFieldIO& io) {
                io.BeginWriteField("A");
                // Default arguments are not available through a member pointer, so the last two
                // parameters are spelled out here, though direct calls elsewhere leave them off.
                std::invoke(write, io, count, values.get(), 1, 0);
                // A value after the array shows that reading the array moves the cursor exactly
                // past it, even when its stored size differs from its element size.
                io.WriteInt(5);
                io.EndWriteField();
                EXPECT_EQ(io.GetStatus()->GetCode(), 0) << io.GetStatus()->GetErrorString();
            },
            pass == 1);
        sizes[pass] = image.size();
        ImageReader in(image, wide);
        // A fatal failure here leaves CheckArray but not the test that called it, so the remaining
        // element types are still checked.
        ASSERT_TRUE(in.opened) << in.status.GetErrorString();
        ASSERT_TRUE(in.io.BeginReadField("A"));
        int32_t got = -1;
        const T* elements = std::invoke(read, in.io, &got);
        ASSERT_EQ(got, count);
        ASSERT_NE(elements, nullptr);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(elements[i], values[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(in.io.ReadInt(), 5);
    }
    if (compress) {
        EXPECT_LT(sizes[1], sizes[0]);
    }
}

TEST(VykFieldIORecords, RoundTripsArraysOfEveryElementTypeRawAndCompressed)
{
    struct Size {
        int32_t count;
        bool compress;
    };
    // Five elements stay raw; 2048 are at least 1024 bytes for every type.
    const Size sizes[] = {{5, false}, {2048, true}};
    for (const Widths& w : kWidths) {
        SCOPED_TRACE(w.version);
        for (const Size& s : sizes) {
            using IO = VykFieldIO;
            // ReadCharArray has a different element type, so a lambda reinterprets its result to
            // compare the elements as signed 8-bit numbers.
            CheckArray<int8_t>("int8", &IO::WriteCharArray,
                               [](IO& io, int32_t* n) { return reinterpret_cast<const int8_t*>(io.ReadCharArray(n)); },
                               s.compress, s.count, w.version, w.wide);
            CheckArray<uint8_t>("uint8", &IO::WriteUInt8Array, &IO::ReadUInt8Array, s.compress, s.count, w.version,
                                w.wide);
            CheckArray<bool>("bool", &IO::WriteBoolArray, &IO::ReadBoolArray, s.compress, s.count, w.version, w.wide);
            CheckArray<int16_t>("int16", &IO::WriteInt16Array, &IO::ReadInt16Array, s.compress, s.count, w.version,
                                w.wide);
            CheckArray<uint16_t>("uint16", &IO::WriteUInt16Array, &IO::ReadUInt16Array, s.compress, s.count,
                                 w.version, w.wide);
            CheckArray<int32_t>("int32", &IO::WriteIntArray, &IO::ReadIntArray, s.compress, s.count, w.version,
                                w.wide);
            CheckArray<uint32_t>("uint32", &IO::WriteUInt32Array, &IO::ReadUInt32Array, s.compress, s.count,
                                 w.version, w.wide);
            CheckArray<int64_t>("int64", &IO::WriteInt64Array, &IO::ReadInt64Array, s.compress, s.count, w.version,
                                w.wide);
            CheckArray<uint64_t>("uint64", &IO::WriteUInt64Array, &IO::ReadUInt64Array, s.compress, s.count,
                                 w.version, w.wide);
            CheckArray<float>("float", &IO::WriteFloatArray, &IO::ReadFloatArray, s.compress, s.count, w.version,
                              w.wide);
            CheckArray<double>("double", &IO::WriteDoubleArray, &IO::ReadDoubleArray, s.compress, s.count, w.version,
                               w.wide);
        }
    }
}

TEST(VykFieldIORecords, NamedReadersWalkInstancesThenFallBackToDefaults)
{
    const Bytes image = WriteImage(7700, [](VykFieldIO& io) {
        io.WriteStringField("Model", "one");
        io.WriteStringField("Model", "two");
        io.WriteStringField("Model", "three");
        io.BeginWriteField("Empty");
        io.EndWriteField();
    });
    ImageReader in(image, true);
    ASSERT_TRUE(in.opened);
    VykFieldIO& io = in.io;
    // The three "Model" fields form one group under a name that ignores case. Each named read
    // below takes the next instance in file order, and the fourth finds none left and returns the
    // default.
    EXPECT_EQ(io.GetFieldInstanceCount("MODEL"), 3);
    EXPECT_STREQ(io.ReadStringField("Model", "none"), "one");
    EXPECT_STREQ(io.ReadStringField("Model", "none"), "two");
    EXPECT_STREQ(io.ReadStringField("model", "none"), "three");
    EXPECT_STREQ(io.ReadStringField("Model", "none"), "none");
    // Access by instance is zero-based and does not depend on the walk above, which has already
    // run out: 1 gives "two", and 3 is one past the last.
    ASSERT_TRUE(io.BeginReadFieldInstance("Model", 1));
    EXPECT_STREQ(io.ReadString(), "two");
    EXPECT_FALSE(io.BeginReadFieldInstance("Model", 3));
    // Present without a value: the empty result, not the default.
    EXPECT_EQ(io.ReadIntField("Empty", 5), 0);
    EXPECT_EQ(io.ReadIntField("Absent", 5), 5);
    float kept[3] = {9, 9, 9};
    // A null default leaves the caller's array as it was, so the nines must survive.
    io.ReadFloat3Field("Absent", kept, nullptr);
    EXPECT_EQ(kept[0], 9.0f);
    const double defaults[4] = {1, 2, 3, 4};
    double four[4] = {};
    io.ReadDouble4Field("Absent", four, defaults);
    EXPECT_EQ(std::vector<double>(four, four + 4), std::vector<double>(defaults, defaults + 4));
    // Starts at a non-zero value so that the check proves the reader itself sets the size to 0 for
    // an absent field.
    int32_t size = 7;
    EXPECT_EQ(io.ReadRawField("Absent", &size), nullptr);
    EXPECT_EQ(size, 0);
    // Reading past the values gives empty results.
    ASSERT_TRUE(io.BeginReadFieldInstance("Empty", 0));
    EXPECT_EQ(io.ReadDouble(), 0.0);
    EXPECT_STREQ(io.ReadString(), "");
    // 'S' is also the answer when no value is left, so the type code alone does not prove that
    // there is something to read. GetRemainingValueCount does.
    EXPECT_EQ(io.GetNextValueType(), 'S');
}

TEST(VykFieldIORecords, ArrayReadersAcceptOnlyTheirOwnCodeAndKeepTheCursorOtherwise)
{
    const double values[2] = {1.5, 2.5};
    const Bytes image = WriteImage(7700, [&](VykFieldIO& io) {
        io.BeginWriteField("A");
        io.WriteDoubleArray(2, values);
        io.WriteInt(3);
        io.EndWriteField();
    });
    ImageReader in(image, true);
    ASSERT_TRUE(in.opened);
    VykFieldIO& io = in.io;
    ASSERT_TRUE(io.BeginReadField("A"));
    EXPECT_EQ(io.GetNextValueType(), 'd');
    int32_t count = -1;
    // A reader of the wrong type reports a count of 0 but still returns a pointer to a zero
    // element, so a caller that looks at the first element without checking the count gets 0.
    const int32_t* wrong = io.ReadIntArray(&count);
    EXPECT_EQ(count, 0);
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(*wrong, 0);
    // An array counts as one value, so the array and the integer make 2. The refused read has used
    // up neither, and ReadDoubleArray can still take the array.
    EXPECT_EQ(io.GetRemainingValueCount(), 2);
    const double* read = io.ReadDoubleArray(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(read[1], 2.5);
    EXPECT_EQ(io.ReadInt(), 3);
}

TEST(VykFieldIORecords, StoresTimesAsTheSectionVersionAsks)
{
    // stored is the raw integer expected in the file for a time of one second, which is 141120000
    // ticks in memory.
    struct Case {
        int32_t version;
        int64_t stored;
    };
    // Version 7500 files use the older tick rate while the time-code
    // definition is 127; 7600 files never do.
    const Case cases[] = {{7500, kVykOldFileTicksPerSecond}, {7600, 141120000}};
    VykSetTimeCodeDefinition(127);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Bytes image = WriteImage(c.version, [](VykFieldIO& io) {
            io.WriteTimeField("T", VykTime(141120000));
            io.WriteDoubleField("Seconds", 1.5);
        });
        ImageReader in(image, true);
        ASSERT_TRUE(in.opened) << in.status.GetErrorString();
        ASSERT_TRUE(in.io.BeginReadField("T"));
        EXPECT_EQ(in.io.GetNextValueType(), 'L');
        // Reading as a plain integer skips the tick conversion and shows what the file holds.
        // ReadTimeField further down converts it back, giving 141120000 for both versions.
        EXPECT_EQ(in.io.ReadInt64(), c.stored);
        in.io.EndReadField();
        // The only instance of "T" was used up by the raw read, so the default of -1 comes back.
        // RewindFields makes the instance available to the next named read.
        EXPECT_EQ(in.io.ReadTimeField("T", VykTime(-1)).Get(), -1);
        in.io.RewindFields();
        EXPECT_EQ(in.io.ReadTimeField("T").Get(), 141120000);
        // A field holding a double is taken as seconds: 1.5 * 141120000 = 211680000 ticks.
        EXPECT_EQ(in.io.ReadTimeField("Seconds").Get(), 211680000);
    }
}

TEST(VykFieldIORecords, WritingStopsAtTheFirstError)
{
    // act performs the misuse on a fresh writer; code and message are what the status must hold
    // afterwards, even once more writes have been tried.
    struct Case {
        const char* what;
        void (*act)(VykFieldIO&);
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"value without a field", [](VykFieldIO& io) { io.WriteInt(1); }, 3, "Write field error : Field not opened"},
        {"block without a field", [](VykFieldIO& io) { io.BeginWriteBlock(); }, 3,
         "Write field error : Field not opened"},
        {"null text", [](VykFieldIO& io) { io.WriteStringField("S", nullptr); }, 3, "Write field error : NULL value"},
        {"field while one is open",
         [](VykFieldIO& io) {
             io.BeginWriteField("A");
             io.BeginWriteField("B");
         },
         1, "Begin Field error: last field not closed"},
        {"null floats", [](VykFieldIO& io) { io.WriteFloatsField("F", nullptr, 2); }, 3,
         "Write field error : NULL value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykStatus status;
        WriteImage(7700, [&](VykFieldIO& io) {
            c.act(io);
            EXPECT_EQ(io.GetStatus()->GetCode(), c.code);
            void* block = nullptr;
            int64_t before = 0;
            io.GetMemoryBuffer(&block, &before);
            // Neither call may add bytes after the error. The status is compared again once fill
            // has returned, so a later failure must not replace the first code or message either.
            io.WriteIntField("After", 1);
            io.WriteIntArray(1, &c.code);
            int64_t after = 0;
            io.GetMemoryBuffer(&block, &after);
            EXPECT_EQ(after, before);
        }, false, &status);
        EXPECT_EQ(status.GetCode(), c.code);
        EXPECT_STREQ(status.GetErrorString(), c.message);
    }
}

// Every read of every field, value and block, as every type; a corrupt file
// must only ever give empty results.
void Walk(VykFieldIO& io, int depth)
{
    for (int32_t g = 0; g < io.GetFieldCount(); ++g) {
        const int32_t instances = io.GetFieldInstanceCount(io.GetFieldName(g));
        for (int32_t i = 0; i < instances; ++i) {
            // Reading uses up the values, so the field is opened again for each of the eight kinds
            // of read.
            for (int kind = 0; kind < 8; ++kind) {
                if (!io.BeginReadFieldAt(g, i))
                    break;
                int32_t count = 0;
                int32_t size = 0;
                // The count is taken once, so the loop ends even if a read does not move the
                // cursor. A kind that takes several values per turn just runs past the end, where
                // reads give empty results.
                for (int32_t v = io.GetValueCount(); v > 0; --v) {
                    switch (kind) {
                    case 0: io.ReadString(); break;
                    case 1: io.ReadDouble(); break;
                    case 2: io.ReadInt64(); break;
                    case 3: io.ReadRaw(&size); break;
                    case 4: io.ReadTime(); break;
                    case 5: io.ReadFloat(); break;
                    case 6:
                        // An array reader whose type does not match leaves the cursor in place, so
                        // these can be tried one after another on the same value.
                        io.ReadDoubleArray(&count);
                        io.ReadBoolArray(&count);
                        io.ReadInt16Array(&count);
                        io.ReadIntArray(&count);
                        io.ReadCharArray(&count);
                        io.ReadInt64Array(&count);
                        io.ReadFloatArray(&count);
                        io.ReadChar();
                        break;
                    default: io.ReadUInt16(); break;
                    }
                }
            }
            // The field is opened once more because the reads above have moved on from it. The
            // depth limit bounds the recursion on damaged files. Only a block that was really
            // entered is left again; otherwise the loops would carry on with the fields of the
            // wrong level.
            if (depth < 8 && io.BeginReadFieldAt(g, i) && io.BeginReadBlock()) {
                Walk(io, depth + 1);
                io.EndReadBlock();
            }
        }
    }
}

Bytes SampleImage(int32_t version)
{
    // 300 integers are 1200 bytes and all zero, so the image holds a large compressible array
    // beside a small one of four doubles, 32 bytes.
    const int32_t ints[300] = {};
    const double doubles[4] = {1, 2, 3, 4};
    return WriteImage(
        version,
        [&](VykFieldIO& io) {
            io.WriteIntField("Big", 1);
            io.BeginWriteObjectField("Model", "Model::Cube", "Mesh");
            io.BeginWriteField("Vertices");
            io.WriteDoubleArray(4, doubles);
            io.WriteIntArray(300, ints);
            io.EndWriteField();
            io.BeginWriteField("Inner");
            io.WriteString("x");
            io.BeginWriteBlock();
            io.WriteIntField("Deep", 2);
            io.EndWriteBlockAndField();
            io.EndWriteBlockAndField();
        },
        true);
}

// Where the record named name starts: its name-length byte and name follow
// the three header words.
size_t RecordStart(const Bytes& image, const std::string& name, bool wide)
{
    // Searching for the length byte together with the name avoids stopping at the same letters
    // inside longer text. "Model" is sought as the byte 5 and then its letters, and so does not
    // match at the start of the value "Model::Cube". The first match in the image is used.
    Bytes pattern{static_cast<uint8_t>(name.size())};
    pattern.insert(pattern.end(), name.begin(), name.end());
    const auto at = std::search(image.begin(), image.end(), pattern.begin(), pattern.end());
    EXPECT_NE(at, image.end()) << name;
    // The result is the position of the end offset, followed by the value count and the value-list
    // length. The step back is 24 bytes for wide records and 12 for narrow ones.
    return static_cast<size_t>(at - image.begin()) - 3 * (wide ? 8 : 4);
}

void SetWord(Bytes& image, size_t at, uint64_t value, bool wide)
{
    // The lowest byte goes first: 0x7fffffff is stored as ff ff ff 7f, followed by four zero bytes
    // in a wide record. A narrow word keeps just the low 32 bits.
    for (size_t i = 0; i < (wide ? 8u : 4u); ++i)
        image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(VykFieldIORecords, EntersOnlyBlocksThatParseAndReportsTheOthers)
{
    for (const Widths& w : kWidths) {
        SCOPED_TRACE(w.version);
        Bytes image = SampleImage(w.version);
        {
            ImageReader in(image, w.wide);
            ASSERT_TRUE(in.opened) << in.status.GetErrorString();
            ASSERT_TRUE(in.io.BeginReadField("Big"));
            EXPECT_FALSE(in.io.FieldHasBlock());
            // A field without a block is an ordinary case: the call returns false and the status
            // stays at 0, unlike the damaged block below.
            EXPECT_FALSE(in.io.BeginReadBlock());
            EXPECT_EQ(in.status.GetCode(), 0);
        }
        // A nested record whose end offset points back into its own header.
        const size_t inner = RecordStart(image, "Inner", w.wide);
        // Offsets count from the start of the image. The header is 12 or 24 bytes long, so inner +
        // 3 falls inside it in both layouts.
        SetWord(image, inner, inner + 3, w.wide);
        ImageReader in(image, w.wide);
        // Opening succeeds because the damage lies inside the block of "Model", which is not
        // parsed until BeginReadBlock is called.
        ASSERT_TRUE(in.opened) << in.status.GetErrorString();
        const int32_t fields = in.io.GetFieldCount();
        ASSERT_TRUE(in.io.BeginReadField("Model"));
        EXPECT_FALSE(in.io.BeginReadBlock());
        EXPECT_EQ(in.status.GetCode(), 7);
        // rfind with position 0 matches at the very start or not at all, so this tests the
        // beginning of the message and leaves the rest open.
        EXPECT_EQ(std::string(in.status.GetErrorString()).rfind("File is corrupted", 0), 0u);
        // A refused block must leave the reader at the level it was on: the field count is
        // unchanged and there is no block to leave.
        EXPECT_EQ(in.io.GetFieldCount(), fields);
        EXPECT_FALSE(in.io.EndReadBlock());
    }
}

TEST(VykFieldIORecords, RefusesTruncatedFlippedAndOversizedFilesWithoutOverreading)
{
    for (const Widths& w : kWidths) {
        SCOPED_TRACE(w.version);
        const Bytes image = SampleImage(w.version);
        int64_t contentStart = 0;
        {
            ImageReader in(image, w.wide);
            ASSERT_TRUE(in.opened);
            contentStart = in.io.GetCore()->sectionStarts[0];
            // Walk reads values as types they do not have. On an intact image this must not raise
            // an error, so the status is still 0 afterwards.
            Walk(in.io, 0);
            EXPECT_EQ(in.status.GetCode(), 0);
        }
        // Counts and lengths far beyond the bytes there.
        struct Case {
            // word selects the header word to overwrite, counted from the record start: 0 is the
            // end offset, 1 the value count and 2 the value-list length.
            const char* what;
            size_t word;
            uint64_t value;
        };
        const Case cases[] = {
            {"value count", 1, 0x7fffffffu},
            {"value-list length", 2, 0x7ffffff0u},
            {"end offset", 0, 0xfffffff0u},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Bytes bad = image;
            SetWord(bad, RecordStart(bad, "Big", w.wide) + c.word * (w.wide ? 8 : 4), c.value, w.wide);
            ImageReader in(bad, w.wide);
            EXPECT_FALSE(in.opened);
            EXPECT_EQ(in.status.GetCode(), 7);
        }
        // A flipped bit in a top-level end offset.
        for (int bit : {0, 2, 12, 30}) {
            Bytes bad = image;
            // The bit number is split into a byte and a mask: bit 12 is byte 1 with mask 0x10, bit
            // 30 is byte 3 with mask 0x40. All four bits lie in the first four bytes, so they hit
            // the end offset in both widths.
            bad[RecordStart(bad, "Model", w.wide) + static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(1u << (bit % 8));
            ImageReader in(bad, w.wide);
            EXPECT_FALSE(in.opened) << bit;
            EXPECT_EQ(in.status.GetCode(), 7) << bit;
        }
        // Cut anywhere inside the records: the footer is 161 to 176 bytes.
        for (size_t size = static_cast<size_t>(contentStart) + 1; size + 176 < image.size(); ++size) {
            ImageReader in(Bytes(image.begin(), image.begin() + static_cast<ptrdiff_t>(size)), w.wide);
            EXPECT_FALSE(in.opened) << size;
            EXPECT_EQ(in.status.GetCode(), 7) << size;
        }
        // Any cut, and any flipped bit, is read without a fault.
        for (size_t size = 0; size < image.size(); ++size) {
            // These cuts include size 0 and cuts within the footer, where opening may succeed. No
            // result is demanded, just that opening and walking return.
            ImageReader in(Bytes(image.begin(), image.begin() + static_cast<ptrdiff_t>(size)), w.wide);
            if (in.opened)
                Walk(in.io, 0);
        }
        for (size_t at = 0; at < image.size(); ++at) {
            // Three bits in each byte of the whole image, header and footer included, at the low
            // end, middle and top of the byte.
            for (int bit : {0, 3, 7}) {
                Bytes flipped = image;
                flipped[at] ^= static_cast<uint8_t>(1u << bit);
                ImageReader in(flipped, w.wide);
                if (in.opened)
                    Walk(in.io, 0);
                const int code = in.status.GetCode();
                // Damage may go unnoticed, for example in a stored number, so 0 is accepted along
                // with the listed error codes. The status is checked whether or not the file
                // opened.
                EXPECT_TRUE(code == 0 || code == 1 || code == 6 || code == 7) << at << ":" << bit << " " << code;
            }
        }
    }
}

} // namespace vyk_field_io_records_test
