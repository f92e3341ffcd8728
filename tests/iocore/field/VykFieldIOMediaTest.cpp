/*
 * Tests how VykFieldIO embeds media files in a scene and extracts them again: which bytes come
 * back, which folder they land in, and what the results and the status say when a step is refused.
 * The usual path is that MakeFile puts a source on disk, WriteScene embeds it in "Content" fields,
 * and a second VykFieldIO opens the scene and hands it to Extract. The fixture keeps the scenes
 * and the SDK's temporary folder below one test folder, so paths can be compared exactly and stray
 * files found. The two callbacks and the tests share mAnswers, which must be set before the call
 * it is to steer. Other tests ask directly for the media, templates and project folders.
 */
#include "vyksdk/iocore/base/VykEmbeddedFileCallback.h"
#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykTemporaryFolders.h"

#include "tests/iocore/VykIOCoreTestManager.h"
#include "tests/support/VykFinishesWithin.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vyk_field_io_media_test {

namespace fs = std::filesystem;

// Every regular file below root, as paths relative to it, sorted.
std::vector<std::string> ListFiles(const std::string& root)
{
    std::vector<std::string> files;
    // A missing root makes the iterator throw, so callers pass folders that exist. Linked folders
    // are not entered, but a link to a regular file counts as a file.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), root).generic_string());
    }
    // Directory order is unspecified; sorting lets a test compare the list with a fixed vector.
    std::sort(files.begin(), files.end());
    return files;
}

// Handed to both callbacks as their user data. The test sets read and write as the answers to
// give; the read callback fills in readBytes and reads as evidence of what it was shown.
struct CallbackAnswers {
    int read = eVykEmbeddedFileDefault;
    int write = eVykEmbeddedFileDefault;
    // Holds the bytes of the last read call only, since OnRead replaces them. A test that expects
    // no call must clear it first.
    std::string readBytes;
    int reads = 0;
};

// Records what it is offered before answering, so a test can check the embedded bytes even when
// the answer is to refuse them.
int OnRead(void* userData, VykClassId, const char*, const void* buffer, size_t size)
{
    auto* answers = static_cast<CallbackAnswers*>(userData);
    // Copies by size and not as a C string, so zero bytes in the content are kept.
    answers->readBytes.assign(static_cast<const char*>(buffer), size);
    ++answers->reads;
    return answers->read;
}

// Offers its own buffer whatever the answer is. The callback test expects these bytes in the scene
// only for eVykEmbeddedFileHandled; with the default answer the bytes from disk are embedded.
int OnWrite(void* userData, VykClassId, const char*, void** buffer, size_t* size)
{
    // Static, because the caller uses the pointer after this function has returned. The size
    // leaves out the terminating zero: 17 bytes.
    static char supplied[] = "from the callback";
    *buffer = supplied;
    *size = sizeof(supplied) - 1;
    return static_cast<CallbackAnswers*>(userData)->write;
}

// Gives each test a fresh folder, manager and callback. The callback is wired to mAnswers here but
// takes part only where a test passes it to a field IO with SetEmbeddedFileCallback.
class FieldIOMedia : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        // Must come first: the next line makes only one folder level, so the test's own folder has
        // to be there already.
        VykTempFolderTest::SetUp();
        // Files without a path extract into the temporary folder: keep it inside the test's folder.
        fs::create_directory(PathOf("tmp"));
        ASSERT_TRUE(VykPathUtils::SetTempFolder(PathOf("tmp").c_str()));
        mManager = VykCreateIOCoreManager();
        // Created on the manager; TearDown destroys the manager and makes no separate call for the
        // callback.
        mCallback = VykEmbeddedFileCallback::Create(mManager, "callback");
        mCallback->SetReadCallback(&OnRead, &mAnswers);
        mCallback->SetWriteCallback(&OnWrite, &mAnswers);
    }
    void TearDown() override
    {
        // The temporary folder is a static setting that outlives the fixture, so it is set again
        // here to keep this test's path from reaching later tests.
        VykPathUtils::SetTempFolder(nullptr);
        mManager->Destroy();
    }

    // Writes scene.vyk with one "Content" field per media path; results are
    // the WriteEmbeddedFile answers.
    std::vector<bool> WriteScene(const std::string& scene, bool binary, const std::vector<std::string>& media,
                                 bool withCallback = false)
    {
        std::vector<bool> results;
        VykStatus status;
        VykFieldIO io(true, &status);
       io.SetVersion7Mode(true);
        io.SetVersion7Mode(true);
        EXPECT_TRUE(io.CreateFile(scene.c_str(), nullptr, binary, false)) << status.GetErrorString();
        if (withCallback)
            io.SetEmbeddedFileCallback(mCallback);
        // A field is opened for each path even if the embed is refused or adds nothing. Instance i
        // of "Content" therefore always belongs to media[i], which the tests rely on when they
        // extract by index.
        for (const std::string& path : media) {
            io.BeginWriteField("Content");
            results.push_back(io.WriteEmbeddedFile(path.c_str(), "", VykClassId()));
            io.EndWriteField();
        }
        // A refused embed shows in the results alone. The status has to stay at 0 even when the
        // callback stops the write.
        EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();
        // Closed before returning, so that the caller can open the finished scene at once.
        io.Close();
        return results;
    }

    // What one extraction gave back. The two flags are separate: result true with extracted false
    // means that the name could be resolved without writing a file in this call.
    struct Extraction {
        bool result = false;
        bool extracted = false;
        std::string fileName;
        std::string relativeName;
    };

    // Extracts instance i of "Content" under the name given.
    static Extraction Extract(VykFieldIO& io, int instance, const std::string& name, const char* folder = nullptr)
    {
        Extraction e;
        EXPECT_TRUE(io.BeginReadFieldInstance("Content", instance));
        // Goes in as the name to extract under and comes back as the path of the file, so
        // e.fileName shows the outcome and not the request. After a failure it can still hold the
        // name as given.
        VykString fileName(name.c_str());
        VykString relative;
        e.result = io.ExtractEmbeddedFile(fileName, relative, folder, &e.extracted, VykClassId());
        io.EndReadField();
        e.fileName = fileName.Buffer();
        e.relativeName = relative.Buffer();
        return e;
    }

    // A folder made for the media alone: in the temporary folder, named
    // "vykmedia-" and random characters, for its owner only.
    void ExpectPrivateFolder(const std::string& folder)
    {
        // The parent is compared exactly, so the folder must lie directly in the temporary folder
        // and not deeper.
        EXPECT_EQ(fs::path(folder).parent_path(), fs::path(PathOf("tmp")));
        const std::string name = fs::path(folder).filename().string();
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        EXPECT_EQ(name.rfind("vykmedia-", 0), 0u) << name;
        // The random part cannot be predicted, so only its length is checked: 9 characters of
        // prefix and 6 more make 15.
        EXPECT_EQ(name.size(), std::string("vykmedia-XXXXXX").size()) << name;
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        // The mask drops the file type bits from the mode. 0700 leaves group and others without
        // any access.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    VykManager* mManager = nullptr;
    VykEmbeddedFileCallback* mCallback = nullptr;
    // Its address is given to the callback in SetUp, so tests change its fields in place.
    CallbackAnswers mAnswers;
};

} // namespace vyk_field_io_media_test

using namespace vyk_field_io_media_test;

TEST_F(FieldIOMedia, BinaryAndAsciiFilesGiveBackTheSameBytesAndEmbedEachNameOnce)
{
    // Above one copy chunk, so the content comes in two pieces.
    std::string bytes(600000, '\0');
    // i * 7 alone repeats every 256 bytes. The second term shifts the pattern, so that pieces
    // swapped or written twice would show: byte 0 is 0, and byte 256 is 1792 + 1, which is 1 as a
    // char.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    const std::string image = MakeFile("image.png", bytes);
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const std::string scene = PathOf(binary ? "b.vyk" : "a.vyk");
        // Both writes report success although the second one stores nothing; the name being in the
        // file already is not a failure.
        EXPECT_EQ(WriteScene(scene, binary, {image, image}), (std::vector<bool>{true, true}));

        VykStatus status;
        VykFieldIO io(true, &status);
       io.SetVersion7Mode(true);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenFile(scene.c_str())) << status.GetErrorString();
        ASSERT_TRUE(io.BeginReadFieldInstance("Content", 1));
        EXPECT_EQ(io.GetValueCount(), 0) << "the second write of a name adds nothing";
        io.EndReadField();

        const Extraction e = Extract(io, 0, image);
        EXPECT_TRUE(e.result);
        EXPECT_TRUE(e.extracted);
        // The media folder sits beside the scene and takes its name with the extension changed:
        // b.vyk gives b.vym.
        const std::string media = PathOf(binary ? "b.vym/image.png" : "a.vym/image.png");
        EXPECT_EQ(e.fileName, media);
        EXPECT_EQ(e.relativeName, binary ? "b.vym/image.png" : "a.vym/image.png");
        EXPECT_EQ(ReadAll(media), bytes);
        EXPECT_TRUE(io.WasExtractCalled());

        // The name is known now: a second extraction writes nothing.
        const Extraction again = Extract(io, 0, image);
        // Result stays true because the file is there to use; only the extracted flag tells that
        // this call wrote nothing.
        EXPECT_TRUE(again.result);
        EXPECT_FALSE(again.extracted);
    }
}

TEST_F(FieldIOMedia, TwoFilesOfTheSameNameLandInNumberedFolders)
{
    fs::create_directories(PathOf("a"));
    fs::create_directories(PathOf("b"));
    const std::string first = MakeFile("a/image.png", "first");
    const std::string second = MakeFile("b/image.png", "second");
    const std::string scene = PathOf("scene.vyk");
    WriteScene(scene, true, {first, second});
    // With the sources gone, the bytes found later can only have come from the scene.
    fs::remove_all(PathOf("a"));
    fs::remove_all(PathOf("b"));

    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenFile(scene.c_str()));
    // The order of the two extractions decides the folders. The first takes scene.vym itself; the
    // second finds image.png in use for another file and goes into the subfolder 1.
    EXPECT_EQ(Extract(io, 0, first).fileName, PathOf("scene.vym/image.png"));
    const Extraction e = Extract(io, 1, second);
    EXPECT_EQ(e.fileName, PathOf("scene.vym/1/image.png"));
    EXPECT_EQ(e.relativeName, "scene.vym/1/image.png");
    // Both files are read after both extractions, which shows that the second did not overwrite
    // the first.
    EXPECT_EQ(ReadAll(PathOf("scene.vym/image.png")), "first");
    EXPECT_EQ(ReadAll(PathOf("scene.vym/1/image.png")), "second");
}

TEST_F(FieldIOMedia, CallbackAnswersOnBothSides)
{
    const std::string image = MakeFile("image.png", "disk bytes");
    // One row per answer, used first for the write callback and then for the read callback.
    struct Case {
        int answer;
        bool writeResult;
        std::string embedded;  // what the file holds
        bool readResult;
        bool extracted;
        bool onDisk;
    };
    // Stop on writing leaves the field empty, so there is nothing to read back. Handled on reading
    // means that the callback has taken the bytes itself: the file counts as extracted, but
    // nothing is put on disk.
    const Case cases[] = {
        {eVykEmbeddedFileStop, false, "", false, false, false},
        {eVykEmbeddedFileDefault, true, "disk bytes", true, true, true},
        {eVykEmbeddedFileHandled, true, "from the callback", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The answer is part of the scene's name, so the rows do not share files and the part
        // after the loop can open one of these scenes again.
        const std::string scene = PathOf("s" + std::to_string(c.answer) + ".vyk");
        mAnswers.write = c.answer;
        EXPECT_EQ(WriteScene(scene, true, {image}, true), std::vector<bool>{c.writeResult});

        // Read back with a default callback answer, the bytes as the callback sees them.
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenFile(scene.c_str()));
        io.SetEmbeddedFileCallback(mCallback);
        mAnswers.read = c.answer;
        // Cleared so that the Stop row, where no bytes were embedded, compares against an empty
        // string and not against the bytes of an earlier row.
        mAnswers.readBytes.clear();
        const Extraction e = Extract(io, 0, image);
        EXPECT_EQ(mAnswers.readBytes, c.embedded);
        // Nothing was embedded, so the extraction fails for want of content. The rest of the row
        // has no meaning here.
        if (c.embedded.empty()) {
            EXPECT_FALSE(e.result);
            continue;
        }
        EXPECT_EQ(e.result, c.readResult);
        EXPECT_EQ(e.extracted, c.extracted);
        const std::string target = PathOf("s" + std::to_string(c.answer) + ".vym/image.png");
        EXPECT_EQ(fs::exists(target), c.onDisk);
        if (c.onDisk) {
            EXPECT_EQ(ReadAll(target), c.embedded);
        }
    }

    // Answer 0 on extraction refuses the file; answer 2 after that is never asked again.
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenFile(PathOf("s1.vyk").c_str()));
    io.SetEmbeddedFileCallback(mCallback);
    mAnswers.read = eVykEmbeddedFileStop;
    // Uses a name of its own, so that this refusal and the extractions below do not share one.
    const Extraction refused = Extract(io, 0, PathOf("other/image.png"));
    EXPECT_FALSE(refused.result);
    EXPECT_FALSE(refused.extracted);
    mAnswers.read = eVykEmbeddedFileHandled;
    // Reset after the refused call, so the count covers only the two extractions that follow. The
    // first asks the callback; the second finds the name known and does not, hence one read.
    mAnswers.reads = 0;
    EXPECT_TRUE(Extract(io, 0, image).extracted);
    EXPECT_TRUE(Extract(io, 0, image).result);
    EXPECT_EQ(mAnswers.reads, 1);
}

TEST_F(FieldIOMedia, AFileOpenedFromMemoryExtractsIntoAPrivateFolder)
{
    const std::string image = MakeFile("image.png", "bytes");
    VykStatus status;
    VykFieldIO writer(true, &status);
    writer.SetVersion7Mode(true);
    ASSERT_TRUE(writer.CreateMemory(nullptr, 0, nullptr, true, false));
    writer.BeginWriteField("Content");
    ASSERT_TRUE(writer.WriteEmbeddedFile(image.c_str(), "", VykClassId()));
    writer.EndWriteField();
    void* block = nullptr;
    int64_t size = 0;
    // Closing a memory file hands over the finished block and its size. The block must stay alive
    // while the reader below uses it, and the test frees it with VykFree at the end.
    writer.Close(&block, &size);

    // Declared outside the inner scope, because the folder is checked again once the reader has
    // been destroyed.
    std::string folder;
    {
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenMemory(block, static_cast<uint64_t>(size)));
        const Extraction e = Extract(io, 0, image);
        EXPECT_TRUE(e.extracted);
        // A scene in memory has no path to put a media folder beside, so the file lands straight
        // in the private folder, without a .vym level.
        folder = fs::path(e.fileName).parent_path().string();
        ExpectPrivateFolder(folder);
        EXPECT_EQ(ReadAll(e.fileName), "bytes");
        io.Close();
    }
    // Without a list of the caller's, the folder goes with the field IO.
    EXPECT_FALSE(fs::exists(folder));
    VykFree(block);
}

TEST_F(FieldIOMedia, HostileNamesWriteNothingOutsideTheMediaFolder)
{
    const std::string image = MakeFile("image.png", "bytes");
    const std::string scene = PathOf("scene.vyk");
    WriteScene(scene, true, {image});
    // Leaves scene.vyk as the only file, so that the listing at the end shows exactly what the
    // extractions wrote.
    fs::remove(image);
    struct Case {
        const char* name;
        bool result;
        const char* written;  // below scene.vym, or null
    };
    // Only the part after the last separator is used, and a backslash counts as a separator too:
    // "a/../../b" gives "b". A name whose last part is empty or ".." leaves nothing to write to,
    // and the extraction fails.
    const Case cases[] = {
        {"../x", true, "x"},
        {"/etc/abs.png", true, "abs.png"},
        {"a/../../b", true, "b"},
        {"..", false, nullptr},
        {"", false, nullptr},
        {"dir/", false, nullptr},
        {"a\\..\\..\\c", true, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykStatus status;
        // A new field IO for each row, so that no row meets names remembered from an earlier one.
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenFile(scene.c_str()));
        const Extraction e = Extract(io, 0, c.name);
        EXPECT_EQ(e.result, c.result);
        if (c.written) {
            EXPECT_EQ(ReadAll(PathOf(std::string("scene.vym/") + c.written)), "bytes");
        }
    }
    // Covers the rows that should write nothing as well: a file that one of them left elsewhere in
    // the test folder would show up here.
    for (const std::string& file : ListFiles(mTemp.Path()))
        EXPECT_TRUE(file == "scene.vyk" || file.rfind("scene.vym/", 0) == 0) << file;
}

TEST_F(FieldIOMedia, AFailedTargetOpenLeavesTheStatusAsItWas)
{
    const std::string image = MakeFile("image.png", "bytes");
    const std::string scene = PathOf("scene.vyk");
    WriteScene(scene, true, {image});
    // A folder where the target would go cannot be opened for writing.
    fs::create_directories(PathOf("scene.vym/image.png"));
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenFile(scene.c_str()));
    // Set after the scene is open, as a marker. If the failed extraction reported its own error,
    // both the code and the text would differ below.
    status.SetCodeMessage(VykStatus::InvalidParameter, "earlier");
    // The outcome is ignored on purpose; this test is about the status alone.
    Extract(io, 0, image);
    EXPECT_EQ(status.GetCode(), VykStatus::InvalidParameter);
    EXPECT_STREQ(status.GetErrorString(), "earlier");
}

TEST_F(FieldIOMedia, RefusesFilesAbove2GiBAndPadsAFileShorterThanItsSize)
{
    const std::string huge = PathOf("huge.bin");
    { std::ofstream(huge, std::ios::binary); }
    // 2147483648 bytes, one more than a signed 32-bit size can hold. The shift is done in 64 bits
    // because it would not fit an int.
    fs::resize_file(huge, (uint64_t(1) << 31));  // sparse
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.CreateFile(PathOf("s.vyk").c_str(), nullptr, true, false));
    io.BeginWriteField("Content");
    // Refused for its size and not as an error, so the status stays at 0.
    EXPECT_FALSE(io.WriteEmbeddedFile(huge.c_str(), "", VykClassId()));
    EXPECT_EQ(status.GetCode(), 0);
    io.EndWriteField();

    // A system file that states a size above what it holds.
    const char* shorter = "/sys/kernel/mm/transparent_hugepage/enabled";
    // Such files commonly state one page as their size and hold a short line of text. Where that
    // is not so the rest is skipped; the checks on the large file have run by then.
    if (!fs::exists(shorter) || fs::file_size(shorter) != 4096)
        GTEST_SKIP() << "no file shorter than its stated size here";
    io.BeginWriteField("Content");
    EXPECT_FALSE(io.WriteEmbeddedFile(shorter, "", VykClassId()));
    // Unlike the size limit, running out of bytes midway is an error, and it reaches the status.
    EXPECT_EQ(status.GetCode(), VykStatus::UnknownError);
    io.Close();
}

TEST_F(FieldIOMedia, TemplatesFolderHasOneFolderPerDottedPart)
{
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.CreateFile(PathOf("scene.vyk").c_str(), nullptr, true, false));
    // The last part is the template's own name and makes no folder: "x.y.z" gives x/y, while
    // "plain" below gives the templates folder itself.
    EXPECT_EQ(std::string(io.GetTemplatesFolder("x.y.z", true).Buffer()), PathOf("scene.vym/templates/x/y"));
    EXPECT_TRUE(fs::is_directory(PathOf("scene.vym/templates/x/y")));
    // An empty part between dots, or at the start, makes the whole name invalid, and the answer is
    // an empty string. In "a..b.c" the second part is empty.
    for (const char* hostile : {"...z", "a..b.c", "../.z"})
        EXPECT_TRUE(io.GetTemplatesFolder(hostile, true).IsEmpty()) << hostile;
    EXPECT_EQ(std::string(io.GetTemplatesFolder("plain", false).Buffer()), PathOf("scene.vym/templates"));
    // Looks for folders left behind by the refused names. A folder "a" made before the empty part
    // was noticed would be found here.
    for (const std::string& folder : {std::string("scene.vym/templates"), std::string("scene.vym/templates/x")}) {
        for (const auto& entry : fs::directory_iterator(PathOf(folder)))
            EXPECT_TRUE(entry.path().filename() == "x" || entry.path().filename() == "y") << entry.path();
    }
    io.Close();
}

// The folder name is the Adler-32 checksum in hex. For "a" the low half is 1 + 97 = 98, or 0x62,
// and the high half 0 + 98, again 0x62; printing without leading zeros gives 620062.
TEST_F(FieldIOMedia, ProjectMediaFolderIsNamedAfterTheHashOfThePath)
{
    // adler32 of "a" is 0x00620062: no leading zeros.
    EXPECT_STREQ(VykPathHashName("a").Buffer(), "620062");
    // The checksum of no bytes is 1, so even an empty path gives a usable folder name.
    EXPECT_STREQ(VykPathHashName("").Buffer(), "1");

    VykXRefResolver resolver;
    resolver.AddProject("EmbeddedFileProject", PathOf("project").c_str());
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    const std::string scene = PathOf("Scene.vyk");
    ASSERT_TRUE(io.CreateFile(scene.c_str(), nullptr, true, false));
    io.SetXRefResolver(&resolver);
    // The hash is taken from the full path in lower case, so the test has to lower it as well. The
    // last folder keeps the case of the file name, Scene.vym.
    const std::string hash = VykPathHashName(VykString(io.GetFullPath()).Lower().Buffer()).Buffer();
    EXPECT_EQ(std::string(io.GetMediaFolder(true).Buffer()), PathOf("project/" + hash + "/Scene.vym/"));
    EXPECT_TRUE(fs::is_directory(PathOf("project/" + hash + "/Scene.vym")));
    io.Close();

    // A preferred folder comes first; without a resolver it is not used.
    VykFieldIO other(true, &status);
    other.SetVersion7Mode(true);
    ASSERT_TRUE(other.CreateFile(scene.c_str(), nullptr, true, false));
    other.SetXRefResolver(&resolver);
    // The same resolver still knows the project, but the preferred folder wins, and no hash folder
    // is put in between.
    EXPECT_EQ(std::string(other.GetMediaFolder(true, PathOf("pref").c_str()).Buffer()), PathOf("pref/Scene.vym/"));
    other.Close();
    VykFieldIO plain(true, &status);
    plain.SetVersion7Mode(true);
    ASSERT_TRUE(plain.CreateFile(scene.c_str(), nullptr, true, false));
    // With no resolver set, the preferred folder is passed over and the media goes beside the
    // scene.
    EXPECT_EQ(std::string(plain.GetMediaFolder(true, PathOf("pref2").c_str()).Buffer()), PathOf("Scene.vym/"));
    EXPECT_EQ(std::string(plain.GetProjectFolder(false).Buffer()), "");
    plain.Close();
}

TEST_F(FieldIOMedia, PathsRelativeToTheFile)
{
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.CreateFile(PathOf("scene.vyk").c_str(), nullptr, true, false));
    EXPECT_STREQ(io.GetRelativeFilePath(PathOf("tex/a.png").c_str()), "tex/a.png");
    // The folder tex does not exist in this test, so ".." has to be resolved in the text of the
    // path and not on disk.
    EXPECT_STREQ(io.GetFullFilePath("tex/../b.png"), PathOf("b.png").c_str());
    EXPECT_STREQ(io.GetAbsolutePath("/abs/c.png"), "/abs/c.png");
    io.Close();
    VykString text("dir");
    VykAppendSeparator(text);
    EXPECT_STREQ(text.Buffer(), "dir/");
    // A second call changes nothing, because the separator is already there.
    VykAppendSeparator(text);
    EXPECT_STREQ(text.Buffer(), "dir/");
}

TEST_F(FieldIOMedia, ACallersFolderOrTheSideFolderTakesTheMedia)
{
    const std::string image = MakeFile("image.png", "bytes");
    const std::string scene = PathOf("scene.vyk");
    WriteScene(scene, true, {image});

    // A caller's folder is made with its parents and used as it is.
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenFile(scene.c_str()));
    const Extraction e = Extract(io, 0, image, PathOf("out/media").c_str());
    EXPECT_TRUE(e.extracted);
    EXPECT_EQ(e.fileName, PathOf("out/media/image.png"));
    // The relative name is counted from the scene's folder even when the caller chose the target
    // folder.
    EXPECT_EQ(e.relativeName, "out/media/image.png");
    // With a folder given by the caller, the side folder must not be made at all, not even empty.
    EXPECT_FALSE(fs::exists(PathOf("scene.vym")));
    io.Close();

    // A resolver without the embedded-file project leaves the folder beside the file.
    VykXRefResolver resolver;
    VykFieldIO other(true, &status);
    other.SetVersion7Mode(true);
    ASSERT_TRUE(other.OpenFile(scene.c_str()));
    other.SetXRefResolver(&resolver);
    EXPECT_EQ(std::string(other.GetMediaFolder(true).Buffer()), PathOf("scene.vym/"));
    other.SetExtractionFolder(PathOf("chosen/").c_str());
    EXPECT_STREQ(other.GetExtractionFolder(), PathOf("chosen/").c_str());
    other.Close();
}

TEST_F(FieldIOMedia, ProjectMediaFolderFallsBackStepByStep)
{
    // Each step is made unusable by a regular file where its folder would go.
    struct Case {
        const char* label;
        const char* embeddedProject;  // under the test folder, or null for no such project
        const char* temporaryProject;
        std::vector<std::string> blocked;
        bool fromMemory;
        bool found;
        const char* expected;  // "<hash>" stands for the hash folder of the file's path
    };
    // The rows walk through the order of choice: embedded project, beside the file, temporary
    // project, private folder. A memory file has no path, hence no hash folder and no folder
    // beside it; it gets the temporary project as it stands, or nothing.
    const Case cases[] = {
        {"embedded project", "embedded", "temporary", {}, false, true, "embedded/<hash>/scene.vym/"},
        {"embedded project blocked: beside the file", "embedded", "temporary", {"embedded"}, false, true,
         "scene.vym/"},
        {"beside the file blocked: temporary project", nullptr, "temporary", {"scene.vym"}, false, true,
         "temporary/<hash>/scene.vym/"},
        {"temporary project blocked: a private folder", "embedded", "temporary",
         {"embedded", "scene.vym", "temporary"}, false, true, "<private>scene.vym/"},
        {"every step blocked", nullptr, "temporary", {"scene.vym", "temporary", "tmp"}, false, false, nullptr},
        {"from memory: the temporary project itself", nullptr, "temporary", {}, true, true, "temporary/"},
        {"from memory without projects", nullptr, nullptr, {}, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the row before left behind, files in the way as well as folders. tmp is then
        // made again before the blocking, since a row may want a file in its place.
        for (const char* folder : {"embedded", "temporary", "scene.vym", "tmp"})
            fs::remove_all(PathOf(folder));
        fs::create_directory(PathOf("tmp"));
        for (const std::string& file : c.blocked) {
            fs::remove_all(PathOf(file));
            MakeFile(file, "in the way");
        }
        VykXRefResolver resolver;
        if (c.embeddedProject)
            resolver.AddProject("EmbeddedFileProject", PathOf(c.embeddedProject).c_str());
        if (c.temporaryProject)
            resolver.AddProject("TemporaryFileProject", PathOf(c.temporaryProject).c_str());

        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        if (c.fromMemory)
            ASSERT_TRUE(io.CreateMemory(nullptr, 0, nullptr, true, false));
        else
            ASSERT_TRUE(io.CreateFile(PathOf("scene.vyk").c_str(), nullptr, true, false));
        VykString out;
        EXPECT_EQ(io.GetProjectMediaFolder(&resolver, out, nullptr), c.found);
        if (c.expected) {
            std::string expected = PathOf(c.expected);
            const size_t at = expected.find("<hash>");
            // The hash depends on where the test folder lies, so it can only be filled in at run
            // time. 6 is the length of the marker.
            if (at != std::string::npos)
                expected.replace(at, 6, VykPathHashName(VykString(io.GetFullPath()).Lower().Buffer()).Buffer());
            if (std::string(c.expected).rfind("<private>", 0) == 0) {
                // The random name is known only after the call, so the whole expected path is
                // rebuilt from GetPrivateFolder. 9 is the length of the marker, and the folder
                // already ends in a separator.
                expected = io.GetPrivateFolder().Buffer() + std::string(c.expected + 9);
                // The path ends in a separator, so the first parent_path only removes that and the
                // second removes scene.vym, leaving the private folder.
                ExpectPrivateFolder(fs::path(expected).parent_path().parent_path().string());
            }
            EXPECT_EQ(std::string(out.Buffer()), expected);
            EXPECT_TRUE(fs::is_directory(expected));
            // The folder found is kept for the rest of the file.
            EXPECT_EQ(std::string(io.GetMediaFolder(false).Buffer()), expected);
        }
        io.Close();
    }
}

TEST_F(FieldIOMedia, ExtractionFallsBackToTheTemporaryFolderThenToExistingFiles)
{
    const std::string image = MakeFile("image.png", "bytes");
    const std::string scene = PathOf("scene.vyk");
    WriteScene(scene, true, {image});
    // The media folder beside the file cannot be made: a file holds its name.
    MakeFile("scene.vym", "in the way");
    fs::create_directory(PathOf("local"));
    const std::string local = MakeFile("local/image.png", "local bytes");
    // Taken from the working directory and not from the scene's folder, because the relative name
    // is expected to lead to the local file from there.
    const std::string localRelative = fs::relative(local, fs::current_path()).generic_string();

    // Describes what the caller passes in and what must come back. The scene holds the same
    // content in all rows; only the temporary folder and the names differ.
    struct Case {
        const char* label;
        bool temporaryWritable;
        const char* name;          // the name stored in the file
        std::string relativeName;  // the caller's relative name
        bool result;
        bool extracted;
        std::string fileName;
    };
    // The rows go down the fallbacks in order. An existing file counts as a result but not as
    // extracted, and when nothing is left the name comes back as it was given.
    const Case cases[] = {
        {"into a private folder", true, "image.png", "", true, true, "<private>image.png"},
        {"an existing file under the name", false, image.c_str(), "", true, false, image},
        {"an existing file under the relative name", false, "gone/image.png", localRelative, true, false, local},
        {"nowhere to go", false, "gone/image.png", "", false, false, "gone/image.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(PathOf("tmp"));
        if (c.temporaryWritable) {
            fs::create_directory(PathOf("tmp"));
        } else {
            // A temporary folder below a regular file cannot be written either.
            MakeFile("tmp", "in the way");
        }
        // Setting the folder succeeds even for a path below a regular file. The trouble shows only
        // when the extraction tries to use it.
        ASSERT_TRUE(VykPathUtils::SetTempFolder(PathOf(c.temporaryWritable ? "tmp" : "tmp/sub").c_str()));
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenFile(scene.c_str()));
        ASSERT_TRUE(io.BeginReadFieldInstance("Content", 0));
        VykString fileName(c.name);
        VykString relative(c.relativeName.c_str());
        bool extracted = false;
        // Called directly and not through Extract, because these rows need to pass in a relative
        // name of their own.
        EXPECT_EQ(io.ExtractEmbeddedFile(fileName, relative, nullptr, &extracted, VykClassId()), c.result);
        io.EndReadField();
        EXPECT_EQ(extracted, c.extracted);
        std::string expected = c.fileName;
        if (expected.rfind("<private>", 0) == 0) {
            expected = io.GetPrivateFolder().Buffer() + expected.substr(9);
            ExpectPrivateFolder(fs::path(expected).parent_path().string());
        }
        EXPECT_EQ(std::string(fileName.Buffer()), expected);
        if (c.extracted) {
            EXPECT_EQ(ReadAll(expected), "bytes");
        }
        // The side folder that could not be made is reported with code 1.
        EXPECT_EQ(status.GetCode(), VykStatus::UnknownError);
        EXPECT_NE(std::string(status.GetErrorString()).find("Unable to create directory"), std::string::npos);
        io.Close();
    }
    // The existing file was only pointed at; the embedded bytes must not have replaced its
    // content.
    EXPECT_EQ(ReadAll(local), "local bytes");
}

TEST_F(FieldIOMedia, AFileExtractedEarlierAndGoneSinceNamesTheTemporaryFolder)
{
    const std::string image = MakeFile("image.png", "bytes");
    const std::string scene = PathOf("scene.vyk");
    WriteScene(scene, true, {image});
    fs::remove(image);
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenFile(scene.c_str()));
    const Extraction first = Extract(io, 0, "image.png");
    ASSERT_TRUE(first.extracted);
    ASSERT_EQ(first.fileName, PathOf("scene.vym/image.png"));
    // The name stays recorded as extracted while its file is gone, which is the state this test is
    // about.
    fs::remove(first.fileName);
    // Asked again under the name it was extracted from: nothing is written anew.
    const Extraction again = Extract(io, 0, "image.png");
    EXPECT_TRUE(again.result);
    EXPECT_FALSE(again.extracted);
    // The path names the place in the temporary folder although no file is there; the relative
    // name still tells where the file was first put.
    EXPECT_EQ(again.fileName, PathOf("tmp/image.png"));
    EXPECT_EQ(again.relativeName, "scene.vym/image.png");
    EXPECT_FALSE(fs::exists(PathOf("tmp/image.png")));
    io.Close();
}

TEST_F(FieldIOMedia, EmbedsOnlyWhatNamesAReadableFile)
{
    const std::string image = MakeFile("image.png", "bytes");
    fs::create_directory(PathOf("dir"));
    // Opening a pipe to read waits for a writer, and none comes here. If the type of the file were
    // not checked first, the test would hang and not fail.
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
    struct Case {
        const char* label;
        std::string path;
        std::string fallback;
        bool result;
    };
    // The fallback counts only when the first path gives no file, and it is held to the same
    // checks. A relative fallback is looked up from the scene's folder. On Linux 5000 characters
    // exceed the limit for a path and 300 the limit of 255 for one name.
    const Case cases[] = {
        {"empty", "", "", false},
        {"a folder", PathOf("dir"), "", false},
        {"a folder with its separator", PathOf("dir/"), "", false},
        {"a path too long for the system", PathOf(std::string(5000, 'x') + ".png"), "", false},
        {"a name too long for the system", PathOf("dir/" + std::string(300, 'y') + ".png"), "", false},
        {"a missing relative path", "relative/none.png", "", false},
        {"a pipe", PathOf("pipe"), "", false},
        {"a device", "/dev/zero", "", false},
        {"a missing file with a pipe as fallback", PathOf("missing.png"), PathOf("pipe"), false},
        {"a path through ..", PathOf("dir/../image.png"), "", true},
        {"a missing file with a folder as fallback", PathOf("missing.png"), PathOf("dir"), false},
        {"a missing file with a readable fallback", PathOf("missing.png"), image, true},
        {"a missing file with a fallback relative to the file", PathOf("missing.png"), "dir/../image.png", true},
        {"a missing file with a relative fallback that is a folder", PathOf("missing.png"), "dir", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateFile(PathOf("s.vyk").c_str(), nullptr, true, false));
        io.BeginWriteField("Content");
        EXPECT_EQ(io.WriteEmbeddedFile(c.path.c_str(), c.fallback.c_str(), VykClassId()), c.result);
        io.EndWriteField();
        // A source that cannot be embedded is an ordinary answer and not an error, so the status
        // is 0 in all rows.
        EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();
        io.Close();
    }
}

TEST_F(FieldIOMedia, AnEmptyContentLeavesItsNameToALaterContentOfTheName)
{
    // Two clips of one file whose first embedding failed: the first
    // "Content" is empty, the second holds the bytes.
    const std::string image = MakeFile("image.png", "bytes");
    const std::string scene = PathOf("scene.vyk");
    {
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateFile(scene.c_str(), nullptr, true, false));
        // Opened and closed without a value, to leave an empty first instance.
        io.BeginWriteField("Content");
        io.EndWriteField();
        io.BeginWriteField("Content");
        EXPECT_TRUE(io.WriteEmbeddedFile(image.c_str(), "", VykClassId()));
        io.EndWriteField();
        io.Close();
    }
    fs::remove(image);
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenFile(scene.c_str()));
    // This failure must not record the name as extracted. Otherwise the second instance would be
    // taken as already done and its bytes never written.
    const Extraction empty = Extract(io, 0, image);
    EXPECT_FALSE(empty.result);
    EXPECT_FALSE(empty.extracted);
    const Extraction full = Extract(io, 1, image);
    EXPECT_TRUE(full.result);
    EXPECT_TRUE(full.extracted);
    // In scene.vym itself and not in a numbered subfolder, since the empty instance has claimed no
    // place.
    EXPECT_EQ(full.fileName, PathOf("scene.vym/image.png"));
    EXPECT_EQ(ReadAll(PathOf("scene.vym/image.png")), "bytes");
}

TEST_F(FieldIOMedia, AFileThatCannotTakeItsNameIsNotReportedExtracted)
{
    const std::string image = MakeFile("image.png", "bytes");
    const std::string scene = PathOf("scene.vyk");
    WriteScene(scene, true, {image});
    fs::remove(image);
    // The first name is too long for one folder entry, the second for a whole path as well.
    for (const std::string& name : {std::string(300, 'z'), std::string(100000, 'w') + ".png"}) {
        // Traces the length, as the name itself would flood the output.
        SCOPED_TRACE(name.size());
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenFile(scene.c_str()));
        const Extraction e = Extract(io, 0, name);
        EXPECT_FALSE(e.result);
        EXPECT_FALSE(e.extracted);
        // On failure the name comes back untouched, so the caller does not get a path where no
        // file is.
        EXPECT_EQ(e.fileName, name);
        // Under a name that fits, the same content is extracted afterwards.
        const Extraction next = Extract(io, 0, "image.png");
        EXPECT_TRUE(next.extracted);
        EXPECT_EQ(ReadAll(PathOf("scene.vym/image.png")), "bytes");
        // Removes the one good extraction, so the final listing shows only what the long names
        // left behind: nothing.
        fs::remove_all(PathOf("scene.vym"));
    }
    for (const std::string& file : ListFiles(mTemp.Path()))
        EXPECT_EQ(file, "scene.vyk");
}

TEST_F(FieldIOMedia, ATemplateNameOfManyPartsTakesTimeInProportionToItsLength)
{
    // A name read from a file: 20000 parts, far deeper than a folder can be.
    std::string name;
    std::string expected = PathOf("scene.vym/templates");
    // Builds the name and the expected path side by side: each "ab." adds one "/ab", and the
    // closing "z" adds no folder.
    for (int i = 0; i < 20000; ++i) {
        name += "ab.";
        expected += "/ab";
    }
    name += "z";
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.CreateFile(PathOf("scene.vyk").c_str(), nullptr, true, false));
    VykString folder;
    // The limit is wide enough for a slow machine, yet meant to catch work that grows with the
    // square of the number of parts.
    VykFinishesWithin(std::chrono::seconds(60), "a templates folder of 20000 parts",
                      [&] { folder = io.GetTemplatesFolder(name.c_str(), true); });
    // The full path is returned although the system cannot hold folders that deep. The next check
    // shows that the upper levels were still made.
    EXPECT_EQ(std::string(folder.Buffer()), expected);
    EXPECT_TRUE(fs::is_directory(PathOf("scene.vym/templates/ab/ab")));
    io.Close();
}

TEST_F(FieldIOMedia, LinksPlantedBesideTheDocumentAreRefusedAndWriteNothingElsewhere)
{
    const std::string image = MakeFile("image.png", "author's bytes");
    const std::string scene = PathOf("scene.vyk");
    WriteScene(scene, true, {image});
    fs::remove(image);
    fs::create_directory(PathOf("victim"));
    const std::string victim = MakeFile("victim/a.txt", "victim bytes");
    // Says where the link is put, what it points at, and by which way the extraction comes to it.
    struct Case {
        const char* label;
        const char* link;       // below the test folder, pointing at the victim folder or file
        bool toFile;
        bool withResolver;
        const char* templateName;  // extract as that template, or null for the media folder
    };
    const Case cases[] = {
        {"the media file", "scene.vym/image.png", true, false, nullptr},
        {"the media file, through a resolver", "scene.vym/image.png", true, true, nullptr},
        {"the media folder", "scene.vym", false, false, nullptr},
        {"the media folder, through a resolver", "scene.vym", false, true, nullptr},
        {"the templates folder", "scene.vym/templates", false, false, "x.y.z"},
        {"a folder of a template name", "scene.vym/templates/x", false, false, "x.y.z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the link of the row before but not what it points at, so the victim folder stays
        // in place from row to row.
        fs::remove_all(PathOf("scene.vym"));
        // The real folders above the link have to exist first. For "scene.vym/templates/x" that is
        // scene.vym/templates, and only x is a link.
        fs::create_directories(fs::path(PathOf(c.link)).parent_path());
        fs::create_symlink(c.toFile ? victim : PathOf("victim"), PathOf(c.link));
        VykXRefResolver resolver;
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenFile(scene.c_str()));
        if (c.withResolver)
            io.SetXRefResolver(&resolver);
        // Asked for before extracting, as a caller with a template would do. The text is copied
        // into a std::string because the returned VykString lives only until the end of the
        // statement.
        const std::string folder = c.templateName ? io.GetTemplatesFolder(c.templateName, true).Buffer() : "";
        const Extraction e = Extract(io, 0, c.templateName ? "z.template" : image, folder.c_str());
        EXPECT_FALSE(e.result);
        EXPECT_FALSE(e.extracted);
        const std::string refusal = io.GetExtractionRefusal().Buffer();
        // The refusal has to give the reason and, in the next check, the file it concerns, so that
        // a user can act on it.
        EXPECT_NE(refusal.find("symbolic link"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(c.templateName ? "z.template" : "image.png"), std::string::npos) << refusal;
        EXPECT_EQ(ReadAll(victim), "victim bytes");
        // The bytes show that the old file was not overwritten; the list shows that no new one was
        // put beside it.
        EXPECT_EQ(ListFiles(PathOf("victim")), std::vector<std::string>{"a.txt"});
        EXPECT_TRUE(ListFiles(PathOf("tmp")).empty()) << "nothing goes elsewhere in the file's place";
        io.Close();
    }
}

TEST_F(FieldIOMedia, TheFallbackMediaFolderIsPrivateAndGoesWithItsList)
{
    const std::string image = MakeFile("image.png", "author's bytes");
    const std::string scene = PathOf("scene.vyk");
    WriteScene(scene, true, {image});
    // The folder beside the file cannot be made, and another user has made
    // the folder a shared temporary name would give, with a link in it.
    MakeFile("scene.vym", "in the way");
    fs::create_directory(PathOf("victim"));
    const std::string victim = MakeFile("victim/a.txt", "victim bytes");
    fs::create_directory(PathOf("tmp/scene.vym"));
    fs::create_symlink(victim, PathOf("tmp/scene.vym/image.png"));

    std::vector<std::string> folders;
    {
        // Declared outside the loop, so it outlives both field IOs. It is given to each of them
        // before the scene is opened.
        VykTemporaryFolders kept;
        VykXRefResolver resolver;
        // Two rounds on one scene: each must get a private folder of its own and not share one
        // because the names agree.
        for (int i = 0; i < 2; ++i) {
            VykStatus status;
            VykFieldIO io(true, &status);
            io.SetVersion7Mode(true);
            io.SetTemporaryFolders(&kept);
            ASSERT_TRUE(io.OpenFile(scene.c_str()));
            io.SetXRefResolver(&resolver);
            const Extraction e = Extract(io, 0, image);
            EXPECT_TRUE(e.extracted);
            EXPECT_EQ(ReadAll(e.fileName), "author's bytes");
            const fs::path media = fs::path(e.fileName).parent_path();
            // Inside the private folder the media folder keeps its usual name, so the private
            // folder is one level further up.
            EXPECT_EQ(media.filename(), "scene.vym");
            folders.push_back(media.parent_path().string());
            ExpectPrivateFolder(folders.back());
            io.Close();
        }
        EXPECT_NE(folders[0], folders[1]);
        // The list keeps the folders past the field IO.
        for (const std::string& folder : folders)
            EXPECT_TRUE(fs::exists(folder));
    }
    // The list went out of scope just above, and the folders it kept must have gone with it.
    for (const std::string& folder : folders)
        EXPECT_FALSE(fs::exists(folder));
    // Unchanged bytes show that the link waiting in tmp/scene.vym was not written through.
    EXPECT_EQ(ReadAll(victim), "victim bytes");
}
