/*
 * Checks the registry rows of the VYK formats, the mapping from sub-formats to writer file types,
 * and the choice of a reader by a file's version. For the last, template probe readers stand in
 * for the real ones: they read the version as plain text and log each build and open through
 * gProbes. The fixture registers a factory over its own probe table, so a call to the importer's
 * Initialize runs the real selection code on these probes. The tests then compare the log, the
 * result and the status. The log grows over a whole test, so tests with several cases clear it
 * before each one whose calls they compare.
 */
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/formats/vyk/VykNativeFormat.h"
#include "vyksdk/formats/vyk/VykNativeReaderPicker.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"

#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykNativeVersions.h"
#include "vyksdk/foundation/VykFile.h"

#include "tests/support/VykFakeFormats.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vyk_builtin_formats_test {

// Probe readers of the three VYK generations over files that hold their
// version as text. Each logs its opens, and which generation was built.
struct ProbeLog
{
    std::vector<std::string> calls;
    bool refuseAboveSeven = false;  // the 7.x reader refuses major 8 at the open
    bool sixRefusesNewer = false;   // the 6.x reader fails the open of newer files with an error
};
// A global, because the build functions in the probe table are plain function pointers with no
// room for a context. The probes use it unchecked, so they may run only between the fixture's
// SetUp and TearDown.
ProbeLog* gProbes = nullptr;

// The generation is a template argument, so each one has its own build function to put into the
// table while the code is shared.
template <int Generation>
class ProbeReader : public VykFileReader
{
public:
    using VykFileReader::VykFileReader;
    // The call is logged first, so refused opens show up too. The version is stored before the
    // refusals are decided, which lets GetVersion still answer after an open that returned false.
    bool FileOpen(const char* name) override
    {
        gProbes->calls.push_back("open " + std::to_string(Generation));
        mVersion = std::atoi(VykTestTempFolder::ReadFile(name).c_str());
        // atoi gives 0 for text that doesn't start with a number, so 0 doubles as "not a VYK file"
        // here and as "nothing open" in the methods below.
        if (mVersion == 0) {
            mStatus->SetCodeMessage(7, "Not a VYK file");
            return false;
        }
        if (Generation == 7 && gProbes->refuseAboveSeven && mVersion / 1000 > 7) {
            mStatus->SetCodeMessage(6, "Refused");
            return false;
        }
        if (Generation == 6 && gProbes->sixRefusesNewer && mVersion / 1000 > 6) {
            mStatus->SetCodeMessage(7, "Too new for 6");
            return false;
        }
        return true;
    }
    using VykFileReader::FileOpen;
    // Splits the number into thousands, hundreds and the rest: 6100 is 6.1.0 and 5800 is 5.8.0.
    bool GetVersion(int& major, int& minor, int& revision) override
    {
        major = mVersion / 1000;
        minor = mVersion % 1000 / 100;
        revision = mVersion % 100;
        return mVersion != 0;
    }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return mVersion != 0; }
    bool GetReadOptions(bool) override { return true; }
    bool Read(VykDocument*) override { return true; }
    int GetGeneration() const { return Generation; }

private:
    int mVersion = 0;
};

// The signature is the one the probe table asks for. The reader is created with new and its owner
// has to delete it, as the tests calling the factory directly do.
template <int Generation>
VykFileReader* BuildProbe(VykManager* manager, VykImporter*, int readerId, VykStatus* status)
{
    gProbes->calls.push_back("build " + std::to_string(Generation));
    return new ProbeReader<Generation>(manager, readerId, status);
}

// Each row has a build function and the lowest and highest major version it takes: 3 and 5 go to
// the first row, 8 to the last, and 9 to none. The order of the rows is also the order of probing.
const VykNativeReaderProbe kProbes[] = {
    {&BuildProbe<5>, -1000, 5},
    {&BuildProbe<6>, 6, 6},
    {&BuildProbe<7>, 7, 8},
};

VykFileReader* CreateProbingReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateNativeReaderWith(kProbes, manager, importer, readerId);
}

// Records the file type each VYK writer would be built with.
std::vector<int> gFileTypes;
// Notes the file type and returns a fake writer, so the mapping can be checked without writing a
// file.
VykFileWriter* BuildWriter(VykManager* manager, VykExporter*, int fileType, int writerId, VykStatus* status)
{
    gFileTypes.push_back(fileType);
    return new vyk_fake_formats::FakeWriter(manager, writerId, status);
}

class NativeReaderFactory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gProbes = &mLog;
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mImporter = VykImporter::Create(mManager, "importer");
        int first = -1;
        int count = 0;
        mManager->GetIOPluginRegistry()->RegisterReader(&CreateProbingReader, &VykNativeReaderInfo, first, count,
                                                        nullptr, true);
        // Index 0 is where a fresh registry has its built-in VYK reader, and the probing factory
        // has to be found there instead. An ASSERT, as the tests say nothing about the selection
        // otherwise.
        ASSERT_EQ(first, 0);
    }
    void TearDown() override
    {
        // The manager goes first and the pointer last, so a probe still alive during Destroy can
        // reach the log.
        mManager->Destroy();
        gProbes = nullptr;
    }

    ProbeLog mLog;
    VykTestTempFolder mTemp;
    VykManager* mManager = nullptr;
    VykImporter* mImporter = nullptr;
};

} // namespace vyk_builtin_formats_test

namespace bft = vyk_builtin_formats_test;
using bft::NativeReaderFactory;

TEST(BuiltInFormats, AFreshRegistryHoldsTheVykRowsWithTheirTexts)
{
    VykFormatRegistry registry;
    ASSERT_GE(registry.GetReaderFormatCount(), 1);
    EXPECT_STREQ(registry.GetReaderFormatExtension(0), "vyk");
    EXPECT_STREQ(registry.GetReaderFormatDescription(0), "VYK (*.vyk)");
    EXPECT_TRUE(registry.IsNativeReader(0));
    EXPECT_TRUE(registry.IsBuiltInReader(0));
    EXPECT_EQ(registry.GetNativeReaderFormat(), 0);
    EXPECT_EQ(registry.GetNativeWriterFormat(), 0);

    const char* const descriptions[] = {"VYK binary (*.vyk)",     "VYK ascii (*.vyk)",     "VYK encrypted (*.vyk)",
                                        "VYK 6.0 binary (*.vyk)", "VYK 6.0 ascii (*.vyk)", "VYK 6.0 encrypted (*.vyk)"};
    ASSERT_GE(registry.GetWriterFormatCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(registry.GetWriterFormatExtension(i), "vyk") << i;
        EXPECT_STREQ(registry.GetWriterFormatDescription(i), descriptions[i]) << i;
        EXPECT_TRUE(registry.IsNativeWriter(i)) << i;
        EXPECT_TRUE(registry.IsBuiltInWriter(i)) << i;
        // Compares the addresses of the tables and not their texts: rows 0 to 2 must hand out the
        // version 7 list itself, rows 3 to 5 the version 6 one.
        EXPECT_EQ(registry.GetWritableVersions(i), i < 3 ? kVykNative7Versions : kVykNative6Versions) << i;
    }
    EXPECT_STREQ(registry.GetWritableVersions(0)[0], "VYK202000");
    EXPECT_STREQ(registry.GetWritableVersions(5)[2], "VYK200611");
    int index = -1;
    // Six rows share the extension. The first of them wins, and the capitals in the name don't
    // matter.
    EXPECT_TRUE(registry.DetectWriterFileFormat("scene.VYK", index));
    EXPECT_EQ(index, 0);
}

TEST(BuiltInFormats, TheWriterInfoAnswersVersionRequestsForThreeSubFormatsOnly)
{
    struct Case {
        VykFormatInfoFunc info;
        int request;
        const char* const* list;
    };
    const Case cases[] = {
        {&VykNativeWriter7Info, eVersions, kVykNative7Versions},
        {&VykNativeWriter7Info, eUILabels, kVykNative7UILabels},
        {&VykNativeWriter7Info, eCompatibilityTexts, kVykNative7CompatibilityTexts},
        {&VykNativeWriter6Info, eVersions, kVykNative6Versions},
        {&VykNativeWriter6Info, eUILabels, kVykNative6UILabels},
        {&VykNativeWriter6Info, eCompatibilityTexts, kVykNative6CompatibilityTexts},
    };
    for (const Case& c : cases) {
        // Runs from one below to one above the valid sub-formats 0 to 2, so both ends of the range
        // are tested.
        for (int subFormat = -1; subFormat <= 3; ++subFormat) {
            const bool answered = subFormat >= 0 && subFormat <= 2;
            EXPECT_EQ(c.info(c.request, subFormat), answered ? c.list : nullptr) << c.request << " " << subFormat;
        }
    }
    EXPECT_EQ(VykNativeReaderInfo(eVersions, 0), nullptr);
    EXPECT_EQ(*static_cast<unsigned char*>(VykNativeReaderInfo(eNativeFlag, 0)), 1);
    // The native flag is answered even for sub-format 4, for which the version lists would give
    // null.
    EXPECT_EQ(*static_cast<unsigned char*>(VykNativeWriter6Info(eNativeFlag, 4)), 1);
    EXPECT_EQ(VykNativeWriter7Info(99, 0), nullptr);
}

TEST(BuiltInFormats, SubFormatsMapToFileTypes)
{
    VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
    vyk_fake_formats::Script script;
    vyk_fake_formats::gScript = &script;
    // Registry entries 0 to 5 are sub-formats 0, 1, 2 of the VYK 7 and of the VYK 6 writer.
    struct Case {
        int subFormat;
        int fileType;  // -1: nothing built
    };
    // The sub-formats are listed as binary, ascii, encrypted, but the file types count ascii as 0
    // and binary as 1. The first two are therefore crossed over, and 2 stays 2.
    const Case cases[] = {{0, 1}, {1, 0}, {2, 2}, {3, -1}, {-1, -1}};
    for (const Case& c : cases) {
        bft::gFileTypes.clear();
        VykFileWriter* writer = VykCreateNativeWriterWith(&bft::BuildWriter, manager, nullptr, c.subFormat, 4);
        EXPECT_EQ(writer != nullptr, c.fileType >= 0) << c.subFormat;
        EXPECT_EQ(bft::gFileTypes, c.fileType < 0 ? std::vector<int>{} : std::vector<int>{c.fileType});
        EXPECT_EQ(VykNativeFileTypeOfSubFormat(c.subFormat), c.fileType);
        delete writer;
    }
    // Entries 0 to 2 build the VYK 7 writer in its three file types, entries
    // 3 to 5 the VYK 6 writer in the same three.
    for (int i = 0; i < 6; ++i) {
        VykFileWriter* writer = manager->GetIOPluginRegistry()->CreateWriter(manager, nullptr, i);
        auto* writer7 = dynamic_cast<VykNativeWriter7*>(writer);
        auto* writer6 = dynamic_cast<VykNativeWriter6*>(writer);
        EXPECT_EQ(writer7 != nullptr, i < 3) << i;
        EXPECT_EQ(writer6 != nullptr, i >= 3) << i;
        if (writer7) {
            // For the VYK 6 rows the sub-format starts again at 0, hence the i - 3 in the branch
            // below: entry 4 is sub-format 1 and has file type 0.
            EXPECT_EQ(writer7->GetFileType(), VykNativeFileTypeOfSubFormat(i));
        }
        if (writer6) {
            EXPECT_EQ(writer6->GetFileType(), VykNativeFileTypeOfSubFormat(i - 3));
        }
        delete writer;
    }
    manager->Destroy();
    // The script is a local variable, so the global pointer to it has to be reset before the test
    // returns.
    vyk_fake_formats::gScript = nullptr;
}

TEST_F(NativeReaderFactory, ChoosesTheReaderByTheMajorVersion)
{
    struct Case {
        const char* text;
        int generation;  // 0: no reader
        std::vector<std::string> probes;
    };
    // The newest reader opens the file first and tells its version; the
    // reader of that version keeps the file open for the importer, which does
    // not open it again. Only a file that no reader opens is probed in order.
    const Case cases[] = {
        {"3000", 5, {"build 7", "open 7", "build 5", "open 5"}},
        {"5800", 5, {"build 7", "open 7", "build 5", "open 5"}},
        {"6100", 6, {"build 7", "open 7", "build 6", "open 6"}},
        {"7700", 7, {"build 7", "open 7"}},
        {"8000", 7, {"build 7", "open 7"}},
        {"9000", 0, {"build 7", "open 7"}},
        {"not a version", 0,
         {"build 7", "open 7", "build 5", "open 5", "build 6", "open 6", "build 7", "open 7"}},
    };
    for (const Case& c : cases) {
        mLog.calls.clear();
        const std::string path = mTemp.WriteFile("scene.vyk", c.text);
        // The 8000 case is the exception: the newest probe takes the file, but Initialize still
        // fails because the product does not support that major version. For 9000 no row fits, and
        // as the version is known by then, the other probes are not tried.
        EXPECT_EQ(mImporter->Initialize(path.c_str()), c.generation == 7 && c.text[0] == '8' ? false
                                                                                         : c.generation != 0)
            << c.text;
        EXPECT_EQ(mLog.calls, c.probes) << c.text;
    }
}

TEST_F(NativeReaderFactory, AFileTheNewestReaderRefusesIsProbedInOrder)
{
    // The 7.x reader refuses major 8 although its range holds it: the probes
    // then run in order and the version is reported.
    mLog.refuseAboveSeven = true;
    const std::string path = mTemp.WriteFile("scene.vyk", "8000");
    EXPECT_FALSE(mImporter->Initialize(path.c_str()));
    // The first pair is the newest reader's refusal, the other three the probing in table order.
    // Generations 5 and 6 do open the file, but 8 is outside their ranges.
    EXPECT_EQ(mLog.calls, (std::vector<std::string>{"build 7", "open 7", "build 5", "open 5", "build 6", "open 6",
                                                    "build 7", "open 7"}));
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 6);
}

TEST_F(NativeReaderFactory, AVersionAboveSevenFailsWithCodeSixWhoeverRefusesIt)
{
    struct Case {
        const char* text;
        bool refuseAboveSeven;
        int major;
    };
    // Covers both ways to fail for both versions: the probe opens the file and the version is
    // turned down afterwards, or the probe refuses it itself. Code and message must not show which
    // of them happened.
    const Case cases[] = {{"8000", false, 8}, {"8000", true, 8}, {"9000", false, 9}, {"9000", true, 9}};
    for (const Case& c : cases) {
        mLog.refuseAboveSeven = c.refuseAboveSeven;
        const std::string path = mTemp.WriteFile("scene.vyk", c.text);
        EXPECT_FALSE(mImporter->Initialize(path.c_str())) << c.text;
        EXPECT_EQ(mImporter->GetStatus().GetCode(), 6) << c.text;
        EXPECT_EQ(std::string(mImporter->GetStatus().GetErrorString()),
                  "VYK File version " + std::to_string(c.major) + " is not supported in this product: " + path)
            << c.text << " " << c.refuseAboveSeven;
    }
    // A file no probe can open at all is of an unexpected type.
    const std::string path = mTemp.WriteFile("scene.vyk", "garbage");
    EXPECT_FALSE(mImporter->Initialize(path.c_str()));
    EXPECT_EQ(std::string(mImporter->GetStatus().GetErrorString()),
              "Unexpected file type: " + path + ": it is not a readable VYK (*.vyk) file, or it is damaged");
}

TEST_F(NativeReaderFactory, AProbeThatDoesNotFitLeavesNoErrorOnceALaterOneFits)
{
    mLog.sixRefusesNewer = true;
    const std::string path = mTemp.WriteFile("scene.vyk", "7700");
    ASSERT_TRUE(mImporter->Initialize(path.c_str()));
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 0);
    // The chosen reader's status keeps its history.
    EXPECT_TRUE(mImporter->GetStatus().KeepHistory(false));
}

TEST_F(NativeReaderFactory, AnImporterWithoutInputGetsTheNewestReaderUnprobed)
{
    VykFileReader* reader = VykCreateNativeReaderWith(bft::kProbes, mManager, mImporter, 0);
    ASSERT_NE(reader, nullptr);
    // The log has a build but no open: with no file there is nothing to tell a version from, so
    // the newest row is taken as it is.
    EXPECT_EQ(mLog.calls, std::vector<std::string>{"build 7"});
    EXPECT_EQ(static_cast<bft::ProbeReader<7>*>(reader)->GetGeneration(), 7);
    delete reader;
    mLog.calls.clear();
    reader = VykCreateNativeReaderWith(bft::kProbes, mManager, nullptr, 0);
    EXPECT_NE(reader, nullptr);
    delete reader;
    // Without input the built-in table's newest reader is the VYK 7 reader.
    reader = VykCreateNativeReader(mManager, mImporter, 0, 0);
    EXPECT_NE(dynamic_cast<VykNativeReader7*>(reader), nullptr);
    delete reader;
}

TEST_F(NativeReaderFactory, AFileObjectIsProbedThroughItsPathAndHandedOverOnce)
{
    const std::string path = mTemp.WriteFile("scene.vyk", "6100");
    auto* file = new VykFile();
    ASSERT_TRUE(file->Open(path.c_str(), VykFile::kModeRead, true));
    ASSERT_TRUE(mImporter->Initialize(file));
    // With a file object the rows are tried in order and the newest is not asked first. Generation
    // 6 fits 6100, so 7 is not built at all. The last pair is the chosen reader, built anew and
    // opened.
    EXPECT_EQ(mLog.calls, (std::vector<std::string>{"build 5", "open 5", "build 6", "open 6", "build 6", "open 6"}));
    EXPECT_EQ(mImporter->GetFileObject(), nullptr);
}
