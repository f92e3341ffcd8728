/*
 * Checks the list of camera names and the default index of a camera switcher. Names are added in
 * order, read back by position and removed all at once, while the index lives in an animatable
 * property. Copying takes over both.
 */
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"

#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_camera_switcher_test {

class VykCameraSwitcherTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // Builds strings from the returned pointers, so each index below the count must give a
    // non-null name.
    static std::vector<std::string> Names(const VykCameraSwitcher* switcher)
    {
        std::vector<std::string> names;
        for (int i = 0; i < switcher->GetCameraNameCount(); ++i)
            names.emplace_back(switcher->GetCameraName(i));
        return names;
    }

    VykManager* mManager = nullptr;
};

TEST_F(VykCameraSwitcherTest, NewSwitcherShowsCameraOneAndHoldsNoName)
{
    VykCameraSwitcher* switcher = VykCameraSwitcher::Create(mManager, "switcher");
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->GetDefaultCameraIndex(), 1);
    const VykProperty index = switcher->FindProperty("Camera Index");
    ASSERT_TRUE(index.IsValid());
    EXPECT_TRUE(index.GetFlag(eVykPropertyAnimatable));
    EXPECT_EQ(switcher->GetCameraNameCount(), 0);

    // The handle was taken before this call, so reading 3 from it shows that the setter writes the
    // property itself.
    switcher->SetDefaultCameraIndex(3);
    EXPECT_EQ(index.GetInt(), 3);
}

TEST_F(VykCameraSwitcherTest, NamesKeepTheirOrderAndOutOfRangeReadsGiveNull)
{
    VykCameraSwitcher* switcher = VykCameraSwitcher::Create(mManager, "switcher");
    switcher->AddCameraName("Front");
    switcher->AddCameraName("Side");
    // A null name still takes a slot and reads back as an empty string, which sets it apart from
    // the null given for a bad index.
    switcher->AddCameraName(nullptr);
    EXPECT_EQ(Names(switcher), (std::vector<std::string>{"Front", "Side", ""}));
    // One below the range, the first index past three names, and one far outside.
    for (int index : {-1, 3, 100})
        EXPECT_EQ(switcher->GetCameraName(index), nullptr) << index;

    switcher->ClearCameraNames();
    EXPECT_EQ(switcher->GetCameraNameCount(), 0);
    EXPECT_EQ(switcher->GetCameraName(0), nullptr);
    // A switcher destroyed with names frees them (the sanitizer build checks).
    switcher->AddCameraName("Top");
    switcher->Destroy();
}

TEST_F(VykCameraSwitcherTest, CopyReplacesTheNamesAndTakesTheIndex)
{
    VykCameraSwitcher* source = VykCameraSwitcher::Create(mManager, "source");
    source->AddCameraName("Front");
    source->AddCameraName("Side");
    source->SetDefaultCameraIndex(2);
    VykCameraSwitcher* target = VykCameraSwitcher::Create(mManager, "target");
    // This name must vanish, which shows that Copy replaces the list instead of adding to it.
    target->AddCameraName("Old");

    target->Copy(*source);
    EXPECT_EQ(Names(target), (std::vector<std::string>{"Front", "Side"}));
    EXPECT_EQ(target->GetDefaultCameraIndex(), 2);
    EXPECT_EQ(Names(source), (std::vector<std::string>{"Front", "Side"}));

    // Copying itself keeps the names.
    target->Copy(*target);
    EXPECT_EQ(Names(target), (std::vector<std::string>{"Front", "Side"}));
}

} // namespace vyk_camera_switcher_test
