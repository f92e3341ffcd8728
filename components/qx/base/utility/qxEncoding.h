// Text conversions of the cache library between narrow text (the run time's
// locale encoding, or UTF-8) and wide 16-bit UTF-16 text.
//
// Counts are in units of the destination. A source length of -1 means a
// NUL-terminated source. Each conversion returns the number of characters
// produced, or needed when the destination is null, and 0 on failure (a
// destination too small included). ok, when given, is set true for a clean
// conversion and false when characters were replaced or nothing converted.
#pragma once

#include <cstdint>

// Locale encoding to UTF-16 (characters above U+FFFF become surrogate pairs);
// an invalid byte becomes the wide replacement character.
int32_t qxLocaleToWide(const char* source, int32_t sourceLength, char16_t* destination, int32_t capacity,
                       bool* ok = nullptr);
// UTF-16 to the locale encoding; a character the encoding cannot hold becomes
// the narrow replacement character.
int32_t qxWideToLocale(const char16_t* source, int32_t sourceLength, char* destination, int32_t capacity,
                       bool* ok = nullptr);
// UTF-8 to UTF-16. A leading byte-order mark is skipped unless keepBom is set;
// invalid sequences become U+FFFD and make ok false. With length -1 the count
// includes the terminating NUL.
int32_t qxUtf8ToWide(const char* source, int32_t sourceLength, char16_t* destination, int32_t capacity,
                     bool keepBom = false, bool* ok = nullptr);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD. ok is true whenever the
// result is not empty, as the system's conversion reports. With length -1 the
// count includes the terminating NUL.
int32_t qxWideToUtf8(const char16_t* source, int32_t sourceLength, char* destination, int32_t capacity,
                     bool* ok = nullptr);
// 3 when the text (length >= 3, or -1) starts with EF BB BF, else 0 (also for null).
int32_t qxUtf8BomLength(const char* text, int32_t length);

// Number of 16-bit units before the terminating NUL; 0 for null.
int32_t qxWideLength(const char16_t* text);
