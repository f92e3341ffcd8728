/*
 * Checks an Ogawa archive reader on sample files and on small trees built in memory, both whole
 * and deliberately damaged. Most tests go through WalkArchive, which starts Walk at the root; Walk
 * opens each child, goes down depth first, reads every accepted data block in full and tallies the
 * result in WalkCounts. The archive remembers which stored groups it has handed out, so an archive
 * is walked once: a second walk would be refused at the first stored child group. Damage may show
 * at the open or only when a child is opened, and the tests tell the two apart.
 */
#include "tests/support/alembic/VykOgawaTestWriter.h"

#include "components/alembic/ogawa/VykOgawaArchive.h"
#include "vyksdk/foundation/VykStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vyk_ogawa_archive_test {

const std::string kFixtures = VYK_TEST_DATA_DIR "/alembic/";

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a walk of every group and data block met: it goes on past damaged
// children so that every reachable record of a hostile file is tried.
struct WalkCounts {
    // Counts the root and the empty groups too, though these have no stored record. A refused
    // group is not counted here but in refused.
    uint64_t groups = 0;
    uint64_t references = 0;
    uint64_t groupBytes = 0;  // of the stored group records entered
    uint64_t dataBlocks = 0;
    uint64_t dataBytes = 0;
    uint64_t refused = 0;
};

void Walk(VykOgawaArchive& archive, const VykOgawaGroup& group, WalkCounts& counts)
{
    ++counts.groups;
    counts.references += group.ChildCount();
    // An empty group is a zero reference with no record in the file, so its position is 0 and it
    // costs no bytes. A stored record is an 8-byte count and 8 bytes for each child: four children
    // make 8 + 32 = 40.
    if (group.Position() != 0)
        counts.groupBytes += 8 + 8 * group.ChildCount();
    for (size_t i = 0; i < group.ChildCount(); ++i) {
        VykStatus status;
        if (group.IsChildGroup(i)) {
            VykOgawaGroup child;
            // A refused child must come back empty, so a caller that overlooks the result finds
            // nothing to follow. The loop then goes on with the next sibling, which lets one
            // damaged child leave the others tested.
            if (!archive.OpenGroup(group, i, child, &status)) {
                EXPECT_EQ(status.GetCode(), VykStatus::InvalidFile);
                EXPECT_EQ(child.ChildCount(), 0u);
                ++counts.refused;
                continue;
            }
            Walk(archive, child, counts);
            continue;
        }
        VykOgawaData data;
        if (!archive.OpenData(group, i, data, &status)) {
            EXPECT_EQ(status.GetCode(), VykStatus::InvalidFile);
            ++counts.refused;
            continue;
        }
        // Must stand before the allocation: a length taken from a damaged file could otherwise ask
        // for a huge vector. The assertion returns from this call of Walk only; the callers above
        // it go on with their own children.
        ASSERT_LE(data.Size(), archive.Size());
        std::vector<unsigned char> bytes(static_cast<size_t>(data.Size()));
        EXPECT_TRUE(data.ReadAll(bytes.data()));
        ++counts.dataBlocks;
        counts.dataBytes += data.Size();
    }
}

WalkCounts WalkArchive(VykOgawaArchive& archive)
{
    WalkCounts counts;
    Walk(archive, archive.Root(), counts);
    return counts;
}

uint64_t ReadU64(const VykOgawaData& data, uint64_t offset = 0)
{
    // The check below does not stop the function, as a fatal assertion cannot be used where a
    // value is returned. Starting from zeros keeps a failed read from handing uninitialised bytes
    // to the loader.
    unsigned char bytes[8] = {};
    EXPECT_TRUE(data.Read(offset, bytes, 8));
    return VykOgawaLoadU64(bytes);
}

TEST(VykOgawaArchive, OpensSuzanneAndFindsTheRootAsLaidOut)
{
    VykStatus status;
    auto archive = VykOgawaArchive::OpenFile((kFixtures + "suzanne.abc").c_str(), &status);
    ASSERT_TRUE(archive) << status.GetErrorString();
    EXPECT_EQ(archive->Size(), 24609u);
    EXPECT_EQ(archive->Header().rootOffset, 24553u);
    const VykOgawaGroup& root = archive->Root();
    ASSERT_EQ(root.ChildCount(), 6u);
    // The three tables agree with each other, since the records lie end to end. Data at 16 takes 8
    // + 4 bytes, so the next starts at 28; the group at 23735 has 3 children and takes 8 + 24, so
    // the next starts at 23767. The last block ends at 23979 + 8 + 566 = 24553, where the root
    // starts, and the root's 8 + 48 bytes end the file at 24609.
    const bool childIsData[6] = {true, true, false, true, true, true};
    const uint64_t childOffset[6] = {16, 28, 23735, 23767, 23947, 23979};
    const uint64_t dataSize[6] = {4, 4, 0, 172, 24, 566};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(root.IsChildData(i), childIsData[i]);
        EXPECT_EQ(root.Child(i).Offset(), childOffset[i]);
        if (!childIsData[i])
            continue;
        VykOgawaData data;
        ASSERT_TRUE(archive->OpenData(root, i, data, &status));
        EXPECT_EQ(data.Size(), dataSize[i]);
    }
    VykOgawaData version;
    ASSERT_TRUE(archive->OpenData(root, 1, version, &status));
    uint32_t libraryVersion = 0;
    ASSERT_TRUE(version.Read(0, &libraryVersion, 4));
    EXPECT_EQ(libraryVersion, 10600u);
    VykOgawaData sampling;
    ASSERT_TRUE(archive->OpenData(root, 4, sampling, &status));
    // The block has 24 bytes, so 8 bytes from offset 16 are its very last ones and must be
    // readable. The read below wants 20 + 5 = 25 bytes, one too many, and must fail as a whole.
    EXPECT_EQ(ReadU64(sampling, 16), 0u);
    EXPECT_FALSE(sampling.Read(20, &libraryVersion, 5));

    VykOgawaGroup top;
    ASSERT_TRUE(archive->OpenGroup(root, 2, top, &status));
    EXPECT_EQ(top.ChildCount(), 3u);
    // The same group a second time is refused: valid files never share one.
    VykOgawaGroup again;
    EXPECT_FALSE(archive->OpenGroup(root, 2, again, &status));
    EXPECT_EQ(status.GetCode(), VykStatus::InvalidFile);
}

TEST(VykOgawaArchive, ReadsTheSameTreeFromAFileAndFromMemory)
{
    // Declared before the archives so that it is destroyed after them: the memory archive is given
    // a pointer into this string.
    const std::string bytes = ReadWhole(kFixtures + "suzanne.abc");
    VykStatus status;
    auto fromFile = VykOgawaArchive::OpenFile((kFixtures + "suzanne.abc").c_str(), &status);
    auto fromMemory = VykOgawaArchive::OpenMemory(bytes.data(), bytes.size(), &status);
    ASSERT_TRUE(fromFile && fromMemory);
    const WalkCounts a = WalkArchive(*fromFile);
    const WalkCounts b = WalkArchive(*fromMemory);
    EXPECT_EQ(a.refused, 0u);
    // Keeps the comparisons below from passing on two walks that both stopped near the root.
    EXPECT_GT(a.groups, 10u);
    EXPECT_EQ(a.groups, b.groups);
    EXPECT_EQ(a.dataBlocks, b.dataBlocks);
    EXPECT_EQ(a.dataBytes, b.dataBytes);
}

TEST(VykOgawaArchive, RefusesWhatIsNotAFinishedVersionOneArchive)
{
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"cube.abc", VykStatus::InvalidFile},  // the older HDF5 form
        {"badver.abc", VykStatus::UnsupportedFileVersion},
        {"no-such-file.abc", VykStatus::InvalidFile},
        {"", VykStatus::InvalidFile},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykStatus status;
        EXPECT_FALSE(VykOgawaArchive::OpenFile((kFixtures + c.name).c_str(), &status));
        EXPECT_EQ(status.GetCode(), c.code);
    }
    // The status pointer is optional: a failing open must not write through a null one.
    EXPECT_FALSE(VykOgawaArchive::OpenFile(nullptr, nullptr));
    EXPECT_FALSE(VykOgawaArchive::OpenMemory(nullptr, 0, nullptr));
}

// Every shared sample file, damaged ones included, is walked to its last
// reachable record without a crash; the work stays within the file's size.
TEST(VykOgawaArchive, WalksEveryFixtureWithinTheFileSize)
{
    uint64_t opened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const std::string bytes = ReadWhole(path);
        VykStatus status;
        auto archive = VykOgawaArchive::OpenMemory(bytes.data(), bytes.size(), &status);
        // A damaged sample may be turned down at the open, but then the status has to say so. The
        // samples that do open are held to the byte bound below.
        if (!archive) {
            EXPECT_NE(status.GetCode(), VykStatus::Success);
            continue;
        }
        ++opened;
        const WalkCounts counts = WalkArchive(*archive);
        EXPECT_LE(counts.groupBytes, bytes.size());
        // These two must walk without one refusal. For malformed_xform.abc this means that its
        // groups and data blocks are sound as records, whatever its name says about the content.
        if (entry.path().filename() == "suzanne.abc" || entry.path().filename() == "malformed_xform.abc") {
            EXPECT_EQ(counts.refused, 0u);
        }
    }
    // Without a lower bound the test would pass if the folder were empty or the reader refused
    // every sample.
    EXPECT_GE(opened, 20u);
}

// A small whole file: root -> (data "abcd", group A -> (group B -> (data)), empty data, empty group).
struct SmallFile {
    // The damage cases write at the offsets kept here. The two data values carry the data bit, as
    // they are child references, and have to go through writer.Offset before they can serve as a
    // position; the group values are plain positions.
    VykOgawaTestWriter writer;
    uint64_t text, innerData, groupB, groupA, root;

    SmallFile()
    {
        // Built from the leaves up, because a group can list a child only once the child's offset
        // is known. The root comes last for the same reason.
        text = writer.AddData("abcd");
        innerData = writer.AddData(std::string(8, 'x'));
        groupB = writer.AddGroup({innerData});
        groupA = writer.AddGroup({groupB});
        // The last two references have offset 0, so nothing is stored for them: the data bit alone
        // is an empty data block and a plain 0 is an empty group.
        root = writer.AddGroup({text, groupA, VykOgawaTestWriter::kDataBit, 0});
        writer.SetRoot(root);
    }
};

TEST(VykOgawaArchive, ReadsAWrittenTreeWithEmptyChildren)
{
    SmallFile file;
    const std::string& bytes = file.writer.Bytes();
    VykStatus status;
    auto archive = VykOgawaArchive::OpenMemory(bytes.data(), bytes.size(), &status);
    ASSERT_TRUE(archive) << status.GetErrorString();
    const VykOgawaGroup& root = archive->Root();
    ASSERT_EQ(root.ChildCount(), 4u);
    VykOgawaData data;
    ASSERT_TRUE(archive->OpenData(root, 0, data, &status));
    char text[4];
    ASSERT_TRUE(data.ReadAll(text));
    EXPECT_EQ(std::string(text, 4), "abcd");
    ASSERT_TRUE(archive->OpenData(root, 2, data, &status));
    EXPECT_EQ(data.Size(), 0u);
    VykOgawaGroup empty;
    ASSERT_TRUE(archive->OpenGroup(root, 3, empty, &status));
    EXPECT_EQ(empty.ChildCount(), 0u);
    // Kinds must match and the index must exist.
    EXPECT_FALSE(archive->OpenGroup(root, 0, empty, &status));
    EXPECT_EQ(status.GetCode(), VykStatus::InvalidFile);
    EXPECT_FALSE(archive->OpenData(root, 1, data, &status));
    EXPECT_EQ(status.GetCode(), VykStatus::InvalidFile);
    EXPECT_FALSE(archive->OpenData(root, 4, data, &status));
    EXPECT_EQ(status.GetCode(), VykStatus::IndexOutOfRange);
    // The walk opens the data blocks and the empty group again after the direct calls above, and
    // none is refused: the once-only rule covers stored groups. The four groups are the root, A, B
    // and the empty one; the data is 4 + 8 + 0 = 12 bytes.
    const WalkCounts counts = WalkArchive(*archive);
    EXPECT_EQ(counts.refused, 0u);
    EXPECT_EQ(counts.groups, 4u);
    EXPECT_EQ(counts.dataBlocks, 3u);
    EXPECT_EQ(counts.dataBytes, 12u);
}

// Each case damages the small file at one place; where names where the walk
// must stop: at the open, or at a child group or data block.
TEST(VykOgawaArchive, RefusesDamagedRecordsWithoutReadingPastThem)
{
    enum Where { AtOpen, InWalk };
    struct Case {
        const char* name;
        Where where;
        void (*damage)(SmallFile&);
    };
    // As a child count this needs 2^60 * 8 = 2^63 bytes of references, which still fits an
    // unsigned 64-bit number but not a signed one. The count 2^64-1 tests the other trap: 8 + 8 *
    // count wraps round to 0 and would look as if it fitted.
    constexpr uint64_t kHuge = uint64_t(1) << 60;
    // Child i of a group is the word at group + 8 * (i + 1), after the count, so root + 8 is the
    // text, root + 16 is group A and root + 32 the empty group. In the last case slot 0 becomes a
    // valid reference to group B, which is entered there; the refusal comes later, when A leads to
    // B a second time.
    const Case cases[] = {
        {"header cut short", AtOpen, [](SmallFile& f) { f.writer.Bytes().resize(12); }},
        {"wrong magic", AtOpen, [](SmallFile& f) { f.writer.Bytes()[0] = 'o'; }},
        {"never frozen", AtOpen, [](SmallFile& f) { f.writer.Bytes()[5] = 0; }},
        {"version F1 01", AtOpen, [](SmallFile& f) { f.writer.Bytes()[6] = '\xF1'; }},
        {"root offset 0", AtOpen, [](SmallFile& f) { f.writer.SetRoot(0); }},
        {"root offset 8, inside the header", AtOpen, [](SmallFile& f) { f.writer.SetRoot(8); }},
        {"root offset past the end", AtOpen, [](SmallFile& f) { f.writer.SetRoot(f.writer.Bytes().size()); }},
        {"root offset 2^63", AtOpen, [](SmallFile& f) { f.writer.SetRoot(VykOgawaTestWriter::kDataBit); }},
        {"root count 2^60", AtOpen, [](SmallFile& f) { f.writer.PutU64(f.root, kHuge); }},
        {"root count one too many", AtOpen, [](SmallFile& f) { f.writer.PutU64(f.root, 5); }},
        {"root count 2^64-1", AtOpen, [](SmallFile& f) { f.writer.PutU64(f.root, ~uint64_t(0)); }},
        {"file cut inside the root", AtOpen,
         [](SmallFile& f) { f.writer.Bytes().resize(f.writer.Bytes().size() - 3); }},
        {"data length past the end", InWalk, [](SmallFile& f) { f.writer.PutU64(f.writer.Offset(f.text), 1000); }},
        {"data length 2^63", InWalk,
         [](SmallFile& f) { f.writer.PutU64(f.writer.Offset(f.text), VykOgawaTestWriter::kDataBit); }},
        {"data length 2^64-1", InWalk, [](SmallFile& f) { f.writer.PutU64(f.writer.Offset(f.text), ~uint64_t(0)); }},
        {"data offset 8", InWalk, [](SmallFile& f) { f.writer.PutU64(f.root + 8, VykOgawaTestWriter::kDataBit | 8); }},
        {"data offset past the end", InWalk,
         [](SmallFile& f) { f.writer.PutU64(f.root + 8, VykOgawaTestWriter::kDataBit | f.writer.Bytes().size()); }},
        {"data offset in the last 7 bytes", InWalk,
         [](SmallFile& f) { f.writer.PutU64(f.root + 8, VykOgawaTestWriter::kDataBit | (f.writer.Bytes().size() - 7)); }},
        {"group offset past the end", InWalk, [](SmallFile& f) { f.writer.PutU64(f.root + 16, 1u << 20); }},
        {"group offset 2^62", InWalk, [](SmallFile& f) { f.writer.PutU64(f.root + 16, uint64_t(1) << 62); }},
        {"group count 2^60", InWalk, [](SmallFile& f) { f.writer.PutU64(f.groupA, kHuge); }},
        {"group refers to itself", InWalk, [](SmallFile& f) { f.writer.PutU64(f.groupB + 8, f.groupB); }},
        {"group refers back to the root", InWalk, [](SmallFile& f) { f.writer.PutU64(f.groupB + 8, f.root); }},
        {"group refers back to its parent", InWalk, [](SmallFile& f) { f.writer.PutU64(f.groupB + 8, f.groupA); }},
        {"group shared by two parents", InWalk, [](SmallFile& f) { f.writer.PutU64(f.root + 32, f.groupB); }},
        {"group where data belongs", InWalk, [](SmallFile& f) { f.writer.PutU64(f.root + 8, f.groupB); }},
    };
    // Each case starts from a fresh file, so damage never adds up and a refusal can be put down to
    // the one change made.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFile file;
        c.damage(file);
        const std::string& bytes = file.writer.Bytes();
        VykStatus status;
        auto archive = VykOgawaArchive::OpenMemory(bytes.data(), bytes.size(), &status);
        if (c.where == AtOpen) {
            EXPECT_FALSE(archive);
            EXPECT_NE(status.GetCode(), VykStatus::Success);
            continue;
        }
        // The open has to succeed here: it does not look below the root, so damage to a child is
        // found only when the walk tries to open that child.
        ASSERT_TRUE(archive) << status.GetErrorString();
        EXPECT_GE(WalkArchive(*archive).refused, 1u);
    }
}

// Groups that each list the next one twice describe 2^40 visits in a few
// hundred bytes; each group is entered once and the rest refused.
TEST(VykOgawaArchive, RefusesAnExponentiallySharedTreeInLinearWork)
{
    VykOgawaTestWriter writer;
    uint64_t group = writer.AddGroup({writer.AddData("x")});
    // Each new group refers twice to the one before. Its first reference enters that group and its
    // second is refused, so 40 levels give 40 refusals and, with the innermost group, 41 groups
    // entered.
    for (int level = 0; level < 40; ++level)
        group = writer.AddGroup({group, group});
    writer.SetRoot(group);
    auto archive = VykOgawaArchive::OpenMemory(writer.Bytes().data(), writer.Bytes().size(), nullptr);
    ASSERT_TRUE(archive);
    const WalkCounts counts = WalkArchive(*archive);
    EXPECT_EQ(counts.groups, 41u);
    EXPECT_EQ(counts.refused, 40u);
}

// Overlapping group records at every offset would describe far more bytes
// than the file has: the word at offset o holds o + 8, so the group at o lists
// the groups at o + 16, o + 24, ... each with a count larger than the last.
// The budget of group bytes stops the walk at the file's size.
TEST(VykOgawaArchive, BoundsTheWorkOfOverlappingGroupRecords)
{
    VykOgawaTestWriter writer;
    // The words fill the file from 16 up to 16 + 16000 = 16016 bytes. No value has the data bit,
    // so each word can be read as a count or as a reference to a group. The root at 16 has the
    // count 24 and takes 200 bytes, its first child at 32 has the count 40 and takes 328.
    for (uint64_t offset = 16; offset < 16 + 8 * 2000; offset += 8)
        writer.PutU64(offset, offset + 8);
    writer.SetRoot(16);
    auto archive = VykOgawaArchive::OpenMemory(writer.Bytes().data(), writer.Bytes().size(), nullptr);
    ASSERT_TRUE(archive);
    const WalkCounts counts = WalkArchive(*archive);
    // No group is met twice on the way down the first children, so the once-only rule alone would
    // not end this soon. Fourteen such records add up to 14448 bytes; a fifteenth would make
    // 16440, more than the 16016 of the file, and has to be refused.
    EXPECT_LE(counts.groupBytes, writer.Bytes().size());
    EXPECT_GT(counts.refused, 0u);
}

} // namespace vyk_ogawa_archive_test
