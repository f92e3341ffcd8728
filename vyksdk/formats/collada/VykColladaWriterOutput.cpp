/*
 * Passes integers as decimal text to the virtual Attribute.
 */
#include "vyksdk/formats/collada/VykColladaWriterOutput.h"

#include <charconv>

void VykColladaWriterOutput::IntAttribute(const char* name, int64_t value)
{
    char buffer[24];
    // to_chars writes no terminator, so one byte is kept for it; INT64_MIN takes 20.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value);
    *result.ptr = '\0';
    Attribute(name, buffer);
}
