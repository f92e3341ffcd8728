/*
 * Answers class and case questions about single characters, mostly by handing them to the C run
 * time once Byte or Unit has turned them into a value it accepts. The wide alphanumeric,
 * punctuation, print and graph tests also consult a fixed table of symbols, which makes those
 * symbols letters and keeps them out of punctuation. The alphabetic tests are derived from the
 * alphanumeric and digit tests, so they inherit the table. ASCII, newline and tab are plain
 * comparisons that no locale can change.
 */
#include "components/qx/base/utility/qxCharacter.h"

#include <cctype>
#include <cstdlib>
#include <cwctype>
#include <iterator>

namespace qx_character_detail {

// Letter-like symbols, sorted, that the wide classes count as letters and
// printable characters whatever the run time says.
constexpr char16_t kExtraLetters[] = {
    0x2103, 0x2116, 0x2121, 0x2190, 0x2191, 0x2192, 0x2193, 0x21D2, 0x21D4, 0x2200,
    0x2202, 0x2203, 0x2207, 0x2208, 0x220B, 0x2211, 0x221A, 0x221D, 0x221E, 0x221F,
    0x2220, 0x2225, 0x2227, 0x2228, 0x2229, 0x222A, 0x222B, 0x222C, 0x222E, 0x2234,
    0x2235, 0x223D, 0x2252, 0x2260, 0x2261, 0x2266, 0x2267, 0x226A, 0x226B, 0x2282,
    0x2283, 0x2286, 0x2287, 0x22A5, 0x22BF, 0x2312, 0x2460, 0x2461, 0x2462, 0x2463,
    0x2464, 0x2465, 0x2466, 0x2467, 0x2468, 0x2469, 0x246A, 0x246B, 0x246C, 0x246D,
    0x246E, 0x246F, 0x2470, 0x2471, 0x2472, 0x2473, 0x2500, 0x2501, 0x2502, 0x2503,
    0x250C, 0x250F, 0x2510, 0x2513, 0x2514, 0x2517, 0x2518, 0x251B, 0x251C, 0x251D,
    0x2520, 0x2523, 0x2524, 0x2525, 0x2528, 0x252B, 0x252C, 0x252F, 0x2530, 0x2533,
    0x2534, 0x2537, 0x2538, 0x253B, 0x253C, 0x253F, 0x2542, 0x254B, 0x25A0, 0x25A1,
    0x25B2, 0x25B3, 0x25BC, 0x25BD, 0x25C6, 0x25C7, 0x25CB, 0x25CE, 0x25CF, 0x25EF,
    0x2605, 0x2606, 0x2640, 0x2642, 0x266A, 0x266D, 0x266F, 0x3005, 0x3012, 0x3013,
    0x309B, 0x309C, 0x309D, 0x309E, 0x30FC, 0x30FD, 0x30FE, 0x3231, 0x3232, 0x3239,
    0x32A4, 0x32A5, 0x32A6, 0x32A7, 0x32A8, 0x3303, 0x330D, 0x3314, 0x3318, 0x3322,
    0x3323, 0x3326, 0x3327, 0x332B, 0x3336, 0x333B, 0x3349, 0x334A, 0x334D, 0x3351,
    0x3357, 0x337B, 0x337C, 0x337D, 0x337E, 0x338E, 0x338F, 0x339C, 0x339D, 0x339E,
    0x33A1, 0x33C4, 0x33CD, 0xFF04, 0xFF0B, 0xFF1C, 0xFF1D, 0xFF1E, 0xFF3E, 0xFF40,
    0xFF5C, 0xFF5E, 0xFFE0, 0xFFE1, 0xFFE2, 0xFFE3, 0xFFE4, 0xFFE5,
};

int Byte(char c)
{
    // Plain char may be signed, and the <cctype> functions are undefined for negative values other
    // than EOF: byte 0xE9 has to arrive as 233, not -23.
    return static_cast<unsigned char>(c);
}

wint_t Unit(char16_t c)
{
    // Each UTF-16 unit is classified by itself, so the halves of a surrogate pair are looked up
    // separately and never as the character they form.
    return static_cast<wint_t>(c);
}

} // namespace qx_character_detail

using qx_character_detail::Byte;
using qx_character_detail::Unit;

bool qxIsAscii(char c) { return (Byte(c) & 0x80) == 0; }
bool qxIsAscii(char16_t c) { return c < 128; }

bool qxIsAsciiText(const char* text)
{
    if (!text)
        return true;
    for (; *text; ++text) {
        if (!qxIsAscii(*text))
            return false;
    }
    return true;
}

bool qxIsUpper(char c) { return std::isupper(Byte(c)) != 0; }
bool qxIsUpper(char16_t c) { return std::iswupper(Unit(c)) != 0; }
bool qxIsLower(char c) { return std::islower(Byte(c)) != 0; }
bool qxIsLower(char16_t c) { return std::iswlower(Unit(c)) != 0; }
bool qxIsDigit(char c) { return std::isdigit(Byte(c)) != 0; }
bool qxIsDigit(char16_t c) { return std::iswdigit(Unit(c)) != 0; }
bool qxIsHexDigit(char c) { return std::isxdigit(Byte(c)) != 0; }
bool qxIsHexDigit(char16_t c) { return std::iswxdigit(Unit(c)) != 0; }
bool qxIsSpace(char c) { return std::isspace(Byte(c)) != 0; }
bool qxIsSpace(char16_t c) { return std::iswspace(Unit(c)) != 0; }
bool qxIsCntrl(char c) { return std::iscntrl(Byte(c)) != 0; }
bool qxIsCntrl(char16_t c) { return std::iswcntrl(Unit(c)) != 0; }

bool qxIsExtraLetter(char) { return false; }

bool qxIsExtraLetter(char16_t c)
{
    // The list is sorted: walk it until an entry reaches the character.
    for (char16_t entry : qx_character_detail::kExtraLetters) {
        // The first entry not below c settles the answer: for 0x2104 the walk passes 0x2103, stops
        // at 0x2116 and returns false. New entries must keep the order, or the walk stops before
        // reaching them.
        if (entry >= c)
            return entry == c;
    }
    return false;
}

bool qxIsAlnum(char c) { return std::isalnum(Byte(c)) != 0; }
bool qxIsAlnum(char16_t c) { return std::iswalnum(Unit(c)) != 0 || qxIsExtraLetter(c); }
bool qxIsAlpha(char c) { return qxIsAlnum(c) && !qxIsDigit(c); }
// Listed symbols that are not decimal digits come out as alphabetic, the circled one 0x2460
// included.
bool qxIsAlpha(char16_t c) { return qxIsAlnum(c) && !qxIsDigit(c); }
bool qxIsPunct(char c) { return std::ispunct(Byte(c)) != 0; }
// Taking the listed symbols out keeps this class apart from qxIsAlnum: the arrow 0x2190 is
// alphanumeric here, so it must not be punctuation as well.
bool qxIsPunct(char16_t c) { return std::iswpunct(Unit(c)) != 0 && !qxIsExtraLetter(c); }
bool qxIsPrint(char c) { return std::isprint(Byte(c)) != 0; }

bool qxIsPrint(char16_t c)
{
    // Decided before the run time is asked, so a tab is unprintable whatever its wide tables say.
    if (c == u'\t')
        return false;
    return std::iswprint(Unit(c)) != 0 || qxIsExtraLetter(c);
}

bool qxIsGraph(char c) { return std::isgraph(Byte(c)) != 0; }
bool qxIsGraph(char16_t c) { return std::iswgraph(Unit(c)) != 0 || qxIsExtraLetter(c); }
bool qxIsNewline(char c) { return c == '\n' || c == '\r'; }
bool qxIsNewline(char16_t c) { return c == u'\n' || c == u'\r'; }
bool qxIsTab(char c) { return c == '\t'; }
bool qxIsTab(char16_t c) { return c == u'\t'; }

char qxToLower(char c) { return static_cast<char>(std::tolower(Byte(c))); }
char16_t qxToLower(char16_t c) { return static_cast<char16_t>(std::towlower(Unit(c))); }
char qxToUpper(char c) { return static_cast<char>(std::toupper(Byte(c))); }
char16_t qxToUpper(char16_t c) { return static_cast<char16_t>(std::towupper(Unit(c))); }

size_t qxMbsToWcs(wchar_t* destination, const char* source, size_t capacity)
{
    // A result equal to capacity means that no terminating NUL was written, and an invalid
    // sequence gives size_t(-1), so check the result before using it as a length.
    return std::mbstowcs(destination, source, capacity);
}

char qxNarrowReplacementChar()
{
    static const char replacement = '?';
    return replacement;
}

char16_t qxWideReplacementChar()
{
    static const char16_t replacement = u'?';
    return replacement;
}
