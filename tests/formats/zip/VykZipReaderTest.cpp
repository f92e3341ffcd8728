// The zip reader: archives built here with minizip's zip API, hostile names,
// planted links and bombs, and a real archive against unzip.
#include "tests/support/VykProgressRecorder.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/zip/VykZipReader.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <minizip/zip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace vyk_zip_test {

namespace fs = std::filesystem;

// Writes small zip archives, well formed or deliberately broken, and checks what the reader and
// the importer make of them. WriteArchive turns a list of entries into a file; the fixture's
// Import runs that file through an importer and keeps its status in mStatus, while Listing and
// Notices show what reached the disk and the issue log. The extraction limits are shared by the
// whole process, so the fixture saves them before a test and puts them back afterwards. Tests that
// need details of the extraction drive VykZipReader directly.
struct Entry
{
    std::string name;
    std::string data;
    // The tests set these flags by position: a third value of true means encrypted, and false,
    // true means a wrong CRC. Reordering the fields would silently change those cases.
    bool encrypted = false;
    bool wrongCrc = false;
    bool stored = false;
};

// Writes the entries into a new archive at path.
bool WriteArchive(const std::string& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // Once a step fails, the && chains skip the minizip calls that remain, but the loop still runs
    // out and the archive is still closed.
    bool ok = true;
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        // Needed before the entry is opened: encryption takes the CRC at opening, and a raw entry
        // is given it by the caller at closing.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        if (e.wrongCrc) {
            // Stored raw, with a CRC that does not match the bytes.
            ok = ok && zipOpenNewFileInZip2(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) == ZIP_OK;
            ok = ok && zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
            // A raw close records the size and CRC it is handed without checking them. Flipping
            // the low eight bits ensures the recorded CRC differs from the true one.
            ok = ok && zipCloseFileInZipRaw(zip, e.data.size(), crc ^ 0xFFu) == ZIP_OK;
            continue;
        }
        // Negative window bits make zlib write bare deflate data without its own header, which is
        // the form zip entries hold.
        ok = ok && zipOpenNewFileInZip3(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : 6, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                        Z_DEFAULT_STRATEGY, e.encrypted ? "secret" : nullptr,
                                        e.encrypted ? crc : 0) == ZIP_OK;
        // Entries without data, such as the folder entry "linked/", are opened and closed with
        // nothing written between.
        ok = ok && (e.data.empty() || zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs even when ok is false; it also writes the central
    // directory, without which the archive cannot be opened.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Three points and one face, so a successful import yields one polygon.
const char* const kObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Every path below a folder, relative to it.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> paths;
    std::error_code ec;
    // Errors go into ec rather than being thrown, so a folder that does not exist gives an empty
    // list, which the tests for refused archives rely on. Links to folders are listed but not
    // entered.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        paths.push_back(it->path().lexically_relative(folder).string());
    // Directory order is unspecified, and the tests compare against fixed lists.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Standard output of the process redirected to a file for a scope.
class StdoutCapture
{
public:
    explicit StdoutCapture(const std::string& path)
    {
        // Text already buffered belongs to the real output; unflushed, it would end up in the
        // file.
        std::fflush(stdout);
        mSaved = dup(1);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Redirects descriptor 1 itself, so output is caught whether it goes through stdio or
        // straight to the descriptor.
        dup2(fd, 1);
        close(fd);
    }
    ~StdoutCapture()
    {
        // Pushes buffered text into the file while descriptor 1 still points there.
        std::fflush(stdout);
        dup2(mSaved, 1);
        close(mSaved);
    }

private:
    int mSaved = -1;
};

class VykZipTest : public ::testing::Test
{
protected:
    // The manager comes first because the log, the scene and the settings are created from it.
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        VykIssueLog::Create(mManager, VykString(), VykString());
        mScene = VykScene::Create(mManager, "scene");
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        VykFillObjImportOptions(mSettings);
        mSavedLimits = VykZipExtractionLimits();
        // Just a path: tests that plant files or links in the folder beforehand create it
        // themselves.
        mExtract = mSandbox.PathOf("extract");
    }
    void TearDown() override
    {
        // Tests assign to these limits directly; without this the small limits of one test would
        // still hold in the next.
        VykZipExtractionLimits() = mSavedLimits;
        VykIssueLog::Destroy(mManager);
        mManager->Destroy();
    }

    std::string Archive(const std::vector<Entry>& entries, const std::string& name = "a.zip")
    {
        const std::string path = mSandbox.PathOf(name);
        // A non-fatal check, since gtest's fatal ones cannot be used in a function that returns a
        // value. The path is returned even if writing failed.
        EXPECT_TRUE(WriteArchive(path, entries));
        return path;
    }
    // Imports the archive through an importer extracting into mExtract (or
    // a private folder when folder is false); standard output is checked empty.
    bool Import(const std::string& path, bool folder = true)
    {
        // Lies beside the extraction folder, not in it, and is removed below so that listings of
        // the sandbox do not show it.
        const std::string out = mSandbox.PathOf("stdout.txt");
        const VykString before = VykPathUtils::GetCurrentFolder();
        bool imported = false;
        {
            // Lives in its own block: the destructor has to flush and restore the output before
            // the file is read, and before a failed check prints its message.
            StdoutCapture capture(out);
            VykImporter* importer = VykImporter::Create(mManager, "importer");
            if (folder)
                importer->SetEmbeddingExtractionFolder(mExtract.c_str());
            // Import is skipped when Initialize fails, so a false result can come from either
            // stage; the status tells why.
            imported = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(mScene);
            // Taken before the importer is destroyed, so that tests can look at it afterwards.
            mStatus = importer->GetStatus();
            importer->Destroy();
        }
        EXPECT_EQ(VykTestTempFolder::ReadFile(out), "");
        EXPECT_STREQ(VykPathUtils::GetCurrentFolder().Buffer(), before.Buffer());
        fs::remove(out);
        return imported;
    }
    // Counts the log details that begin with prefix, or 0 if there is no entry. The log lives as
    // long as the manager, so notices add up over several imports in one test.
    int Notices(const std::string& prefix) const
    {
        VykIssueEntry* entry = mManager->GetUserNotification()->GetEntry(VykIssueLog::eReadingOrWriting);
        int n = 0;
        // rfind with position 0 can match only at the start, which makes it a starts-with test.
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i)
            n += std::string(entry->GetDetail(i)->Buffer()).rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    VykManager* mManager = nullptr;
    // Successive imports in a test go into this same scene unless the test swaps in another.
    VykScene* mScene = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykStatus mStatus;
    VykZipLimits mSavedLimits;
    VykTestTempFolder mSandbox{"vykzip-test"};
    std::string mExtract;
};

TEST_F(VykZipTest, TheFirstRegisteredFileIsChosenAndImported)
{
    const std::string path = Archive({{"readme.txt", "hello"}, {"scene/model.obj", kObj}});
    VykStatus status;
    VykZipReader reader(mManager, 14, &status, mExtract.c_str());
    reader.SetSettings(mSettings);
    ASSERT_TRUE(reader.FileOpen(path.c_str())) << status.GetErrorString();
    // readme.txt comes first in the archive but is passed over; model.obj is the first with a
    // format that can be imported.
    EXPECT_EQ(std::string(reader.GetChosenFile().Buffer()), mExtract + "/scene/model.obj");
    // The list covers every extracted file, not just the chosen one, in archive order.
    EXPECT_EQ(reader.GetExtraction()->files,
              (std::vector<std::string>{mExtract + "/readme.txt", mExtract + "/scene/model.obj"}));
    EXPECT_EQ(VykTestTempFolder::ReadFile(mExtract + "/readme.txt"), "hello");
    reader.FileClose();
    // Once closed, the reader must refuse to read even though the extracted files are still on
    // disk.
    EXPECT_FALSE(reader.Read(mScene));
    EXPECT_STREQ(status.GetErrorString(), "Cannot access file content");

    ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
    // The node takes its name from the chosen file: model.obj gives model_root.
    VykNode* root = mScene->FindNodeByName("model_root");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->GetChild(0)->GetMesh()->GetPolygonCount(), 1);
}

TEST_F(VykZipTest, ArchivesWithoutAnImportableFileAreUnsupported)
{
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
    };
    // An archive that would import by itself, used to show that an archive inside another is not
    // opened in turn.
    const std::string inner = mSandbox.PathOf("inner.zip");
    ASSERT_TRUE(WriteArchive(inner, {{"model.obj", kObj}}));
    const Case cases[] = {
        {"text", {{"readme.txt", "hello"}, {"notes.md", "# notes"}}},
        {"empty", {}},
        {"nested", {{"inner.zip", VykTestTempFolder::ReadFile(inner)}}},
    };
    for (const Case& c : cases) {
        const std::string path = Archive(c.entries, std::string(c.name) + ".zip");
        EXPECT_FALSE(Import(path)) << c.name;
        EXPECT_EQ(mStatus.GetCode(), 1) << c.name;
        // minizip refuses to open an archive without entries; the importer
        // names the file.
        EXPECT_EQ(std::string(mStatus.GetErrorString()),
                  c.entries.empty() ? "File not read: " + path + ": it is not a readable (*.zip) file, or it is damaged"
                                    : "Unsupported file content: " + path)
            << c.name;
    }
    // The three cases share mScene, so this covers them together.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
}

TEST_F(VykZipTest, NamesOutsideTheFolderAndPlantedLinksWriteNothingOutside)
{
    fs::create_directories(mExtract);
    const std::string outside = mSandbox.PathOf("outside");
    fs::create_directories(outside);
    mSandbox.WriteFile("target.obj", "kept");
    // Writing through this link would overwrite target.obj, and through the next one would create
    // a file in outside.
    fs::create_symlink(mSandbox.PathOf("target.obj"), mExtract + "/planted.obj");
    fs::create_directory_symlink(outside, mExtract + "/linked");
    // The first four names lead out of the folder and make up the four notices expected below;
    // a/../../b.obj goes down one level and up two. The next three run into the planted links. The
    // last also contains "..", but resolves to fine.obj inside the folder and must be kept.
    const std::string path = Archive({{"../evil.obj", kObj},
                                      {"/abs.obj", kObj},
                                      {"a/../../b.obj", kObj},
                                      {"..\\evil2.obj", kObj},
                                      {"planted.obj", kObj},
                                      {"linked/x.obj", kObj},
                                      {"linked/", ""},
                                      {"a/../fine.obj", kObj}});
    ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
    // An exact list of the whole sandbox: nothing new beside the folder, nothing in outside, and
    // no leftover folder "a" from the names passing through it.
    EXPECT_EQ(Listing(mSandbox.Path()),
              (std::vector<std::string>{"a.zip", "extract", "extract/fine.obj", "extract/linked",
                                        "extract/planted.obj", "outside", "target.obj"}));
    EXPECT_EQ(VykTestTempFolder::ReadFile(mSandbox.PathOf("target.obj")), "kept");
    EXPECT_TRUE(fs::is_symlink(mExtract + "/planted.obj"));
    EXPECT_EQ(Notices("Archive entry outside the extraction folder skipped: "), 4);
    EXPECT_NE(mScene->FindNodeByName("fine_root"), nullptr);
}

TEST_F(VykZipTest, DamagedArchivesAndBombsAreRefusedAndTheirFilesRemoved)
{
    std::string incompressible;
    uint32_t state = 12345;
    for (int i = 0; i < 150000; ++i) {
        // A fixed seed gives the same bytes on each run. Deflate can hardly shrink them, so the
        // "total" case exceeds its limit by plain size: 150000 bytes against 100 << 10 = 102400.
        state = state * 1103515245u + 12345u;
        incompressible.push_back(static_cast<char>(state >> 24));
    }
    const std::string good = mSandbox.PathOf("good.zip");
    ASSERT_TRUE(WriteArchive(good, {{"model.obj", kObj + std::string(4000, '#')}}));
    const std::string whole = VykTestTempFolder::ReadFile(good);
    std::string corrupted = whole;
    // The local header takes 30 bytes and the name "model.obj" 9, so the data starts at offset 39
    // and this byte is the 22nd of it.
    corrupted[60] = static_cast<char>(corrupted[60] ^ 0x5A); // inside the deflated data

    struct Case
    {
        const char* name;
        std::string bytes;     // written as the archive when not empty
        std::vector<Entry> entries;
        VykZipLimits limits;
    };
    VykZipLimits small;
    // 65536 bytes, which the 300 << 10 = 307200 zeros of the bomb go well beyond while deflating
    // to a few hundred bytes.
    small.ratioFreeBytes = 64 << 10;
    VykZipLimits total;
    total.maxTotalBytes = 100 << 10;
    VykZipLimits few;
    few.maxEntries = 3;
    // Several cases put a good entry before the bad one, so the refusal comes after a file was
    // accepted and that file must go too. The truncated archive loses its second half, and with it
    // the central directory at the end.
    const Case cases[] = {
        {"ratio", "", {{"a.txt", "x"}, {"bomb.obj", std::string(300 << 10, '\0')}}, small},
        {"total", "", {{"one.bin", incompressible}, {"model.obj", kObj}}, total},
        {"entries", "", {{"1.txt", "1"}, {"2.txt", "2"}, {"3.txt", "3"}, {"4.obj", kObj}}, few},
        {"crc", "", {{"ok.txt", "fine"}, {"model.obj", kObj, false, true}}, {}},
        {"encrypted", "", {{"ok.txt", "fine"}, {"model.obj", kObj, true}}, {}},
        {"truncated", whole.substr(0, whole.size() / 2), {}, {}},
        {"corrupted", corrupted, {}, {}},
    };
    for (const Case& c : cases) {
        std::string path = mSandbox.PathOf(std::string(c.name) + ".zip");
        if (!c.bytes.empty())
            mSandbox.WriteFile(std::string(c.name) + ".zip", c.bytes);
        else
            ASSERT_TRUE(WriteArchive(path, c.entries)) << c.name;
        // Assigned on each pass, so a case with default limits does not inherit those of the case
        // before.
        VykZipExtractionLimits() = c.limits;
        EXPECT_FALSE(Import(path)) << c.name;
        EXPECT_NE(mStatus.GetCode(), 0) << c.name;
        // Holds whether the folder is empty or was not created at all.
        EXPECT_TRUE(Listing(mExtract).empty()) << c.name;
        fs::remove(path);
    }
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
}

// Files already in the extraction folder are replaced only by an extraction
// that succeeds: one that fails part way leaves them as they were.
TEST_F(VykZipTest, AFailedExtractionKeepsTheFilesAlreadyInTheFolder)
{
    VykZipLimits small;
    small.ratioFreeBytes = 64 << 10;
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        VykZipLimits limits;
    };
    const Case cases[] = {
        {"crc", {{"ok.txt", "fine"}, {"model.obj", kObj, false, true}}, {}},
        {"encrypted", {{"ok.txt", "fine"}, {"model.obj", kObj, true}}, {}},
        {"ratio", {{"ok.txt", "fine"}, {"model.obj", std::string(300 << 10, '\0')}}, small},
    };
    fs::create_directories(mExtract);
    for (const Case& c : cases) {
        // Both old files are written again for each case, so a file lost in one case cannot hide a
        // loss in the next.
        mSandbox.WriteFile("extract/ok.txt", "old text");
        mSandbox.WriteFile("extract/model.obj", "old model");
        const std::string path = Archive(c.entries, std::string(c.name) + ".zip");
        VykZipExtractionLimits() = c.limits;
        EXPECT_FALSE(Import(path)) << c.name;
        // The exact list also shows that no partly extracted file stays behind under another name.
        EXPECT_EQ(Listing(mExtract), (std::vector<std::string>{"model.obj", "ok.txt"})) << c.name;
        // ok.txt precedes the failing entry and is itself good, so its old text shows that files
        // are not replaced one by one as they are read.
        EXPECT_EQ(VykTestTempFolder::ReadFile(mExtract + "/ok.txt"), "old text") << c.name;
        EXPECT_EQ(VykTestTempFolder::ReadFile(mExtract + "/model.obj"), "old model") << c.name;
    }
    // A whole archive replaces them.
    VykZipExtractionLimits() = mSavedLimits;
    ASSERT_TRUE(Import(Archive({{"ok.txt", "fine"}, {"model.obj", kObj}}))) << mStatus.GetErrorString();
    EXPECT_EQ(Listing(mExtract), (std::vector<std::string>{"model.obj", "ok.txt"}));
    EXPECT_EQ(VykTestTempFolder::ReadFile(mExtract + "/ok.txt"), "fine");
    EXPECT_EQ(VykTestTempFolder::ReadFile(mExtract + "/model.obj"), kObj);

    // However many files one folder takes, each is moved into place.
    std::vector<Entry> many{{"model.obj", kObj}};
    // Together with model.obj, which makes the archive importable, this gives 1101 entries, 1100
    // of them in one folder.
    for (int i = 0; i < 1100; ++i)
        many.push_back({"many/" + std::to_string(i) + ".txt", std::to_string(i)});
    ASSERT_TRUE(Import(Archive(many, "many.zip"))) << mStatus.GetErrorString();
    EXPECT_EQ(Listing(mExtract + "/many").size(), 1100u);
    EXPECT_EQ(VykTestTempFolder::ReadFile(mExtract + "/many/1099.txt"), "1099");

    // A file whose name a later entry makes a folder is not written; the
    // rest of the archive is.
    const int skipped = Notices("Archive entry not written: ");
    ASSERT_TRUE(Import(Archive({{"both", "a file"}, {"both/model.obj", kObj}}, "both.zip")))
        << mStatus.GetErrorString();
    EXPECT_TRUE(fs::is_directory(mExtract + "/both"));
    EXPECT_EQ(Listing(mExtract + "/both"), (std::vector<std::string>{"model.obj"}));
    EXPECT_EQ(Notices("Archive entry not written: "), skipped + 1);
    // Covers what every import above left in the folder, the failed ones included: no working name
    // may remain.
    for (const std::string& path : Listing(mExtract))
        EXPECT_EQ(path.find(".vykzip"), std::string::npos) << path;
}

TEST_F(VykZipTest, WithoutAFolderEachOpenExtractsIntoANewPrivateFolder)
{
    const std::string path = Archive({{"model.obj", kObj}});
    VykStatus status;
    // Both readers hold the same archive open at once and are given no folder, so sharing one
    // would show up as equal names.
    VykZipReader first(mManager, 14, &status);
    VykZipReader second(mManager, 14, &status);
    first.SetSettings(mSettings);
    second.SetSettings(mSettings);
    ASSERT_TRUE(first.FileOpen(path.c_str()));
    ASSERT_TRUE(second.FileOpen(path.c_str()));
    const std::string a = first.GetExtraction()->folder;
    const std::string b = second.GetExtraction()->folder;
    EXPECT_NE(a, b);
    const std::string temp = VykPathUtils::GetTempFolder().Buffer();
    for (const std::string& folder : {a, b}) {
        // Appending an empty part and taking the parent drops a trailing slash if there is one:
        // "/tmp" and "/tmp/" both give "/tmp".
        EXPECT_EQ(fs::path(folder).parent_path(), (fs::path(temp) / "").parent_path()) << folder;
        struct stat st{};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        // The mask drops the file type bits; what remains must grant access to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(fs::exists(folder + "/model.obj"));
        // These folders lie in the real temporary folder, outside the sandbox, so the test clears
        // them itself.
        fs::remove_all(folder);
    }
}

// The SDK's temporary folder set to folder for a scope.
struct TempFolderOverride
{
    explicit TempFolderOverride(const std::string& folder) { ok = VykPathUtils::SetTempFolder(folder.c_str()); }
    ~TempFolderOverride() { VykPathUtils::SetTempFolder(nullptr); }
    bool ok = false;
};

// The names in folder itself.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    // Looks at one level and throws if the folder is missing, unlike Listing; an empty result
    // therefore means the folder exists and holds nothing.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(VykZipTest, ExtractionFoldersGoWithTheManagerOrAtOnceWhenTheImportFails)
{
    const std::string temporary = mSandbox.PathOf("tmp");
    fs::create_directories(temporary);
    // Has to be in place before the first import without a folder, as the checks below count what
    // appears in this empty folder.
    const TempFolderOverride scope(temporary + "/");
    ASSERT_TRUE(scope.ok);
    std::string many;
    // Negative indices count back from the latest point, so the same face line fits each of the
    // 3000 triangles. The size gives the import enough work to report progress more than once.
    for (int i = 0; i < 3000; ++i)
        many += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i) + " 1 0\nv " + std::to_string(i) +
                " 0 1\nf -3 -2 -1\n";
    const std::string good = Archive({{"model.obj", many}}, "good.zip");

    // Opens that fail and an import cancelled half way leave no folder.
    EXPECT_FALSE(Import(Archive({{"readme.txt", "text"}}, "text.zip"), false));
    EXPECT_TRUE(Names(temporary).empty());
    Entry damaged{"model.obj", kObj};
    damaged.wrongCrc = true;
    EXPECT_FALSE(Import(Archive({damaged}, "damaged.zip"), false));
    EXPECT_TRUE(Names(temporary).empty());
    {
        // Uses an importer of its own, because the fixture's Import offers no way to set a
        // progress callback.
        VykProgressRecorder recorder;
        recorder.cancelAt = 2;
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        importer->SetProgressCallback(&VykProgressRecorder::Report, &recorder);
        EXPECT_FALSE(importer->Initialize(good.c_str(), -1, mSettings) && importer->Import(mScene));
        importer->Destroy();
        // Shows that the import got as far as the cancelling report instead of failing earlier for
        // another reason.
        EXPECT_GE(recorder.percents.size(), 2u);
        EXPECT_TRUE(Names(temporary).empty());
    }

    // The folder of an import stays while the manager lives (the scene names
    // files in it) and goes with the manager.
    ASSERT_TRUE(Import(good, false)) << mStatus.GetErrorString();
    const std::vector<std::string> kept = Names(temporary);
    // Exactly one: the folder of this import, with none left over from the failures above.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind("vykzip-", 0), 0u) << kept[0];
    VykIssueLog::Destroy(mManager);
    mManager->Destroy();
    // TearDown destroys mManager, so it needs a live one. mScene and mSettings came from the old
    // manager and are not renewed, so nothing after this may use them.
    mManager = VykManager::Create(VykFormatsKernelRoles());
    EXPECT_TRUE(Names(temporary).empty());
}

// A COLLADA document of one triangle under a node of the given name.
std::string Document(const std::string& node)
{
    // The nine floats form three points of stride 3, joined by one triangle. The node name goes in
    // unescaped as both id and name, so it must be plain text without quotes or markup characters.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><unit meter=\"1\" name=\"meter\"/><up_axis>Y_UP</up_axis></asset>\n"
           "<library_geometries><geometry id=\"tri\" name=\"tri\"><mesh>\n"
           "<source id=\"pos\"><float_array id=\"pos-array\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>\n"
           "<technique_common><accessor source=\"#pos-array\" count=\"3\" stride=\"3\">"
           "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
           "</accessor></technique_common></source>\n"
           "<vertices id=\"vtx\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>\n"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#vtx\" offset=\"0\"/><p>0 1 2</p></triangles>\n"
           "</mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"scene\"><node id=\"" + node + "\" name=\"" + node +
           "\"><instance_geometry url=\"#tri\"/></node></visual_scene></library_visual_scenes>\n"
           "<scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n";
}

std::string Manifest(const std::string& root)
{
    // The root text is inserted exactly as given, so a case can carry spaces, percent codes or
    // parent steps through to the reader.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dae_root>" + root + "</dae_root>\n";
}

TEST_F(VykZipTest, ZippedDocumentsImportTheirRootDocument)
{
    const VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
    // The same 14 is passed to VykZipReader by the tests that construct it directly.
    EXPECT_EQ(registry->FindReaderByExtension("zip"), 14);
    EXPECT_EQ(registry->FindReaderByExtension("zae"), 15);
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        const char* imported; // the node imported, or null for a refusal
    };
    // In the first case the spaces and "./" are dropped and %20 is decoded, giving "docs/root
    // doc.dae", although other.dae comes earlier. Without a manifest a single document is taken,
    // but two are refused as ambiguous. In "escaped", %2e%2e decodes to "..", so the path has to
    // be judged after decoding.
    const Case cases[] = {
        {"manifest",
         {{"other.dae", Document("Other")}, {"manifest.xml", Manifest(" ./docs/root%20doc.dae ")},
          {"docs/root doc.dae", Document("Root")}},
         "Root"},
        {"single", {{"readme.txt", "hello"}, {"scene/only.dae", Document("Only")}}, "Only"},
        {"several", {{"a.dae", Document("A")}, {"b.dae", Document("B")}}, nullptr},
        {"none", {{"readme.txt", "hello"}}, nullptr},
        {"missing", {{"manifest.xml", Manifest("gone.dae")}, {"a.dae", Document("A")}}, nullptr},
        {"climbing", {{"manifest.xml", Manifest("docs/../../a.dae")}, {"a.dae", Document("A")}}, nullptr},
        {"escaped", {{"manifest.xml", Manifest("%2e%2e/a.dae")}, {"a.dae", Document("A")}}, nullptr},
        {"absolute", {{"manifest.xml", Manifest("/a.dae")}, {"a.dae", Document("A")}}, nullptr},
    };
    for (const Case& c : cases) {
        VykScene* scene = VykScene::Create(mManager, c.name);
        // Import reads into mScene, so the new scene is swapped in for the call and back out
        // afterwards; from then on scene is the one just filled.
        std::swap(scene, mScene);
        const bool imported = Import(Archive(c.entries, std::string(c.name) + ".zae"));
        std::swap(scene, mScene);
        EXPECT_EQ(imported, c.imported != nullptr) << c.name << ": " << mStatus.GetErrorString();
        if (c.imported) {
            VykNode* node = scene->FindNodeByName(c.imported);
            ASSERT_NE(node, nullptr) << c.name;
            ASSERT_NE(node->GetMesh(), nullptr) << c.name;
            EXPECT_EQ(node->GetMesh()->GetPolygonCount(), 1) << c.name;
            // One mesh in total shows that the other document in the archive was not imported as
            // well.
            EXPECT_EQ(scene->GetMemberCount<VykMesh>(), 1) << c.name;
        } else {
            EXPECT_EQ(mStatus.GetCode(), 1) << c.name;
            EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0) << c.name;
        }
        // Without this, a document extracted for one case would still be there when a later case
        // names it.
        fs::remove_all(mExtract);
    }
    // Four of the six refusals have a manifest whose document is missing or out of bounds;
    // "several" and "none" have no manifest and add no notice.
    EXPECT_EQ(Notices("Archive root document not found: "), 4);
}

TEST_F(VykZipTest, ARealArchiveExtractsAsUnzipGivesIt)
{
    const std::string path = VYK_TEST_DATA_DIR "/zip/duck.zae";
    VykStatus status;
    VykZipReader reader(mManager, 14, &status, mExtract.c_str());
    reader.SetSettings(mSettings);
    ASSERT_TRUE(reader.FileOpen(path.c_str())) << status.GetErrorString();
    // A reference into the reader's own list, so the reader has to stay alive and open while it is
    // used.
    const std::vector<std::string>& files = reader.GetExtraction()->files;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(std::string(reader.GetChosenFile().Buffer()), mExtract + "/duck zae.dae");
    // Adding up the sizes checks the extraction even on a machine without unzip, where the test
    // stops after this.
    size_t total = 0;
    for (const std::string& file : files)
        total += VykTestTempFolder::ReadFile(file).size();
    // The copy kept in the test data: manifest.xml, "duck zae.dae", the texture.
    EXPECT_EQ(total, 317284u);
    if (system("command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unzip is not installed";
    for (const std::string& file : files) {
        // The bare file name serves as the entry name, which works because the three entries lie
        // at the top level of the archive.
        const std::string name = fs::path(file).filename().string();
        const std::string out = mSandbox.PathOf("unzip.out");
        // The quotes are needed because "duck zae.dae" contains a space.
        ASSERT_EQ(system(("unzip -p '" + path + "' '" + name + "' > '" + out + "'").c_str()), 0) << name;
        EXPECT_EQ(VykTestTempFolder::ReadFile(out), VykTestTempFolder::ReadFile(file)) << name;
    }
}

} // namespace vyk_zip_test
