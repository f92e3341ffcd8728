/*
 * Pins how single characters, narrow and 16-bit wide, are classified under a chosen locale. Each
 * test sets its locale first and stops if the system does not have it, because the answers may
 * depend on it.
 */
#include "components/qx/base/utility/qxCharacter.h"

#include "tests/components/qx/qxTestLocale.h"

#include <gtest/gtest.h>

namespace {

TEST(qxCharacter, CountsTheLetterLikeSymbolsAsLetters)
{
    qxTestLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.IsActive());
    int members = 0;
    // The counter is wider than char16_t, which would wrap after 0xFFFF and never end the loop.
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        members += qxIsExtraLetter(static_cast<char16_t>(c)) ? 1 : 0;
    EXPECT_EQ(members, 178);

    const char16_t star = 0x2605;
    EXPECT_TRUE(qxIsAlnum(star));
    EXPECT_TRUE(qxIsAlpha(star));
    EXPECT_TRUE(qxIsGraph(star));
    EXPECT_TRUE(qxIsPrint(star));
    EXPECT_FALSE(qxIsPunct(star));
    EXPECT_FALSE(qxIsPunct(char16_t(0xFF04)));
    EXPECT_FALSE(qxIsAlpha(u'1'));
    EXPECT_TRUE(qxIsAlnum(u'1'));
    // The direct neighbour below the star is not a member, so the set is not simply a whole block.
    EXPECT_FALSE(qxIsExtraLetter(char16_t(0x2604)));
    EXPECT_FALSE(qxIsExtraLetter('a'));
}

TEST(qxCharacter, ClassifiesControlsAndBlanks)
{
    qxTestLocale locale("C");
    ASSERT_TRUE(locale.IsActive());
    EXPECT_FALSE(qxIsPrint(u'\t'));
    EXPECT_TRUE(qxIsTab(u'\t'));
    EXPECT_TRUE(qxIsCntrl('\t'));
    EXPECT_TRUE(qxIsNewline('\r'));
    EXPECT_TRUE(qxIsNewline(u'\n'));
    EXPECT_FALSE(qxIsNewline(' '));
    EXPECT_TRUE(qxIsAlpha('q'));
    EXPECT_FALSE(qxIsAlpha('7'));
    EXPECT_TRUE(qxIsHexDigit('F'));
    EXPECT_TRUE(qxIsAscii('\x7F'));
    EXPECT_FALSE(qxIsAscii('\x80'));
    // A null text holds no byte above 0x7F and passes.
    EXPECT_TRUE(qxIsAsciiText(nullptr));
    EXPECT_FALSE(qxIsAsciiText("ab\xC3\xA9"));
    EXPECT_EQ(qxToUpper('a'), 'A');
    EXPECT_EQ(qxToLower(u'Q'), u'q');
    EXPECT_EQ(qxNarrowReplacementChar(), '?');
    EXPECT_EQ(qxWideReplacementChar(), u'?');
}

} // namespace
