// A multi-channel cache whose data is not whole (a data file cut short, a
// frame's file missing or cut, a chunk whose size runs past the end of its
// file) reads its whole frames and refuses every other one, naming the data
// file, instead of making its samples up from the frames around it.
#include "vyksdk/scene/geometry/VykCache.h"

#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vyk_cache_damaged_read_test {

constexpr int kFrames = 5;
constexpr int kPoints = 2;
constexpr int64_t kFrameTicks = 5880000; // one frame at 24 frames per second

double ValueAt(int frame, size_t k)
{
    return frame * 10.0 + double(k) * 0.5;
}

// The offsets of the frame groups of a chunk file: every group tag after the
// header group's.
std::vector<size_t> FrameOffsets(const std::string& bytes)
{
    std::vector<size_t> offsets;
    for (size_t at = bytes.find("FOR4", 4); at != std::string::npos; at = bytes.find("FOR4", at + 4))
        offsets.push_back(at);
    return offsets;
}

class VykCacheDamagedReadTest : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create(VykSceneKernelRoles());
    }
    void TearDown() override { mManager->Destroy(); }

    VykCache* MakeCache(const std::string& file)
    {
        VykCache* cache = VykCache::Create(mManager, "c");
        cache->SetCacheFileFormat(VykCache::eMC);
        cache->SetCacheFileName(file.c_str(), PathOf(file).c_str());
        return cache;
    }

    // kFrames frames of kPoints points, one data file or one file a frame;
    // with a sample half a frame after the last, the channel is irregular.
    void WriteCache(const std::string& file, int layout, bool irregular = false)
    {
        VykStatus status;
        VykCache* cache = MakeCache(file);
        ASSERT_TRUE(cache->OpenFileForWrite(layout, 24.0, "pts", 0, eVykCacheDoubleVectorArray, nullptr, &status));
        for (int frame = 0; frame < kFrames; ++frame) {
            std::vector<double> values(kPoints * 3);
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = ValueAt(frame, k);
            ASSERT_TRUE(cache->Write(0, VykTime(frame * kFrameTicks), values.data(), kPoints, &status))
                << status.GetErrorString();
        }
        if (irregular) {
            const std::vector<double> values(kPoints * 3, 0.0);
            ASSERT_TRUE(cache->Write(0, VykTime(kFrames * kFrameTicks - kFrameTicks / 2), values.data(), kPoints,
                                     &status));
        }
        ASSERT_TRUE(cache->CloseFile(&status)) << status.GetErrorString();
        cache->Destroy();
    }

    VykManager* mManager = nullptr;
};

TEST_F(VykCacheDamagedReadTest, FramesWhoseDataIsNotWholeAreRefusedNamingTheirFile)
{
    WriteCache("one.xml", VykCache::eMCOneFile);
    WriteCache("frames.xml", VykCache::eMCOneFilePerFrame);
    WriteCache("irregular.xml", VykCache::eMCOneFilePerFrame, true);
    const std::string irregular3 = PathOf("irregularFrame3.mc");
    const std::string oneFile = ReadAll(PathOf("one.mc"));
    const std::vector<size_t> frames = FrameOffsets(oneFile);
    ASSERT_EQ(size_t(kFrames), frames.size());
    const std::string frame3 = PathOf("framesFrame3.mc");
    const std::string frame3Bytes = ReadAll(frame3);
    const std::string damaged = "its data is damaged or cut short";

    struct Case
    {
        const char* what;
        std::function<void()> damage;
        const char* cache;
        int wholeFrames; // frames 0 .. wholeFrames - 1 read their values; -1: all but frame 3
        std::string text; // the refusal's text
    };
    const std::string oneData = PathOf("one.mc");
    const auto cutOneFile = [&](size_t at) { return [&, at] { MakeFile("one.mc", oneFile.substr(0, at)); }; };
    const Case cases[] = {
        {"an intact one-file cache", [] {}, "one.xml", kFrames, ""},
        {"one file cut inside the last frame's data", cutOneFile(oneFile.size() - 5), "one.xml", kFrames - 1,
         "File not read: " + oneData + ": " + damaged},
        {"one file cut inside frame 2's header", cutOneFile(frames[2] + 6), "one.xml", 2,
         "File not read: " + oneData + ": " + damaged},
        {"one file cut after frame 1", cutOneFile(frames[2]), "one.xml", 2,
         "File not read: " + oneData + ": " + damaged},
        {"one file holding its header alone", cutOneFile(frames[0]), "one.xml", 0,
         "File not read: " + oneData + ": " + damaged},
        {"an intact cache of one file a frame", [] {}, "frames.xml", kFrames, ""},
        {"frame 3's file missing", [&] { std::filesystem::remove(frame3); }, "frames.xml", -1,
         "File not read: " + frame3 + ": No such file or directory"},
        {"frame 3's file cut", [&] { MakeFile("framesFrame3.mc", frame3Bytes.substr(0, frame3Bytes.size() - 9)); },
         "frames.xml", -1, "File not read: " + frame3 + ": " + damaged},
        {"frame 3's file cut in a cache of irregular times",
         [&] { MakeFile("irregularFrame3.mc", frame3Bytes.substr(0, frame3Bytes.size() - 9)); }, "irregular.xml", -1,
         "File not read: " + irregular3 + ": " + damaged},
        {"frame 3's data chunk running past the file's end",
         [&] {
             std::string bytes = frame3Bytes;
             const size_t data = bytes.find("DVCA");
             bytes[data + 6] = char(0x7F); // its size, big-endian
             MakeFile("framesFrame3.mc", bytes);
         },
         "frames.xml", -1, "File not read: " + frame3 + ": " + damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        VykStatus status;
        VykCache* cache = MakeCache(c.cache);
        ASSERT_TRUE(cache->OpenFileForRead(&status)) << status.GetErrorString();
        for (int frame = 0; frame < kFrames; ++frame) {
            const bool whole = c.wholeFrames >= 0 ? frame < c.wholeFrames : frame != 3;
            std::vector<double> values(kPoints * 3, -1.0);
            const bool read = cache->Read(0, VykTime(frame * kFrameTicks), values.data(), kPoints, &status);
            EXPECT_EQ(whole, read) << "frame " << frame;
            if (whole) {
                EXPECT_EQ(ValueAt(frame, 4), values[4]) << "frame " << frame;
                continue;
            }
            EXPECT_EQ(1, status.GetCode()) << "frame " << frame;
            EXPECT_EQ(c.text, std::string(status.GetErrorString())) << "frame " << frame;
        }
        // Between frames 2 and 3: a blend that needs a frame not whole is refused too.
        const bool bothWhole = c.wholeFrames > 3;
        std::vector<double> values(kPoints * 3);
        EXPECT_EQ(bothWhole, cache->Read(0, VykTime(3 * kFrameTicks - kFrameTicks / 2), values.data(), kPoints,
                                         &status));
        if (bothWhole) {
            EXPECT_DOUBLE_EQ((ValueAt(2, 4) + ValueAt(3, 4)) / 2, values[4]);
        }
        cache->CloseFile();
        cache->Destroy();
        if (std::string(c.cache) == "frames.xml")
            MakeFile("framesFrame3.mc", frame3Bytes);
    }
}

} // namespace vyk_cache_damaged_read_test
