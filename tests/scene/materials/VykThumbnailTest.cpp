/*
 * Checks how a thumbnail sizes its pixel buffer and copies pixels in and out of it. SetSize fixes
 * the buffer from the data format and, for the custom code -1, from the custom width and height at
 * that moment; later changes to these have no effect until SetSize runs again. The tests therefore
 * set the format and dimensions first, and some change them afterwards on purpose to show that the
 * byte count stays. The last test covers Copy, where source and target buffers can differ in size.
 */
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/kernel/VykManager.h"

#include "VykMaterialsTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vyk_thumbnail_test {

using VykThumbnailTest = VykMaterialsTest;

TEST_F(VykThumbnailTest, BufferSizeFollowsSizeCodeAndFormat)
{
    struct Case {
        int format;
        int size;
        int code;
        int bytes;
    };
    // Format 0 takes 3 bytes a pixel and format 1 takes 4: 64 * 64 * 3 = 12288 and 128 * 128 * 4 =
    // 65536. Sizes 32, 0 and -2 give code 0 and no image, and the first of them follows a valid
    // row, so an existing buffer has to go.
    const Case cases[] = {
        {1, 128, 128, 65536}, {0, 64, 64, 12288}, {1, 64, 64, 16384}, {0, 128, 128, 49152},
        {0, 32, 0, 0},        {1, 0, 0, 0},       {0, -2, 0, 0},
    };
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "thumb");
    EXPECT_STREQ(thumbnail->GetNamePrefix(), "Thumbnail::");
    EXPECT_FALSE(thumbnail->SetThumbnailImage(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        thumbnail->SetDataFormat(c.format);
        thumbnail->SetSize(c.size);
        EXPECT_EQ(thumbnail->GetSize(), c.code);
        EXPECT_EQ(thumbnail->GetSizeInBytes(), c.bytes);
        EXPECT_EQ(thumbnail->GetThumbnailImage() != nullptr, c.bytes > 0);
    }
    thumbnail->SetDataFormat(1);
    // 2 and -1 are ignored, and the format stays at the last accepted value.
    thumbnail->SetDataFormat(2);
    thumbnail->SetDataFormat(-1);
    EXPECT_EQ(thumbnail->GetDataFormat(), 1);
}

TEST_F(VykThumbnailTest, CustomSizeIsReadWhenSet)
{
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "thumb");
    EXPECT_EQ(thumbnail->CustomWidth.GetInt(), 100);
    thumbnail->CustomWidth.Set(int32_t(10));
    thumbnail->CustomHeight.Set(int32_t(20));
    thumbnail->SetSize(-1);
    // 10 * 20 * 3 = 600 in the initial format. The new width of 30 counts only after the next
    // SetSize(-1), which gives 30 * 20 * 3 = 1800.
    EXPECT_EQ(thumbnail->GetSizeInBytes(), 600);
    thumbnail->CustomWidth.Set(int32_t(30));
    EXPECT_EQ(thumbnail->GetSizeInBytes(), 600);
    thumbnail->SetSize(-1);
    EXPECT_EQ(thumbnail->GetSizeInBytes(), 1800);
    // A zero side gives the custom code without a buffer.
    thumbnail->CustomWidth.Set(int32_t(0));
    thumbnail->SetSize(-1);
    EXPECT_EQ(thumbnail->GetSize(), -1);
    EXPECT_EQ(thumbnail->GetSizeInBytes(), 0);
    // With the custom code and zero bytes even a null image is accepted, while code 0 refuses it.
    EXPECT_TRUE(thumbnail->SetThumbnailImage(nullptr));
}

TEST_F(VykThumbnailTest, CustomSizesWithoutAValidByteCountLeaveNoImage)
{
    struct Case {
        int width;
        int height;
    };
    // Two negative sides are refused although their product, 16, is positive. 65536 * 65536 is
    // 2^32, which would wrap to 0 in 32 bits. 30000 * 30000 still fits an int32_t, but three bytes
    // a pixel make 2,700,000,000, which does not.
    const Case cases[] = {{-10, 20}, {20, -10}, {-4, -4}, {65536, 65536}, {INT32_MAX, 2}, {30000, 30000}};
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "thumb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Gives each case a valid buffer first, so the checks show that a failed custom size drops
        // it.
        thumbnail->SetSize(64);
        thumbnail->CustomWidth.Set(int32_t(c.width));
        thumbnail->CustomHeight.Set(int32_t(c.height));
        thumbnail->SetSize(-1);
        EXPECT_EQ(thumbnail->GetSize(), 0);
        EXPECT_EQ(thumbnail->GetSizeInBytes(), 0);
        EXPECT_EQ(thumbnail->GetThumbnailImage(), nullptr);
        EXPECT_FALSE(thumbnail->SetThumbnailImage(nullptr));
    }
}

TEST_F(VykThumbnailTest, AFormatChangedAfterSetSizeNeverReachesBeyondTheBuffer)
{
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "thumb");
    thumbnail->SetSize(64);
    thumbnail->SetDataFormat(1);
    // Still 64 * 64 * 3, although format 1 would need 16384. The pixel vector has that larger
    // size, so it covers either count.
    EXPECT_EQ(thumbnail->GetSizeInBytes(), 12288);
    std::vector<uint8_t> pixels(16384, 7);
    EXPECT_TRUE(thumbnail->SetThumbnailImage(pixels.data()));
}

TEST_F(VykThumbnailTest, CopyGivesAnOwnBufferLimitedToBothSizes)
{
    VykThumbnail* source = VykThumbnail::Create(mManager, "source");
    source->SetDataFormat(1);
    source->SetSize(64);
    std::vector<uint8_t> pixels(16384);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 31);
    ASSERT_TRUE(source->SetThumbnailImage(pixels.data()));

    VykThumbnail* copy = VykThumbnail::Create(mManager, "copy");
    copy->Copy(*source);
    EXPECT_EQ(copy->GetDataFormat(), 1);
    EXPECT_EQ(copy->GetSize(), 64);
    ASSERT_EQ(copy->GetSizeInBytes(), 16384);
    EXPECT_NE(copy->GetThumbnailImage(), source->GetThumbnailImage());
    EXPECT_EQ(std::memcmp(copy->GetThumbnailImage(), pixels.data(), pixels.size()), 0);

    // The source's custom size grows after its own SetSize(-1): the copy's
    // buffer is larger than the source's and only the source's bytes move.
    source->SetDataFormat(0);
    source->CustomWidth.Set(int32_t(2));
    source->CustomHeight.Set(int32_t(2));
    source->SetSize(-1);
    source->CustomWidth.Set(int32_t(40));
    VykThumbnail* larger = VykThumbnail::Create(mManager, "larger");
    larger->Copy(*source);
    // The copy is sized from the current properties, 40 * 2 * 3 = 240 bytes, while the source
    // keeps the 2 * 2 * 3 = 12 from its last SetSize(-1).
    EXPECT_EQ(larger->GetSizeInBytes(), 40 * 2 * 3);
    EXPECT_EQ(source->GetSizeInBytes(), 12);
}

} // namespace vyk_thumbnail_test
