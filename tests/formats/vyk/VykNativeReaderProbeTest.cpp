// The VYK reader entry on real files: the 5.x, 6.x and 7.x readers probe a
// file by its version, and the readers of the older layouts open, tell the
// version and close, but do not read yet.
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/VykNativeReaderPicker.h"
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykBinaryFileDecoder.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_native_reader_probe_test {

using namespace vyk_binary_file_decoder;

// A one-section binary file of the version; versions no writer writes are
// patched into a 7700 file's header and header extension.
std::string FileOfVersion(uint32_t version)
{
    // Versions 8000 and 9000 are never handed to the writer. Their bytes start as a 7700 file and
    // get the number patched in at both places that store it.
    const bool written = version != 8000 && version != 9000;
    Bytes bytes = WriteSections(written ? static_cast<int32_t>(version) : 7700, {"content"});
    if (!written) {
        // The header keeps the version in four bytes from offset 23, low byte first, so 8000
        // (0x1F40) becomes 40 1F 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[23 + i] = static_cast<uint8_t>(version >> (8 * i));
        // Offset 27 is the first byte after the version, where the top-level records start. The
        // second child of the first record is the stored version, and its name is checked because
        // it is found by position alone.
        const Level top = DecodeLevel(bytes, 27, 8);
        const Level fields = DecodeLevel(bytes, top.records.at(0).children, 8);
        const Record& stored = fields.records.at(1);
        EXPECT_EQ(stored.name, "VYKVersion");
        // The byte at stored.values stays as it is. The four bytes after it take the version in
        // the same low-byte-first order as the header.
        for (int i = 0; i < 4; ++i)
            bytes[stored.values + 1 + i] = static_cast<uint8_t>(version >> (8 * i));
    }
    return std::string(bytes.begin(), bytes.end());
}

class NativeReaderProbe : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        // The manager comes first because the settings and the importer are both created on it.
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        mImporter = VykImporter::Create(mManager, "");
    }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykImporter* mImporter = nullptr;
};

TEST_F(NativeReaderProbe, PicksTheReaderOfTheFilesMajorVersion)
{
    const struct {
        uint32_t version;
        int generation; // 0: none, with code 6
    } cases[] = {{5800, 5}, {6100, 6}, {7400, 7}, {7700, 7}, {8000, 0}, {9000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string path = MakeFile("scene.vyk", FileOfVersion(c.version));
        // Initialize has to succeed exactly for the versions that have a generation, so 8000 and
        // 9000 must already be refused here.
        EXPECT_EQ(mImporter->Initialize(path.c_str(), -1, mSettings), c.generation != 0);
        if (c.generation == 0) {
            EXPECT_EQ(mImporter->GetStatus().GetCode(), VykStatus::UnsupportedFileVersion);
            continue;
        }
        int major = 0;
        int minor = 0;
        int revision = 0;
        mImporter->GetFileVersion(major, minor, revision);
        // Puts the three parts together again: 5800 comes back as 5, 8 and 0, and 5000 + 800 + 0
        // gives the case's version.
        EXPECT_EQ(major * 1000 + minor * 100 + revision, static_cast<int>(c.version));
        VykFileReader* reader = VykCreateNativeReader(mManager, mImporter, 0, 0);
        ASSERT_NE(reader, nullptr);
        // The three casts together demand exactly one match. For 6100 only the cast to
        // VykNativeReader6 may succeed, so a reader class derived from another generation's reader
        // would fail here.
        EXPECT_EQ(dynamic_cast<VykNativeReader5*>(reader) != nullptr, c.generation == 5);
        EXPECT_EQ(dynamic_cast<VykNativeReader6*>(reader) != nullptr, c.generation == 6);
        EXPECT_EQ(dynamic_cast<VykNativeReader7*>(reader) != nullptr, c.generation == 7);
        delete reader;
    }
}

TEST_F(NativeReaderProbe, OlderLayoutsOpenButTheirReadFailsWithAStatus)
{
    // VYK 6 files are read since their reader came; VYK 5 ones not yet.
    for (const uint32_t version : {5800u}) {
        SCOPED_TRACE(version);
        const std::string path = MakeFile("old.vyk", FileOfVersion(version));
        // Opening has to work first, so that the failure checked below comes from Import and not
        // from the probe.
        ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mSettings));
        VykScene* scene = VykScene::Create(mManager, "target");
        EXPECT_FALSE(mImporter->Import(scene, false));
        EXPECT_NE(mImporter->GetStatus().GetCode(), 0);
    }
}

TEST_F(NativeReaderProbe, OlderReadersTellTheVersionAndCloseOnce)
{
    const std::string path = MakeFile("old.vyk", FileOfVersion(6100));
    VykStatus status;
    // Both readers get the same 6100 file. The VYK 5 reader must also answer 6, 1, 0, which shows
    // that the version is taken from the file and not from the reader's class.
    for (VykFileReader* reader : {static_cast<VykFileReader*>(new VykNativeReader5(mManager, nullptr, 0, &status)),
                                  static_cast<VykFileReader*>(new VykNativeReader6(mManager, nullptr, 0, &status))}) {
        EXPECT_FALSE(reader->IsFileOpen());
        ASSERT_TRUE(reader->FileOpen(path.c_str()));
        EXPECT_TRUE(reader->IsFileOpen());
        int major = 0;
        int minor = 0;
        int revision = 0;
        EXPECT_TRUE(reader->GetVersion(major, minor, revision));
        EXPECT_EQ(major, 6);
        EXPECT_EQ(minor, 1);
        EXPECT_EQ(revision, 0);
        EXPECT_TRUE(reader->FileClose());
        EXPECT_FALSE(reader->IsFileOpen());
        // Both readers report into this one status. Clearing it makes sure that the code and text
        // checked next come from the second FileClose.
        status.Clear();
        EXPECT_FALSE(reader->FileClose());
        EXPECT_EQ(status.GetCode(), VykStatus::UnknownError);
        EXPECT_STREQ(status.GetErrorString(), "File not opened");
        delete reader;
    }
}

// Counts the previews the reader would read at open.
class CountingReader6 : public VykNativeReader6
{
public:
    using VykNativeReader6::VykNativeReader6;
    int previews = 0;

protected:
    // Stands in for the real reading and does not call the base, so the count tells whether
    // FileOpen got as far as the previews.
    void ReadPreviews() override { ++previews; }
};

TEST_F(NativeReaderProbe, TheSixProbeReadsNoPreviewOfAnotherVersionsFile)
{
    // On a 6100 file flag 1 or flag 2 alone leads to one reading and 0 to none. The other versions
    // pass 3, which sets both bits, and still expect none, so the file's version overrules the
    // flags.
    const struct {
        uint32_t version;
        int flags;
        int previews;
    } cases[] = {{6100, 2, 1}, {6100, 1, 1}, {6100, 0, 0}, {7700, 3, 0}, {5800, 3, 0}, {7400, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string path = MakeFile("preview.vyk", FileOfVersion(c.version));
        VykStatus status;
        // A new reader per case starts the count at 0. The status is declared before it and so
        // outlives the reader that holds its address.
        CountingReader6 reader(mManager, nullptr, 0, &status);
        // The result is left unchecked because only the count matters here, whether or not the
        // reader accepts the file.
        reader.FileOpen(path.c_str(), c.flags);
        EXPECT_EQ(reader.previews, c.previews) << c.flags;
    }
}

} // namespace vyk_native_reader_probe_test
