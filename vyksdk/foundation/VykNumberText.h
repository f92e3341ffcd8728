// Numbers to and from text the way the C locale's printf and strtol/strtod
// family do, whatever the process or thread locale is. Each scan skips leading
// white space, reads an optional sign and the longest number that follows, and
// returns the end of what it read, or null when no number starts there (out is
// then untouched).
#pragma once

#include "vyksdk/foundation/VykAscii.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Decimal integer as "%d" reads it; values beyond the int range are clamped.
const char* VykScanInt(const char* text, int& out);
// Decimal integer, clamped to the int64 range.
const char* VykScanInt64(const char* text, int64_t& out);
// Floating-point number as strtod reads it: decimal or hexadecimal ("0x")
// digits with a point and an exponent, "inf", "infinity" and "nan". A value too
// large for a double gives infinity, one too small gives zero, both with the
// sign; outOfRange (when given) tells which.
const char* VykScanDouble(const char* text, double& out, bool* outOfRange = nullptr);

// The common plain decimal ("-12.375": an optional sign, digits with at most
// one point, no exponent) in [first, last), with no white space skipped: its
// digits make an integer of at most 2^53 and at most 22 of them follow the
// point, so that integer divided by an exact power of ten rounds once and
// gives strtod's bits. Returns the end of what it read, or null (out
// untouched) for any other text: no digits, a larger integer, more fraction
// digits, or an exponent or hexadecimal mark (e, E, x, X) right after. The
// caller decides what may follow the number.
const char* VykScanPlainDecimal(const char* first, const char* last, double& out);

// atoi and atof: 0 when no number starts the text (or the text is null).
int VykTextToIntC(const char* text);
double VykTextToDoubleC(const char* text);

// vsnprintf with numbers in the "C" locale's form ("2.5", never "2,5"): writes
// at most size bytes, NUL included, and returns the length of the whole text,
// or a negative value on a format error.
int VykFormatTextV(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int VykFormatText(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
