/*
 * Writes exact bytes to files in a temporary folder, opens them with VykMotionFile and checks what
 * its line reader, scanners, keyword tables, printing and diagnostics do with them. A successful
 * Open already stands on the first line that is neither blank nor a comment, so the checks read at
 * once and call NextLine only to go further. Scanners work from a cursor within that line and
 * leave it at the next token, so the order of calls within a test matters. Two character sets
 * steer the splitting: one is skipped between tokens, the other ends a word.
 */
#include "vyksdk/formats/motion/VykMotionFile.h"

#include "tests/support/VykTestLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace vyk_motion_file_test {

namespace fs = std::filesystem;

// Holds no carriage return, so in a file with CR LF line ends the \r stays part of the last word
// or number of a line.
constexpr const char* kBlankSet = " \t\n";
// Adds the comma, the parentheses and the carriage return, so that a pair such as (inf -3) splits
// into its two numbers.
constexpr const char* kAsfSet = " \t,()\r\n";
const double kInf = std::numeric_limits<double>::infinity();

// Gives each test a folder of its own, removed with its contents afterwards, and helpers that move
// raw bytes to and from files in it.
class VykMotionFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name keep apart the folders of tests that run at the same
        // time in several processes.
        mFolder = fs::temp_directory_path() /
                  ("vyk_motion_file_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    // Returns the path of a new file; the counter gives f0.dat, f1.dat and so on, so a second call
    // within a test does not overwrite the first file.
    std::string Write(const std::string& bytes)
    {
        const std::string path = (mFolder / ("f" + std::to_string(mCount++) + ".dat")).string();
        // Binary mode keeps \r, \n and zero bytes as given. The stream is a temporary, so it is
        // flushed and closed at the end of this statement, before the path can be opened for
        // reading.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string ReadBack(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path mFolder;
    int mCount = 0;
};

// Diagnostics delivered to the callbacks, in order.
std::vector<std::string> gMessages;
// The callbacks take a plain function, which cannot capture a test's state; hence the messages go
// to a global vector that the test using it must clear first.
void Collect(const char* message)
{
    gMessages.emplace_back(message);
}

// One row of the table test: the file's text, the skip set and comment mark to open it with, and
// the checks to run on the opened file.
struct EdgeCase
{
    const char* name;
    std::string text;
    const char* skip;
    const char* comment;
    // Some checks capture the long strings of the test body by reference, so the rows must not
    // outlive that body.
    std::function<void(VykMotionFile&)> check;
};

TEST_F(VykMotionFileTest, EdgeCasesOfTheTextBase)
{
    const std::string longLine(25000, 'a');
    // With its terminating zero this line fills the initial buffer of 10240 bytes exactly, and the
    // file ends right there without a line end.
    const std::string lastLine(10239, 'b');
    const std::string sixty = std::string(50, 'w') + "0123456789";
    const std::vector<EdgeCase> cases = {
        {"only blank and comment lines", "# one\n\n   \n\t# two\n", kBlankSet, "#",
         [](VykMotionFile& f) {
             // Open succeeds although no line is left to read: the line is empty, the end is
             // reached and the four skipped lines are counted.
             EXPECT_STREQ(f.GetLine(), "");
             EXPECT_TRUE(f.IsEndOfFile());
             EXPECT_EQ(f.GetLineNumber(), 4);
         }},
        {"25000 characters grow the buffer to 30718", longLine + "\nx\n", kBlankSet, "#",
         [&](VykMotionFile& f) {
             EXPECT_EQ(std::string(f.GetLine()), longLine);
             // The buffer starts at 10240 bytes and grows in steps of 10239: one step gives 20479,
             // too few for 25000 characters, and two give 30718.
             EXPECT_EQ(f.GetBufferSize(), 30718);
             ASSERT_TRUE(f.NextLine());
             EXPECT_STREQ(f.GetLine(), "x");
             EXPECT_EQ(f.GetLineNumber(), 2);
         }},
        {"last line of 10239 characters without a line end", "a\n" + lastLine, kBlankSet, "#",
         [&](VykMotionFile& f) {
             ASSERT_TRUE(f.NextLine());
             EXPECT_EQ(std::string(f.GetLine()), lastLine);
             EXPECT_FALSE(f.NextLine());
             EXPECT_TRUE(f.IsEndOfFile());
         }},
        {"comment only as the first non-separator", "  # skipped text\n12 # 3\n", kBlankSet, "#",
         [](VykMotionFile& f) {
             EXPECT_EQ(f.GetLineNumber(), 2);
             EXPECT_TRUE(f.LinesSkipped());
             int32_t value = 0;
             VykString word;
             ASSERT_TRUE(f.ReadInt(value));
             EXPECT_EQ(value, 12);
             ASSERT_TRUE(f.ReadWord(word));
             EXPECT_STREQ(word.Buffer(), "#");
             ASSERT_TRUE(f.ReadInt(value));
             EXPECT_EQ(value, 3);
         }},
        {"longer keyword first, any case", "Frames: 20\nframes: 21\n", kBlankSet, "#",
         [](VykMotionFile& f) {
             // The entry with the empty keyword ends the table; the functions take no length, so a
             // table needs it.
             VykMotionKeyword table[] = {{"Frame Time:", 0}, {"Frames:", 0}, {"", 0}};
             int32_t value = 0;
             // FindKeyword only looks: the count stays 0 and the cursor stays before the keyword.
             // MatchKeyword counts the hit and moves past the keyword and the blanks after it, to
             // 20.
             EXPECT_EQ(f.FindKeyword(table), 1);
             EXPECT_EQ(table[1].count, 0);
             EXPECT_EQ(f.MatchKeyword(table), 1);
             EXPECT_STREQ(f.GetCursor(), "20");
             ASSERT_TRUE(f.NextLine());
             // The lower-case spelling matches although the file was opened with its
             // case-sensitive flag set; that flag does not govern keywords.
             EXPECT_EQ(f.MatchKeyword(table), 1);
             ASSERT_TRUE(f.ReadInt(value));
             EXPECT_EQ(value, 21);
             EXPECT_EQ(table[1].count, 2);
             // The cursor is at the end of the line here, so nothing matches and the count stays
             // 2.
             EXPECT_EQ(f.MatchKeyword(table), -1);
             VykMotionFile::ResetKeywordCounts(table);
             EXPECT_EQ(table[1].count, 0);
         }},
        {"a keyword matches the start of a longer word", "ROOTS\n", kBlankSet, "#",
         [](VykMotionFile& f) {
             VykMotionKeyword table[] = {{"ROOT", 0}, {"", 0}};
             // No separator is needed after a keyword: ROOT matches in ROOTS and leaves the S to
             // be read next.
             EXPECT_EQ(f.MatchKeyword(table), 0);
             EXPECT_STREQ(f.GetCursor(), "S");
         }},
        {"scaled real, then an unscaled -inf", "1.5 -inf\n", kBlankSet, "#",
         [](VykMotionFile& f) {
             double value = 0.0;
             // The second argument scales the number: 1.5 times 2 gives 3. The cursor then already
             // stands on the next token.
             ASSERT_TRUE(f.ReadDouble(value, 2.0));
             EXPECT_EQ(value, 3.0);
             EXPECT_STREQ(f.GetCursor(), "-inf");
             ASSERT_TRUE(f.ReadDouble(value, 2.0));
             EXPECT_EQ(value, -kInf);
             EXPECT_FALSE(f.ReadDouble(value, 2.0));
         }},
        {"pair with inf over the ASF separators", "(inf -3)\r\n", kAsfSet, "#",
         [](VykMotionFile& f) {
             double pair[2] = {};
             ASSERT_TRUE(f.ReadDoublePair(pair, 1.0));
             EXPECT_EQ(pair[0], kInf);
             EXPECT_EQ(pair[1], -3.0);
             // The closing parenthesis and the \r are both in the skip set, so nothing remains
             // after the pair.
             EXPECT_STREQ(f.GetCursor(), "");
         }},
        {"word cut at 50 leaves 10 at the cursor", sixty + "\n", kBlankSet, "#",
         [&](VykMotionFile& f) {
             // The limit of 50 counts characters without the terminating zero, so the buffer needs
             // 51 bytes. The z filling would show a missing terminator.
             char buffer[51];
             std::memset(buffer, 'z', sizeof(buffer));
             ASSERT_TRUE(f.ReadWord(buffer, 50));
             EXPECT_EQ(std::string(buffer), sixty.substr(0, 50));
             EXPECT_STREQ(f.GetCursor(), "0123456789");
         }},
        {"Error true and Warning false without callbacks", "x\n", kBlankSet, "#",
         [](VykMotionFile& f) {
             // The return values are fixed by severity and do not depend on a callback being set:
             // true for an error, false for a warning or a debug note.
             EXPECT_TRUE(f.Error("bad\n"));
             EXPECT_FALSE(f.Warning("odd\n"));
             EXPECT_FALSE(f.Debug("note\n"));
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        VykMotionFile file("BVH", c.skip, c.comment, true, true);
        ASSERT_TRUE(file.Open(Write(c.text).c_str(), "r"));
        // A failed ASSERT inside a check returns from that lambda only, so the file is still
        // closed and the remaining rows still run.
        c.check(file);
        file.Close();
    }
}

// Expects points in the numbers even while a decimal-comma locale is requested; the expected text
// is the same if that locale is not available, so there is no skip here.
TEST_F(VykMotionFileTest, PrintIndentsTwoBlanksPerLevelInTheCLocaleForm)
{
    const VykDecimalCommaLocale comma;
    const std::string path = (mFolder / "out.dat").string();
    VykMotionFile file("BVH", kBlankSet, "#", true, false);
    ASSERT_TRUE(file.Open(path.c_str(), "w"));
    // The result counts the formatted text without the indent: 2 for x and the line end, though
    // four blanks go before them.
    EXPECT_EQ(file.Print(2, "x\n"), 2);
    EXPECT_EQ(file.Print(0, "%g %.6f\n", 2.5, -0.125), 14);
    // A negative level indents by nothing, and text of 3000 characters is written whole, unlike
    // diagnostics, which are cut.
    EXPECT_EQ(file.Print(-3, "%s", std::string(3000, 'q').c_str()), 3000);
    ASSERT_TRUE(file.Close());
    EXPECT_FALSE(file.Close());
    // Printing to a closed file gives -1 and adds nothing to it, as the text read back shows.
    EXPECT_EQ(file.Print(1, "late"), -1);
    EXPECT_EQ(ReadBack(path), "    x\n2.5 -0.125000\n" + std::string(3000, 'q'));
}

TEST_F(VykMotionFileTest, NumbersScanInTheCLocaleForm)
{
    const VykDecimalCommaLocale comma;
    // Without such a locale the scans below would pass whatever the locale handling, so the test
    // is skipped rather than passed.
    if (!comma.IsActive())
        GTEST_SKIP() << "no decimal-comma locale";
    VykMotionFile file("ASF", kBlankSet, "#", true, false);
    ASSERT_TRUE(file.Open(Write("1.25 0.5 -2.75 1.5\n").c_str(), "r"));
    double value = 0.0;
    double vector[3] = {};
    ASSERT_TRUE(file.ReadDouble(value, 1.0));
    EXPECT_EQ(value, 1.25);
    // The scale applies to all three reals: 0.5, -2.75 and 1.5 become 1, -5.5 and 3.
    ASSERT_TRUE(file.ReadVector(vector, 2.0));
    EXPECT_EQ(vector[0], 1.0);
    EXPECT_EQ(vector[1], -5.5);
    EXPECT_EQ(vector[2], 3.0);
}

// A failed scan must leave both the cursor and the caller's values as they were, so that a reader
// can try another scanner on the same text. The preset 7s and 5s show any stray write.
TEST_F(VykMotionFileTest, ScannersFailWithoutMovingTheCursor)
{
    VykMotionFile file("ASF", " ,\n", "#", true, false);
    ASSERT_TRUE(file.Open(Write("1,2,3\nabc\n99999999999999 1e999 -1e999\n4 5\t6 tail\n").c_str(), "r"));
    double vector[3] = {7, 7, 7};
    // Commas do not separate the three reals of a vector.
    EXPECT_FALSE(file.ReadVector(vector, 1.0));
    EXPECT_STREQ(file.GetCursor(), "1,2,3");
    EXPECT_EQ(vector[0], 7.0);
    ASSERT_TRUE(file.NextLine());
    int32_t number = 5;
    double value = 5.0;
    double pair[2] = {5, 5};
    EXPECT_FALSE(file.ReadInt(number));
    EXPECT_FALSE(file.ReadDouble(value, 1.0));
    EXPECT_FALSE(file.ReadDoublePair(pair, 1.0));
    EXPECT_STREQ(file.GetCursor(), "abc");
    EXPECT_EQ(number, 5);
    EXPECT_EQ(pair[0], 5.0);
    ASSERT_TRUE(file.NextLine());
    // Huge numbers clamp or overflow to infinity instead of failing.
    ASSERT_TRUE(file.ReadInt(number));
    // 99999999999999 does not fit 32 bits and becomes INT_MAX, so a caller gets success and must
    // check the range itself.
    EXPECT_EQ(number, INT_MAX);
    ASSERT_TRUE(file.ReadDoublePair(pair, 1.0));
    EXPECT_EQ(pair[0], kInf);
    EXPECT_EQ(pair[1], -kInf);
    ASSERT_TRUE(file.NextLine());
    // The tab between 5 and 6 is not in this file's skip set, yet the vector is read: its reals
    // are parted by white space, not by that set.
    ASSERT_TRUE(file.ReadVector(vector, 1.0));
    EXPECT_EQ(vector[2], 6.0);
    EXPECT_STREQ(file.GetCursor(), "tail");
    char c = 0;
    EXPECT_TRUE(file.PeekChar(c));
    EXPECT_EQ(c, 't');
    VykString word;
    ASSERT_TRUE(file.ReadWord(word));
    // The word tail used up the line. From here the scanners fail, and none of them goes on to
    // another line by itself.
    EXPECT_FALSE(file.ReadWord(word));
    EXPECT_FALSE(file.GetChar(c));
    EXPECT_FALSE(file.ReadInt(number));
    EXPECT_FALSE(file.NextLine());
    EXPECT_TRUE(file.IsEndOfFile());
}

// The scale of -1 tells the two paths apart: the word inf keeps its sign, while an infinity
// scanned as a number has it flipped. The word counts only when it is all that is left of the
// line.
TEST_F(VykMotionFileTest, InfinityWordsAreUnscaledOnlyWhenTheWholeRestMatches)
{
    struct Case
    {
        const char* text;
        bool caseSensitive;
        double expected;
    };
    const Case cases[] = {
        {"inf", true, kInf},        // the word: never scaled
        {"-inf", true, -kInf},      //
        {"infinity", true, -kInf},  // scanned, then scaled by -1
        {"INF", true, -kInf},       // case-sensitive: scanned and scaled
        {"INF", false, kInf},       // case-blind: the word
        {"inf\r", false, -kInf},    // more text after it: scanned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VykMotionFile file("HTR", kBlankSet, "#", c.caseSensitive, false);
        ASSERT_TRUE(file.Open(Write(std::string(c.text) + "\n").c_str(), "r"));
        double value = 0.0;
        ASSERT_TRUE(file.ReadDouble(value, -1.0));
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(VykMotionFileTest, LinesEndWithCarriageReturnsAndHostileBytes)
{
    std::string text = "a b\r\nc\r\n";
    // The explicit length of 6 keeps the zero byte and what follows it; without it the string
    // would stop after x.
    text += std::string("x\0y z\n", 6);
    text += std::string(100000, 'L'); // missing terminator on a huge last line
    VykMotionFile file("BVH", " \t\r\n", "#", true, false);
    ASSERT_TRUE(file.Open(Write(text).c_str(), "r"));
    VykString word;
    ASSERT_TRUE(file.ReadWord(word));
    ASSERT_TRUE(file.ReadWord(word));
    EXPECT_STREQ(word.Buffer(), "b");
    EXPECT_STREQ(file.GetCursor(), "");
    ASSERT_TRUE(file.NextLine());
    // The \r stays in the line text itself even though it is a separator here; only the scanners
    // pass over it.
    EXPECT_STREQ(file.GetLine(), "c\r");
    ASSERT_TRUE(file.NextLine());
    // The line text ends at the zero byte, but the bytes after it still belong to this line, so
    // the next NextLine gives the huge line and not y z.
    EXPECT_STREQ(file.GetLine(), "x");
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(std::strlen(file.GetLine()), 100000u);
    EXPECT_EQ(file.GetLineNumber(), 4);
    EXPECT_GE(file.GetBufferSize(), 100001);
    // The size is still 10240 plus whole steps of 10239. At least 100001 bytes are needed, for the
    // characters and the terminator.
    EXPECT_EQ((file.GetBufferSize() - 10240) % 10239, 0);
    // A word longer than its limit comes in 1023-character pieces.
    ASSERT_TRUE(file.ReadWord(word));
    EXPECT_EQ(word.GetLen(), 1023u);
    EXPECT_FALSE(file.NextLine());

    // Without the carriage return among the separators it stays in the last word.
    VykMotionFile plain("BVH", kBlankSet, "#", true, false);
    ASSERT_TRUE(plain.Open(Write("a b\r\n").c_str(), "r"));
    ASSERT_TRUE(plain.ReadWord(word));
    ASSERT_TRUE(plain.ReadWord(word));
    EXPECT_STREQ(word.Buffer(), "b\r");
}

// A line past the longest read ends the reading as a damaged file, without
// holding the rest of the line.
TEST_F(VykMotionFileTest, ALineLongerThanTheBoundEndsTheReading)
{
    std::string text = "first\n";
    // The characters alone equal the bound, so with its line end the line is too long.
    text += std::string(VykMotionFile::kMaxLineLength, 'L');
    text += "\nlast\n";
    VykMotionFile file("TRC", kBlankSet, "#", true, false);
    ASSERT_TRUE(file.Open(Write(text).c_str(), "r"));
    EXPECT_STREQ(file.GetLine(), "first");
    // The line after the long one is not reached either: reading does not pick up again at the
    // next line end.
    EXPECT_FALSE(file.NextLine());
    EXPECT_TRUE(file.IsEndOfFile());
    // Tells this end from a normal one, since NextLine and IsEndOfFile answer the same in both
    // cases.
    EXPECT_TRUE(file.EndedEarly());
    EXPECT_STREQ(file.GetLine(), "");
    EXPECT_LE(file.GetBufferSize(), VykMotionFile::kMaxLineLength);
}

// Follows one object through never opened, failed open, empty file, reading, rewound and closed.
// An object without an open file counts as being at its end, so a loop over lines stops at once.
TEST_F(VykMotionFileTest, OpenRewindAndCloseTrackLinesAndEndOfFile)
{
    VykMotionFile file("TRC", kBlankSet, "#", true, false);
    EXPECT_TRUE(file.IsEndOfFile());
    EXPECT_FALSE(file.NextLine());
    EXPECT_FALSE(file.Rewind());
    EXPECT_FALSE(file.Open((mFolder / "missing.dat").string().c_str(), "r"));
    EXPECT_TRUE(file.IsEndOfFile());
    // The failed Open left nothing open, so there is nothing to close.
    EXPECT_FALSE(file.Close());

    ASSERT_TRUE(file.Open(Write("").c_str(), "r"));
    // An empty file opens successfully; callers have to test for the end, not rely on Open to
    // fail.
    EXPECT_TRUE(file.IsEndOfFile());
    EXPECT_EQ(file.GetLineNumber(), 0);

    // The same object is opened again without a Close in between, and line numbers start afresh.
    ASSERT_TRUE(file.Open(Write("\n# c\nfirst\nsecond\n").c_str(), "r"));
    EXPECT_FALSE(file.IsEndOfFile());
    EXPECT_STREQ(file.GetLine(), "first");
    EXPECT_EQ(file.GetLineNumber(), 3);
    EXPECT_TRUE(file.LinesSkipped());
    ASSERT_TRUE(file.NextLine());
    // The flag concerns the latest advance only: two lines were skipped before first, none before
    // second.
    EXPECT_FALSE(file.LinesSkipped());
    EXPECT_FALSE(file.NextLine());
    ASSERT_TRUE(file.Rewind());
    EXPECT_STREQ(file.GetLine(), "first");
    EXPECT_EQ(file.GetLineNumber(), 3);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetLineNumber(), 0);
    EXPECT_STREQ(file.GetLine(), "");
    EXPECT_TRUE(file.IsEndOfFile());
}

TEST_F(VykMotionFileTest, SwappedSetsTokeniseAStretchDifferently)
{
    VykMotionFile file("ASF", kBlankSet, "#", true, false);
    ASSERT_TRUE(file.Open(Write("a:b c\n").c_str(), "r"));
    // Comparing two const char pointers here compares addresses: the setter returns the very
    // pointer given to the constructor, so a caller can put the old set back afterwards.
    EXPECT_EQ(file.SetTokenTerminators(" :\n"), kBlankSet);
    VykString word;
    ASSERT_TRUE(file.ReadWord(word));
    EXPECT_STREQ(word.Buffer(), "a");
    // A terminator that is not a skip character stays at the cursor.
    EXPECT_STREQ(file.GetCursor(), ":b c");
    const char* previous = file.SetSkipCharacters(" :\n");
    EXPECT_EQ(previous, kBlankSet);
    // Now that the colon is a skip character, it is passed over and the cursor text :b c yields b
    // c.
    EXPECT_STREQ(file.SkipSeparators(file.GetCursor()), "b c");
    EXPECT_EQ(file.SkipSeparators(nullptr), nullptr);
    EXPECT_TRUE(VykMotionFile::IsOneOf(",(", '('));
    EXPECT_FALSE(VykMotionFile::IsOneOf(",(", 'a'));
    char empty[4] = "xyz";
    // A limit of 0 still succeeds and writes just the terminator, so the buffer needs at least one
    // byte.
    ASSERT_TRUE(file.ReadWord(empty, 0));
    EXPECT_STREQ(empty, "");
}

TEST_F(VykMotionFileTest, DiagnosticsCarryTheHeadAndStopAt1023Characters)
{
    gMessages.clear();
    VykMotionFile file("ASF", kBlankSet, "#", true, true);
    ASSERT_TRUE(file.Open(Write("\nx\n").c_str(), "r"));
    // This message is dropped, not kept for later: only the three sent after the callbacks are set
    // arrive.
    EXPECT_TRUE(file.Error("lost %d\n", 3)); // no receiver yet
    file.SetErrorCallback(Collect);
    file.SetWarningCallback(Collect);
    file.SetDebugCallback(Collect);
    EXPECT_TRUE(file.Error("bad %s\n", "bone"));
    EXPECT_FALSE(file.Warning("odd\n"));
    EXPECT_FALSE(file.Debug("%s\n", std::string(3000, 'm').c_str()));
    ASSERT_EQ(gMessages.size(), 3u);
    EXPECT_EQ(gMessages[0], "ASF read error (line 2): bad bone\n");
    EXPECT_EQ(gMessages[1], "ASF read warning (line 2): odd\n");
    // The limit covers the whole message with its head, so the long text is cut and its line end
    // is lost.
    EXPECT_EQ(gMessages[2].size(), 1023u);
    EXPECT_EQ(gMessages[2].rfind("ASF read debug (line 2): mmm", 0), 0u);

    VykMotionFile quiet("ASF", kBlankSet, "#", true, false);
    // The last constructor argument turns diagnostics on. With false a set callback is not called,
    // yet Error still returns true.
    quiet.SetErrorCallback(Collect);
    EXPECT_TRUE(quiet.Error("silent\n"));
    file.SetErrorCallback(nullptr);
    EXPECT_TRUE(file.Error("gone\n"));
    EXPECT_EQ(gMessages.size(), 3u);
}

} // namespace vyk_motion_file_test
