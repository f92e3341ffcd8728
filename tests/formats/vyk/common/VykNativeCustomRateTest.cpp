// A scene's custom frame rate travels with its own VYK 6 and VYK 5 files:
// reading a file never changes the process's frame-rate table, so neither the
// file read before nor a read on another thread decides the rate that a
// later write stores or a later read gives.
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// One file form: the VYK 6 entries of the exporter or the VYK 5 writer.
struct FileForm
{
    const char* name;
    int major;
    bool binary;
};

const FileForm kFileForms[] = {
    {"vyk6Binary", 6, true}, {"vyk6Ascii", 6, false}, {"vyk5Binary", 5, true}, {"vyk5Ascii", 5, false}};

// What a read gave back.
struct ReadRate
{
    bool read = false;
    int mode = 0;
    double rate = 0.0;
};

// Writes a one-node scene at the custom rate as form to path and reads it
// back into a scene of its own, all through manager.
ReadRate RoundTrip(VykManager* manager, VykIOSettings* settings, const FileForm& form, const std::string& path,
                   double rate)
{
    VykScene* scene = VykScene::Create(manager, "rate");
    scene->GetRootNode()->AddChild(VykNode::Create(scene, "node"));
    scene->GetGlobalSettings()->SetTimeMode(static_cast<int>(VykTimeMode::Custom));
    scene->GetGlobalSettings()->SetCustomFrameRate(rate);
    bool written = false;
    if (form.major == 5) {
        VykStatus status;
        VykNativeWriter5 writer(manager, nullptr, 0, &status);
        writer.SetFileType(form.binary ? 1 : 0);
        written = writer.FileCreate(path.c_str()) && writer.Write(scene);
        written = writer.FileClose() && written;
    } else {
        VykExporter* exporter = VykExporter::Create(manager, "");
        written = exporter->Initialize(path.c_str(), form.binary ? 3 : 4, settings) &&
                  exporter->SetFileExportVersion("VYK201000") && exporter->Export(scene, false);
        exporter->Destroy();
    }
    scene->Destroy();
    ReadRate result;
    if (!written)
        return result;
    VykScene* read = VykScene::Create(manager, "read");
    VykImporter* importer = VykImporter::Create(manager, "");
    result.read = importer->Initialize(path.c_str(), -1, settings) && importer->Import(read, false);
    importer->Destroy();
    result.mode = read->GetGlobalSettings()->GetTimeMode();
    result.rate = read->GetGlobalSettings()->GetCustomFrameRate();
    read->Destroy();
    return result;
}

class NativeCustomRate : public vyk7_test::NativeVyk7
{
};

TEST_F(NativeCustomRate, EachFileComesBackAtItsOwnRateWhateverWasReadBefore)
{
    // Rates with a whole number of ticks per frame and rates without, each
    // after a file of another rate.
    const double kRates[] = {22.5, 23.5, 12.0, 47.3, 22.5, 100.25, 23.5};
    const double processRate = VykGetTimeModeRate(VykTimeMode::Custom);
    for (const FileForm& form : kFileForms) {
        SCOPED_TRACE(form.name);
        for (const double rate : kRates) {
            SCOPED_TRACE(rate);
            const ReadRate back = RoundTrip(mManager, mSettings, form, PathOf("rate.vyk"), rate);
            ASSERT_TRUE(back.read);
            EXPECT_EQ(back.mode, static_cast<int>(VykTimeMode::Custom));
            EXPECT_EQ(back.rate, rate);
        }
    }
    EXPECT_EQ(VykGetTimeModeRate(VykTimeMode::Custom), processRate) << "a read changed the process's custom rate";
}

TEST_F(NativeCustomRate, ThreadsOfTheirOwnManagersEachReadTheirOwnRate)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    // The managers come and go on this thread; each thread works with its own.
    std::vector<VykManager*> managers;
    for (int t = 0; t < kThreads; ++t) {
        VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        managers.push_back(manager);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            VykManager* manager = managers[static_cast<size_t>(t)];
            VykIOSettings* settings = manager->GetIOSettings();
            // Whole and fractional tick counts alike, one rate per thread,
            // none of them the rate of a mode of its own.
            const double rate = t % 2 == 0 ? 20.0 + t * 1.25 : 21.3 + t;
            for (int round = 0; round < kRounds; ++round) {
                for (const FileForm& form : kFileForms) {
                    const std::string path = PathOf("thread" + std::to_string(t) + form.name + ".vyk");
                    const ReadRate back = RoundTrip(manager, settings, form, path, rate);
                    if (!back.read)
                        ++failed;
                    else if (back.mode != static_cast<int>(VykTimeMode::Custom) || back.rate != rate)
                        ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (VykManager* manager : managers)
        manager->Destroy();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0) << "a round trip came back at another thread's rate";
}

} // namespace
