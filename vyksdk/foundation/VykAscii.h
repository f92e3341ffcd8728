// Character classes and case folding of the C locale, whatever the process
// locale is: only ASCII letters change case, bytes compare unsigned.
#pragma once

inline char VykAsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char VykAsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// White space as the C locale's isspace sees it.
inline bool VykIsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Case-insensitive comparison of two texts: negative, 0 or positive as the
// first sorts before, equal to or after the second. Null counts as empty.
inline int VykCompareNoCase(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b) {
        const int ca = static_cast<unsigned char>(VykAsciiLower(*a));
        const int cb = static_cast<unsigned char>(VykAsciiLower(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}
