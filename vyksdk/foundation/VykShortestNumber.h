// Doubles as the shortest text that reads back as the same value, the form
// the text writers share: std::to_chars without precision, so never the
// locale ("0.1", "2.5e-06", "-1e+300", "nan", "inf").
#pragma once

#include <cstddef>
#include <string>

// Room for the longest text VykWriteShortestDouble makes.
constexpr size_t kVykShortestDoubleSize = 32;

// Writes the text at out (no NUL) and returns its end. With pointed, a
// number written without point or exponent gets ".0" ("1.0", "-0.0"), for
// readers that take a real only in that form.
char* VykWriteShortestDouble(char* out, double value, bool pointed = false);
// Appends the same text to text.
void VykAppendShortestDouble(std::string& text, double value, bool pointed = false);
