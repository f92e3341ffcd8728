// Every reader and writer of the registry, asked for a file it cannot open,
// fails with the one open-failure code and a text that names the file and
// the system's cause: a reader given a missing file, a writer given a file in
// a folder that is missing and cannot be made (a file stands in its path).
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykScene.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

class PluginOpenFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.IsValid());
        mManager = VykManager::Create();
        mRegistry = mManager->GetIOPluginRegistry();
    }
    void TearDown() override { mManager->Destroy(); }

    VykTestTempFolder mFolder{"vykopenfail"};
    VykManager* mManager = nullptr;
    const VykFormatRegistry* mRegistry = nullptr;
};

TEST_F(PluginOpenFailure, EveryReaderRefusesAMissingFileWithTheOneCodeNamingTheFile)
{
    VykImporter* importer = VykImporter::Create(mManager, "importer");
    ASSERT_GT(mRegistry->GetReaderFormatCount(), 0);
    for (int index = 0; index < mRegistry->GetReaderFormatCount(); ++index) {
        const std::string extension = mRegistry->GetReaderFormatExtension(index);
        const std::string missing = mFolder.PathOf("missing." + extension);
        SCOPED_TRACE(std::string(mRegistry->GetReaderFormatDescription(index)) + " " + missing);
        std::unique_ptr<VykFileReader> reader(mRegistry->CreateReader(mManager, importer, index));
        ASSERT_NE(reader, nullptr);
        ASSERT_NE(reader->GetStatus(), nullptr);
        reader->GetStatus()->Clear();
        EXPECT_FALSE(reader->FileOpen(missing.c_str()));
        EXPECT_EQ(reader->GetStatus()->GetCode(), kVykOpenFailedCode);
        EXPECT_EQ(std::string(reader->GetStatus()->GetErrorString()),
                  "File not opened: " + missing + ": No such file or directory");
    }
    importer->Destroy();
}

TEST_F(PluginOpenFailure, EveryWriterRefusesAFolderThatCannotBeMadeWithTheOneCodeNamingTheFile)
{
    // A file where the target's folder should be: the folder is missing, and
    // no writer can make it.
    const std::string blocker = mFolder.PathOf("blocker");
    std::ofstream(blocker) << "a file, not a folder";
    VykExporter* exporter = VykExporter::Create(mManager, "exporter");
    VykScene* scene = VykScene::Create(mManager, "scene");
    ASSERT_GT(mRegistry->GetWriterFormatCount(), 0);
    for (int index = 0; index < mRegistry->GetWriterFormatCount(); ++index) {
        const std::string extension = mRegistry->GetWriterFormatExtension(index);
        const std::string target = blocker + "/missing/out." + extension;
        SCOPED_TRACE(std::string(mRegistry->GetWriterFormatDescription(index)) + " " + target);
        std::unique_ptr<VykFileWriter> writer(mRegistry->CreateWriter(mManager, exporter, index));
        ASSERT_NE(writer, nullptr);
        ASSERT_NE(writer->GetStatus(), nullptr);
        writer->GetStatus()->Clear();
        // A writer that opens its file only when it writes fails there.
        const bool created = writer->FileCreate(target.c_str());
        if (created) {
            EXPECT_FALSE(writer->Write(scene));
        }
        EXPECT_EQ(writer->GetStatus()->GetCode(), kVykOpenFailedCode);
        EXPECT_EQ(std::string(writer->GetStatus()->GetErrorString()),
                  "File not created: " + target + ": Not a directory");
    }
    scene->Destroy();
    exporter->Destroy();
}

} // namespace
