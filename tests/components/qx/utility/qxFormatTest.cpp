/*
 * Tests of printf-style formatting into fixed buffers, into a growing std::string and into the two
 * string classes. In wide formats a plain %s or %c reads a narrow argument and %S or %C a wide
 * one, and the rewriting tests show how such directives change case. Failure is reported as -1,
 * and the growing and string forms also treat an empty result as failure and keep their old text.
 */
#include "components/qx/base/utility/qxFormat.h"
#include "components/qx/base/utility/qxString.h"

#include "tests/components/qx/qxTestLocale.h"

#include "tests/components/qx/qxTestPrint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Takes ownership of the returned buffer and frees it after copying. Null becomes an empty string
// here, so the null case is tested by a direct call.
std::u16string Rewrite(const char16_t* format)
{
    char16_t* copy = qxRewriteWideFormat(format);
    const std::u16string result = copy ? std::u16string(copy) : std::u16string();
    std::free(copy);
    return result;
}

// A text needs its terminator and one more free unit. In a buffer of 8, six characters take 7
// places and pass, while seven would fill all 8 and are refused.
TEST(qxFormat, NeedsOneSpareByte)
{
    char buffer[8] = {};
    EXPECT_EQ(qxFormat(buffer, 8, "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(qxFormat(buffer, 8, "%s", "abcdefg"), -1);
    char16_t wide[8] = {};
    EXPECT_EQ(qxFormatWide(wide, 8, u"%d%S", 12, u"abcd"), 6);
    EXPECT_EQ(std::u16string(wide), u"12abcd");
    EXPECT_EQ(qxFormatWide(wide, 8, u"%d%S", 123, u"abcd"), -1);
}

TEST(qxFormatWide, ReadsNarrowAndWideArgumentsTheQxWay)
{
    // The bytes C3 A9 must turn into the single unit U+00E9, so the test needs a UTF-8 locale and
    // stops if it is not active.
    qxTestLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.IsActive());
    char16_t buffer[64] = {};
    // The formatting call is the argument, so it has filled the buffer before the lambda reads it.
    // A negative result shows as "<fail>" instead of old buffer content.
    auto run = [&](int32_t result) { return std::u16string(result >= 0 ? buffer : u"<fail>"); };

    EXPECT_EQ(run(qxFormatWide(buffer, 64, u"[%s]", "caf\xC3\xA9")), u"[caf\u00E9]");
    EXPECT_EQ(run(qxFormatWide(buffer, 64, u"[%S]", u"wide\u20AC")), u"[wide\u20AC]");
    EXPECT_EQ(run(qxFormatWide(buffer, 64, u"[%c%C]", 'n', u'\u00FC')), u"[n\u00FC]");
    EXPECT_EQ(run(qxFormatWide(buffer, 64, u"[%6s|%-6S]", "ab", u"cd")), u"[    ab|cd    ]");
    // Precision cuts before width pads: %-5.3S takes "uvw" from "uvwxyz" and adds two spaces to
    // reach five.
    EXPECT_EQ(run(qxFormatWide(buffer, 64, u"[%.2s|%-5.3S]", "abcdef", u"uvwxyz")), u"[ab|uvw  ]");
    EXPECT_EQ(run(qxFormatWide(buffer, 64, u"[%3C]", u'z')), u"[  z]");
    EXPECT_EQ(run(qxFormatWide(buffer, 64, u"%05.1f|%x|%+d|%%", 3.14159, 255u, 7)), u"003.1|ff|+7|%");
    // %hu keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(run(qxFormatWide(buffer, 64, u"%lld %hu", 1234567890123LL, 70000)), u"1234567890123 4464");
    // The length modifiers keep their meaning: %ls is wide, %hS narrow.
    EXPECT_EQ(run(qxFormatWide(buffer, 64, u"%ls/%hS", u"w", "n")), u"w/n");
    int written = 0;
    // %n, which would write through its argument, makes the whole call fail.
    EXPECT_EQ(qxFormatWide(buffer, 64, u"%n", &written), -1);
}

TEST(qxRewriteWideFormat, SwapsOnlyPlainStringAndCharacterDirectives)
{
    // The swap looks past the '-' flag, width and precision, but a length modifier or a '+' flag
    // leaves the directive as it is. "%%" is consumed as a pair, so the s after it is plain text.
    EXPECT_EQ(Rewrite(u"%-10.3s"), u"%-10.3S");
    EXPECT_EQ(Rewrite(u"%S and %c and %C"), u"%s and %C and %c");
    EXPECT_EQ(Rewrite(u"%ls %+s"), u"%ls %+s");
    EXPECT_EQ(Rewrite(u"%%s"), u"%%s");
    EXPECT_EQ(Rewrite(u"%d%s"), u"%d%S");
    EXPECT_EQ(qxRewriteWideFormat(nullptr), nullptr);
}

int32_t FormatInto(std::string& out, uint32_t firstSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool done = qxFormatInto(out, format, args, firstSize);
    va_end(args);
    // The size is meaningful only after success, because a failed call leaves the previous text in
    // out.
    return done ? static_cast<int32_t>(out.size()) : -1;
}

TEST(qxFormatInto, GrowsUntilTheTextFitsAndRefusesAnEmptyResult)
{
    std::string out = "kept";
    EXPECT_EQ(FormatInto(out, 0, "%s", ""), -1);
    EXPECT_EQ(out, "kept");
    const std::string longText(5000, 'x');
    EXPECT_EQ(FormatInto(out, 0, "%s!", longText.c_str()), 5001);
    EXPECT_EQ(out, longText + "!");
    EXPECT_EQ(FormatInto(out, 8, "%s", "1234567"), 7); // 8 fails, 1032 holds it
    EXPECT_EQ(out, "1234567");
}

TEST(qxStringFormat, ReturnsTheLengthOrLeavesTheStringAlone)
{
    qxString text(u"before");
    EXPECT_EQ(text.Format("%s", ""), -1);
    EXPECT_EQ(text, qxString(u"before"));
    EXPECT_EQ(text.Format("%d-%s", 42, "x"), 4);
    EXPECT_EQ(text, qxString(u"42-x"));
    // The wide form uses the same rule, so %S takes u"k" and %s takes "v".
    EXPECT_EQ(text.FormatWide(u"%S=%s", u"k", "v"), 3);
    EXPECT_EQ(text, qxString(u"k=v"));
    qxNarrowString narrow("n");
    EXPECT_EQ(narrow.Format("%05d", 12), 5);
    EXPECT_EQ(narrow, "00012");
}

} // namespace
