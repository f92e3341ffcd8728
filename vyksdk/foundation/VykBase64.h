// Base64 text of binary data, with the standard alphabet
// "A-Z a-z 0-9 + /" and "=" padding.
#pragma once

#include "vyksdk/foundation/VykString.h"

// Encodes length bytes into out (no terminator) and returns the number of
// characters written. 0 for a length below 1 (null data included); -1 for
// null data with a non-zero length, or when outSize is below 4 or below
// (length * 4 + 8) / 3, in which case nothing is written.
int VykBase64Encode(const void* data, int length, char* out, int outSize);

// Encodes into out; the result as above. out is cleared on any result but a
// positive one.
int VykBase64Encode(const void* data, int length, VykString& out);

// Decodes textLength characters into out and returns the number of bytes
// written. 0 for a textLength of 0 or less; -1, with nothing written, when
// textLength is not a multiple of 4, when outSize is below textLength * 3 / 4
// or when text or out is null. -1 also for malformed text: a character
// outside the alphabet, anything but "=" after the first "=", or more than
// two "="; bytes already decoded then stay written.
int VykBase64Decode(const char* text, int textLength, void* out, int outSize);

// The same with the text's own length; 0 for a null text.
int VykBase64Decode(const char* text, void* out, int outSize);
