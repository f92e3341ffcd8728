// The motion readers and the archive readers refuse, at the importer's
// Initialize, what is not a regular file: a pipe with no writer would block the
// open, and a device that never ends (zero bytes) would keep the reading going
// for ever. A hang aborts the test program instead of stalling the suite.
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykFinishesWithin.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

TEST(ReaderInitialize, MotionAndArchiveReadersRefuseAPipeAndADevice)
{
    VykTestTempFolder folder("vykstreams");
    ASSERT_TRUE(folder.IsValid());
    const std::string pipe = folder.PathOf("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    VykManager* manager = VykManager::Create();
    const VykFormatRegistry* registry = manager->GetIOPluginRegistry();
    VykImporter* importer = VykImporter::Create(manager, "importer");
    for (const char* extension : {"bvh", "htr", "trc", "asf", "amc", "c3d", "aoa", "mcd", "zip", "zae"}) {
        const int index = registry->FindReaderByExtension(extension);
        ASSERT_GE(index, 0) << extension;
        for (const std::string& path : {pipe, std::string("/dev/zero")}) {
            const std::string what = std::string(extension) + " " + path;
            bool opened = true;
            VykFinishesWithin(std::chrono::seconds(30), what.c_str(),
                              [&] { opened = importer->Initialize(path.c_str(), index); });
            EXPECT_FALSE(opened) << what;
            EXPECT_EQ(importer->GetStatus().GetCode(), 1) << what;
        }
    }
    importer->Destroy();
    manager->Destroy();
}
