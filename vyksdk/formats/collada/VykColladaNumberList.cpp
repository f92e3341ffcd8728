#include "vyksdk/formats/collada/VykColladaNumberList.h"

#include "vyksdk/foundation/platform/VykPlatformCpu.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vyk_collada_number_list_detail {

#if defined(__x86_64__)
// Read once per list; switched only by tests, possibly while other threads read.
std::atomic<bool>& WideBlocks()
{
    static std::atomic<bool> wide{VykPlatformHasWideVectors()};
    return wide;
}

// One bit for each of the 32 bytes marked, from bit shift on.
__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline uint64_t WideBits(__m256i marks, int shift)
{
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(marks))} << shift;
}

// The bytes of a block of 64 that are digits, blanks (white space in the
// "C" sense), points and minus signs: one bit each, bit i for byte i.
struct ByteClasses
{
    uint64_t digits = 0;
    uint64_t blanks = 0;
    uint64_t points = 0;
    uint64_t minus = 0;
};

// The classes of the 32 bytes at at, in the bits from shift on.
__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline void AddClasses(const char* at, int shift,
                                                                                     ByteClasses& classes)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i values = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    const __m256i controls = _mm256_sub_epi8(bytes, _mm256_set1_epi8('\t'));
    classes.digits |= WideBits(_mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values), shift);
    const __m256i spaces = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
    classes.blanks |= WideBits(
        _mm256_or_si256(spaces, _mm256_cmpeq_epi8(_mm256_min_epu8(controls, _mm256_set1_epi8(4)), controls)), shift);
    classes.points |= WideBits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('.')), shift);
    classes.minus |= WideBits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')), shift);
}

// The classes of the 64 bytes at at.
__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline ByteClasses BlockClasses(const char* at)
{
    ByteClasses classes;
    AddClasses(at, 0, classes);
    AddClasses(at + 32, 32, classes);
    return classes;
}

// The 32 bytes of current shifted up by shift bytes (1 to 4), the bytes of
// before (the 32 before them, or zeros) coming in below.
template <int shift>
__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline __m256i ShiftIn(__m256i current, __m256i before)
{
    // Each half of joined holds the sixteen bytes below the same half of current.
    const __m256i joined = _mm256_permute2x128_si256(before, current, 0x21);
    return _mm256_alignr_epi8(current, joined, 16 - shift);
}

__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline __m256i TimesTen(__m256i bytes)
{
    const __m256i twice = _mm256_add_epi8(bytes, bytes);
    const __m256i four = _mm256_add_epi8(twice, twice);
    return _mm256_add_epi8(_mm256_add_epi8(four, four), twice);
}

// For each of the 32 bytes at at, the number made by the last one to four
// digits of the run of digits up to it, into values, and with withTops the
// digit before those (0 for a shorter run), into tops. digitValues and
// digitMarks hold the digits (0 for other bytes) and digit marks of the 32
// bytes before (zeros for none), and get those of these 32.
template <bool withTops>
__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline void
RunValues(const char* at, __m256i& digitValues, __m256i& digitMarks, uint16_t* values, uint8_t* tops)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i offsets = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    const __m256i marks = _mm256_cmpeq_epi8(_mm256_min_epu8(offsets, _mm256_set1_epi8(9)), offsets);
    const __m256i digits = _mm256_and_si256(offsets, marks);
    const __m256i run2 = _mm256_and_si256(marks, ShiftIn<1>(marks, digitMarks));
    const __m256i run3 = _mm256_and_si256(run2, ShiftIn<2>(marks, digitMarks));
    const __m256i run4 = _mm256_and_si256(run3, ShiftIn<3>(marks, digitMarks));
    if constexpr (withTops) {
        const __m256i run5 = _mm256_and_si256(run4, ShiftIn<4>(marks, digitMarks));
        _mm256_store_si256(reinterpret_cast<__m256i*>(tops),
                           _mm256_and_si256(ShiftIn<4>(digits, digitValues), run5));
    }
    const __m256i low =
        _mm256_add_epi8(digits, TimesTen(_mm256_and_si256(ShiftIn<1>(digits, digitValues), run2)));
    const __m256i high = _mm256_add_epi8(_mm256_and_si256(ShiftIn<2>(digits, digitValues), run3),
                                         TimesTen(_mm256_and_si256(ShiftIn<3>(digits, digitValues), run4)));
    // low + 100 high in sixteen bits, the halves put back in order.
    const __m256i weights = _mm256_set1_epi16(0x6401);
    const __m256i first = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(low, high), weights);
    const __m256i second = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(low, high), weights);
    _mm256_store_si256(reinterpret_cast<__m256i*>(values), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_store_si256(reinterpret_cast<__m256i*>(values + 16), _mm256_permute2x128_si256(first, second, 0x31));
    digitValues = digits;
    digitMarks = marks;
}

// The first room (at least 1) of the bits set in ends.
__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline uint64_t WithinRoom(uint64_t ends,
                                                                                          ptrdiff_t room)
{
    return room < 64 ? _pdep_u64((uint64_t{1} << room) - 1, ends) : ends;
}

// For a plain decimal of n digits, k of them after the point, read sixteen
// bytes from its first digit on: the shuffle that puts its digits alone in
// the first eight bytes, the last in byte 7, zeros before them and after.
struct DigitShuffles
{
    alignas(16) int8_t masks[8][9][16];
};

constexpr DigitShuffles MakeDigitShuffles()
{
    DigitShuffles table{};
    for (int k = 0; k < 8; ++k) {
        for (int n = 0; n < 9; ++n) {
            for (int i = 0; i < 16; ++i) {
                // Digit d from the left lands in byte 8 - n + d; those after the point stand one byte on.
                const int d = i - (8 - n);
                const bool digit = i < 8 && d >= 0;
                const int source = d + (k > 0 && d >= n - k ? 1 : 0);
                table.masks[k][n][i] = digit ? static_cast<int8_t>(source) : int8_t{-128};
            }
        }
    }
    return table;
}

constexpr DigitShuffles kDigitShuffles = MakeDigitShuffles();

// The power of ten of a fraction, with the number's sign: the quotient takes
// the sign as WithSign gives it (a negative zero included).
constexpr double kSignedPowersOfTen[2][8] = {{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7},
                                             {-1e0, -1e1, -1e2, -1e3, -1e4, -1e5, -1e6, -1e7}};

// The plain decimals of a block not yet read: the bits of their last bytes,
// digits, digits after a point and minus signs.
struct WideNumbers
{
    uint64_t ends;
    uint64_t digits;
    uint64_t fraction;
    uint64_t minus;
};

// One plain decimal: where its first and last digits stand, how many digits
// it has, how many of them after the point, and whether a minus sign comes
// first.
struct WideDecimal
{
    int first;
    int last;
    int digits;
    int fraction;
    int negative;
};

// The first decimal not yet read, taken off the block's bits.
__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline WideDecimal TakeDecimal(WideNumbers& numbers)
{
    // Its bytes and those of the numbers before it.
    const uint64_t through = numbers.ends ^ (numbers.ends - 1);
    WideDecimal number;
    number.last = std::countr_zero(numbers.ends);
    number.digits = std::popcount(numbers.digits & through);
    number.fraction = std::popcount(numbers.fraction & through);
    number.negative = (numbers.minus & through) != 0;
    number.first = number.last + 1 - number.digits - (number.fraction != 0);
    numbers.ends &= numbers.ends - 1;
    numbers.digits &= ~through;
    numbers.fraction &= ~through;
    numbers.minus &= ~through;
    return number;
}

// The digits of the decimal whose first digit stands at at, as the shuffle
// above places them.
__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline __m128i
PlaceDigits(const char* at, int digits, int fraction)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_shuffle_epi8(bytes,
                            _mm_load_si128(reinterpret_cast<const __m128i*>(kDigitShuffles.masks[fraction][digits])));
}

// The two decimals whose digits PlaceDigits placed, each over its signed
// power of ten: every digit string below 10^8, so each quotient is exact over
// exact, correctly rounded.
__attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline __m128d
TwoDecimals(__m128i first, __m128i second, double firstPower, double secondPower)
{
    const __m128i digits = _mm_subs_epu8(_mm_unpacklo_epi64(first, second), _mm_set1_epi8('0'));
    const __m128i pairs = _mm_maddubs_epi16(digits, _mm_set1_epi16(0x010A));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));
    return _mm_div_pd(_mm_cvtepi32_pd(eights), _mm_set_pd(secondPower, firstPower));
}
#endif

} // namespace vyk_collada_number_list_detail

bool VykColladaNumberList::UsesWideBlocks()
{
#if defined(__x86_64__)
    return vyk_collada_number_list_detail::WideBlocks().load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void VykColladaNumberList::SetWideBlocks(bool on)
{
#if defined(__x86_64__)
    vyk_collada_number_list_detail::WideBlocks().store(on && VykPlatformHasWideVectors(), std::memory_order_relaxed);
#else
    (void)on;
#endif
}

#if defined(__x86_64__)
__attribute__((target("avx2,bmi,bmi2,popcnt"))) bool
VykColladaNumberList::ReadDecimalBlocksWide(const char*& cursor, const char* wordEnd, double*& out, double* end)
{
    using namespace vyk_collada_number_list_detail;
    const char* p = cursor;
    double* next = out;
    // A block of 64 bytes needs the sixteen read at its numbers 14 more.
    while (next != end && wordEnd - p > kWideWindow) {
        const ByteClasses classes = BlockClasses(p);
        const uint64_t digits = classes.digits;
        uint64_t starts = 0;
        uint64_t ends = 0;
        if (!FindDecimals(digits, classes.blanks, classes.points, classes.minus, starts, ends)) {
            cursor = p;
            out = next;
            return false;
        }
        // The digits after a point: a carry from the first runs through them.
        WideNumbers numbers{WithinRoom(ends, end - next), digits,
                            digits & ~(digits + (digits & (classes.points << 1))), classes.minus};
        int last = 0;
        do {
            // Two at a time where two of at most eight digits follow; a longer
            // one by the value-at-a-time parser.
            const WideDecimal number = TakeDecimal(numbers);
            last = number.last;
            if (number.digits > 8) {
                const char* at = p + number.first - number.negative;
                ReadOtherDouble(at, *next++);
                continue;
            }
            const __m128i placed = PlaceDigits(p + number.first, number.digits, number.fraction);
            const double power = kSignedPowersOfTen[number.negative][number.fraction];
            if (numbers.ends) {
                const WideDecimal second = TakeDecimal(numbers);
                last = second.last;
                if (second.digits <= 8) {
                    const __m128i placedSecond = PlaceDigits(p + second.first, second.digits, second.fraction);
                    _mm_storeu_pd(next, TwoDecimals(placed, placedSecond, power,
                                                    kSignedPowersOfTen[second.negative][second.fraction]));
                    next += 2;
                    continue;
                }
                _mm_storel_pd(next++, TwoDecimals(placed, placed, power, power));
                const char* at = p + second.first - second.negative;
                ReadOtherDouble(at, *next++);
                continue;
            }
            _mm_storel_pd(next++, TwoDecimals(placed, placed, power, power));
        } while (numbers.ends);
        p += last + 1;
    }
    cursor = p;
    out = next;
    return true;
}

__attribute__((target("avx2,bmi,bmi2,popcnt"))) bool
VykColladaNumberList::ReadIndexBlocksWide(const char*& cursor, const char* wordEnd, int32_t*& out, int32_t* end)
{
    using namespace vyk_collada_number_list_detail;
    const char* p = cursor;
    int32_t* next = out;
    bool read = true;
    while (next != end && wordEnd - p > kWideIndexWindow) {
        const ByteClasses classes = BlockClasses(p);
        const uint64_t digits = classes.digits;
        // The last digit of each number a blank follows, before the first byte
        // that is neither, and before the sixth digit of a run of six or
        // more (those numbers are left to NextInt). The block begins at a
        // number's first digit or before it.
        const uint64_t pairs = digits & (digits << 1);
        const uint64_t fours = pairs & (pairs << 2);
        const uint64_t stops = ~(digits | classes.blanks) | (fours & (pairs << 4));
        uint64_t ends = digits & (classes.blanks >> 1);
        if (stops)
            ends &= (stops & (0 - stops)) - 1;
        if (!ends) {
            read = false;
            break;
        }
        alignas(32) uint16_t values[64];
        alignas(32) uint8_t tops[64];
        __m256i digitValues = _mm256_setzero_si256();
        __m256i digitMarks = _mm256_setzero_si256();
        ends = WithinRoom(ends, end - next);
        int last = 0;
        // The fifth digits are looked at only in a block that holds a run of five.
        if (fours & (digits << 4)) {
            RunValues<true>(p, digitValues, digitMarks, values, tops);
            RunValues<true>(p + 32, digitValues, digitMarks, values + 32, tops + 32);
            do {
                // ends is not 0 here: last is below 64.
                last = std::countr_zero(ends) & 63;
                *next++ = static_cast<int32_t>(values[last] + 10000u * tops[last]);
                ends &= ends - 1;
            } while (ends);
        } else {
            RunValues<false>(p, digitValues, digitMarks, values, tops);
            RunValues<false>(p + 32, digitValues, digitMarks, values + 32, tops + 32);
            do {
                last = std::countr_zero(ends) & 63;
                *next++ = values[last];
                ends &= ends - 1;
            } while (ends);
        }
        p += last + 1;
    }
    cursor = p;
    out = next;
    return read;
}
#endif
