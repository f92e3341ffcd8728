/*
 * Opens archive files from the shared fixture folder through the factory and compares what the
 * readers return with known content. One fixture is checked in depth: its information, its object
 * tree, single properties, and the stored keys of its samples, which are hashed again from bytes
 * that StoredBytes rebuilds. The other tests cover files that cannot be opened, a timed read of
 * the whole folder, and the hash function that the key check relies on.
 */
#include "tests/support/alembic/VykAbcTestWriter.h"
#include "tests/support/alembic/VykMurmurHash3.h"

#include "tests/support/VykAbcReadEverything.h"
#include "tests/support/VykFinishesWithin.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace vyk_abc_archive_test {

using namespace vykabc;

// Ends in a slash because file names are appended directly.
const std::string kFixtures = VYK_TEST_DATA_DIR "/alembic/";

// The value bytes a sample was stored with, rebuilt from what was read.
std::string StoredBytes(const VykAbcSample& sample)
{
    // Text is held decoded, so its stored form has to be built again by the writer; numeric
    // samples still have their raw bytes in storage.
    if (sample.dataType.pod == VykAbcPod::String)
        return VykAbcTestWriter::Strings(sample.strings);
    if (sample.dataType.pod == VykAbcPod::WString)
        return VykAbcTestWriter::WideStrings(sample.wideStrings);
    // Components, not elements, are counted: 507 points of three 4-byte floats make 6084 bytes.
    const size_t size = sample.ComponentCount() * VykAbcPodSize(sample.dataType.pod);
    return std::string(reinterpret_cast<const char*>(sample.storage.data()), size);
}

bool KeyMatches(const VykAbcSample& sample)
{
    const std::string bytes = StoredBytes(sample);
    // For wide text the key covers only as many bytes as there are 4-byte units, so 12 stored
    // bytes are hashed over their first 3. Hashing the full length would make these keys mismatch.
    const size_t hashed = sample.dataType.pod == VykAbcPod::WString ? bytes.size() / 4 : bytes.size();
    const auto key = VykMurmurHash3x64(bytes.data(), hashed);
    return std::equal(key.begin(), key.end(), sample.key);
}

TEST(VykAbcArchive, OpensSuzanneWithItsInformationObjectsAndKeys)
{
    IFactory factory;
    factory.setPolicy(ErrorHandler::kQuietNoopPolicy);
    factory.setOgawaNumStreams(1);
    // Starts as unknown so that the Ogawa result below must come from the call.
    IFactory::CoreType coreType = IFactory::kUnknown;
    IArchive archive = factory.getArchive(kFixtures + "suzanne.abc", coreType);
    ASSERT_TRUE(archive.valid());
    EXPECT_EQ(coreType, IFactory::kOgawa);
    EXPECT_EQ(archive.getArchiveVersion(), 10600);
    std::string application, version, date, description;
    uint32_t api = 0;
    GetArchiveInfo(archive, application, version, api, date, description);
    EXPECT_EQ(application, "Blender");
    EXPECT_EQ(version, "Alembic 1.6.0 (built Jul  2 2016 18:04:24)");
    EXPECT_EQ(api, 10600u);
    EXPECT_EQ(date, "Tue Oct 11 02:06:20 2016");
    EXPECT_EQ(description, "untitled");
    ASSERT_EQ(archive.getNumTimeSamplings(), 1u);
    TimeSamplingPtr sampling = archive.getTimeSampling(0);
    EXPECT_EQ(sampling->getKind(), VykAbcTimeSampling::Kind::Uniform);
    EXPECT_EQ(sampling->getTimePerCycle(), 1.0);
    EXPECT_EQ(sampling->getSampleTime(0), 0.0);

    VykAbcReadCounts walk;
    int badKeys = 0;
    // Has to be set before the walk starts. A sample without a key adds nothing, and one with a
    // key adds 1 when the recomputed hash differs.
    walk.onSample = [&](const VykAbcSample& sample) { badKeys += sample.hasKey && !KeyMatches(sample); };
    VykAbcReadObject(archive.getTop(), walk);
    const std::map<std::string, std::string> expected = {
        {"/", ""},
        {"/Suzanne", "AbcGeom_Xform_v3"},
        {"/Suzanne/SuzanneShape", "AbcGeom_PolyMesh_v1"},
        {"/Suzanne/SuzanneShape/default", "AbcGeom_FaceSet_v1"},
    };
    // Comparing whole maps also catches extra objects, not just missing ones.
    EXPECT_EQ(walk.schemas, expected);
    EXPECT_EQ(walk.invalidObjects, 0);
    EXPECT_EQ(walk.invalidProperties, 0);
    EXPECT_EQ(walk.badSamples, 0);
    EXPECT_EQ(walk.badSchemaSamples, 0);
    EXPECT_EQ(badKeys, 0);
    // Guards the zero counts above, which would hold just as well if the walk had read nothing.
    EXPECT_GT(walk.samples, 10);

    IObject suzanne = archive.getTop().getChild("Suzanne");
    ASSERT_TRUE(suzanne.valid());
    EXPECT_EQ(suzanne.getParent().getFullName(), "/");
    ICompoundProperty xform(suzanne.getProperties(), ".xform");
    std::vector<std::string> names;
    for (size_t i = 0; i < xform.getNumProperties(); ++i)
        names.push_back(xform.getPropertyHeader(i)->name);
    // The order is compared too, so the properties must come back in this sequence.
    EXPECT_EQ(names, (std::vector<std::string>{".inherits", ".ops", ".vals"}));
    VykAbcSample ops;
    ASSERT_TRUE(IScalarProperty(xform, ".ops").get(ops));
    ASSERT_EQ(ops.ComponentCount(), 1u);
    EXPECT_EQ(ops.Values<uint8_t>()[0], 0x30);
    VykAbcSample vals;
    ASSERT_TRUE(IScalarProperty(xform, ".vals").get(vals));
    ASSERT_EQ(vals.ComponentCount(), 16u);
    // A 4 by 4 identity matrix: indices 0, 5, 10 and 15 are the multiples of 5 and form the
    // diagonal.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(vals.Values<double>()[i], i % 5 == 0 ? 1.0 : 0.0);
    IBoolProperty inherits(xform, ".inherits");
    EXPECT_TRUE(inherits.valid());
    EXPECT_TRUE(inherits.getValue());
    ICharProperty visible(suzanne.getProperties(), "visible");
    EXPECT_EQ(visible.getValue(), 1);
    EXPECT_TRUE(visible.isConstant());
    EXPECT_EQ(visible.getNumSamples(), 1u);
    // The property exists but holds a char, so opening it as a 32-bit integer must give an invalid
    // property rather than a converted value.
    EXPECT_FALSE(IInt32Property(suzanne.getProperties(), "visible").valid());

    IObject shape = suzanne.getChild("SuzanneShape");
    ICompoundProperty geom(shape.getProperties(), ".geom");
    names.clear();
    for (size_t i = 0; i < geom.getNumProperties(); ++i)
        names.push_back(geom.getPropertyHeader(i)->name);
    EXPECT_EQ(names, (std::vector<std::string>{".selfBnds", "P", ".faceIndices", ".faceCounts", ".userProperties",
                                               ".arbGeomParams", "N"}));
    IArrayProperty positions(geom, "P");
    EXPECT_EQ(positions.getDataType(), DataType(VykAbcPod::Float32, 3));
    // Three 4-byte floats to each point.
    EXPECT_EQ(positions.getDataType().getNumBytes(), 12u);
    VykAbcSample points;
    ASSERT_TRUE(positions.get(points, ISampleSelector(0.0)));
    EXPECT_EQ(points.elementCount, 507u);
    EXPECT_EQ(points.Values<float>()[0], 0.4375f);
    EXPECT_EQ(points.Values<float>()[1], 0.1640625f);
    EXPECT_EQ(points.Values<float>()[2], 0.765625f);
}

TEST(VykAbcArchive, ReportsTheCoreTypeOfFilesItCannotOpen)
{
    const VykTestTempFolder folder("vykabc");
    const std::string path = folder.WriteFile("not_an_archive.txt", "plain text, not an archive\n");
    struct Case {
        std::string file;
        IFactory::CoreType expected;
    };
    // The first file is refused as well, yet its format is still recognized and reported; the
    // rest, including a missing file, report unknown.
    const Case cases[] = {
        {kFixtures + "cube.abc", IFactory::kHDF5},
        {kFixtures + "badver.abc", IFactory::kUnknown},
        {path, IFactory::kUnknown},
        {kFixtures + "no such file.abc", IFactory::kUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        IFactory factory;
        // Starts at a value that no case expects, so a call that left it unwritten would fail the
        // check.
        IFactory::CoreType coreType = IFactory::kOgawa;
        EXPECT_FALSE(factory.getArchive(c.file, coreType).valid());
        EXPECT_EQ(coreType, c.expected);
    }
}

// Every shared fixture opens or is refused, and reading everything it holds
// ends in values or invalid parts without hanging.
TEST(VykAbcArchive, ReadsOrRefusesEveryFixtureQuickly)
{
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
        // The limit of 30 seconds applies to each fixture separately, and the path tells which one
        // ran over.
        VykFinishesWithin(std::chrono::seconds(30), entry.path().c_str(), [&] {
            IFactory factory;
            IArchive archive = factory.getArchive(entry.path().string());
            if (archive.valid()) {
                // The counts are not checked, since damaged fixtures may rightly hold invalid
                // parts; finishing is what matters.
                VykAbcReadCounts counts;
                VykAbcReadObject(archive.getTop(), counts);
            }
        });
    }
}

// The empty input has no data to mix, while the 43-byte sentence fills two 16-byte blocks and
// leaves a tail of 11 bytes, so both the block and the tail steps are exercised.
TEST(VykMurmurHash3, MatchesKnownDigests)
{
    const auto empty = VykMurmurHash3x64("", 0);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](unsigned char b) { return b == 0; }));
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    const auto key = VykMurmurHash3x64(fox.data(), fox.size());
    const unsigned char expected[16] = {0x6c, 0x1b, 0x07, 0xbc, 0x7b, 0xbc, 0x4b, 0xe3,
                                        0x47, 0x93, 0x9a, 0xc4, 0xa9, 0x3c, 0x43, 0x7a};
    EXPECT_TRUE(std::equal(key.begin(), key.end(), expected));
}

} // namespace vyk_abc_archive_test
