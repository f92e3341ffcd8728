// A cache whose writing fails keeps the earlier files: in every layout, a
// write past the file-size limit makes CloseFile return false with the cause,
// the earlier file keeps its bytes and no temporary file is left.
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykPC2File.h"

#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kEarlier = "the earlier cache";
constexpr int kPoints = 2000;
constexpr int kFrames = 5;

class VykCacheFailedWriteTest : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create();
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
            for (unsigned int frame = 0; frame < kFrames; ++frame)
                cache->Write(frame, values.data(), &status);
        } else {
            EXPECT_TRUE(cache->OpenFileForWrite(layout, 24.0, "points", 0, eVykCacheDoubleVectorArray, nullptr,
                                                &status));
            for (int frame = 0; frame < kFrames; ++frame) {
                VykTime time;
                time.SetSecondDouble(frame / 24.0);
                cache->Write(0, time, values.data(), kPoints, &status);
            }
        }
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
        const std::set<std::string> listed = VykFolderNames(mTemp.Path());
        VykStatus status;
        bool closed = true;
        {
            VykFileSizeLimit lowered(16 * 1024); // below one frame's bytes
            ASSERT_TRUE(lowered.IsSet());
            closed = WriteCache(c.format, c.layout, c.file, status);
        }

        EXPECT_FALSE(closed) << c.what;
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

// A point cache written on its own (no cache around it) tells when the bytes
// its stream still held could not be written as it closed.
TEST_F(VykCacheFailedWriteTest, ClosingAPointCacheFileReportsBytesItCouldNotWrite)
{
    const std::vector<float> values(3 * 3, 0.5f);
    for (bool limited : {true, false}) {
        VykPC2File file;
        ASSERT_TRUE(file.Open(PathOf("alone.pc2").c_str(), true));
        ASSERT_TRUE(file.WriteHeader(3, 1, 0.0f, 1.0f));
        ASSERT_TRUE(file.WriteSample(0, values.data()));
        bool closed = false;
        if (limited) {
            VykFileSizeLimit lowered(16); // below the header's bytes
            ASSERT_TRUE(lowered.IsSet());
            closed = file.Close();
        } else {
            closed = file.Close();
        }
        EXPECT_EQ(closed, !limited);
        EXPECT_FALSE(file.IsOpen());
    }
}

} // namespace
