/*
 * Answers the two list requests with the caller's own arrays, const cast away, so receivers must
 * only read them.
 */
#include "vyksdk/io/VykFormatPlugin.h"

#include "vyksdk/io/VykFormatRegistry.h"

void* VykAnswerFormatInfo(int request, const char* const* extensions, const char* const* descriptions)
{
    switch (request) {
    case eExtensions:
        return const_cast<char**>(extensions);
    case eDescriptions:
        return const_cast<char**>(descriptions);
    default:
        return nullptr;
    }
}
