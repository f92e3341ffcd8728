/*
 * Builds blocks of property headers byte by byte and checks how VykAbcOgawaParsePropertyHeaders
 * decodes or refuses them. The integer helpers and Info lay out the info word and the fields after
 * it, so a test can damage one field and leave the rest in place. The last test goes through a
 * whole archive instead: the test writer makes the bytes, the factory opens them, and long names
 * and metadata are read back.
 */
#include "tests/support/alembic/VykAbcTestWriter.h"

#include "components/alembic/abc/VykAbcFactory.h"
#include "components/alembic/coreogawa/VykAbcOgawaBlocks.h"

#include <gtest/gtest.h>

namespace vyk_abc_property_header_test {

// Integers go low byte first: U16(300) gives the bytes 0x2C 0x01.
std::string U8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
std::string U16(uint16_t v) { return U8(v & 0xFF) + U8(v >> 8); }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// An info word: kind, size hint, POD, flags, extent and metadata index.
uint32_t Info(uint32_t kind, uint32_t hint, uint32_t pod, uint32_t flags, uint32_t extent, uint32_t metadata)
{
    // Kind takes bits 0-1, the hint 2-3, the POD 4-7, the extent 12-19 and the metadata index
    // 20-27; flags come already in place. Info(1, 0, 6, 0x300, 1, 1) gives 0x101361. Nothing is
    // masked, so an extent of 256 would spill into the metadata index.
    return kind | hint << 2 | pod << 4 | flags | extent << 12 | metadata << 20;
}

TEST(VykAbcPropertyHeader, ReadsEverySizeHintAndTheChangedRuns)
{
    const std::vector<std::string> table = {"interpretation=point"};
    // Field order after the info word: sample count, first and last changed with flag 0x200,
    // sampling index with flag 0x100, name size, name, then size and text of inline metadata when
    // the index is 255. Size hints 0, 1 and 2 make these numbers 1, 2 and 4 bytes wide.
    const std::string block =
        // scalar int32, 1-byte fields, 5 samples changing from 2 to 3, sampling 1, metadata entry 1
        U32(Info(1, 0, 6, 0x100 | 0x200, 1, 1)) + U8(5) + U8(2) + U8(3) + U8(1) + U8(1) + "a" +
        // array float32 x3, 2-byte fields, 300 samples each differing, inline metadata
        U32(Info(2, 1, 10, 0, 3, 255)) + U16(300) + U16(2) + "bb" + U16(3) + "k=v" +
        // scalar-like array of strings, 4-byte fields, constant
        U32(Info(3, 2, 12, 0x800, 1, 0)) + U32(70000) + U32(1) + "c" +
        // compound, 1-byte fields
        U32(Info(0, 0, 0, 0, 0, 0)) + U8(1) + "d";
    std::vector<VykAbcPropertyHeader> headers;
    ASSERT_TRUE(VykAbcOgawaParsePropertyHeaders(block, table, 2, headers));
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[0].name, "a");
    EXPECT_TRUE(headers[0].IsScalar());
    EXPECT_EQ(headers[0].dataType, (VykAbcDataType{VykAbcPod::Int32, 1}));
    EXPECT_EQ(headers[0].timeSamplingIndex, 1u);
    EXPECT_EQ(headers[0].metadata.Get("interpretation"), "point");
    // Stored are sample 0 and the changed run 2 to 3, so 1 + (3 - 2 + 1) = 3 of 5. Sample 1 shares
    // position 0 and sample 4 repeats position 2.
    EXPECT_EQ(headers[0].StoredCount(), 3u);
    const uint64_t positions[5] = {0, 0, 1, 2, 2};
    for (uint64_t i = 0; i < 5; ++i)
        EXPECT_EQ(headers[0].StoredPosition(i), positions[i]);
    EXPECT_FALSE(headers[0].IsConstant());
    EXPECT_EQ(headers[1].sampleCount, 300u);
    // Without flag 0x200 or 0x800 the changed run is 1 to count - 1, here 1 to 299.
    EXPECT_EQ(headers[1].firstChanged, 1u);
    EXPECT_EQ(headers[1].lastChanged, 299u);
    EXPECT_EQ(headers[1].StoredCount(), 300u);
    EXPECT_EQ(headers[1].metadata.Get("k"), "v");
    EXPECT_TRUE(headers[2].IsArray());
    EXPECT_TRUE(headers[2].IsConstant());
    EXPECT_EQ(headers[2].sampleCount, 70000u);
    EXPECT_EQ(headers[2].StoredCount(), 1u);
    EXPECT_TRUE(headers[3].IsCompound());
}

TEST(VykAbcPropertyHeader, RefusesDamagedHeaders)
{
    const std::vector<std::string> table = {"a=1"};
    const auto scalar = [](uint32_t info, std::string rest) { return U32(info) + rest; };
    struct Case {
        const char* name;
        std::string block;
    };
    // "name past the block" announces 9 bytes with 1 left, and "cut inside the count" offers 2
    // bytes where size hint 2 needs 4.
    const Case cases[] = {
        {"size hint 3", scalar(Info(1, 3, 6, 0, 1, 0), U8(1) + U8(1) + "a")},
        {"POD code 14", scalar(Info(1, 0, 14, 0, 1, 0), U8(1) + U8(1) + "a")},
        {"POD code 15", scalar(Info(2, 0, 15, 0, 1, 0), U8(1) + U8(1) + "a")},
        {"extent 0", scalar(Info(1, 0, 6, 0, 0, 0), U8(1) + U8(1) + "a")},
        {"sampling past the archive's", scalar(Info(1, 0, 6, 0x100, 1, 0), U8(1) + U8(2) + U8(1) + "a")},
        {"metadata index past the table", scalar(Info(1, 0, 6, 0, 1, 2), U8(1) + U8(1) + "a")},
        {"name size 0", scalar(Info(1, 0, 6, 0, 1, 0), U8(1) + U8(0))},
        {"name past the block", scalar(Info(1, 0, 6, 0, 1, 0), U8(1) + U8(9) + "a")},
        {"inline metadata past the block", scalar(Info(1, 0, 6, 0, 1, 255), U8(1) + U8(1) + "a" + U8(50) + "k=v")},
        {"first changed after last", scalar(Info(1, 0, 6, 0x200, 1, 0), U8(5) + U8(3) + U8(2) + U8(1) + "a")},
        {"last changed past the samples", scalar(Info(1, 0, 6, 0x200, 1, 0), U8(5) + U8(1) + U8(5) + U8(1) + "a")},
        {"first changed 0, last not", scalar(Info(1, 0, 6, 0x200, 1, 0), U8(5) + U8(0) + U8(2) + U8(1) + "a")},
        {"cut inside the count", scalar(Info(1, 2, 6, 0, 1, 0), U16(1))},
        {"a name twice", scalar(Info(0, 0, 0, 0, 0, 0), U8(1) + "a") + scalar(Info(0, 0, 0, 0, 0, 0), U8(1) + "a")},
        {"bytes after the last header", scalar(Info(0, 0, 0, 0, 0, 0), U8(1) + "a") + U8(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VykAbcPropertyHeader> headers;
        EXPECT_FALSE(VykAbcOgawaParsePropertyHeaders(c.block, table, 1, headers));
        // The last two cases begin with a sound header, so an empty result shows that headers read
        // before the damage are dropped too.
        EXPECT_TRUE(headers.empty());
    }
}

TEST(VykAbcPropertyHeader, WritesAndReadsLongNamesAndMetadataInline)
{
    using Writer = VykAbcTestWriter;
    // Both lengths exceed 255, the most a 1-byte field can hold: the name has 300 bytes, the
    // metadata 5 + 400 = 405.
    const std::string longName(300, 'n');
    const std::string longMetadata = "note=" + std::string(400, 'm');
    Writer::Object top;
    Writer::Object& holder = top.Add({"holder", longMetadata, {}, {}});
    holder.properties.Add(Writer::Scalar(longName, VykAbcPod::Uint8, 1, {std::string(1, '\x07')}, longMetadata));
    const std::string bytes = Writer().Write(top);
    vykabc::IFactory factory;
    vykabc::IFactory::CoreType coreType;
    vykabc::IArchive archive = factory.getArchive(bytes.data(), bytes.size(), coreType);
    vykabc::IObject object = archive.getTop().getChild("holder");
    EXPECT_EQ(object.getMetaData().Get("note").size(), 400u);
    vykabc::IUcharProperty property(object.getProperties(), longName);
    ASSERT_TRUE(property.valid());
    EXPECT_EQ(property.getValue(), 7);
    EXPECT_EQ(property.getMetaData().Get("note").size(), 400u);
}

} // namespace vyk_abc_property_header_test
