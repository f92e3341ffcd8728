/*
 * Checks the XML description of a cache: its defaults, writing it and reading it back, and which
 * files are accepted. The file tests write into a temporary folder and compare both the raw text
 * and a second object that reads the same path. The fixture tests read prepared files from the
 * test data folder, first for success or failure alone and then for the values they leave behind.
 * The last test feeds the same folder to the fuzzing entry point, so a new fixture also becomes a
 * seed.
 */
#include "components/qx/qxcache/qxCacheDataType.h"
#include "components/qx/qxcache/qxCacheDescription.h"

#include "fuzz/qxCacheDescriptionFuzzInput.h"
#include "tests/components/qx/qxTestLocale.h"
#include "tests/components/qx/qxTestPrint.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

qxString Fixture(const char* name)
{
    const std::string path = std::string(VYK_TEST_DATA_DIR) + "/qxcache/" + name;
    return qxString(path.c_str(), qxString::kUtf8);
}

TEST(qxCacheDataType, NamesTheSixTypes)
{
    // The position in this array is the type code, so the order must follow the codes. Entry 0 is
    // the name given to any unknown code, as 7 shows below.
    const char* names[] = {"UnknownData", "Double", "DoubleArray", "DoubleVectorArray",
                           "Int32Array", "FloatArray", "FloatVectorArray"};
    for (int32_t code = 0; code <= 6; ++code) {
        EXPECT_STREQ(qxCacheDataTypeName(code), names[code]);
        EXPECT_EQ(qxCacheDataTypeFromName(names[code]), code);
    }
    EXPECT_STREQ(qxCacheDataTypeName(7), "UnknownData");
    // Names are matched with their exact case. Anything unknown, null included, gives 0.
    EXPECT_EQ(qxCacheDataTypeFromName("doublearray"), 0);
    EXPECT_EQ(qxCacheDataTypeFromName(nullptr), 0);
    // Sizes are per element, and a vector counts as one element: three doubles make 24 bytes,
    // three floats 12. The single double is no array and gives 0.
    EXPECT_EQ(qxCacheDataTypeElementSize(qxCacheDoubleVectorArray), 24);
    EXPECT_EQ(qxCacheDataTypeElementSize(qxCacheFloatVectorArray), 12);
    EXPECT_EQ(qxCacheDataTypeElementSize(qxCacheDouble), 0);
}

TEST(qxCacheDescription, StartsWithItsDefaults)
{
    const qxCacheDescription description(qxString(u"x.xml"));
    EXPECT_EQ(description.cacheType(), 2);
    EXPECT_EQ(description.format(), qxString(u"mcc"));
    EXPECT_EQ(description.timePerFrame, 250);
    EXPECT_FALSE(description.hasTimeRange);
    EXPECT_EQ(description.channelCount(), 0);
    // The text starts with a known value to show that a failed lookup leaves the caller's variable
    // alone.
    qxString text(u"kept");
    EXPECT_FALSE(description.channelName(0, text));
    EXPECT_FALSE(description.extra(0, text));
    EXPECT_EQ(text, qxString(u"kept"));
    // An index outside the channels gives 1, irregular, as the sampling type, but -1 for the rate
    // and the times.
    EXPECT_EQ(description.samplingType(0), 1);
    EXPECT_EQ(description.samplingRate(-1), -1);
    EXPECT_EQ(description.channelStartTime(3), -1);
    EXPECT_EQ(description.channelEndTime(3), -1);
}

class qxCacheDescriptionFiles : public VykTempFolderTest
{
};

TEST_F(qxCacheDescriptionFiles, RoundTripsEveryField)
{
    // The names and extras below hold a character outside ASCII, so the conversions need a UTF-8
    // locale for the whole test.
    qxTestLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.IsActive());
    const qxString path(PathOf("cache.xml").c_str(), qxString::kUtf8);
    qxCacheDescription written(path);
    written.setCacheType(1);
    written.setFormat(qxString(u"mcx"));
    written.timePerFrame = 125;
    written.setVersion(qxString(u"2.0"));
    // The markup characters have to be escaped when written and come back unchanged. The empty
    // extra after it must still count as an entry.
    written.addExtra(qxString(u"a < b & \u00E9"));
    written.addExtra(qxString());
    written.addChannel(qxString(u"pts\u00E9"), 3, qxString(u"Points"), 0, 125, -125, 1000);
    written.addChannel(qxString(u"ids"), 4, qxString(u"Ids"), 1, 0, 0, 250);
    ASSERT_TRUE(written.write());

    const std::string text = ReadAll(PathOf("cache.xml"));
    // No range was set, so the element is left out altogether instead of being written with
    // default times.
    EXPECT_EQ(text.find("<time"), std::string::npos);
    // The whole element is compared, so the order of the attributes and the spelled-out type names
    // are part of what is checked. Type 4 appears as Int32Array and sampling type 1 as Irregular.
    EXPECT_NE(text.find("<channel1 ChannelName=\"ids\" ChannelType=\"Int32Array\" ChannelInterpretation=\"Ids\" "
                        "SamplingType=\"Irregular\" SamplingRate=\"0\" StartTime=\"0\" EndTime=\"250\"/>"),
              std::string::npos)
        << text;
    EXPECT_LT(text.find("<cacheType"), text.find("<cacheTimePerFrame"));
    EXPECT_LT(text.find("<cacheTimePerFrame"), text.find("<cacheVersion"));
    EXPECT_LT(text.find("<cacheVersion"), text.find("<extra"));
    EXPECT_LT(text.find("<extra"), text.find("<Channels"));

    qxCacheDescription read(path);
    ASSERT_TRUE(read.read());
    EXPECT_EQ(read.cacheType(), 1);
    EXPECT_EQ(read.format(), qxString(u"mcx"));
    EXPECT_EQ(read.timePerFrame, 125);
    EXPECT_EQ(read.version(), qxString(u"2.0"));
    EXPECT_FALSE(read.hasTimeRange);
    ASSERT_EQ(read.extraCount(), 2);
    qxString extra;
    EXPECT_TRUE(read.extra(0, extra));
    EXPECT_EQ(extra, qxString(u"a < b & \u00E9"));
    EXPECT_TRUE(read.extra(1, extra));
    EXPECT_EQ(extra, qxString());
    ASSERT_EQ(read.channelCount(), 2);
    // The accessors of both objects are compared channel by channel, which covers each value
    // passed to addChannel, including the negative start time of -125.
    for (int32_t i = 0; i < 2; ++i) {
        qxString a;
        qxString b;
        int32_t typeA = 0;
        int32_t typeB = 0;
        EXPECT_TRUE(read.channelName(i, a) && written.channelName(i, b));
        EXPECT_EQ(a, b);
        EXPECT_TRUE(read.channelInterpretation(i, a) && written.channelInterpretation(i, b));
        EXPECT_EQ(a, b);
        EXPECT_TRUE(read.channelType(i, typeA) && written.channelType(i, typeB));
        EXPECT_EQ(typeA, typeB);
        EXPECT_EQ(read.samplingType(i), written.samplingType(i));
        EXPECT_EQ(read.samplingRate(i), written.samplingRate(i));
        EXPECT_EQ(read.channelStartTime(i), written.channelStartTime(i));
        EXPECT_EQ(read.channelEndTime(i), written.channelEndTime(i));
    }

    // A range is written as start-end.
    written.setTimeRange(-5, 10);
    ASSERT_TRUE(written.write());
    // The first dash is the sign of -5 and the second one separates the two times, so a reader
    // cannot simply split at the first dash.
    EXPECT_NE(ReadAll(PathOf("cache.xml")).find("<time Range=\"-5-10\"/>"), std::string::npos);
}

TEST_F(qxCacheDescriptionFiles, RefusesToWriteUnknownTypes)
{
    const qxString path(PathOf("refused.xml").c_str(), qxString::kUtf8);
    qxCacheDescription badType(path);
    badType.setCacheType(0);
    EXPECT_FALSE(badType.write());
    qxCacheDescription badSampling(path);
    // Sampling types are 0 and 1; the 2 here has no name to write.
    badSampling.addChannel(qxString(u"c"), 2, qxString(u"x"), 2, 0, 0, 0);
    EXPECT_FALSE(badSampling.write());
    // Both refusals must come without leaving a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(PathOf("refused.xml")));
    qxCacheDescription unwritable(qxString(PathOf("no/such/folder.xml").c_str(), qxString::kUtf8));
    EXPECT_FALSE(unwritable.write());
}

TEST(qxCacheDescriptionFixtures, ReadAsSpecified)
{
    struct Case {
        const char* file;
        bool read;
    };
    // Only the result of reading is listed here. A missing required value, a number that is
    // malformed or out of range, or a wrong root refuses the whole file, while a negative start of
    // the range, a comment or an entity does not.
    const Case cases[] = {
        {"valid.xml", true},
        {"older-root.xml", true},
        {"truncated.xml", false},
        {"wrong-root.xml", false},
        {"missing-end-time.xml", false},
        {"missing-version.xml", false},
        {"onefile-lower-case.xml", false},
        {"non-numeric-rate.xml", false},
        {"zero-time-per-frame.xml", false},
        {"negative-time-per-frame.xml", false},
        {"overflowing-time.xml", false},
        {"bad-range.xml", false},
        {"negative-range.xml", true},
        {"comment-in-channels.xml", true},
        {"external-entity.xml", true},
        {"missing-file.xml", false},
    };
    for (const Case& c : cases) {
        qxCacheDescription description(Fixture(c.file));
        EXPECT_EQ(description.read(), c.read) << c.file;
    }
}

TEST(qxCacheDescriptionFixtures, FillTheDescription)
{
    qxCacheDescription valid(Fixture("valid.xml"));
    ASSERT_TRUE(valid.read());
    EXPECT_EQ(valid.cacheType(), 2);
    EXPECT_EQ(valid.format(), qxString(u"mcx"));
    EXPECT_TRUE(valid.hasTimeRange);
    EXPECT_EQ(valid.endTime, 500);
    qxString extra;
    valid.extra(0, extra);
    EXPECT_EQ(extra, qxString(u"first & only"));
    EXPECT_EQ(valid.samplingType(1), 1); // "Irr" is irregular
    int32_t type = 0;
    EXPECT_TRUE(valid.channelType(0, type));
    EXPECT_EQ(type, qxCacheDoubleVectorArray);

    qxCacheDescription older(Fixture("older-root.xml"));
    ASSERT_TRUE(older.read());
    EXPECT_EQ(older.cacheType(), 1);
    EXPECT_EQ(older.format(), qxString(u"mcc")); // no Format attribute
    EXPECT_EQ(older.timePerFrame, 125);

    qxCacheDescription range(Fixture("negative-range.xml"));
    ASSERT_TRUE(range.read());
    // Reads the form the writer produces for -5 to 10, sign and separator both being dashes.
    EXPECT_EQ(range.startTime, -5);
    EXPECT_EQ(range.endTime, 10);

    qxCacheDescription commented(Fixture("comment-in-channels.xml"));
    ASSERT_TRUE(commented.read());
    // A comment among the channels is skipped and not counted as one.
    EXPECT_EQ(commented.channelCount(), 1);

    // The external entity is never loaded.
    qxCacheDescription entity(Fixture("external-entity.xml"));
    ASSERT_TRUE(entity.read());
    entity.extra(0, extra);
    // The brackets come through with nothing between them, so the reference neither adds text nor
    // makes the reading fail.
    EXPECT_EQ(extra, qxString(u"[]"));

    // A failure part-way keeps what was read before it.
    qxCacheDescription partial(Fixture("missing-end-time.xml"));
    EXPECT_FALSE(partial.read());
    // The default cache type is 2, so the 1 must have come from the file before the failure. The
    // channel without an end time is not added at all.
    EXPECT_EQ(partial.cacheType(), 1);
    EXPECT_EQ(partial.channelCount(), 0);
}

TEST(qxCacheDescriptionFixtures, AreFuzzSeedsThatReadSafely)
{
    const std::filesystem::path folder = std::filesystem::path(VYK_TEST_DATA_DIR) / "qxcache";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The result is not looked at: the test passes when every file, malformed ones included,
        // goes through without a crash. The bytes are read in binary mode so that they arrive
        // exactly as stored.
        qxFuzzCacheDescriptionInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++seen;
    }
    // Keeps the test from passing on an almost empty folder, where the loop would check next to
    // nothing.
    EXPECT_GT(seen, 10);
}

} // namespace
