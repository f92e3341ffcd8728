/*
 * Checks the conversions between UTF-8, 16-bit text and the text of the current locale. The
 * converters are called as callers use them: once without a destination to get the size, then with
 * a buffer of that size. A return of 0 means several things, so the tests read the ok flag beside
 * it. The UTF-8 functions count the terminator when the length is -1; the locale functions leave
 * it out of the result but still need room for it.
 */
#include "components/qx/base/utility/qxEncoding.h"

#include "tests/components/qx/qxTestLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool keepBom;
    std::u16string expected;
    bool ok;
};

TEST(qxUtf8ToWide, ConvertsTheCasesOfTheTable)
{
    // The mark and the A are separate literals because A is a hex digit and would be taken into
    // the escape. A cut-off but valid start becomes one replacement (three bytes, one U+FFFD),
    // while bytes that can never form a character are replaced one by one (encoded surrogate:
    // three bytes, three U+FFFD).
    const std::vector<Utf8Case> cases = {
        {"plain ascii", "abc", false, u"abc", true},
        {"byte-order mark skipped", "\xEF\xBB\xBF" "A", false, u"A", true},
        {"byte-order mark kept", "\xEF\xBB\xBF" "A", true, u"\uFEFFA", true},
        {"lone C3", "\xC3", false, u"\uFFFD", false},
        {"two-byte e acute", "\xC3\xA9", false, u"\u00E9", true},
        {"three-byte euro", "\xE2\x82\xAC", false, u"\u20AC", true},
        {"four-byte G clef", "\xF0\x9D\x84\x9E", false, u"\xD834\xDD1E", true},
        {"truncated four-byte", "\xF0\x9D\x84", false, u"\uFFFD", false},
        {"encoded surrogate", "\xED\xA0\x80", false, u"\uFFFD\uFFFD\uFFFD", false},
        {"overlong slash", "\xC0\xAF", false, u"\uFFFD\uFFFD", false},
        {"stray continuation in text", "a\x80z", false, u"a\uFFFDz", false},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto length = static_cast<int32_t>(c.bytes.size());
        // Starts as the opposite of the expected value, so a call that fails to set the flag is
        // noticed.
        bool ok = !c.ok;
        const int32_t needed = qxUtf8ToWide(c.bytes.data(), length, nullptr, 0, c.keepBom, &ok);
        EXPECT_EQ(needed, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(ok, c.ok);
        // Exactly the reported size, without a terminator, since an explicit length adds none.
        std::u16string out(static_cast<size_t>(needed), u'\0');
        EXPECT_EQ(qxUtf8ToWide(c.bytes.data(), length, out.data(), needed, c.keepBom, &ok), needed);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(qxUtf8ToWide, CountsTheTerminatorForLengthMinusOneAndRefusesSmallDestinations)
{
    char16_t out[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(qxUtf8ToWide("ab", -1, nullptr, 0), 3);
    EXPECT_EQ(qxUtf8ToWide("ab", -1, out, 8), 3);
    EXPECT_EQ(std::u16string(out, 3), std::u16string(u"ab\0", 3));
    EXPECT_EQ(qxUtf8ToWide("abcdef", 6, out, 5), 0); // capacity smaller than the size
    // The character needs two units. With room for one the call fails rather than store half a
    // pair.
    EXPECT_EQ(qxUtf8ToWide("\xF0\x9D\x84\x9E", 4, out, 1), 0);
    bool ok = false;
    // Empty text gives 0 and not 1 for its terminator. Null gives 0 too, and only ok tells them
    // apart.
    EXPECT_EQ(qxUtf8ToWide("", -1, out, 8, false, &ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(qxUtf8ToWide(nullptr, -1, out, 8, false, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(qxUtf8ToWide("\xEF\xBB\xBF", 3, out, 8, false, &ok), 0); // only a mark: size 0
    EXPECT_FALSE(ok);
}

TEST(qxWideToUtf8, ConvertsPairsAndReplacesUnpairedSurrogates)
{
    struct Case {
        std::u16string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {u"abc", "abc"},
        {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {u"\xD834\xDD1E", "\xF0\x9D\x84\x9E"},
        {std::u16string(1, char16_t(0xD834)) + u"a", "\xEF\xBF\xBD" "a"},
        {std::u16string(1, char16_t(0xDD1E)), "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        const auto length = static_cast<int32_t>(c.text.size());
        bool ok = false;
        const int32_t needed = qxWideToUtf8(c.text.data(), length, nullptr, 0, &ok);
        ASSERT_EQ(needed, static_cast<int32_t>(c.expected.size()));
        EXPECT_TRUE(ok); // the system's conversion reports success whenever it produced bytes
        std::string out(static_cast<size_t>(needed), '\0');
        EXPECT_EQ(qxWideToUtf8(c.text.data(), length, out.data(), needed, &ok), needed);
        EXPECT_EQ(out, c.expected);
        // One byte short is a failure; there is no partial result.
        EXPECT_EQ(qxWideToUtf8(c.text.data(), length, out.data(), needed - 1, &ok), 0);
    }
    char out[8] = {};
    EXPECT_EQ(qxWideToUtf8(u"ab", -1, out, 8), 3);
    bool ok = false;
    EXPECT_EQ(qxWideToUtf8(u"", -1, out, 8, &ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(qxWideToUtf8(nullptr, -1, out, 8, &ok), 0);
    EXPECT_FALSE(ok);
}

TEST(qxUtf8BomLength, FindsTheMarkOnlyWhereItFits)
{
    EXPECT_EQ(qxUtf8BomLength("\xEF\xBB\xBF" "x", -1), 3);
    EXPECT_EQ(qxUtf8BomLength("\xEF\xBB\xBF", 3), 3);
    // The third byte is in memory, but the given length ends before it and must be respected.
    EXPECT_EQ(qxUtf8BomLength("\xEF\xBB\xBF", 2), 0);
    EXPECT_EQ(qxUtf8BomLength("\xEF\xBB", -1), 0);
    EXPECT_EQ(qxUtf8BomLength(nullptr, -1), 0);
}

TEST(qxLocaleConversions, FollowTheUtf8Locale)
{
    qxTestLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.IsActive());
    bool ok = false;
    char16_t wide[8] = {};
    // One unit each for the first two characters and two for the last, a surrogate pair: 4,
    // without the terminator.
    EXPECT_EQ(qxLocaleToWide("a\xC3\xA9\xF0\x9D\x84\x9E", -1, nullptr, 0, &ok), 4);
    EXPECT_TRUE(ok);
    EXPECT_EQ(qxLocaleToWide("a\xC3\xA9\xF0\x9D\x84\x9E", -1, wide, 8, &ok), 4);
    EXPECT_EQ(std::u16string(wide), u"a\u00E9\xD834\xDD1E");
    EXPECT_EQ(qxLocaleToWide("abcd", -1, wide, 4, &ok), 0); // no room for the terminator
    EXPECT_EQ(qxLocaleToWide("abcd", 2, wide, 8, &ok), 0);  // length shorter than the text

    // An invalid byte counts one character and becomes the replacement.
    EXPECT_EQ(qxLocaleToWide("a\xFFz", -1, wide, 8, &ok), 3);
    EXPECT_FALSE(ok);
    // Locale conversions replace with a question mark, unlike the U+FFFD of the UTF-8 functions.
    EXPECT_EQ(std::u16string(wide), u"a?z");

    char narrow[16] = {};
    // 1 + 2 + 4 bytes, again without the terminator.
    EXPECT_EQ(qxWideToLocale(u"a\u00E9\xD834\xDD1E", -1, narrow, 16, &ok), 7);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(narrow, "a\xC3\xA9\xF0\x9D\x84\x9E");
    // An unpaired surrogate has no representation: one byte per unit.
    const std::u16string lone = u"a" + std::u16string(1, char16_t(0xD800)) + u"b";
    EXPECT_EQ(qxWideToLocale(lone.c_str(), -1, narrow, 16, &ok), 3);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(narrow, "a?b");
}

TEST(qxLocaleConversions, ReplaceWhatTheCLocaleCannotHold)
{
    qxTestLocale locale("C");
    ASSERT_TRUE(locale.IsActive());
    // Starts true, so the failure has to be reported by the call itself.
    bool ok = true;
    char narrow[8] = {};
    EXPECT_EQ(qxWideToLocale(u"x\u00E9y", -1, narrow, 8, &ok), 3);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(narrow, "x?y");
    char16_t wide[8] = {};
    // A byte above 0x7F has no character in the C locale. It still counts as one, so the text
    // keeps its length of 3.
    EXPECT_EQ(qxLocaleToWide("x\xE9y", -1, wide, 8, &ok), 3);
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::u16string(wide), u"x?y");
    EXPECT_EQ(qxLocaleToWide("plain", -1, wide, 8, &ok), 5);
    EXPECT_TRUE(ok);
}

} // namespace
