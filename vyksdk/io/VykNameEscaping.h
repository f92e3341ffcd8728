// Reversible changes that make object names fit what a file format accepts:
// escaping characters as "VYKASC" (a byte, three decimal digits) or "VYKCHR"
// (a UTF-16 unit, five hexadecimal digits) sequences, the clash suffix
// "_ncl1_" with a counter, the letter-case record "_ncl2_" with its masks,
// and the removal of a namespace prefix. Each works on the name in place and
// returns whether it changed it.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdint>

// Escapes every character that is not an ASCII letter or digit and not in
// allowed; with firstMustBeLetter the first character must be a letter (or
// allowed). narrow: byte by byte ("VYKASC%.3u"; a first byte from 0x80 is
// escaped even when allowed holds it); otherwise by UTF-16 unit
// ("VYKCHR%.5X"), where a character outside the basic plane is copied only
// when both its units are allowed and is otherwise escaped as two sequences.
// A name that is not valid UTF-8 is escaped narrow, so that no byte is lost.
bool VykEscapeName(VykString& name, bool firstMustBeLetter, const VykString& allowed, bool narrow);
bool VykEscapeNameNarrow(VykString& name, bool firstMustBeLetter, const VykString& allowed);

// Decodes the "VYKASC" sequences when the name holds any, otherwise the
// "VYKCHR" ones: one kind per call. A decoded character that completes a
// sequence with the text around it is decoded too. A sequence with missing or
// bad digits, the value 0, a value beyond its kind's range or a lone
// surrogate stays as it stands; a high and a low surrogate in a row become
// one character.
bool VykUnescapeName(VykString& name);

// Appends "_ncl1_" and the counter; always true.
bool VykAppendClashSuffix(VykString& name, int32_t counter);
// Removes "_ncl1_" and what follows it, or, without one, a trailing "(digits)"
// part; a "_ncl2_" part after the removed text stays.
bool VykStripClashSuffix(VykString& name);

// Appends "_ncl0_", the mark of a name to be taken literally: a writer marks
// a name that the clash-suffix and letter-case decoding would change. Always
// true.
bool VykAppendLiteralMark(VykString& name);
// When the last "_ncl0_" of the name is followed by nothing or by exactly
// "_ncl1_" and digits (the suffix of a duplicate), cuts the name there and
// returns true: the text before it is the name as it was. False, name
// unchanged, otherwise.
bool VykStripLiteralMark(VykString& name);

// Records how changed differs from name in letter case: name becomes changed
// followed by "_ncl2_", "ul" and the mask of the characters made upper case,
// "lu" and the mask of those made lower case (bit i mod 32 for position i,
// written as signed 32-bit numbers). False, name unchanged, when the lengths
// differ, a difference is not one of ASCII letter case, or nothing differs.
bool VykRecordLetterCase(VykString& name, const VykString& changed);
// Undoes a "_ncl2_" record: the masks are read back as unsigned 32-bit
// values and applied to positions 0 to 31 before the suffix, ASCII letters only.
bool VykRestoreLetterCase(VykString& name);

// The text after the first "::", or the whole text when it holds none.
VykString VykStripNamespace(const char* text);
VykString VykStripNamespace(const VykString& text);

// Whether a UTF-16 unit is a letter (Unicode categories Lu, Ll, Lt, Lm, Lo),
// whatever the process locale is.
bool VykIsWideLetter(char16_t unit);
