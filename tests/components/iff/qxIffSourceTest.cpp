// Stream sources: commands and filters on pipes, the compress filters, search
// lists and the plain-path open that runs nothing.
#include "components/iff/qxIffFile.h"
#include "components/iff/qxIffStream.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/foundation/platform/VykPlatformProcess.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Opens streams from the sources that a name can stand for, such as commands, memory images,
// descriptors, mapped files, drivers and files on a search list, and checks the data, flags and
// error codes that result. Tests that write through a command close the stream before reading its
// output, since closing is what waits for the command. Options, environment variables, the current
// folder and the search list are shared by the whole process, so tests that change them for a
// while put the former value back.
class IffPipeTest : public VykTempFolderTest {};

// Only the yes or no matters here; the directory that was found is dropped. It lets a test skip
// itself where a program is not installed.
bool HaveProgram(const char* name)
{
    std::string directory;
    return qxIffFindProgram(name, directory);
}

TEST_F(IffPipeTest, WritesIntoACommandsInput)
{
    const std::string out = PathOf("sorted.txt");
    const std::string name = "|sort > " + out;
    qxIffStream* s = qxIffOpen(name.c_str(), "w");
    ASSERT_NE(nullptr, s);
    EXPECT_NE(0, s->flags & 0x10); // not seekable
    const std::string lines = "pear\napple\nfig\n";
    // sort prints nothing until its input ends, so the output file is complete only after the
    // close below.
    ASSERT_EQ(int32_t(lines.size()), qxIffWrite(s, lines.data(), int32_t(lines.size())));
    EXPECT_EQ(0, qxIffClose(s)); // waits for sort
    EXPECT_EQ("apple\nfig\npear\n", ReadAll(out));
}

TEST_F(IffPipeTest, CompressedFilesPassThroughCompressAndZcat)
{
    if (!HaveProgram("compress") || !HaveProgram("zcat"))
        GTEST_SKIP() << "compress (Debian's ncompress) or zcat is not installed";
    // 5000 lines drawn from 37 different ones make 43645 bytes, repetitive enough that the stored
    // file must come out smaller.
    std::string payload;
    for (int i = 0; i < 5000; ++i)
        payload += "chunk " + std::to_string(i % 37) + "\n";
    const std::string path = PathOf("data.Z");
    qxIffStream* w = qxIffOpen(path.c_str(), "w");
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(int32_t(payload.size()), qxIffWrite(w, payload.data(), int32_t(payload.size())));
    ASSERT_EQ(0, qxIffClose(w));
    const std::string stored = ReadAll(path);
    ASSERT_GE(stored.size(), 2u);
    // The compress format begins with the bytes 1F 9D. The cast is needed because plain char may
    // be signed, and 9D would then compare as a negative number.
    EXPECT_EQ(0x1F, uint8_t(stored[0]));
    EXPECT_EQ(0x9D, uint8_t(stored[1]));
    EXPECT_LT(stored.size(), payload.size());

    // Read back from the file: the probe finds the magic and runs zcat.
    qxIffStream* r = qxIffOpen(path.c_str(), "r");
    ASSERT_NE(nullptr, r);
    // The buffer has 10 bytes to spare, so a count equal to the payload size proves that nothing
    // follows the data. The spare bytes are cut off before the comparison.
    std::string back(payload.size() + 10, '\0');
    EXPECT_EQ(int32_t(payload.size()), qxIffRead(r, back.data(), int32_t(back.size())));
    back.resize(payload.size());
    EXPECT_EQ(payload, back);
    EXPECT_EQ(0, qxIffClose(r));

    // The same bytes as a memory image: a pump thread feeds zcat.
    std::string image = stored;
    // The name carries the address and length of the image in decimal. The string must therefore
    // stay alive and unchanged until the stream is closed.
    const std::string name = "mem:" + std::to_string(reinterpret_cast<uintptr_t>(image.data())) + "," + std::to_string(image.size());
    qxIffStream64* m = qxIffOpen64(name.c_str(), "r");
    ASSERT_NE(nullptr, m);
    std::string fromMemory(payload.size(), '\0');
    EXPECT_EQ(int64_t(payload.size()), qxIffRead64(m, fromMemory.data(), int64_t(fromMemory.size())));
    EXPECT_EQ(payload, fromMemory);
    EXPECT_EQ(0, qxIffClose64(m));

    // An output on a pipe is never compressed.
    const std::string plain = PathOf("piped.Z");
    // The path ends in .Z but belongs to a command, so the suffix has no effect and the three
    // bytes arrive as written.
    const std::string command = "|cat > " + plain;
    qxIffStream* p = qxIffOpen(command.c_str(), "w");
    ASSERT_NE(nullptr, p);
    qxIffWrite(p, "abc", 3);
    qxIffClose(p);
    EXPECT_EQ("abc", ReadAll(plain));
}

TEST_F(IffPipeTest, FilterOnAMemoryImageUsesAPumpThread)
{
    std::string image = "line three\nline one\nline two\n";
    const std::string name = "mem:" + std::to_string(reinterpret_cast<uintptr_t>(image.data())) + "," + std::to_string(image.size());
    qxIffStream* s = qxIffOpen(name.c_str(), "r");
    ASSERT_NE(nullptr, s);
    // The filter is put onto the open stream, and the same pointer comes back: reads from s now
    // give the output of sort instead of the image.
    ASSERT_EQ(s, qxIffFilter("sort", "r", s));
    // Sorting only reorders the lines, so the output has exactly the length of the image.
    std::string sorted(image.size(), '\0');
    EXPECT_EQ(int32_t(image.size()), qxIffRead(s, sorted.data(), int32_t(sorted.size())));
    EXPECT_EQ("line one\nline three\nline two\n", sorted);
    EXPECT_EQ(0, qxIffClose(s));
}

TEST_F(IffPipeTest, UpdateOfAPipeInputIsSpooled)
{
    const std::string path = MakeFile("input.txt", "spooled bytes");
    const std::string name = "|cat " + path;
    for (const int option : {1, 2}) {
        SCOPED_TRACE(option);
        // The option is global. The former value goes back right after the open, before any check
        // can end the test early.
        const int former = qxIffSetOption(1, option);
        qxIffStream* s = qxIffOpen(name.c_str(), "r+");
        qxIffSetOption(1, former);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(13, s->dataSize);
        // The flag for a stream that cannot seek is clear although the input came from a pipe: the
        // data was copied first. That is also why the total of 13 bytes is known and the seek to
        // the start works.
        EXPECT_EQ(0, s->flags & 0x10);
        char text[13] = {};
        ASSERT_EQ(13, qxIffRead(s, text, 13));
        EXPECT_EQ("spooled bytes", std::string(text, 13));
        EXPECT_EQ(0, qxIffSeek(s, 0, 0));
        EXPECT_EQ(0, qxIffClose(s));
    }
}

TEST_F(IffPipeTest, PlainPathOpenRunsNothing)
{
    char* former = VykPlatformGetCurrentFolder();
    // Both "|touch x" and a file x made by running it are relative names, so they would appear in
    // the test folder, where the checks look.
    ASSERT_TRUE(VykPlatformSetCurrentFolder(mTemp.Path().c_str()));
    {
        qxIffFile4 file;
        // The bar is taken as part of the file name: a file called "|touch x" is created, and no
        // command runs that would create x.
        ASSERT_TRUE(file.openPlain("|touch x", "w"));
        file.close();
    }
    EXPECT_TRUE(VykPlatformPathExists(PathOf("|touch x").c_str()));
    EXPECT_FALSE(VykPlatformPathExists(PathOf("x").c_str()));
    {
        qxIffFile8 file;
        // Open on the file class treats the name in the same way and finds the file made above.
        EXPECT_TRUE(file.Open("|touch x", "r"));
    }
    EXPECT_FALSE(VykPlatformPathExists(PathOf("x").c_str()));
    VykPlatformSetCurrentFolder(former);
    std::free(former);
}

TEST_F(IffPipeTest, SearchListsFindFiles)
{
    MakeFile("found.dat", "x");
    MakeFile("0lead.dat", "y");
    // The directories are separated here by a semicolon and by a tab. Each entry ends up with
    // exactly one slash at its end, so three slashes shrink to one, and a directory that does not
    // exist is still kept.
    qxIffSearchList* list = qxIffNewSearchList((mTemp.Path() + "///;/nonexistent\t" + mTemp.Path() + "/sub").c_str());
    ASSERT_NE(nullptr, list);
    std::vector<std::string> entries;
    for (qxIffNode* node = list->list.head; node->next; node = node->next)
        entries.push_back(node->name);
    EXPECT_EQ((std::vector<std::string>{mTemp.Path() + "/", "/nonexistent/", mTemp.Path() + "/sub/"}), entries);
    list->flags = 1;
    // The swap hands back the list used before. That one is put back before this list is freed, so
    // the current list never points at freed memory.
    qxIffSearchList* former = qxIffSwapSearchList(list);
    std::string directory;
    EXPECT_TRUE(qxIffFindFile("found.dat", "r", directory));
    EXPECT_EQ(mTemp.Path() + "/", directory);
    EXPECT_FALSE(qxIffFindFile("missing.dat", "r", directory));
    // A name beginning with 0 ignores the list (and is not found here).
    EXPECT_FALSE(qxIffFindFile("0lead.dat", "r", directory));
    // The file exists on the list, but a name opened for writing is not looked up there; error 24
    // tells this apart from the empty name, which gives 21.
    EXPECT_FALSE(qxIffFindFile("found.dat", "w", directory));
    EXPECT_EQ(24, qxIffGetError());
    EXPECT_FALSE(qxIffFindFile("", "r", directory));
    EXPECT_EQ(21, qxIffGetError());
    // Opening by name finds it on the list.
    qxIffStream* s = qxIffOpen("found.dat", "r");
    ASSERT_NE(nullptr, s);
    // The stream records the directory in which the name was found.
    EXPECT_STREQ((mTemp.Path() + "/").c_str(), s->directory);
    qxIffClose(s);
    qxIffSwapSearchList(former);
    qxIffFreeSearchList(list);

    // Only the first word is looked up as a program; the arguments after it are ignored.
    EXPECT_TRUE(qxIffFindProgram("sh -c true", directory));
    EXPECT_FALSE(directory.empty());
}

// A suffix still counts when a comma or dot and a number follow it, but not inside a longer
// extension, and not in names that stand for commands.
TEST(IffNames, SuffixesAndSplitNames)
{
    EXPECT_EQ(1, qxIffHasSuffix("a/b/data.Z", "Z"));
    EXPECT_EQ(1, qxIffHasSuffix("data.Z,3", "Z"));
    EXPECT_EQ(1, qxIffHasSuffix("data.Z.1", "Z"));
    EXPECT_EQ(0, qxIffHasSuffix("data.Zip", "Z"));
    EXPECT_EQ(0, qxIffHasSuffix("|cat data.Z", "Z"));
    EXPECT_EQ(0, qxIffHasSuffix("pipe:cat data.Z", "Z"));
    struct Case {
        const char* path;
        const char* stem;
        const char* extension;
        const char* frame;
    };
    // A numeric part is taken as the frame whether it comes last or just before the extension, and
    // it may be negative. The folder is cut off at either kind of slash. Of "a.b.c" only the last
    // part becomes the extension, so the stem keeps its dot.
    const Case cases[] = {
        {"dir/shot.vyk", "shot", "vyk", ""},
        {"dir\\shot.vyk.12", "shot", "vyk", "12"},
        {"shot.12.vyk", "shot", "vyk", "12"},
        {"shot.-3", "shot", "", "-3"},
        {"a.b.c", "a.b", "c", ""},
        {"plain", "plain", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string stem, extension, frame;
        qxIffSplitName(c.path, stem, extension, frame);
        EXPECT_EQ(c.stem, stem);
        EXPECT_EQ(c.extension, extension);
        EXPECT_EQ(c.frame, frame);
    }
}

TEST(IffNames, DataPathAndProjectDirectories)
{
    qxIffSetProjectDirs("/graph", "/proj");
    std::string proj;
    // The first directory is returned and the second comes back through the pointer. The first is
    // also published as GRAPH in the environment.
    EXPECT_EQ("/graph", qxIffGetProjectDirs(&proj));
    EXPECT_EQ("/proj", proj);
    EXPECT_STREQ("/graph", std::getenv("GRAPH"));
    const std::string path = qxIffDataPath("drivers");
    EXPECT_EQ(0u, path.find(". "));
    // The spaces on both sides make sure that a whole entry matches and not just part of a longer
    // path.
    EXPECT_NE(std::string::npos, path.find(" /graph/flib/drivers "));
    EXPECT_NE(std::string::npos, path.find(" /usr/local/spi/lib/drivers"));
    // Counting starts at 1 because 10 separating spaces make 11 entries.
    size_t words = 1;
    for (char c : path)
        words += c == ' ';
    EXPECT_EQ(11u, words);
}

TEST_F(IffPipeTest, InterpreterRunsSpecialCommands)
{
    // With COMSPEC set, "dir ..." runs through it with "/c" and the command.
    const std::string script = MakeFile("interp.sh", "#!/bin/sh\necho \"$1|$2\" > \"" + PathOf("args.txt") + "\"\n");
    ASSERT_EQ(0, qxIffSystem(("chmod +x " + script).c_str()));
    const char* former = std::getenv("COMSPEC");
    // Copied because the pointer from getenv may no longer be valid after setenv. The former
    // pointer is used later only to tell an unset variable from an empty one.
    const std::string saved = former ? former : "";
    setenv("COMSPEC", script.c_str(), 1);
    EXPECT_EQ(0, qxIffSystem("dir somewhere"));
    if (former)
        setenv("COMSPEC", saved.c_str(), 1);
    else
        unsetenv("COMSPEC");
    EXPECT_EQ("/c|dir somewhere\n", ReadAll(PathOf("args.txt")));
    EXPECT_EQ(-1, qxIffSystem("/nonexistent/program"));
}

} // namespace

namespace {

TEST_F(IffPipeTest, DriverProgramsAreFoundInTheDataDirectories)
{
    // The folder .flib/drivers under HOME is one of the places searched, so HOME is pointed at the
    // test folder for a while.
    const std::string drivers = PathOf(".flib/drivers");
    ASSERT_EQ(0, qxIffSystem(("mkdir -p " + drivers).c_str()));
    const std::string script = MakeFile(".flib/drivers/echodrv", "#!/bin/sh\necho \"$1 $2\"\n");
    ASSERT_EQ(0, qxIffSystem(("chmod +x " + script).c_str()));
    const char* former = std::getenv("HOME");
    const std::string saved = former ? former : "";
    setenv("HOME", mTemp.Path().c_str(), 1);
    std::string directory;
    EXPECT_TRUE(qxIffFindDriver("echodrv", directory));
    EXPECT_EQ(drivers + "/", directory);
    // The part before the colon names the driver. It is run with the word read and the rest of the
    // name, which the script echoes back as its first line.
    qxIffStream* s = qxIffOpen("echodrv:some/where", "r");
    // HOME is put back once the driver has been found and started, and before the first check that
    // can end the test.
    setenv("HOME", saved.c_str(), 1);
    ASSERT_NE(nullptr, s);
    EXPECT_NE(0, s->flags & 0x2000);
    char line[64] = {};
    ASSERT_NE(nullptr, qxIffReadLine(s, line, sizeof(line)));
    EXPECT_STREQ("read some/where\n", line);
    EXPECT_EQ(0, qxIffClose(s));
}

TEST_F(IffPipeTest, UpdateOfAPipeOutputGoesThroughATemporaryFile)
{
    int fds[2];
    // fds[0] is the reading end and fds[1] the writing end; the stream gets the writing end by its
    // number.
    ASSERT_TRUE(VykPlatformCreatePipe(fds));
    const std::string name = "fd:" + std::to_string(fds[1]);
    qxIffStream* s = qxIffOpen(name.c_str(), "w+");
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, s->flags & 0x10); // the temporary file is seekable
    ASSERT_EQ(0, qxIffBeginGroup(s, qxIffTagFOR4, int32_t(qxIffTag("TEST").value())));
    ASSERT_EQ(0, qxIffWriteChunk(s, qxIffTag("DATA"), 3, "abc"));
    ASSERT_EQ(0, qxIffClose(s)); // patched in the copy, then sent on
    std::string received(64, '\0');
    // Room for 64 bytes lets surplus output show up in the count. The 24 are 8 for the group
    // header and 16 for its contents: 4 for the type, 8 for the chunk header, 3 of data and 1 of
    // padding.
    const int64_t got = VykPlatformReadDescriptor(fds[0], received.data(), 64);
    VykPlatformCloseDescriptor(fds[0]);
    ASSERT_EQ(24, got);
    // The literal is split after \x03 because the letters abc would otherwise be read as more hex
    // digits. The explicit length keeps the NUL bytes.
    EXPECT_EQ(std::string("FOR4\0\0\0\x10TESTDATA\0\0\0\x03" "abc\0", 24), received.substr(0, 24));
}

TEST_F(IffPipeTest, MappedImagesAreReadInPlace)
{
    const std::string path = MakeFile("mapped.bin", "mapped bytes");
    // Mapping can be asked for by option 2 or by the mmap: prefix on the name; both must give the
    // same kind of stream.
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        qxIffStream* s = nullptr;
        if (option) {
            const int former = qxIffSetOption(2, 1);
            s = qxIffOpen(path.c_str(), "r");
            qxIffSetOption(2, former);
        } else {
            s = qxIffOpen(("mmap:" + path).c_str(), "r");
        }
        ASSERT_NE(nullptr, s);
        EXPECT_NE(0, s->flags & 0x100);
        EXPECT_EQ(12, s->dataSize);
        const void* at = qxIffReadPointer(s, 6);
        ASSERT_NE(nullptr, at);
        EXPECT_EQ("mapped", std::string(static_cast<const char*>(at), 6));
        // The first call moved the position by 6, so 6 of the 12 bytes remain. Asking for 7 gives
        // null and error 16 rather than a shorter piece.
        EXPECT_EQ(nullptr, qxIffReadPointer(s, 7));
        EXPECT_EQ(16, qxIffGetError());
        EXPECT_EQ(0, qxIffClose(s));
    }
}

} // namespace

namespace {

TEST_F(IffPipeTest, WritingToACommandThatEndedFailsWithoutEndingTheProcess)
{
    qxIffStream* s = qxIffOpen("|true", "w");
    ASSERT_NE(nullptr, s);
    // true exits without reading anything. The pause gives it time to end, so that the writes find
    // no reader on the pipe.
    VykPlatformSleep(50);
    const std::string block(1 << 20, 'x');
    // Without a cache the data goes to the pipe during the write calls, so the error is already
    // set when it is checked below.
    qxIffSetWriteCache(s, 0);
    qxIffWrite(s, block.data(), int32_t(block.size()));
    qxIffWrite(s, block.data(), int32_t(block.size()));
    EXPECT_EQ(40, qxIffGetError());
    // Reaching this check at all shows that the broken pipe came back as an error and its signal
    // did not end the test program.
    EXPECT_EQ(EPIPE, qxIffGetSystemError());
    qxIffClose(s);
}

} // namespace

namespace {

TEST_F(IffPipeTest, CurrentSearchListAndMoveToFront)
{
    ASSERT_EQ(0, qxIffSystem(("mkdir -p " + PathOf("sub")).c_str()));
    MakeFile("top.dat", "t");
    MakeFile("sub/deep.dat", "d");
    qxIffSetSearchPath(mTemp.Path().c_str());
    qxIffAddSearchPath(PathOf("sub").c_str());
    std::string directory;
    // The list now holds the test folder and then sub, so deep.dat is found in the second entry.
    // Opening for update searches the list just as reading does.
    EXPECT_TRUE(qxIffFindFile("deep.dat", "r+", directory));
    EXPECT_EQ(PathOf("sub") + "/", directory);
    qxIffSetMoveToFront(true);
    // Finding the file in the second entry now also moves that entry to the front, which the check
    // of the head below confirms.
    EXPECT_TRUE(qxIffFindFile("deep.dat", "r", directory));
    qxIffSetMoveToFront(false);
    // Swapping in null takes the list out without freeing it, so it can be inspected and then
    // handed back by qxIffUseSearchList.
    qxIffSearchList* current = qxIffSwapSearchList(nullptr);
    ASSERT_NE(nullptr, current);
    EXPECT_STREQ((PathOf("sub") + "/").c_str(), current->list.head->name);
    qxIffUseSearchList(current);
    EXPECT_TRUE(qxIffFindFile("top.dat", "r", directory));
    qxIffUseSearchList(nullptr); // frees the list made by qxIffSetSearchPath
    EXPECT_FALSE(qxIffFindFile("top.dat", "r", directory));
}

} // namespace
