// Documents in UTF-16 for the tests of the XML readers.
#pragma once

#include <string>

// Every character of the ASCII text widened to two bytes of UTF-16, little
// or big endian (no byte order mark).
inline std::string VykTestUtf16(const std::string& ascii, bool bigEndian = false)
{
    std::string wide;
    for (char c : ascii) {
        wide += bigEndian ? '\0' : c;
        wide += bigEndian ? c : '\0';
    }
    return wide;
}
