/*
 * Exercises audio clips and audio layers through a live manager: their defaults, what Reset
 * restores and what it leaves, what Copy accepts, and how clips join containers and layers. A
 * fresh manager is made before each test and destroyed after it, so the objects a test creates are
 * not released one by one. The clip tests mostly change properties directly, call Reset or Copy,
 * and read the same properties back. Several use two or more clips at once, because the volume
 * lives in a compound property and one clip's reset must not reach into another's.
 */
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/materials/VykAudio.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

namespace vyk_audio_test {

class VykAudioTest : public ::testing::Test
{
protected:
    // The scene library's roles are enough for these tests. GoogleTest builds a new fixture object
    // for each test, so the pointer is never carried from one test to the next.
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    // GoogleTest runs this even when an ASSERT has ended the test body early, so the manager goes
    // away after a failed test too.
    void TearDown() override { mManager->Destroy(); }

    // Uses EXPECT rather than ASSERT, so a wrong red component does not hide wrong green or blue
    // ones. A failure is reported at these lines, not at the caller's.
    static void ExpectGrey(const VykProperty& color)
    {
        const VykDouble3 rgb = color.GetDouble3();
        EXPECT_DOUBLE_EQ(rgb[0], 0.8);
        EXPECT_DOUBLE_EQ(rgb[1], 0.8);
        EXPECT_DOUBLE_EQ(rgb[2], 0.8);
    }

    VykManager* mManager = nullptr;
};

// Fixes the state that the reset tests below compare with: a format of zeros and a volume that is
// present from creation without being set up by the caller.
TEST_F(VykAudioTest, NewClipHasZeroFormatAndAnAnimatableZeroVolume)
{
    VykAudio* audio = VykAudio::Create(mManager, "audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->BitRate.GetInt(), 0);
    EXPECT_EQ(audio->SampleRate.GetInt(), 0);
    EXPECT_EQ(audio->Channels.GetUChar(), 0);
    EXPECT_EQ(audio->Duration.GetTime().Get(), 0);
    // The type name is checked apart from the value, since a zero of another integer type could
    // also read back as 0.
    EXPECT_STREQ(audio->Channels.GetPropertyDataType().GetName(), "UByte");
    EXPECT_STREQ(audio->Duration.GetPropertyDataType().GetName(), "Time");
    EXPECT_STREQ(audio->AnimFX.GetPropertyDataType().GetName(), "Compound");

    // GetVolume hands back a property handle, so validity is asserted before the name, value and
    // flags are read through it.
    const VykProperty volume = audio->GetVolume();
    ASSERT_TRUE(volume.IsValid());
    EXPECT_STREQ(volume.GetName(), "Volume");
    EXPECT_DOUBLE_EQ(volume.GetDouble(), 0.0);
    EXPECT_TRUE(volume.GetFlag(eVykPropertyAnimatable));
    EXPECT_TRUE(volume.GetFlag(eVykPropertyDefined));

    // The media-clip part: its properties, type flag and member defaults.
    EXPECT_TRUE(audio->GetOriginalFormat());
    EXPECT_STREQ(audio->GetOriginalFilename(), "");
    EXPECT_DOUBLE_EQ(audio->GetPlaySpeed(), 0.0);
    EXPECT_EQ(audio->GetAccessMode(), VykMediaClip::eDisk);
    // The count is asserted first, so that index 0 exists when it is read and an additional flag
    // would fail the test.
    const VykStringList flags = audio->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "Clip");
}

TEST_F(VykAudioTest, ResetClearsTheFormatButNotTheFileNames)
{
    // Every value changed here differs from its default, otherwise the checks after Reset would
    // pass even if Reset did nothing.
    VykAudio* audio = VykAudio::Create(mManager, "audio");
    audio->BitRate.Set(int32_t(128000));
    audio->SampleRate.Set(int32_t(44100));
    audio->Channels.Set(uint8_t(2));
    audio->Duration.Set(VykTime(VykTime::kTicksPerSecond));
    audio->GetVolume().Set(0.75);
    ASSERT_TRUE(audio->SetFileName("/sounds/rain.wav"));
    audio->SetOriginalFormat(false);
    audio->SetOriginalFilename("rain.wav");

    // Two groups are expected to part here: bit rate, sample rate, channels, duration and volume
    // go back to zero, while the file name, the original file name and the original-format flag
    // keep what was set.
    audio->Reset();
    EXPECT_EQ(audio->BitRate.GetInt(), 0);
    EXPECT_EQ(audio->SampleRate.GetInt(), 0);
    EXPECT_EQ(audio->Channels.GetUChar(), 0);
    EXPECT_EQ(audio->Duration.GetTime().Get(), 0);
    EXPECT_DOUBLE_EQ(audio->GetVolume().GetDouble(), 0.0);
    EXPECT_STREQ(audio->GetFileName().Buffer(), "/sounds/rain.wav");
    EXPECT_FALSE(audio->GetOriginalFormat());
    EXPECT_STREQ(audio->GetOriginalFilename(), "rain.wav");
}

TEST_F(VykAudioTest, ResetAndNewClipsLeaveOtherClipsVolumesAlone)
{
    // The first clip gets its value and its animation before the second clip exists, so both
    // creating a clip and resetting one are tested for side effects on it.
    VykAudio* first = VykAudio::Create(mManager, "first");
    first->GetVolume().Set(0.5);
    VykObject* firstAnimation = VykObject::Create(mManager, "firstAnimation");
    ASSERT_TRUE(first->GetVolume().ConnectSrcObject(firstAnimation));

    VykAudio* second = VykAudio::Create(mManager, "second");
    VykObject* secondAnimation = VykObject::Create(mManager, "secondAnimation");
    ASSERT_TRUE(second->GetVolume().ConnectSrcObject(secondAnimation));
    // The animated flag is set by hand, so the check after Reset shows it being cleared rather
    // than never having been set.
    second->GetVolume().ModifyFlag(eVykPropertyAnimated, true);
    second->GetVolume().Set(0.25);

    second->Reset();
    // The reset clip drops its own volume value and animation.
    EXPECT_DOUBLE_EQ(second->GetVolume().GetDouble(), 0.0);
    EXPECT_EQ(second->GetVolume().GetSrcObjectCount(), 0);
    EXPECT_FALSE(second->GetVolume().GetFlag(eVykPropertyAnimated));
    // Animatable must survive while animated is cleared: the volume can still take a new animation
    // after the reset.
    EXPECT_TRUE(second->GetVolume().GetFlag(eVykPropertyAnimatable));

    // The first clip keeps its volume, its animation and its definition.
    for (VykAudio* audio : {first, VykAudio::Create(mManager, "third")}) {
        // Runs for the first clip and for a third one created after the reset, so a reset that
        // spoiled what later clips are built from would show here.
        ASSERT_TRUE(audio->GetVolume().IsValid());
        EXPECT_TRUE(audio->GetVolume().GetFlag(eVykPropertyAnimatable));
    }
    EXPECT_DOUBLE_EQ(first->GetVolume().GetDouble(), 0.5);
    EXPECT_TRUE(first->GetVolume().IsConnectedSrcObject(firstAnimation));
}

// Reset replaces the content of the compound instead of just zeroing values: added children and
// outgoing links disappear, and a volume with its flag and zero value is there again.
TEST_F(VykAudioTest, ResetMakesTheEffectsCompoundAnewForThisClipOnly)
{
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    VykAudio* audio = VykAudio::Create(mManager, "audio");
    VykAudio* other = VykAudio::Create(mManager, "other");
    VykObject* listener = VykObject::Create(mManager, "listener");
    // One target property listens to both clips' volumes. After one clip is reset, its source
    // count must fall from two to one, with the other clip's link being the one left.
    VykProperty target = VykProperty::CreateOnObject(listener, number, "Target");
    // An extra effect, and links going out of the volume and the compound.
    ASSERT_TRUE(VykProperty::CreateChild(audio->AnimFX, number, "Pan").IsValid());
    ASSERT_TRUE(VykProperty::CreateChild(other->AnimFX, number, "Pan").IsValid());
    ASSERT_TRUE(audio->GetVolume().ConnectDstProperty(target));
    ASSERT_TRUE(audio->AnimFX.ConnectDstObject(listener));
    ASSERT_TRUE(other->GetVolume().ConnectDstProperty(target));

    audio->Reset();
    EXPECT_FALSE(audio->AnimFX.Find("Pan", true).IsValid());
    ASSERT_TRUE(audio->GetVolume().IsValid());
    // Being the first child and having no sibling together prove that the volume is the sole child
    // of the compound.
    EXPECT_EQ(audio->AnimFX.GetChild(), audio->GetVolume());
    EXPECT_FALSE(audio->GetVolume().GetSibling().IsValid());
    EXPECT_EQ(audio->GetVolume().GetDstPropertyCount(), 0);
    EXPECT_EQ(audio->AnimFX.GetDstObjectCount(), 0);
    EXPECT_TRUE(audio->GetVolume().GetFlag(eVykPropertyAnimatable));
    EXPECT_DOUBLE_EQ(audio->GetVolume().GetDouble(), 0.0);

    // The other clip keeps its effect and its link; new clips get the volume.
    EXPECT_TRUE(other->AnimFX.Find("Pan", true).IsValid());
    EXPECT_TRUE(target.IsConnectedSrcProperty(other->GetVolume()));
    EXPECT_EQ(target.GetSrcPropertyCount(), 1);
    EXPECT_TRUE(VykAudio::Create(mManager, "third")->GetVolume().IsValid());
}

// The two Copy calls run on the same target in this order, so the second can be judged by whether
// the results of the first are still there.
TEST_F(VykAudioTest, CopyTakesValuesOnlyFromAnotherAudioClip)
{
    VykAudio* source = VykAudio::Create(mManager, "source");
    VykAudio* target = VykAudio::Create(mManager, "target");
    source->BitRate.Set(int32_t(96000));
    source->SetFileName("/sounds/wind.wav");
    source->SetOriginalFilename("wind.wav");
    target->Copy(*source);
    EXPECT_EQ(target->BitRate.GetInt(), 96000);
    EXPECT_STREQ(target->GetFileName().Buffer(), "/sounds/wind.wav");
    EXPECT_STREQ(target->GetOriginalFilename(), "wind.wav");

    VykVideo* video = VykVideo::Create(mManager, "video");
    video->SetFileName("/pictures/sky.png");
    target->Copy(*video);
    EXPECT_STREQ(target->GetFileName().Buffer(), "/sounds/wind.wav");
    // The target was created as "target", so this shows that the copy from the audio clip took the
    // name along and that the copy from the video then changed nothing.
    EXPECT_STREQ(target->GetName(), "source");
}

TEST_F(VykAudioTest, CreateInContainerConnectsTheClipToTheContainer)
{
    VykCollection* container = VykCollection::Create(mManager, "container");
    VykAudio* audio = VykAudio::CreateInContainer(container, "audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(container->IsMember(audio));
    // A null container gives a null clip, so callers that may pass one have to check the result.
    EXPECT_EQ(VykAudio::CreateInContainer(nullptr, "none"), nullptr);
}

TEST_F(VykAudioTest, NewAudioLayerHasItsDefaultsAndResetRestoresThem)
{
    VykAudioLayer* layer = VykAudioLayer::Create(mManager, "layer");
    ASSERT_NE(layer, nullptr);
    // Captures the layer by reference and is run twice, so the state after Reset is held to
    // exactly the same list as the state after creation.
    auto expectDefaults = [&] {
        EXPECT_FALSE(layer->Mute.GetBool());
        EXPECT_FALSE(layer->Solo.GetBool());
        EXPECT_FALSE(layer->Lock.GetBool());
        EXPECT_DOUBLE_EQ(layer->Volume.GetDouble(), 0.0);
        ExpectGrey(layer->Color);
    };
    expectDefaults();
    EXPECT_TRUE(layer->Volume.GetFlag(eVykPropertyAnimatable));
    // Mute is the counterpart to the volume above: it is an ordinary property that does not carry
    // the animatable flag.
    EXPECT_FALSE(layer->Mute.GetFlag(eVykPropertyAnimatable));

    layer->Mute.Set(true);
    layer->Solo.Set(true);
    layer->Lock.Set(true);
    layer->Volume.Set(0.9);
    layer->Color.Set(VykDouble3(1.0, 0.0, 0.0));
    layer->Reset();
    expectDefaults();
}

// A clip belongs to a layer only after AddMember; creating it in the same manager is not enough,
// as the second clip shows. Clear ends the membership again.
TEST_F(VykAudioTest, AudioLayerGroupsClipsAsMembers)
{
    VykAudioLayer* layer = VykAudioLayer::Create(mManager, "layer");
    VykAudio* kept = VykAudio::Create(mManager, "kept");
    VykAudio* other = VykAudio::Create(mManager, "other");
    EXPECT_TRUE(layer->AddMember(kept));
    EXPECT_TRUE(layer->IsMember(kept));
    EXPECT_FALSE(layer->IsMember(other));
    EXPECT_EQ(layer->GetMember<VykAudio>(0), kept);
    layer->Clear();
    EXPECT_FALSE(layer->IsMember(kept));
}

} // namespace vyk_audio_test
