// The VYK 7, 6 and 5 writers driven directly (FileCreate, Write, FileClose)
// write their file as one unit: the earlier file, and the project folder
// beside it, are replaced only by a file written whole and closed; a
// file-size limit, a close without a write, a writer destroyed before its
// close or a target that is a folder keep both byte for byte, leave no
// temporary file, and say which file failed and why.
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"
#include "tests/support/VykChildProcess.h"
#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"
#include "vyksdk/iocore/base/VykIssueLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace vyk_direct_write_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEarlier = "the bytes of the earlier file";

struct Format
{
    const char* what;
    int version;
    int fileType; // 0 ASCII, 1 binary
};

const Format kFormats[] = {
    {"VYK 7 binary", 7, 1}, {"VYK 7 ASCII", 7, 0}, {"VYK 6 binary", 6, 1},
    {"VYK 6 ASCII", 6, 0},  {"VYK 5 binary", 5, 1}, {"VYK 5 ASCII", 5, 0},
};

std::unique_ptr<VykFileWriter> MakeWriter(const Format& format, VykManager* manager, VykStatus* status)
{
    if (format.version == 7)
        return std::make_unique<VykNativeWriter7>(manager, nullptr, format.fileType, 0, status);
    if (format.version == 6)
        return std::make_unique<VykNativeWriter6>(manager, nullptr, format.fileType, 0, status);
    auto writer = std::make_unique<VykNativeWriter5>(manager, nullptr, 0, status);
    writer->SetFileType(format.fileType);
    return writer;
}

// Whether the manager's issue log holds text among its details.
bool Logged(VykManager* manager, const std::string& text)
{
    // A file that could not be created or written has an entry of its own.
    VykIssueLog* log = manager->GetUserNotification();
    VykIssueEntry* entry = log ? log->GetEntry(VykIssueLog::eFileNotWritten) : nullptr;
    return entry && entry->FindDetail(text.c_str()) >= 0;
}

enum class Course
{
    Whole,
    SizeLimit,
    NoWrite,
    NoClose,
};

// What a direct write gave: the writer's answer (the close's and the
// write's, or the write's alone for a writer destroyed before its close),
// the status, and whether the issue log holds the status's message. It
// travels as text from a child process.
struct Outcome
{
    bool result = false;
    int code = 0;
    std::string message;
    bool logged = false;

    std::string Encode() const
    {
        return std::to_string(result) + "\n" + std::to_string(code) + "\n" + std::to_string(logged) + "\n" + message;
    }
    // False for a text that is no outcome (what a child that failed sent).
    bool Decode(const std::string& text)
    {
        std::istringstream in(text);
        int flags[3] = {};
        for (int& flag : flags) {
            std::string line;
            if (!std::getline(in, line) || line.empty() || line.find_first_not_of("-0123456789") != std::string::npos)
                return false;
            flag = std::stoi(line);
        }
        result = flags[0] != 0;
        code = flags[1];
        logged = flags[2] != 0;
        std::getline(in, message, '\0');
        return true;
    }
};

class NativeDirectWrite : public vyk5_test::Native5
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

    // Drives a writer of the format into target as run says; a size limit
    // lowers the process's file-size limit to limit bytes for the write.
    Outcome Drive(const Format& format, VykScene* scene, const std::string& target, Course run, rlim_t limit = 0)
    {
        Outcome outcome;
        VykStatus status;
        {
            auto writer = MakeWriter(format, mManager, &status);
            if (writer->FileCreate(target.c_str())) {
                if (run == Course::Whole) {
                    const bool written = writer->Write(scene);
                    outcome.result = writer->FileClose() && written;
                } else if (run == Course::SizeLimit) {
                    const VykFileSizeLimit lowered(limit);
                    const bool written = lowered.IsSet() && writer->Write(scene);
                    outcome.result = writer->FileClose() && written;
                } else if (run == Course::NoWrite) {
                    outcome.result = writer->FileClose();
                } else {
                    outcome.result = writer->Write(scene);
                }
            }
        }
        outcome.code = status.GetCode();
        outcome.message = status.GetErrorString();
        outcome.logged = Logged(mManager, outcome.message);
        return outcome;
    }

    // Drive in a forked child.
    Outcome DriveInChild(const Format& format, VykScene* scene, const std::string& target, Course run, rlim_t limit)
    {
        const std::string text =
            VykRunInChild([&] { return Drive(format, scene, target, run, limit).Encode(); }, false);
        Outcome outcome;
        if (!outcome.Decode(text))
            ADD_FAILURE() << "the child failed: " << text;
        return outcome;
    }
};

TEST_F(NativeDirectWrite, AFailedOrUnfinishedFileKeepsTheEarlierOneAndItsProjectFolderAndNamesTheCause)
{
    struct Case
    {
        const char* what;
        Course run;
        bool result;
        // The end of the message; null when nothing is reported.
        const char* cause;
    };
    const Case cases[] = {
        {"written whole and closed", Course::Whole, true, nullptr},
        {"past a file-size limit", Course::SizeLimit, false, ": File too large"},
        {"closed without a write", Course::NoWrite, false, ": no document was written"},
        {"destroyed before its close", Course::NoClose, true, nullptr},
    };
    VykScene* scene = ChainScene();
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.what);
        const std::string tag = std::to_string(format.version) + "-" + std::to_string(format.fileType);
        const std::string reference = PathOf("reference" + tag + ".vyk");
        ASSERT_TRUE(Drive(format, scene, reference, Course::Whole).result);
        const auto size = static_cast<rlim_t>(fs::file_size(reference));
        ASSERT_GT(size, 1024u);

        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string name = tag + "-" + std::to_string(static_cast<int>(c.run));
            const std::string folder = PathOf(name);
            fs::create_directories(folder + "/kept.vyd");
            const std::string target = MakeFile(name + "/kept.vyk", kEarlier);
            const std::string project = MakeFile(name + "/kept.vyd/Project.txt", kEarlier);
            std::set<std::string> listed = VykFolderNames(folder);
            ASSERT_EQ(listed, (std::set<std::string>{"kept.vyd", "kept.vyk"}));

            // A lowered limit ends with the child it is lowered in.
            const Outcome outcome = c.run == Course::SizeLimit
                                        ? DriveInChild(format, scene, target, c.run, size / 2)
                                        : Drive(format, scene, target, c.run);
            EXPECT_EQ(outcome.result, c.result) << outcome.message;
            if (c.run == Course::Whole) {
                // The new file took the earlier one's place; the earlier
                // file's project folder went with it.
                EXPECT_EQ(outcome.code, 0) << outcome.message;
                listed.erase("kept.vyd");
                EXPECT_EQ(VykFolderNames(folder), listed);
                VykScene* read = VykScene::Create(mManager, "read");
                EXPECT_EQ(Import(read, target), 0);
                EXPECT_NE(read->GetRootNode()->FindChild("Cam", true), nullptr);
                continue;
            }
            EXPECT_EQ(VykTestTempFolder::ReadFile(target), kEarlier);
            EXPECT_EQ(VykTestTempFolder::ReadFile(project), kEarlier);
            EXPECT_EQ(VykFolderNames(folder), listed);
            if (!c.cause) {
                EXPECT_EQ(outcome.code, 0) << outcome.message;
                continue;
            }
            const std::string message = "File not written: " + target + c.cause;
            EXPECT_EQ(outcome.code, 1);
            EXPECT_EQ(outcome.message, message);
            EXPECT_TRUE(outcome.logged) << message;
        }
    }
}

TEST_F(NativeDirectWrite, AFolderTargetIsNotCreatedAndStays)
{
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.what);
        const std::string name = "folder" + std::to_string(format.version) + std::to_string(format.fileType);
        const std::string target = PathOf(name + ".vyk");
        fs::create_directory(target);
        const std::string kept = MakeFile(name + ".vyk/kept.dat", kEarlier);
        VykStatus status;
        auto writer = MakeWriter(format, mManager, &status);
        EXPECT_FALSE(writer->FileCreate(target.c_str()));
        const std::string message = "File not created: " + target + ": Is a directory";
        EXPECT_EQ(status.GetCode(), 1);
        EXPECT_EQ(std::string(status.GetErrorString()), message);
        EXPECT_TRUE(Logged(mManager, message));
        EXPECT_FALSE(writer->FileClose());
        EXPECT_EQ(std::string(status.GetErrorString()), message);
        writer.reset();
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_EQ(VykTestTempFolder::ReadFile(kept), kEarlier);
        EXPECT_EQ(VykFolderNames(target), std::set<std::string>{"kept.dat"});
    }
}

TEST_F(NativeDirectWrite, TheEarlierFileStaysUntilTheClose)
{
    VykScene* scene = ChainScene();
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.what);
        const std::string name = "open" + std::to_string(format.version) + std::to_string(format.fileType);
        const std::string target = MakeFile(name + ".vyk", kEarlier);
        VykStatus status;
        auto writer = MakeWriter(format, mManager, &status);
        ASSERT_TRUE(writer->FileCreate(target.c_str()));
        ASSERT_TRUE(writer->Write(scene)) << status.GetErrorString();
        // Until the close the earlier file is what a reader finds.
        EXPECT_EQ(VykTestTempFolder::ReadFile(target), kEarlier);
        EXPECT_TRUE(writer->FileClose()) << status.GetErrorString();
        EXPECT_NE(VykTestTempFolder::ReadFile(target), kEarlier);
    }
}

} // namespace
} // namespace vyk_direct_write_test
