// Character classes and case mapping of the cache library, for narrow (byte)
// and wide (16-bit UTF-16 unit) characters. Narrow forms follow the run time's
// current locale; wide forms the run time's wide classification, with a list
// of letter-like symbols that always count as letters and printable.
#pragma once

#include <cstddef>
#include <cstdint>

bool qxIsAscii(char c);
bool qxIsAscii(char16_t c);
// Every byte of text has its top bit clear; null counts as true.
bool qxIsAsciiText(const char* text);

bool qxIsUpper(char c);
bool qxIsUpper(char16_t c);
bool qxIsLower(char c);
bool qxIsLower(char16_t c);
bool qxIsDigit(char c);
bool qxIsDigit(char16_t c);
bool qxIsHexDigit(char c);
bool qxIsHexDigit(char16_t c);
bool qxIsSpace(char c);
bool qxIsSpace(char16_t c);
bool qxIsCntrl(char c);
bool qxIsCntrl(char16_t c);
bool qxIsAlnum(char c);
bool qxIsAlnum(char16_t c);
// Alphanumeric and not a digit.
bool qxIsAlpha(char c);
bool qxIsAlpha(char16_t c);
bool qxIsPunct(char c);
bool qxIsPunct(char16_t c);
bool qxIsPrint(char c);
bool qxIsPrint(char16_t c);
bool qxIsGraph(char c);
bool qxIsGraph(char16_t c);
// Line feed or carriage return.
bool qxIsNewline(char c);
bool qxIsNewline(char16_t c);
bool qxIsTab(char c);
bool qxIsTab(char16_t c);
// A member of the letter-like list (never for a narrow character).
bool qxIsExtraLetter(char c);
bool qxIsExtraLetter(char16_t c);

char qxToLower(char c);
char16_t qxToLower(char16_t c);
char qxToUpper(char c);
char16_t qxToUpper(char16_t c);

// The run time's mbstowcs (32-bit wchar_t).
size_t qxMbsToWcs(wchar_t* destination, const char* source, size_t capacity);

// The characters that conversions put in place of what they cannot convert.
char qxNarrowReplacementChar();
char16_t qxWideReplacementChar();

// Predicates accepted by the Find-family of the qx strings.
using qxNarrowPredicate = bool (*)(char);
using qxWidePredicate = bool (*)(char16_t);
