// The C3D block stream against the test's own encoder: values across block
// ends in the three processor types, the DEC real rules, the header rules
// and both point forms, and a written file read back by the test's decoder.
#include "VykC3dTestEncoder.h"

#include "vyksdk/formats/motion/VykC3dParameter.h"
#include "vyksdk/formats/motion/VykC3dStream.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace vyk_c3d_stream_test {

using namespace vyk_c3d_test;

// Hands each test one VykC3dStream over a real file in a temporary folder: Open writes given bytes
// and reads them back, Create starts an empty file for output, and Written returns what has
// reached the disk. The fixture sets the stream's file member by hand and closes that handle
// itself. Open and Create both call Close first, so a reference returned by an earlier call is
// dead after the next one. Tests that read values load block 0 with SeekBlock before the first
// read.
class C3dStream : public ::testing::Test
{
protected:
    void TearDown() override { Close(); }

    // Opens the bytes as the stream's file, block 0 loaded.
    VykC3dStream& Open(const Bytes& bytes, Processor type)
    {
        Close();
        mPath = mFolder.Path() + "/in.bin";
        // The temporary ofstream is destroyed at the end of this statement, which flushes and
        // closes it, so the fopen below sees all the bytes.
        std::ofstream(mPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
        mStream = std::make_unique<VykC3dStream>();
        mStream->file = std::fopen(mPath.c_str(), "rb");
        // Set here so that values decode in this type without the file having to hold a parameter
        // section that names it.
        mStream->fileProcessorType = type;
        return *mStream;
    }
    VykC3dStream& Create()
    {
        Close();
        mPath = mFolder.Path() + "/out.bin";
        mStream = std::make_unique<VykC3dStream>();
        // Mode w+b truncates, so a second Create within a test does not see bytes of the first.
        mStream->file = std::fopen(mPath.c_str(), "w+b");
        return *mStream;
    }
    Bytes Written()
    {
        // The file is read through a second handle while the stream's own stays open; bytes still
        // in the stdio buffer would be absent from the result without the flush.
        std::fflush(mStream->file);
        std::ifstream in(mPath, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void Close()
    {
        // The first call in a test comes with no stream, and a failed fopen leaves a null file;
        // neither may reach fclose.
        if (mStream && mStream->file)
            std::fclose(mStream->file);
        mStream.reset();
    }

    VykTestTempFolder mFolder{"vyk-c3d"};
    std::string mPath;
    std::unique_ptr<VykC3dStream> mStream;
};

TEST_F(C3dStream, ValuesJoinAcrossBlockEndsInEveryProcessorType)
{
    for (const Processor type : {kIntel, kDec, kMips}) {
        SCOPED_TRACE(type);
        Encoder e{type, {}};
        // Offsets 511, 1023 and 1535 are the last bytes of blocks 0, 1 and 2. The real at 511 has
        // one byte in block 0 and three in block 1, the one at 1022 is split two and two, and the
        // one at 1533 three and one, so each way to cut a four-byte value is covered.
        e.PadTo(509);
        e.Word(0x1234); // 509-510
        e.Real(1.5f);   // 511-514: one byte before the block end
        e.PadTo(1022);
        e.Real(-2.25f); // 1022-1025: two bytes before
        e.PadTo(1533);
        e.Real(1e-3f); // 1533-1536: three bytes before
        e.Word(-7);    // 1537-1538
        e.Byte(0xAB);
        VykC3dStream& stream = Open(e.bytes, type);
        ASSERT_EQ(stream.SeekBlock(0, SEEK_SET), 1);
        ASSERT_EQ(stream.Skip(509), 509);
        uint16_t word = 0;
        float real = 0.0f;
        ASSERT_EQ(stream.ReadWord(word), 1);
        EXPECT_EQ(word, 0x1234);
        ASSERT_EQ(stream.ReadReal(real), 1);
        EXPECT_EQ(real, 1.5f);
        // The real ended at 514, so the position is 515 and 507 bytes lead to 1022. Skip returns
        // the number of bytes it passed and has to cross block ends as the reads do.
        ASSERT_EQ(stream.Skip(1022 - 515), 1022 - 515);
        ASSERT_EQ(stream.ReadReal(real), 1);
        EXPECT_EQ(real, -2.25f);
        ASSERT_EQ(stream.Skip(1533 - 1026), 1533 - 1026);
        ASSERT_EQ(stream.ReadReal(real), 1);
        EXPECT_EQ(real, 1e-3f);
        int16_t signedWord = 0;
        ASSERT_EQ(stream.ReadWord(signedWord), 1);
        EXPECT_EQ(signedWord, -7);
        uint8_t byte = 0;
        ASSERT_EQ(stream.ReadByte(byte), 1);
        EXPECT_EQ(byte, 0xAB);
        // The end of the file: every later read fails until a block is loaded.
        EXPECT_EQ(stream.ReadByte(byte), 0);
        EXPECT_EQ(stream.ReadWord(word), 0);
        // A seek loads its block again; reads stop early at the end of the file.
        char text[8];
        ASSERT_EQ(stream.SeekBlock(2, SEEK_SET), 1);
        // The file is 1540 bytes long. Block 2 starts at 1024, so this stops at 1534 with 6 bytes
        // left: a request for 7 returns 6, and the terminator follows the last byte read, inside
        // the 8-byte buffer.
        ASSERT_EQ(stream.Skip(510), 510);
        EXPECT_EQ(stream.ReadBytes(text, 7), 6);
        EXPECT_EQ(text[6], '\0');
        ASSERT_EQ(stream.SeekBlock(1, SEEK_SET), 1);
        // From 512 this reaches 1512, in the short last block, where 28 of the 1540 bytes remain.
        EXPECT_EQ(stream.Skip(1000), 1000);
        EXPECT_EQ(stream.Skip(100), 28);
    }
}

TEST_F(C3dStream, RealsConvertBetweenEveryPairOfTypes)
{
    // DEC 1.0 is 80 40 00 00, and the writer produces the DEC layout.
    VykC3dStream& out = Create();
    out.WriteReal(1.0f);
    out.WriteReal(0.0f);
    // Negative zero has its sign bit set, yet it must come out as four zero bytes like plain zero.
    out.WriteReal(-0.0f);
    out.WriteReal(-2.5f);
    const Bytes written = Written();
    const Bytes expected = {0x80, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(written.size(), 16u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 12), expected);
    EXPECT_EQ(DecodeDecReal(written, 12), -2.5f);

    const float values[] = {1.0f, -2.5f, 1e-3f, 12345.678f, 0.0f, -1.0f};
    for (const Processor from : {kIntel, kDec, kMips}) {
        for (const Processor to : {kIntel, kDec, kMips}) {
            for (const float value : values) {
                Encoder in{from, {}};
                in.Real(value);
                // This encoder hides the stream called out above; it gives the bytes expected for
                // the target type.
                Encoder out{to, {}};
                out.Real(value);
                uint8_t bytes[4] = {in.bytes[0], in.bytes[1], in.bytes[2], in.bytes[3]};
                // Converts in place. Bytes can be compared exactly because the layouts differ only
                // in byte order and an exponent offset, so nothing is rounded; with equal types
                // the bytes must stay as they were.
                VykC3dConvertReal(from, to, bytes);
                EXPECT_EQ(Bytes(bytes, bytes + 4), out.bytes) << from << " to " << to << " of " << value;
            }
        }
    }
    uint8_t word[2] = {0x12, 0x34};
    // Intel and DEC words are both low byte first, so nothing moves here; from MIPS to DEC the two
    // bytes trade places.
    VykC3dSwapWord(kDec, kIntel, word);
    EXPECT_EQ(word[0], 0x12);
    VykC3dSwapWord(kMips, kDec, word);
    EXPECT_EQ(word[0], 0x34);
}

TEST_F(C3dStream, HeaderRulesFallbacksAndBlockNumbers)
{
    struct Case
    {
        const char* what;
        TestHeader header;
        // The expected result of ReadHeader. When it is 0 the remaining numbers are not checked,
        // so those rows hold zeros.
        int ok;
        int parameterStart;
        float scale;
        float rate;
    };
    // Starts from the valid default header, so each row differs from it in one field and a failure
    // points to that field.
    const auto with = [](auto change) {
        TestHeader h;
        change(h);
        return h;
    };
    // The low byte of word 1 is the parameter block and the high byte the key. In 0x5F02 the
    // nibble F joins the block number, giving 0xF02 or 3842, far past this three-block file. A
    // scale of 0, 0.0005 or 2000 falls back to 0.1449 and a rate of 0 or 5000 to 30, while bad
    // frame ranges and block numbers refuse the header.
    const Case cases[] = {
        {"plain", TestHeader{}, 1, 2, -1.0f, 100.0f},
        {"key 0x40", with([](TestHeader& h) { h.word1 = 0x4002; }), 0, 0, 0, 0},
        {"key byte 0x5F: parameters past the file", with([](TestHeader& h) { h.word1 = 0x5F02; }), 0, 0, 0, 0},
        {"scale 0", with([](TestHeader& h) { h.scale = 0.0f; }), 1, 2, 0.1449f, 100.0f},
        {"scale 0.0005", with([](TestHeader& h) { h.scale = 0.0005f; }), 1, 2, 0.1449f, 100.0f},
        {"scale 2000", with([](TestHeader& h) { h.scale = 2000.0f; }), 1, 2, 0.1449f, 100.0f},
        {"scale 0.5", with([](TestHeader& h) { h.scale = 0.5f; }), 1, 2, 0.5f, 100.0f},
        {"rate 0", with([](TestHeader& h) { h.rate = 0.0f; }), 1, 2, -1.0f, 30.0f},
        {"rate 5000", with([](TestHeader& h) { h.rate = 5000.0f; }), 1, 2, -1.0f, 30.0f},
        {"last before first", with([](TestHeader& h) { h.last = 0; }), 0, 0, 0, 0},
        {"data start 0", with([](TestHeader& h) { h.dataStart = 0; }), 0, 0, 0, 0},
        {"data start past the file", with([](TestHeader& h) { h.dataStart = 40; }), 0, 0, 0, 0},
        {"parameters at block 0", with([](TestHeader& h) { h.word1 = 0x5000; }), 0, 0, 0, 0},
        {"parameters past the file", with([](TestHeader& h) { h.word1 = 0x5009; }), 0, 0, 0, 0},
    };
    for (const Processor type : {kIntel, kDec, kMips}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in type " + std::to_string(type));
            Encoder e{type, {}};
            EncodeHeader(e, c.header);
            e.Byte(1);
            e.Byte(0x50);
            e.Byte(1);
            // The processor type is stored as 83 plus its number: 84, 85 or 86.
            e.Byte(83 + type);
            e.PadTo(3 * 512);
            VykC3dStream& stream = Open(e.bytes, type);
            // Expected in the refused cases too, even where word 1 points to block 0 or past the
            // file.
            EXPECT_EQ(stream.ReadProcessorType(stream.file), type);
            ASSERT_EQ(stream.ReadHeader(stream.file), c.ok);
            if (!c.ok)
                continue;
            EXPECT_EQ(stream.parameterStart, c.parameterStart);
            // These four come from the TestHeader defaults, as the accepted cases change only the
            // scale or the rate.
            EXPECT_EQ(stream.pointCount, 2);
            EXPECT_EQ(stream.firstFrame, 1);
            EXPECT_EQ(stream.lastFrame, 3);
            EXPECT_EQ(stream.dataStart, 3);
            EXPECT_FLOAT_EQ(stream.scale, c.scale);
            EXPECT_FLOAT_EQ(stream.frameRate, c.rate);
        }
    }
    // The low nibble of a 0x5X key byte joins the parameter start; truncated
    // headers fail.
    Encoder e{kIntel, {}};
    TestHeader h;
    h.word1 = 0x5102;
    EncodeHeader(e, h);
    // Block 0x102 is 258, so the file needs at least that many blocks or the start would be
    // refused as past its end.
    e.PadTo(300 * 512);
    VykC3dStream& stream = Open(e.bytes, kIntel);
    EXPECT_EQ(stream.ReadHeader(stream.file), 1);
    EXPECT_EQ(stream.parameterStart, 0x102);
    // Each cut falls inside a field: word 1, the first frame, the scale, the samples word and the
    // rate, whose last byte is at offset 23.
    for (const size_t cut : {1, 7, 13, 19, 23}) {
        VykC3dStream& cutStream = Open(Bytes(e.bytes.begin(), e.bytes.begin() + cut), kIntel);
        EXPECT_EQ(cutStream.ReadHeader(cutStream.file), 0) << cut;
    }
}

TEST_F(C3dStream, PointsInBothFormsAndTheRangeRefusal)
{
    Encoder e{kMips, {}};
    e.Word(100);
    e.Word(-200);
    e.Word(300);
    e.Word(0x0005); // valid
    e.Word(1);
    e.Word(2);
    e.Word(3);
    e.Word(0x8000); // camera byte with its top bit: invalid
    e.Real(1.5f);
    e.Real(-2.0f);
    e.Real(3.0f);
    e.Real(0.0f);
    e.Real(1.0f);
    e.Real(1.0f);
    e.Real(1.0f);
    e.Real(-1.0f);
    VykC3dStream& stream = Open(e.bytes, kMips);
    ASSERT_EQ(stream.SeekBlock(0, SEEK_SET), 1);
    VykC3dPoint p;
    // A positive scale selects the integer form: the word times the scale times the last argument,
    // so 100 * 0.5 * 0.1 is 5.
    ASSERT_EQ(p.Read(stream, 0.5, 0, 0.1), 1);
    EXPECT_DOUBLE_EQ(p.x, 5.0);
    EXPECT_DOUBLE_EQ(p.y, -10.0);
    EXPECT_DOUBLE_EQ(p.z, 15.0);
    EXPECT_EQ(p.valid, 1);
    ASSERT_EQ(p.Read(stream, 0.5, 0, 0.1), 1);
    EXPECT_EQ(p.valid, 0);
    // A negative scale selects the real form, where the fourth real takes the place of the
    // residual and camera bytes: 0 is measured, -1 is not. Here 1.5 * 10 is 15.
    ASSERT_EQ(p.Read(stream, -1.0, 0, 10.0), 1);
    EXPECT_DOUBLE_EQ(p.x, 15.0);
    EXPECT_DOUBLE_EQ(p.y, -20.0);
    EXPECT_EQ(p.valid, 1);
    ASSERT_EQ(p.Read(stream, -1.0, 0, 10.0), 1);
    EXPECT_EQ(p.valid, 0);
    // Two integer points of 8 bytes and two real ones of 16 used up the 48 bytes, so a fifth read
    // fails.
    EXPECT_EQ(p.Read(stream, -1.0, 0, 10.0), 0);

    // Writing: a coordinate past the 16-bit range makes the point invalid, never wrapped.
    VykC3dStream& out = Create();
    VykC3dPoint w;
    const double inRange[3] = {50.0, -100.0, 3.0};
    // With scale 1 and factor 0.5 the second coordinate becomes 40000, above 32767; wrapped, it
    // would read as -25536.
    const double outOfRange[3] = {1.0, 20000.0, 3.0};
    w.Write(out, 1.0, inRange, 0.5);
    w.Write(out, 1.0, outOfRange, 0.5);
    w.valid = 0;
    w.Write(out, 1.0, inRange, 0.5);
    w.Write(out, -1.0, inRange, 0.5);
    const Bytes b = Written();
    ASSERT_EQ(b.size(), 3 * 8u + 16u);
    EXPECT_EQ(static_cast<int16_t>(DecodeWord(b, 0)), 100);
    EXPECT_EQ(static_cast<int16_t>(DecodeWord(b, 2)), -200);
    EXPECT_EQ(b[7], 0);
    // The second point starts at byte 8, so its y word is at 10: the coordinate that did not fit
    // is stored as 0, and byte 15 marks the point invalid.
    EXPECT_EQ(DecodeWord(b, 10), 0);
    EXPECT_EQ(b[15], 128);
    // A point marked invalid by the caller still keeps its coordinates in the file; only the flag
    // tells it apart.
    EXPECT_EQ(static_cast<int16_t>(DecodeWord(b, 16)), 100);
    EXPECT_EQ(b[23], 128);
    EXPECT_FLOAT_EQ(DecodeDecReal(b, 24), 100.0f);
    EXPECT_FLOAT_EQ(DecodeDecReal(b, 28), -200.0f);
    EXPECT_FLOAT_EQ(DecodeDecReal(b, 36), -1.0f);
}

TEST_F(C3dStream, WrittenFileDecodesWithRealCountsAndDataStart)
{
    for (const float scale : {-1.0f, 0.1449f}) {
        SCOPED_TRACE(scale);
        VykC3dStream& stream = Create();
        stream.pointCount = 300;
        stream.firstFrame = 1;
        stream.lastFrame = 2;
        stream.scale = scale;
        stream.frameRate = 120.0f;
        stream.analogSamplesPerFrame = 1;
        FILE* file = stream.file;
        ASSERT_EQ(stream.WriteHeader(file), 1);
        stream.Pad(0, 512 - stream.Tell());
        stream.WritePointGroup();
        // 300 labels over two tables of at most 255.
        std::vector<std::string> names;
        for (int i = 0; i < 300; ++i)
            names.push_back("M" + std::to_string(i));
        std::vector<const char*> pointers;
        for (const std::string& n : names)
            pointers.push_back(n.c_str());
        for (int group = 0; group < 2; ++group) {
            // A dimension is stored in one byte, so a table holds at most 255 labels: M0 to M254
            // go into the first and M255 to M299 into the second. The width of 5 is one more than
            // the longest name, which makes the padding visible.
            VykC3dArray* table = VykC3dArray::CreateLabelTable(pointers.data() + group * 255, group ? 45 : 255, 5);
            VykC3dParameter(group ? "LABELS2" : "LABELS", 1, false, nullptr, table).Write(stream);
            // The parameter is a temporary that is gone by now, and the table is still the test's
            // to free.
            delete table;
        }
        stream.Pad(0, VykC3dRoundUp(stream.Tell(), 512) - stream.Tell());
        // Block numbers in the file count from 1, so byte offset 1024 is block 3. The padding
        // before this puts the data on a block boundary.
        const int32_t dataStart = stream.Tell() / 512 + 1;
        VykC3dPoint point;
        const double at[3] = {1.5, -2.0, 0.5};
        // 300 points in each of frames 1 and 2.
        for (int i = 0; i < 600; ++i)
            point.Write(stream, scale, at, 0.1);
        // The data start is known only after the parameters are written, so it is filled in
        // afterwards. Header word 9, the DATA_START parameter and the section's block count must
        // then all agree.
        stream.ApplyPatches(2, dataStart);
        const Bytes b = Written();

        // Header: key, counts, DEC reals, word 150 and the real data start.
        EXPECT_EQ(b[0], 0x02);
        EXPECT_EQ(b[1], 0x50);
        EXPECT_EQ(DecodeWord(b, 2), 300);
        EXPECT_EQ(DecodeWord(b, 6), 1);
        EXPECT_EQ(DecodeWord(b, 8), 2);
        EXPECT_FLOAT_EQ(DecodeDecReal(b, 12), scale);
        EXPECT_EQ(DecodeWord(b, 16), dataStart);
        EXPECT_FLOAT_EQ(DecodeDecReal(b, 20), 120.0f);
        EXPECT_EQ(DecodeWord(b, 298), 12345);
        // The parameter section: its real block count, then the POINT group.
        EXPECT_EQ(Bytes(b.begin() + 512, b.begin() + 516), (Bytes{1, 0x50, static_cast<uint8_t>(dataStart - 2), 85}));
        const std::string group(b.begin() + 516, b.begin() + 526);
        // Name length 5, id -1, the name, an offset word of 3 and an empty description. The
        // explicit length of 10 is needed because the literal contains zero bytes.
        EXPECT_EQ(group, std::string("\x05\xFFPOINT\x03\x00\x00", 10));
        // Records by name with the test's own walk: DATA_START equals word 9.
        size_t at2 = 526;
        int dataStartParameter = -1, labelWidth = -1, labelCount = 0;
        // The zero padding after the last record reads as a name length of 0 and ends the walk.
        while (at2 + 2 < b.size() && b[at2] != 0) {
            const int length = static_cast<int8_t>(b[at2]);
            const std::string name(b.begin() + static_cast<long>(at2) + 2, b.begin() + static_cast<long>(at2) + 2 + length);
            // Skips the length and id bytes, the name and the offset word. The body then holds the
            // type byte, the number of dimensions, the dimensions and the elements, so a value
            // without dimensions starts at body + 2 and a label table's text at body + 4.
            const size_t body = at2 + 2 + static_cast<size_t>(length) + 2;
            if (name == "DATA_START") {
                EXPECT_EQ(b[body], 2);
                EXPECT_EQ(b[body + 1], 0);
                dataStartParameter = DecodeWord(b, body + 2);
            } else if (name.rfind("LABELS", 0) == 0) {
                EXPECT_EQ(b[body], 255);
                EXPECT_EQ(b[body + 1], 2);
                labelWidth = b[body + 2];
                labelCount += b[body + 3];
                if (name == "LABELS") {
                    EXPECT_EQ(std::string(b.begin() + static_cast<long>(body) + 4, b.begin() + static_cast<long>(body) + 9),
                              "M0   ");
                }
            }
            // The offset is counted from the offset word itself. For the POINT group that is 516 +
            // 2 + 5 + 3 = 526, where this walk began.
            at2 += static_cast<size_t>(length) + 2 + static_cast<size_t>(DecodeWord(b, at2 + 2 + static_cast<size_t>(length)));
        }
        EXPECT_EQ(dataStartParameter, dataStart);
        EXPECT_EQ(labelWidth, 5);
        EXPECT_EQ(labelCount, 300);
        // Points: (x, y, z) / 0.1 in the chosen form.
        const size_t data = static_cast<size_t>(dataStart - 1) * 512;
        if (scale < 0.0f) {
            ASSERT_EQ(b.size(), data + 600 * 16);
            EXPECT_FLOAT_EQ(DecodeDecReal(b, data), 15.0f);
            EXPECT_FLOAT_EQ(DecodeDecReal(b, data + 4), -20.0f);
            EXPECT_FLOAT_EQ(DecodeDecReal(b, data + 12), 0.0f);
        } else {
            ASSERT_EQ(b.size(), data + 600 * 8);
            // 1.5 / (0.1449 * 0.1) is about 103.5, and the writer is expected to cut it to 103
            // rather than round.
            EXPECT_EQ(static_cast<int16_t>(DecodeWord(b, data)), static_cast<int>(1.5 / (scale * 0.1)));
            EXPECT_EQ(b[data + 7], 0);
        }
    }
    // More markers than the header word holds are refused.
    VykC3dStream& refused = Create();
    // One more than a 16-bit word can hold. The refusal has to come before the first byte is
    // written, as the file must stay empty.
    refused.pointCount = 65536;
    EXPECT_EQ(refused.WriteHeader(refused.file), 0);
    EXPECT_TRUE(Written().empty());
}

} // namespace vyk_c3d_stream_test
