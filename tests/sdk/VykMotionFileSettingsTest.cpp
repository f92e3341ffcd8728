/*
 * Tests the record that keeps a motion file's frame rate, time mode and held ASF scene. The record
 * keeps the mode and the scene pointer itself, while the rate and the ownership flag live as
 * options in the settings tree it points to, separately for import and export. The fixture
 * therefore builds a tree with those options, and the tests change the record and then look at
 * both places. Held objects count their releases, which shows who owned them.
 */
#include "vyksdk/io/VykMotionFileSettings.h"

#include "vyksdk/formats/motion/VykMotionFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

namespace vyk_motion_file_settings_test {

constexpr const char* kImportRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
constexpr const char* kExportRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
constexpr const char* kImportOwned = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned";

// A held object that counts its releases.
class Held : public VykMotionHeldObject
{
public:
    // The counter belongs to the test and must outlive the object, because Destroy writes to it.
    explicit Held(int& released) : mReleased(released) {}
    void Destroy() override
    {
        // Counted before the delete, since the reference is a member of the object. Instances must
        // come from new.
        ++mReleased;
        delete this;
    }

private:
    int& mReleased;
};

class VykMotionFileSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedMode = VykGetGlobalTimeMode();
        // Set before the options are made, so that the default rate is 30 whatever mode the
        // process had.
        VykSetGlobalTimeMode(VykTimeMode::Frames30);
        mManager = VykManager::Create();
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        // The motion plug-ins' fillers make the options the record works on.
        VykFillMotionBaseImportOptions(mSettings);
        VykFillMotionBaseExportOptions(mSettings);
        mRecord.settings = mSettings;
    }
    void TearDown() override
    {
        mManager->Destroy();
        if (mSavedMode != VykTimeMode::Default)
            VykSetGlobalTimeMode(mSavedMode);
    }

    VykTimeMode mSavedMode = VykTimeMode::Default;
    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykMotionFileSettings mRecord;
};

TEST_F(VykMotionFileSettingsTest, InitStoresTheDefaultRateOnItsOwnSideOnly)
{
    // 12 differs from the default 30, so an Init of the import side that also wrote the export
    // rate would show.
    mSettings->SetDouble(kExportRate, 12.0);
    mRecord.Init(0);
    EXPECT_EQ(mRecord.isExport, 0);
    EXPECT_EQ(mRecord.timeMode, static_cast<int32_t>(VykTimeMode::Frames30));
    EXPECT_DOUBLE_EQ(mSettings->GetDouble(kImportRate, 0.0), 30.0);
    EXPECT_DOUBLE_EQ(mSettings->GetDouble(kExportRate, 0.0), 12.0);
    mRecord.Init(1);
    EXPECT_DOUBLE_EQ(mSettings->GetDouble(kExportRate, 0.0), 30.0);
}

TEST_F(VykMotionFileSettingsTest, SetFrameRatePicksTheModeOfTheRate)
{
    struct Case
    {
        int32_t mode;
        double rate;
        int32_t expectedMode;
        double storedRate;
    };
    // Mode 0 lets the rate choose: 29.97 finds a mode, 17 matches none and stays as mode 0 with
    // its rate stored, and 0 falls back to the global mode, 30. A named mode wins over the rate,
    // so PAL with 99 stores 25, while Custom keeps the 12.5 it is given.
    const Case cases[] = {
        {0, 29.97, static_cast<int32_t>(VykTimeMode::NTSC_DropFrame), 29.97},
        {0, 17.0, 0, 17.0},
        {0, 0.0, static_cast<int32_t>(VykTimeMode::Frames30), 30.0},
        {static_cast<int32_t>(VykTimeMode::PAL), 99.0, static_cast<int32_t>(VykTimeMode::PAL), 25.0},
        {static_cast<int32_t>(VykTimeMode::Custom), 12.5, static_cast<int32_t>(VykTimeMode::Custom), 12.5},
    };
    mRecord.Init(0);
    for (const Case& c : cases) {
        EXPECT_TRUE(mRecord.SetFrameRate(c.mode, c.rate)) << c.rate;
        EXPECT_EQ(mRecord.timeMode, c.expectedMode) << c.rate;
        EXPECT_NEAR(mSettings->GetDouble(kImportRate, 0.0), c.storedRate, 1e-9) << c.rate;
    }
}

TEST_F(VykMotionFileSettingsTest, TheFramePeriodComesFromTheModeOrFromTheStoredRate)
{
    mRecord.Init(0);
    VykTime period;
    mRecord.GetFramePeriod(period);
    EXPECT_EQ(period.Get(), VykTime::kTicksPerSecond / 30);

    // Custom has no rate of its own, so the period comes from the stored 12.5: 1 / 12.5 = 0.08 s.
    mRecord.SetFrameRate(static_cast<int32_t>(VykTimeMode::Custom), 12.5);
    mRecord.GetFramePeriod(period);
    VykTime expected;
    expected.SetSecondDouble(1.0 / 12.5);
    EXPECT_EQ(period, expected);

    mRecord.SetFrameRate(0, 17.0);
    mRecord.GetFramePeriod(period);
    expected.SetSecondDouble(1.0 / 17.0);
    EXPECT_EQ(period, expected);

    // Written straight into the tree, past the record: the period follows the option's present
    // value, and a rate of zero gives a zero period.
    mSettings->SetDouble(kImportRate, 0.0);
    mRecord.GetFramePeriod(period);
    EXPECT_EQ(period.Get(), 0);
}

TEST_F(VykMotionFileSettingsTest, MissingOptionsAreSkipped)
{
    VykMotionFileSettings bare;
    // With no settings the rate cannot be stored, hence false, yet the mode is still chosen from
    // 24.
    EXPECT_FALSE(bare.SetFrameRate(0, 24.0));
    EXPECT_EQ(bare.timeMode, static_cast<int32_t>(VykTimeMode::Frames24));
    // Starts at 5 so that the zero below must have been written by the call.
    VykTime period(5);
    bare.timeMode = 0;
    bare.GetFramePeriod(period);
    EXPECT_EQ(period.Get(), 0);
    // Without an ownership option the held object is released.
    int released = 0;
    bare.SetASFScene(new Held(released), false);
    bare.Init(0);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(bare.asfScene, nullptr);
}

TEST_F(VykMotionFileSettingsTest, InitKeepsAnObjectItDoesNotOwnAndReleasesOneItOwns)
{
    int released = 0;
    Held* held = new Held(released);
    mRecord.SetASFScene(held, false);
    // The fallback is the opposite of the expected value, so a missing option would fail here.
    EXPECT_FALSE(mSettings->GetBool(kImportOwned, true));
    mRecord.Init(0);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(mRecord.asfScene, held);

    mRecord.SetASFScene(held, true);
    EXPECT_TRUE(mSettings->GetBool(kImportOwned, false));
    mRecord.Init(0);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(mRecord.asfScene, nullptr);
}

TEST_F(VykMotionFileSettingsTest, TheSettingsObjectReleasesWhatItsRecordsOwnWhenDestroyed)
{
    int released = 0;
    mSettings->GetImportMotionSettings().SetASFScene(new Held(released), true);
    mSettings->GetExportMotionSettings().SetASFScene(new Held(released), true);
    // The export record knows its side although the test never called Init on it.
    EXPECT_EQ(mSettings->GetExportMotionSettings().isExport, 1);
    Held* kept = new Held(released);
    VykIOSettings* other = VykIOSettings::Create(mManager, "Other");
    VykFillMotionBaseImportOptions(other);
    other->GetImportMotionSettings().SetASFScene(kept, false);
    mSettings->Destroy();
    EXPECT_EQ(released, 2);
    other->Destroy();
    EXPECT_EQ(released, 2);
    // The settings never owned this object, so it is still alive and the test must free it.
    delete kept;
}

} // namespace vyk_motion_file_settings_test
