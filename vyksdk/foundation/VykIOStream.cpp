/*
 * Gives the stream class its text reader, which builds words and lines from the virtual Read one
 * byte at a time.
 */
#include "vyksdk/foundation/VykIOStream.h"

namespace vyk_io_stream_detail {

bool IsWordEnd(unsigned char byte)
{
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

} // namespace vyk_io_stream_detail

char* VykIOStream::ReadString(char* buffer, int maxLength, bool stopAtSpace)
{
    // Not even the terminating NUL would fit.
    if (!buffer || maxLength < 1)
        return nullptr;
    int stored = 0;
    // Kept apart from stored because a blank read first ends the word with stored still 0: that
    // returns an empty text, while a stream with no bytes left returns null.
    bool readAny = false;
    while (stored < maxLength - 1) {
        unsigned char byte = 0;
        if (Read(&byte, 1) <= 0)
            break;
        readAny = true;
        if (stopAtSpace) {
            if (vyk_io_stream_detail::IsWordEnd(byte))
                break;
            buffer[stored++] = static_cast<char>(byte);
            continue;
        }
        buffer[stored++] = static_cast<char>(byte);
        if (byte == '\r' || byte == '\n')
            break;
    }
    buffer[stored] = '\0';
    if (!readAny && maxLength > 1)
        return nullptr;
    return buffer;
}
