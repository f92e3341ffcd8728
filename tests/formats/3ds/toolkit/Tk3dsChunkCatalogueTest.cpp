/*
 * Checks how chunk data of many layouts is read, copied and written, using tiny files built in
 * memory that hold a single chunk. A wrapper loads the header at once, the data on request, and
 * can write a detached copy to a second file. The tests compare bytes after a round trip, look at
 * single fields, copy fixed records out, and feed in damaged data. Expected errors stay pending
 * until they are reset.
 */
#include "tests/formats/3ds/toolkit/Tk3dsTestFile.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkCatalogue.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tag = Tk3dsChunkTag;

// A chunk of the tag whose own data is body, read from a file holding only it.
class Tk3dsOneChunk
{
public:
    // Chunk() puts the 6-byte header in front of the body. mFile is declared before mChunk, so it
    // is built first, when its index is needed, and is still alive while the destructor frees the
    // chunk.
    Tk3dsOneChunk(uint16_t tag, const Tk3dsBytes& body) : mFile(Tk3dsBytes().Chunk(tag, body).Str())
    {
        NewChunk3ds(&mChunk);
        // The chunk refers to its file by index, which must be set before the header can be read.
        // Only the header is loaded here, so tests can choose how the data is read.
        mChunk->readIndex = mFile.File()->index;
        LoadChunkHeader3ds(mChunk, &mChunk->size);
    }
    ~Tk3dsOneChunk() { FreeChunkTree3ds(&mChunk); }
    Tk3dsOneChunk(const Tk3dsOneChunk&) = delete;
    Tk3dsOneChunk& operator=(const Tk3dsOneChunk&) = delete;

    template <typename Record>
    Record* Load()
    {
        // The cast is unchecked, so Record must be the type that belongs to the tag. The chunk
        // keeps the record; void serves when only null matters.
        return static_cast<Record*>(LoadChunkData3ds(mChunk));
    }
    // The bytes a detached copy of the loaded record writes.
    std::string Stored()
    {
        // Call Load first, as the copy is made from the data the chunk holds. Going through a copy
        // tests duplicating and storing together, and the pointer check makes sure the two do not
        // share one record.
        Tk3dsChunk* copy = nullptr;
        NewTaggedChunk3ds(&copy, mChunk->tag);
        DuplicateChunkData3ds(mChunk, copy);
        EXPECT_NE(copy->data, mChunk->data);
        Tk3dsTestFile out("", 2);
        copy->writeIndex = out.File()->index;
        // Stores the data without a chunk header, so the result can be compared directly with the
        // body.
        StoreChunkData3ds(copy);
        FreeChunkTree3ds(&copy);
        return out.Contents();
    }
    Tk3dsChunk* Chunk() const { return mChunk; }

private:
    Tk3dsTestFile mFile;
    Tk3dsChunk* mChunk = nullptr;
};

// Builds 6 bytes plus one float for each of the five low flag bits that is set. Flags 0x11 set
// bits 0 and 4, which adds 0.25 and 1.25 and gives 14 bytes. The different values reveal a
// mixed-up order.
Tk3dsBytes KeyHeader(uint32_t frame, uint16_t flags)
{
    Tk3dsBytes bytes;
    bytes.Dword(frame).Word(flags);
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1 << bit))
            bytes.Float(0.25f * (bit + 1));
    return bytes;
}

// 2 + 4 + 4 + 4 = 14 bytes, with the key count last.
Tk3dsBytes TrackHeader(uint32_t keys)
{
    return Tk3dsBytes().Word(0).Dword(0).Dword(0).Dword(keys);
}

TEST(Tk3dsChunkCatalogueTest, EveryLayoutWritesBackTheBytesItRead)
{
    struct Case
    {
        uint16_t tag;
        Tk3dsBytes body;
        // Counted by hand as a check on the body itself, so that a mistake in the table is not
        // taken for one in the toolkit.
        size_t ownBytes;
    };
    // With its NUL this fills 64 bytes, the longest name accepted here; one character more is an
    // error in the last test.
    const std::string name63(63, 'n');
    // Sizes follow from a count and its items, and Text adds a NUL. Two points take 2 + 2 * 12 =
    // 26 bytes, one face 2 + 8 = 10, and the 63-character name with two faces 64 + 2 + 4 = 70.
    // Counts of 0 are included because they must survive too.
    const Case cases[] = {
        {0x0002, Tk3dsBytes().Dword(3), 4},
        {0x0011, Tk3dsBytes().Byte(1).Byte(2).Byte(255), 3},
        {0x0010, Tk3dsBytes().Float(0.5f).Float(0.25f).Float(1.0f), 12},
        {0x2302, Tk3dsBytes().Float(1).Float(2).Float(3).Dword(0xFFFFFFFF), 16},
        {0x3010, Tk3dsBytes().Float(1.0f).Float(2).Float(3).Float(4), 16},
        {0x3070, Tk3dsBytes().Float(1).Float(2).Float(3).Float(4).Float(5).Float(6).Float(7), 28},
        {0x7011, Tk3dsBytes().Word(1).Word(2).Word(3).Word(4).Word(5).Word(6).Word(7).Float(1).Float(2).Float(3)
                     .Float(4).Float(5).Float(6).Text("Camera01").Raw(std::string(55, '\0')), 102},
        {0x4110, Tk3dsBytes().Word(0), 2},
        {0x4110, Tk3dsBytes().Word(2).Float(1).Float(2).Float(3).Float(4).Float(5).Float(6), 26},
        {0x4111, Tk3dsBytes().Word(1).Word(0xABCD), 4},
        {0x4120, Tk3dsBytes().Word(1).Word(0).Word(1).Word(2).Word(7), 10},
        {0x4130, Tk3dsBytes().Text(name63).Word(2).Word(4).Word(9), 70},
        {0x4130, Tk3dsBytes().Text("mat").Word(0), 6},
        {0x4140, Tk3dsBytes().Word(1).Float(0.5f).Float(0.75f), 10},
        {0x4150, Tk3dsBytes().Dword(1).Dword(2).Dword(0x80000000), 12},
        {0x4170, Tk3dsBytes().Word(3).Raw(std::string(84, '\x3F')), 86},
        {0x4190, Tk3dsBytes().Text("a").Text("b").Text("").Text("d").Text("e").Text("f"), 11},
        {0x4610, Tk3dsBytes().Float(1).Float(2).Float(3).Float(40).Float(50), 20},
        {0x4641, Tk3dsBytes().Float(1).Float(2).Word(512), 10},
        {0x4700, Tk3dsBytes().Float(1).Float(2).Float(3).Float(4).Float(5).Float(6).Float(7).Float(50), 32},
        {0xA300, Tk3dsBytes().Text("CWALL02.JPG1"), 13},
        {0xA310, Tk3dsBytes().Byte(7).Byte(9).Word(0x11).Dword(100).Dword(2), 12},
        {0xA320, Tk3dsBytes().Raw(std::string(200, '\x5A')), 200},
        {0x8001, Tk3dsBytes().Chunk(0x8002, Tk3dsBytes().Text("app")), 10},
        {0xB00A, Tk3dsBytes().Word(5).Text("MAXSCENE").Dword(100), 15},
        {0xB010, Tk3dsBytes().Text("Box01").Word(0x4000).Word(0).Word(0xFFFF), 12},
        {0xB008, Tk3dsBytes().Dword(0).Dword(100), 8},
        {0xB014, Tk3dsBytes().Float(1).Float(2).Float(3).Float(4).Float(5).Float(6), 24},
        // One position key with flags 0: 14 + 6 + 12 bytes.
        {0xB020, Tk3dsBytes().Raw(TrackHeader(1).Str()).Raw(KeyHeader(0, 0).Str()).Float(1).Float(2).Float(3), 32},
        // A rotation key with tension and ease from: 6 + 8 + 16 bytes behind the header.
        {0xB021, Tk3dsBytes().Raw(TrackHeader(1).Str()).Raw(KeyHeader(4, 0x11).Str()).Float(1).Float(0).Float(0).Float(1),
         44},
        {0xB023, Tk3dsBytes().Raw(TrackHeader(1).Str()).Raw(KeyHeader(0, 0x1F).Str()).Float(45), 44},
        {0xB026, Tk3dsBytes().Raw(TrackHeader(2).Str()).Raw(KeyHeader(0, 0).Str()).Text("twelve_chars")
                     .Raw(KeyHeader(9, 0).Str()).Text(""), 14 + 6 + 13 + 6 + 1},
        // Three hide keys without spline values: 14 + 18 bytes.
        {0xB029, Tk3dsBytes().Raw(TrackHeader(3).Str()).Raw(KeyHeader(0, 0).Str()).Raw(KeyHeader(5, 0).Str())
                     .Raw(KeyHeader(9, 0).Str()), 32},
        {0x1234, Tk3dsBytes().Dword(0xDEADBEEF).Byte(1), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tag);
        // A wrong size ends the whole test, while a mismatch below lets the remaining cases run.
        ASSERT_EQ(c.body.Str().size(), c.ownBytes);
        Tk3dsOneChunk chunk(c.tag, c.body);
        ASSERT_NE(chunk.Load<void>(), nullptr);
        EXPECT_FALSE(ErrorPending3ds()) << LastErrorText3ds();
        EXPECT_EQ(chunk.Stored(), c.body.Str());
    }
}

TEST(Tk3dsChunkCatalogueTest, FieldsLandInTheirRecords)
{
    {
        Tk3dsOneChunk chunk(0x3010, Tk3dsBytes().Float(1.0f).Float(2).Float(3).Float(4));
        const auto* view = chunk.Load<Tk3dsViewData>();
        EXPECT_EQ(view->width, 1.0f);
        // The first float is the width and the next three are the target, so the last value, 4,
        // ends up in z.
        EXPECT_EQ(view->target.x, 2.0f);
        EXPECT_EQ(view->target.z, 4.0f);
    }
    {
        Tk3dsOneChunk chunk(0xB010, Tk3dsBytes().Text("Box01").Word(0x4000).Word(0).Word(0xFFFF));
        const auto* header = chunk.Load<Tk3dsNodeHeaderData>();
        EXPECT_STREQ(header->name, "Box01");
        EXPECT_EQ(header->flags1, 0x4000);
        // The word 0xFFFF is read as a signed 16-bit number.
        EXPECT_EQ(header->parentIndex, -1);
    }
    {
        Tk3dsOneChunk chunk(0xA320, Tk3dsBytes().Raw(std::string(200, 'x')));
        // The chunk size includes the 6-byte header; the record's size counts only the 200 bytes
        // of data.
        EXPECT_EQ(chunk.Chunk()->size, 206u);
        EXPECT_EQ(chunk.Load<Tk3dsBlockData>()->size, 200u);
    }
    {
        // 18 bytes hold 3 groups; 8 bytes hold none, the 2 odd bytes unread.
        Tk3dsOneChunk chunk(0x4150, Tk3dsBytes().Dword(1).Dword(2).Dword(4));
        // The sizes named above include the header: (18 - 6) / 4 = 3 groups, and (8 - 6) / 4 = 0.
        EXPECT_EQ(chunk.Load<Tk3dsSmoothGroupData>()->count, 3);
        Tk3dsOneChunk odd(0x4150, Tk3dsBytes().Word(1));
        EXPECT_EQ(odd.Load<Tk3dsSmoothGroupData>()->count, 0);
        // A count of 0 still gives a record, but nothing is written for it, not even the odd
        // bytes.
        EXPECT_EQ(odd.Stored(), "");
    }
    {
        Tk3dsOneChunk chunk(0xB029, Tk3dsBytes().Raw(TrackHeader(1).Str()).Raw(KeyHeader(3, 0).Str()));
        const auto* track = chunk.Load<Tk3dsTrackData>();
        EXPECT_EQ(track->header.keyCount, 1u);
        EXPECT_EQ(track->keys[0].frame, 3u);
        // Hide keys consist of key headers only, so there is a key array but no value array.
        EXPECT_EQ(track->values, nullptr);
    }
    {
        // A 6-byte flag chunk carries no data; PARENT_NAME is never read.
        Tk3dsOneChunk flag(0x2201, Tk3dsBytes());
        // Null is the normal result here, which is why the pending error is checked as well.
        EXPECT_EQ(flag.Load<void>(), nullptr);
        Tk3dsOneChunk parent(0x80F0, Tk3dsBytes().Text("box"));
        EXPECT_EQ(parent.Load<void>(), nullptr);
        EXPECT_FALSE(ErrorPending3ds());
    }
}

TEST(Tk3dsChunkCatalogueTest, FixedRecordsAreCopiedWithoutBeingKept)
{
    Tk3dsOneChunk colour(0x0011, Tk3dsBytes().Byte(10).Byte(20).Byte(30));
    Tk3dsColor24Data bytes{};
    ASSERT_TRUE(CopyChunkRecord3ds(colour.Chunk(), bytes));
    // The record was read straight into the caller's variable, and the chunk still holds nothing.
    EXPECT_EQ(colour.Chunk()->data, nullptr);
    EXPECT_EQ(bytes.red, 10);
    EXPECT_EQ(bytes.blue, 30);
    // A record the chunk holds is the one copied.
    colour.Load<Tk3dsColor24Data>()->green = 99;
    ASSERT_TRUE(CopyChunkRecord3ds(colour.Chunk(), bytes));
    EXPECT_EQ(bytes.green, 99);

    // A record that is not fixed is never copied: a copy would share what it
    // owns.
    Tk3dsOneChunk header(0xB010, Tk3dsBytes().Text("Box01").Word(1).Word(2).Word(3));
    Tk3dsNodeHeaderData copied{};
    EXPECT_FALSE(CopyChunkRecord3ds(header.Chunk(), copied));
    EXPECT_EQ(LastError3ds(), kTk3dsErrInvalidArg);
    ResetErrors3ds();

    // Damaged and empty chunks fail with the error loading them raises.
    for (const Tk3dsBytes& body : {Tk3dsBytes().Word(1), Tk3dsBytes()}) {
        Tk3dsOneChunk loaded(0x0100, body);
        EXPECT_EQ(loaded.Load<Tk3dsFloatData>(), nullptr);
        const int32_t error = LastError3ds();
        EXPECT_NE(error, 0);
        ResetErrors3ds();
        // A second chunk with the same body, so the failed load cannot influence the copy. Both
        // ways must raise the same error.
        Tk3dsOneChunk copy(0x0100, body);
        Tk3dsFloatData scale{};
        EXPECT_FALSE(CopyChunkRecord3ds(copy.Chunk(), scale));
        EXPECT_EQ(LastError3ds(), error);
        ResetErrors3ds();
    }
}

TEST(Tk3dsChunkCatalogueTest, DamagedDataRaisesBeforeAllocating)
{
    struct Case
    {
        const char* what;
        uint16_t tag;
        Tk3dsBytes body;
        Tk3dsError error;
    };
    // The first case claims 1000 points, 12000 bytes, where 18 follow. With 2^31 keys of at least
    // 6 bytes, a 32-bit product would wrap to exactly 0 and seem to fit, so this count tests the
    // arithmetic too. Counts that do not fit raise kTk3dsErrInvalidChunk, whereas names that are
    // too long or lack their NUL raise kTk3dsErrReadingFile. The limits are 63 characters for a
    // group's name and 12 for a morph name.
    const Case cases[] = {
        {"1000 points in 20 bytes", 0x4110, Tk3dsBytes().Word(1000).Raw(std::string(18, '\0')), kTk3dsErrInvalidChunk},
        {"2^31 keys", 0xB020, Tk3dsBytes().Raw(TrackHeader(0x80000000u).Str()).Raw(std::string(18, '\0')),
         kTk3dsErrInvalidChunk},
        {"4 billion keys", 0xB029, TrackHeader(0xFFFFFFFFu), kTk3dsErrInvalidChunk},
        {"faces past the chunk", 0x4120, Tk3dsBytes().Word(3).Word(0), kTk3dsErrInvalidChunk},
        {"group faces past the chunk", 0x4130, Tk3dsBytes().Text("m").Word(9), kTk3dsErrInvalidChunk},
        {"a float in 2 bytes", 0x0100, Tk3dsBytes().Word(1), kTk3dsErrInvalidChunk},
        {"a 64-character name", 0x4130, Tk3dsBytes().Text(std::string(64, 'n')).Word(0), kTk3dsErrReadingFile},
        {"a name without NUL", 0x4000, Tk3dsBytes().Raw("abc"), kTk3dsErrReadingFile},
        {"a 13-character morph name", 0xB026,
         Tk3dsBytes().Raw(TrackHeader(1).Str()).Raw(KeyHeader(0, 0).Str()).Text("thirteen_char"), kTk3dsErrReadingFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tk3dsOneChunk chunk(c.tag, c.body);
        // The returned pointer is ignored; the test looks only at the error.
        LoadChunkData3ds(chunk.Chunk());
        EXPECT_EQ(LastError3ds(), c.error);
    }
}

} // namespace
