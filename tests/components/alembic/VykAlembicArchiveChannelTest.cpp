// Archive access: opening, the object list, the scan of animated properties
// and the channel queries of vertex caches.
#include "tests/support/alembic/VykAlembicSchemaBuilders.h"

#include "components/alembic/archive/VykAlembicArchive.h"
#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/foundation/VykStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_alembic_archive_channel_test {

using namespace vyk_alembic_builders;

const std::string kFixtures = VYK_TEST_DATA_DIR "/alembic/";
// Three points of x, y and z, all at z = 0. The second sample used below is the same triangle
// moved to z = 1.
const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 1, 1, 0};

// "/cam" (an unsupported object) holding "mesh" with moving points, moving
// bounds and a moving scalar "weight"; "/still" with one sample; "/empty"
// whose points hold no sample.
std::string ChannelArchive()
{
    Writer::Object top;
    Writer::Object& camera = top.Add({"cam", "schema=AbcGeom_Camera_v1;schemaObjTitle=AbcGeom_Camera_v1:.geom", {}, {}});
    Writer::Object& mesh = camera.Add(Mesh("mesh", {kTriangle, {0, 0, 1, 1, 0, 1, 1, 1, 1}}, {3}, {0, 1, 2}));
    Writer::Property& geom = SchemaCompound(mesh);
    // Six doubles per sample, the minimum corner followed by the maximum corner of the matching
    // points.
    geom.Add(Writer::Scalar(".selfBnds", VykAbcPod::Float64, 6,
                            {Writer::Pack(std::vector<double>{0, 0, 0, 1, 1, 0}),
                             Writer::Pack(std::vector<double>{0, 0, 1, 1, 1, 1})}));
    // The scalar sits one compound deeper than the bounds, so the scan has to descend into nested
    // compounds to find it.
    geom.Add(Writer::Compound(".arbGeomParams"))
        .Add(Writer::Scalar("weight", VykAbcPod::Int32, 1,
                            {Writer::Pack(std::vector<int32_t>{1}), Writer::Pack(std::vector<int32_t>{2})}));
    top.Add(Mesh("still", {kTriangle}, {3}, {0, 1, 2}));
    top.Add(Mesh("empty", {}, {3}, {0, 1, 2}));
    return Writer().Write(top);
}

class AlembicArchiveChannels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBytes = ChannelArchive();
        // A fatal failure here keeps the test body from running, so the tests can rely on an open
        // archive.
        ASSERT_TRUE(mArchive.OpenFromMemory(mBytes.data(), mBytes.size(), "channels.abc"));
    }

    // Declared before mArchive and therefore destroyed after it, because the archive is opened on
    // this memory.
    std::string mBytes;
    VykAlembicArchive mArchive{true};
};

TEST_F(AlembicArchiveChannels, ListsObjectsBelowUnsupportedOnesAndScansTheirAnimatedProperties)
{
    // "/cam" gets no entry of its own, yet its child does: 0 is "/cam/mesh", 1 is "/still" and 2
    // is "/empty".
    ASSERT_EQ(mArchive.GetEntryCount(), 3);
    vykabc::IObject object;
    ASSERT_TRUE(mArchive.GetObjectAt(0, object));
    EXPECT_EQ(object.getFullName(), "/cam/mesh");
    EXPECT_FALSE(mArchive.GetObjectAt(3, object));
    EXPECT_FALSE(mArchive.GetObjectAt(-1, object));
    const VykAlembicPropertyScan* scan = mArchive.GetScan(0);
    ASSERT_NE(scan, nullptr);
    // Properties that change are recorded; the face counts and indices have a single sample and
    // are left out.
    ASSERT_EQ(scan->channels.size(), 3u);
    // Scalars first: ".selfBnds" is recorded like any other property.
    EXPECT_STREQ(scan->channels[0].name.Buffer(), ".selfBnds");
    // Kind 0 marks a scalar and 1 an array. The element size is extent times value size: 6 doubles
    // make 48 bytes here, 3 floats make 12 for "P".
    EXPECT_EQ(scan->channels[0].kind, 0);
    EXPECT_EQ(scan->channels[0].bytesPerElement, 48);
    EXPECT_EQ(scan->channels[0].extent, 6);
    EXPECT_EQ(scan->channels[0].floatingPoint, 1);
    EXPECT_EQ(scan->channels[0].semantic, eVykAlembicOther);
    EXPECT_STREQ(scan->channels[1].name.Buffer(), "weight");
    EXPECT_EQ(scan->channels[1].floatingPoint, 0);
    EXPECT_STREQ(scan->channels[2].name.Buffer(), "P");
    EXPECT_EQ(scan->channels[2].kind, 1);
    EXPECT_EQ(scan->channels[2].semantic, eVykAlembicPositions);
    EXPECT_EQ(scan->channels[2].elementCount, 3);
    EXPECT_EQ(scan->channels[2].bytesPerElement, 12);
    EXPECT_TRUE(mArchive.GetScan(1)->channels.empty());

    // A timing source without samples ends where it starts.
    VykAlembicObjectEntry* empty = mArchive.GetEntry(2);
    EXPECT_EQ(empty->GetSampleCount(), 0u);
    EXPECT_EQ(empty->GetEndTime(), empty->GetStartTime());
}

TEST_F(AlembicArchiveChannels, FindsChannelsByNameAndServesTheirRecords)
{
    int points = -1;
    ASSERT_TRUE(mArchive.FindChannel("/cam/mesh[P]", points));
    // Channel indexes follow the order in which names are first looked up, not the order of the
    // scan: "P" is scan record 2 but channel 0. Asking for the same name again returns the same
    // index.
    EXPECT_EQ(points, 0);
    // A successful lookup also makes the channel's object the current one.
    EXPECT_EQ(mArchive.GetCurrentObject(), 0);
    int again = -1;
    ASSERT_TRUE(mArchive.FindChannel("/cam/mesh[P]", again));
    EXPECT_EQ(again, points);
    int weight = -1;
    ASSERT_TRUE(mArchive.FindChannel("/cam/mesh[weight]", weight));
    EXPECT_EQ(weight, 1);
    // Counts the scan records of the current object, 3, and not the two names looked up so far.
    EXPECT_EQ(mArchive.GetChannelCount(), 3);

    EXPECT_EQ(mArchive.GetChannelSampleCount(points), 2);
    EXPECT_EQ(mArchive.GetChannelElementSize(points), 12);
    EXPECT_EQ(mArchive.GetChannelExtent(points), 3);
    EXPECT_EQ(mArchive.GetChannelElementCount(points), 3);
    EXPECT_TRUE(mArchive.IsChannelFloatingPoint(points));
    VykString name;
    EXPECT_TRUE(mArchive.GetChannelName(points, name));
    EXPECT_STREQ(name.Buffer(), "P");
    VykTime start(-1), end(-1);
    EXPECT_TRUE(mArchive.GetChannelTimeRange(points, start, end));
    EXPECT_EQ(start, VykTime(0));
    // The two samples are one second apart starting at 0, so the range ends at the time of the
    // last sample.
    EXPECT_EQ(end, VykTime(VykTime::kTicksPerSecond));
    // Three elements of extent 3. The count passed to ReadChannelSample is in elements, not in
    // floats.
    std::vector<float> buffer(9);
    ASSERT_TRUE(mArchive.ReadChannelSample(points, buffer.data(), 3, VykTime(VykTime::kTicksPerSecond)));
    EXPECT_EQ(buffer, std::vector<float>({0, 0, 1, 1, 0, 1, 1, 1, 1}));

    // A scalar channel serves its record but cannot be read.
    EXPECT_EQ(mArchive.GetChannelElementSize(weight), 4);
    EXPECT_EQ(mArchive.GetChannelExtent(weight), 1);
    EXPECT_FALSE(mArchive.IsChannelFloatingPoint(weight));
    EXPECT_FALSE(mArchive.ReadChannelSample(weight, buffer.data(), 1, VykTime(0)));
}

TEST_F(AlembicArchiveChannels, AnswersNothingForChannelsWithoutARecord)
{
    struct Case {
        const char* name;
        // Whether the name leads to a listed object. The property is not checked at that point:
        // "/cam/mesh[N]" gets a channel although the scan has no "N", while "/cam" fails because
        // it has no entry.
        bool found;
    };
    for (const Case& c : {Case{"/still", true}, Case{"/still[]", true}, Case{"/cam/mesh[N]", true},
                          Case{"/cam/mesh]P[", false}, Case{"/nowhere[P]", false}, Case{"", false},
                          Case{"/cam", false}}) {
        SCOPED_TRACE(c.name);
        int channel = -1;
        ASSERT_EQ(mArchive.FindChannel(c.name, channel), c.found);
        if (!c.found)
            continue;
        VykString name;
        // 7 is a marker: a refused time range query must leave the caller's start time as it was.
        VykTime start(7), end(7);
        std::vector<float> buffer(9);
        EXPECT_EQ(mArchive.GetChannelSampleCount(channel), 0);
        EXPECT_FALSE(mArchive.GetChannelName(channel, name));
        EXPECT_FALSE(mArchive.GetChannelTimeRange(channel, start, end));
        EXPECT_EQ(start, VykTime(7));
        EXPECT_EQ(mArchive.GetChannelElementSize(channel), 0);
        EXPECT_FALSE(mArchive.ReadChannelSample(channel, buffer.data(), 3, VykTime(0)));
    }
    int unused = -1;
    EXPECT_FALSE(mArchive.FindChannel(nullptr, unused));
    // A channel index past the table keeps the current object and names no record.
    int points = -1;
    ASSERT_TRUE(mArchive.FindChannel("/cam/mesh[P]", points));
    EXPECT_EQ(mArchive.SelectChannel(99), -1);
    EXPECT_EQ(mArchive.GetCurrentObject(), 0);
    EXPECT_EQ(mArchive.GetChannelElementCount(99), 0);
    EXPECT_EQ(mArchive.GetChannelCount(), 3);

    struct Split {
        const char* name;
        const char* object;
        const char* property;
    };
    // The last '[' separates object and property, so "/a[x]/b[P]" keeps "[x]" in the object. A
    // name lacking a bracket stays whole, as "/a/b[P" does. With the brackets in the wrong order,
    // "/a]b[" is cut at '[' and its property is empty.
    for (const Split& s : {Split{"/a/b[P]", "/a/b", "P"}, Split{"/a[x]/b[P]", "/a[x]/b", "P"},
                           Split{"/a/b", "/a/b", ""}, Split{"/a/b[P", "/a/b[P", ""}, Split{"/a]b[", "/a]b", ""}}) {
        std::string object, property;
        VykAlembicArchive::SplitChannelName(s.name, object, property);
        EXPECT_EQ(object, s.object) << s.name;
        EXPECT_EQ(property, s.property) << s.name;
    }
}

TEST_F(AlembicArchiveChannels, OpensOnceAndForgetsTheFirstFileForAnother)
{
    VykStatus status;
    // Code 5 is a marker: an empty or null path is refused without touching the status.
    status.SetCodeMessage(5, "untouched");
    VykAlembicArchive archive(&status, true);
    EXPECT_FALSE(archive.Open("", 1));
    EXPECT_FALSE(archive.Open(nullptr, 1));
    EXPECT_EQ(status.GetCode(), 5);
    ASSERT_TRUE(archive.OpenFromMemory(mBytes.data(), mBytes.size(), "first.abc"));
    VykAlembicObjectEntry* entry = archive.GetEntry(0);
    int channel = -1;
    ASSERT_TRUE(archive.FindChannel("/still", channel));
    ASSERT_TRUE(archive.FindChannel("/cam/mesh[P]", channel));
    // "/still" was looked up first and holds channel 0.
    EXPECT_EQ(channel, 1);
    EXPECT_TRUE(archive.OpenFromMemory(mBytes.data(), mBytes.size(), "first.abc"));
    // Opening again under the same name succeeds and keeps the entries. The unchanged pointer
    // shows that the list was not rebuilt, so pointers held by callers stay usable.
    EXPECT_EQ(archive.GetEntry(0), entry);

    // Another file replaces entries, current object and channel table together, so the old name is
    // no longer found and numbering starts at 0 again.
    ASSERT_TRUE(archive.Open((kFixtures + "suzanne.abc").c_str(), 1));
    EXPECT_EQ(archive.GetEntryCount(), 2);
    EXPECT_EQ(archive.GetCurrentObject(), -1);
    EXPECT_FALSE(archive.FindChannel("/cam/mesh[P]", channel));
    ASSERT_TRUE(archive.FindChannel("/Suzanne/SuzanneShape[P]", channel));
    EXPECT_EQ(channel, 0);

    // A failed open does not fall back to the previous file: the archive becomes invalid, its
    // entries and channels are gone, and the status carries the reason.
    EXPECT_FALSE(archive.Open((kFixtures + "cube.abc").c_str(), 1));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "Invalid or unsupported Alembic archive (HDF5)");
    EXPECT_FALSE(archive.IsValid());
    EXPECT_EQ(archive.GetEntryCount(), 0);
    EXPECT_EQ(archive.GetChannelCount(), 0);
}

} // namespace vyk_alembic_archive_channel_test
