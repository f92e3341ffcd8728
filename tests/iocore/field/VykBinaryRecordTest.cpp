/*
 * Checks the bytes produced by the binary record writer and the ability of the field reader to
 * take them back. The tests encode records through a writer handed out by EncoderFile, then
 * inspect the raw bytes, compare them with the bytes of another way of writing the same values, or
 * pass them to a Reader. Writer, core, status and file are tied together by pointers into
 * EncoderFile, which therefore has to outlive its writers. A field is opened, given its values,
 * then optionally a nested block, and closed; a null record ends the top level. Errors collect in
 * the status object, which the tests read afterwards.
 */
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykFieldIOCore.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/iocore/field/VykFieldWriteValues.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykStatus.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace vyk_binary_record_test {

// Offsets in the records count from the start of the file, so this value enters the position
// computed in each layout check: the first record starts at byte 27, not at 0.
constexpr int64_t kHeaderBytes = 27;
// Input for the error cases. Some of them announce far more elements than these four, so the
// writer has to refuse the call before it reads the data.
const int32_t kData[4] = {1, 2, 3, 4};

// An encoder over a memory file whose first 27 bytes stand for the file header.
class EncoderFile
{
public:
    // With a path, over that file on disk through an 8 KB write-behind buffer.
    explicit EncoderFile(bool wide, const std::string& path = std::string()) : mPath(path)
    {
        // The core type decides the width of the three header words of a record: 8 bytes each with
        // VykFieldIOCore64, 4 bytes each with VykFieldIOCore32.
        if (wide)
            core.reset(new VykFieldIOCore64());
        else
            core.reset(new VykFieldIOCore32());
        // Both branches must leave 27 zero bytes at the start, or the memory and disk variants
        // could not be compared byte for byte. The memory block gets them from the zeroing
        // allocation, the disk file from an explicit write.
        if (path.empty()) {
            void* block = VykCalloc(1, kHeaderBytes);
            file.OpenMemory(block, kHeaderBytes);
        } else {
            file.Open(path.c_str(), VykFile::kModeWriteRead, true, 8);
            const std::vector<uint8_t> zeros(kHeaderBytes, 0);
            file.Write(zeros.data(), zeros.size());
        }
        // The encoder writes at the current file position, so the position has to be just past the
        // header before the first BeginField.
        file.Seek(kHeaderBytes, 0);
        // The core keeps the address of this status, so tests see encoder errors through
        // out.status without asking the writer.
        core->status = &status;
        core->file = &file;
        core->rawFile = &file;
        core->binary = true;
        // Arrays are refused with an error when this is false; one of the error cases switches it
        // off to show that.
        core->version7Mode = true;
    }

    ~EncoderFile()
    {
        // The block is asked for again because the 27 bytes given to OpenMemory had to grow with
        // the records. It is fetched before Close, while the file still knows it, and released
        // after Close, when the file no longer uses it.
        void* block = nullptr;
        int64_t size = 0;
        file.GetMemoryBuffer(&block, &size);
        file.Close();
        VykFree(block);
    }

    // The writer works on the shared core, so record depth, open field and error state live there
    // and tests can read or change them through out.core while the writer is in use.
    VykBinaryRecordWriter Encoder() { return VykBinaryRecordWriter(*core); }

    // A file on disk is closed first.
    std::vector<uint8_t> Bytes()
    {
        if (!mPath.empty()) {
            // Closing pushes out what the write-behind buffer still holds; a stream opened before
            // that could see a truncated file. Nothing more can be encoded into a disk file after
            // this call.
            file.Close();
            std::ifstream in(mPath, std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        void* block = nullptr;
        int64_t size = 0;
        file.GetMemoryBuffer(&block, &size);
        const uint8_t* bytes = static_cast<const uint8_t*>(block);
        return std::vector<uint8_t>(bytes, bytes + size);
    }

    // Takes a full copy of the contents to measure them, and through Bytes() closes a file on
    // disk, so the tests call it between writes only on memory files.
    int64_t Size() { return static_cast<int64_t>(Bytes().size()); }

    std::string mPath;
    VykStatus status;
    std::unique_ptr<VykFieldIOCore> core;
    VykChainedFile file;
};

// A top-level field list over a copy of bytes.
class Reader
{
public:
    Reader(const std::vector<uint8_t>& bytes, bool wide) : data(bytes)
    {
        // The file reads straight from the vector, so data must not be resized while the reader
        // lives. The member order matters too: list is destroyed first, then file, then data, each
        // before the thing it points to.
        file.OpenMemory(data.data(), data.size());
        list.reset(new VykFieldList(&file, kHeaderBytes, true, false, wide ? 1 : 0));
    }

    std::vector<uint8_t> data;
    VykChainedFile file;
    std::unique_ptr<VykFieldList> list;
};

// Loads one header word at a byte position, in the width of the file being tested. A record header
// holds three of them in a row: end offset, value count and byte length of the value list,
// followed by a one-byte name length.
uint64_t Word(const std::vector<uint8_t>& bytes, size_t at, bool wide)
{
    return wide ? VykLoadU64(&bytes[at], false) : VykLoadU32(&bytes[at], false);
}

// Pins the layout with literal offsets. With 4-byte words the header words take bytes 27 to 38,
// the name length is at 39, 'A' at 40, and the value fills 41 to 45, so the record ends at 46.
// With 8-byte words the same steps give 51, 52, 53 and 58.
TEST(VykBinaryRecord, LaysOutOneInt32RecordExactlyInBothWordWidths)
{
    struct Case {
        bool wide;
        size_t valueAt;
        uint64_t endOffset;
        // A null record is a header with an empty name: three words plus the length byte, so 3 * 4
        // + 1 = 13 or 3 * 8 + 1 = 25.
        size_t nullSize;
    };
    const Case cases[] = {{false, 41, 46, 13}, {true, 53, 58, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wide ? "64-bit words" : "32-bit words");
        EncoderFile out(c.wide);
        VykBinaryRecordWriter encoder = out.Encoder();
        encoder.BeginField("A");
        encoder.WriteScalar(7, VykValueCode::kInt32);
        encoder.EndField();
        encoder.WriteNullRecord();
        ASSERT_EQ(out.status.GetCode(), 0);
        const std::vector<uint8_t> bytes = out.Bytes();
        const size_t w = c.wide ? 8 : 4;
        ASSERT_EQ(bytes.size(), c.endOffset + c.nullSize);
        // The end offset is a position in the file, not a length: it equals the start of whatever
        // follows the record.
        EXPECT_EQ(Word(bytes, 27, c.wide), c.endOffset);
        EXPECT_EQ(Word(bytes, 27 + w, c.wide), 1u);
        // The value list length includes the type code: one byte for 'I' and four for the integer.
        EXPECT_EQ(Word(bytes, 27 + 2 * w, c.wide), 5u);
        EXPECT_EQ(bytes[27 + 3 * w], 1);
        EXPECT_EQ(bytes[28 + 3 * w], 'A');
        const uint8_t value[] = {'I', 7, 0, 0, 0};
        EXPECT_EQ(std::memcmp(&bytes[c.valueAt], value, 5), 0);
        for (size_t i = c.endOffset; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0) << "null record byte " << i;

        Reader in(bytes, c.wide);
        ASSERT_TRUE(in.list->ParseBlock());
        // The field was written as "A" and is looked up as "a", so the lookup has to ignore case.
        VykFieldGroup* group = in.list->FindGroup("a");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetReadInstance()->GetInt(0, false), 7u);
    }
}

// The end offset of a parent is known only after its children are written, so it has to be filled
// in later. With 4-byte words the child starts at 41, its null record at 55, and P ends at 55 + 13
// = 68, where Q begins; with 8-byte words the positions are 53, 79 and 104.
TEST(VykBinaryRecord, PatchesParentEndOffsetPastItsChildrensNullRecord)
{
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "64-bit words" : "32-bit words");
        EncoderFile out(wide);
        VykBinaryRecordWriter encoder = out.Encoder();
        // Size of a header without its name, which is also the size of a null record. The
        // one-letter names used here add one byte each.
        const int64_t header = 3 * (wide ? 8 : 4) + 1;
        encoder.BeginField("P");
        encoder.BeginBlock();
        encoder.BeginField("C");
        encoder.EndField();
        // Writes the null record that ends the nested block. No WriteNullRecord call is made for
        // it, unlike at the top level, where the test makes that call itself.
        encoder.EndBlock();
        encoder.EndField();
        encoder.BeginField("Q");
        encoder.WriteScalar(1, VykValueCode::kInt8);
        encoder.EndField();
        encoder.WriteNullRecord();
        ASSERT_EQ(out.status.GetCode(), 0);
        const std::vector<uint8_t> bytes = out.Bytes();

        // P has no values, so its block, and with it the header of C, starts right after the name
        // of P.
        const int64_t child = kHeaderBytes + header + 1;
        const int64_t childNull = child + header + 1;
        EXPECT_EQ(Word(bytes, static_cast<size_t>(child), wide), static_cast<uint64_t>(childNull));
        EXPECT_EQ(Word(bytes, kHeaderBytes, wide), static_cast<uint64_t>(childNull + header));
        // A record with no values and no block: zero counts.
        EXPECT_EQ(Word(bytes, static_cast<size_t>(child) + (wide ? 8 : 4), wide), 0u);

        Reader in(bytes, wide);
        ASSERT_TRUE(in.list->ParseBlock());
        VykFieldInstance* parent = in.list->FindGroup("P")->GetReadInstance();
        EXPECT_EQ(parent->GetValueCount(), 0);
        ASSERT_EQ(parent->GetBlockOffset(), child);
        // Q ends with its value list, and a block offset of 0 stands for having no block. No real
        // block can start there, since the file header occupies that position.
        EXPECT_EQ(in.list->FindGroup("Q")->GetReadInstance()->GetBlockOffset(), 0);
        // Parsing the outer list yields just the position of the nested block; the child list
        // opened from it has to be parsed on its own before lookups in it can work.
        VykFieldList* nested = in.list->OpenChildList(parent->GetBlockOffset(), parent->GetValues()->GetBlockLimit());
        ASSERT_TRUE(nested->ParseBlock());
        EXPECT_NE(nested->FindGroup("C"), nullptr);
    }
}

// Text of the form Class::Name is stored as name, bytes 0 and 1, then class, and the reader has to
// restore the original order. "Geometry::Cube" becomes 4 + 2 + 8 = 14 bytes. An empty name still
// keeps the separator, so "Model::" takes 7 bytes, while text without "::" is stored as it is.
TEST(VykBinaryRecord, StoresClassAndNameSwappedAndReadsThemBack)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> payload;
    };
    const Case cases[] = {
        {"Geometry::Cube", {'C', 'u', 'b', 'e', 0, 1, 'G', 'e', 'o', 'm', 'e', 't', 'r', 'y'}},
        {"Model::", {0, 1, 'M', 'o', 'd', 'e', 'l'}},
        {"Plain", {'P', 'l', 'a', 'i', 'n'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EncoderFile out(false);
        VykBinaryRecordWriter encoder = out.Encoder();
        encoder.BeginField("S");
        encoder.WriteString(c.text);
        encoder.EndField();
        encoder.WriteNullRecord();
        const std::vector<uint8_t> bytes = out.Bytes();
        // Position of the first value: 27 for the file header, 13 for the record header, 1 for the
        // one-letter name. A string value is its code, a 4-byte length, then the payload at value
        // + 5.
        const size_t value = kHeaderBytes + 13 + 1;
        EXPECT_EQ(bytes[value], 'S');
        ASSERT_EQ(VykLoadU32(&bytes[value + 1], false), c.payload.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + value + 5, bytes.begin() + value + 5 + c.payload.size()),
                  c.payload);

        Reader in(bytes, false);
        ASSERT_TRUE(in.list->ParseBlock());
        EXPECT_STREQ(in.list->FindGroup("S")->GetReadInstance()->GetString(0, false), c.text);
    }
}

// Encodes the same nested records once into memory and once to disk. Lengths and end offsets are
// filled in after the data they describe, and on disk that means going back behind bytes that have
// already left the buffer, so an error in that step shows up as a difference between the two
// results.
TEST(VykBinaryRecord, CompressedArraysOnDiskHaveTheBytesTheyHaveInMemory)
{
    // Streams longer than the disk file's 8 KB buffer, so that the bytes
    // before them are on disk when their record closes.
    std::vector<int32_t> ramp(6000);
    std::vector<double> points(9000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int32_t>(i * 7 % 1000);
    // The 9000 sine values take 72000 bytes raw and compress poorly, which keeps the stream long;
    // the repeating integer ramp gives a second array that compresses well.
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = std::sin(static_cast<double>(i));
    // The process id keeps test processes that run at the same time from writing to the same
    // temporary file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vyk-binary-record-" + std::to_string(::getpid()) + ".bin"))
            .string();
    std::vector<uint8_t> written[2];
    for (int onDisk = 0; onDisk < 2; ++onDisk) {
        EncoderFile out(false, onDisk ? path : std::string());
        out.core->compressionEnabled = true;
        out.core->compressionLevel = 1;
        VykBinaryRecordWriter encoder = out.Encoder();
        encoder.BeginField("Geometry");
        encoder.WriteScalar(1, VykValueCode::kInt32);
        encoder.BeginBlock();
        encoder.BeginField("PolygonVertexIndex");
        encoder.WriteArray(static_cast<int32_t>(ramp.size()), ramp.data(), 1, 0, 0);
        encoder.EndField();
        encoder.BeginField("Vertices");
        encoder.WriteArray(static_cast<int32_t>(points.size() / 3), points.data(), 3, 0, 0);
        encoder.EndField();
        encoder.EndBlock();
        encoder.EndField();
        encoder.WriteNullRecord();
        ASSERT_EQ(out.status.GetCode(), 0) << out.status.GetErrorString();
        // Has to come after the status check and the last write, because on the disk pass it
        // closes the file.
        written[onDisk] = out.Bytes();
    }
    std::filesystem::remove(path);
    // Guards the purpose of the test: output shorter than two 8 KB buffers might never leave the
    // buffer before a record is closed.
    EXPECT_GT(written[0].size(), size_t{16384});
    EXPECT_EQ(written[1], written[0]);
}

// Checks which arrays are compressed, and reads the stream back with zlib directly before going
// through the reader. An array value is laid out as code, count at +1, encoding at +5, byte length
// at +9 and data from +13.
TEST(VykBinaryRecord, CompressesArraysFromTheMinimumSizeWithStreamsThatInflateExactly)
{
    struct Case {
        int32_t count;
        bool random;
        uint8_t encoding;
    };
    // 255 ints are 1020 bytes: raw; 256 are compressed, also when the stream
    // comes out longer than the data.
    const Case cases[] = {{255, false, 0}, {256, false, 1}, {256, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.random ? " random" : " ramp"));
        std::vector<int32_t> values(static_cast<size_t>(c.count));
        uint32_t seed = 12345;
        for (int32_t i = 0; i < c.count; ++i) {
            // Unsigned arithmetic wraps at 32 bits, giving the same scattered values on every run;
            // zlib finds no repeats to shorten in them, so its own framing makes the stream longer
            // than the 1024 input bytes.
            seed = seed * 1664525u + 1013904223u;
            values[static_cast<size_t>(i)] = c.random ? static_cast<int32_t>(seed) : i;
        }
        EncoderFile out(false);
        out.core->compressionEnabled = true;
        out.core->compressionLevel = 1;
        VykBinaryRecordWriter encoder = out.Encoder();
        encoder.BeginField("V");
        const int32_t written = encoder.WriteArray(c.count, values.data(), 1, 0, 0);
        // A value behind the array shows that the recorded byte length is right: a wrong length
        // would make the check of the 'I' code and the read at index 1 miss.
        encoder.WriteScalar(9, VykValueCode::kInt32);
        encoder.EndField();
        encoder.WriteNullRecord();
        ASSERT_EQ(out.status.GetCode(), 0) << out.status.GetErrorString();
        const std::vector<uint8_t> bytes = out.Bytes();
        const size_t value = kHeaderBytes + 13 + 1;
        EXPECT_EQ(bytes[value], 'i');
        EXPECT_EQ(VykLoadU32(&bytes[value + 1], false), static_cast<uint32_t>(c.count));
        EXPECT_EQ(bytes[value + 5], c.encoding);
        const uint32_t byteLength = VykLoadU32(&bytes[value + 9], false);
        // The return value of WriteArray counts the payload as stored, without the 13 bytes in
        // front of it: 1020 for 255 raw ints, the stream length for a compressed array.
        EXPECT_EQ(static_cast<int32_t>(byteLength), written);
        if (c.encoding == 0) {
            EXPECT_EQ(byteLength, 4u * static_cast<uint32_t>(c.count));
        } else {
            // One element of spare room lets a stream that yields too much data be caught by the
            // size comparison below instead of ending merely in a zlib buffer error.
            std::vector<int32_t> inflated(static_cast<size_t>(c.count) + 1);
            uLongf size = static_cast<uLongf>(inflated.size() * 4);
            uLong sourceLength = byteLength;
            ASSERT_EQ(uncompress2(reinterpret_cast<Bytef*>(inflated.data()), &size, &bytes[value + 13], &sourceLength),
                      Z_OK);
            // uncompress2 sets sourceLength to the bytes it consumed. Equality means the stream
            // fills the recorded length with no stray bytes after it.
            EXPECT_EQ(sourceLength, byteLength);
            EXPECT_EQ(size, 4u * static_cast<uint32_t>(c.count));
            if (c.random) {
                EXPECT_GT(byteLength, 4u * static_cast<uint32_t>(c.count));
            }
        }
        // The int32 after the array: code at 13 + byteLength, payload after it.
        EXPECT_EQ(bytes[value + 13 + byteLength], 'I');

        Reader in(bytes, false);
        ASSERT_TRUE(in.list->ParseBlock());
        VykFieldInstance* instance = in.list->FindGroup("V")->GetReadInstance();
        const VykFieldArray<int32_t> array = instance->GetIntArray(0, false, in.list.get());
        ASSERT_EQ(array.count, c.count);
        EXPECT_EQ(std::vector<int32_t>(array.elements, array.elements + array.count), values);
        EXPECT_EQ(instance->GetInt(1, false), 9u);
    }
}

// The stride of WriteArray is in bytes: 3 * sizeof(int16_t) = 6 steps from one tuple to the next,
// while two components are taken from each. Three tuples thus give a count of 6, with the -1
// fillers left out. The other tests pass a stride of 0 for packed data.
TEST(VykBinaryRecord, WritesStridedTuplesOnlyAndRoundTripsEveryElementType)
{
    // Three tuples of two shorts, each followed by a short that is skipped.
    const int16_t source[] = {1, 2, -1, 3, 4, -1, 5, 6, -1};
    for (bool compressed : {false, true}) {
        EncoderFile out(true);
        out.core->compressionEnabled = compressed;
        // The payload is just 12 bytes, so the minimum is lowered to let the compressed pass cover
        // gathering with a stride as well.
        out.core->compressionMinSize = 1;
        VykBinaryRecordWriter encoder = out.Encoder();
        encoder.BeginField("T");
        encoder.WriteArray(3, source, 2, 3 * sizeof(int16_t), 0);
        encoder.EndField();
        encoder.WriteNullRecord();
        ASSERT_EQ(out.status.GetCode(), 0);
        Reader in(out.Bytes(), true);
        ASSERT_TRUE(in.list->ParseBlock());
        const VykFieldArray<int16_t> array =
            in.list->FindGroup("T")->GetReadInstance()->GetShortArray(0, false, in.list.get());
        ASSERT_EQ(array.count, 6);
        EXPECT_EQ(std::vector<int16_t>(array.elements, array.elements + 6), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
    }
}

// Each case provokes one error on a fresh file. The first error has to stick: later calls must add
// no bytes and must not replace its message.
TEST(VykBinaryRecord, StopsAtTheFirstErrorAndWritesNothingAfter)
{
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing; the core is
        // passed along for the case that changes a mode before writing.
        void (*act)(VykBinaryRecordWriter&, VykFieldIOCore&);
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"value without a field", [](VykBinaryRecordWriter& e, VykFieldIOCore&) { e.WriteScalar(1, 'I'); }, 3,
         "Write field error : Field not opened"},
        {"field while one is open",
         [](VykBinaryRecordWriter& e, VykFieldIOCore&) {
             e.BeginField("A");
             e.BeginField("B");
         },
         1, "Begin Field error: last field not closed"},
        {"null text",
         [](VykBinaryRecordWriter& e, VykFieldIOCore&) {
             e.BeginField("A");
             e.WriteString(nullptr);
         },
         3, "Write field error : NULL value"},
        {"negative count",
         [](VykBinaryRecordWriter& e, VykFieldIOCore&) {
             e.BeginField("A");
             e.WriteArray(-1, kData, 1, 0, 0);
         },
         3, "Write Array Count : negative count"},
        {"null array data",
         [](VykBinaryRecordWriter& e, VykFieldIOCore&) {
             e.BeginField("A");
             e.WriteArray(2, static_cast<const int32_t*>(nullptr), 1, 0, 0);
         },
         3, "Write Field Error : NULL pointer received"},
        {"array before version 7",
         [](VykBinaryRecordWriter& e, VykFieldIOCore& core) {
             core.version7Mode = false;
             e.BeginField("A");
             e.WriteArray(2, kData, 1, 0, 0);
         },
         3, "Write field error : Arrays are not supported in VYK files versions prior to 7.0"},
        {"no components",
         [](VykBinaryRecordWriter& e, VykFieldIOCore&) {
             e.BeginField("A");
             e.WriteArray(2, kData, 0, 0, 0);
         },
         3, "Write Array Error : Size must be at least one"},
        {"too many elements",
         [](VykBinaryRecordWriter& e, VykFieldIOCore&) {
             e.BeginField("A");
             // 65536 * 16385 is 1073807360 elements, which still fits an int32, but at 4 bytes
             // each the total is 4295229440, past the 4294967295 that the 4-byte length can hold.
             e.WriteArray(65536, kData, 16385, 0, 0);
         },
         3, "Write Array Error : Attempt to write too many entries in the array"},
        {"elements whose bytes overflow the length word",
         [](VykBinaryRecordWriter& e, VykFieldIOCore&) {
             e.BeginField("A");
             // 2^30 doubles need 2^33 bytes. A product cut to 32 bits would come out as 0, so the
             // limit has to be tested in wider arithmetic or by division.
             e.WriteArray(1073741824, reinterpret_cast<const double*>(kData), 1, 0, 0);
         },
         3, "Write Array Error : Attempt to write too many entries in the array"},
        {"name longer than 255 bytes",
         [](VykBinaryRecordWriter& e, VykFieldIOCore&) { e.BeginField(std::string(256, 'n').c_str()); }, 3,
         "Write field error : Field name too long"},
        {"block end at the top level", [](VykBinaryRecordWriter& e, VykFieldIOCore&) { e.EndBlock(); }, 3,
         "Write field error : No block open"},
        {"block past the 200th level",
         [](VykBinaryRecordWriter& e, VykFieldIOCore&) {
             // The error has to come up within these 200 rounds, so fewer than 200 nested blocks
             // are accepted below the top level.
             for (int i = 0; i < 200; ++i) {
                 e.BeginField("L");
                 e.BeginBlock();
             }
         },
         3, "Write field error : Too many nested blocks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EncoderFile out(false);
        VykBinaryRecordWriter encoder = out.Encoder();
        c.act(encoder, *out.core);
        EXPECT_EQ(out.status.GetCode(), c.code);
        EXPECT_STREQ(out.status.GetErrorString(), c.message);
        const int64_t size = out.Size();
        // Makes the core look as if a field were open. Without it the WriteScalar below could be
        // stopped by the missing field, and the test would not show that the earlier error stops
        // it.
        out.core->openFieldValues = 1;
        encoder.WriteScalar(5, VykValueCode::kInt32);
        encoder.BeginField("Z");
        encoder.WriteNullRecord();
        EXPECT_EQ(out.Size(), size);
        EXPECT_STREQ(out.status.GetErrorString(), c.message);
    }
}

// A record written whole from gathered values has the bytes of the same
// record written value by value, its neighbours' headers included; what the
// whole write cannot take is left to the value writers.
TEST(VykBinaryRecord, WritesALeafRecordWholeWithTheBytesOfOneWrittenValueByValue)
{
    // One gathered set serves all records and both word widths, so writing it must leave it
    // unchanged. AddDoubles has to yield three separate double values here, matching the three
    // WriteDouble calls below, not one array value.
    VykFieldWriteValues values;
    values.AddString("Lcl Translation");
    values.AddString("Model::Cube");
    values.AddChar('T');
    values.AddInt8(-3);
    values.AddUInt16(65000);
    values.AddInt(-7);
    values.AddUInt64(1ull << 40);
    values.AddFloat(1.5f);
    const double triple[3] = {1.0, -2.5, 1e300};
    values.AddDoubles(triple, 3);
    values.AddString("");
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const auto write = [&](EncoderFile& out, bool whole) {
            VykBinaryRecordWriter encoder = out.Encoder();
            encoder.BeginField("Block");
            encoder.BeginBlock();
            // Three records in a row, since writing a record whole also has to leave the header of
            // the one before it correct; a single record would not show that.
            for (int record = 0; record < 3; ++record) {
                if (whole) {
                    EXPECT_TRUE(encoder.WriteLeafField("Property", values));
                    continue;
                }
                encoder.BeginField("Property");
                encoder.WriteString("Lcl Translation");
                encoder.WriteString("Model::Cube");
                encoder.WriteChar('T');
                // The scalar writer takes raw 64-bit patterns and a code. Negative values are
                // widened with their sign first, so that the low bytes kept for the narrower type
                // are those of -3.
                encoder.WriteScalar(static_cast<uint64_t>(int64_t{-3}), VykValueCode::kInt8);
                encoder.WriteScalar(65000, VykValueCode::kInt16);
                encoder.WriteScalar(static_cast<uint64_t>(int64_t{-7}), VykValueCode::kInt32);
                encoder.WriteScalar(1ull << 40, VykValueCode::kInt64);
                encoder.WriteFloat(1.5f);
                for (const double value : triple)
                    encoder.WriteDouble(value);
                encoder.WriteString("");
                encoder.EndField();
            }
            encoder.EndBlock();
            encoder.WriteNullRecord();
        };
        EncoderFile byValue(wide);
        EncoderFile whole(wide);
        write(byValue, false);
        write(whole, true);
        EXPECT_EQ(whole.status.GetCode(), 0);
        EXPECT_EQ(whole.Bytes(), byValue.Bytes());
    }

    struct Case {
        const char* what;
        std::string name;
        bool fieldOpen;
        const char* text;
        bool time;
    };
    const Case cases[] = {
        {"a field still open", "P", true, "x", false},
        {"a name past 255 bytes", std::string(256, 'n'), false, "x", false},
        {"a null text", "P", false, nullptr, false},
        {"a time", "P", false, "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EncoderFile out(false);
        VykBinaryRecordWriter encoder = out.Encoder();
        if (c.fieldOpen)
            encoder.BeginField("Open");
        const int64_t size = out.Size();
        VykFieldWriteValues refused;
        refused.AddString(c.text);
        if (c.time)
            refused.AddTime(VykTime(5));
        // A refusal returns false, writes nothing and records no error, so the caller can still
        // send the same values through the value writers. This holds even for null text, which
        // WriteString itself reports as an error.
        EXPECT_FALSE(encoder.WriteLeafField(c.name.c_str(), refused));
        EXPECT_EQ(out.Size(), size);
        EXPECT_EQ(out.status.GetCode(), 0);
    }
}

// Records encoded into a run and written in one piece have the bytes of the
// same records written whole one after another, between other records of
// their level and in both word widths; a run meeting an open field writes
// nothing and ends with the error that field causes.
TEST(VykBinaryRecord, WritesARecordRunWithTheBytesOfItsRecordsWrittenOneByOne)
{
    const std::string longText(300, 'x');
    const double triple[3] = {1.0, -2.5, 1e300};
    // Builds the same record as encode below, and the two must be kept in step. The record number
    // varies the content: 0 has no doubles, 1 has one and a "::" string, 2 has two and a string of
    // 300 bytes.
    const auto gather = [&](int record, VykFieldWriteValues& values) {
        values.Clear();
        values.AddString(record == 1 ? "Name::Class" : "Lcl Translation");
        values.AddInt8(-3);
        values.AddUInt16(65000);
        values.AddInt(-7 * record);
        values.AddUInt64(1ull << 40);
        values.AddFloat(1.5f);
        values.AddDoubles(triple, record);
        values.AddString(record == 2 ? longText.c_str() : "");
    };
    const auto encode = [&](int record, VykBinaryRecordRun& run) {
        // The name comes with its length, here the 8 letters of "Property"; a different name needs
        // a different number.
        run.BeginRecord("Property", 8);
        const char* first = record == 1 ? "Name::Class" : "Lcl Translation";
        run.AddString(first, std::strlen(first));
        run.AddScalar(static_cast<uint64_t>(int64_t{-3}), VykValueCode::kInt8);
        run.AddScalar(65000, VykValueCode::kInt16);
        run.AddScalar(static_cast<uint64_t>(int64_t{-7 * record}), VykValueCode::kInt32);
        run.AddScalar(1ull << 40, VykValueCode::kInt64);
        run.AddFloat(1.5f);
        run.AddDoubles(triple, record);
        run.AddString(record == 2 ? longText.c_str() : "", record == 2 ? longText.size() : 0);
        run.EndRecord();
    };
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const auto write = [&](EncoderFile& out, bool runs) {
            VykBinaryRecordWriter encoder = out.Encoder();
            VykFieldWriteValues values;
            VykBinaryRecordRun run;
            // The run encodes headers itself, ahead of knowing the file, so its word size has to
            // match the width of the core it is written to.
            run.Reset(wide ? 8 : 4);
            encoder.BeginField("Block");
            encoder.BeginBlock();
            // A record still to be closed when the first run comes.
            encoder.BeginField("Version");
            encoder.WriteScalar(100, VykValueCode::kInt32);
            encoder.EndField();
            // The same run is filled three times without another Reset, which works because
            // writing it empties it. The record named Between after each run checks that single
            // records can follow a run and precede the next.
            for (const int count : {3, 1, 2}) {
                for (int record = 0; record < count; ++record) {
                    if (runs) {
                        encode(record, run);
                        continue;
                    }
                    gather(record, values);
                    EXPECT_TRUE(encoder.WriteLeafField("Property", values));
                }
                if (runs)
                    encoder.WriteRecordRun(run);
                EXPECT_EQ(run.GetRecordCount(), 0);
                gather(0, values);
                EXPECT_TRUE(encoder.WriteLeafField("Between", values));
            }
            encoder.EndBlock();
            encoder.WriteNullRecord();
        };
        EncoderFile whole(wide);
        EncoderFile runs(wide);
        write(whole, false);
        write(runs, true);
        EXPECT_EQ(runs.status.GetCode(), 0);
        EXPECT_EQ(runs.Bytes(), whole.Bytes());

        EncoderFile open(wide);
        VykBinaryRecordWriter encoder = open.Encoder();
        encoder.BeginField("Open");
        const int64_t size = open.Size();
        VykBinaryRecordRun run;
        run.Reset(wide ? 8 : 4);
        encode(0, run);
        encoder.WriteRecordRun(run);
        EXPECT_EQ(open.Size(), size);
        EXPECT_EQ(open.status.GetCode(), 1);
        EXPECT_STREQ(open.status.GetErrorString(), "Begin Field error: last field not closed");
        // The run is emptied even when the write fails, so its records cannot turn up in a later
        // write.
        EXPECT_EQ(run.GetRecordCount(), 0);
    }
}

// Runs of doubles and ints have the bytes, counts and errors of the same
// values written one by one, across the runs' internal chunks and up to the
// value-list limit, and read back in runs as one by one.
TEST(VykBinaryRecord, WritesAndReadsValueRunsAsValuesOneByOne)
{
    std::vector<double> doubles(1500);
    std::vector<int32_t> ints(1500);
    for (size_t i = 0; i < doubles.size(); ++i) {
        // Every seventh value is the smallest subnormal double, which would turn to 0 if a
        // conversion on the way flushed such values.
        doubles[i] = i % 7 == 0 ? 4.9e-324 : (static_cast<double>(i) - 700.0) * 0.37;
        // The product is cut to 32 bits, spreading the values over both signs: for i = 1,
        // 2654435761 becomes -1640531535.
        ints[i] = static_cast<int32_t>(i * 2654435761u);
    }
    struct Case {
        const char* what;
        int32_t count;
        int64_t roomLeft; // bytes the value list may still take; -1 for no limit
    };
    const Case cases[] = {
        {"nothing", 0, -1},
        {"one value", 1, -1},
        {"more than a chunk", 1500, -1},
        {"the list full after 2 doubles", 3, 20},
    };
    for (const bool wide : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (wide ? ", 64-bit words" : ", 32-bit words"));
            const auto write = [&](EncoderFile& out, bool runs) {
                VykBinaryRecordWriter encoder = out.Encoder();
                for (const bool asInts : {false, true}) {
                    encoder.BeginField(asInts ? "I" : "D");
                    if (c.roomLeft >= 0) {
                        const uint32_t level = out.core->recordDepth;
                        // Pretends that the list of the open record is nearly full, which avoids
                        // writing gigabytes. It has to follow BeginField, so that it applies to
                        // the new record. With 20 bytes left, two doubles of 1 + 8 bytes fit and
                        // the third, reaching 27, must fail.
                        out.core->SetRecordValueListLength(
                            level, static_cast<uint64_t>(kVykMaxValueListLength - c.roomLeft));
                    }
                    if (runs && asInts)
                        encoder.WriteInt32s(ints.data(), c.count);
                    else if (runs)
                        encoder.WriteDoubles(doubles.data(), c.count);
                    for (int32_t i = 0; !runs && i < c.count; ++i) {
                        if (asInts)
                            encoder.WriteScalar(static_cast<uint64_t>(int64_t{ints[i]}), VykValueCode::kInt32);
                        else
                            encoder.WriteDouble(doubles[i]);
                    }
                    encoder.EndField();
                    // The writer is in its error state by now, so the int field and the null
                    // record are skipped.
                    if (c.roomLeft >= 0)
                        return;
                }
                encoder.WriteNullRecord();
            };
            EncoderFile byValue(wide);
            EncoderFile inRuns(wide);
            write(byValue, false);
            write(inRuns, true);
            EXPECT_EQ(inRuns.Bytes(), byValue.Bytes());
            EXPECT_EQ(inRuns.status.GetCode(), byValue.status.GetCode());
            EXPECT_STREQ(inRuns.status.GetErrorString(), byValue.status.GetErrorString());
            // Values accepted before the limit must be counted alike; comparing bytes alone would
            // not show a wrong count kept in the core.
            EXPECT_EQ(inRuns.core->GetRecordValueCount(0), byValue.core->GetRecordValueCount(0));
            if (c.roomLeft >= 0) {
                EXPECT_EQ(inRuns.status.GetCode(), 3);
                continue;
            }

            Reader in(inRuns.Bytes(), wide);
            ASSERT_TRUE(in.list->ParseBlock());
            VykFieldInstance* d = in.list->FindGroup("D")->GetReadInstance();
            VykFieldInstance* i = in.list->FindGroup("I")->GetReadInstance();
            // One past the end reads as 0, as a single read there does.
            const int32_t n = c.count + 1;
            std::vector<double> readDoubles(static_cast<size_t>(n));
            std::vector<int32_t> readInts(static_cast<size_t>(n));
            d->GetDoubles(0, n, false, readDoubles.data());
            i->GetInts(0, n, false, readInts.data());
            for (int32_t k = 0; k < n; ++k) {
                EXPECT_EQ(readDoubles[k], d->GetDouble(k, false)) << k;
                EXPECT_EQ(readInts[k], static_cast<int32_t>(i->GetInt(k, false))) << k;
            }
            // Counts the values from index 0 up to the first one with the given code. No array is
            // present, so the whole list is counted; with kDouble the count stops at once, and an
            // empty list gives 0 as well.
            EXPECT_EQ(d->CountValuesBefore(0, VykValueCode::kDoubleArray), c.count);
            EXPECT_EQ(d->CountValuesBefore(0, VykValueCode::kDouble), 0);
        }
    }
}

// Tuples taken from wider elements have the bytes, counts and errors of
// their values written packed, across the runs' internal chunks and up to
// the value-list limit.
TEST(VykBinaryRecord, WritesDoubleTuplesAsTheirPackedValues)
{
    // Unlike the byte stride of WriteArray, this stride counts doubles. In the limited case 40
    // bytes hold four doubles of 9 bytes, so the write has to stop inside the second tuple, after
    // 3 + 1 values, just as the packed write does.
    struct Case {
        int32_t tuples;
        int32_t components;
        int32_t stride;
        int64_t roomLeft; // -1 for no limit
    };
    const Case cases[] = {{700, 3, 4, -1}, {5, 2, 2, -1}, {4, 1, 3, -1}, {10, 3, 4, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tuples) + " tuples of " + std::to_string(c.components));
        // Here wide is the source array with its skipped elements, not the word width; both files
        // use 4-byte words. For a stride of 4 and 3 components, indexes 3, 7, 11 and so on are
        // left out of packed.
        std::vector<double> wide(static_cast<size_t>(c.tuples * c.stride));
        std::vector<double> packed;
        for (size_t i = 0; i < wide.size(); ++i) {
            wide[i] = static_cast<double>(i) * 0.5 - 3.0;
            if (static_cast<int32_t>(i) % c.stride < c.components)
                packed.push_back(wide[i]);
        }
        const auto write = [&](EncoderFile& out, bool tuples) {
            VykBinaryRecordWriter encoder = out.Encoder();
            encoder.BeginField("D");
            if (c.roomLeft >= 0)
                out.core->SetRecordValueListLength(out.core->recordDepth,
                                                   static_cast<uint64_t>(kVykMaxValueListLength - c.roomLeft));
            if (tuples)
                encoder.WriteDoubleTuples(wide.data(), c.tuples, c.components, c.stride);
            else
                encoder.WriteDoubles(packed.data(), static_cast<int32_t>(packed.size()));
            encoder.EndField();
        };
        EncoderFile fromTuples(false);
        EncoderFile fromPacked(false);
        write(fromTuples, true);
        write(fromPacked, false);
        EXPECT_EQ(fromTuples.Bytes(), fromPacked.Bytes());
        EXPECT_EQ(fromTuples.status.GetCode(), fromPacked.status.GetCode());
        EXPECT_EQ(fromTuples.core->GetRecordValueCount(0), fromPacked.core->GetRecordValueCount(0));
        EXPECT_EQ(fromTuples.status.GetCode(), c.roomLeft >= 0 ? 3 : 0);
    }
}

} // namespace vyk_binary_record_test
