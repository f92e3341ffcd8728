// A cache whose writing fails keeps the earlier files: in every layout, a
// write past the file-size limit or a frame's file that cannot be made makes
// CloseFile return false with the file and the cause, the earlier files keep
// their bytes and no temporary file is left. Failures name their file.
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykPC2File.h"

#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Not a cache at all, just bytes that are easily told from a newly written file.
constexpr const char* kEarlier = "the earlier cache";
// One frame is 2000 * 3 values, which is 48000 bytes as doubles and 24000 as the floats of a PC2
// file. Both are above the 16384 bytes that the size limit allows below.
constexpr int kPoints = 2000;
constexpr int kFrames = 5;

class VykCacheFailedWriteTest : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create(VykSceneKernelRoles());
    }
    void TearDown() override { mManager->Destroy(); }

    // Writes kFrames frames of kPoints points into a cache named file of the
    // format and layout; CloseFile's answer.
    bool WriteCache(int format, int layout, const std::string& file, VykStatus& status)
    {
        VykCache* cache = VykCache::Create(mManager, "c");
        cache->SetCacheFileFormat(format);
        cache->SetCacheFileName(file.c_str(), PathOf(file).c_str());
        const std::vector<double> values(size_t(kPoints) * 3, 0.5);
        if (format == VykCache::ePC2) {
            EXPECT_TRUE(cache->OpenFileForWrite(0.0, 24.0, kFrames, kPoints, &status));
            // The answers of Write are not checked here. Writing goes on after a failure, and
            // CloseFile has to report it at the end.
            for (unsigned int frame = 0; frame < kFrames; ++frame)
                cache->Write(frame, values.data(), &status);
        } else {
            EXPECT_TRUE(cache->OpenFileForWrite(layout, 24.0, "points", 0, eVykCacheDoubleVectorArray, nullptr,
                                                &status));
            for (int frame = 0; frame < kFrames; ++frame) {
                VykTime time;
                // The time is given in seconds, so frame 3 lies at 3 / 24 = 0.125 seconds and the
                // samples match the rate of 24 given at opening.
                time.SetSecondDouble(frame / 24.0);
                cache->Write(0, time, values.data(), kPoints, &status);
            }
        }
        // The answer is kept before the cache is destroyed, because the object must not be used
        // after that.
        const bool closed = cache->CloseFile(&status);
        cache->Destroy();
        return closed;
    }

    VykManager* mManager = nullptr;
};

TEST_F(VykCacheFailedWriteTest, AWriteThatFailsKeepsTheEarlierFile)
{
    struct Case
    {
        const char* what;
        int format;
        // Used by the multi-channel format alone; the PC2 branch of WriteCache does not look at
        // it.
        int layout;
        const char* file;
    };
    const Case cases[] = {
        {"PC2", VykCache::ePC2, 0, "points.pc2"},
        {"one file", VykCache::eMC, VykCache::eMCOneFile, "one.xml"},
        {"one file a frame", VykCache::eMC, VykCache::eMCOneFilePerFrame, "frames.xml"},
    };
    for (const Case& c : cases) {
        const std::string earlier = MakeFile(c.file, kEarlier);
        // Taken once the earlier file is in place, so a temporary file left behind or a data file
        // added by the failed write shows as a difference.
        const std::set<std::string> listed = VykFolderNames(mTemp.Path());
        VykStatus status;
        bool closed = true;
        {
            // The limit lasts for this block alone. The comparisons and the second write below run
            // without it.
            VykFileSizeLimit lowered(16 * 1024); // below one frame's bytes
            ASSERT_TRUE(lowered.IsSet());
            closed = WriteCache(c.format, c.layout, c.file, status);
        }

        EXPECT_FALSE(closed) << c.what;
        // This is the system's own wording for a write past the file-size limit, so the cause has
        // to travel from the failing write to the status.
        EXPECT_NE(std::string(status.GetErrorString()).find("File too large"), std::string::npos)
            << c.what << ": " << status.GetErrorString();
        EXPECT_EQ(ReadAll(earlier), kEarlier) << c.what;
        EXPECT_EQ(VykFolderNames(mTemp.Path()), listed) << c.what;

        // Without the limit the same cache replaces the earlier file.
        VykStatus again;
        EXPECT_TRUE(WriteCache(c.format, c.layout, c.file, again)) << c.what << ": " << again.GetErrorString();
        EXPECT_NE(ReadAll(earlier), kEarlier) << c.what;
    }
}

// The files of a folder with their bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder)
{
    // A folder that cannot be opened sets the error code and gives an empty map instead of
    // throwing.
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // Folders have no bytes to compare and are left out, such as the one that takes a frame's
        // place in a case below.
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = VykTestTempFolder::ReadFile(entry.path().string());
    }
    return files;
}

// A frame whose file cannot be made or written ends the cache's writing: the
// write answers false naming that file and the cause, CloseFile answers false
// with it too, and every file of the earlier cache keeps its bytes, with no
// temporary file left.
TEST_F(VykCacheFailedWriteTest, AFrameThatFailsKeepsEveryEarlierFile)
{
    struct Case
    {
        const char* what;
        int layout;
        const char* file;
        std::function<void()> prepare; // after the earlier cache is written
        rlim_t sizeLimit;              // 0: none
        int bigFrame;                  // the frame written with many points (-1: every frame)
        int failingFrame;              // the first Write to fail (-1: none, the bytes reach the file at the close)
        std::string text;
    };
    // A frame's file is named after the cache, then "Frame" and the frame's number, so frame 2 of
    // folder.xml is folderFrame2.mc. The earlier file is removed first because a folder cannot be
    // made over it.
    const auto frameTakenByAFolder = [this] {
        std::filesystem::remove(PathOf("folderFrame2.mc"));
        std::filesystem::create_directory(PathOf("folderFrame2.mc"));
    };
    // In the second case the one-point frames 0 and 1 fit below 16384 bytes and frame 2 with its
    // 48000 does not. In the third the limit is 3 * 24 * 1024 = 73728 bytes, which is room for one
    // frame's values but not for the 96000 of two.
    const Case cases[] = {
        {"a frame's file taken by a folder", VykCache::eMCOneFilePerFrame, "folder.xml", frameTakenByAFolder, 0, -1,
         2, "File not created: " + PathOf("folderFrame2.mc") + ": Is a directory"},
        {"a frame's file past the size limit", VykCache::eMCOneFilePerFrame, "limit.xml", [] {}, 16 * 1024, 2, 2,
         "File not written: " + PathOf("limitFrame2.mc") + ": File too large"},
        {"the data file past the size limit", VykCache::eMCOneFile, "one.xml", [] {}, 3 * 24 * 1024, -1, -1,
         "File not written: " + PathOf("one.mc") + ": File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykStatus status;
        ASSERT_TRUE(WriteCache(VykCache::eMC, c.layout, c.file, status)) << status.GetErrorString();
        c.prepare();
        // Recorded after the preparation, so the state to be kept includes the folder put in the
        // frame's place.
        const std::map<std::string, std::string> earlier = FolderBytes(mTemp.Path());
        const std::set<std::string> listed = VykFolderNames(mTemp.Path());

        VykCache* cache = VykCache::Create(mManager, "c");
        cache->SetCacheFileFormat(VykCache::eMC);
        cache->SetCacheFileName(c.file, PathOf(c.file).c_str());
        ASSERT_TRUE(cache->OpenFileForWrite(c.layout, 24.0, "points", 0, eVykCacheDoubleVectorArray, nullptr,
                                            &status));
        // -1 means that no Write failed, the same convention as the case's failingFrame.
        int failed = -1;
        std::string text;
        bool closed = true;
        {
            // Set only for the cases that have a limit. CloseFile is called inside this block
            // because the one-file case does not fail before the close.
            std::optional<VykFileSizeLimit> lowered;
            if (c.sizeLimit > 0) {
                lowered.emplace(c.sizeLimit);
                ASSERT_TRUE(lowered->IsSet());
            }
            for (int frame = 0; frame < kFrames; ++frame) {
                // Frames other than the big one hold a single point, which keeps their files far
                // below the limit.
                const unsigned points = c.bigFrame < 0 || frame == c.bigFrame ? kPoints : 1;
                const std::vector<double> values(size_t(points) * 3, 0.25);
                VykTime time;
                time.SetSecondDouble(frame / 24.0);
                VykStatus written;
                // Later frames are still written after a failure, but only the first failing frame
                // and its text are kept.
                if (!cache->Write(0, time, values.data(), points, &written) && failed < 0) {
                    failed = frame;
                    text = written.GetErrorString();
                }
            }
            closed = cache->CloseFile(&status);
        }
        cache->Destroy();

        EXPECT_EQ(c.failingFrame, failed);
        if (c.failingFrame >= 0) {
            EXPECT_EQ(c.text, text);
        }
        EXPECT_FALSE(closed);
        // CloseFile has to repeat the file and cause of the write that failed, so a caller who
        // checks the close alone still learns them.
        EXPECT_EQ(c.text, std::string(status.GetErrorString()));
        EXPECT_EQ(earlier, FolderBytes(mTemp.Path()));
        EXPECT_EQ(listed, VykFolderNames(mTemp.Path()));
    }
}

// Failures name the whole file name, extension included, and the cause, in
// the status and in the manager's issue log.
TEST_F(VykCacheFailedWriteTest, FailuresNameTheFileAndTheCause)
{
    // Created before the first failure, since each case below looks for its own text in this log.
    VykIssueLog* log = VykIssueLog::Create(mManager, VykString(), VykString());
    ASSERT_NE(nullptr, log);
    // A folder under the name of the description keeps that one file from being created, while the
    // data file beside it can be written.
    std::filesystem::create_directory(PathOf("taken.xml"));
    {
        // The header promises three samples of two points, but only sample 0 is written before the
        // file is closed.
        VykPC2File pc2;
        ASSERT_TRUE(pc2.Open(PathOf("cut.pc2").c_str(), true));
        ASSERT_TRUE(pc2.WriteHeader(2, 3, 0.0f, 1.0f));
        const float values[6] = {};
        ASSERT_TRUE(pc2.WriteSample(0, values));
        ASSERT_TRUE(pc2.Close());
    }
    // These are 11 bytes, while a whole PC2 header takes 32.
    MakeFile("header.pc2", "POINTCACHE2");
    const std::string missing = PathOf("no/such/folder/");
    const double values[6] = {};
    struct Case
    {
        const char* what;
        int format;
        const char* file;
        // Runs the steps up to the failing one. They are joined with &&, so a step that fails too
        // early is noticed by its different text.
        std::function<bool(VykCache&, VykStatus&)> run;
        std::string text;
    };
    const Case cases[] = {
        {"a point cache in a missing folder", VykCache::ePC2, "no/such/folder/p.pc2",
         [](VykCache& cache, VykStatus& s) { return cache.OpenFileForWrite(0.0, 24.0, 2, 2, &s); },
         "File not created: " + missing + "p.pc2: No such file or directory"},
        {"a one-file cache in a missing folder", VykCache::eMC, "no/such/folder/x.xml",
         [](VykCache& cache, VykStatus& s) { return cache.OpenFileForWrite(0, 24.0, "pts", 0, 3, nullptr, &s); },
         "File not created: " + missing + "x.mc: No such file or directory"},
        {"a frame's file in a missing folder", VykCache::eMC, "no/such/folder/y.xml",
         [&](VykCache& cache, VykStatus& s) {
             // With layout 1 the text names the frame's own file, yFrame0.mc, and not a data file
             // y.mc as with layout 0 in the case before.
             return cache.OpenFileForWrite(1, 24.0, "pts", 0, 3, nullptr, &s) &&
                    cache.Write(0, VykTime(0), values, 2, &s);
         },
         "File not created: " + missing + "yFrame0.mc: No such file or directory"},
        {"a description taken by a folder", VykCache::eMC, "taken.xml",
         [&](VykCache& cache, VykStatus& s) {
             // Opening and writing deal with the data file taken.mc. The description is written at
             // the close, and only there does the folder stand in the way.
             return cache.OpenFileForWrite(0, 24.0, "pts", 0, 3, nullptr, &s) &&
                    cache.Write(0, VykTime(0), values, 2, &s) && cache.CloseFile(&s);
         },
         "File not created: " + PathOf("taken.xml") + ": Is a directory"},
        {"a point cache's header cut", VykCache::ePC2, "header.pc2",
         [](VykCache& cache, VykStatus& s) { return cache.OpenFileForRead(&s); },
         "File not read: " + PathOf("header.pc2") + ": its data is damaged or cut short"},
        {"a point cache's samples cut", VykCache::ePC2, "cut.pc2",
         [&](VykCache& cache, VykStatus& s) {
             // The file holds 32 header bytes and one sample of 2 * 12 = 24, enough to open it and
             // read sample 0. Sample 1 lies past its end.
             double read[6] = {};
             return cache.OpenFileForRead(&s) && cache.Read(0u, read, 2, &s) && cache.Read(1u, read, 2, &s);
         },
         "File not read: " + PathOf("cut.pc2") + ": its data is damaged or cut short"},
        {"a channel cache's data file missing", VykCache::eMC, "gone.xml",
         [&](VykCache& cache, VykStatus& s) {
             // A second cache object writes a whole cache first. Removing the data file then
             // leaves the description alone, so opening finds the one and misses the other.
             VykCache* writer = VykCache::Create(mManager, "w");
             writer->SetCacheFileFormat(VykCache::eMC);
             writer->SetCacheFileName("gone.xml", PathOf("gone.xml").c_str());
             writer->OpenFileForWrite(0, 24.0, "pts", 0, 3, nullptr, &s);
             writer->Write(0, VykTime(0), values, 2, &s);
             writer->CloseFile(&s);
             writer->Destroy();
             std::filesystem::remove(PathOf("gone.mc"));
             return cache.OpenFileForRead(&s);
         },
         "File not read: " + PathOf("gone.mc") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykCache* cache = VykCache::Create(mManager, "c");
        cache->SetCacheFileFormat(c.format);
        cache->SetCacheFileName(c.file, PathOf(c.file).c_str());
        VykStatus status;
        EXPECT_FALSE(c.run(*cache, status));
        EXPECT_EQ(1, status.GetCode());
        EXPECT_EQ(c.text, std::string(status.GetErrorString()));
        // The entry is named after what happened.
        const bool read = c.text.rfind("File not read", 0) == 0;
        // Reading failures and failures to create or write a file are logged under different
        // entries; the first words of the text tell which one to look in.
        const VykIssueEntry* entry =
            log->GetEntry(read ? VykIssueLog::eFileNotRead : VykIssueLog::eFileNotWritten);
        ASSERT_NE(nullptr, entry);
        // FindDetail gives the position of the text, so 0 or more means it was logged.
        EXPECT_GE(entry->FindDetail(c.text.c_str()), 0);
        cache->CloseFile();
        cache->Destroy();
    }
    // The failed close must not have replaced the folder with a file.
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("taken.xml")));
}

// A point cache written on its own (no cache around it) tells when the bytes
// its stream still held could not be written as it closed.
TEST_F(VykCacheFailedWriteTest, ClosingAPointCacheFileReportsBytesItCouldNotWrite)
{
    // Three points of three floats are 36 bytes, so with the header the whole file has 68.
    const std::vector<float> values(3 * 3, 0.5f);
    // The second pass writes the same file without a limit and shows that the close fails because
    // of the limit alone.
    for (bool limited : {true, false}) {
        VykPC2File file;
        ASSERT_TRUE(file.Open(PathOf("alone.pc2").c_str(), true));
        ASSERT_TRUE(file.WriteHeader(3, 1, 0.0f, 1.0f));
        ASSERT_TRUE(file.WriteSample(0, values.data()));
        bool closed = false;
        if (limited) {
            // Set only after the header and the sample were accepted. Their bytes are still in the
            // stream, so the close is the first step that can report the failure.
            VykFileSizeLimit lowered(16); // below the header's bytes
            ASSERT_TRUE(lowered.IsSet());
            closed = file.Close();
        } else {
            closed = file.Close();
        }
        EXPECT_EQ(closed, !limited);
        // The file counts as closed even when its last bytes could not be written.
        EXPECT_FALSE(file.IsOpen());
    }
}

} // namespace
