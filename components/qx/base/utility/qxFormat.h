// printf-style formatting of the cache library into fixed buffers and into
// growing strings. Wide formats follow the qx convention: %s and %c take
// narrow arguments (char text, a char), %S and %C 16-bit ones (char16_t text,
// a char16_t); %hs/%hc are narrow and %ls/%lc/%ws/%wc wide in any case.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

// Formats into size bytes; the length when it is >= 0 and < size - 1 (one
// spare byte must remain), else -1.
int32_t qxFormat(char* buffer, int32_t size, const char* format, va_list args);
int32_t qxFormat(char* buffer, int32_t size, const char* format, ...);

// The same for wide text, size in units.
int32_t qxFormatWide(char16_t* buffer, int32_t size, const char16_t* format, va_list args);
int32_t qxFormatWide(char16_t* buffer, int32_t size, const char16_t* format, ...);

// A copy of a wide format with the string and character letters swapped
// (S<->s, C<->c) where no flag other than '-' and no length modifier precedes
// them, in a block from the run time's malloc that the caller frees; null for
// null.
char16_t* qxRewriteWideFormat(const char16_t* format);

// The growing loop: formats into buffers of firstSize (256 when 0), then 1024
// more each time, the last attempt at 0xFFFFFBFF or more, until the text fits.
// An empty text or a format that fails at every size returns false and leaves
// out alone; otherwise out receives the text up to its NUL.
bool qxFormatInto(std::string& out, const char* format, va_list args, uint32_t firstSize = 0);
bool qxFormatIntoWide(std::u16string& out, const char16_t* format, va_list args, uint32_t firstSize = 0);
