/*
 * Tests of the wide and the narrow string class: conversion between them, searching, editing,
 * comparing and trimming. A wide string keeps a narrow copy of its text together with a state that
 * tells which encoding the copy is in, or that it is stale. The first tests follow that state
 * through conversions, copies and changes. The later ones pin the edge rules, such as which
 * positions raise an exception and which lengths are merely cut to fit.
 */
#include "components/qx/base/utility/qxNarrowString.h"
#include "components/qx/base/utility/qxString.h"

#include "tests/components/qx/qxTestLocale.h"
#include "tests/components/qx/qxTestPrint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr uint32_t kNone = qxString::kNotFound;

TEST(qxString, KeepsItsNarrowCopyUntilTheTextChanges)
{
    qxTestLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.IsActive());
    // The state begins stale, becomes 1 after a UTF-8 conversion and 0 after one to the locale's
    // encoding. Asking for the other encoding converts again, even though the bytes are equal in
    // this locale.
    qxString text(u"caf\u00E9");
    EXPECT_EQ(text.NarrowState(), qxString::kStale);
    bool ok = false;
    EXPECT_STREQ(text.GetUtf8(&ok), "caf\xC3\xA9");
    EXPECT_TRUE(ok);
    EXPECT_EQ(text.NarrowState(), 1);
    EXPECT_STREQ(text.GetNarrow(0, &ok), "caf\xC3\xA9");
    EXPECT_EQ(text.NarrowState(), 0);

    const qxString copy(text); // a copy keeps the current narrow copy
    EXPECT_EQ(copy.NarrowState(), 0);

    text.Append(u'!');
    EXPECT_EQ(text.NarrowState(), qxString::kStale);
    EXPECT_STREQ(text.GetUtf8(), "caf\xC3\xA9!");
    // The size counts the terminator: three letters, two bytes for U+00E9, the '!' and the final
    // NUL make 7.
    EXPECT_EQ(text.GetUtf8Size(), 7u);

    // An empty text is current for any encoding at once.
    qxString empty;
    EXPECT_STREQ(empty.GetNarrow(1, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(empty.NarrowState(), 1);
}

TEST(qxString, ALossyConversionStaysStale)
{
    // The plain C locale has no form for U+00E9, so the conversion puts '?' and reports false. The
    // state stays stale, which keeps the damaged copy from being taken as current later.
    qxTestLocale locale("C");
    ASSERT_TRUE(locale.IsActive());
    qxString text(u"x\u00E9");
    bool ok = true;
    EXPECT_STREQ(text.GetNarrow(0, &ok), "x?");
    EXPECT_FALSE(ok);
    EXPECT_EQ(text.NarrowState(), qxString::kStale);
    EXPECT_STREQ(text.GetUtf8(&ok), "x\xC3\xA9");
    EXPECT_EQ(text.NarrowState(), 1);
}

TEST(qxString, ConvertsNarrowTextInEitherEncoding)
{
    qxTestLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.IsActive());
    bool ok = false;
    // The three leading bytes are the UTF-8 byte order mark, which is dropped and not counted as
    // an error.
    EXPECT_EQ(qxString("\xEF\xBB\xBFname", 1, &ok), qxString(u"name"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(qxString("\xC3\xA9", 0, &ok), qxString(u"\u00E9"));
    // The cast selects the narrow text constructor. A null pointer gives an empty string and
    // counts as success.
    EXPECT_EQ(qxString(static_cast<const char*>(nullptr), 1, &ok), qxString());
    EXPECT_TRUE(ok);
    // C3 opens a two-byte sequence that never continues, so it becomes U+FFFD and the conversion
    // reports false.
    EXPECT_EQ(qxString("\xC3", 1, &ok), qxString(u"\uFFFD"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(qxString(3u, 'z'), qxString(u"zzz"));
    qxString assigned(u"old");
    assigned.Assign(qxNarrowString("n\xC3\xA9w"), 1);
    EXPECT_EQ(assigned, qxString(u"n\u00E9w"));
    EXPECT_EQ(qxString(u"abc").ToNarrowString(), "abc");
    char16_t* wide = qxString(u"ab").CopyWide();
    EXPECT_EQ(std::u16string(wide), u"ab");
    std::free(wide);
}

TEST(qxString, FindsAsTheQxRulesSay)
{
    const qxString text(u"abcabc");
    struct Case {
        uint32_t result;
        uint32_t expected;
    };
    // The text has "bc" at 1 and 4. For the reverse searches the start is the last position where
    // a match may begin, so from 3 the one at 4 is out of reach and 1 is found. A start of 100 is
    // cut to the end.
    const Case cases[] = {
        {text.Find(u"bc"), 1},
        {text.Find(u"bc", 2), 4},
        {text.Find(u"bc", 5), kNone},  // length - needle length < start
        {text.Find(u""), kNone},       // an empty needle is never found
        {qxString().Find(u"a"), kNone},
        {text.Find(u"abcabcd"), kNone},
        {text.ReverseFind(u"bc"), 4},
        {text.ReverseFind(u"bc", 3), 1},
        {text.ReverseFind(u'a', 2), 0},
        {text.ReverseFind(u"c", 100), 5},
        {text.FindFirstOf(qxString(u"xc")), 2},
        {text.FindFirstOf(qxString(u"c\u0400")), 2}, // a member above 255
        {text.FindFirstOf(qxString(u"c"), 6), kNone},
        {text.FindFirstOf(qxString()), kNone},
        {text.FindLastOf(qxString(u"a")), 3},
        {text.FindLastOf(qxString(u"a"), 2), 0},
        {qxString(u"ab1").FindFirstOf(qxIsDigit), 2},
        {qxString(u"1ab").FindLastOf(qxIsDigit), 0},
    };
    // The results were computed while the table was built, so the index is what identifies a
    // failing row.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, cases[i].expected) << "case " << i;

    const qxNarrowString narrow("abcabc");
    EXPECT_EQ(narrow.Find("ca"), 2u);
    EXPECT_EQ(narrow.Find(""), kNone);
    EXPECT_EQ(narrow.ReverseFind('b'), 4u);
    EXPECT_EQ(narrow.FindFirstOf(qxIsDigit), kNone);
}

TEST(qxString, RaisesForPositionsBeyondTheLengthAndClampsLengths)
{
    qxString text(u"hello");
    EXPECT_EQ(text.SubString(1, 100), qxString(u"ello"));
    // A position equal to the length is still valid and gives an empty string. One beyond it
    // raises.
    EXPECT_EQ(text.SubString(5), qxString());
    // Written out as try and catch because the text of the exception is checked too.
    try {
        text.SubString(6);
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid string position");
    }
    EXPECT_THROW(text.Insert(6, u"x"), std::out_of_range);
    EXPECT_THROW(text.Replace(7, 1, u'x'), std::out_of_range);
    EXPECT_THROW(text.Erase(9), std::out_of_range);
    qxString().Erase(3); // nothing on an empty string
    // The length 100 is cut to the two units left after position 3, so "lo" gives way to "p!".
    // Erase then removes "el" from "help!".
    EXPECT_EQ(text.Replace(3, 100, u"p!"), qxString(u"help!"));
    EXPECT_EQ(text.Erase(1, 2), qxString(u"hp!"));
    EXPECT_THROW(qxNarrowString("ab").Insert(3, 'c'), std::out_of_range);

    // A SubString ends at a NUL unit.
    const qxString withNul(u"ab\0cd", 5);
    // The explicit length keeps the NUL and the two letters behind it.
    EXPECT_EQ(withNul.GetLength(), 5u);
    EXPECT_EQ(withNul.SubString(0), qxString(u"ab"));
}

TEST(qxString, ComparesUnitsThenLengths)
{
    EXPECT_EQ(qxString(u"abc").Compare(qxString(u"abcd")), -1);
    // The third unit differs and decides, although the other string is longer. Length counts only
    // when one text is the beginning of the other.
    EXPECT_EQ(qxString(u"abd").Compare(qxString(u"abcdef")), 1);
    EXPECT_EQ(qxString(u"\uFF01").Compare(qxString(u"a")), 1); // unsigned units
    EXPECT_EQ(qxString(u"ABC").CompareNoCase(qxString(u"abc")), 0);
    EXPECT_TRUE(qxString(u"a") < qxString(u"b"));
    // For narrow strings only the sign of the result is checked. E9 must rank above 'z' even where
    // char is signed.
    EXPECT_LT(qxNarrowString("ab").Compare("abc"), 0);
    EXPECT_GT(qxNarrowString("\xE9").Compare("z"), 0);
    EXPECT_EQ(qxNarrowString("AbC").CompareNoCase(qxNarrowString("abc")), 0);
}

TEST(qxString, EditsAndTrims)
{
    qxString text(u" \t path\\to\\file \t");
    text.TrimRight();
    EXPECT_EQ(text, qxString(u" \t path\\to\\file"));
    text.TrimLeft();
    text.ReplaceChar('\\', '/');
    EXPECT_EQ(text, qxString(u"path/to/file"));
    // Inserted text is not searched again, otherwise replacing "t" by "tt" would never end.
    text.ReplaceAll(qxString(u"t"), qxString(u"tt"));
    EXPECT_EQ(text, qxString(u"patth/tto/file"));
    // An empty replacement deletes the match, and only the first "tt" is affected.
    text.ReplaceFirst(qxString(u"tt"), qxString());
    EXPECT_EQ(text, qxString(u"pah/tto/file"));
    text.ToUpper();
    EXPECT_EQ(text, qxString(u"PAH/TTO/FILE"));
    text.TrimRight(u'E');
    EXPECT_EQ(text, qxString(u"PAH/TTO/FIL"));
    // The editing calls return the string itself and can be chained, while operator+ below builds
    // a new string.
    text.Prepend(u'<').Append(u">");
    EXPECT_EQ(text + qxString(u"."), qxString(u"<PAH/TTO/FIL>."));

    qxNarrowString narrow("  x  ");
    narrow.TrimLeft();
    narrow.TrimRight();
    EXPECT_EQ(narrow, "x");
    narrow.Prepend("<").Append('>').Insert(1, "y");
    EXPECT_EQ(narrow, "<yx>");
    // Four characters and the terminator, counted as in GetUtf8Size.
    EXPECT_EQ(narrow.GetSize(), 5u);
    EXPECT_TRUE(narrow.IsAscii());
    EXPECT_TRUE(narrow.IsValidRange(0, kNone));
    // The start must lie below the length of 4, which is stricter than SubString, where a start
    // equal to the length is accepted.
    EXPECT_FALSE(narrow.IsValidRange(4, kNone));
    // Copy hands over a buffer that the caller must release with std::free.
    char* copy = narrow.Copy();
    EXPECT_STREQ(copy, "<yx>");
    std::free(copy);
}

} // namespace
