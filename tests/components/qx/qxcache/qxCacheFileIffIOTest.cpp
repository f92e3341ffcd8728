/*
 * Checks the chunk-file reader and writer on real files in a temporary folder, in the 32-bit "mcc"
 * and the 64-bit "mcx" format. The fixture writes two shapes of file: a frame file, whose time
 * stands only in the header, and a one-file cache, where each frame group begins with its own
 * time. The tests compare the written bytes with the expected layout and read the values back.
 * They then cover format probing, searches by time, reads of the wrong type or size, and damaged
 * input.
 */
#include "components/qx/qxcache/qxCacheFileIffIO.h"

#include "tests/components/iff/qxIffTestBytes.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using iff_test::Seen;

// The write helpers use ASSERT, which on failure leaves only the helper; the calling test goes on
// and fails at its own checks.
class qxCacheFileIffIOTest : public VykTempFolderTest
{
protected:
    qxString Name(const std::string& file) const { return qxString(PathOf(file).c_str(), qxString::kUtf8); }

    // The frame file of one "DoubleVectorArray" element at time 250.
    void WriteFrame(const char* format, const std::string& file)
    {
        qxCacheFileIffIO io(qxCacheFileIO::kWrite, qxString(format));
        ASSERT_TRUE(io.Open(Name(file)));
        // Start and end are both 250, and no WriteTime follows, so the header is the only place
        // that holds the frame's time.
        ASSERT_TRUE(io.WriteHeader(qxString(u"0.1"), 250, 250));
        io.BeginChannels();
        io.WriteChannelName(qxString(u"pts"));
        const double point[3] = {1.0, -2.5, 3.25};
        ASSERT_TRUE(io.WriteDoubleVectorArray(point, 1));
        io.EndChannels();
        io.Close();
    }

    // A one-file cache with frames at the given times, one "Int32Array"
    // channel "c" holding the time.
    void WriteOneFile(const char* format, const std::string& file, const std::vector<int32_t>& times)
    {
        qxCacheFileIffIO io(qxCacheFileIO::kWrite, qxString(format));
        ASSERT_TRUE(io.Open(Name(file)));
        // The header range 0 to 1 is deliberately not that of the frames. Searches for 250 and 500
        // in such a file must still succeed, so they can't rely on the header.
        io.WriteHeader(qxString(u"0.1"), 0, 1);
        for (int32_t t : times) {
            io.BeginChannels();
            io.WriteTime(t);
            io.WriteChannelName(qxString(u"c"));
            // The value equals the frame's time, so a test that reads it back knows which frame
            // the reader landed in.
            io.WriteInt32Array(&t, 1);
            io.EndChannels();
        }
        io.Close();
    }
};

TEST_F(qxCacheFileIffIOTest, FrameFileBytesOfBothWidths)
{
    WriteFrame("mcc", "f.mc");
    const std::string bytes4 = VykTestTempFolder::ReadFile(PathOf("f.mc"));
    // Two groups, each with an 8-byte header: 8 + 40 for the file header and 8 + 60 for the
    // channels make 116.
    ASSERT_EQ(116u, bytes4.size());
    // Each entry gives nesting depth, tag, data size, group type and the number of fill bytes. A
    // group's size covers its 4-byte type and its chunks with their headers: 4 + 3 * (8 + 4) = 40,
    // and 4 + 12 + 12 + 32 = 60.
    const std::vector<Seen> expected4 = {
        {0, "FOR4", 40, "CACH", 0}, {1, "VRSN", 4, "", 0}, {1, "STIM", 4, "", 0}, {1, "ETIM", 4, "", 0},
        {0, "FOR4", 60, "MYCH", 0}, {1, "CHNM", 4, "", 0}, {1, "SIZE", 4, "", 0}, {1, "DVCA", 24, "", 0}};
    EXPECT_EQ(expected4, iff_test::DecodeFile(bytes4, false));
    // The text starts behind the group header, the group type and the chunk header: 8 + 4 + 8 =
    // 20. The explicit length 4 keeps the terminating zero in the comparison.
    EXPECT_EQ(std::string("0.1\0", 4), bytes4.substr(20, 4));
    EXPECT_EQ(250u, iff_test::Be(bytes4, 32, 4));
    EXPECT_EQ(250u, iff_test::Be(bytes4, 44, 4));
    // The second group starts at 48, so its first chunk's data is at 48 + 12 + 8 = 68.
    EXPECT_EQ(std::string("pts\0", 4), bytes4.substr(68, 4));
    EXPECT_EQ(1u, iff_test::Be(bytes4, 80, 4));
    double y = 0;
    // The vector's data starts at 92, so the second component is at 100. The 8 bytes are read as a
    // big-endian integer, and the bit pattern is then copied into a double.
    const uint64_t bits = iff_test::Be(bytes4, 100, 8);
    std::memcpy(&y, &bits, 8);
    EXPECT_EQ(-2.5, y);

    WriteFrame("mcx", "f.mcx");
    const std::string bytes8 = VykTestTempFolder::ReadFile(PathOf("f.mcx"));
    // Headers take 16 bytes here and data is filled up to a multiple of 8. A 4-byte chunk thus
    // takes 16 + 4 + 4 = 24, and the file is (16 + 76 + 4) + (16 + 92 + 4) = 208.
    ASSERT_EQ(208u, bytes8.size());
    const std::vector<Seen> expected8 = {
        {0, "FOR8", 76, "CACH", 4}, {1, "VRSN", 4, "", 4}, {1, "STIM", 4, "", 4}, {1, "ETIM", 4, "", 4},
        {0, "FOR8", 92, "MYCH", 4}, {1, "CHNM", 4, "", 4}, {1, "SIZE", 4, "", 4}, {1, "DVCA", 24, "", 0}};
    EXPECT_EQ(expected8, iff_test::DecodeFile(bytes8, true));

    // Read back by readers made for the format and for neither format.
    for (const char* file : {"f.mc", "f.mcx"}) {
        for (const char* format : {"mcc", "mcx", "cache"}) {
            SCOPED_TRACE(std::string(file) + " " + format);
            const bool wide = std::strcmp(file, "f.mcx") == 0;
            // Skips a reader made for the other width: "f.mc" with "mcx" gives true != false. Four
            // of the six pairs remain, two of them with "cache", which names neither width and
            // leaves the reader to find it out from the file.
            if (std::strcmp(format, "cache") != 0 && (std::strcmp(format, "mcx") == 0) != wide)
                continue;
            qxCacheFileIffIO io(qxCacheFileIO::kRead, qxString(format));
            ASSERT_TRUE(io.Open(Name(file)));
            EXPECT_EQ(250, io.startTime);
            EXPECT_EQ(250, io.endTime);
            EXPECT_EQ(qxString(u"0.1"), io.version);
            ASSERT_TRUE(io.FindChannels());
            ASSERT_TRUE(io.FindChannelName(qxString(u"pts")));
            ASSERT_EQ(1, io.ReadSize());
            double point[3] = {};
            ASSERT_TRUE(io.ReadDoubleVectorArray(point, 1));
            EXPECT_EQ(1.0, point[0]);
            EXPECT_EQ(-2.5, point[1]);
            EXPECT_EQ(3.25, point[2]);
            if (wide)
                EXPECT_NE(nullptr, dynamic_cast<qxIffFile8*>(io.chunkFile()));
            else
                EXPECT_NE(nullptr, dynamic_cast<qxIffFile4*>(io.chunkFile()));
            // The extension follows the format the reader was made with, not the file it opened: a
            // "cache" reader on "f.mcx" still answers "mc".
            EXPECT_EQ(qxString(std::strcmp(format, "mcx") == 0 ? u"mcx" : u"mc"), io.GetExtension());
        }
    }
}

TEST_F(qxCacheFileIffIOTest, ProbingAndModes)
{
    qxCacheFileIffIO none(qxCacheFileIO::kRead, qxString(u"cache"));
    // With a format of neither width there is no chunk file before the first Open. Reads then fail
    // or give 0, while the write calls below still report success.
    EXPECT_EQ(nullptr, none.chunkFile());
    EXPECT_FALSE(none.ReadHeader());
    EXPECT_EQ(0, none.ReadSize());
    EXPECT_TRUE(none.WriteChannelName(qxString(u"x")));
    EXPECT_TRUE(none.WriteInt3Chunk(3));
    EXPECT_FALSE(none.Reopen());
    // A missing file is probed as 64-bit and does not open.
    EXPECT_FALSE(none.Open(Name("missing.mc")));
    EXPECT_NE(nullptr, dynamic_cast<qxIffFile8*>(none.chunkFile()));
    // An empty name fails instead of aborting.
    EXPECT_FALSE(none.Open(qxString()));
    // Each file is probed again: the missing one does not decide the next.
    WriteFrame("mcc", "narrow.mc");
    EXPECT_TRUE(none.Open(Name("narrow.mc")));
    EXPECT_NE(nullptr, dynamic_cast<qxIffFile4*>(none.chunkFile()));
    // The file it opened tells the reader its width, either way, and the
    // header is then read from the start.
    WriteFrame("mcx", "wide.mcx");
    // The same object goes from narrow to wide and back, so each Open must replace the chunk file
    // of the one before.
    EXPECT_TRUE(none.Open(Name("wide.mcx")));
    EXPECT_NE(nullptr, dynamic_cast<qxIffFile8*>(none.chunkFile()));
    EXPECT_TRUE(none.Open(Name("narrow.mc")));
    EXPECT_NE(nullptr, dynamic_cast<qxIffFile4*>(none.chunkFile()));
    EXPECT_TRUE(none.Open(Name("narrow.mc")));
    // Opening the same file twice in a row must start reading afresh, or the frame group wouldn't
    // be found.
    EXPECT_TRUE(none.FindChannels());

    WriteOneFile("mcc", "a.mc", {0});
    qxCacheFileIffIO append(qxCacheFileIO::kAppend, qxString(u"mcc"));
    ASSERT_TRUE(append.Open(Name("a.mc")));
    // No WriteHeader here: append mode adds a frame group behind the existing header and the frame
    // at 0.
    append.BeginChannels();
    append.WriteTime(250);
    append.EndChannels();
    append.Close();
    qxCacheFileIffIO reader(qxCacheFileIO::kRead, qxString(u"mcc"));
    ASSERT_TRUE(reader.Open(Name("a.mc")));
    int32_t found = 0;
    EXPECT_TRUE(reader.FindTime(250, found));
    EXPECT_EQ(250, found);

    qxCacheFileIffIO writer(qxCacheFileIO::kWrite, qxString(u"mcc"));
    ASSERT_TRUE(writer.Open(Name("a.mc")));
    // In write mode there is no header to read back, even right after a successful Open.
    EXPECT_FALSE(writer.ReadHeader());
}

TEST_F(qxCacheFileIffIOTest, FindTimeRewindsOnceAndUsesKnownFrames)
{
    for (const char* format : {"mcc", "mcx"}) {
        SCOPED_TRACE(format);
        WriteOneFile(format, "one.dat", {0, 250, 500});
        qxCacheFileIffIO io(qxCacheFileIO::kRead, qxString(format));
        ASSERT_TRUE(io.Open(Name("one.dat")));
        int32_t found = -1;
        // Starting with the last frame makes the reader pass 0 and 250, so the search for 250
        // below has to go backwards.
        ASSERT_TRUE(io.FindTime(500, found));
        EXPECT_EQ(500, found);
        int32_t value = 0;
        ASSERT_TRUE(io.FindChannelName(qxString(u"c")));
        ASSERT_EQ(1, io.ReadSize());
        ASSERT_TRUE(io.ReadInt32Array(&value, 1));
        EXPECT_EQ(500, value);
        ASSERT_TRUE(io.FindTime(250, found));
        EXPECT_EQ(250, found);
        // One miss between two frames and one behind the last; neither may spoil the searches that
        // follow.
        EXPECT_FALSE(io.FindTime(125, found));
        EXPECT_FALSE(io.FindTime(750, found));
        // Every order of known and unknown frames gives the forward scan's answer.
        for (int32_t t : {0, 500, 250, 0, 500, 375, 250}) {
            // Of the times in the list only 375 isn't a multiple of 250, so it is the one expected
            // miss.
            const bool expected = t % 250 == 0;
            EXPECT_EQ(expected, io.FindTime(t, found)) << t;
            if (expected) {
                ASSERT_TRUE(io.FindChannelName(qxString(u"c")));
                ASSERT_EQ(1, io.ReadSize());
                ASSERT_TRUE(io.ReadInt32Array(&value, 1));
                EXPECT_EQ(t, value);
                // Leaves the frame after its data was read, so the next search starts from outside
                // a group.
                io.EndReadChannels();
            }
        }
        // A fresh reader walking forward only.
        qxCacheFileIffIO fresh(qxCacheFileIO::kRead, qxString(format));
        ASSERT_TRUE(fresh.Open(Name("one.dat")));
        EXPECT_TRUE(fresh.FindTime(250, found));
        EXPECT_FALSE(fresh.FindTime(125, found));
        // Frame 0 was passed on the way to 250, and the search for 125 has failed since; the
        // reader must still get back to the start.
        EXPECT_TRUE(fresh.FindTime(0, found));
    }
}

TEST_F(qxCacheFileIffIOTest, OneFileHeaderAndTimeLedFrames)
{
    WriteOneFile("mcc", "one.mc", {0, 250});
    const std::string bytes = VykTestTempFolder::ReadFile(PathOf("one.mc"));
    // The name "c" with its terminating zero is 2 bytes and gets 2 fill bytes, which count towards
    // the group: 4 + 12 + (8 + 2 + 2) + 12 + 12 = 52.
    const std::vector<Seen> expected = {
        {0, "FOR4", 40, "CACH", 0}, {1, "VRSN", 4, "", 0}, {1, "STIM", 4, "", 0}, {1, "ETIM", 4, "", 0},
        {0, "FOR4", 52, "MYCH", 0}, {1, "TIME", 4, "", 0}, {1, "CHNM", 2, "", 2}, {1, "SIZE", 4, "", 0},
        {1, "INTA", 4, "", 0},      {0, "FOR4", 52, "MYCH", 0}, {1, "TIME", 4, "", 0}, {1, "CHNM", 2, "", 2},
        {1, "SIZE", 4, "", 0},      {1, "INTA", 4, "", 0}};
    EXPECT_EQ(expected, iff_test::DecodeFile(bytes, false));
    EXPECT_EQ(0u, iff_test::Be(bytes, 32, 4));
    EXPECT_EQ(1u, iff_test::Be(bytes, 44, 4));
    // Each frame group: 8 header bytes, then its type and the "TIME" chunk first.
    EXPECT_EQ(0u, iff_test::Be(bytes, 48 + 12 + 8, 4));
    // The first frame group takes 8 + 52 = 60 bytes from 48 on, so the second starts at 108.
    EXPECT_EQ(250u, iff_test::Be(bytes, 108 + 12 + 8, 4));
}

TEST_F(qxCacheFileIffIOTest, ArrayReadsCheckTagAndSize)
{
    qxCacheFileIffIO io(qxCacheFileIO::kWrite, qxString(u"mcc"));
    ASSERT_TRUE(io.Open(Name("a.mc")));
    io.WriteHeader(qxString(u"0.1"), 0, 0);
    io.BeginChannels();
    const double d[2] = {1.5, 2.5};
    const float f[3] = {1, 2, 3};
    const int32_t n[2] = {7, -8};
    io.WriteDoubleArray(d, 2);
    io.WriteFloatArray(f, 3);
    io.WriteInt32Array(n, 2);
    // One vector takes all three floats of f.
    io.WriteFloatVectorArray(f, 1);
    io.EndChannels();
    io.Close();

    qxCacheFileIffIO in(qxCacheFileIO::kRead, qxString(u"mcc"));
    ASSERT_TRUE(in.Open(Name("a.mc")));
    ASSERT_TRUE(in.FindChannels());
    double dd[2] = {};
    EXPECT_EQ(2, in.ReadSize());
    // One element too few: fails and the chunk is gone.
    EXPECT_FALSE(in.ReadDoubleArray(dd, 1));
    // Reading 3 here proves that the failed read used up the double data; otherwise that chunk
    // would be next instead of a size.
    EXPECT_EQ(3, in.ReadSize());
    // The wrong type: fails and consumes.
    EXPECT_FALSE(in.ReadDoubleArray(dd, 3));
    EXPECT_EQ(2, in.ReadSize());
    int32_t nn[2] = {};
    ASSERT_TRUE(in.ReadInt32Array(nn, 2));
    EXPECT_EQ(-8, nn[1]);
    EXPECT_EQ(1, in.ReadSize());
    float ff[3] = {};
    ASSERT_TRUE(in.ReadFloatVectorArray(ff, 1));
    EXPECT_EQ(3.0f, ff[2]);
    // Behind the last chunk of the group the size is 0.
    EXPECT_EQ(0, in.ReadSize());
}

TEST_F(qxCacheFileIffIOTest, TextBoolAndIntChunks)
{
    qxCacheFileIffIO io(qxCacheFileIO::kWrite, qxString(u"mcx"));
    ASSERT_TRUE(io.Open(Name("t.mcx")));
    io.WriteHeader(qxString(u"0.1"), 0, 0);
    // A group of another type than the channel groups; EndChannels closes it as well.
    io.BeginGroupOfType(qxIffTag("XTRA"));
    io.WriteChannelName(qxString(u"first\nsecond"));
    io.WriteBoolChunk(true);
    io.WriteBoolChunk(false);
    io.WriteInt3Chunk(42);
    io.WriteStringChunk(qxIffTag("NAME"), qxString(u"abc"));
    io.WriteIntChunk(qxIffTag("NUMB"), -3);
    io.WriteStringChunk(qxIffTag("NAME"), qxString());
    io.EndChannels();
    io.Close();

    qxCacheFileIffIO in(qxCacheFileIO::kRead, qxString(u"mcx"));
    ASSERT_TRUE(in.Open(Name("t.mcx")));
    // There is no channel group in this file. The failed search has moved through it, so Reopen is
    // needed before the "XTRA" group is looked for.
    EXPECT_FALSE(in.FindChannels());
    ASSERT_TRUE(in.Reopen());
    ASSERT_TRUE(in.FindGroupOfType(qxIffTag("XTRA")));
    qxString name;
    ASSERT_TRUE(in.ReadChannelName(name));
    // A channel name is read up to and including its first line break; the rest is dropped.
    EXPECT_EQ(qxString(u"first\n"), name);
    bool flag = false;
    EXPECT_TRUE(in.ReadBoolChunk(flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(in.ReadBoolChunk(flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(42, in.ReadInt3Chunk());
    qxString text;
    // The chunk met here is "NAME" with "abc". Asking for another tag fails but consumes it, which
    // is why the number can be read next.
    EXPECT_FALSE(in.ReadStringChunk(qxIffTag("OTHR"), text));
    int32_t value = 0;
    EXPECT_TRUE(in.ReadIntChunk(qxIffTag("NUMB"), value));
    EXPECT_EQ(-3, value);
    EXPECT_TRUE(in.ReadStringChunk(qxIffTag("NAME"), text));
    EXPECT_EQ(qxString(), text);
    // The group has no chunk left.
    EXPECT_FALSE(in.ReadStringChunk(qxIffTag("NAME"), text));
}

// Hostile frame files: truncations, byte flips and oversized sizes never
// crash and fail the reads they touch. A frame file cut anywhere, or whose
// header group's size runs past its end, never reads as whole.
TEST_F(qxCacheFileIffIOTest, DamagedFramesFailCleanly)
{
    for (const char* format : {"mcc", "mcx"}) {
        WriteFrame(format, "good.dat");
        const std::string good = VykTestTempFolder::ReadFile(PathOf("good.dat"));
        // Runs the whole chain of reads on the given bytes and stops at the first step that fails,
        // so true means that the vector was read as well.
        const auto readsWhole = [&](const std::string& bytes) {
            MakeFile("cut.dat", bytes);
            qxCacheFileIffIO io(qxCacheFileIO::kRead, qxString(format));
            double point[3] = {};
            return io.Open(Name("cut.dat")) && io.FindChannels() && io.FindChannelName(qxString(u"pts")) &&
                   io.ReadSize() == 1 && io.ReadDoubleVectorArray(point, 1);
        };
        // The undamaged file has to pass first, or the failures expected below would prove
        // nothing.
        ASSERT_TRUE(readsWhole(good)) << format;
        // A 64-bit frame group ends in 4 fill bytes, which hold no data.
        const size_t dataEnd = good.size() - (std::string(format) == "mcx" ? 4 : 0);
        // dataEnd itself is left out, since a 64-bit file cut there has lost only fill bytes: 208
        // - 4 = 204.
        for (size_t cut = 0; cut < dataEnd; ++cut)
            EXPECT_FALSE(readsWhole(good.substr(0, cut))) << format << " cut at " << cut;
        std::string longer = good;
        // In the 32-bit file this turns the size 40 into 0x007F0028, over eight million in a file
        // of 116 bytes.
        longer[std::string(format) == "mcc" ? 5 : 13] = char(0x7F); // the header group's size
        EXPECT_FALSE(readsWhole(longer)) << format;
        std::vector<std::string> damaged;
        // Begins with an empty file.
        for (size_t cut = 0; cut < good.size(); cut += 5)
            damaged.push_back(good.substr(0, cut));
        // Tags, sizes and values start at multiples of 4.
        for (size_t at = 0; at < good.size(); at += 4) {
            std::string flipped = good;
            // Sizes and numbers are stored with the high byte first, so this changes the top bit:
            // a 32-bit size of 4 becomes 0x80000004. Setting the byte to 0x7F below gives
            // 0x7F000004, huge but still positive as a signed number.
            flipped[at] = char(flipped[at] ^ 0x80);
            damaged.push_back(flipped);
            std::string big = good;
            big[at] = char(0x7F);
            damaged.push_back(big);
        }
        // Nothing is expected of the results here, as some damage hits only values or fill bytes.
        // The loop just has to finish.
        for (const std::string& bytes : damaged) {
            MakeFile("bad.dat", bytes);
            qxCacheFileIffIO io(qxCacheFileIO::kRead, qxString(format));
            if (!io.Open(Name("bad.dat")))
                continue;
            int32_t found = 0;
            io.FindTime(250, found);
            // The time search may have stopped anywhere, so reading starts over before the
            // channels are looked for.
            io.Reopen();
            if (!io.FindChannels() || !io.FindChannelName(qxString(u"pts")))
                continue;
            // The count read sizes nothing here; a data chunk of another
            // size or tag fails the read of one element.
            io.ReadSize();
            // Room for exactly the one vector asked for, whatever count the damaged file claims.
            double point[3] = {};
            io.ReadDoubleVectorArray(point, 1);
        }
    }
}

} // namespace
