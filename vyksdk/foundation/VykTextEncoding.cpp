#include "vyksdk/foundation/VykTextEncoding.h"

#include <cstring>

namespace vyk_text_encoding_detail {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point from NUL-terminated UTF-8 at text and advances it.
// A malformed sequence yields U+FFFD and consumes its maximal valid prefix
// (at least one byte), so overlong forms, encoded surrogates and values above
// U+10FFFF never pass.
char32_t DecodeUTF8(const unsigned char*& text)
{
    const unsigned char lead = *text++;
    if (lead < 0x80)
        return lead;
    int trail = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < trail; ++i) {
        // The terminating NUL is never a continuation byte, so this stops at the end.
        const unsigned char byte = *text;
        if (byte < low || byte > high)
            return kReplacement;
        code = (code << 6) | (byte & 0x3F);
        ++text;
        low = 0x80;
        high = 0xBF;
    }
    return code;
}

// Converts NUL-terminated UTF-8 into at most capacity - 1 units and a NUL.
void UTF8ToUTF16(const char* text, char16_t* out, size_t capacity)
{
    if (capacity == 0)
        return;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    size_t used = 0;
    while (*in) {
        const char32_t code = DecodeUTF8(in);
        if (code >= 0x10000) {
            if (used + 2 >= capacity)
                break;
            out[used++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out[used++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            if (used + 1 >= capacity)
                break;
            out[used++] = static_cast<char16_t>(code);
        }
    }
    out[used] = 0;
}

// Converts NUL-terminated UTF-16 into at most capacity - 1 bytes and a NUL;
// a code point that does not fit whole is left out. Unpaired surrogates
// become U+FFFD.
void UTF16ToUTF8(const char16_t* text, char* out, size_t capacity)
{
    if (capacity == 0)
        return;
    size_t used = 0;
    while (*text) {
        char32_t code = *text++;
        if (code >= 0xD800 && code <= 0xDBFF && *text >= 0xDC00 && *text <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (*text++ - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = kReplacement;
        const size_t bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (used + bytes >= capacity)
            break;
        char* p = out + used;
        switch (bytes) {
        case 1:
            p[0] = static_cast<char>(code);
            break;
        case 2:
            p[0] = static_cast<char>(0xC0 | (code >> 6));
            p[1] = static_cast<char>(0x80 | (code & 0x3F));
            break;
        case 3:
            p[0] = static_cast<char>(0xE0 | (code >> 12));
            p[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            p[2] = static_cast<char>(0x80 | (code & 0x3F));
            break;
        default:
            p[0] = static_cast<char>(0xF0 | (code >> 18));
            p[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            p[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            p[3] = static_cast<char>(0x80 | (code & 0x3F));
            break;
        }
        used += bytes;
    }
    out[used] = '\0';
}

// Narrow to wide into a zero-filled block of length + 1 units: UTF-8 never
// needs more units than it has bytes.
void NarrowToWide(const char* text, char16_t*& out, size_t* outSize)
{
    out = nullptr;
    if (!text)
        return;
    const size_t units = std::strlen(text) + 1;
    const size_t bytes = static_cast<size_t>(VykMultiplyChecked(units, sizeof(char16_t)));
    auto* block = static_cast<char16_t*>(VykMalloc(bytes));
    std::memset(block, 0, bytes);
    UTF8ToUTF16(text, block, units);
    out = block;
    if (outSize)
        *outSize = units;
}

// Wide to UTF-8 into a zero-filled block of factor x (wide length + 1) bytes;
// factor 3 already covers any text.
void WideToNarrow(const char16_t* text, char*& out, size_t* outSize, size_t factor)
{
    out = nullptr;
    if (!text)
        return;
    const size_t bytes = static_cast<size_t>(VykMultiplyChecked(VykWideLength(text) + 1, factor));
    auto* block = static_cast<char*>(VykMalloc(bytes));
    std::memset(block, 0, bytes);
    UTF16ToUTF8(text, block, bytes);
    out = block;
    if (outSize)
        *outSize = bytes;
}

// The ANSI code page is UTF-8, so these conversions are copies.
void CopyNarrow(const char* text, char*& out, size_t* outSize)
{
    out = nullptr;
    if (!text)
        return;
    out = VykStrDup(text);
    if (outSize)
        *outSize = std::strlen(text) + 1;
}

} // namespace vyk_text_encoding_detail

size_t VykWideLength(const char16_t* text)
{
    size_t length = 0;
    while (text && text[length])
        ++length;
    return length;
}

void VykUTF8ToWide(const char* text, char16_t*& out, size_t* outSize)
{
    vyk_text_encoding_detail::NarrowToWide(text, out, outSize);
}

void VykWideToUTF8(const char16_t* text, char*& out, size_t* outSize)
{
    vyk_text_encoding_detail::WideToNarrow(text, out, outSize, 8);
}

void VykAnsiToWide(const char* text, char16_t*& out, size_t* outSize)
{
    vyk_text_encoding_detail::NarrowToWide(text, out, outSize);
}

void VykWideToAnsi(const char16_t* text, char*& out, size_t* outSize)
{
    vyk_text_encoding_detail::WideToNarrow(text, out, outSize, 3);
}

void VykAnsiToUTF8(const char* text, char*& out, size_t* outSize)
{
    vyk_text_encoding_detail::CopyNarrow(text, out, outSize);
}

void VykUTF8ToAnsi(const char* text, char*& out, size_t* outSize)
{
    vyk_text_encoding_detail::CopyNarrow(text, out, outSize);
}
