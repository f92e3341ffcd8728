/*
 * Reads the low-level records of Ogawa archives: the root, the time samplings, the metadata table
 * and the headers of child objects. The file tests open a fixture, fill a VykAbcOgawaRoot from it
 * and let CollectObjects walk down from the top object, using the root's metadata table to read
 * the headers. The block tests skip the archive and hand the parsers strings built with U8, U32,
 * F64 and Sampling, first a good block and then damaged ones. Output containers are reused between
 * calls, so the checks for emptiness show that a refusal clears earlier results.
 */
#include "components/alembic/coreogawa/VykAbcOgawaBlocks.h"
#include "components/alembic/coreogawa/VykAbcOgawaObject.h"
#include "components/alembic/coreogawa/VykAbcOgawaRoot.h"
#include "components/alembic/ogawa/VykOgawaArchive.h"
#include "vyksdk/foundation/VykStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vyk_abc_ogawa_root_test {

const std::string kFixtures = VYK_TEST_DATA_DIR "/alembic/";

// Full name -> "schema" of every object that can be read below object;
// objects with damaged groups or headers count in refused.
void CollectObjects(VykOgawaArchive& archive, const VykAbcOgawaRoot& root, const VykOgawaGroup& object,
                    const std::string& fullName, int depth, std::map<std::string, std::string>& out, int& refused)
{
    std::vector<VykAbcObjectHeader> headers;
    // The depth is tested first, so nothing is read beyond the limit. Without it, a file whose
    // groups lead back to themselves would recurse without end.
    if (depth > 256 || !VykAbcOgawaReadChildHeaders(archive, object, fullName, root.indexedMetadata, headers, nullptr)) {
        ++refused;
        return;
    }
    for (size_t i = 0; i < headers.size(); ++i) {
        // An object is listed before its group is opened. One with a good header and a damaged
        // group therefore appears in out and also counts in refused, and its later siblings are
        // still read.
        out[headers[i].fullName] = headers[i].metadata.Get("schema");
        VykOgawaGroup child;
        if (!archive.OpenGroup(object, VykAbcOgawaChildObjectPosition(i), child, nullptr)) {
            ++refused;
            continue;
        }
        CollectObjects(archive, root, child, headers[i].fullName, depth + 1, out, refused);
    }
}

TEST(VykAbcOgawaRoot, ReadsSuzannesArchiveRecordsAndObjects)
{
    VykStatus status;
    auto archive = VykOgawaArchive::OpenFile((kFixtures + "suzanne.abc").c_str(), &status);
    ASSERT_TRUE(archive);
    VykAbcOgawaRoot root;
    ASSERT_TRUE(VykAbcOgawaReadRoot(*archive, root, &status)) << status.GetErrorString();
    EXPECT_EQ(root.layoutVersion, 0);
    // The number agrees with the version text below: 1.6.0 is 1 * 10000 + 6 * 100 + 0.
    EXPECT_EQ(root.libraryVersion, 10600);
    EXPECT_EQ(root.archiveMetadata.Get("_ai_Application"), "Blender");
    EXPECT_EQ(root.archiveMetadata.Get("_ai_AlembicVersion"), "Alembic 1.6.0 (built Jul  2 2016 18:04:24)");
    EXPECT_EQ(root.archiveMetadata.Get("_ai_DateWritten"), "Tue Oct 11 02:06:20 2016");
    EXPECT_EQ(root.archiveMetadata.Get("_ai_Description"), "untitled");
    ASSERT_EQ(root.samplings.size(), 1u);
    EXPECT_EQ(root.samplings[0].GetKind(), VykAbcTimeSampling::Kind::Uniform);
    EXPECT_EQ(root.samplings[0].TimePerCycle(), 1.0);
    EXPECT_EQ(root.samplings[0].StoredTimes(), std::vector<double>{0.0});
    ASSERT_EQ(root.indexedMetadata.size(), 9u);
    EXPECT_EQ(root.indexedMetadata[0], "interpretation=box");

    std::map<std::string, std::string> objects;
    int refused = 0;
    CollectObjects(*archive, root, root.topObject, "/", 0, objects, refused);
    EXPECT_EQ(refused, 0);
    // The top object isn't listed, as CollectObjects records the children of what it is given.
    const std::map<std::string, std::string> expected = {
        {"/Suzanne", "AbcGeom_Xform_v3"},
        {"/Suzanne/SuzanneShape", "AbcGeom_PolyMesh_v1"},
        {"/Suzanne/SuzanneShape/default", "AbcGeom_FaceSet_v1"},
    };
    EXPECT_EQ(objects, expected);
}

TEST(VykAbcOgawaRoot, ReadsTheShutterSamplingOfMalformedXform)
{
    auto archive = VykOgawaArchive::OpenFile((kFixtures + "malformed_xform.abc").c_str(), nullptr);
    ASSERT_TRUE(archive);
    VykAbcOgawaRoot root;
    ASSERT_TRUE(VykAbcOgawaReadRoot(*archive, root, nullptr));
    std::map<std::string, std::string> objects;
    int refused = 0;
    CollectObjects(*archive, root, root.topObject, "/", 0, objects, refused);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(objects.count("/xform"), 1u);
    // The sampling may stand at any position, so all are searched. 1/24 has no exact binary form,
    // hence the tolerance.
    bool hasFrameSampling = false;
    for (const VykAbcTimeSampling& sampling : root.samplings)
        hasFrameSampling |= std::abs(sampling.TimePerCycle() - 1.0 / 24.0) < 1e-12;
    EXPECT_TRUE(hasFrameSampling);
}

// Every shared sample file either refuses its root or yields objects whose
// damaged parts are refused, without a crash.
TEST(VykAbcOgawaRoot, ReadsOrRefusesEveryFixture)
{
    int rootsRead = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
        SCOPED_TRACE(entry.path().string());
        VykStatus status;
        auto archive = VykOgawaArchive::OpenFile(entry.path().c_str(), &status);
        // A file that can't be opened as an archive is passed over. Past this point a refused root
        // has to report InvalidFile.
        if (!archive)
            continue;
        VykAbcOgawaRoot root;
        if (!VykAbcOgawaReadRoot(*archive, root, &status)) {
            EXPECT_EQ(status.GetCode(), VykStatus::InvalidFile);
            continue;
        }
        ++rootsRead;
        EXPECT_FALSE(root.samplings.empty());
        std::map<std::string, std::string> objects;
        int refused = 0;
        // The refused count isn't checked here, since damaged fixtures may give any number; what
        // matters is that the walk ends.
        CollectObjects(*archive, root, root.topObject, "/", 0, objects, refused);
    }
    // The two fixtures read by the tests above must be among the files, so an empty folder can't
    // pass.
    EXPECT_GE(rootsRead, 2);
}

// Little-endian field builders for hand-made blocks.
std::string U8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
// Shifting puts the low byte first whatever the byte order of the machine: 0x01020304 becomes 04
// 03 02 01.
std::string U32(uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}
std::string F64(double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}
// Builds one record: the largest sample count (1 here), the time per cycle, the number of times,
// then the times. storedCount is separate from times so that a test can claim more times than
// follow.
std::string Sampling(double timePerCycle, std::vector<double> times, uint32_t storedCount)
{
    std::string out = U32(1) + F64(timePerCycle) + U32(storedCount);
    for (double t : times)
        out += F64(t);
    return out;
}

TEST(VykAbcOgawaBlocks, ReadsSamplingsAndRefusesDamagedOnes)
{
    // The second record has two times in a cycle of 0.5, which makes it cyclic.
    const std::string good = Sampling(1.0, {0.0}, 1) + Sampling(0.5, {0.1, 0.2}, 2);
    std::vector<VykAbcTimeSampling> samplings;
    std::vector<uint32_t> maxSamples;
    ASSERT_TRUE(VykAbcOgawaParseTimeSamplings(good, samplings, maxSamples));
    ASSERT_EQ(samplings.size(), 2u);
    EXPECT_EQ(samplings[1].GetKind(), VykAbcTimeSampling::Kind::Cyclic);
    EXPECT_EQ(maxSamples, (std::vector<uint32_t>{1, 1}));

    struct Case {
        const char* name;
        std::string block;
    };
    // The count 2^32-1 would need 34359738360 bytes of times, a size that no longer fits in 32
    // bits. "header cut short" adds the first four bytes of a third record after two whole ones.
    const Case cases[] = {
        {"no stored time", Sampling(1.0, {}, 0)},
        {"count past the block", Sampling(1.0, {0.0}, 2)},
        {"count 2^32-1", Sampling(1.0, {0.0}, 0xFFFFFFFFu)},
        {"record cut short", good.substr(0, good.size() - 3)},
        {"header cut short", good + U32(1)},
        {"time per cycle 0", Sampling(0.0, {0.0}, 1)},
        {"times decreasing", Sampling(VykAbcTimeSampling::kAcyclicTimePerCycle, {1.0, 0.0}, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(VykAbcOgawaParseTimeSamplings(c.block, samplings, maxSamples));
        // Records read before the damaged one must not remain either.
        EXPECT_TRUE(samplings.empty());
    }
}

TEST(VykAbcOgawaBlocks, ReadsTheMetadataTableAndRefusesDamagedOnes)
{
    std::vector<std::string> table;
    // An entry is a length byte followed by that many characters; length 0 is a valid, empty
    // entry.
    ASSERT_TRUE(VykAbcOgawaParseIndexedMetadata(U8(3) + "a=1" + U8(0) + U8(3) + "b=2", table));
    EXPECT_EQ(table, (std::vector<std::string>{"a=1", "", "b=2"}));
    std::string_view text;
    // Index 0 stands for empty metadata, so the table is counted from 1: index 3 gives table[2],
    // and 4 is past the end.
    EXPECT_TRUE(VykAbcOgawaIndexedMetadataText(table, 3, text));
    EXPECT_EQ(text, "b=2");
    EXPECT_TRUE(VykAbcOgawaIndexedMetadataText(table, 0, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(VykAbcOgawaIndexedMetadataText(table, 4, text));

    // Index 0 means no metadata and 255 marks inline text in an object header, which leaves 1 to
    // 254 for the table. 255 entries are one too many.
    std::string tooMany;
    for (int i = 0; i < 255; ++i)
        tooMany += U8(0);
    const std::string cases[] = {U8(5) + "a=1", std::string(kVykAbcMaxIndexedMetadataBytes + 1, '\0'), tooMany};
    for (const std::string& block : cases) {
        EXPECT_FALSE(VykAbcOgawaParseIndexedMetadata(block, table));
        EXPECT_TRUE(table.empty());
    }
}

TEST(VykAbcOgawaBlocks, ReadsChildHeadersAndRefusesDamagedOnes)
{
    const std::vector<std::string> table = {"schema=AbcGeom_Xform_v3"};
    // A block of headers ends with 32 bytes of hashes, which the parser has to leave out when it
    // looks for records.
    const std::string hashes(32, '\x5A');
    // A record is the name's size, the name and a metadata index. Index 1 is the first table
    // entry, 255 means that a size and the text follow inline, and 0 means no metadata.
    const std::string good = U32(1) + "a" + U8(1) + U32(2) + "bb" + U8(255) + U32(3) + "k=v" + U32(1) + "c" + U8(0);
    std::vector<VykAbcObjectHeader> headers;
    ASSERT_TRUE(VykAbcOgawaParseObjectHeaders(good + hashes, table, "/p", headers));
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].fullName, "/p/a");
    EXPECT_EQ(headers[0].metadata.Get("schema"), "AbcGeom_Xform_v3");
    EXPECT_EQ(headers[1].name, "bb");
    EXPECT_EQ(headers[1].metadata.Get("k"), "v");
    EXPECT_EQ(headers[2].metadata.Count(), 0u);
    // A block with hashes alone is valid and means no children; the three headers from before must
    // be gone.
    ASSERT_TRUE(VykAbcOgawaParseObjectHeaders(hashes, table, "/", headers));
    EXPECT_TRUE(headers.empty());
    ASSERT_TRUE(VykAbcOgawaParseObjectHeaders(U32(1) + "a" + U8(0) + hashes, table, "/", headers));
    // Below the top object the name is joined without a second slash: "/a", not "//a".
    EXPECT_EQ(headers[0].fullName, "/a");

    struct Case {
        const char* name;
        std::string block;
    };
    // The table has one entry, so index 2 is the first one past it. In "record cut short" the
    // index byte is missing, and the first hash byte must not be read in its place. A repeated
    // name or one with '/' would make paths ambiguous.
    const Case cases[] = {
        {"shorter than the hashes", std::string(31, '\0')},
        {"name size 0", U32(0) + U8(0) + hashes},
        {"name past the end", U32(1000) + "a" + U8(0) + hashes},
        {"name size 2^32-1", U32(0xFFFFFFFFu) + "a" + U8(0) + hashes},
        {"metadata index past the table", U32(1) + "a" + U8(2) + hashes},
        {"inline metadata past the end", U32(1) + "a" + U8(255) + U32(1000) + "k=v" + hashes},
        {"record cut short", U32(1) + "a" + hashes},
        {"name twice", U32(1) + "a" + U8(0) + U32(1) + "a" + U8(0) + hashes},
        {"name holding '/'", U32(3) + "a/b" + U8(0) + hashes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(VykAbcOgawaParseObjectHeaders(c.block, table, "/", headers));
        EXPECT_TRUE(headers.empty());
    }
}

} // namespace vyk_abc_ogawa_root_test
