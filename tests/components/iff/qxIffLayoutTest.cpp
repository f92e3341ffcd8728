// Byte layouts written by the stream layer and the file classes, checked by
// the test's own decoder and against bytes built in the test.
#include "components/iff/qxIffFile.h"
#include "components/iff/qxIffStream.h"
#include "tests/components/iff/qxIffTestBytes.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using iff_test::Bytes;
using iff_test::DecodeFile;
using iff_test::Seen;

namespace {

// Writes small IFF groups through the 32-bit and 64-bit stream functions and through the file
// classes, then compares what was stored with sizes, padding and bytes worked out by hand.
// WriteTwoChunks and WriteFrameFile are the shared writers: one call order serves both widths, and
// the layer struct or file object passed in picks the real functions. The output is closed before
// it is read, so that sizes filled in late are in place. Two tests also read their groups back,
// one through a pipe and one through qxIffFile8.
const qxIffTag kTEST("TEST");
const qxIffTag kA("AAAA");
const qxIffTag kB("BBBB");

class IffLayoutTest : public VykTempFolderTest {};

// The group of two chunks (5 and 8 bytes) of the examples, begun with an open size.
template <class Stream, class Layer>
void WriteTwoChunks(Stream* s, const Layer& layer, bool openChunks)
{
    // The layer's form picks the group tag, so the caller must pair a 32-bit stream with Layer32
    // and a 64-bit one with Layer64. A failed ASSERT returns from this helper only; the calling
    // test still goes on to close the stream and compare.
    ASSERT_EQ(0, layer.beginGroup(s, qxIffTagFOR4 == layer.form ? qxIffTagFOR4 : qxIffTagFOR8, kTEST));
    if (openChunks) {
        // A size of -1 leaves the chunk open: its length is known only at endChunk, after the data
        // has been written.
        ASSERT_EQ(0, layer.beginChunk(s, kA, -1));
        ASSERT_EQ(5, layer.writeData(s, "hello", 5));
        ASSERT_EQ(0, layer.endChunk(s));
        ASSERT_EQ(0, layer.beginChunk(s, kB, -1));
        ASSERT_EQ(8, layer.writeData(s, "12345678", 8));
        ASSERT_EQ(0, layer.endChunk(s));
    } else {
        // Here the size goes in with the data, so the group is the only level whose size is still
        // open.
        ASSERT_EQ(0, layer.writeChunk(s, kA, 5, "hello"));
        ASSERT_EQ(0, layer.writeChunk(s, kB, 8, "12345678"));
    }
    ASSERT_EQ(0, layer.endGroup(s));
}

// Gives the 32-bit functions the same member names as Layer64, so that the template above compiles
// for either width. It holds no stream; each call forwards to the one it is given.
struct Layer32 {
    qxIffTag form = qxIffTagFOR4;
    int beginGroup(qxIffStream* s, qxIffTag t, qxIffTag y) const { return qxIffBeginGroup(s, t, int32_t(y.value())); }
    int beginChunk(qxIffStream* s, qxIffTag t, int32_t n) const { return qxIffBeginChunk(s, t, n); }
    int writeData(qxIffStream* s, const char* d, int32_t n) const { return qxIffWriteChunkData(s, d, n); }
    int endChunk(qxIffStream* s) const { return qxIffEndChunk(s); }
    int writeChunk(qxIffStream* s, qxIffTag t, int32_t n, const char* d) const { return qxIffWriteChunk(s, t, n, d); }
    int endGroup(qxIffStream* s) const { return qxIffEndGroup(s); }
};

// The 64-bit counterpart of Layer32. Sizes and the count returned by writeData are int64_t here,
// while the group type still travels as a 32-bit value.
struct Layer64 {
    qxIffTag form = qxIffTagFOR8;
    int beginGroup(qxIffStream64* s, qxIffTag t, qxIffTag y) const { return qxIffBeginGroup64(s, t, int32_t(y.value())); }
    int beginChunk(qxIffStream64* s, qxIffTag t, int64_t n) const { return qxIffBeginChunk64(s, t, n); }
    int64_t writeData(qxIffStream64* s, const char* d, int64_t n) const { return qxIffWriteChunkData64(s, d, n); }
    int endChunk(qxIffStream64* s) const { return qxIffEndChunk64(s); }
    int writeChunk(qxIffStream64* s, qxIffTag t, int64_t n, const char* d) const { return qxIffWriteChunk64(s, t, n, d); }
    int endGroup(qxIffStream64* s) const { return qxIffEndGroup64(s); }
};

// A plain file can be sought in, so the group size, unknown at the start, ends up as a real number
// in the header and no end markers are stored.
TEST_F(IffLayoutTest, OpenGroupOnAFileIsPatchedToItsSize)
{
    const std::string path32 = PathOf("two.bin");
    qxIffStream* s = qxIffOpen(path32.c_str(), "w");
    ASSERT_NE(nullptr, s);
    WriteTwoChunks(s, Layer32(), false);
    ASSERT_EQ(0, qxIffClose(s));
    const std::string bytes32 = ReadAll(path32);
    // 8 bytes of group header plus the group's 36: 4 for the type, 8 + 5 + 3 of padding for AAAA,
    // and 8 + 8 for BBBB.
    ASSERT_EQ(44u, bytes32.size());
    // Each row gives depth, tag, size, group type and padding. The size of AAAA stays 5; its 3
    // padding bytes count only in the size of the group around it.
    const std::vector<Seen> expected32 = {
        {0, "FOR4", 36, "TEST", 0}, {1, "AAAA", 5, "", 3}, {1, "BBBB", 8, "", 0}};
    EXPECT_EQ(expected32, DecodeFile(bytes32, false));

    const std::string path64 = PathOf("two8.bin");
    qxIffStream64* s64 = qxIffOpen64(path64.c_str(), "w");
    ASSERT_NE(nullptr, s64);
    WriteTwoChunks(s64, Layer64(), false);
    ASSERT_EQ(0, qxIffClose64(s64));
    const std::string bytes64 = ReadAll(path64);
    // 16-byte headers, chunks padded to 8, and the group's own fill of 4 bytes.
    const size_t groupSize = 4 + (16 + 8) + (16 + 8);
    // 4 + 24 + 24 gives a group size of 52, and 16 + 52 + 4 gives 72 bytes in the file. The last 4
    // bring the end to a multiple of 8 and are not part of the stored 52.
    ASSERT_EQ(16 + groupSize + 4, bytes64.size());
    const std::vector<Seen> expected64 = {
        {0, "FOR8", groupSize, "TEST", 4}, {1, "AAAA", 5, "", 3}, {1, "BBBB", 8, "", 0}};
    EXPECT_EQ(expected64, DecodeFile(bytes64, true));
}

TEST_F(IffLayoutTest, OpenSizesOnAPipeCarryEndMarkersAndReadBackAlike)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "64-bit" : "32-bit");
        const std::string out = PathOf(wide ? "pipe8.bin" : "pipe4.bin");
        // A pipe cannot be sought in, so no header can be corrected once it has been sent. That is
        // what forces the end markers expected below.
        const std::string writer = "|cat > '" + out + "'";
        if (wide) {
            qxIffStream64* s = qxIffOpen64(writer.c_str(), "w");
            ASSERT_NE(nullptr, s);
            WriteTwoChunks(s, Layer64(), true);
            ASSERT_EQ(0, qxIffClose64(s));
        } else {
            qxIffStream* s = qxIffOpen(writer.c_str(), "w");
            ASSERT_NE(nullptr, s);
            WriteTwoChunks(s, Layer32(), true);
            ASSERT_EQ(0, qxIffClose(s));
        }
        Bytes expected;
        // Open groups and chunks carry this in place of a size: the top bit set, with 2 in the low
        // bits.
        const uint64_t marked = wide ? 0x8000000000000002ull : 0x80000002u;
        const uint64_t endMarker = wide ? 0x8000000000000000ull : 0x80000000u;
        expected.header(wide ? "FOR8" : "FOR4", marked, wide).tag("TEST");
        // The padding comes before the end marker: hello is filled from 5 to 8 bytes, and the EOVC
        // header follows on the boundary.
        expected.header("AAAA", marked, wide).raw("hello").zeros(3).header("EOVC", endMarker, wide);
        expected.header("BBBB", marked, wide).raw("12345678").header("EOVC", endMarker, wide);
        // GEND closes the open group with a size of 0, unlike EOVC, whose size field has the top
        // bit set. In the wide form 20 + 40 + 40 + 16 makes 116 bytes, hence the 4 bytes of fill
        // that reach 120.
        expected.header("GEND", 0, wide);
        if (wide)
            expected.zeros(4); // the group's fill to 8
        // The comparison is reliable only because closing the stream has waited for cat to finish
        // writing the file.
        EXPECT_EQ(expected.text, ReadAll(out));

        // Read back from a pipe: the same group and chunks.
        const std::string reader = "|cat " + out;
        // Both chunks land here one after the other, 5 bytes and then 8 from offset 5, for the
        // single comparison after the branches.
        char data[16] = {};
        if (wide) {
            qxIffStream64* r = qxIffOpen64(reader.c_str(), "r");
            ASSERT_NE(nullptr, r);
            uint32_t tag = 0;
            uint32_t type = 0;
            int64_t size = 0;
            ASSERT_EQ(0, qxIffReadGroupHeader64(r, &tag, &type));
            EXPECT_EQ(qxIffTagFOR8.value(), tag);
            EXPECT_EQ(kTEST.value(), type);
            ASSERT_EQ(0, qxIffReadChunkHeader64(r, &tag, &size));
            EXPECT_EQ(kA.value(), tag);
            // The size from the header is not compared, since the chunk was written open. The test
            // asks for the 5 bytes it knows are there.
            EXPECT_EQ(5, qxIffReadChunkData64(r, data, 5));
            // Must also pass the 3 padding bytes and the EOVC marker, or the next header read
            // would not be BBBB.
            EXPECT_EQ(0, qxIffSkipChunk64(r));
            ASSERT_EQ(0, qxIffReadChunkHeader64(r, &tag, &size));
            EXPECT_EQ(kB.value(), tag);
            EXPECT_EQ(8, qxIffReadChunkData64(r, data + 5, 8));
            EXPECT_EQ(0, qxIffSkipChunk64(r));
            // The result 1 means that no chunk is left in this group; GEND is not handed out as a
            // chunk. After leaving the group the same result marks the end of the input.
            EXPECT_EQ(1, qxIffReadChunkHeader64(r, &tag, &size));
            EXPECT_EQ(0, qxIffLeaveGroup64(r));
            EXPECT_EQ(1, qxIffReadChunkHeader64(r, &tag, &size));
            EXPECT_EQ(0, qxIffClose64(r));
        } else {
            qxIffStream* r = qxIffOpen(reader.c_str(), "r");
            ASSERT_NE(nullptr, r);
            uint32_t tag = 0;
            uint32_t type = 0;
            int32_t size = 0;
            ASSERT_EQ(0, qxIffReadGroupHeader(r, &tag, &type));
            EXPECT_EQ(qxIffTagFOR4.value(), tag);
            ASSERT_EQ(0, qxIffReadChunkHeader(r, &tag, &size));
            EXPECT_EQ(kA.value(), tag);
            EXPECT_EQ(5, qxIffReadChunkData(r, data, 5));
            EXPECT_EQ(0, qxIffSkipChunk(r));
            ASSERT_EQ(0, qxIffReadChunkHeader(r, &tag, &size));
            EXPECT_EQ(kB.value(), tag);
            EXPECT_EQ(8, qxIffReadChunkData(r, data + 5, 8));
            EXPECT_EQ(0, qxIffSkipChunk(r));
            // As in the wide branch: 1 ends the group, and 1 again after qxIffLeaveGroup ends the
            // stream.
            EXPECT_EQ(1, qxIffReadChunkHeader(r, &tag, &size));
            EXPECT_EQ(0, qxIffLeaveGroup(r));
            EXPECT_EQ(1, qxIffReadChunkHeader(r, &tag, &size));
            EXPECT_EQ(0, qxIffClose(r));
        }
        EXPECT_EQ(std::string("hello12345678"), std::string(data, 13));
    }
}

TEST_F(IffLayoutTest, FiveByteChunksArePaddedToTheirLevel)
{
    // The padding expected after 5 data bytes under each group tag.
    struct Case {
        const char* group;
        bool wide;
        size_t pad;
    };
    // FORM pads to 2, so 5 becomes 6. FOR4 pads to 4 and FOR8 to 8, and both turn 5 into 8, so
    // this length alone cannot tell those two apart; the 4-byte chunks of the frame files below
    // do.
    const Case cases[] = {{"FOR4", false, 3}, {"FORM", false, 1}, {"FOR8", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const std::string path = PathOf(std::string(c.group) + ".bin");
        if (c.wide) {
            qxIffStream64* s = qxIffOpen64(path.c_str(), "w");
            ASSERT_NE(nullptr, s);
            ASSERT_EQ(0, qxIffBeginGroup64(s, qxIffTag(c.group), int32_t(kTEST.value())));
            ASSERT_EQ(0, qxIffWriteChunk64(s, kA, 5, "hello"));
            ASSERT_EQ(0, qxIffEndGroup64(s));
            ASSERT_EQ(0, qxIffClose64(s));
        } else {
            qxIffStream* s = qxIffOpen(path.c_str(), "w");
            ASSERT_NE(nullptr, s);
            ASSERT_EQ(0, qxIffBeginGroup(s, qxIffTag(c.group), int32_t(kTEST.value())));
            ASSERT_EQ(0, qxIffWriteChunk(s, kA, 5, "hello"));
            ASSERT_EQ(0, qxIffEndGroup(s));
            ASSERT_EQ(0, qxIffClose(s));
        }
        const std::vector<Seen> seen = DecodeFile(ReadAll(path), c.wide);
        // Entry 0 is the group and entry 1 its chunk. The fatal check guards the indexing that
        // follows.
        ASSERT_EQ(2u, seen.size());
        EXPECT_EQ("AAAA", seen[1].tag);
        EXPECT_EQ(5u, seen[1].size);
        EXPECT_EQ(c.pad, seen[1].pad);
    }
}

// The frame file of a channel cache: a header group and one frame group,
// written through the file classes as the channel files write them.
void WriteFrameFile(qxIffFile& file, const std::string& path)
{
    ASSERT_TRUE(file.Open(path.c_str(), "w"));
    // The file object supplies its own group tag, FOR4 for qxIffFile4 and FOR8 for qxIffFile8,
    // which lets one function write both formats.
    const qxIffTag group = file.GetGroupTag(0);
    // Returns a string by value. The temporary lives until the end of the full call expression, so
    // taking data() from it inside a WriteChunk argument is valid, but keeping that pointer longer
    // is not.
    auto be32 = [](int32_t v) {
        Bytes b;
        b.be32(uint32_t(v));
        return b.text;
    };
    file.BeginGroup(group, qxIffTag("CACH"));
    file.BeginChunk(qxIffTag("VRSN"));
    // The terminating NUL is stored too, so "0.1" makes a chunk of 4 bytes, as "pts" does further
    // down.
    file.WriteString("0.1");
    file.EndChunk();
    file.WriteChunk(qxIffTag("STIM"), 4, be32(250).data());
    file.WriteChunk(qxIffTag("ETIM"), 4, be32(250).data());
    file.EndGroup();
    file.BeginGroup(group, qxIffTag("MYCH"));
    file.BeginChunk(qxIffTag("CHNM"));
    file.WriteString("pts");
    file.EndChunk();
    file.WriteChunk(qxIffTag("SIZE"), 4, be32(1).data());
    Bytes values;
    for (double d : {1.0, 2.0, 3.0}) {
        uint64_t bits = 0;
        // Copies the bit pattern of the double. A cast would convert the value instead and turn
        // 1.0 into the integer 1.
        std::memcpy(&bits, &d, 8);
        values.be64(bits);
    }
    // Three doubles of 8 bytes each make the 24.
    file.WriteChunk(qxIffTag("DVCA"), 24, values.text.data());
    file.EndGroup();
    file.Close();
}

TEST_F(IffLayoutTest, ChannelFrameFilesOfBothWidths)
{
    qxIffFile4 file4;
    WriteFrameFile(file4, PathOf("frame.mc"));
    const std::string bytes4 = ReadAll(PathOf("frame.mc"));
    // The first group holds 4 + 3 * (8 + 4) = 40 bytes and the second 4 + 12 + 12 + (8 + 24) = 60.
    // With two 8-byte group headers that is 116.
    ASSERT_EQ(116u, bytes4.size());
    const std::vector<Seen> expected4 = {
        {0, "FOR4", 40, "CACH", 0}, {1, "VRSN", 4, "", 0}, {1, "STIM", 4, "", 0}, {1, "ETIM", 4, "", 0},
        {0, "FOR4", 60, "MYCH", 0}, {1, "CHNM", 4, "", 0}, {1, "SIZE", 4, "", 0}, {1, "DVCA", 24, "", 0}};
    EXPECT_EQ(expected4, DecodeFile(bytes4, false));
    // The text starts at 20: 8 for the group header, 4 for the type, 8 for the chunk header. It
    // ends at 24, so the STIM header fills 24 to 31 and its value lies at 32.
    EXPECT_EQ(std::string("0.1\0", 4), bytes4.substr(20, 4));
    EXPECT_EQ(250u, iff_test::Be(bytes4, 32, 4));

    qxIffFile8 file8;
    WriteFrameFile(file8, PathOf("frame.mcx"));
    const std::string bytes8 = ReadAll(PathOf("frame.mcx"));
    // Each 4-byte chunk now takes 16 + 4 + 4 bytes, so the groups hold 4 + 72 = 76 and 4 + 24 + 24
    // + 40 = 92. With 16-byte headers and 4 bytes of fill each, that is 96 + 112 = 208.
    ASSERT_EQ(208u, bytes8.size());
    const std::vector<Seen> expected8 = {
        {0, "FOR8", 76, "CACH", 4}, {1, "VRSN", 4, "", 4}, {1, "STIM", 4, "", 4}, {1, "ETIM", 4, "", 4},
        {0, "FOR8", 92, "MYCH", 4}, {1, "CHNM", 4, "", 4}, {1, "SIZE", 4, "", 4}, {1, "DVCA", 24, "", 0}};
    EXPECT_EQ(expected8, DecodeFile(bytes8, true));

    // Reading back as the channel files read.
    qxIffFile8 reader;
    ASSERT_TRUE(reader.Open(PathOf("frame.mcx").c_str(), "r"));
    qxIffTag tag;
    qxIffTag type;
    ASSERT_EQ(0, reader.ReadGroupHeader(&tag, &type));
    EXPECT_EQ(qxIffTag("CACH"), type);
    char text[16] = {};
    int32_t size = 0;
    ASSERT_EQ(0, reader.GetChunkHeader(&tag, &size));
    ASSERT_NE(nullptr, reader.ReadString(text, sizeof(text)));
    EXPECT_STREQ("0.1", text);
    // Moves past what is left of VRSN, including its 4 padding bytes, so that the next read starts
    // at STIM.
    reader.SkipChunk();
    // Reads header and data in one call, in contrast to the separate steps used for VRSN.
    ASSERT_NE(nullptr, reader.ReadChunk(&tag, &size));
    EXPECT_EQ(qxIffTag("STIM"), tag);
    // ETIM has not been read yet. Leaving the group must skip it, since the next header read has
    // to find MYCH.
    EXPECT_EQ(0, reader.EndReadGroup());
    ASSERT_EQ(0, reader.ReadGroupHeader(&tag, &type));
    EXPECT_EQ(qxIffTag("MYCH"), type);
    EXPECT_EQ(0, reader.EndReadGroup());
    // MYCH was left without reading any of its chunks, and 1 now reports the end of the file.
    EXPECT_EQ(1, reader.ReadGroupHeader(&tag, &type));
}

} // namespace
