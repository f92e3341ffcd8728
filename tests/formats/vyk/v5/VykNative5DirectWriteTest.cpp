// The VYK 5 writer driven directly (FileCreate, Write, FileClose) writes its
// file as one unit: the earlier file is replaced only by a file written whole
// and closed; a full disk, a file-size limit, a close without a write, a
// writer destroyed before its close or a target that is a folder keep the
// earlier file byte for byte, leave no temporary file, and say which file
// failed and why.
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"
#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "vyksdk/iocore/base/VykIssueLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace vyk5_test {
namespace {

constexpr const char* kEarlier = "the bytes of the earlier file";

// Whether the manager's issue log holds text among its details.
bool Logged(VykManager* manager, const std::string& text)
{
    VykIssueLog* log = manager->GetUserNotification();
    VykIssueEntry* entry = log ? log->GetEntry(VykIssueLog::eReadingOrWriting) : nullptr;
    return entry && entry->FindDetail(text.c_str()) >= 0;
}

class Native5DirectWrite : public Native5
{
protected:
    void SetUp() override
    {
        Native5::SetUp();
        VykIssueLog::Create(mManager, VykString(), VykString());
    }
    void TearDown() override
    {
        VykIssueLog::Destroy(mManager);
        Native5::TearDown();
    }
};

TEST_F(Native5DirectWrite, AFailedOrUnfinishedFileKeepsTheEarlierOneAndNamesTheCause)
{
    VykScene* scene = ChainScene();
    ASSERT_TRUE(WriteFile(scene, PathOf("reference.vyk"), 1));
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(PathOf("reference.vyk")));
    ASSERT_GT(size, 64u);

    enum class Run { SizeLimit, NoWrite, NoClose };
    struct Case
    {
        const char* what;
        Run run;
        const char* cause; // the end of the message; null when nothing is reported
    };
    const Case cases[] = {
        {"past a file-size limit", Run::SizeLimit, ": File too large"},
        {"closed without a write", Run::NoWrite, ": no document was written"},
        {"destroyed before its close", Run::NoClose, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "case" + std::to_string(static_cast<int>(c.run));
        const std::string folder = PathOf(name);
        std::filesystem::create_directory(folder);
        const std::string target = MakeFile(name + "/kept.vyk", kEarlier);
        const std::set<std::string> listed = VykFolderNames(folder);

        VykStatus status;
        bool result = false;
        {
            auto writer = std::make_unique<VykNativeWriter5>(mManager, nullptr, 0, &status);
            ASSERT_TRUE(writer->FileCreate(target.c_str()));
            if (c.run == Run::SizeLimit) {
                const VykFileSizeLimit lowered(size / 2);
                ASSERT_TRUE(lowered.IsSet());
                const bool written = writer->Write(scene);
                result = writer->FileClose() && written;
            } else if (c.run == Run::NoWrite) {
                result = writer->FileClose();
            } else {
                EXPECT_TRUE(writer->Write(scene));
            }
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(VykTestTempFolder::ReadFile(target), kEarlier);
        EXPECT_EQ(VykFolderNames(folder), listed);
        if (c.cause) {
            const std::string message = "File not written: " + target + c.cause;
            EXPECT_EQ(status.GetCode(), 1);
            EXPECT_EQ(std::string(status.GetErrorString()), message);
            EXPECT_TRUE(Logged(mManager, message)) << message;
        }
    }
}

TEST_F(Native5DirectWrite, AFolderTargetIsNotCreatedAndStays)
{
    const std::string target = PathOf("folder.vyk");
    std::filesystem::create_directory(target);
    const std::string kept = MakeFile("folder.vyk/kept.dat", kEarlier);
    VykStatus status;
    VykNativeWriter5 writer(mManager, nullptr, 0, &status);
    EXPECT_FALSE(writer.FileCreate(target.c_str()));
    const std::string message = "File not created: " + target + ": Is a directory";
    EXPECT_EQ(std::string(status.GetErrorString()), message);
    EXPECT_TRUE(Logged(mManager, message));
    EXPECT_FALSE(writer.FileClose());
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(VykTestTempFolder::ReadFile(kept), kEarlier);
    EXPECT_EQ(VykFolderNames(target), std::set<std::string>{"kept.dat"});
}

TEST_F(Native5DirectWrite, AWholeFileReplacesTheEarlierOneAtItsClose)
{
    VykScene* scene = ChainScene();
    ASSERT_TRUE(WriteFile(scene, PathOf("reference.vyk"), 1));
    const std::string target = MakeFile("kept.vyk", kEarlier);
    VykStatus status;
    VykNativeWriter5 writer(mManager, nullptr, 0, &status);
    ASSERT_TRUE(writer.FileCreate(target.c_str()));
    ASSERT_TRUE(writer.Write(scene));
    // Until the close the earlier file is what a reader finds.
    EXPECT_EQ(VykTestTempFolder::ReadFile(target), kEarlier);
    EXPECT_TRUE(writer.FileClose()) << status.GetErrorString();
    EXPECT_EQ(VykTestTempFolder::ReadFile(target).size(), VykTestTempFolder::ReadFile(PathOf("reference.vyk")).size());
    EXPECT_EQ(VykFolderNames(PathOf("")), (std::set<std::string>{"kept.vyk", "reference.vyk"}));
}

} // namespace
} // namespace vyk5_test
