/*
 * Checks the conversions between UTF-8, UTF-16 and ANSI text, and VykAutoFree, the holder that
 * owns their results. A conversion stores a newly allocated block in an out parameter, or null for
 * null input, and can report the block's size, which may exceed what the text needs. The caller
 * releases the block with VykFree or leaves that to a VykAutoFree. The tables hold ANSI
 * conversions to the same bytes as UTF-8. Ownership is checked by counting the blocks that pass
 * through the free handler.
 */
#include "vyksdk/foundation/VykTextEncoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_text_encoding_test {

int gFrees = 0;
void CountingFree(void* block)
{
    // Null is skipped, so gFrees counts blocks really released and not calls made for an empty
    // holder.
    if (block)
        ++gFrees;
    std::free(block);
}

// previous is read before the constructor body installs CountingFree. Declared first in a test,
// this object is destroyed last, so holders declared after it still free through the counter.
struct FreeCounter {
    VykFreeHandler previous = VykGetFreeHandler();
    FreeCounter()
    {
        gFrees = 0;
        VykSetFreeHandler(CountingFree);
    }
    ~FreeCounter() { VykSetFreeHandler(previous); }
};

// The text is copied into the result before wide frees the block. The null check is needed because
// building a std::u16string from a null pointer is undefined.
std::u16string ToWide(const char* text, size_t* size = nullptr)
{
    VykAutoFree<char16_t> wide;
    VykUTF8ToWide(text, wide.Out(), size);
    return wide.Get() ? std::u16string(wide.Get()) : std::u16string();
}

std::string ToUTF8(const std::u16string& text, size_t* size = nullptr)
{
    VykAutoFree<char> narrow;
    VykWideToUTF8(text.c_str(), narrow.Out(), size);
    // The return value is built from the pointer before narrow is destroyed. c_str() is never
    // null, so null input cannot occur here.
    return narrow.Get();
}

} // namespace vyk_text_encoding_test


TEST(VykTextEncoding, RoundTripsBmpAndSupplementaryText)
{
    struct Case {
        const char* name;
        const char* utf8;
        std::u16string wide;
    };
    // Code points above U+FFFF take four UTF-8 bytes and two wide units: U+1D11E becomes 0xD834
    // 0xDD1E. Some literals are split because a hex escape would swallow a following hex digit
    // such as '5' or 'b'.
    const Case cases[] = {
        {"empty", "", u""},
        {"ASCII", "Scene 1", u"Scene 1"},
        {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
        {"three-byte", "\xE2\x82\xAC" "5", u"\u20AC" "5"},
        {"last BMP code point", "\xEF\xBF\xBF", u"\uFFFF"},
        {"first supplementary", "\xF0\x90\x80\x80", u"\U00010000"},
        {"surrogate pair", "a\xF0\x9D\x84\x9E" "b", u"a\U0001D11E" "b"},
        {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"mixed", "\xE6\x97\xA5\xF0\x9F\x98\x80\xC3\xA9", u"\u65E5\U0001F600\u00E9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vyk_text_encoding_test::ToWide(c.utf8), c.wide) << c.name;
        EXPECT_EQ(vyk_text_encoding_test::ToUTF8(c.wide), c.utf8) << c.name;

        VykAutoFree<char16_t> ansiWide;
        VykAnsiToWide(c.utf8, ansiWide.Out());
        EXPECT_EQ(std::u16string(ansiWide.Get()), c.wide) << c.name;
        VykAutoFree<char> ansi;
        VykWideToAnsi(c.wide.c_str(), ansi.Out());
        EXPECT_STREQ(ansi, c.utf8) << c.name;
    }
}

TEST(VykTextEncoding, MalformedInputBecomesReplacementCharacters)
{
    struct Case {
        const char* name;
        const char* utf8;
        std::u16string wide;
    };
    // A cut-off sequence that was valid so far becomes one U+FFFD: E2 82 before "A" gives one.
    // Where the second byte is not allowed after the lead, each byte is replaced by itself: E0 80
    // AF gives three and F4 90 80 80 gives four.
    const Case utf8Cases[] = {
        {"lone lead byte", "\xC3", u"\uFFFD"},
        {"lead byte before ASCII", "\xC3" "A", u"\uFFFD" "A"},
        {"truncated three-byte", "\xE2\x82" "A", u"\uFFFD" "A"},
        {"stray continuation", "\x80" "a", u"\uFFFD" "a"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid byte", "\xFF" "x", u"\uFFFD" "x"},
        {"truncated four-byte at end", "a\xF0\x9F\x98", u"a\uFFFD"},
    };
    for (const Case& c : utf8Cases)
        EXPECT_EQ(vyk_text_encoding_test::ToWide(c.utf8), c.wide) << c.name;

    const Case wideCases[] = {
        {"lone high surrogate", "\xEF\xBF\xBD" "a", std::u16string{char16_t(0xD800), u'a'}},
        {"lone low surrogate", "\xEF\xBF\xBD", std::u16string{char16_t(0xDC00)}},
        {"high surrogate at the end", "a\xEF\xBF\xBD", std::u16string{u'a', char16_t(0xD83D)}},
        {"reversed pair", "\xEF\xBF\xBD\xEF\xBF\xBD", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}},
    };
    for (const Case& c : wideCases) {
        EXPECT_EQ(vyk_text_encoding_test::ToUTF8(c.wide), c.utf8) << c.name;
        VykAutoFree<char> ansi;
        VykWideToAnsi(c.wide.c_str(), ansi.Out());
        EXPECT_STREQ(ansi, c.utf8) << c.name;
    }
}

TEST(VykTextEncoding, ResultBlocksHaveTheDocumentedSizes)
{
    size_t size = 0;
    char16_t* wide = nullptr;
    // The size counts wide units: the two input bytes plus a terminator make 3, although the text
    // needs one unit and its NUL. The spare unit must be zero as well.
    VykUTF8ToWide("\xC3\xA9", wide, &size);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(wide[0], u'\u00E9');
    EXPECT_EQ(wide[1], 0);
    EXPECT_EQ(wide[2], 0);
    VykFree(wide);

    EXPECT_EQ(vyk_text_encoding_test::ToUTF8(u"ab", &size), "ab");
    // The size describes the block and not the text, which fills just 3 bytes with its NUL.
    EXPECT_EQ(size, 24u);

    char* narrow = nullptr;
    VykAnsiToUTF8("h\xC3\xA9", narrow, &size);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(narrow, "h\xC3\xA9");
    // narrow is a plain pointer that the next call overwrites, so the block has to be freed first
    // or it would leak.
    VykFree(narrow);
    VykUTF8ToAnsi("abc", narrow, &size);
    EXPECT_EQ(size, 4u);
    VykFree(narrow);
}

TEST(VykTextEncoding, WideToAnsiHoldsThreeBytesForEveryUnit)
{
    // Each U+20AC takes three bytes in UTF-8: more than two per wide unit.
    const std::u16string euros(1000, u'\u20AC');
    size_t size = 0;
    VykAutoFree<char> narrow;
    VykWideToAnsi(euros.c_str(), narrow.Out(), &size);
    // 1000 units and the terminator, at three bytes each.
    EXPECT_EQ(size, 3u * 1001u);
    ASSERT_EQ(std::strlen(narrow), 3000u);
    // The last character starts at 3 * 999 = 2997; comparing it shows that the end of the text was
    // not cut.
    EXPECT_EQ(std::memcmp(narrow.Get() + 2997, "\xE2\x82\xAC", 3), 0);
}

TEST(VykTextEncoding, NullInputLeavesTheResultNull)
{
    // An arbitrary value that none of the six calls may change, since null input must leave the
    // size alone.
    size_t size = 77;
    char16_t* wide = reinterpret_cast<char16_t*>(1);
    char* narrow = reinterpret_cast<char*>(1);
    VykUTF8ToWide(nullptr, wide, &size);
    EXPECT_EQ(wide, nullptr);
    // Set back to non-null before the next call, as the null left by the previous one would make
    // the check pass without any write.
    wide = reinterpret_cast<char16_t*>(1);
    VykAnsiToWide(nullptr, wide, &size);
    EXPECT_EQ(wide, nullptr);
    VykWideToUTF8(nullptr, narrow, &size);
    EXPECT_EQ(narrow, nullptr);
    narrow = reinterpret_cast<char*>(1);
    VykWideToAnsi(nullptr, narrow, &size);
    EXPECT_EQ(narrow, nullptr);
    narrow = reinterpret_cast<char*>(1);
    VykAnsiToUTF8(nullptr, narrow, &size);
    EXPECT_EQ(narrow, nullptr);
    narrow = reinterpret_cast<char*>(1);
    VykUTF8ToAnsi(nullptr, narrow, &size);
    EXPECT_EQ(narrow, nullptr);
    EXPECT_EQ(size, 77u);
}

TEST(VykTextEncoding, AnsiAndUTF8AreTheSameBytes)
{
    // Even bytes that are not valid UTF-8 pass unchanged.
    const char* text = "a\xFF\xC3\xA9";
    // A detour through wide text would turn the 0xFF into U+FFFD, so both directions have to copy
    // the bytes as they are.
    VykAutoFree<char> utf8;
    VykAnsiToUTF8(text, utf8.Out());
    EXPECT_STREQ(utf8, text);
    VykAutoFree<char> ansi;
    VykUTF8ToAnsi(text, ansi.Out());
    EXPECT_STREQ(ansi, text);
}

TEST(VykAutoFree, FreesItsBlockOnceOnEveryPath)
{
    vyk_text_encoding_test::FreeCounter counter;
    {
        VykAutoFree<char> held(VykStrDup("a"));
        EXPECT_STREQ(held, "a");
    }
    EXPECT_EQ(vyk_text_encoding_test::gFrees, 1);

    VykAutoFree<char> reused(VykStrDup("b"));
    // Out() must free the block it holds before the conversion stores a new one; otherwise "b"
    // would leak and the count would stay at 1.
    VykUTF8ToAnsi("c", reused.Out());
    EXPECT_EQ(vyk_text_encoding_test::gFrees, 2);
    EXPECT_STREQ(reused, "c");

    // Release() gives up the block without freeing it. The same block then passes through moved to
    // target, and each earlier owner must be left null so that its destructor does not free it
    // again.
    char* released = reused.Release();
    EXPECT_EQ(reused.Get(), nullptr);
    VykAutoFree<char> moved(released);
    VykAutoFree<char> target(std::move(moved));
    EXPECT_EQ(moved.Get(), nullptr);
    target.Reset();
    // Three blocks, "a", "b" and "c", each freed once. Reset() has already released the last,
    // ahead of the holders' destructors.
    EXPECT_EQ(vyk_text_encoding_test::gFrees, 3);
}
