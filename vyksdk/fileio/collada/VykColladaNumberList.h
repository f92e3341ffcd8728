// The numbers of one list text (a float_array, a <p>, a <vcount>) read in
// turn from its start. The common decimal (at most one blank before it, at
// most seven digits before the point and seven after it, no exponent) is read
// with one 8-byte word for its fraction; every other value, and every value
// in the last 32 bytes of the text (so no word read passes its end), goes
// through VykColladaText::ParseNextListDouble; integers likewise, with an
// index of one to four digits read inline. The values, results and stop
// positions are those of the value-at-a-time parsers for every text.
#pragma once

#include "vyksdk/fileio/collada/VykColladaText.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
            // An index of one to four digits, read inline.
            const char* p = mCursor + (*mCursor == ' ');
            unsigned number = VykColladaText::DigitAt(p);
            if (number < 10) {
                for (int i = 1; i < 5; ++i) {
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
        if (mCursor < mWordEnd) {
            const char* p = mCursor + (*mCursor == ' ');
            const bool negative = *p == '-';
            p += negative;
            uint64_t whole = VykColladaText::DigitAt(p);
            if (whole < 10) {
                const char* end = p + 1;
                unsigned digit;
                while ((digit = VykColladaText::DigitAt(end)) < 10) {
                    whole = whole * 10 + digit;
                    ++end;
                }
                if (end - p <= 7) {
                    // The digits as an integer in units of 1e-8: below 1e15, exact.
                    int64_t units = static_cast<int64_t>(whole) * 100000000;
                    bool common = true;
                    if (*end == '.') {
                        const uint64_t word = Load(end + 1);
                        const uint64_t digits = word - kZeros;
                        // The high bit of each byte that is not a digit; only the
                        // first is used (bytes above it may be marked wrongly).
                        const uint64_t other = (digits | (word + kPastNine)) & kHighBits;
                        common = other != 0;
                        if (common) {
                            // The fraction's bytes, those after it cleared: its digits
                            // followed by zeros, eight in all.
                            units += EightDigits(digits & ((other ^ (other - 1)) >> 8));
                            end += 1 + (std::countr_zero(other) >> 3);
                        }
                    }
                    // units / 1e8 is the digits over the power of ten of the
                    // fraction, both exact: the same correctly rounded quotient.
                    if (common && (*end | 0x20) != 'e') {
                        const double exact = static_cast<double>(units) / 1e8;
                        value = negative ? -exact : exact;
                        mCursor = end;
                        return true;
                    }
                }
            }
        }
        return ReadByValue(value, [](const char*& cursor, double& read) {
            return VykColladaText::ParseNextListDouble(cursor, read);
        });
    }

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
