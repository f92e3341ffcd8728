/*
 * Builds small binary field files byte by byte and checks how VykFieldList parses them and how
 * VykFieldInstance reads their values. Helpers such as Int32, Text and Array make the coded value
 * bytes, Rec describes a record, and Emit and Image lay records out with absolute end offsets.
 * Level opens a copy of an image, parses its top level and keeps the outcome in parsed, so a test
 * can expect success or refusal. Nested levels are parsed separately, through OpenChildList and
 * ParseBlock. LargestAllocation swaps the malloc hook to bound what malformed input can make the
 * reader allocate.
 */
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vyk_field_list_test {

using Bytes = std::vector<uint8_t>;

// One record of a hand-built level: its name, value bytes and count, and
// nested records when it has a block.
struct Rec {
    Rec(std::string n, Bytes v, uint32_t c, std::vector<Rec> kids = {}, bool b = false)
        : name(std::move(n)), values(std::move(v)), count(c), children(std::move(kids)), block(b)
    {
    }
    std::string name;
    Bytes values;
    // Written to the file as it stands and not derived from values, so the caller keeps the two in
    // step: Join({Int32(1), Int32(2)}) goes with a count of 2.
    uint32_t count = 0;
    std::vector<Rec> children;
    // Emit looks at this flag and not at children: a block without children still gets a nested
    // level, made of the null record alone.
    bool block = false;
};

// Shifting the value instead of copying its memory makes the result independent of the host:
// 0x01020304 becomes 01 02 03 04 when big is set and 04 03 02 01 otherwise.
void PutU32(Bytes& out, uint32_t value, bool big)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * (big ? 3 - i : i))));
}

// Overwrites four bytes that must already exist, since at is not checked against the size of out.
void SetU32(Bytes& out, size_t at, uint32_t value, bool big)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (big ? 3 - i : i)));
}

// A level of 32-bit records, ended by a null record.
void Emit(Bytes& out, const std::vector<Rec>& level, bool big)
{
    for (const Rec& r : level) {
        // End offsets count from the start of the whole image, so nested levels go into this same
        // buffer and out must already hold the file header.
        const size_t start = out.size();
        // Holds the place of the end offset, value count and value list length. They are patched
        // below because the end is known only once the values and the nested level are written.
        out.insert(out.end(), 12, 0);
        // The length takes a single byte, so a name can have at most 255 characters.
        out.push_back(static_cast<uint8_t>(r.name.size()));
        out.insert(out.end(), r.name.begin(), r.name.end());
        out.insert(out.end(), r.values.begin(), r.values.end());
        if (r.block)
            Emit(out, r.children, big);
        // A record "A" with one Int32, starting at 27, takes 12 + 1 + 1 + 5 = 19 bytes and so ends
        // at 46. For a block the end also takes in the null record of the nested level.
        SetU32(out, start, static_cast<uint32_t>(out.size()), big);
        SetU32(out, start + 4, r.count, big);
        SetU32(out, start + 8, static_cast<uint32_t>(r.values.size()), big);
    }
    // The null record is a 12-byte header of zeros and a zero name length.
    out.insert(out.end(), 13, 0);
}

// A file image: 27 header bytes, then the level.
Bytes Image(const std::vector<Rec>& level, bool big = false)
{
    Bytes out(27, 0);
    Emit(out, level, big);
    return out;
}

// Copies the payload from host memory, so on a little-endian host big reverses it to most
// significant byte first, and without big it stays least significant first.
Bytes Value(char code, const void* payload, size_t size, bool big = false)
{
    Bytes out{static_cast<uint8_t>(code)};
    const uint8_t* bytes = static_cast<const uint8_t*>(payload);
    for (size_t i = 0; i < size; ++i)
        out.push_back(bytes[big ? size - 1 - i : i]);
    return out;
}

Bytes Int32(int32_t v, bool big = false)
{
    return Value('I', &v, 4, big);
}

Bytes Double(double v)
{
    return Value('D', &v, 8);
}

Bytes Float(float v)
{
    return Value('F', &v, 4);
}

// The stored length counts the payload and no terminator is added, so a text may hold zero bytes.
Bytes Text(const Bytes& payload)
{
    Bytes out{'S'};
    PutU32(out, static_cast<uint32_t>(payload.size()), false);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Count, encoding and data are written as given, unchecked against each other, which lets a test
// build an array whose header contradicts its bytes. After the code come 12 header bytes: the
// count, the encoding padded to four bytes, and the data length.
Bytes Array(char code, uint32_t count, uint8_t encoding, const Bytes& data)
{
    Bytes out{static_cast<uint8_t>(code)};
    PutU32(out, count, false);
    out.insert(out.end(), {encoding, 0, 0, 0});
    PutU32(out, static_cast<uint32_t>(data.size()), false);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Deflate(const Bytes& raw)
{
    // compressBound gives the worst case. compress2 then replaces size with the true length, and
    // the resize cuts off the tail, which would otherwise pass as part of the stream.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 1);
    out.resize(size);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Records the largest block asked of the allocation hooks while it lives.
class LargestAllocation
{
public:
    // The previous handler is saved before Track replaces it, and the destructor puts it back. Two
    // objects should not overlap: they share sLargest, and making the second resets it.
    LargestAllocation() : mPrevious(VykGetMallocHandler())
    {
        sLargest = 0;
        VykSetMallocHandler(&Track);
    }
    ~LargestAllocation() { VykSetMallocHandler(mPrevious); }
    size_t Get() const { return sLargest; }

private:
    static void* Track(size_t size)
    {
        sLargest = std::max(sLargest, size);
        // Forwards to the default handler and not to mPrevious, so a handler installed earlier
        // does not see the blocks asked for meanwhile.
        return VykGetDefaultMallocHandler()(size);
    }

    // Static because the hook is a plain function that receives only a size and so cannot reach an
    // object.
    static inline size_t sLargest = 0;
    VykMallocHandler mPrevious;
};

// A parsed top level over a copy of the image.
class Level
{
public:
    explicit Level(const Bytes& image, bool big = false) : data(image)
    {
        // An empty vector may return a null data pointer, so an empty image is opened at the
        // address of a real byte with a size of 0.
        file.OpenMemory(data.empty() ? &empty : data.data(), data.size());
        // 27 is the length of the header that Image puts before the first record.
        list.reset(new VykFieldList(&file, 27, true, big, 0));
        parsed = list->ParseBlock();
    }

    VykFieldInstance* Get(const char* name)
    {
        VykFieldGroup* group = list->FindGroup(name);
        return group ? group->GetReadInstance() : nullptr;
    }

    // Declaration order matters: members are destroyed from last to first, so the list goes before
    // the file it points to, and the file before the bytes it was opened on.
    Bytes data;
    uint8_t empty = 0;
    VykChainedFile file;
    std::unique_ptr<VykFieldList> list;
    bool parsed = false;
};

TEST(VykFieldList, GroupsNamesWithoutRegardToCaseAndKeepsInstancesInFileOrder)
{
    Level level(Image({{"Version", Int32(1), 1},
                       {"version", Int32(2), 1},
                       {"Count", Int32(3), 1},
                       {"VERSION", Int32(4), 1}}));
    ASSERT_TRUE(level.parsed);
    ASSERT_EQ(level.list->GetFieldCount(), 2);
    // Groups are indexed by sorted name, so Count comes first although Version leads the file.
    EXPECT_STREQ(level.list->GetFieldName(0), "Count");
    VykFieldGroup* version = level.list->GetGroupAt(1);
    ASSERT_EQ(version->GetInstanceCount(), 3);
    // The instances hold 1, 2 and 4, because the 3 stored between them belongs to Count; hence the
    // special case for the last one.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(version->GetInstance(static_cast<int32_t>(i))->GetInt(0, false), i == 2 ? 4u : i + 1) << i;
    EXPECT_EQ(version->GetInstance(3), nullptr);
    EXPECT_EQ(version->GetInstance(-1), nullptr);
    EXPECT_EQ(level.list->GetGroupAt(0)->GetInstanceCount(), 1);
    EXPECT_EQ(level.list->GetFieldName(2), nullptr);
    EXPECT_EQ(level.list->FindGroup("COUNT"), level.list->GetGroupAt(0));
}

// A name looked up in any case finds its group, and the group's index where
// the fields stand sorted by name, alike in a level of a few short names, in
// one that also holds a name too long to be kept with them, and in one of
// many names; whether or not the fields were first asked for by index.
TEST(VykFieldList, FindsGroupsByNameAlikeInLevelsOfEveryShape)
{
    std::vector<std::string> many;
    // Stored from Field39 down to Field0, so file order differs from sorted order, in which
    // Field10 comes before Field2.
    for (int i = 0; i < 40; ++i)
        many.push_back("Field" + std::to_string(39 - i));
    const struct {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {
        {"few", {"Version", "Shading", "Culling", "PostTargetRotation", "PreRotation"}},
        {"long name", {"Version", std::string(120, 'L'), "Culling"}},
        {"many", many},
    };
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower(c)); });
        return text;
    };
    for (const auto& c : cases) {
        for (const bool byIndexFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byIndexFirst ? ", by index first" : ""));
            std::vector<Rec> records;
            // Each value is the position of its name, so reading it back proves that a lookup
            // found the right record and not just some group.
            for (size_t i = 0; i < c.names.size(); ++i)
                records.push_back({c.names[i], Int32(static_cast<int32_t>(i)), 1});
            Level level(Image(records));
            ASSERT_TRUE(level.parsed);
            ASSERT_EQ(level.list->GetFieldCount(), static_cast<int32_t>(c.names.size()));
            if (byIndexFirst) {
                EXPECT_NE(level.list->GetFieldName(0), nullptr);
            }
            // Asked for last first, in other cases than stored.
            for (size_t n = c.names.size(); n-- > 0;) {
                const std::string& name = c.names[n];
                VykFieldGroup* group = level.list->FindGroup(lower(name).c_str());
                ASSERT_NE(group, nullptr) << name;
                EXPECT_EQ(group->GetReadInstance()->GetInt(0, false), n);
                int32_t index = -1;
                EXPECT_EQ(level.list->FindGroup(name.c_str(), &index), group);
                EXPECT_EQ(level.list->GetGroupAt(index), group);
                EXPECT_EQ(level.list->GetFieldName(index), name);
            }
            for (int32_t i = 1; i < level.list->GetFieldCount(); ++i)
                EXPECT_LT(lower(level.list->GetFieldName(i - 1)), lower(level.list->GetFieldName(i)));
            // A prefix and an extension of "Version" would be found by a lookup that compared only
            // part of a name.
            for (const char* absent : {"Versio", "Versions", "", "Absent"}) {
                // Starts at 0, a valid index, so the -1 expected below must have been written by
                // the failed lookup.
                int32_t index = 0;
                EXPECT_EQ(level.list->FindGroup(absent), nullptr) << absent;
                EXPECT_EQ(level.list->FindGroup(absent, &index), nullptr) << absent;
                EXPECT_EQ(index, -1);
            }
        }
    }
}

TEST(VykFieldList, ReadsValuesByPositionWithConversions)
{
    // The seven payloads differ in size, so finding a value by position means stepping over the
    // ones before it by their codes.
    const Bytes values = Join({Double(1e-300), Double(1e-310), Float(2.5f), Text({'C', 'u', 'b', 'e', 0, 1, 'M', 'o',
                                                                                  'd', 'e', 'l'}),
                               Value('Z', "\xfe", 1), Value('Y', "\x34\x12", 2), Int32(-5)});
    Level level(Image({{"V", values, 7}}));
    ASSERT_TRUE(level.parsed);
    VykFieldInstance* v = level.Get("V");
    ASSERT_EQ(v->GetValueCount(), 7);
    // 1e-300 is far below the smallest float, so the float read gives 0 while the double read
    // keeps the value.
    EXPECT_EQ(v->GetFloat(0, false), 0.0f);
    EXPECT_EQ(v->GetDouble(0, false), 1e-300);
    // 1e-310 is below the smallest normal double, about 2.2e-308, and such a subnormal value reads
    // as 0.
    EXPECT_EQ(v->GetDouble(1, false), 0.0);
    EXPECT_EQ(v->GetDouble(2, false), 2.5);
    // The stored text is Cube, the bytes 0 and 1, then Model; the reader swaps the two parts and
    // joins them with a double colon.
    EXPECT_STREQ(v->GetString(3, false), "Model::Cube");
    EXPECT_EQ(v->GetByte(4, false), 0xfe);
    EXPECT_EQ(v->GetShort(5, false), 0x1234);
    EXPECT_EQ(static_cast<int32_t>(v->GetInt(6, false)), -5);
    EXPECT_EQ(v->GetValueType(6), 'I');
    // A reader wider than the value never reads past the list.
    EXPECT_EQ(v->GetInt64(6, false), 0);
    EXPECT_EQ(v->GetString(2, false), std::string());
    // Past the last value: empty results, arrays with a non-null pointer.
    EXPECT_EQ(v->GetInt(7, false), 0u);
    EXPECT_STREQ(v->GetString(9, false), "");
    // A position past the list reports the code 'S', so the code alone does not tell a stored text
    // from no value.
    EXPECT_EQ(v->GetValueType(7), 'S');
    const VykFieldArray<int32_t> none = v->GetIntArray(8, false, level.list.get());
    EXPECT_EQ(none.count, 0);
    EXPECT_NE(none.elements, nullptr);
}

TEST(VykFieldList, ReadsFilesWhoseNumbersAreStoredMostSignificantByteFirst)
{
    // Spelled out as bytes, since Array writes its count and length words least significant byte
    // first.
    const Bytes ints = {0, 0, 0, 1, 0, 0, 0, 2};
    // The array's count and length words are big-endian too; its encoding
    // is the first byte of its word.
    const Bytes stored = Join({{'i', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 8}, ints});
    // The byte order is given when the image is built, when it is parsed and again on each read,
    // and all of these have to agree.
    Level big(Image({{"N", Join({Int32(0x01020304, true), stored}), 2}}, true), true);
    ASSERT_TRUE(big.parsed);
    VykFieldInstance* n = big.Get("N");
    EXPECT_EQ(n->GetInt(0, true), 0x01020304u);
    const VykFieldArray<int32_t> array = n->GetIntArray(1, true, big.list.get());
    ASSERT_EQ(array.count, 2);
    EXPECT_EQ(array.elements[0], 1);
    EXPECT_EQ(array.elements[1], 2);
}

TEST(VykFieldList, RefusesLevelsWhoseOffsetsOrCountsDisagreeWithTheBytes)
{
    // A takes bytes 27 to 45 and B bytes 46 to 101, with its nested level starting at 70. The
    // closing null record brings the image to 115 bytes.
    const std::vector<Rec> good = {{"A", Int32(7), 1}, {"B", Join({Int32(1), Int32(2)}), 2, {{"C", Int32(3), 1}}, true}};
    const Bytes image = Image(good);
    // If the untouched image did not parse, the refusals below would prove nothing about the
    // changed field.
    ASSERT_TRUE(Level(image).parsed);
    const size_t a = 27;
    // A adds 13 bytes of header and name length, 1 of name and 5 of value, so B starts at 46.
    // Within a record the value count is at +4, the list length at +8 and the first value code at
    // +14; B's second code is at +19.
    const size_t b = 27 + 13 + 1 + 5;
    struct Case {
        const char* what;
        size_t at;
        int width;
        uint32_t value;
    };
    // A list length of 6 would end at 47 while A ends at 46. An 'S' at b + 19 takes the next four
    // bytes as a length of 2 with nothing left in the list, and an 'i' there needs 12 header bytes
    // where 4 remain.
    const Case cases[] = {
        {"end offset pointing back", a, 4, 20},
        {"end offset inside its own header", a, 4, 30},
        {"end offset at the file size", a, 4, static_cast<uint32_t>(image.size())},
        {"end offset far past the file", a, 4, 0x7fffffff},
        {"second end offset below the first", b, 4, 40},
        {"value count above what the list holds", a + 4, 4, 3},
        {"value count in the billions", a + 4, 4, 0xfffffff0u},
        {"value list longer than the record", a + 8, 4, 6},
        {"value list length in the billions", a + 8, 4, 0xfffffff0u},
        {"unknown value code", a + 14, 1, 'Q'},
        {"string length beyond the list", b + 19, 1, 'S'},
        {"array length beyond the list", b + 19, 1, 'i'},
        {"child end beyond its parent record", b + 24, 4, static_cast<uint32_t>(image.size() - 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = image;
        if (c.width == 1)
            bad[c.at] = static_cast<uint8_t>(c.value);
        else
            SetU32(bad, c.at, c.value, false);
        // Made before the Level so that the blocks asked for while parsing are counted.
        const LargestAllocation largest;
        Level level(bad);
        bool refused = !level.parsed;
        // A nested level is checked when it is entered.
        if (!refused) {
            VykFieldInstance* parent = level.Get("B");
            ASSERT_NE(parent, nullptr);
            VykFieldList* child =
                level.list->OpenChildList(parent->GetBlockOffset(), parent->GetValues()->GetBlockLimit());
            refused = !child->ParseBlock();
        }
        EXPECT_TRUE(refused);
        // Nothing larger than the file was asked for.
        EXPECT_LE(largest.Get(), 4096u);
    }
    // Every truncation of the image is refused.
    for (size_t size = 0; size < image.size(); ++size)
        EXPECT_FALSE(Level(Bytes(image.begin(), image.begin() + static_cast<ptrdiff_t>(size))).parsed) << size;
}

// Lists of plain numbers read in runs (points into wider elements, ints)
// give what value-by-value reads give, whether every value has one code or
// not; a list whose values all have one size but not one code still reads
// each value by its own code.
TEST(VykFieldList, ReadsNumberRunsAsValueByValue)
{
    std::vector<Bytes> doubles;
    std::vector<Bytes> ints;
    for (int i = 0; i < 12; ++i) {
        // The value at position 4 is subnormal, so run reads and single reads must treat it alike.
        // The others are multiples of 0.75 from -3.75 to 4.5, which a double holds exactly.
        doubles.push_back(Double(i == 4 ? 1e-310 : (i - 5) * 0.75));
        ints.push_back(Int32(i * 1000003 - 7));
    }
    // Takes parts by value, so the shared base lists stay unchanged from case to case. A position
    // past the end, such as 99, replaces nothing.
    const auto joined = [](std::vector<Bytes> parts, size_t at, const Bytes& other) {
        if (at < parts.size())
            parts[at] = other;
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // An int64 has eight payload bytes like a double, so it keeps the spacing of the values even
    // while changing one code.
    const int64_t wide = -3;
    struct Case {
        const char* what;
        Bytes values;
        bool big;
    };
    double bigValue = 6.25;
    // With its code a float takes 5 bytes and a double 9, so the float at position 2 shifts the
    // values after it, while the int64 at position 7 shifts none.
    const Case cases[] = {
        {"doubles only", joined(doubles, 99, {}), false},
        {"an int64 among doubles", joined(doubles, 7, Value('L', &wide, 8)), false},
        {"a float among doubles", joined(doubles, 2, Float(1.5f)), false},
        {"a text among doubles", joined(doubles, 11, Text({'a', 'b'})), false},
        {"ints only", joined(ints, 99, {}), false},
        {"a double among ints", joined(ints, 3, Double(2.0)), false},
        {"doubles stored most significant byte first", joined(std::vector<Bytes>(12, Value('D', &bigValue, 8, true)), 99, {}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level(Image({{"V", c.values, 12}}, c.big), c.big);
        ASSERT_TRUE(level.parsed);
        VykFieldInstance* v = level.Get("V");
        ASSERT_EQ(v->GetValueCount(), 12);
        // Tuples of three from value 1 on, in elements of four: three lie
        // inside the list, the fifth runs past its end.
        const double fill = -9.0;
        // Three tuples from value 1 use values 1 to 9. With five, the fourth needs values 10, 11
        // and 12 although the list ends at 11, so the end falls inside a tuple.
        for (const int tuples : {3, 5}) {
            std::vector<double> points(tuples * 4, 42.0);
            v->GetDoubleTuples(1, tuples, 3, 4, c.big, points.data(), &fill);
            std::vector<double> bare(tuples * 4, 42.0);
            v->GetDoubleTuples(1, tuples, 3, 4, c.big, bare.data());
            for (int t = 0; t < tuples; ++t) {
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(points[t * 4 + k], v->GetDouble(1 + t * 3 + k, c.big)) << t << "," << k;
                    EXPECT_EQ(bare[t * 4 + k], points[t * 4 + k]);
                }
                // The fourth element belongs to no stored value: it is set when a fill is passed,
                // and without one the 42 must survive.
                EXPECT_EQ(points[t * 4 + 3], fill);
                EXPECT_EQ(bare[t * 4 + 3], 42.0);
            }
        }
        // Packed: every value from 2 on.
        std::vector<double> packed(10, 42.0);
        v->GetDoubleTuples(2, 10, 1, 1, c.big, packed.data());
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(packed[k], v->GetDouble(2 + k, c.big)) << k;
        // Asks for 13 ints from a list of 12, so the last lies past the end. The fourteenth slot
        // shows that nothing is written beyond the count asked for.
        std::vector<int32_t> read(14, 42);
        v->GetInts(0, 13, c.big, read.data());
        for (int k = 0; k < 13; ++k)
            EXPECT_EQ(read[k], static_cast<int32_t>(v->GetInt(k, c.big))) << k;
        EXPECT_EQ(read[13], 42);
        for (const char stop : {'D', 'I', 'i', 'S'}) {
            int32_t run = 1;
            // The bound is needed because positions past the list read as 'S', so a search for an
            // absent 'D' would not stop. With a double at position 3 among ints, run stops at 3
            // and the count from 1 is 2.
            while (run < 12 && v->GetValueType(run) != stop)
                ++run;
            EXPECT_EQ(v->CountValuesBefore(1, stop), run - 1) << stop;
        }
    }
    // A list of one size whose odd value carries no known code is refused whole.
    Level unknown(Image({{"V", joined(doubles, 5, Value('X', &wide, 8)), 12}}));
    EXPECT_FALSE(unknown.parsed);
}

TEST(VykFieldList, DecodesArraysOnlyWhenTheirBytesAgree)
{
    Bytes ints(16);
    // Sets only the low byte of each element, giving the ints 1 to 4 stored least significant byte
    // first.
    for (int i = 0; i < 4; ++i)
        ints[static_cast<size_t>(4 * i)] = static_cast<uint8_t>(i + 1);
    const Bytes stream = Deflate(ints);
    Bytes longer = stream;
    longer.push_back(0);
    struct Case {
        const char* what;
        Bytes value;
        int32_t count;
        // A malformed array (its header contradicts its bytes) gives no
        // element pointer; an empty one points at a zero.
        bool nullPointer;
    };
    // Four ints take 16 bytes, so a raw count of 3 contradicts the data. A count of 0x7fffffff
    // would need about 8 GB, and the allocation bound below shows that no such block is asked for.
    const Case cases[] = {
        {"raw", Array('i', 4, 0, ints), 4, false},
        {"compressed", Array('i', 4, 1, stream), 4, false},
        {"raw length not four times the count", Array('i', 3, 0, ints), 0, true},
        {"raw count of 0", Array('i', 0, 0, {}), 0, false},
        {"unknown encoding", Array('i', 4, 2, ints), 0, true},
        {"stream one byte shorter than its length", Array('i', 4, 1, longer), 0, true},
        {"stream that inflates to fewer bytes", Array('i', 5, 1, stream), 0, true},
        {"stream that inflates to more bytes", Array('i', 3, 1, stream), 0, true},
        {"count far beyond what the stream could hold", Array('i', 0x7fffffff, 1, stream), 0, true},
        {"count past the int32 range", Array('i', 0x80000000u, 0, ints), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level(Image({{"A", c.value, 1}}));
        // Parsing succeeds even for the malformed arrays, because their data lengths fit the value
        // list; the contradictions show only when the elements are read.
        ASSERT_TRUE(level.parsed);
        // Made after parsing, so only the blocks asked for by the array read are counted.
        const LargestAllocation largest;
        const VykFieldArray<int32_t> array = level.Get("A")->GetIntArray(0, false, level.list.get());
        // The inflater's own 64 KB output buffer is the largest block.
        EXPECT_LE(largest.Get(), 65536u + 4096u);
        EXPECT_EQ(array.count, c.count);
        EXPECT_EQ(array.elements == nullptr, c.nullPointer);
        for (int32_t i = 0; i < array.count; ++i)
            EXPECT_EQ(array.elements[i], i + 1);
    }
}

TEST(VykFieldList, BooleanArraysReadAsZeroOrOne)
{
    Level level(Image({{"B", Array('b', 4, 0, {0, 1, 2, 255}), 1}}));
    ASSERT_TRUE(level.parsed);
    const VykFieldArray<bool> array = level.Get("B")->GetBoolArray(0, false, level.list.get());
    ASSERT_EQ(array.count, 4);
    // Looks at the stored bytes, since a bool object holding 2 or 255 would have no defined value
    // to compare.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(array.elements);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0, 1, 1, 1}));
}

TEST(VykFieldList, ScratchReadsReplaceEachOtherAndChildrenShareTheLevelBuffer)
{
    Level level(Image({{"S", Join({Text({'a'}), Text({'b', 'c'})}), 2, {{"C", Int32(4), 1}}, true}}));
    ASSERT_TRUE(level.parsed);
    VykFieldInstance* s = level.Get("S");
    // Each string is compared at once, before the next read can replace it.
    EXPECT_STREQ(s->GetString(0, false), "a");
    EXPECT_STREQ(s->GetString(1, false), "bc");
    VykFieldList* child = level.list->OpenChildList(s->GetBlockOffset(), s->GetValues()->GetBlockLimit());
    ASSERT_TRUE(child->ParseBlock());
    EXPECT_EQ(child->GetParentList(), level.list.get());
    EXPECT_EQ(child->FindGroup("C")->GetReadInstance()->GetInt(0, false), 4u);
    // Rewind detaches the child list from the level, so child is not used after this point.
    level.list->Rewind();
    EXPECT_EQ(level.list->GetChildList(), nullptr);
}

} // namespace vyk_field_list_test
