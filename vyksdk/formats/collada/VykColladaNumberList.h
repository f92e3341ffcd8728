// The numbers of one list text (a float_array, a <p>, a <vcount>) read in
// turn from its start. The common decimal (at most one blank before it, at
// most seven digits before the point and seven after it, no exponent) is read
// with one 8-byte word for its fraction; every other value, and every value
// in the last 32 bytes of the text (so no word read passes its end), goes
// through VykColladaText::ParseNextListDouble; integers likewise, with an
// index of one to five digits read inline. Runs of such indices between
// blanks, and of plain decimals between white space, are read a block at a
// time (SSE2, always there on x86-64; decimals 64 bytes at a time with AVX2
// where the processor has it, two numbers converted at once; other
// processors read value by value). The values,
// results and stop positions are those of the value-at-a-time parsers for
// every text.
#pragma once

#include "vyksdk/formats/collada/VykColladaText.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class VykColladaNumberList
{
public:
    // The text of length bytes (a NUL after them); a null text has no values.
    VykColladaNumberList(const char* text, size_t length)
        : mCursor(text), mWordEnd(text && length >= kWindow ? text + (length - kWindow) + 1 : text)
    {
    }
    explicit VykColladaNumberList(const char* text) : VykColladaNumberList(text, text ? std::strlen(text) : 0) {}

    // Where the next value's blanks begin.
    const char* GetCursor() const { return mCursor; }

    // The next value as ParseNextListInt reads it.
    __attribute__((always_inline)) bool NextInt(int32_t& value)
    {
        if (mCursor < mWordEnd) {
            // An index of one to five digits, read inline.
            const char* p = mCursor + (*mCursor == ' ');
            unsigned number = VykColladaText::DigitAt(p);
            if (number < 10) {
                for (int i = 1; i < 6; ++i) {
                    const unsigned digit = VykColladaText::DigitAt(p + i);
                    if (digit >= 10) {
                        value = static_cast<int32_t>(number);
                        mCursor = p + i;
                        return true;
                    }
                    number = number * 10 + digit;
                }
            }
        }
        return ReadByValue(value, [](const char*& cursor, int32_t& read) {
            return VykColladaText::ParseNextListInt(cursor, read);
        });
    }

    // The next value as ParseNextListDouble reads it.
    __attribute__((always_inline)) bool NextDouble(double& value)
    {
        if (mCursor < mWordEnd && ReadCommonDouble(mCursor, value))
            return true;
        return ReadByValue(value, [](const char*& cursor, double& read) {
            return VykColladaText::ParseNextListDouble(cursor, read);
        });
    }

    // Reads up to room values as NextDouble reads them, one after another,
    // into out; the count read. It stops before a value NextDouble would
    // refuse (out there may be changed), so that NextDouble reads it next.
    size_t ReadDoubles(double* out, size_t room)
    {
        // Read through locals, which the loop keeps in registers.
        const char* cursor = mCursor;
        const char* const wordEnd = mWordEnd;
        double* next = out;
        double* const end = out + room;
#if defined(__SSE2__)
        // Blocks are tried from here on: what stopped the last block stands in
        // its bytes, which are read value by value.
        const char* blockFrom = cursor;
#endif
#if defined(__x86_64__)
        const bool wide = UsesWideBlocks();
#endif
        while (next != end) {
#if defined(__SSE2__)
            // A block needs 32 bytes and the words read at its numbers 16 more.
            if (cursor >= blockFrom && wordEnd - cursor > 17) {
#if defined(__x86_64__)
                // Wide blocks one after another, until one is refused or the
                // room or their window ends; narrow blocks take the rest.
                if (wide && wordEnd - cursor > kWideWindow) {
                    if (ReadDecimalBlocksWide(cursor, wordEnd, next, end))
                        continue;
                } else
#endif
                    if (ReadDecimalBlock(cursor, next, end))
                    continue;
                blockFrom = cursor + kWindow;
            }
#endif
            if (!(cursor < wordEnd && ReadCommonDouble(cursor, *next)) && !ReadOtherDouble(cursor, *next))
                break;
            ++next;
        }
        mCursor = cursor;
        return static_cast<size_t>(next - out);
    }

    // Reads up to room values as NextInt reads them, one after another, into
    // out; the count read. It stops before a value NextInt would refuse, so
    // that NextInt reads it next. Runs of short indices between blanks are
    // read up to 28 bytes at a time where the processor allows, 64 with AVX2
    // (any white space between them).
    size_t ReadInts(int32_t* out, size_t room)
    {
        int32_t* next = out;
        int32_t* const end = out + room;
#if defined(__SSE2__)
        // As for decimals: the sixteen bytes that stopped a block are read value by value.
        const char* blockFrom = mCursor;
#if defined(__x86_64__)
        const bool wide = UsesWideBlocks();
#endif
        while (next != end && mCursor < mWordEnd) {
            if (mCursor >= blockFrom) {
#if defined(__x86_64__)
                // Wide blocks one after another, until one is refused or the
                // room or their window ends; narrow blocks take the rest.
                if (wide && mWordEnd - mCursor > kWideIndexWindow) {
                    if (ReadIndexBlocksWide(mCursor, mWordEnd, next, end))
                        continue;
                } else
#endif
                    if (ReadIndexBlock(next, end))
                    continue;
                blockFrom = mCursor + 16;
            }
            // Anything else in the block: one value as NextInt reads it.
            const char* before = mCursor;
            if (!NextInt(*next)) {
                mCursor = before;
                return static_cast<size_t>(next - out);
            }
            ++next;
        }
#endif
        for (; next != end; ++next) {
            const char* before = mCursor;
            if (!NextInt(*next)) {
                mCursor = before;
                break;
            }
        }
        return static_cast<size_t>(next - out);
    }

    // Whether decimals and indices are read with AVX2 blocks: where the
    // processor has them, unless turned off (tests compare both ways).
    static bool UsesWideBlocks();
    static void SetWideBlocks(bool on);

    // The value of eight digits less '0' each, the first in the lowest byte.
    __attribute__((always_inline)) static uint32_t EightDigits(uint64_t digits)
    {
        digits = digits * 10 + (digits >> 8);
        digits = ((digits & 0x000000FF000000FF) * (100 + (uint64_t{1000000} << 32)) +
                  ((digits >> 16) & 0x000000FF000000FF) * (1 + (uint64_t{10000} << 32))) >>
                 32;
        return static_cast<uint32_t>(digits);
    }

private:
    static constexpr size_t kWindow = 32;
    static constexpr uint64_t kZeros = 0x3030303030303030;
    static constexpr uint64_t kPastNine = 0x4646464646464646;
    static constexpr uint64_t kHighBits = 0x8080808080808080;

    // The value through the value-at-a-time parser, which gets copies of the
    // cursor and the value: neither has to stay in memory in the callers' loops.
    template <class T, class Parse>
    bool ReadByValue(T& value, Parse parse)
    {
        const char* cursor = mCursor;
        T read = value;
        const bool parsed = parse(cursor, read);
        mCursor = cursor;
        value = read;
        return parsed;
    }

#if defined(__SSE2__)
    static __m128i TimesTen(__m128i bytes)
    {
        const __m128i twice = _mm_add_epi8(bytes, bytes);
        const __m128i four = _mm_add_epi8(twice, twice);
        return _mm_add_epi8(_mm_add_epi8(four, four), twice);
    }

    // The sixteen bytes at q: which are digits and which blanks, and for each
    // byte the number made by the digits of its run up to it: the last two
    // (low), the two before them (high), each 0 to 99, and the one before
    // those (top).
    __attribute__((always_inline)) static void IndexBytes(const char* q, unsigned& digits, unsigned& blanks,
                                                          __m128i& low, __m128i& high, __m128i& top)
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i values = _mm_sub_epi8(chunk, _mm_set1_epi8('0'));
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
        digits = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
        blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '))));
        const __m128i digitValues = _mm_and_si128(values, isDigit);
        const __m128i run2 = _mm_and_si128(isDigit, _mm_slli_si128(isDigit, 1));
        const __m128i run3 = _mm_and_si128(run2, _mm_slli_si128(run2, 1));
        const __m128i run4 = _mm_and_si128(run3, _mm_slli_si128(isDigit, 3));
        low = _mm_add_epi8(digitValues, TimesTen(_mm_and_si128(_mm_slli_si128(digitValues, 1), run2)));
        high = _mm_add_epi8(_mm_and_si128(_mm_slli_si128(digitValues, 2), run3),
                            TimesTen(_mm_and_si128(_mm_slli_si128(digitValues, 3), run4)));
        top = _mm_and_si128(_mm_slli_si128(digitValues, 4), _mm_and_si128(run4, _mm_slli_si128(isDigit, 4)));
    }

    // The block at the cursor, where a value or the blanks before one begin:
    // 28 bytes when they hold only digits and blanks (read as sixteen and the
    // sixteen from the thirteenth on, whose first four bytes carry the runs
    // over), else the first sixteen when they do. The numbers of one to five
    // digits that end in it (before any longer number) go to out, at most up
    // to end, and the cursor moves past them. False, nothing read or moved,
    // when none can be read so. The cursor is below the word end: 32 bytes
    // stand there.
    __attribute__((always_inline)) bool ReadIndexBlock(int32_t*& out, int32_t* end)
    {
        constexpr int kSecond = 12;
        const char* const p = mCursor;
        unsigned digits = 0;
        unsigned blanks = 0;
        __m128i low;
        __m128i high;
        __m128i top;
        IndexBytes(p, digits, blanks, low, high, top);
        if ((digits | blanks) != 0xFFFF)
            return false;
        alignas(16) uint8_t lows[32];
        alignas(16) uint8_t highs[32];
        alignas(16) uint8_t tops[32];
        unsigned all = 0xFFFF;
        {
            unsigned moreDigits = 0;
            unsigned moreBlanks = 0;
            __m128i moreLow;
            __m128i moreHigh;
            __m128i moreTop;
            IndexBytes(p + kSecond, moreDigits, moreBlanks, moreLow, moreHigh, moreTop);
            if ((moreDigits | moreBlanks) == 0xFFFF) {
                digits |= (moreDigits >> (16 - kSecond)) << 16;
                all = (1u << (kSecond + 16)) - 1;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(lows + kSecond), moreLow);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(highs + kSecond), moreHigh);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(tops + kSecond), moreTop);
            }
        }
        // The first sixteen last: their runs at bytes 12 to 15 are whole.
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
        _mm_store_si128(reinterpret_cast<__m128i*>(tops), top);
        // The sixth digit of each run of six or more: numbers ending there and
        // after are left to NextInt.
        const unsigned pairs = digits & (digits << 1);
        const unsigned sixths = pairs & (pairs << 2) & (pairs << 4) & all;
        // The last digit of each number the block holds whole: the byte after it
        // is a blank within the block. The block begins at a value's first digit
        // or before it, so no number began before it.
        unsigned ends = digits & ~(digits >> 1) & (all >> 1);
        if (sixths)
            ends &= (sixths & (0u - sixths)) - 1;
        if (!ends)
            return false;
        int last = 0;
        do {
            last = std::countr_zero(ends);
            *out++ = static_cast<int32_t>(lows[last] + 100 * unsigned{highs[last]} + 10000 * unsigned{tops[last]});
            ends &= ends - 1;
        } while (ends && out != end);
        mCursor = p + last + 1;
        return true;
    }

    // ReadIndexBlock for blocks of 64 bytes, with AVX2, any white space
    // between the numbers, block after block while the room lasts and the
    // word end lies more than kWideIndexWindow bytes on; false when a block
    // is refused.
    static constexpr ptrdiff_t kWideIndexWindow = 31;
    static bool ReadIndexBlocksWide(const char*& cursor, const char* wordEnd, int32_t*& out, int32_t* end);

    // One bit for each of the 32 bytes whose comparison holds.
    static unsigned Bits(__m128i low, __m128i high)
    {
        return static_cast<unsigned>(_mm_movemask_epi8(low)) | (static_cast<unsigned>(_mm_movemask_epi8(high)) << 16);
    }

    // The bytes of the sixteen that are white space in the "C" sense, marked.
    static __m128i Blanks(__m128i bytes)
    {
        const __m128i controls = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                            _mm_cmpeq_epi8(_mm_min_epu8(controls, _mm_set1_epi8(4)), controls));
    }

    // The 32 bytes at the cursor, where a value or the blanks before one
    // begin: the numbers that end in them before any byte other than a digit,
    // point, minus sign or blank, when each is a plain decimal (a sign first,
    // digits on both sides of at most one point), go to out, at most up to
    // end, and the cursor moves past them. Their places are found for the
    // whole block at once, so that one number's reading does not wait for the
    // one before it. False, nothing read or moved, when none can be read so.
    __attribute__((always_inline)) static bool ReadDecimalBlock(const char*& cursor, double*& out, double* end)
    {
        const char* const p = cursor;
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i zero = _mm_set1_epi8('0');
        const __m128i nine = _mm_set1_epi8(9);
        const __m128i lowValues = _mm_sub_epi8(low, zero);
        const __m128i highValues = _mm_sub_epi8(high, zero);
        const unsigned digits = Bits(_mm_cmpeq_epi8(_mm_min_epu8(lowValues, nine), lowValues),
                                     _mm_cmpeq_epi8(_mm_min_epu8(highValues, nine), highValues));
        const __m128i point = _mm_set1_epi8('.');
        const __m128i sign = _mm_set1_epi8('-');
        const unsigned blanks = Bits(Blanks(low), Blanks(high));
        const unsigned points = Bits(_mm_cmpeq_epi8(low, point), _mm_cmpeq_epi8(high, point));
        const unsigned minus = Bits(_mm_cmpeq_epi8(low, sign), _mm_cmpeq_epi8(high, sign));
        unsigned starts = 0;
        unsigned ends = 0;
        if (!FindDecimals(digits, blanks, points, minus, starts, ends))
            return false;
        unsigned pointsLeft = points;
        int last = 0;
        do {
            const Decimal number = NextDecimal(starts, ends, minus, pointsLeft);
            last = number.last;
            const int wholeDigits = number.digits - number.fraction;
            if (wholeDigits <= 7 && number.digits <= 8) {
                // The whole digits and the fraction's side by side, the point
                // taken out: one integer of at most eight digits, over the
                // power of ten of the fraction, both exact: the same correctly
                // rounded quotient.
                const char* const first = p + number.first;
                const uint64_t keep = ~uint64_t{0} >> (64 - 8 * wholeDigits);
                const uint64_t joined = (Load(first) & keep) | (Load(first + 1) & ~keep);
                const uint32_t value = EightDigits((joined - kZeros) << (64 - 8 * number.digits));
                const double exact = static_cast<double>(value) / VykColladaText::kExactPowersOfTen[number.fraction];
                *out = WithSign(exact, number.negative);
            } else {
                const char* at = p + number.start;
                if (!ReadCommonDouble(at, *out))
                    ReadOtherDouble(at, *out);
            }
            ++out;
        } while (ends && out != end);
        cursor = p + last + 1;
        return true;
    }

    // ReadDecimalBlock for blocks of 64 bytes, with AVX2, block after block
    // while the room lasts and the word end lies more than kWideWindow bytes
    // on; false when a block is refused.
    static constexpr ptrdiff_t kWideWindow = 45;
    static bool ReadDecimalBlocksWide(const char*& cursor, const char* wordEnd, double*& out, double* end);
#endif

    // The places of the plain decimals of a block of 32 or 64 bytes (as the
    // bits of Bits), from the bits of its digits, blanks, points and minus
    // signs (bit i for byte i): the first and last byte of each number a
    // blank follows within the block, before the first byte of none of
    // those. A minus sign only first and before a digit, a point between
    // digits, and no second point: false when a number read breaks that, or
    // when there is none. The block begins at a number's first byte or
    // before it.
    template <class Bits>
    __attribute__((always_inline)) static bool FindDecimals(Bits digits, Bits blanks, Bits points, Bits minus,
                                                           Bits& starts, Bits& ends)
    {
        constexpr int kLast = std::numeric_limits<Bits>::digits - 1;
        const Bits others = ~(digits | blanks | points | minus);
        const Bits words = ~blanks;
        ends = words & ~(words >> 1) & (~Bits{0} >> 1);
        if (others)
            ends &= (others & (Bits{0} - others)) - 1;
        if (!ends)
            return false;
        // The bytes of those numbers, and the blank after the last.
        const Bits read = (Bits{2} << (kLast - std::countl_zero(ends))) - 1;
        starts = words & ~(words << 1) & read;
        // The byte after the digits after a point is a blank.
        const Bits afterPoint = points << 1;
        const Bits bad = (minus & ~starts) | ((minus << 1) & ~digits) | (points & ~(digits << 1)) |
                         (afterPoint & ~digits) | ((digits + (digits & afterPoint)) & ~digits & ~blanks);
        return !(bad & ((read << 1) | 1));
    }

    // One plain decimal of a block, as FindDecimals found it: where it
    // starts, where its first and last digits stand, how many digits it
    // has, how many of them after the point, and its sign.
    struct Decimal
    {
        int start;
        int first;
        int last;
        int digits;
        int fraction;
        bool negative;
    };

    // The next decimal of the block, taken off its starts and ends; the
    // points of those before it are already taken off pointsLeft.
    template <class Bits>
    __attribute__((always_inline)) static Decimal NextDecimal(Bits& starts, Bits& ends, Bits minus, Bits& pointsLeft)
    {
        Decimal number;
        number.start = std::countr_zero(starts);
        number.last = std::countr_zero(ends);
        starts &= starts - 1;
        ends &= ends - 1;
        number.negative = (minus >> number.start) & 1;
        number.first = number.start + number.negative;
        const int pointAt = std::countr_zero(pointsLeft);
        const bool hasPoint = pointAt < number.last;
        pointsLeft &= hasPoint ? pointsLeft - 1 : pointsLeft;
        number.fraction = hasPoint ? number.last - pointAt : 0;
        number.digits = number.last + 1 - number.first - hasPoint;
        return number;
    }

    // The common decimal at the cursor (see above): true with its value and the
    // cursor moved past it; false, nothing changed, for any other text. The
    // cursor is below the word end.
    __attribute__((always_inline)) static bool ReadCommonDouble(const char*& cursor, double& value)
    {
        const char* p = cursor + (*cursor == ' ');
        const bool negative = *p == '-';
        p += negative;
        uint64_t whole = VykColladaText::DigitAt(p);
        if (whole >= 10)
            return false;
        const char* end = p + 1;
        unsigned digit;
        while ((digit = VykColladaText::DigitAt(end)) < 10) {
            whole = whole * 10 + digit;
            ++end;
        }
        if (end - p > 7)
            return false;
        // The digits as an integer in units of 1e-8: below 1e15, exact.
        int64_t units = static_cast<int64_t>(whole) * 100000000;
        if (*end == '.') {
            const uint64_t word = Load(end + 1);
            const uint64_t digits = word - kZeros;
            // The high bit of each byte that is not a digit; only the first is
            // used (bytes above it may be marked wrongly).
            const uint64_t other = (digits | (word + kPastNine)) & kHighBits;
            if (other == 0)
                return false;
            // The fraction's bytes, those after it cleared: its digits followed
            // by zeros, eight in all.
            units += EightDigits(digits & ((other ^ (other - 1)) >> 8));
            end += 1 + (std::countr_zero(other) >> 3);
        }
        if ((*end | 0x20) == 'e')
            return false;
        // units / 1e8 is the digits over the power of ten of the fraction,
        // both exact: the same correctly rounded quotient.
        value = WithSign(static_cast<double>(units) / 1e8, negative);
        cursor = end;
        return true;
    }

    // The next value as ParseNextListDouble reads it, out of line: true with
    // the cursor moved past it; false, the cursor left, for a value it refuses.
    __attribute__((noinline)) static bool ReadOtherDouble(const char*& cursor, double& value)
    {
        const char* p = cursor;
        double read = value;
        if (!VykColladaText::ParseNextListDouble(p, read))
            return false;
        cursor = p;
        value = read;
        return true;
    }

    // The value, not below zero, with the sign bit set for a negative number:
    // no branch, as signs come in no order a predictor can follow.
    static double WithSign(double value, bool negative)
    {
        return std::bit_cast<double>(std::bit_cast<uint64_t>(value) | (uint64_t{negative} << 63));
    }

    static uint64_t Load(const char* p)
    {
        uint64_t word;
        std::memcpy(&word, p, sizeof(word));
        return word;
    }

    const char* mCursor;
    // Values that begin before it are read with words.
    const char* mWordEnd;
};
