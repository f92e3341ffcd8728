// An export that fails or is cancelled says so and loses nothing: for every
// writer, a full device behind a symbolic link, a file-size limit, a folder
// that does not exist, a target that is a folder, a file name of 4,000
// characters and a cancel half way each make the export return false
// with a code and a message that names the cause, printing nothing on
// standard error; the file it was to replace keeps its bytes, no temporary
// file is left, the link and the device survive and the scene is unchanged.
#include "tests/support/VykWriterScene.h"
#include "tests/support/VykChildProcess.h"
#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "tests/support/VykSceneDump.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrevious = "the bytes of the earlier file";

struct Outcome
{
    bool written = false;
    int code = 0;
    std::string message;
    // What the export printed on standard error.
    std::string printed;
};

// Counts the progress reports and answers false to the one numbered cancelAt.
struct Progress
{
    int reports = 0;
    int cancelAt = 0;

    static bool Report(void* data, float, const char*)
    {
        auto* progress = static_cast<Progress*>(data);
        ++progress->reports;
        return progress->reports != progress->cancelAt;
    }
};

bool IsCharacterDevice(const char* path)
{
    struct stat status = {};
    return stat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

bool IsMotionFormat(const std::string& extension)
{
    static const std::set<std::string> kMotion = {"bvh", "htr", "trc", "asf", "amc", "c3d", "aoa", "mcd"};
    return kMotion.count(extension) != 0;
}

class VykFailedExportTest : public VykWriterSceneTest
{
protected:
    // A fresh scene of the kind the writer takes; the skeleton file an AMC
    // file is written against goes into folder first.
    void Prepare(const std::string& extension, const std::string& folder)
    {
        mSkeletonOnly = IsMotionFormat(extension);
        TearDown();
        SetUp();
        fs::create_directories(folder);
        if (extension == "amc") {
            int asf = -1;
            ASSERT_TRUE(mManager->GetIOPluginRegistry()->DetectWriterFileFormat("scene.asf", asf));
            ASSERT_TRUE(Export(asf, folder + "/scene.asf").written);
        }
        mBefore = vyk_scene_dump::DumpScene(mScene, "");
        ASSERT_NE(mScene->GetDocumentInfo(), nullptr);
        mBeforeUrls = Urls();
    }

    // The names of the file the scene was read from and written to.
    std::string Urls() const
    {
        const VykDocumentInfo* info = mScene->GetDocumentInfo();
        return info ? std::string(info->SrcDocumentUrl.GetString().Buffer()) + "|" +
                          info->DocumentUrl.GetString().Buffer()
                    : std::string();
    }

    Outcome Export(int format, const std::string& path, Progress* progress = nullptr)
    {
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        Outcome outcome;
        testing::internal::CaptureStderr();
        if (exporter->Initialize(path.c_str(), format, mSettings)) {
            if (progress)
                exporter->SetProgressCallback(&Progress::Report, progress);
            outcome.written = exporter->Export(mScene);
        }
        outcome.printed = testing::internal::GetCapturedStderr();
        outcome.code = exporter->GetStatus().GetCode();
        outcome.message = exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return outcome;
    }

    // Expects a refused export whose message holds cause, with the scene
    // unchanged.
    void ExpectRefused(const Outcome& outcome, const std::string& cause, const std::string& what)
    {
        EXPECT_FALSE(outcome.written) << what;
        EXPECT_NE(outcome.code, 0) << what;
        EXPECT_FALSE(outcome.message.empty()) << what;
        EXPECT_NE(outcome.message.find(cause), std::string::npos) << what << ": " << outcome.message;
        EXPECT_EQ(outcome.printed, "") << what;
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), mBefore) << what << " changed the scene";
        EXPECT_EQ(Urls(), mBeforeUrls) << what << " named a file it did not write";
    }

    // A writer and the file it wrote into <tag><format>/reference: its size
    // and its number of progress reports.
    struct Written
    {
        std::string extension;
        std::string name;
        std::string what;
        std::string base;
        Progress counted;
        rlim_t size = 0;
    };

    void WriteReference(int format, const char* tag, Written& out)
    {
        const VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
        out.extension = registry->GetWriterFormatExtension(format);
        out.name = "scene." + out.extension;
        out.what = registry->GetWriterFormatDescription(format);
        out.base = mFolder.PathOf(tag + std::to_string(format));
        const std::string reference = out.base + "/reference";
        Prepare(out.extension, reference);
        ASSERT_TRUE(Export(format, reference + "/" + out.name, &out.counted).written) << out.what;
        out.size = static_cast<rlim_t>(fs::file_size(reference + "/" + out.name));
    }

    std::string mBefore;
    std::string mBeforeUrls;
};

TEST_F(VykFailedExportTest, EveryWriterReportsAFailedOrCancelledExportAndKeepsTheEarlierFile)
{
    const bool haveFullDevice = IsCharacterDevice("/dev/full");
    if (!haveFullDevice)
        std::cout << "[ NOTE     ] no /dev/full: the full-device cases are skipped\n";
    const int formats = mManager->GetIOPluginRegistry()->GetWriterFormatCount();
    for (int format = 0; format < formats; ++format) {
        Written written;
        ASSERT_NO_FATAL_FAILURE(WriteReference(format, "w", written));
        const std::string& extension = written.extension;
        const std::string& name = written.name;
        const std::string& what = written.what;
        const std::string& base = written.base;
        const Progress& counted = written.counted;
        const rlim_t size = written.size;

        if (haveFullDevice) {
            const std::string folder = base + "/full";
            Prepare(extension, folder);
            const std::string link = folder + "/" + name;
            fs::create_symlink("/dev/full", link);
            const std::set<std::string> listed = VykFolderNames(folder);
            ExpectRefused(Export(format, link), "No space left on device", what + " to a full device");
            EXPECT_TRUE(fs::is_symlink(link)) << what;
            EXPECT_EQ(fs::read_symlink(link), "/dev/full") << what;
            ASSERT_TRUE(IsCharacterDevice("/dev/full")) << what << " replaced the device";
            EXPECT_EQ(VykFolderNames(folder), listed) << what;
        }

        {
            const std::string folder = base + "/limit";
            Prepare(extension, folder);
            const std::string target = mFolder.WriteFile("w" + std::to_string(format) + "/limit/" + name, kPrevious);
            const std::set<std::string> listed = VykFolderNames(folder);
            const rlim_t limit = size > 8192 ? size - 4096 : size / 2;
            Outcome outcome;
            {
                VykFileSizeLimit lowered(limit);
                ASSERT_TRUE(lowered.IsSet());
                outcome = Export(format, target);
            }
            ExpectRefused(outcome, "File too large", what + " past the size limit");
            EXPECT_NE(outcome.message.find(target), std::string::npos) << outcome.message;
            EXPECT_EQ(VykTestTempFolder::ReadFile(target), kPrevious) << what;
            EXPECT_EQ(VykFolderNames(folder), listed) << what;
        }

        {
            // As root, permissions stop no write, and some writers create a
            // missing folder: a folder that is a file stops both.
            const std::string folder = base + "/blocked";
            Prepare(extension, folder);
            const std::string blocker = mFolder.WriteFile("w" + std::to_string(format) + "/blocked/file.dat", kPrevious);
            const std::set<std::string> listed = VykFolderNames(folder);
            // The writer's own message may tell the cause; it is never empty.
            ExpectRefused(Export(format, blocker + "/" + name), "", what + " into a file");
            EXPECT_EQ(VykTestTempFolder::ReadFile(blocker), kPrevious) << what;
            EXPECT_EQ(VykFolderNames(folder), listed) << what;
        }

        {
            // A target that is a folder is refused; the folder and what it
            // holds stay.
            const std::string folder = base + "/folder";
            Prepare(extension, folder);
            const std::string target = folder + "/" + name;
            fs::create_directory(target);
            const std::string kept =
                mFolder.WriteFile("w" + std::to_string(format) + "/folder/" + name + "/kept.dat", kPrevious);
            const std::set<std::string> listed = VykFolderNames(folder);
            ExpectRefused(Export(format, target), "File not created: " + target + ": Is a directory",
                          what + " onto a folder");
            EXPECT_TRUE(fs::is_directory(target)) << what;
            EXPECT_EQ(VykTestTempFolder::ReadFile(kept), kPrevious) << what;
            EXPECT_EQ(VykFolderNames(folder), listed) << what;
        }

        {
            // A file name longer than any the system takes is refused.
            const std::string folder = base + "/long";
            Prepare(extension, folder);
            const std::set<std::string> listed = VykFolderNames(folder);
            ExpectRefused(Export(format, folder + "/" + std::string(4000, 'n') + "." + extension), "",
                          what + " to a name of 4,000 characters");
            EXPECT_EQ(VykFolderNames(folder), listed) << what;
        }

        // Every writer reports progress before its end, so each can be
        // cancelled half way.
        if (counted.reports < 2) {
            ADD_FAILURE() << what << " reports no progress before its end";
            continue;
        }
        {
            const std::string folder = base + "/cancel";
            Prepare(extension, folder);
            const std::string target = mFolder.WriteFile("w" + std::to_string(format) + "/cancel/" + name, kPrevious);
            const std::set<std::string> listed = VykFolderNames(folder);
            Progress cancelling;
            cancelling.cancelAt = counted.reports / 2 > 0 ? counted.reports / 2 : 1;
            const Outcome outcome = Export(format, target, &cancelling);
            ExpectRefused(outcome, "Export cancelled", what + " cancelled");
            EXPECT_EQ(outcome.code, 1) << what;
            EXPECT_EQ(VykTestTempFolder::ReadFile(target), kPrevious) << what;
            EXPECT_EQ(VykFolderNames(folder), listed) << what;
        }
    }
}

// A file its writer may change in a folder it may not (root's folder, the
// user's file) is not replaced but written over: a cancelled export or one
// past the size limit leaves its earlier bytes whole, a complete one writes
// it. Root bypasses folder permissions: the exports run in a child that
// drops to an unprivileged user.
TEST_F(VykFailedExportTest, EveryWriterKeepsAFileInAFolderItMayNotChangeUntilTheExportIsComplete)
{
    if (const std::string why = VykOtherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(chmod(mFolder.Path().c_str(), 0755), 0);
    const std::string scratch = mFolder.PathOf("scratch");
    fs::create_directory(scratch);
    ASSERT_EQ(chown(scratch.c_str(), kVykUnprivilegedId, kVykUnprivilegedId), 0);
    const int formats = mManager->GetIOPluginRegistry()->GetWriterFormatCount();
    for (int format = 0; format < formats; ++format) {
        Written written;
        ASSERT_NO_FATAL_FAILURE(WriteReference(format, "u", written));
        // Where the writer writes files beside the scene, the folder would
        // have to take them: only a writer of one file can complete there.
        const size_t beside = written.extension == "amc" ? 1 : 0;
        const bool oneFile = VykFolderNames(written.base + "/reference").size() == 1 + beside;

        const std::string folder = written.base + "/locked";
        Prepare(written.extension, folder);
        ASSERT_EQ(chmod(written.base.c_str(), 0755), 0);
        const std::string target = folder + "/" + written.name;
        mFolder.WriteFile("u" + std::to_string(format) + "/locked/" + written.name, kPrevious);
        ASSERT_EQ(chown(target.c_str(), kVykUnprivilegedId, kVykUnprivilegedId), 0);
        const std::set<std::string> listed = VykFolderNames(folder);
        const std::string failures = VykRunInChild(
            [&] {
                setenv("TMPDIR", scratch.c_str(), 1);
                std::string failed;
                Progress cancelling;
                cancelling.cancelAt = written.counted.reports / 2 > 0 ? written.counted.reports / 2 : 1;
                if (Export(format, target, &cancelling).written)
                    failed += "a cancelled export succeeded\n";
                if (VykTestTempFolder::ReadFile(target) != kPrevious)
                    failed += "a cancelled export changed the file\n";
                Outcome limited;
                {
                    VykFileSizeLimit lowered(written.size > 8192 ? written.size - 4096 : written.size / 2);
                    limited = Export(format, target);
                }
                // A writer of files beside the scene may fail first on one
                // the folder cannot take.
                if (limited.written || (oneFile && limited.message.find("File too large") == std::string::npos))
                    failed += "past the size limit: " + limited.message + "\n";
                if (VykTestTempFolder::ReadFile(target) != kPrevious)
                    failed += "an export past the size limit changed the file\n";
                if (!oneFile)
                    return failed;
                const Outcome complete = Export(format, target);
                if (!complete.written)
                    failed += "a complete export failed: " + complete.message + "\n";
                const std::string bytes = VykTestTempFolder::ReadFile(target);
                if (bytes == kPrevious || bytes.empty())
                    failed += "a complete export did not write the file\n";
                return failed;
            },
            true);
        EXPECT_EQ(failures, "") << written.what;
        EXPECT_EQ(VykFolderNames(folder), listed) << written.what;
        EXPECT_EQ(VykFolderNames(scratch), std::set<std::string>{}) << written.what;
    }
}

// Another user's link in a sticky folder everyone may write is refused as the
// system's own open refuses it, also to root: the file it names is kept.
TEST_F(VykFailedExportTest, AnExportFollowsNoOtherUsersLinkOutOfAStickySharedFolder)
{
    if (const std::string why = VykOtherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::string shared = mFolder.PathOf("shared");
    fs::create_directories(mFolder.PathOf("private"));
    Prepare("vyk", shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string settings = mFolder.WriteFile("private/settings", kPrevious);
    ASSERT_EQ(chmod(settings.c_str(), 0600), 0);
    const std::string link = shared + "/out.vyk";
    fs::create_symlink("../private/settings", link);
    ASSERT_EQ(lchown(link.c_str(), kVykUnprivilegedId, kVykUnprivilegedId), 0);
    const Outcome outcome = Export(-1, link);
    ExpectRefused(outcome, "Permission denied", "an export through another user's link");
    EXPECT_NE(outcome.message.find(link), std::string::npos) << outcome.message;
    EXPECT_EQ(VykTestTempFolder::ReadFile(settings), kPrevious);
    EXPECT_EQ(VykFolderNames(shared), std::set<std::string>{"out.vyk"});
}

} // namespace
