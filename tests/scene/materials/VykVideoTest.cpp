/*
 * Checks videos as media clips and as a source of file names for other objects. The first half
 * covers a video on its own: defaults, enum names, file name setters, colour, and which values
 * Reset and Copy affect. The second half connects a video to file textures, a light and binding
 * tables, where the names are handed over at the moment of connection, so they must be set on the
 * video first. The outcome also depends on the side that makes the connection and on the property
 * it is made to.
 */
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykMediaClip.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/materials/VykAudio.h"
#include "vyksdk/kernel/VykManager.h"

#include "VykMaterialsTest.h"

#include <gtest/gtest.h>

namespace vyk_video_test {

using VykVideoTest = VykMaterialsTest;

TEST_F(VykVideoTest, NewVideoHasItsDefaults)
{
    VykVideo* video = VykVideo::Create(mManager, "video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetRootProperty().GetDstObjectCount(), 0);
    EXPECT_DOUBLE_EQ(video->GetPlaySpeed(), 0.0);
    const VykColor color = video->GetColor();
    EXPECT_DOUBLE_EQ(color.GetRed(), 0.8);
    EXPECT_DOUBLE_EQ(color.GetGreen(), 0.8);
    EXPECT_DOUBLE_EQ(color.GetBlue(), 0.8);
    EXPECT_DOUBLE_EQ(color.GetAlpha(), 1.0);
    EXPECT_STREQ(video->GetFileName().Buffer(), "");
    EXPECT_STREQ(video->GetRelativeFileName().Buffer(), "");
    EXPECT_STREQ(video->Path.GetPropertyDataType().GetName(), "XRefUrl");
    EXPECT_EQ(video->GetAccessMode(), VykMediaClip::eDisk);
    EXPECT_EQ(video->GetInterlaceMode(), VykVideo::eNone);
    EXPECT_FALSE(video->GetImageSequence());
    EXPECT_EQ(video->GetClipIn().Get(), 0);
    EXPECT_TRUE(video->GetOriginalFormat());
    EXPECT_STREQ(video->GetOriginalFilename(), "");
    EXPECT_FALSE(video->GetUseMipMap());
    const VykStringList flags = video->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "Clip");
    // A media clip cannot be created by itself, so Create gives null; the tests reach its shared
    // behaviour through VykVideo and VykAudio.
    EXPECT_EQ(VykMediaClip::Create(mManager, "abstract"), nullptr);
}

TEST_F(VykVideoTest, EnumPropertiesKeepTheirValueNamesWhenRedefined)
{
    VykVideo* first = VykVideo::Create(mManager, "first");
    VykVideo* second = VykVideo::Create(mManager, "second");
    // Defines the properties again on an object that already has them. Value names added a second
    // time would double the counts to 6 and 14, and the first video is checked as well because
    // both belong to one class.
    second->DefineProperties(true);
    for (VykVideo* video : {first, second}) {
        ASSERT_EQ(video->Access.GetEnumCount(), 3);
        EXPECT_STREQ(video->Access.GetEnumValue(2), "DiskAsync");
        ASSERT_EQ(video->Interlace.GetEnumCount(), 7);
        EXPECT_STREQ(video->Interlace.GetEnumValue(0), "None");
        EXPECT_STREQ(video->Interlace.GetEnumValue(6), "FullEvenOdd");
    }
}

TEST_F(VykVideoTest, FileNamesAreStoredAndEmptyNamesRefused)
{
    struct Case {
        const char* name;
        bool clipAccepts;
        const char* stored;
    };
    // Rows build on each other: the empty and null names expect the path stored by the first row,
    // and the last row shows that a valid name is still taken afterwards.
    const Case cases[] = {
        {"/pictures/sky.png", true, "/pictures/sky.png"},
        {"", false, "/pictures/sky.png"},
        {nullptr, false, "/pictures/sky.png"},
        {"textures/sky.png", true, "textures/sky.png"},
    };
    VykVideo* video = VykVideo::Create(mManager, "video");
    VykAudio* audio = VykAudio::Create(mManager, "audio");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        // A video reports success even when the clip refused the name.
        EXPECT_TRUE(video->SetFileName(c.name));
        EXPECT_TRUE(video->SetRelativeFileName(c.name));
        // The audio clip passes the refusal on as false, unlike the video. In both the stored name
        // is unchanged, so for a video only reading the name back tells whether it was accepted.
        EXPECT_EQ(audio->SetFileName(c.name), c.clipAccepts);
        EXPECT_EQ(audio->SetRelativeFileName(c.name), c.clipAccepts);
        for (VykMediaClip* clip : {static_cast<VykMediaClip*>(video), static_cast<VykMediaClip*>(audio)}) {
            EXPECT_STREQ(clip->GetFileName().Buffer(), c.stored);
            EXPECT_STREQ(clip->GetRelativeFileName().Buffer(), c.stored);
        }
    }
}

TEST_F(VykVideoTest, ColorIsReadBackClampedWithOpaqueAlpha)
{
    VykVideo* video = VykVideo::Create(mManager, "video");
    // The alpha of 0.1 is not kept: the colour property holds three components, and GetColor
    // supplies 1.0 for the fourth.
    video->SetColor(VykColor(0.25, 0.5, 0.75, 0.1));
    VykColor color = video->GetColor();
    EXPECT_DOUBLE_EQ(color.GetRed(), 0.25);
    EXPECT_DOUBLE_EQ(color.GetBlue(), 0.75);
    EXPECT_DOUBLE_EQ(color.GetAlpha(), 1.0);
    // Written straight to the property, so SetColor cannot be what limits the values: -1.0 reads
    // as 0.0 and 2.0 as 1.0, while 0.5 passes unchanged.
    video->Color.Set(VykDouble3(-1.0, 2.0, 0.5));
    color = video->GetColor();
    EXPECT_DOUBLE_EQ(color.GetRed(), 0.0);
    EXPECT_DOUBLE_EQ(color.GetGreen(), 1.0);
    EXPECT_DOUBLE_EQ(color.GetBlue(), 0.5);
}

TEST_F(VykVideoTest, ResetAndCopyCarryTheMemberFlags)
{
    VykVideo* source = VykVideo::Create(mManager, "source");
    // Five values away from their defaults, of two kinds: the first three are plain members, the
    // start frame and file name are properties. Copy carries the start frame along with the
    // members, whereas Reset restores the members only.
    source->SetUseMipMap(true);
    source->SetOriginalFormat(false);
    source->SetOriginalFilename("sky.tif");
    source->SetStartFrame(3);
    source->SetFileName("/pictures/sky.tif");

    VykVideo* copy = VykVideo::Create(mManager, "copy");
    copy->Copy(*source);
    EXPECT_TRUE(copy->GetUseMipMap());
    EXPECT_FALSE(copy->GetOriginalFormat());
    EXPECT_STREQ(copy->GetOriginalFilename(), "sky.tif");
    EXPECT_EQ(copy->GetStartFrame(), 3);

    source->Reset();
    EXPECT_FALSE(source->GetUseMipMap());
    EXPECT_TRUE(source->GetOriginalFormat());
    EXPECT_STREQ(source->GetOriginalFilename(), "");
    // Reset leaves the properties.
    EXPECT_EQ(source->GetStartFrame(), 3);
    EXPECT_STREQ(source->GetFileName().Buffer(), "/pictures/sky.tif");
}

TEST_F(VykVideoTest, ConnectingFromTheTextureSideHandsOverTheNames)
{
    VykVideo* video = VykVideo::Create(mManager, "clip");
    video->SetFileName("C:/tex/a.png");
    video->SetRelativeFileName("tex/a.png");

    VykFileTexture* fromTexture = VykFileTexture::Create(mManager, "t1");
    // The texture makes this connection, and that is what triggers the handover of both file names
    // and of the object name "clip" as media name.
    ASSERT_TRUE(fromTexture->GetRootProperty().ConnectSrcObject(video));
    EXPECT_STREQ(fromTexture->GetFileName(), "C:/tex/a.png");
    EXPECT_STREQ(fromTexture->GetRelativeFileName(), "tex/a.png");
    EXPECT_STREQ(fromTexture->GetMediaName(), "clip");

    // Made from the video's side, the same connection sets nothing.
    VykFileTexture* fromVideo = VykFileTexture::Create(mManager, "t2");
    ASSERT_TRUE(video->GetRootProperty().ConnectDstObject(fromVideo));
    EXPECT_STREQ(fromVideo->GetFileName(), "");
    EXPECT_STREQ(fromVideo->GetMediaName(), "");

    // Only the first texture follows a later name.
    video->SetFileName("C:/tex/b.png");
    EXPECT_STREQ(fromTexture->GetFileName(), "C:/tex/b.png");
    EXPECT_STREQ(fromVideo->GetFileName(), "");
    EXPECT_STREQ(fromTexture->GetRelativeFileName(), "tex/a.png");
}

TEST_F(VykVideoTest, LightsAndBindingTablesReceiveThePath)
{
    VykVideo* video = VykVideo::Create(mManager, "clip");
    video->SetFileName("/gobo/a.png");
    video->SetRelativeFileName("gobo/a.png");

    VykLight* light = VykLight::Create(mManager, "light");
    ASSERT_TRUE(light->FileName.IsValid());
    EXPECT_STREQ(light->FileName.GetString().Buffer(), "");
    EXPECT_STREQ(light->FileName.GetPropertyDataType().GetName(), "KString");
    EXPECT_TRUE(light->FileName.GetFlag(eVykPropertyDefined));
    // Made from the light's side; the property was empty until here and takes the video's absolute
    // path.
    light->GetRootProperty().ConnectSrcObject(video);
    EXPECT_STREQ(light->FileName.GetString().Buffer(), "/gobo/a.png");

    struct Case {
        const char* property; // null: the table's root
        bool filled;
    };
    // Of these three targets only DescAbsoluteURL triggers the handover, and that one connection
    // fills both the absolute and the relative URL. The root and CodeAbsoluteURL accept the
    // connection but leave both empty.
    const Case cases[] = {{"DescAbsoluteURL", true}, {nullptr, false}, {"CodeAbsoluteURL", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property ? c.property : "root");
        // A new table for each case, since URLs filled by the first row would otherwise still be
        // there in the next two.
        VykBindingTable* table = VykBindingTable::Create(mManager, "table");
        VykProperty target = c.property ? table->GetRootProperty().Find(c.property) : table->GetRootProperty();
        ASSERT_TRUE(target.ConnectSrc(video->GetRootProperty()));
        EXPECT_STREQ(table->DescAbsoluteURL.GetString().Buffer(), c.filled ? "/gobo/a.png" : "");
        EXPECT_STREQ(table->DescRelativeURL.GetString().Buffer(), c.filled ? "gobo/a.png" : "");
    }
}

} // namespace vyk_video_test
