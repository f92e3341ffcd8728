/*
 * Drives VykString through GoogleTest cases that check text, return values and, where storage
 * matters, the buffer address and the number of allocator calls. SharedEmpty() yields the address
 * that strings without text are expected to hold, and CountingHooks reroutes the Vyk malloc,
 * realloc and free handlers to counters in gCounts while it lives. Handlers and counters are
 * global, so a test builds whatever must not be counted before it creates the hooks, and a second
 * hooks object starts the count again. Many of the other tests run a table of inputs and expected
 * results through one loop.
 */
#include "vyksdk/foundation/VykString.h"

#include "tests/support/VykTestLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vyk_string_test {

// Plain ints without locking, so the counted code has to run on one thread.
struct AllocCounts {
    int mallocs = 0;
    int reallocs = 0;
    int frees = 0;
};
// The handlers receive just a size or a block, with no context argument, so the totals have to
// live in a global.
AllocCounts gCounts;

// A block may be obtained under one set of handlers and resized or freed under another, as when a
// string made before the hooks grows under them. Forwarding to the std heap therefore relies on
// the previous handlers using that heap too.
void* CountingMalloc(size_t size) { ++gCounts.mallocs; return std::malloc(size); }
void* CountingRealloc(void* block, size_t size) { ++gCounts.reallocs; return std::realloc(block, size); }
// Null blocks are counted as well, so a total of 0 means that free was not even called with null.
void CountingFree(void* block) { ++gCounts.frees; std::free(block); }

// Counts the allocator calls made while it lives.
struct CountingHooks {
    // Member initializers run before the constructor body, so these hold the previous handlers and
    // not the counting ones.
    VykMallocHandler m = VykGetMallocHandler();
    VykReallocHandler r = VykGetReallocHandler();
    VykFreeHandler f = VykGetFreeHandler();
    CountingHooks()
    {
        gCounts = {};
        VykSetMallocHandler(CountingMalloc);
        VykSetReallocHandler(CountingRealloc);
        VykSetFreeHandler(CountingFree);
    }
    // Runs on an early return from a failed ASSERT too, so later tests do not inherit the counting
    // handlers. Strings declared before the hooks are destroyed after this and are freed through
    // the restored handlers.
    ~CountingHooks()
    {
        VykSetMallocHandler(m);
        VykSetReallocHandler(r);
        VykSetFreeHandler(f);
    }
    int Total() const { return gCounts.mallocs + gCounts.reallocs + gCounts.frees; }
};

// The static is built on the first call and is const, so the returned address stays the same from
// then on. That first call may happen while hooks are active, which leaves a count of 0 intact
// only because a default string allocates nothing.
const char* SharedEmpty()
{
    static const VykString empty;
    return empty.Buffer();
}

// The format must consume exactly one double. The longest result here is the largest double under
// %f: 309 digits, a point and 6 decimals, 316 characters plus the NUL, which 400 bytes hold. The
// decimal separator follows the process locale.
std::string CFormat(const char* format, double value)
{
    char text[400];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace vyk_string_test


TEST(VykStringEmpty, EveryEmptyFormSharesTheStaticBufferWithoutAllocating)
{
    vyk_string_test::CountingHooks hooks;
    // The vector and the std::function objects take their memory through operator new, not through
    // the hooked handlers. The lambdas run later, in the loop, so each string is made under the
    // hooks.
    const std::vector<std::pair<const char*, std::function<VykString()>>> cases = {
        {"default", [] { return VykString(); }},
        {"null text", [] { return VykString(static_cast<const char*>(nullptr)); }},
        {"empty text", [] { return VykString(""); }},
        {"null data with a count", [] { return VykString(nullptr, 3); }},
        {"data with count 0", [] { return VykString("abc", 0); }},
        {"char with count 0", [] { return VykString('x', 0); }},
        {"assigned null", [] { VykString s; s = static_cast<const char*>(nullptr); return s; }},
        {"assigned empty", [] { VykString s; s = ""; return s; }},
        {"Assign null", [] { VykString s; s.Assign(nullptr, 5); return s; }},
        {"Assign count 0", [] { VykString s; s.Assign("abc", 0); return s; }},
        {"Mid past the end", [] { return VykString().Mid(1); }},
        {"empty concatenation", [] { return VykString() + ""; }},
    };
    for (const auto& [name, make] : cases) {
        // Factories that return a local may move it, so passing on an empty string has to keep the
        // shared address as well.
        const VykString s = make();
        EXPECT_EQ(s.Buffer(), vyk_string_test::SharedEmpty()) << name;
        EXPECT_TRUE(s.IsEmpty()) << name;
        EXPECT_EQ(s.GetLen(), 0u) << name;
    }
    // Read after the loop, when each s is already destroyed, so a destructor that tried to free
    // the shared buffer would show up here too.
    EXPECT_EQ(hooks.Total(), 0);
}

TEST(VykStringEmpty, ClearingAStringWithTextReturnsItToTheSharedBuffer)
{
    VykString s("abc");
    s.Clear();
    EXPECT_EQ(s.Buffer(), vyk_string_test::SharedEmpty());

    s = "abc";
    s = nullptr;
    EXPECT_EQ(s.Buffer(), vyk_string_test::SharedEmpty());

    s = "abc";
    VykString moved(std::move(s));
    EXPECT_STREQ(moved, "abc");
    // Reading s after the move is deliberate: the class promises a defined state for a moved-from
    // string, namely empty and on the shared buffer, so its destructor has no block to free.
    EXPECT_EQ(s.Buffer(), vyk_string_test::SharedEmpty());
}

TEST(VykStringAssign, SameLengthTextIsWrittenInPlaceWithoutTheAllocator)
{
    VykString s("xyz");
    const char* before = s.Buffer();
    // Made before the hooks, so that its own allocation is not counted below.
    const VykString def("def");
    {
        vyk_string_test::CountingHooks hooks;
        s = "abc";
        s = def;
        // The count cuts the source to "ghi", which keeps the length at 3. The int 123 on the next
        // line also formats to exactly three characters, so both fit the existing four-byte block.
        s.Assign("ghijk", 3);
        s = 123;
        // alias names s itself, so the next line is a self-assignment, which must keep both the
        // text and the block.
        const VykString& alias = s;
        s = alias;
        EXPECT_EQ(hooks.Total(), 0);
    }
    EXPECT_EQ(s.Buffer(), before);
    EXPECT_STREQ(s, "123");

    // A fresh hooks object sets the counters back to zero. Growing from 3 to 4 characters must
    // cost one realloc and no malloc: the present block is resized rather than replaced by a new
    // one.
    vyk_string_test::CountingHooks hooks;
    s = "abcd";
    EXPECT_EQ(vyk_string_test::gCounts.reallocs, 1);
    EXPECT_EQ(vyk_string_test::gCounts.mallocs, 0);
    EXPECT_STREQ(s, "abcd");
}

TEST(VykStringAssign, CharacterAssignmentMakesATwoByteBlock)
{
    VykString s("longer text");
    s = 'x';
    EXPECT_STREQ(s, "x");
    s.Clear();
    EXPECT_EQ(s.Buffer(), vyk_string_test::SharedEmpty());

    // A NUL character still gets a block of its own, unlike "" or null. A string can thus be empty
    // without pointing at the shared buffer, so emptiness has to be judged by the text and not by
    // the address.
    s = '\0';
    EXPECT_NE(s.Buffer(), vyk_string_test::SharedEmpty());
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetLen(), 0u);
}

TEST(VykStringAssign, CopiesBlocksAndRepeatsCharacters)
{
    // The constructor copies all three bytes and puts a terminator at index 3, but GetLen() stops
    // at the first NUL and reports 1. Bytes behind an embedded NUL are kept in the block without
    // counting as text.
    const VykString block("a\0b", 3);
    EXPECT_EQ(block.GetLen(), 1u);
    EXPECT_EQ(block.Buffer()[2], 'b');
    EXPECT_EQ(block.Buffer()[3], '\0');

    EXPECT_STREQ(VykString('*', 4), "****");

    VykString s;
    s.Assign("abc\0def", 7);
    EXPECT_STREQ(s, "abc");
    // Assign never reads past count, even without a NUL in reach.
    const char unterminated[3] = {'x', 'y', 'z'};
    // Two of the three characters are taken and the string adds its own terminator, so the result
    // is "xy" although the array has none.
    s.Assign(unterminated, 2);
    EXPECT_STREQ(s, "xy");
}

TEST(VykStringAssign, TextThatLivesInsideTheStringItselfSurvivesReallocation)
{
    VykString s("hello world");
    // The source points at offset 6 of the string's own block. Freeing or shrinking that block
    // before the copy would leave the source dangling, so the text must be secured first.
    s = s.Buffer() + 6;
    EXPECT_STREQ(s, "world");

    s = "abc";
    // Source and target are the same block, which the append has to enlarge. The old text must
    // still be readable afterwards, and its length must be the one from before the append, 3.
    s += s;
    EXPECT_STREQ(s, "abcabc");
    // Offset 4 of "abcabc" is "bc", which makes 8 characters. The Append below takes two
    // characters from offset 1, again "bc", and ends at 10.
    s += s.Buffer() + 4;
    EXPECT_STREQ(s, "abcabcbc");
    s.Append(s.Buffer() + 1, 2);
    EXPECT_STREQ(s, "abcabcbcbc");

    s = "a-b";
    // The replacement is the string's own text, "a-b". It has to be read as it was before the
    // change: "a" + "a-b" + "b" gives "aa-bb".
    EXPECT_TRUE(s.ReplaceAll("-", s.Buffer()));
    EXPECT_STREQ(s, "aa-bb");
}

TEST(VykStringNumbers, NumberTextsMatchTheCLocaleFormats)
{
    // The expected texts come from snprintf, which follows LC_NUMERIC. In another locale the
    // comparisons below would mean nothing, so the test stops here.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The values cover the sign of negative zero, the longest output, rounding around half a unit
    // of the sixth decimal (5e-7 and 4.9e-7) and the spelling of the infinities.
    const double doubles[] = {0.0, -0.0, 0.5, -0.25, 1.0 / 3.0, 1234567.8912345, 1e20, -1e300,
                              std::numeric_limits<double>::max(), 5e-7, 4.9e-7,
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double value : doubles) {
        const std::string expected = vyk_string_test::CFormat("%f", value);
        EXPECT_EQ(std::string(VykString(value).Buffer()), expected) << value;
        // Both sides see the value already rounded to float: 1234567.8912345 becomes 1234567.875
        // and has to print as "1234567.875000".
        EXPECT_EQ(std::string(VykString(static_cast<float>(value)).Buffer()),
                  vyk_string_test::CFormat("%f", static_cast<float>(value)))
            << value;
    }
    // The spelling of NaN differs between C libraries, so it is compared with what snprintf gives
    // rather than with a literal.
    EXPECT_STREQ(VykString(std::nan("")), vyk_string_test::CFormat("%f", std::nan("")).c_str());

    // The smallest int has no positive counterpart, so a formatter that simply negates its
    // argument would overflow on it.
    const int ints[] = {0, 7, -42, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (int value : ints)
        EXPECT_EQ(std::string(VykString(value).Buffer()), std::to_string(value));
}

TEST(VykStringNumbers, NumberTextsIgnoreTheProcessLocale)
{
    // Both strings are declared outside the block so that they are written while comma lives and
    // compared after it is gone.
    VykString text;
    VykString appended("x");
    {
        const VykDecimalCommaLocale comma;
        // GTEST_SKIP returns from the test, so on a machine without such a locale nothing below is
        // checked.
        if (!comma.IsActive())
            GTEST_SKIP() << "no locale with a decimal comma installed";
        text = VykString(2.5);
        appended += 0.25f;
    }
    EXPECT_STREQ(text, "2.500000");
    EXPECT_STREQ(appended, "x0.250000");
}

TEST(VykStringAppend, AppendsAndConcatenates)
{
    struct Case {
        const char* name;
        std::function<VykString()> make;
        const char* expected;
    };
    // Declared before the table because many of the factories capture it by reference and run only
    // in the loop.
    const VykString ab("ab");
    // A count is an upper limit and a NUL ends the text sooner: Append("ab\0cd", 5) adds just
    // "ab", while Concat("abc", 2, "xyz", 1) joins "ab" and "x". A null source counts as empty
    // whatever its count says.
    const Case cases[] = {
        {"string", [&] { VykString s("x"); s += ab; return s; }, "xab"},
        {"C text", [] { VykString s("x"); s += "yz"; return s; }, "xyz"},
        {"null C text", [] { VykString s("x"); s += static_cast<const char*>(nullptr); return s; }, "x"},
        {"char", [] { VykString s("x"); s += 'y'; return s; }, "xy"},
        {"NUL char", [] { VykString s("x"); s += '\0'; return s; }, "x"},
        {"int", [] { VykString s("n="); s += -5; return s; }, "n=-5"},
        {"float", [] { VykString s("f="); s += 0.5f; return s; }, "f=0.500000"},
        {"double", [] { VykString s("d="); s += 2.0; return s; }, "d=2.000000"},
        {"onto empty", [] { VykString s; s += "abc"; return s; }, "abc"},
        {"Append stops at count", [] { VykString s("x"); s.Append("abcdef", 3); return s; }, "xabc"},
        {"Append stops at NUL", [] { VykString s("x"); s.Append("ab\0cd", 5); return s; }, "xab"},
        {"Append null keeps the text", [] { VykString s("x"); s.Append(nullptr, 3); return s; }, "x"},
        {"Append count 0 keeps the text", [] { VykString s("x"); s.Append("abc", 0); return s; }, "x"},
        {"string + string", [&] { return ab + ab; }, "abab"},
        {"string + C text", [&] { return ab + "c"; }, "abc"},
        {"C text + string", [&] { return "c" + ab; }, "cab"},
        {"string + null", [&] { return ab + static_cast<const char*>(nullptr); }, "ab"},
        {"null + string", [&] { return static_cast<const char*>(nullptr) + ab; }, "ab"},
        {"string + char", [&] { return ab + 'c'; }, "abc"},
        {"char + string", [&] { return 'c' + ab; }, "cab"},
        {"string + int", [&] { return ab + 12; }, "ab12"},
        {"int + string", [&] { return 12 + ab; }, "12ab"},
        {"string + float", [&] { return ab + 1.5f; }, "ab1.500000"},
        {"float + string", [&] { return 1.5f + ab; }, "1.500000ab"},
        {"string + double", [&] { return ab + -1.0; }, "ab-1.000000"},
        {"double + string", [&] { return -1.0 + ab; }, "-1.000000ab"},
        {"Concat of bytes", [] { return VykString::Concat("abc", 2, "xyz", 1); }, "abx"},
        {"Concat null first part", [] { return VykString::Concat(nullptr, 3, "ab", 2); }, "ab"},
        {"Concat null second part", [] { return VykString::Concat("ab", 2, nullptr, 5); }, "ab"},
        {"Concat both null", [] { return VykString::Concat(nullptr, 4, nullptr, 4); }, ""},
    };
    // The temporary from make() lives until the comparison has finished, so the text pointer it
    // converts to is still valid there.
    for (const Case& c : cases)
        EXPECT_STREQ(c.make(), c.expected) << c.name;
    // The + operators must build a new string and leave their operand alone, although ab took part
    // in many of the cases.
    EXPECT_STREQ(ab, "ab");
}

TEST(VykStringAppend, EveryAppendReallocatesToTheExactSize)
{
    VykString s("ab");
    vyk_string_test::CountingHooks hooks;
    s += "cd";
    s += 'e';
    s += "";
    s.Append("fg", 0);
    // Four appends, two reallocs: "cd" and 'e' each resize the block, so no spare room is kept
    // between them, while the empty text and the count of 0 do not resize at all.
    EXPECT_EQ(vyk_string_test::gCounts.reallocs, 2);
    EXPECT_STREQ(s, "abcde");
}

TEST(VykStringCompare, OrdersByUnsignedBytesWithNullAsEmpty)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Compare() must return exactly -1, 0 or 1 here. Bytes are compared as unsigned: 0xC3 is 195
    // and sorts after 'z' (122), whereas as a signed char it would be -61 and sort before it. A
    // text that is a prefix of the other sorts first.
    const Case cases[] = {
        {"abc", "abc", 0},
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"ab", "abc", -1},
        {"\xC3\xA9", "z", 1},
        {"\x7F", "\x80", -1},
        {"", nullptr, 0},
        {"a", nullptr, 1},
        {nullptr, "a", -1},
        {"B", "a", -1},
    };
    for (const Case& c : cases) {
        const VykString a(c.a);
        const VykString b(c.b);
        EXPECT_EQ(a.Compare(c.b), c.expected) << c.a << " / " << c.b;
        // The right-hand side alternates between C text and VykString, so overloads for both are
        // held to the same expected order.
        EXPECT_EQ(a == c.b, c.expected == 0);
        EXPECT_EQ(a != b, c.expected != 0);
        EXPECT_EQ(a < b, c.expected < 0);
        EXPECT_EQ(a <= c.b, c.expected <= 0);
        EXPECT_EQ(a > b, c.expected > 0);
        EXPECT_EQ(a >= c.b, c.expected >= 0);
        if (c.b) {
            // C text on the left.
            EXPECT_EQ(c.b == a, c.expected == 0);
            // With the operands swapped the relation flips: for "abd" and "abc" expected is 1, and
            // "abc" < "abd" must hold.
            EXPECT_EQ(c.b < a, c.expected > 0);
            EXPECT_EQ(c.b >= a, c.expected <= 0);
        }
    }
}

TEST(VykStringCompare, CompareNoCaseFoldsAsciiLettersOnly)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Bytes outside ASCII are not folded, so the upper and lower case forms in the last row stay
    // different and are ordered by their second byte, 0x89 before 0xA9.
    const Case cases[] = {
        {"Hello", "hELLO", 0},
        {"abc", "ABD", -1},
        {"ABD", "abc", 1},
        {"a", "", 1},
        {"", nullptr, 0},
        {"[", "a", -1}, // '[' sorts before the folded 'a', not after 'A'
        {"\xC3\x89", "\xC3\xA9", -1},
    };
    for (const Case& c : cases) {
        const int result = VykString(c.a).CompareNoCase(c.b);
        // Reduces the result to -1, 0 or 1, because only the sign of CompareNoCase() is checked
        // and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << (c.b ? c.b : "null");
    }
}

TEST(VykStringAccess, SubscriptsOutOfRangeReadZeroAndNeverWriteSharedMemory)
{
    VykString s("abc");
    EXPECT_EQ(s[1], 'b');
    s[1] = 'B';
    EXPECT_STREQ(s, "aBc");

    // Index 3 equals the length, so even the terminator counts as out of range and a write there
    // cannot remove it.
    for (int index : {-1, 3, 5, std::numeric_limits<int>::max()}) {
        // The mutable subscript has to return a reference even for a bad index. Each pass writes
        // 'X' through it and the next one must read zero again, so the place it refers to has to
        // be cleared on every such access.
        char& outside = s[index];
        EXPECT_EQ(outside, '\0') << index;
        outside = 'X';
    }
    VykString empty;
    // An empty string's buffer is shared by other empty strings. A write that reached it would
    // give all of them text, which the checks on SharedEmpty() and on a new string would reveal.
    empty[0] = 'Z';
    EXPECT_EQ(empty[0], '\0');
    EXPECT_EQ(*vyk_string_test::SharedEmpty(), '\0');
    EXPECT_TRUE(VykString().IsEmpty());
    EXPECT_STREQ(s, "aBc");

    const VykString& constant = s;
    EXPECT_EQ(constant[-1], '\0');
    EXPECT_EQ(constant[3], '\0');
    EXPECT_EQ(constant[2], 'c');
    // Wider index types are range-checked before any narrowing.
    EXPECT_EQ(constant[size_t{2}], 'c');
    // Cut to 32 bits, 2^32 + 1 would become 1 and return 'B'. The negative index on the next line
    // has the same low 32 bits and would also end up at 1.
    EXPECT_EQ(constant[(uint64_t{1} << 32) + 1], '\0');
    EXPECT_EQ(s[int64_t{-4294967295}], '\0');
}

TEST(VykStringSearch, FindsCharactersPatternsAndSets)
{
    const VykString abc("abcabc");
    struct Case {
        const char* name;
        int result;
        int expected;
    };
    // A start is clamped to 0..length: -3 searches from 0, and 100 becomes 6, where an empty
    // pattern matches. Searching for NUL finds the terminator at 6. A null pattern gives 0 even
    // with start 3, so it does not look like a failed search.
    const Case cases[] = {
        {"char", abc.Find('b'), 1},
        {"char from start", abc.Find('b', 2), 4},
        {"char absent", abc.Find('z'), -1},
        {"NUL char at the length", abc.Find('\0'), 6},
        {"start clipped to the length", abc.Find('a', 100), -1},
        {"negative start from 0", abc.Find('a', -3), 0},
        {"pattern", abc.Find("ca"), 2},
        {"pattern from start", abc.Find("bc", 2), 4},
        {"pattern absent", abc.Find("cb"), -1},
        {"empty pattern at the start", abc.Find("", 2), 2},
        {"empty pattern at the clipped start", abc.Find("", 100), 6},
        {"null pattern", abc.Find(static_cast<const char*>(nullptr), 3), 0},
        {"reverse", abc.ReverseFind('a'), 3},
        {"reverse absent", abc.ReverseFind('q'), -1},
        {"one of", abc.FindOneOf("xc"), 2},
        {"one of from start", abc.FindOneOf("xa", 1), 3},
        {"one of null set", abc.FindOneOf(nullptr), -1},
        {"one of empty set", abc.FindOneOf(""), -1},
        {"on empty string", VykString().Find('a'), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;

    EXPECT_TRUE(VykString::IsInSet('b', "abc"));
    EXPECT_FALSE(VykString::IsInSet('d', "abc"));
    // NUL belongs to every set tried here, even a null one, as if the set's terminator were a
    // member. Apart from that, a null set contains nothing.
    EXPECT_TRUE(VykString::IsInSet('\0', "abc"));
    EXPECT_TRUE(VykString::IsInSet('\0', nullptr));
    EXPECT_FALSE(VykString::IsInSet('a', nullptr));
}

TEST(VykStringSubstring, ClipsToTheText)
{
    const VykString abc("abc");
    struct Case {
        const char* name;
        VykString result;
        const char* expected;
    };
    // Counts that are too large are cut to the text, but a negative start is not moved up to 0 as
    // in Find(): Mid(-1, 2) is empty, not "a". Upper() and Lower() change ASCII letters only, so
    // '[' and the two-byte characters come through unchanged.
    const Case cases[] = {
        {"Mid within", abc.Mid(1, 1), "b"},
        {"Mid clipped", abc.Mid(1, 100), "bc"},
        {"Mid at the end", abc.Mid(3, 1), ""},
        {"Mid past the end", abc.Mid(4, 1), ""},
        {"Mid negative start", abc.Mid(-1, 2), ""},
        {"Mid count 0", abc.Mid(0, 0), ""},
        {"Mid negative count", abc.Mid(0, -1), ""},
        {"Mid to the end", abc.Mid(1), "bc"},
        {"Mid from the length", abc.Mid(3), ""},
        {"Mid from past the end", abc.Mid(4), ""},
        {"Mid from negative", abc.Mid(-1), ""},
        {"Left", abc.Left(2), "ab"},
        {"Left too long", abc.Left(5), "abc"},
        {"Left 0", abc.Left(0), ""},
        {"Left negative", abc.Left(-2), ""},
        {"Right", abc.Right(2), "bc"},
        {"Right too long", abc.Right(5), "abc"},
        {"Right 0", abc.Right(0), ""},
        {"Right negative", abc.Right(-1), ""},
        {"Upper", VykString("aBz1\xC3\xA9").Upper(), "ABZ1\xC3\xA9"},
        {"Lower", VykString("AbZ[\xC3\x89").Lower(), "abz[\xC3\x89"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.result, c.expected) << c.name;
        // An empty result must also give up its block: a private block holding just a NUL would
        // pass the text check but fail this one.
        if (!*c.expected) {
            EXPECT_EQ(c.result.Buffer(), vyk_string_test::SharedEmpty()) << c.name;
        }
    }
    EXPECT_STREQ(abc, "abc");
}

TEST(VykStringSubstring, PadsToTheWidth)
{
    struct Case {
        const char* text;
        int mode;
        int width;
        char fill;
        const char* expected;
    };
    // Mode 0 fills on the right, 1 on the left and 2 on both sides with the odd character on the
    // right: "ab" to width 5 needs three, one before and two after. Mode 3 adds no fill but still
    // cuts, so "abc" at width 2 becomes "ab". A width of 0 or less leaves nothing.
    const Case cases[] = {
        {"ab", 0, 5, '*', "ab***"},
        {"ab", 1, 5, ' ', "   ab"},
        {"ab", 2, 5, '*', "*ab**"},
        {"ab", 2, 6, '*', "**ab**"},
        {"abcd", 0, 2, '*', "ab"},
        {"abcd", 2, 4, '*', "abcd"},
        {"ab", 3, 5, '*', "ab"},
        {"abc", 3, 2, '*', "ab"},
        {"ab", 0, 0, '*', ""},
        {"ab", 1, -3, '*', ""},
        {"", 2, 3, '-', "---"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(VykString(c.text).Pad(c.mode, c.width, c.fill), c.expected)
            << c.text << " mode " << c.mode << " width " << c.width;
}

TEST(VykStringSubstring, TrimsTheChosenEnds)
{
    struct Case {
        const char* text;
        int mode;
        char ch;
        const char* expected;
    };
    // Mode 0 trims the right end, 1 the left, and 2 and 7 both. A ch of NUL stands for ASCII
    // whitespace, while any other ch removes only itself, so " a " keeps its spaces when ch is
    // 'x'. The byte 0xA0 is not whitespace here. Its literal is split because a hex escape would
    // swallow the following 'a'.
    const Case cases[] = {
        {"  \tab \n", 2, '\0', "ab"},
        {"  \tab \n", 0, '\0', "  \tab"},
        {"  \tab \n", 1, '\0', "ab \n"},
        {"\v\f\r x", 7, '\0', "x"},
        {"/a//", 0, '/', "/a"},
        {"/a//", 1, '/', "a//"},
        {"/a//", 2, '/', "a"},
        {"xxx", 1, 'x', ""},
        {"xxx", 0, 'x', ""},
        {" a ", 2, 'x', " a "},
        {"\xA0" "a\xA0", 2, '\0', "\xA0" "a\xA0"},
        {"", 2, '\0', ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(VykString(c.text).Trim(c.mode, c.ch), c.expected) << "mode " << c.mode << " '" << c.ch << "'";
}

TEST(VykStringReplace, ReplacesFirstAndAllOccurrences)
{
    struct Case {
        const char* text;
        bool all;
        const char* pattern;
        const char* replacement;
        // Used by ReplaceFirst alone; rows with all set leave it at 0.
        int start;
        bool expectedResult;
        const char* expected;
    };
    // Inserted text is not searched again: replacing "a" by "aa" in "aaa" gives six letters and
    // ends. Matches do not overlap, so "aaaa" with "aa" to "a" gives "aa". A null replacement
    // deletes the match. An empty pattern is refused by ReplaceAll but makes ReplaceFirst insert
    // at start, so "abc" with start 1 becomes "aXbc".
    const Case cases[] = {
        {"50%", true, "%", "%%", 0, true, "50%%"},
        {"a%b%c", true, "%", "%%", 0, true, "a%%b%%c"},
        {"aaa", true, "a", "aa", 0, true, "aaaaaa"},
        {"aaaa", true, "aa", "a", 0, true, "aa"},
        {"ab", true, "ab", "", 0, true, ""},
        {"abab", true, "ab", "", 0, true, ""},
        {"x.y.z", true, ".", "/", 0, true, "x/y/z"},
        {"abc", true, "x", "y", 0, false, "abc"},
        {"abc", true, "", "y", 0, false, "abc"},
        {"abc", true, nullptr, "y", 0, false, "abc"},
        {"abc", true, "b", nullptr, 0, true, "ac"},
        {"abc", false, "x", "y", 0, false, "abc"},
        {"abcabc", false, "bc", "X", 0, true, "aXabc"},
        {"abcabc", false, "bc", "X", 2, true, "abcaX"},
        {"abcabc", false, "bc", "X", 100, false, "abcabc"},
        {"abcabc", false, "bc", "X", -5, true, "aXabc"},
        {"abc", false, "", "X", 1, true, "aXbc"},
        {"abc", false, nullptr, "X", 0, false, "abc"},
        {"abc", false, "abc", "", 0, true, ""},
    };
    for (const Case& c : cases) {
        VykString s(c.text);
        const bool result = c.all ? s.ReplaceAll(c.pattern, c.replacement)
                                  : s.ReplaceFirst(c.pattern, c.replacement, c.start);
        // A null pattern is swapped for a word first, since adding a null pointer to a std::string
        // is undefined.
        const std::string label = std::string(c.text) + (c.all ? " all " : " first ") + (c.pattern ? c.pattern : "null");
        EXPECT_EQ(result, c.expectedResult) << label;
        EXPECT_STREQ(s, c.expected) << label;
    }
}

TEST(VykStringReplace, SameLengthReplacementsStayInTheBuffer)
{
    VykString s("a.b.c");
    const char* before = s.Buffer();
    vyk_string_test::CountingHooks hooks;
    // The text goes from "a.b.c" to "a/b.c", then "a/b-c", then "a/b+c". Each step depends on the
    // one before, because ReplaceFirst must leave the second dot for ReplaceAll.
    EXPECT_TRUE(s.ReplaceFirst(".", "/", 0));
    EXPECT_TRUE(s.ReplaceAll(".", "-"));
    EXPECT_TRUE(s.ReplaceChar('-', '+'));
    EXPECT_FALSE(s.ReplaceChar('q', 'r'));
    EXPECT_STREQ(s, "a/b+c");
    EXPECT_EQ(s.Buffer(), before);
    // Mallocs are left out of the sum; the unchanged address above already rules out a replaced
    // block.
    EXPECT_EQ(vyk_string_test::gCounts.reallocs + vyk_string_test::gCounts.frees, 0);

    VykString empty;
    EXPECT_FALSE(empty.ReplaceChar('a', 'b'));
    // The only NUL here is the terminator in the shared buffer. Treating it as a match would write
    // 'b' into memory that other empty strings use.
    EXPECT_FALSE(empty.ReplaceChar('\0', 'b'));
    EXPECT_EQ(*vyk_string_test::SharedEmpty(), '\0');
}

TEST(VykStringTokens, SplitsOnRunsOfSeparators)
{
    struct Case {
        const char* text;
        const char* separators;
        std::vector<const char*> tokens;
    };
    // The separators form a set of bytes, not a pattern. Runs of them, and those at either end,
    // produce no empty tokens: ", a,,b c ," gives three. With a null or empty set the whole text
    // is one token.
    const Case cases[] = {
        {", a,,b c ,", " ,", {"a", "b", "c"}},
        {"one", " ", {"one"}},
        {"", " ", {}},
        {"   ", " ", {}},
        {"a b", nullptr, {"a b"}},
        {"a b", "", {"a b"}},
        {"k=v;x=y", "=;", {"k", "v", "x", "y"}},
        {"\xC3\xA9|\xC3\xA8", "|", {"\xC3\xA9", "\xC3\xA8"}},
    };
    for (const Case& c : cases) {
        const VykString s(c.text);
        const int count = static_cast<int>(c.tokens.size());
        EXPECT_EQ(s.GetTokenCount(c.separators), count) << c.text;
        for (int i = 0; i < count; ++i)
            EXPECT_STREQ(s.GetToken(i, c.separators), c.tokens[i]) << c.text << " token " << i;
        // The index count is one past the last token. It and -1 both yield empty text, and as no
        // token in the table is empty, that result marks an index out of range.
        EXPECT_STREQ(s.GetToken(count, c.separators), "") << c.text;
        EXPECT_STREQ(s.GetToken(-1, c.separators), "") << c.text;
    }
}

TEST(VykStringBuffers, DetachSwapAndAllocBufferHandOverOwnership)
{
    VykString s("abc");
    // Starts non-null so that the checks show Detach() really writes to it. The value is never
    // dereferenced.
    char* out = reinterpret_cast<char*>(1);
    char* result = s.Detach(out);
    EXPECT_EQ(result, out);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(s.Buffer(), vyk_string_test::SharedEmpty());
    // The block now belongs to the caller and goes back through VykFree. s has returned to the
    // shared buffer, so its destructor does not free the block a second time.
    VykFree(out);
    // An empty string hands out null rather than the shared buffer, which a caller would otherwise
    // pass to VykFree.
    EXPECT_EQ(VykString().Detach(out), nullptr);
    EXPECT_EQ(out, nullptr);

    VykString a("a");
    VykString b("bb");
    a.Swap(b);
    EXPECT_STREQ(a, "bb");
    EXPECT_STREQ(b, "a");

    // Gives room for 3 characters plus a terminator already set at index 3, so copying three bytes
    // without a NUL leaves valid text. ASSERT matters here: after a refusal Buffer() is the shared
    // block, and the memcpy would overrun it.
    ASSERT_TRUE(s.AllocBuffer(3));
    EXPECT_EQ(s.Buffer()[3], '\0');
    std::memcpy(s.Buffer(), "xyz", 3);
    EXPECT_STREQ(s, "xyz");
    EXPECT_TRUE(s.AllocBuffer(0));
    EXPECT_EQ(s.Buffer(), vyk_string_test::SharedEmpty());

    // Counts whose + 1 does not fit in 32 bits are refused, also where a
    // narrowing would have made them look small.
    s = "keep";
    for (size_t count : {size_t{0x7FFFFFFF}, size_t{0xFFFFFFFF}, (size_t{1} << 32) + 4}) {
        // A refusal is not without effect: the first one drops "keep" and leaves s on the shared
        // buffer. Narrowed to 32 bits, the last count would be just 4.
        EXPECT_FALSE(s.AllocBuffer(count)) << count;
        EXPECT_EQ(s.Buffer(), vyk_string_test::SharedEmpty());
    }

    char* raw = static_cast<char*>(VykMalloc(sizeof(VykString)));
    auto* placed = reinterpret_cast<VykString*>(raw);
    // The raw memory holds no constructed string, so its pointer is garbage that must not be
    // freed. This call sets the empty state without looking at the old value. No destructor runs
    // afterwards, and none is needed, since the shared buffer is not owned.
    placed->ClearWithoutRelease();
    EXPECT_TRUE(placed->IsEmpty());
    VykFree(raw);
}
