/*
 * Runs the local file transport, the resource class in front of it, the qxFs helpers and the
 * transport registry against real files and compares status codes as well as the bytes left on
 * disk. The fixture-based cases create their input under a temporary folder with MakeFile, act on
 * it through a transport or resource, and read the result back with ReadAll or std::filesystem. A
 * single qxStatus is passed by reference through a whole sequence of calls. The steps inside a
 * case depend on their order: a file opened, moved or removed early decides the code expected from
 * the calls after it.
 */
#include "components/qx/base/utility/qxFileSystem.h"
#include "components/qx/base/utility/qxLocalFileTransport.h"
#include "components/qx/base/utility/qxResource.h"
#include "components/qx/base/utility/qxTransportRegistry.h"

#include "tests/components/qx/qxTestPrint.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Only a pointer is handed on, without a length, so the text must not contain a NUL of its own.
qxString Utf8(const std::string& text)
{
    return qxString(text.c_str(), qxString::kUtf8);
}

// Byte i is (i * 131 + 7) mod 256, so the data starts 7, 138, 13. Because 131 is odd, all 256
// values occur, zero included, before the pattern repeats; code that stops at a NUL or alters line
// ends would be noticed.
std::string FileBytes(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i * 131 + 7);
    return bytes;
}

// A directory listing comes in no guaranteed order, so names are sorted before they are compared
// with a fixed list.
std::vector<std::string> Sorted(const std::vector<qxString>& names)
{
    std::vector<std::string> out;
    for (const qxString& name : names)
        out.push_back(name.GetUtf8());
    std::sort(out.begin(), out.end());
    return out;
}

class qxTransportTest : public VykTempFolderTest
{
protected:
    // The same place as PathOf, but as the qxString that transports and resources take;
    // std::filesystem and ReadAll are given PathOf itself.
    qxString Path(const std::string& name) const { return Utf8(PathOf(name)); }
};

TEST_F(qxTransportTest, CopiesAFileOfWholeBlocksByteForByte)
{
    // 8192 is exactly two reads of 4096 bytes. The second read therefore ends on the last byte and
    // still succeeds, and only the third one, which gets nothing, reports the end.
    const std::string bytes = FileBytes(8192);
    MakeFile("source.bin", bytes);
    LocalFileTransport source(Path("source.bin"));
    qxStatus status;
    ASSERT_EQ(source.open(status, kQxOpenRead).code(), 0);
    char block[4096];
    uint64_t got = 0;
    EXPECT_EQ(source.read(status, block, 4096, &got).code(), 0);
    EXPECT_EQ(source.read(status, block, 4096, &got).code(), 0);
    EXPECT_EQ(source.read(status, block, 4096, &got).code(), qxStatusEndOfFile);
    EXPECT_EQ(got, 0u); // the end of the file is met by an empty read
    source.close(status);

    // This helper answers with plain numbers: 0 for a finished copy and 1 when the source does not
    // exist.
    EXPECT_EQ(qxFsCopy(PathOf("source.bin").c_str(), PathOf("copy.bin").c_str()), 0);
    EXPECT_EQ(ReadAll(PathOf("copy.bin")), bytes);
    EXPECT_EQ(qxFsCopy(PathOf("missing.bin").c_str(), PathOf("never.bin").c_str()), 1);
}

TEST_F(qxTransportTest, ReportsTheCodesOfRefusedOperations)
{
    MakeFile("file.dat", "abc");
    qxStatus status;

    qxResource file(Path("file.dat"));
    // A copy onto itself has to be refused before the destination is opened for writing, because
    // that would truncate the source. The next check shows that the content survived.
    EXPECT_EQ(file.copyTo(status, file).code(), qxStatusNoOverwritePermission);
    EXPECT_EQ(ReadAll(PathOf("file.dat")), "abc");
    // Nothing has been opened so far. The refusal is visible both in the returned code and in the
    // text left in the status that was passed in.
    EXPECT_EQ(file.close(status).code(), qxStatusFileNotOpen);
    EXPECT_STREQ(status.message(), "File is not open");
    // The vector belongs to a temporary unique_ptr that lives until the end of the full
    // expression, which is long enough for list to use it.
    EXPECT_EQ(file.list(status, *std::make_unique<std::vector<qxString>>(), false).code(), qxStatusNotADirectory);

    qxResource other(Path("other.dat"));
    // From here on the file stays open, and that alone makes the second open, the copy and the
    // removal fail with the same code.
    ASSERT_EQ(file.open(status, kQxOpenRead).code(), 0);
    EXPECT_EQ(file.open(status, kQxOpenRead).code(), qxStatusFileOpen);
    EXPECT_EQ(file.copyTo(status, other).code(), qxStatusFileOpen);
    EXPECT_EQ(file.remove(status).code(), qxStatusFileOpen);
    ASSERT_EQ(other.open(status, kQxOpenWrite).code(), 0);
    // Calls the transport beneath the resource directly, with both ends open, so the transport's
    // own check is the one being tested.
    EXPECT_EQ(file.transport()->copyTo(status, *other.transport()).code(), qxStatusFileOpen);

    std::vector<qxString> names;
    LocalFileTransport missing(Path("missing"));
    EXPECT_EQ(missing.list(status, names, false).code(), qxStatusIOError);

    // 260 characters with the separator still list; 261 are too long.
    for (size_t length : {259u, 260u}) {
        // Pads the folder's path with 'd' up to the wanted total length. The subtraction is
        // unsigned, so the temporary folder's path must not be longer than 259 characters or the
        // count would wrap round.
        std::string deep = PathOf("");
        deep += std::string(length - deep.size(), 'd');
        LocalFileTransport longPath(Utf8(deep));
        // The I/O error is the sign that the length was accepted: the lookup went ahead and found
        // no such directory. For 259 the sum is 260 and passes; for 260 it is 261 and is rejected.
        const int32_t expected = length + 1 > 260 ? qxStatusPathTooLong : qxStatusIOError;
        EXPECT_EQ(longPath.list(status, names, false).code(), expected) << length;
    }
}

TEST_F(qxTransportTest, ReadsThatFailBeforeTheEndReportAnIOProblem)
{
    // Reading a directory's stream fails at once: not a short success.
    LocalFileTransport folder(Utf8(mTemp.Path()));
    qxStatus status;
    // Opening a directory for reading is expected to succeed; the failure appears only with the
    // first read.
    ASSERT_EQ(folder.open(status, kQxOpenRead).code(), 0);
    char buffer[16];
    // Starts at a value other than 0, so the later check proves that the failing read has set the
    // count itself.
    uint64_t got = 7;
    EXPECT_EQ(folder.read(status, buffer, sizeof(buffer), &got).code(), qxStatusIOError);
    EXPECT_EQ(got, 0u);
    LocalFileTransport closed(Path("x"));
    // Without an open stream, read and write answer with an I/O error, not with the code that
    // close uses for a file that is not open. The count argument may be left out.
    EXPECT_EQ(closed.read(status, buffer, 1).code(), qxStatusIOError);
    EXPECT_EQ(closed.write(status, buffer, 1).code(), qxStatusIOError);
}

TEST_F(qxTransportTest, ListsEntriesWithDotsAndFullPaths)
{
    ASSERT_TRUE(std::filesystem::create_directory(PathOf("empty")));
    std::vector<qxString> names;
    qxStatus status;
    qxResource empty(Path("empty"));
    EXPECT_EQ(empty.list(status, names, false).code(), 0);
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", ".."}));
    MakeFile("empty/a.mc", "1");
    // The vector still holds the two names of the first call. The listing has to replace them,
    // since otherwise five entries would be compared with three.
    EXPECT_EQ(empty.list(status, names, true).code(), 0);
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{PathOf("empty/."), PathOf("empty/.."), PathOf("empty/a.mc")}));
}

TEST_F(qxTransportTest, CopiesATreeAndGoesOnPastAFailingEntry)
{
    ASSERT_TRUE(std::filesystem::create_directories(PathOf("tree/sub")));
    // 5000 is not a multiple of 4096, so a copy working in blocks of that size has to end with a
    // short one of 904 bytes.
    MakeFile("tree/a.bin", FileBytes(5000));
    MakeFile("tree/sub/b.bin", "bee");
    // The link's target is never created, so the entry shows up in the listing but cannot be
    // opened for copying.
    std::filesystem::create_symlink(PathOf("nowhere"), PathOf("tree/dangling"));
    ASSERT_TRUE(std::filesystem::create_directory(PathOf("copy"))); // an existing destination is accepted

    qxResource tree(Path("tree"));
    qxResource copy(Path("copy"));
    qxStatus status;
    // The result is read from the status afterwards. Listing order is not fixed, so the failing
    // entry's code has to survive successful copies made after it.
    tree.copyTo(status, copy);
    EXPECT_EQ(status.code(), qxStatusFileDoesNotExist); // the unreadable entry's status
    EXPECT_EQ(ReadAll(PathOf("copy/a.bin")), FileBytes(5000));
    EXPECT_EQ(ReadAll(PathOf("copy/sub/b.bin")), "bee");

    // With flag 64 a non-empty directory is refused; without it its entries go first.
    EXPECT_EQ(tree.remove(status, kQxRemoveSelfOnly).code(), qxStatusDirectoryNotEmpty);
    EXPECT_EQ(tree.remove(status).code(), 0);
    EXPECT_FALSE(std::filesystem::exists(PathOf("tree")));
    // Neither the copy nor the removal may have created the link's target by writing through it.
    EXPECT_TRUE(std::filesystem::exists(PathOf("nowhere")) == false);
}

TEST_F(qxTransportTest, NeverRecursesThroughASymbolicLink)
{
    std::filesystem::create_directory(PathOf("kept"));
    MakeFile("kept/inside.bin", "keep");
    std::filesystem::create_directory_symlink(PathOf("kept"), PathOf("link"));
    qxResource link(Path("link"));
    qxStatus status;
    // If the link counted as a directory, a removal that empties directories first would go
    // through it and delete kept/inside.bin.
    EXPECT_FALSE(link.isDirectory());
    EXPECT_EQ(link.remove(status).code(), 0);
    EXPECT_EQ(ReadAll(PathOf("kept/inside.bin")), "keep");
}

TEST_F(qxTransportTest, KeepsItsFirstDirectoryAnswer)
{
    std::filesystem::create_directory(PathOf("gone"));
    // The trailing slash must not prevent the path from being recognised, or removed, as a
    // directory.
    LocalFileTransport gone(Path("gone/"));
    qxStatus status;
    // The positive answer is stored in the object and outlives the directory, so a transport that
    // has once said yes cannot be used to find out whether the directory is still there.
    EXPECT_TRUE(gone.isDirectory());
    EXPECT_EQ(gone.remove(status).code(), 0);
    EXPECT_TRUE(gone.isDirectory()); // never refreshed
    LocalFileTransport later(Path("later"));
    EXPECT_FALSE(later.isDirectory()); // a failed query is not kept
    std::filesystem::create_directory(PathOf("later"));
    EXPECT_TRUE(later.isDirectory());
}

TEST_F(qxTransportTest, MakesDirectoriesWithTheirParents)
{
    LocalFileTransport deep(Path("t/a/b"));
    qxStatus status;
    EXPECT_EQ(deep.makeDirectories(status).code(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("t/a/b")));
    // makeDirectory creates a single level: an existing directory and a missing parent are both
    // errors, with different codes. makeDirectories above created t and t/a on the way.
    EXPECT_EQ(LocalFileTransport(Path("t/a")).makeDirectory(status).code(), qxStatusFileExists);
    EXPECT_EQ(LocalFileTransport(Path("none/x")).makeDirectory(status).code(), qxStatusIOError);

    LocalFileTransport unique(Path("t/placeholder"));
    EXPECT_EQ(unique.makeUniqueDirectory(status).code(), 0);
    // The path has to be read after the call, because the last component, "placeholder", has been
    // replaced by a generated name of 10 characters under the same parent.
    const qxPath made(unique.path());
    EXPECT_EQ(made.GetDirectory(), Path("t"));
    EXPECT_EQ(made.GetFileName().GetLength(), 10u);
    EXPECT_TRUE(std::filesystem::is_directory(made.GetText().GetUtf8()));
}

TEST_F(qxTransportTest, OpensTemporaryFilesBesideThePath)
{
    LocalFileTransport temporary(Path("cache.mcx"));
    qxStatus status;
    ASSERT_EQ(temporary.openTemporary(status, kQxOpenWrite).code(), 0);
    const qxPath made(temporary.path());
    EXPECT_EQ(made.GetDirectory(), Utf8(mTemp.Path()));
    // The generated name begins with the first three characters of the requested one, here "cac"
    // from "cache.mcx". The prefix falls back to "AST" for "." and for an empty name, as checked
    // below.
    EXPECT_EQ(made.GetFileName().SubString(0, 3), qxString(u"cac"));
    EXPECT_EQ(temporary.write(status, "xyz", 3).code(), 0);
    // Closing comes before ReadAll so that buffered bytes have reached the file.
    temporary.close(status);
    EXPECT_EQ(ReadAll(made.GetText().GetUtf8()), "xyz");
    EXPECT_EQ(LocalFileTransport::temporaryPrefix(qxString(u".")), qxString(u"AST"));
    EXPECT_EQ(LocalFileTransport::temporaryPrefix(qxString()), qxString(u"AST"));
}

TEST_F(qxTransportTest, OpensWithTheModeOfItsFlags)
{
    struct Case {
        int flags;
        const char* mode;
    };
    // Binary is the default and the text flag replaces the 'b' with a 't'. Append wins over read
    // and write, while read and write together simply join their letters to "rwb".
    const Case cases[] = {
        {kQxOpenRead, "rb"},     {kQxOpenWrite, "wb"},
        {kQxOpenRead | kQxOpenText, "rt"}, {kQxOpenAppend, "a+b"},
        {kQxOpenAppend | kQxOpenRead | kQxOpenWrite, "a+b"}, {kQxOpenRead | kQxOpenWrite, "rwb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalFileTransport::openMode(c.flags), c.mode) << c.flags;

    qxStatus status;
    LocalFileTransport missing(Path("missing.dat"));
    EXPECT_EQ(missing.open(status, kQxOpenRead).code(), qxStatusFileDoesNotExist);
    MakeFile("both.dat", "1");
    LocalFileTransport both(Path("both.dat"));
    // The file exists, so this code concerns the combination of flags; a missing file gets a code
    // of its own, as seen above.
    EXPECT_EQ(both.open(status, kQxOpenRead | kQxOpenWrite).code(), qxStatusIOError);
    LocalFileTransport append(Path("both.dat"));
    // Append must keep the "1" already in the file, which makes the final content "12".
    ASSERT_EQ(append.open(status, kQxOpenAppend).code(), 0);
    append.write(status, "2", 1);
    append.close(status);
    EXPECT_EQ(ReadAll(PathOf("both.dat")), "12");
}

TEST(qxLocalFileTransportFactory, TakesFileUrlsAndPlainPaths)
{
    struct Case {
        const char16_t* text;
        const char16_t* path;
    };
    // The scheme is matched in lower case only, so an upper-case one stays part of the path. After
    // three slashes a Unix path keeps the last one as its root, while a path starting with a drive
    // letter loses all three.
    const Case cases[] = {
        {u"file:C:\\x", u"C:\\x"},  {u"file:///C:\\x", u"C:\\x"}, {u"FILE:C:\\x", u"FILE:C:\\x"},
        {u"C:\\x", u"C:\\x"},       {u"file:///tmp/x", u"/tmp/x"}, {u"file:rel/x", u"rel/x"},
        {u"/abs/x", u"/abs/x"},
    };
    LocalFileTransportFactory factory;
    for (const Case& c : cases) {
        // The factory returns a raw pointer that the caller owns.
        std::unique_ptr<qxTransport> transport(factory.create(qxString(c.text)));
        ASSERT_NE(transport, nullptr);
        EXPECT_EQ(transport->path(), qxString(c.path));
        EXPECT_EQ(transport->name(), qxString(u"LocalFileTransport"));
        EXPECT_EQ(transport->separator(), u'/');
    }
    // Without a separator in the path both parts are empty: the whole text is not taken as the
    // file name.
    LocalFileTransport bare(qxString(u"data.mcc"));
    EXPECT_EQ(bare.fileName(), qxString());
    EXPECT_EQ(bare.directory(), qxString());
    // A backslash also counts as a separator here, although separator() answers '/'. The directory
    // part keeps its trailing separator.
    LocalFileTransport nested(qxString(u"C:\\a\\b.mcc"));
    EXPECT_EQ(nested.fileName(), qxString(u"b.mcc"));
    EXPECT_EQ(nested.directory(), qxString(u"C:\\a\\"));
}

TEST_F(qxTransportTest, TellsFileFactsAndOwners)
{
    MakeFile("facts.bin", FileBytes(1234));
    qxResourceInfo record;
    EXPECT_EQ(qxResource::queryInfo(Path("facts.bin"), record).code(), 0);
    EXPECT_TRUE(record.exists);
    EXPECT_TRUE(record.isFile);
    EXPECT_TRUE(record.readable);
    EXPECT_EQ(record.size, 1234);
    EXPECT_GT(record.modificationTime, 1600000000);
    EXPECT_GT(record.creationTime, 1600000000);
    // A missing file is not an error for the query: the code is 0 and the answer is in the exists
    // field. The record is reused, so the true from the first query must be overwritten.
    EXPECT_EQ(qxResource::queryInfo(Path("missing"), record).code(), 0);
    EXPECT_FALSE(record.exists);

    qxResource resource(Path("facts.bin"));
    qxStatus status;
    EXPECT_EQ(resource.info(status, record, true).code(), 0);
    // "Unknown" is what a failed owner lookup leaves behind, as the missing file below shows, so
    // any other text means that the lookup worked.
    EXPECT_NE(record.owner, "Unknown");
    EXPECT_EQ(record.owner.find('\\'), std::string::npos); // no domain part
    EXPECT_FALSE(record.group.empty());
    qxResource missing(Path("missing"));
    // The record still holds the owner found for facts.bin; the failed lookup has to reset it and
    // not leave the old name standing.
    EXPECT_EQ(missing.transport()->ownerAndGroup(status, record).code(), -1);
    EXPECT_EQ(std::string(status.message()), "Failed to query Owner/Group of " + PathOf("missing"));
    EXPECT_EQ(record.owner, "Unknown");

    EXPECT_TRUE(qxFsExists(PathOf("facts.bin").c_str()));
    EXPECT_TRUE(qxFsIsWritable(PathOf("facts.bin").c_str()));
    EXPECT_FALSE(qxFsExists(u"/no/such/qx/file"));
    EXPECT_TRUE(qxFsPathExists(PathOf("facts.bin").c_str()));
    EXPECT_TRUE(qxFsPathIsWritable(qxPath(Path("facts.bin"))));
    EXPECT_FALSE(qxFsPathExists(qxPath(Path("nothing"))));
}

TEST_F(qxTransportTest, ReadsWholeFilesThroughTheFrontEnd)
{
    MakeFile("read.bin", "0123456789");
    // Larger than the longest request below, 11 bytes, so that even the failing read stays within
    // the buffer.
    char buffer[16] = {};
    const std::string path = PathOf("read.bin");
    EXPECT_EQ(qxFsReadFile(path.c_str(), buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(qxFsReadFile(path.c_str(), buffer, 4), 4);
    // The read is all or nothing: asking for 11 of 10 bytes gives -1, not the 10 that exist, while
    // exactly 10 succeeds.
    EXPECT_EQ(qxFsReadFile(path.c_str(), buffer, 11), -1); // the read meets the end
    EXPECT_EQ(qxFsReadFile(path.c_str(), buffer, 0), 0);
    EXPECT_EQ(qxFsReadFile(path.c_str(), nullptr, 4), -1);
    EXPECT_EQ(qxFsReadFile(path.c_str(), buffer, -1), -1);
}

TEST_F(qxTransportTest, MovesByRenameOrByCopy)
{
    MakeFile("from.bin", "move me");
    qxResource from(Path("from.bin"));
    qxResource to(Path("to.bin"));
    qxStatus status;
    EXPECT_EQ(from.moveTo(status, to).code(), 0);
    EXPECT_EQ(ReadAll(PathOf("to.bin")), "move me");
    EXPECT_FALSE(std::filesystem::exists(PathOf("from.bin")));
    // The source is gone after the first move, so repeating it fails. The destination must be left
    // intact, because the generic move below starts from it.
    EXPECT_EQ(from.moveTo(status, to).code(), qxStatusFileDoesNotExist);

    // The generic move: a copy, then removal.
    LocalFileTransport source(Path("to.bin"));
    LocalFileTransport target(Path("again.bin"));
    // The qualified name switches off virtual dispatch, so the base class's version runs even
    // though the object is a LocalFileTransport.
    EXPECT_EQ(source.qxTransport::moveTo(status, target).code(), 0);
    EXPECT_EQ(ReadAll(PathOf("again.bin")), "move me");
    EXPECT_FALSE(std::filesystem::exists(PathOf("to.bin")));
}

TEST(qxFsIsReservedDeviceName, KnowsTheDeviceNames)
{
    struct Case {
        const char16_t* path;
        bool reserved;
    };
    // Directory, extension and letter case are ignored, but the rest must match exactly: COM and
    // LPT need a digit, 0 does not count as one, and longer words such as "console" are ordinary
    // names.
    const Case cases[] = {
        {u"con", true},   {u"dir/con.txt", true}, {u"Com7", true}, {u"lpt1.mc", true}, {u"NUL", true},
        {u"COM0", false}, {u"LPT", false},        {u"NULL", false}, {u"console", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qxFsIsReservedDeviceName(qxPath(qxString(c.path))), c.reserved) << qxString(c.path).GetUtf8();
}

TEST(qxTransportRegistry, AsksRegisteredFactoriesFirst)
{
    class Only : public qxTransportFactory
    {
    public:
        qxTransport* create(const qxString& path) override
        {
            // Returning null means that the path is not this factory's, and the registry goes on
            // looking.
            return path == qxString(u"special:x") ? new LocalFileTransport(qxString(u"/special")) : nullptr;
        }
    };
    // The registry is a single shared object and is given only a pointer, so the factory has to
    // outlive this test; hence static.
    static Only only;
    qxTransportRegistry& registry = qxTransportRegistry::instance();
    EXPECT_EQ(&registry, &qxTransportRegistry::instance());
    registry.registerFactory(&only);
    std::unique_ptr<qxResource> special(registry.open(qxString(u"special:x")));
    ASSERT_NE(special, nullptr);
    // The path proves which factory answered: the text asked for was "special:x", and only the
    // factory above turns it into "/special".
    EXPECT_EQ(special->path(), qxString(u"/special"));
    std::unique_ptr<qxTransport> plain(registry.find(qxString(u"/plain")));
    EXPECT_EQ(plain->path(), qxString(u"/plain"));
}

TEST(qxTransportDefaults, AnswerNotImplemented)
{
    // Deriving from the complete local transport saves implementing the rest of the interface. The
    // two overrides pass straight on to the base class, so its default answers can be reached by
    // ordinary virtual calls.
    class Minimal : public LocalFileTransport
    {
    public:
        Minimal() : LocalFileTransport(qxString(u"x")) {}
        qxStatus& openTemporary(qxStatus& status, int flags) override { return qxTransport::openTemporary(status, flags); }
        qxStatus& ownerAndGroup(qxStatus& status, qxResourceInfo& record) override
        {
            return qxTransport::ownerAndGroup(status, record);
        }
    };
    Minimal minimal;
    qxStatus status;
    EXPECT_EQ(minimal.openTemporary(status, kQxOpenRead), qxStatus(-1, "This function is not implemented."));
    qxResourceInfo record;
    EXPECT_EQ(minimal.ownerAndGroup(status, record), qxStatus(-1, "This function still not supported."));
    EXPECT_EQ(record.owner, "Unknown");
    EXPECT_EQ(minimal.qxTransport::makeDirectories(status).code(), -1);
}

} // namespace
