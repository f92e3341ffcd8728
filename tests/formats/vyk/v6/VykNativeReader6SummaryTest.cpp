/*
 * Checks what VykNativeReader6 reports about a version 6 file before a scene is read: import
 * options, takes, scene information and statistics. Tests write a small file into the temp folder,
 * open it with a reader, and look at what GetReadOptions leaves in the shared mSettings and in the
 * reader. One test supplies a summary section, one leaves it out so that the main section has to
 * be parsed, and one runs through other file versions. FileOpen has to come before GetReadOptions,
 * and the getters are read after it.
 */
#include "tests/formats/vyk/v6/VykNativeReader6CraftedFile.h"

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykStatistics.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace vyk6_summary_test {

using vyk6_test::CraftedFile6;

// Option puts this path in front of a short name, so Option("Template") gives
// "Import|AdvOptGrp|FileFormat|Vyk|Template".
constexpr const char* kPrefix = "Import|AdvOptGrp|FileFormat|Vyk|";

// gtest builds a new fixture for each TEST_F, so options set by one test do not reach another.
// Cases looped inside one test do share mSettings.
class NativeReader6Summary : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, and the manager must exist before the settings and the
        // importer that are created from it.
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        mImporter = VykImporter::Create(mManager, "");
        mImporter->SetSettings(mSettings, false);
    }
    void TearDown() override
    {
        // The importer goes while its manager still exists. Readers are locals of the test bodies,
        // so their destructors have already run here.
        mImporter->Destroy();
        mManager->Destroy();
    }

    std::string Option(const char* name) const { return std::string(kPrefix) + name; }
    // The fallbacks -99 here and "?" in Text are values no test expects, so an option that was
    // never set shows up as a failure.
    int Int(const char* name) const { return mSettings->GetInt(Option(name).c_str(), -99); }
    bool Bool(const char* name) const { return mSettings->GetBool(Option(name).c_str(), false); }
    std::string Text(const char* name) const { return mSettings->GetString(Option(name).c_str(), "?").Buffer(); }

    // Writes one "Take" field with its name and block. A null fileName leaves the "FileName" field
    // out altogether, which describes a take without a file of its own. The time span always runs
    // from 0 to 1000, the stop value the first test reads back.
    static void Take(VykFieldIO& io, const char* name, const char* fileName, const char* comments)
    {
        io.BeginWriteField("Take");
        io.WriteString(name);
        io.BeginWriteBlock();
        if (fileName)
            io.WriteStringField("FileName", fileName);
        io.WriteStringField("Comments", comments);
        io.WriteTimeSpanField("LocalTime", VykTimeSpan(VykTime(0), VykTime(1000)));
        io.EndWriteBlockAndField();
    }

    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykImporter* mImporter = nullptr;
};

TEST_F(NativeReader6Summary, TheSummarySetsTheOptionsTakesSceneInformationAndStatistics)
{
    CraftedFile6 file;
    file.types = {"Model"};
    file.summary = [](VykFieldIO& io) {
        io.WriteIntField("Version", 101);
        io.WriteIntField("Template", 1);
        io.WriteIntField("PasswordProtection", 0);
        io.BeginWriteField("ContentCount");
        io.BeginWriteBlock();
        io.WriteStringField("Version", "100");
        const char* names[] = {"Model", "Device", "Character", "Actor", "Constraint", "Media"};
        // Gives each count its own value, Model 3, Device 4, up to Media 8, so a swapped pair of
        // counts would be noticed.
        for (int i = 0; i < 6; ++i)
            io.WriteIntField(names[i], i + 3);
        io.EndWriteBlockAndField();
        io.BeginWriteField("SceneInfo");
        io.WriteString("SceneInfo::GlobalInfo");
        io.BeginWriteBlock();
        io.WriteStringField("Type", "UserData");
        io.WriteIntField("Version", 100);
        io.BeginWriteField("MetaData");
        io.BeginWriteBlock();
        io.WriteStringField("Title", "A title");
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
        io.BeginWriteField("Takes");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 101);
        io.WriteStringField("Current", "Missing");
        Take(io, "Walk", nullptr, "walking");
        Take(io, "Run", nullptr, "");
        io.EndWriteBlockAndField();
    };
    const std::string path = PathOf("summary.vyk");
    file.Write(path);

    VykStatus status;
    // The reader is given the address of status, so status is declared first and outlives it.
    VykNativeReader6 reader(mManager, mImporter, 0, &status);
    ASSERT_TRUE(reader.FileOpen(path.c_str(), 2));
    // False asks for no parsing of the main section; the call still succeeds because the summary
    // holds what the options need.
    EXPECT_TRUE(reader.GetReadOptions(false));
    EXPECT_TRUE(Bool("Template"));
    EXPECT_FALSE(Bool("Password_Enable"));
    EXPECT_EQ(Int("Model_Count"), 3);
    EXPECT_EQ(Int("Media_Count"), 8);
    EXPECT_EQ(Text("Current_Take_Name"), "Walk") << "a current take no take holds gives way to the first";
    VykArray<VykTakeInfo*>* takes = reader.GetTakeInfo();
    ASSERT_EQ(takes->GetCount(), 2);
    EXPECT_STREQ((*takes)[0]->description.Buffer(), "walking");
    EXPECT_EQ((*takes)[0]->localTimeSpan.GetStop().Get(), 1000);
    ASSERT_NE(reader.GetSceneInfo(), nullptr);
    EXPECT_STREQ(reader.GetSceneInfo()->mTitle.Buffer(), "A title");

    VykCollectingStatistics statistics;
    // The summary's count of 3 for "Model" shows in Model_Count above, yet the statistics say
    // Model=1, the one object type listed in file.types.
    ASSERT_TRUE(reader.GetStatistics(&statistics));
    // "Model" comes from the definitions; the summary adds the other counts.
    std::string items;
    for (int i = 0; i < statistics.GetNbItems(); ++i) {
        VykString name;
        int32_t count = 0;
        statistics.GetItemPair(i, name, count);
        items += std::string(name.Buffer()) + "=" + std::to_string(count) + " ";
    }
    EXPECT_EQ(items, "Model=1 Device=4 Character=5 Actor=6 Constraint=7 Media=8 ");
}

TEST_F(NativeReader6Summary, WithoutSummaryTheScanReadsTheOptionsAndTheFileStaysUnwritten)
{
    CraftedFile6 file;
    file.types = {"Model"};
    file.after = [](VykFieldIO& io) {
        // A model whose name after "Model::" is "~vykexport~" marks the file as a template. This
        // lets the scan set "Template" to true without a summary, and the record also accounts for
        // the Model_Count of 1.
        io.BeginWriteField("Model");
        io.WriteString("Model::~vykexport~");
        io.EndWriteField();
        io.BeginWriteField("Takes");
        io.BeginWriteBlock();
        // Names the last of the four takes, so a reader that simply fell back to the first take
        // would give "Near" and fail.
        io.WriteStringField("Current", "Far");
        // Only this path is a bare file name. The others lead to a parent folder, an absolute path
        // and a subfolder, and their takes must keep the comments written here.
        Take(io, "Near", "near.tak", "from the file");
        Take(io, "Up", "../up.tak", "kept");
        Take(io, "Abs", "/tmp/abs.tak", "kept too");
        Take(io, "Far", "sub/far.tak", "also kept");
        io.EndWriteBlockAndField();
    };
    const std::string path = PathOf("plain.vyk");
    file.Write(path);
    // A take file beside the file is read; the others are never opened.
    CraftedFile6 takeFile;
    takeFile.after = [](VykFieldIO& io) { io.WriteStringField("Comments", "from the take file"); };
    takeFile.Write(PathOf("near.tmp"));
    // The take file gets the name held by the "Near" take only now, after it was written under
    // another one.
    ASSERT_EQ(std::rename(PathOf("near.tmp").c_str(), PathOf("near.tak").c_str()), 0);
    // Takes away write permission and keeps a copy of the bytes, so the test can tell that
    // opening, scanning and closing leave the file alone.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string before = ReadAll(path);

    VykStatus status;
    VykNativeReader6 reader(mManager, mImporter, 0, &status);
    ASSERT_TRUE(reader.FileOpen(path.c_str(), 0));
    EXPECT_FALSE(reader.GetReadOptions(false)) << "no summary and no parsing asked";
    EXPECT_TRUE(reader.GetReadOptions(true));
    EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();
    EXPECT_TRUE(Bool("Template"));
    EXPECT_EQ(Int("Model_Count"), 1);
    EXPECT_EQ(Text("Current_Take_Name"), "Far");
    VykArray<VykTakeInfo*>* takes = reader.GetTakeInfo();
    ASSERT_EQ(takes->GetCount(), 4);
    EXPECT_STREQ((*takes)[0]->description.Buffer(), "from the take file");
    EXPECT_STREQ((*takes)[1]->description.Buffer(), "kept");
    EXPECT_STREQ((*takes)[2]->description.Buffer(), "kept too");
    EXPECT_STREQ((*takes)[3]->description.Buffer(), "also kept");
    // With the file still open, appending a summary must be refused; the byte comparison after
    // FileClose confirms that nothing was added.
    EXPECT_FALSE(reader.AppendSummary());
    EXPECT_TRUE(reader.FileClose());
    EXPECT_EQ(ReadAll(path), before) << "reading never writes the file";
    chmod(path.c_str(), 0644);
}

TEST_F(NativeReader6Summary, FilesOfOtherVersionsChangeNoOption)
{
    // Version 7700 does not open but leaves the status at 0, whereas 8000 also sets an error code.
    // Callers therefore cannot take a zero status as proof that FileOpen succeeded.
    const struct
    {
        int version;
        bool opens;
        int code;
    } cases[] = {{5800, true, 0}, {7700, false, 0}, {8000, false, VykStatus::UnsupportedFileVersion},
                 {6100, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        VykStatus writeStatus;
        // 8000 is a 6100 file whose header number is patched afterwards.
        const int written = c.version == 8000 ? 6100 : c.version;
        // Of these cases only 7700 passes true here and turns on version 7 mode below; 5800, 6100
        // and the file patched to 8000 use the older form.
        VykFieldIO io(written >= 7500, &writeStatus);
        io.SetVersion7Mode(written >= 7000);
        VykHeaderInfo info;
        info.fileVersion = written;
        const std::string path = PathOf("v" + std::to_string(c.version) + ".vyk");
        ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, written, true, false));
        ASSERT_TRUE(io.WriteHeader(&info));
        io.BeginWriteField("Takes");
        io.BeginWriteBlock();
        io.WriteStringField("Current", "T");
        io.EndWriteBlockAndField();
        io.CloseSection();
        io.Close();
        if (c.version == 8000) {
            std::string bytes = ReadAll(path);
            // Stores the version at offsets 23 to 26, lowest byte first: 8000 is 0x1F40, so the
            // bytes become 40 1F 00 00.
            for (int i = 0; i < 4; ++i)
                bytes[23 + i] = static_cast<char>((c.version >> (8 * i)) & 0xff);
            MakeFile("v8000.vyk", bytes);
        }

        // Sets known values again for each case, because mSettings lives through the whole loop
        // and an earlier case could have changed them.
        mSettings->SetInt(Option("Model_Count").c_str(), 77);
        mSettings->SetString(Option("Current_Take_Name").c_str(), "untouched");
        VykStatus status;
        VykNativeReader6 reader(mManager, mImporter, 0, &status);
        EXPECT_EQ(reader.FileOpen(path.c_str(), 3), c.opens);
        EXPECT_EQ(status.GetCode(), c.code) << status.GetErrorString();
        // The file names "T" as current but holds no takes, so there is no first take to give way
        // to and the name becomes empty. The other versions skip GetReadOptions, so there the
        // check is that FileOpen alone leaves the options as they were.
        if (c.version == 6100) {
            EXPECT_TRUE(reader.GetReadOptions(true));
            EXPECT_EQ(Text("Current_Take_Name"), "");
        } else {
            EXPECT_EQ(Int("Model_Count"), 77);
            EXPECT_EQ(Text("Current_Take_Name"), "untouched");
        }
    }
}

} // namespace vyk6_summary_test
