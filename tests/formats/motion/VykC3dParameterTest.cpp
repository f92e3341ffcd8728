// The C3D parameter section against the test's own encoder: records of the
// three processor types with labels, texts and time codes, the record
// rules, the array accessors, written records read back, and damaged input.
#include "VykC3dDamagedCases.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace vyk_c3d_parameter_test {

using namespace vyk_c3d_test;

// Byte images made by the encoder are written to a temporary folder, read through the C3D stream
// and compared with the values that went in. WriteBytes stores an image and returns its path;
// ReadSection opens it, reads the processor type, header and records in that order, and leaves the
// stream in mStream so that a test can go on to the frames. RowText turns one row of a label table
// into a string. The writing test runs the other way round, putting records out through a stream
// and then placing them behind a hand-made header for ReadSection.
std::string WriteBytes(const VykTestTempFolder& folder, const std::string& name, const Bytes& bytes)
{
    return folder.WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

// The row's first dimension is the label width, so the text is taken by length and needs no
// terminator. A row past the end has no text and gives an empty string.
std::string RowText(const VykC3dArray& table, int32_t i)
{
    VykC3dArray row;
    table.GetRow(row, i);
    return row.GetText() ? std::string(row.GetText(), static_cast<size_t>(row.GetDimension(0))) : std::string();
}

class C3dParameters : public ::testing::Test
{
protected:
    // Every record of the file's parameter section by name (the last of a
    // name wins), the stream left open for the data.
    std::map<std::string, std::unique_ptr<VykC3dParameter>> ReadSection(const Bytes& bytes, Processor type)
    {
        mStream = std::make_unique<VykC3dStream>();
        mStream->file = std::fopen(WriteBytes(mFolder, "p.bin", bytes).c_str(), "rb");
        EXPECT_EQ(mStream->ReadProcessorType(mStream->file), type);
        // ReadProcessorType returns its finding, and it is stored here before ReadHeader because
        // the numbers that follow are decoded by processor type.
        mStream->fileProcessorType = type;
        std::map<std::string, std::unique_ptr<VykC3dParameter>> records;
        // Block numbers count from 1, so a parameter start of 2 means seeking one block of 512
        // bytes. A refused header or a failed seek gives an empty map.
        if (!mStream->ReadHeader(mStream->file) || !mStream->SeekBlock(mStream->parameterStart - 1, SEEK_SET))
            return records;
        // The section opens with four bytes, the last of which encodes the processor type. The
        // records begin right behind them.
        mStream->Skip(4);
        // The map takes ownership of each returned record, and reset frees an earlier one of the
        // same name. A null pointer ends the section.
        while (VykC3dParameter* parameter = mStream->ReadParameter())
            records[parameter->GetName()].reset(parameter);
        return records;
    }
    void TearDown() override
    {
        if (mStream && mStream->file)
            std::fclose(mStream->file);
    }

    VykTestTempFolder mFolder{"vyk-c3dp"};
    std::unique_ptr<VykC3dStream> mStream;
};

TEST_F(C3dParameters, SectionsOfEveryProcessorTypeReadTheirRecordsAndFrames)
{
    for (const Processor type : {kIntel, kDec, kMips}) {
        for (const bool realPoints : {true, false}) {
            SCOPED_TRACE(std::to_string(type) + (realPoints ? " real" : " integer"));
            auto records = ReadSection(GoodC3d(type, realPoints), type);
            // POINT and TRIAL are groups and the other seven are parameters. A record lost or
            // misread under another name changes the count.
            ASSERT_EQ(records.size(), 9u);
            const VykC3dParameter& point = *records["POINT"];
            EXPECT_TRUE(point.IsGroup());
            // The group was encoded with the number -1; the sign marks it as a group and is gone
            // from the number returned.
            EXPECT_EQ(point.GetGroupNumber(), 1);
            EXPECT_EQ(point.GetValue(), nullptr);

            // Labels: 4 characters by 255, then by 45, with their description.
            const VykC3dArray& labels = *records["LABELS"]->GetValue();
            EXPECT_EQ(labels.GetType(), VykC3dArray::kChar);
            // The dimensions come back in reverse: the file stores 4 characters by 255 labels,
            // while the array has 255 rows of 4.
            EXPECT_EQ(labels.GetDimension(0), 255);
            EXPECT_EQ(labels.GetDimension(1), 4);
            EXPECT_EQ(RowText(labels, 0), "L000");
            EXPECT_EQ(RowText(labels, 254), "L254");
            // Row 255 is one past the last row, and the accessor answers with an empty row.
            EXPECT_EQ(RowText(labels, 255), "");
            EXPECT_STREQ(records["LABELS"]->GetDescription(), "marker names");
            const VykC3dArray& labels2 = *records["LABELS2"]->GetValue();
            EXPECT_EQ(labels2.GetDimension(0), 45);
            // LABELS2 continues the numbering at 255, so its last row, 44, holds label 299.
            EXPECT_EQ(RowText(labels2, 44), "L299");

            // Texts, a byte read as 0 or 1, a locked group, time codes and a real.
            const VykC3dArray& units = *records["UNITS"]->GetValue();
            EXPECT_EQ(units.GetDimensionCount(), 1);
            EXPECT_EQ(std::string(units.GetText(), static_cast<size_t>(units.GetDimension(0))), "m");
            EXPECT_EQ(std::string(records["X_SCREEN"]->GetValue()->GetText(), 2), "+Y");
            const VykC3dParameter& prefixes = *records["USES_PREFIXES"];
            EXPECT_TRUE(prefixes.IsParameter());
            EXPECT_EQ(prefixes.GetGroupNumber(), 3);
            // The byte was stored without dimensions, and such a single value is read as an array
            // of one element. Its stored 7 becomes 1.
            EXPECT_EQ(prefixes.GetValue()->GetDimensionCount(), 1);
            EXPECT_EQ(prefixes.GetValue()->GetDimension(0), 1);
            EXPECT_EQ(prefixes.GetValue()->GetUInt8(), 1);
            const VykC3dParameter& trial = *records["TRIAL"];
            EXPECT_TRUE(trial.IsLocked());
            EXPECT_TRUE(trial.IsGroup());
            EXPECT_STREQ(trial.GetDescription(), "desc");
            const VykC3dArray& timecodes = *records["TIMECODES"]->GetValue();
            EXPECT_EQ(timecodes.GetDimension(0), 1);
            EXPECT_EQ(timecodes.GetDimension(1), 4);
            const int16_t* words = static_cast<const int16_t*>(timecodes.GetData());
            EXPECT_EQ(words[0], 1);
            EXPECT_EQ(words[3], 4);
            EXPECT_FLOAT_EQ(records["SCALE"]->GetValue()->GetFloat(), realPoints ? -1.0f : 0.5f);

            // The frames: points, then the analog samples skipped.
            ASSERT_TRUE(mStream->FramesFitFile());
            // Data start 5 is also counted from 1, so the seek goes to block 4, byte 2048, where
            // GoodC3d ends its padding.
            ASSERT_EQ(mStream->SeekBlock(mStream->dataStart - 1, SEEK_SET), 1);
            // Three analog samples take 12 bytes as reals and 6 as words.
            const int32_t analog = mStream->analogCount * (realPoints ? 4 : 2);
            for (int frame = 0; frame < 2; ++frame) {
                for (int p = 0; p < 2; ++p) {
                    VykC3dPoint point;
                    ASSERT_EQ(point.Read(*mStream, mStream->scale, 0, 0.1), 1);
                    // Coordinates are multiplied by the last argument, 0.1, and integer ones by
                    // the scale of 0.5 too. For frame 0 that gives 1.5 * 0.1 = 0.15 and 3 * 0.5 *
                    // 0.1 = 0.15.
                    EXPECT_NEAR(point.x, realPoints ? 0.15 + 0.1 * frame : 0.15 + 0.05 * frame, 1e-6);
                    EXPECT_NEAR(point.z, realPoints ? 0.3 + 0.1 * p : 0.3 + 0.05 * p, 1e-6);
                    // The fourth value of a point tells its validity: the second point of the
                    // second frame carries -1.0, or 0x8000 as a word, and is the one marked
                    // invalid.
                    EXPECT_EQ(point.valid, p == 1 && frame == 1 ? 0 : 1);
                }
                EXPECT_EQ(mStream->Skip(analog), analog);
            }
            uint8_t byte = 0;
            // The image has no padding after its last sample, so a failed read here shows that the
            // loops consumed the frames to the exact byte.
            EXPECT_EQ(mStream->ReadByte(byte), 0);
        }
    }
}

TEST_F(C3dParameters, RecordRules)
{
    Encoder e{kIntel, {}};
    EncodeHeader(e, TestHeader{});
    e.Byte(1);
    e.Byte(0x50);
    e.Byte(2);
    e.Byte(84);
    e.Record(std::string(40, 'A'), 1, e.Value(2, {}, e.WordElements({-3})));
    e.Record("LAST", 1, e.Value(2, {}, e.WordElements({7})), false, 0);
    e.Record("AFTER", 2, e.Value(1, {2}, {0, 9}));
    // Three words by its dims, one in the record, no description.
    e.Record("SHORT", 1, {2, 1, 3, 5, 0});
    e.Record("NEXT", 1, e.Value(255, {2}, Encoder::TextElements("ok")));
    e.PadTo(3 * 512);
    auto records = ReadSection(e.bytes, kIntel);
    // A long name keeps 31 characters, all its bytes consumed.
    const std::string kept(31, 'A');
    ASSERT_TRUE(records.count(kept));
    EXPECT_EQ(records[kept]->GetValue()->GetInt16(), -3);
    // An offset of 0: the record is read whole and the next one follows it.
    ASSERT_TRUE(records.count("LAST"));
    EXPECT_EQ(records["LAST"]->GetValue()->GetInt16(), 7);
    ASSERT_TRUE(records.count("AFTER"));
    const VykC3dArray& bytes = *records["AFTER"]->GetValue();
    // The stored 9 is normalised to 1, in an array of bytes as well as in a single one.
    EXPECT_EQ(static_cast<const uint8_t*>(bytes.GetData())[1], 1);
    // A record shorter than its value keeps what was read.
    ASSERT_TRUE(records.count("SHORT"));
    const VykC3dArray& shortValue = *records["SHORT"]->GetValue();
    // The dimension stays 3 as stored, although the record holds just one word. The second element
    // reads as 0.
    EXPECT_EQ(shortValue.GetDimension(0), 3);
    EXPECT_EQ(static_cast<const int16_t*>(shortValue.GetData())[0], 5);
    EXPECT_EQ(static_cast<const int16_t*>(shortValue.GetData())[1], 0);
    // NEXT is found because reading resumes at the end of the record. Going by the three words
    // that SHORT claims would run four bytes too far.
    ASSERT_TRUE(records.count("NEXT"));
}

TEST_F(C3dParameters, WrittenRecordsReadBackWithTheirDimensions)
{
    VykC3dStream out;
    const std::string path = mFolder.Path() + "/w.bin";
    out.file = std::fopen(path.c_str(), "w+b");
    const char* names[] = {"Actor1:LFHD", "RFHD", "A\xC3\xA9Z"};
    // Each label gets eight characters: longer names are cut and shorter ones are filled with
    // blanks.
    VykC3dArray* labels = VykC3dArray::CreateLabelTable(names, 3, 8);
    VykC3dArray word(nullptr, VykC3dArray::kInt16, {1});
    word.SetInt16(-2);
    VykC3dArray reals(nullptr, VykC3dArray::kFloat, {2});
    static_cast<float*>(reals.GetData())[1] = 2.5f;
    const uint8_t head[4] = {1, 0x50, 1, 85};
    out.WriteBytes(head, 4);
    // The negative number makes this a group, and true locks it. Neither needs a value array.
    VykC3dParameter("GROUP", -4, true, "described", nullptr).Write(out);
    VykC3dParameter("LABELS", 4, false, nullptr, labels).Write(out);
    VykC3dParameter("WORD", 4, false, "w", &word).Write(out);
    VykC3dParameter("REALS", 4, false, nullptr, &reals).Write(out);
    // The parameter objects do not take over their arrays: this one is deleted by the test, and
    // the other two live on the stack.
    delete labels;
    // The file is read through a second handle below, which would miss bytes still held in the
    // first one's buffer.
    std::fflush(out.file);
    std::ifstream in(path, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(in), {}};
    std::fclose(out.file);
    out.file = nullptr;

    // The label table: type 255, ndims 2, characters per label, then labels.
    const size_t labelsAt = 4 + 2 + 5 + 2 + 1 + 9;
    // The index is 23: four section bytes, then GROUP's length and number, its five letters, a
    // two-byte offset, a length byte and nine letters of description. An unlocked record has a
    // positive name length.
    EXPECT_EQ(written[labelsAt], 6);
    EXPECT_EQ(std::string(written.begin() + labelsAt + 2, written.begin() + labelsAt + 8), "LABELS");
    // The value starts ten bytes into the record, after two leading bytes, six letters and the
    // offset. Dimensions go out with the label width first, the reverse of GetDimension.
    EXPECT_EQ(Bytes(written.begin() + labelsAt + 10, written.begin() + labelsAt + 14), (Bytes{255, 2, 8, 3}));
    // A single word: type 2, no dimensions, the word.
    Encoder decoded{kDec, Bytes(512, 0)};
    // This minimal header puts the parameters in block 2 and the data in block 3, so the written
    // section has to start at byte 512.
    decoded.bytes[0] = 0x02;
    decoded.bytes[1] = 0x50;
    decoded.bytes[16] = 0x03;
    decoded.PadTo(512);
    decoded.bytes.insert(decoded.bytes.end(), written.begin(), written.end());
    decoded.PadTo(3 * 512);
    auto records = ReadSection(decoded.bytes, kDec);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(records["GROUP"]->IsLocked());
    EXPECT_STREQ(records["GROUP"]->GetDescription(), "described");
    const VykC3dArray& table = *records["LABELS"]->GetValue();
    EXPECT_EQ(table.GetDimension(0), 3);
    EXPECT_EQ(table.GetDimension(1), 8);
    EXPECT_EQ(RowText(table, 0), "Actor1:L");
    EXPECT_EQ(RowText(table, 1), "RFHD    ");
    // A text ends at its first byte above 127.
    EXPECT_EQ(RowText(table, 2), "A       ");
    const VykC3dArray& w = *records["WORD"]->GetValue();
    EXPECT_EQ(w.GetDimensionCount(), 1);
    EXPECT_EQ(w.GetDimension(0), 1);
    EXPECT_EQ(w.GetInt16(), -2);
    EXPECT_STREQ(records["WORD"]->GetDescription(), "w");
    EXPECT_FLOAT_EQ(static_cast<const float*>(records["REALS"]->GetValue()->GetData())[1], 2.5f);
}

TEST_F(C3dParameters, AccessorsConvertTheFirstElementLikeACast)
{
    VykC3dArray real(nullptr, VykC3dArray::kFloat, {1});
    EXPECT_FLOAT_EQ(real.SetFloat(-3.75f), -3.75f);
    // The fraction is dropped toward zero, so -3.75 gives -3 and not -4.
    EXPECT_EQ(real.GetInt32(), -3);
    EXPECT_EQ(real.GetInt16(), -3);
    EXPECT_EQ(real.GetInt64(), -3);
    EXPECT_DOUBLE_EQ(real.GetDouble(), -3.75);
    EXPECT_EQ(real.SetInt32(7), 7);
    EXPECT_FLOAT_EQ(real.GetFloat(), 7.0f);
    real.SetFloat(1e20f);
    // A value too large for the target is held at its limit, where a plain C++ cast would be
    // undefined.
    EXPECT_EQ(real.GetInt32(), INT32_MAX);
    VykC3dArray word(nullptr, VykC3dArray::kInt16, {2, 3});
    // Integers wrap to the element's width: 70000 - 65536 = 4464. The setter returns what was
    // stored, not what was passed.
    EXPECT_EQ(word.SetInt32(70000), 70000 - 65536);
    EXPECT_EQ(word.GetUInt16(), 70000 - 65536);
    EXPECT_EQ(word.SetInt8(-1), -1);
    EXPECT_EQ(word.GetUInt16(), 65535);
    VykC3dArray byte(nullptr, VykC3dArray::kUInt8, {1});
    EXPECT_EQ(byte.SetInt16(-1), 255);
    EXPECT_EQ(byte.GetInt16(), 255);
    VykC3dArray none;
    // An array without a type has no element to hold the value, so setters and getters answer 0.
    EXPECT_EQ(none.SetDouble(2.0), 0.0);
    EXPECT_EQ(none.GetInt32(), 0);
    EXPECT_EQ(none.GetDimension(0), 0);
    VykC3dArray row;
    word.GetRow(row, 1);
    EXPECT_EQ(row.GetDimensionCount(), 1);
    EXPECT_EQ(row.GetDimension(0), 3);
    // A row is a view into the table's own storage: row 1 of a 2 by 3 table starts three elements
    // in.
    EXPECT_EQ(static_cast<int16_t*>(row.GetData()) - static_cast<int16_t*>(word.GetData()), 3);
    word.GetRow(row, 2);
    EXPECT_EQ(row.GetData(), nullptr);
}

TEST_F(C3dParameters, DamagedInputIsReadToItsEnd)
{
    for (const DamagedC3d& c : DamagedC3dCases()) {
        SCOPED_TRACE(c.what);
        // The result is not checked in this loop; what counts is that reading each image comes to
        // an end.
        ReadEverything(WriteBytes(mFolder, "damaged.bin", c.bytes));
    }
    // The dims of 255^7 and those past their record are refused, the
    // records after them still read; data start 0 refuses the header.
    auto records = ReadSection(DamagedC3dCases()[11].bytes, kIntel);
    // The indexes used from here on depend on the order in DamagedC3dCases: nine truncated images
    // fill 0 to 8, so 9 is the huge header, 11 the dimensions and 13 the zero data start. A case
    // inserted earlier shifts them.
    ASSERT_TRUE(records.count("BIG"));
    // Seven dimensions of 255 multiply to about 7 * 10^16 elements. The record is kept under its
    // name, but its value has no type.
    EXPECT_EQ(records["BIG"]->GetValue()->GetType(), VykC3dArray::kNone);
    ASSERT_TRUE(records.count("LABELS"));
    EXPECT_EQ(records["LABELS"]->GetValue()->GetDimension(0), 200);
    // This table keeps its 200 by 200 size although the record holds five characters; the rest is
    // zero, as the last row shows.
    EXPECT_EQ(RowText(*records["LABELS"]->GetValue(), 199), std::string(200, '\0'));
    EXPECT_TRUE(records.count("ZERO"));
    EXPECT_EQ(ReadEverything(WriteBytes(mFolder, "zero.bin", DamagedC3dCases()[13].bytes)), -1);
    const Bytes huge = DamagedC3dCases()[9].bytes;
    ASSERT_EQ(huge.size(), 2048u);
    ReadSection(huge, kIntel);
    // The header claims about 4.3 billion points in 2048 bytes, and the size check has to say no
    // before frames are read.
    EXPECT_FALSE(mStream->FramesFitFile());
}

} // namespace vyk_c3d_parameter_test
