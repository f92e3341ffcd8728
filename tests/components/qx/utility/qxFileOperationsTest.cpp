/*
 * Tests of file copying, removal, moving, temporary file naming and temporary folder cleaning, run
 * on real files in a test folder. The fixture turns a bare name into a full path inside that
 * folder. The tests prepare their files first, then call an operation and check both the returned
 * status and what is left on disk. The naming test also sets the temporary directory, which lives
 * outside the fixture, so it puts the default back before it ends.
 */
#include "components/qx/base/utility/qxFileOperations.h"
#include "components/qx/base/utility/qxTempFiles.h"

#include "tests/components/qx/qxTestPrint.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class qxFileOperationsTest : public VykTempFolderTest
{
protected:
    std::string P(const std::string& name) const { return PathOf(name); }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // Copies the text into a std::string so that == compares characters and not the addresses of
    // two char arrays.
    static std::string Message(const qxStatus& status) { return status.message(); }
};

TEST_F(qxFileOperationsTest, CopiesAndRefusesAnExistingDestination)
{
    MakeFile("a.txt", "alpha");
    MakeFile("b.txt", "beta");
    EXPECT_EQ(qxFileCopy(P("a.txt").c_str(), P("c.txt").c_str(), false).code(), 0);
    EXPECT_EQ(ReadAll(P("c.txt")), "alpha");

    // Without the overwrite flag an existing destination gets its own code and b.txt keeps "beta".
    // The same call with true replaces the content.
    const qxStatus exists = qxFileCopy(P("a.txt").c_str(), P("b.txt").c_str(), false);
    EXPECT_EQ(exists.code(), kQxCopyDestinationExists);
    // rfind with start 0 can match only at the very beginning, so this is a prefix test. The
    // reason after the colon is left open.
    EXPECT_EQ(Message(exists).rfind("Error copying " + P("a.txt") + " to " + P("b.txt") + ": ", 0), 0u)
        << Message(exists);
    EXPECT_EQ(ReadAll(P("b.txt")), "beta");
    EXPECT_EQ(qxFileCopy(P("a.txt").c_str(), P("b.txt").c_str(), true).code(), 0);
    EXPECT_EQ(ReadAll(P("b.txt")), "alpha");

    // A missing source has a code of its own, while a missing destination folder ends in the
    // general code 1.
    EXPECT_EQ(qxFileCopy(u"/no/such/qx/source", u"/tmp/never", false).code(), kQxCopySourceMissing);
    EXPECT_EQ(qxFileCopy(P("a.txt").c_str(), P("none/x.txt").c_str(), false).code(), 1);
}

TEST_F(qxFileOperationsTest, RemovesAndReportsTheSystemText)
{
    MakeFile("gone.txt", "x");
    EXPECT_EQ(qxFileRemove(P("gone.txt").c_str()).code(), 0);
    EXPECT_FALSE(Exists(P("gone.txt")));
    const qxStatus missing = qxFileRemove(P("gone.txt").c_str());
    EXPECT_EQ(missing.code(), 1);
    // The text is owned by the caller and must outlive the comparison, so it is held in a variable
    // and released with std::free.
    char* text = VykPlatformErrorText(kVykErrorNotFound);
    EXPECT_EQ(Message(missing), text);
    std::free(text);
}

TEST_F(qxFileOperationsTest, MovesByRenameWithinAFolderElseByCopy)
{
    std::filesystem::create_directory(P("a"));
    std::filesystem::create_directory(P("b"));
    MakeFile("a/x.txt", "payload");
    EXPECT_EQ(qxFileMove(P("a/x.txt").c_str(), P("a/y.txt").c_str()).code(), 0);
    EXPECT_EQ(ReadAll(P("a/y.txt")), "payload");
    // This move goes from folder a to folder b through the qxPath overload. The source is checked
    // afterwards because a copy alone would also deliver the payload.
    EXPECT_EQ(qxFileMove(qxPath(qxString(P("a/y.txt").c_str())), qxPath(qxString(P("b/x.txt").c_str()))).code(), 0);
    EXPECT_EQ(ReadAll(P("b/x.txt")), "payload");
    EXPECT_FALSE(Exists(P("a/y.txt")));

    // A failed copy leaves the source and is the result.
    const qxStatus failed = qxFileMove(P("b/x.txt").c_str(), P("c/x.txt").c_str());
    // Folder c was never created, so the destination cannot be written. Only failure is required
    // here, not a certain code.
    EXPECT_NE(failed.code(), 0);
    EXPECT_TRUE(Exists(P("b/x.txt")));

    // Rename failures carry their reason under code 6.
    const qxStatus missing = qxFileMove(P("b/none.txt").c_str(), P("b/other.txt").c_str());
    EXPECT_EQ(missing.code(), kQxMoveRenameFailed);
    // The path in this text is the destination, b/other.txt, and not the source.
    EXPECT_EQ(Message(missing), "File or path specified by " + P("b/other.txt") + " name not found.");
    MakeFile("b/file", "f");
    // A folder cannot be renamed onto an existing plain file. That failure is not a missing name,
    // so it yields the general text, compared letter by letter.
    std::filesystem::create_directory(P("b/dir"));
    const qxStatus other = qxFileMove(P("b/dir").c_str(), P("b/file").c_str());
    EXPECT_EQ(other.code(), kQxMoveRenameFailed);
    EXPECT_EQ(Message(other), "Unkown system error.");
}

TEST_F(qxFileOperationsTest, NamesTemporaryFilesWithThePrefixAndProcessId)
{
    qxSetTempDirectory(qxString(mTemp.Path().c_str(), qxString::kUtf8));
    EXPECT_EQ(qxTempDirectory().GetText(), qxString(mTemp.Path().c_str(), qxString::kUtf8));
    const qxPath name = qxTempFileName(qxString(u"mcc"));
    // The name must end in the process id and the given suffix: for process 4321 the tail is
    // "4321.mcc". What stands between "AST" and this tail is not checked.
    qxString pid;
    pid.Format("%lld.mcc", static_cast<long long>(VykPlatformProcessId()));
    const std::u16string& file = name.GetFileName().Wide();
    EXPECT_EQ(name.GetDirectory(), qxTempDirectory().GetText());
    EXPECT_EQ(file.substr(0, 3), u"AST");
    EXPECT_EQ(file.substr(file.size() - pid.GetLength()), pid.Wide());
    // Making a name does not create the file.
    EXPECT_FALSE(Exists(name.GetText().GetUtf8()));

    const qxPath recovery = qxRecoverFileName(qxPath(qxString(P("").c_str())), qxString());
    EXPECT_EQ(recovery.GetFileName().SubString(0, 3), qxString(u"rec"));
    char* dup = qxTempFileNameDup("bin");
    // Stops the test on null, since building a std::string from a null pointer is undefined.
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(std::string(dup).rfind(mTemp.Path() + "/AST", 0), 0u);
    std::free(dup);
    char16_t* directory = qxTempDirectoryDupW();
    EXPECT_EQ(qxString(directory), qxTempDirectory().GetText());
    std::free(directory);

    // An empty string drops the directory set above and returns to the system default, which also
    // keeps the setting from reaching later tests.
    qxSetTempDirectory(qxString());
    const char* system = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset and gives "/tmp". The expected text goes
    // through qxPath so that a trailing slash in TMPDIR is dropped on both sides.
    const std::string expected = system && *system ? system : "/tmp";
    EXPECT_EQ(qxTempDirectory().GetText(), qxPath(qxString(expected.c_str())).GetText());
}

TEST_F(qxFileOperationsTest, CleansOnlyWeekOldTemporaryFiles)
{
    const int64_t now = VykPlatformGetUnixTime();
    struct Entry {
        const char* name;
        int64_t ageDays;
        bool removed;
    };
    // A file goes only if both its name and its age qualify. pim67890.unload has a fitting name
    // but is 6 days old, notes.txt is old enough but has no fitting name, and the ".keep" tail or
    // the missing digits in "jamout7" spoil a match.
    const Entry entries[] = {
        {"pim12345.unload", 8, true},   {"pim12345.unload.keep", 8, false}, {"pimsaTempWire.x", 8, true},
        {"session.ac$", 8, true},       {"jam0000out7", 8, true},           {"jam000cmd3.bat", 8, true},
        {"pim67890.unload", 6, false},  {"notes.txt", 30, false},           {"jamout7", 8, false},
    };
    for (const Entry& e : entries) {
        const std::string path = MakeFile(e.name, "x");
        // Ages are turned into seconds: 8 days put the file times 691200 seconds before now.
        const int64_t when = now - e.ageDays * 86400;
        ASSERT_TRUE(VykPlatformSetFileTimes(path.c_str(), when, when));
    }
    // The result is the number of files removed, here the five rows marked true. An empty or
    // missing folder gives 0.
    EXPECT_EQ(qxCleanTempFiles(qxString((mTemp.Path() + "/").c_str())), 5);
    for (const Entry& e : entries)
        EXPECT_EQ(Exists(P(e.name)), !e.removed) << e.name;
    EXPECT_EQ(qxCleanTempFiles(qxString()), 0);
    EXPECT_EQ(qxCleanTempFiles(qxString(P("missing").c_str())), 0);
}

} // namespace
