/*
 * Tests of path text: normalising, joining, splitting into components and telling absolute from
 * relative, with a last test on real directories. Most tables are written once with '\\' and run a
 * second time with Slashed turning inputs and expectations to '/', so one row covers both
 * separators. A path object carries its own separator, while the static Join uses the native '/'.
 * Both separators are accepted as input, and the object's own one is written.
 */
#include "components/qx/base/utility/qxPath.h"

#include "tests/components/qx/qxTestPrint.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A table text written with '\' and the same text with every '\' as '/'.
std::u16string Slashed(std::u16string text)
{
    for (char16_t& c : text) {
        if (c == u'\\')
            c = u'/';
    }
    return text;
}

struct NormalizeCase {
    const char16_t* input;
    const char16_t* expected;
};

TEST(qxPath, NormalisesWithEitherSeparator)
{
    const NormalizeCase cases[] = {
        {u"a/b//c/", u"a\\b\\c"},
        {u"a\\b\\..\\c", u"a\\c"},
        {u"a\\..\\..\\x", u"..\\x"},
        {u".\\..\\x", u"..\\x"},
        {u"..\\..\\x", u"..\\..\\x"},
        {u"C:\\..\\x", u"x"},
        {u"C:\\", u"C:\\"},
        {u"\\\\server\\share\\", u"\\\\server\\share"},
        {u"\\\\server\\", u"\\\\server\\"},
        {u"\\\\\\x", u"\\\\x"},
        {u"\\", u"\\"},
        {u"", u""},
    };
    for (const NormalizeCase& c : cases) {
        // The same object receives both results, so the second call also shows that Normalize
        // replaces the earlier content.
        qxString out;
        qxPath::Normalize(qxString(c.input), u'\\', out);
        EXPECT_EQ(out, qxString(c.expected)) << "backslash: " << qxString(c.input).GetUtf8();
        // The same table with '/' as the separator.
        qxPath::Normalize(qxString(Slashed(c.input)), u'/', out);
        EXPECT_EQ(out, qxString(Slashed(c.expected))) << "slash: " << qxString(c.input).GetUtf8();
    }
}

TEST(qxPath, UsesTheSlashByDefaultAndKeepsSeparatorsAsSpecified)
{
    // Construction from text rewrites separators to the path's own one, '/' unless another is
    // given.
    EXPECT_EQ(qxPath(qxString(u"a\\b\\c")).GetText(), qxString(u"a/b/c"));
    EXPECT_EQ(qxPath(u"a/b/c", u'\\').GetText(), qxString(u"a\\b\\c"));
    EXPECT_EQ(qxPath::GetSeparator(), u'/');
    EXPECT_EQ(qxPath().GetPathSeparator(), u'/');
    EXPECT_EQ(qxPath::GetListSeparator(), u';');
    EXPECT_EQ(qxPath::GetMaxPath(), 260u);

    // A copy takes the native separator and the text unchanged; assignment
    // copies the separator.
    const qxPath backslashed(u"x\\y", u'\\');
    const qxPath copy(backslashed);
    EXPECT_EQ(copy.GetPathSeparator(), u'/');
    EXPECT_EQ(copy.GetText(), qxString(u"x\\y"));
    qxPath assigned;
    assigned = backslashed;
    EXPECT_EQ(assigned.GetPathSeparator(), u'\\');
    // Assigning text keeps the separator the path already has, here the '\\' taken over from
    // backslashed, so "p/q" is stored as "p\q".
    assigned = qxString(u"p/q");
    EXPECT_EQ(assigned.GetText(), qxString(u"p\\q"));
}

TEST(qxPath, JoinsWithThePathsSeparator)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        const char16_t* expected;
    };
    // After a bare drive no separator is put in, because C:x and C:\x mean different places. An
    // empty side adds none either. The joined text is normalised as a whole, so "a\b" with "..\c"
    // becomes "a\c".
    const Case cases[] = {
        {u"C:", u"x", u"C:x"},
        {u"C:\\dir", u"x", u"C:\\dir\\x"},
        {u"dir\\", u"\\x", u"dir\\x"},
        {u"", u"x", u"x"},
        {u"a", u"", u"a"},
        {u"", u"", u""},
        {u"a\\b", u"..\\c", u"a\\c"},
    };
    for (const Case& c : cases) {
        // The path starts out empty and serves only to supply '\\' as the separator for SetJoined.
        qxPath backslashed(u"", u'\\');
        backslashed.SetJoined(qxString(c.a), qxString(c.b));
        EXPECT_EQ(backslashed.GetText(), qxString(c.expected));
        const qxString joined = qxPath::Join(qxString(Slashed(c.a)), qxString(Slashed(c.b)));
        EXPECT_EQ(joined, qxString(Slashed(c.expected)));
    }
    EXPECT_EQ(qxPath::Join(qxString(u"a"), qxString(u"b"), qxString(u"c")), qxString(u"a/b/c"));
    EXPECT_EQ(qxPath::Join(qxString(u"a"), qxString(u"b"), qxString(u"c"), qxString(u"d")), qxString(u"a/b/c/d"));
    EXPECT_EQ(qxPath(qxString(u"dir"), qxString(u"f.mc")).GetText(), qxString(u"dir/f.mc"));
}

// Both separators are read on input; the joined text has the path's own
// separator, once, between the two sides (the table's results are written
// with '\\', the native join gives them with '/').
TEST(qxPath, JoinReadsEitherSeparatorAndWritesOne)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        const char16_t* expected;
    };
    // Separators meeting at the seam collapse into one. That matters for "/" with "/x": two
    // leading separators would read as the start of a server name. An empty left side leaves the
    // right one relative or rooted, as it was.
    const Case cases[] = {
        {u"dir\\", u"\\x", u"dir\\x"},
        {u"dir\\", u"x", u"dir\\x"},
        {u"dir/", u"x", u"dir\\x"},
        {u"dir", u"\\x", u"dir\\x"},
        {u"dir", u"/x", u"dir\\x"},
        {u"dir/", u"/x", u"dir\\x"},
        {u"dir\\", u"/x", u"dir\\x"},
        {u"a\\b", u"c", u"a\\b\\c"},
        {u"a/b\\c", u"d\\e/f", u"a\\b\\c\\d\\e\\f"},
        {u"/", u"x", u"\\x"},
        {u"\\", u"x", u"\\x"},
        {u"/", u"/x", u"\\x"},
        {u"/dir/", u"x/", u"\\dir\\x"},
        {u"", u"\\x", u"\\x"},
        {u"", u"a\\x", u"a\\x"},
        {u"dir\\", u"", u"dir"},
        {u"a\\b", u"", u"a\\b"},
        {u"", u"", u""},
        {u"C:", u"x", u"C:x"},
    };
    for (const Case& c : cases) {
        // Adds both inputs to failure messages, since the checks below do not print them.
        SCOPED_TRACE(std::string(qxString(c.a).GetUtf8()) + " + " + qxString(c.b).GetUtf8());
        EXPECT_EQ(qxPath::Join(qxString(c.a), qxString(c.b)), qxString(Slashed(c.expected)));
        qxPath backslashed(u"", u'\\');
        backslashed.SetJoined(qxString(c.a), qxString(c.b));
        EXPECT_EQ(backslashed.GetText(), qxString(c.expected));
    }
}

TEST(qxPath, SplitsIntoItsFiveComponents)
{
    struct Case {
        const char16_t* text;
        std::vector<const char16_t*> expected; // drive, directory, file, base, extension
    };
    // The drive, or the server with its share, is repeated at the front of the directory. The
    // extension follows the last dot and excludes it, so file.tar.gz splits into "file.tar" and
    // "gz", and .bashrc has an empty base. The directory keeps a trailing separator only when it
    // is a root.
    const std::vector<Case> cases = {
        {u"C:\\dir\\sub\\file.tar.gz", {u"C:", u"C:\\dir\\sub", u"file.tar.gz", u"file.tar", u"gz"}},
        {u"\\\\server\\share\\dir\\f.txt", {u"\\\\server\\share", u"\\\\server\\share\\dir", u"f.txt", u"f", u"txt"}},
        {u"\\\\server\\share", {u"\\\\server\\share", u"\\\\server\\share", u"", u"", u""}},
        {u"cacheFrame2Tick125.mc", {u"", u"", u"cacheFrame2Tick125.mc", u"cacheFrame2Tick125", u"mc"}},
        {u".bashrc", {u"", u"", u".bashrc", u"", u"bashrc"}},
        {u"C:\\", {u"C:", u"C:\\", u"", u"", u""}},
        {u"\\top.dat", {u"", u"\\", u"top.dat", u"top", u"dat"}},
        {u"dir\\name.", {u"", u"dir", u"name.", u"name", u""}},
        {u"dir\\.", {u"", u"dir", u".", u"", u""}},
        {u"", {u"", u"", u"", u"", u""}},
    };
    for (const Case& c : cases) {
        for (const char16_t separator : {u'\\', u'/'}) {
            const std::u16string text = separator == u'/' ? Slashed(c.text) : std::u16string(c.text);
            const qxPath path(text.c_str(), separator);
            const std::vector<qxString> parts = path.GetComponents();
            // Must stop the test on a mismatch, as the loop below indexes five parts.
            ASSERT_EQ(parts.size(), 5u);
            for (size_t i = 0; i < 5; ++i) {
                const std::u16string expected = separator == u'/' ? Slashed(c.expected[i]) : c.expected[i];
                EXPECT_EQ(parts[i], qxString(expected)) << qxString(text).GetUtf8() << " component " << i;
            }
        }
    }
    qxPath path(u"archive.tar.gz", u'/');
    // A component is read before the text changes, so that anything kept from the old text would
    // show up in the check after Set.
    EXPECT_EQ(path.GetExtension(), qxString(u"gz"));
    path.Set(qxString(u"other/x.bin"));
    EXPECT_EQ(path.GetBaseName(), qxString(u"x")); // a new text drops the old components
}

TEST(qxPath, TellsAbsolutePaths)
{
    EXPECT_TRUE(qxPath(u"\\\\server\\share", u'\\').IsAbsolute());
    EXPECT_TRUE(qxPath(u"C:\\x", u'\\').IsAbsolute());
    // A drive without a separator behind it is relative to that drive's current directory.
    EXPECT_FALSE(qxPath(u"C:x", u'\\').IsAbsolute());
    EXPECT_TRUE(qxPath(u"\\x", u'\\').IsAbsolute()); // a leading separator is absolute here
    EXPECT_TRUE(qxPath(u"/x", u'/').IsAbsolute());
    // With '/' as the separator a drive prefix does not make a path absolute. Only the leading
    // separator does.
    EXPECT_FALSE(qxPath(u"C:/x", u'/').IsAbsolute());
    EXPECT_FALSE(qxPath(u"x/y", u'/').IsAbsolute());
    EXPECT_FALSE(qxPath().IsAbsolute());
}

TEST(qxPath, MakesAndEntersDirectories)
{
    VykTestTempFolder temp("qxpath");
    ASSERT_TRUE(temp.IsValid());
    qxPath current;
    // The working directory belongs to the whole process. It is recorded here and entered again at
    // the end, or later tests would run inside the temporary folder.
    current.SetToCurrentDirectory();
    EXPECT_TRUE(current.IsAbsolute());

    const qxPath made(qxString(temp.PathOf("made").c_str(), qxString::kUtf8));
    EXPECT_TRUE(made.MakeDirectory());
    // The directory exists by now, so making it again reports false.
    EXPECT_FALSE(made.MakeDirectory());
    EXPECT_TRUE(made.ChangeDirectory());
    qxPath inside;
    inside.SetToCurrentDirectory();
    // Only the last name is compared. The full path could differ where the temporary folder is
    // reached through a symbolic link that the system resolves.
    EXPECT_EQ(inside.GetFileName(), qxString(u"made"));
    EXPECT_TRUE(current.ChangeDirectory());
}

} // namespace
