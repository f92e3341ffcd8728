/*
 * Checks the functions that rewrite names in place: escaping of forbidden characters, the clash
 * suffix, the letter-case suffix and the namespace prefix. Most tests run a table of inputs
 * through one function and compare both the text and the returned flag, which tells whether the
 * name was changed. A null expectation therefore stands for false together with an untouched name.
 * Escaping and letter-case recording are also undone again, to show that the name given comes
 * back.
 */
#include "vyksdk/io/VykNameEscaping.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace vyk_name_escaping_test {

// One call of VykEscapeName: the name, its three further arguments and the outcome.
struct EscapeCase
{
    const char* name;
    bool firstMustBeLetter;
    const char* allowed;
    bool narrow;
    const char* expected;  // null: left unchanged (false)
};

TEST(NameEscaping, EscapesWhatTheFormatForbids)
{
    // The narrow form writes a byte as VYKASC and three decimal digits, so '3' (51) becomes
    // VYKASC051. The wide form writes a UTF-16 unit as VYKCHR and five hex digits, so a space
    // becomes VYKCHR00020. An allowed character passes even in first place, as "_lead" shows.
    const EscapeCase cases[] = {
        {"3D Model", true, "-_.", true, "VYKASC051DVYKASC032Model"},
        {"Model_3-a.b", true, "-_.", true, nullptr},
        {"_lead", true, "_", true, nullptr},
        {"_lead", true, "", true, "VYKASC095lead"},
        {"a b", false, "", false, "aVYKCHR00020b"},
        {"abc", false, "", false, nullptr},
        // The first byte from 0x80 is escaped even when allowed; later ones are not.
        {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9", true, "VYKASC195\xA9t\xC3\xA9"},
        {"\xC3\xA9t\xC3\xA9", false, "", true, "VYKASC195VYKASC169tVYKASC195VYKASC169"},
        // The wide form keeps a letter first (any script) and escapes it later.
        {"\xC3\xA9t\xC3\xA9", true, "", false, "\xC3\xA9tVYKCHR000E9"},
        {"\xE6\x97\xA5", false, "\xE6\x97\xA5", false, nullptr},
        // A character outside the basic plane is two sequences.
        {"x\xF0\x9F\x98\x80", false, "", false, "xVYKCHR0D83DVYKCHR0DE00"},
        // A name that is no UTF-8 has no units: it is escaped byte by byte.
        {"a\xFF" "b", false, "", false, "aVYKASC255b"},
        {"", true, "", true, nullptr},
    };
    for (const EscapeCase& c : cases) {
        VykString name(c.name);
        const bool changed = VykEscapeName(name, c.firstMustBeLetter, VykString(c.allowed), c.narrow);
        EXPECT_EQ(changed, c.expected != nullptr) << c.name;
        EXPECT_STREQ(name.Buffer(), c.expected ? c.expected : c.name) << c.name;
    }
}

TEST(NameEscaping, TheLetterTestIgnoresTheProcessLocale)
{
    const char* before = std::setlocale(LC_ALL, nullptr);
    // Copied because the text setlocale returns may be overwritten by the next call to it.
    const std::string saved = before ? before : "C";
    std::setlocale(LC_ALL, "C");
    VykString name("\xC3\x9F\xCE\xB1");  // sharp s, alpha: letters in every locale
    EXPECT_TRUE(VykEscapeName(name, true, VykString(), false));
    EXPECT_STREQ(name.Buffer(), "\xC3\x9FVYKCHR003B1");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(VykIsWideLetter(u'\u4E2D'));
    EXPECT_TRUE(VykIsWideLetter(u'Z'));
    EXPECT_FALSE(VykIsWideLetter(u'3'));
    EXPECT_FALSE(VykIsWideLetter(u' '));
    // Half of a surrogate pair is no character by itself and so no letter.
    EXPECT_FALSE(VykIsWideLetter(u'\xD83D'));
}

TEST(NameEscaping, EscapeThenUnescapeGivesBackEveryName)
{
    const char* names[] = {
        "3D Model", "a b", "caf\xC3\xA9", "\xC3\x89l\xC3\xA8ve", "\xE4\xB8\xAD\xE6\x96\x87 \xE5\x90\x8D",
        "\xF0\x9F\x98\x80 smile", "\xF0\x9D\x90\x80x", "tab\there", "%.3u", "__", "9", "a:b::c",
        // Bytes that are no UTF-8: stray, an encoded surrogate, cut short, over-long.
        "a\xFF" "b", "\xED\xA0\x80x", "x\xE2\x82", "\xC0\xAF", "caf\xC3\xA9\x80",
    };
    for (const char* original : names) {
        for (const bool narrow : {true, false}) {
            for (const bool first : {true, false}) {
                VykString name(original);
                VykEscapeName(name, first, VykString("_"), narrow);
                // Unescaping is not told which form was used; it has to recognise it from the
                // sequences in the name. The flag from escaping is not checked, as some names need
                // no change in some modes.
                VykUnescapeName(name);
                EXPECT_STREQ(name.Buffer(), original) << (narrow ? "narrow " : "wide ") << first;
            }
        }
    }
}

// A sequence counts only if it is complete and in range: 001 to 255 in the narrow form, a 16-bit
// unit in the wide one, where a surrogate also needs its partner. A bad sequence stays as text and
// does not stop a later good one from being decoded. In "VYKASC086YKASC066" the first part gives
// 'V', which completes VYKASC066, and that gives 'B'.
TEST(NameEscaping, UnescapeDecodesOneKindAndLeavesBadSequencesAlone)
{
    const struct
    {
        const char* name;
        const char* expected;  // null: unchanged (false)
    } cases[] = {
        {"VYKASC051DVYKASC032Model", "3D Model"},
        {"aVYKCHR00020b", "a b"},
        // Only the narrow kind is decoded when both are present.
        {"VYKASC065VYKCHR00042", "AVYKCHR00042"},
        // A decoded character may complete a sequence with the text after it...
        {"VYKASC086YKASC066", "B"},
        // ... or with the text before it.
        {"VYKASVYKASC067065", "A"},
        {"VYKASC", nullptr},
        {"VYKASC12", nullptr},
        {"VYKASC1x3", nullptr},
        {"VYKASC000", nullptr},
        {"VYKASC256", nullptr},
        {"VYKASC999end", nullptr},
        {"VYKCHR0004", nullptr},
        {"VYKCHR10000", nullptr},
        {"VYKCHR0D83D", nullptr},
        {"VYKCHR0DE00x", nullptr},
        {"VYKCHR0D83DVYKCHR0DE00", "\xF0\x9F\x98\x80"},
        {"VYKCHR0d83dVYKCHR0de00", "\xF0\x9F\x98\x80"},
        {"VYKASC000VYKASC065", "VYKASC000A"},
        {"plain", nullptr},
    };
    for (const auto& c : cases) {
        VykString name(c.name);
        EXPECT_EQ(VykUnescapeName(name), c.expected != nullptr) << c.name;
        EXPECT_STREQ(name.Buffer(), c.expected ? c.expected : c.name) << c.name;
    }
}

// Both "_ncl1_" with a number and a number in brackets are removed. The brackets must hold digits
// only, and ordinary text after them goes too, so "Cube(12)x" becomes "Cube". A letter-case suffix
// is kept whether it stands before or after the clash suffix, because it is still needed to
// restore the letters.
TEST(NameEscaping, ClashSuffixIsAddedAndRemoved)
{
    VykString name("Cube");
    EXPECT_TRUE(VykAppendClashSuffix(name, 2));
    EXPECT_STREQ(name.Buffer(), "Cube_ncl1_2");
    EXPECT_TRUE(VykStripClashSuffix(name));
    EXPECT_STREQ(name.Buffer(), "Cube");

    const struct
    {
        const char* name;
        const char* expected;  // null: unchanged (false)
    } cases[] = {
        {"Cube(12)", "Cube"},
        {"Cube(1a)", nullptr},
        {"Cube()", nullptr},
        {"Cube", nullptr},
        {"(1)", ""},
        {"x)", nullptr},
        {"Cube)", nullptr},
        {"Cube(12)x", "Cube"},
        {"Box_ncl1_3_ncl2_ul1", "Box_ncl2_ul1"},
        {"Box(2)_ncl2_ul1", "Box_ncl2_ul1"},
        {"Box_ncl2_ul1_ncl1_1", "Box_ncl2_ul1"},
    };
    for (const auto& c : cases) {
        VykString text(c.name);
        EXPECT_EQ(VykStripClashSuffix(text), c.expected != nullptr) << c.name;
        EXPECT_STREQ(text.Buffer(), c.expected ? c.expected : c.name) << c.name;
    }
}

// The suffix holds bit masks by letter position, bit 0 being the first: "ul" for letters that are
// upper case now and were lower, "lu" for the reverse. From "Box" to "bOX", positions 1 and 2 give
// ul6 (2 + 4) and position 0 gives lu1. Recording is refused if nothing changed, the lengths
// differ, or the names differ in more than the case of ASCII letters.
TEST(NameEscaping, LetterCaseIsRecordedAndRestored)
{
    const struct
    {
        const char* name;
        const char* changed;
        const char* recorded;  // null: refused
    } cases[] = {
        {"Ab", "AB", "AB_ncl2_ul2"},
        {"Box", "box", "box_ncl2_lu1"},
        {"Box", "bOX", "bOX_ncl2_ul6lu1"},
        {"same", "same", nullptr},
        {"ab", "abc", nullptr},
        {"a1", "a2", nullptr},
        {"\xC3\xA9", "\xC3\x89", nullptr},
        // Bit 31 is written as a negative number and read back unsigned.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaA",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaA_ncl2_ul-2147483648"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaB", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
         "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab_ncl2_ul1lu-2147483648"},
    };
    for (const auto& c : cases) {
        VykString name(c.name);
        EXPECT_EQ(VykRecordLetterCase(name, VykString(c.changed)), c.recorded != nullptr) << c.name;
        EXPECT_STREQ(name.Buffer(), c.recorded ? c.recorded : c.name) << c.name;
        if (!c.recorded)
            continue;
        // Restoring flips the marked letters back and drops the suffix, so the name before the
        // change must return.
        EXPECT_TRUE(VykRestoreLetterCase(name));
        EXPECT_STREQ(name.Buffer(), c.name);
    }

    // Suffixes that recording would not write: one without masks is just removed, a number too
    // large still marks both letters of "AB", and bits that fall on a digit or past the end have
    // no effect.
    const struct
    {
        const char* name;
        const char* expected;  // null: unchanged (false)
    } restores[] = {
        {"AB_ncl2_ul2", "Ab"},
        {"AB_ncl2_", "AB"},
        {"AB_ncl2_ul99999999999999999999", "ab"},
        {"A1_ncl2_ul3", "a1"},
        {"_ncl2_ul7", ""},
        {"AB", nullptr},
    };
    for (const auto& c : restores) {
        VykString name(c.name);
        EXPECT_EQ(VykRestoreLetterCase(name), c.expected != nullptr) << c.name;
        EXPECT_STREQ(name.Buffer(), c.expected ? c.expected : c.name) << c.name;
    }
}

// The cut is made after the first "::" only, so deeper prefixes stay in the name.
TEST(NameEscaping, NamespacePrefixIsStripped)
{
    EXPECT_STREQ(VykStripNamespace("Model::Cube").Buffer(), "Cube");
    EXPECT_STREQ(VykStripNamespace("Cube").Buffer(), "Cube");
    EXPECT_STREQ(VykStripNamespace(VykString("a::b::c")).Buffer(), "b::c");
}

} // namespace vyk_name_escaping_test
