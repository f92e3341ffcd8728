#include "vyksdk/foundation/VykShortestNumber.h"

#include <charconv>

char* VykWriteShortestDouble(char* out, double value, bool pointed)
{
    // The longest shortest form ("-2.2250738585072014e-308") takes 24 bytes,
    // so the point always fits.
    char* end = std::to_chars(out, out + kVykShortestDoubleSize - 2, value).ptr;
    if (!pointed)
        return end;
    for (const char* c = out; c != end; ++c) {
        if (*c == '.' || *c == 'e' || *c == 'n')
            return end;
    }
    *end++ = '.';
    *end++ = '0';
    return end;
}

void VykAppendShortestDouble(std::string& text, double value, bool pointed)
{
    char buffer[kVykShortestDoubleSize];
    text.append(buffer, VykWriteShortestDouble(buffer, value, pointed));
}
