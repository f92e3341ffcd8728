#include "vyksdk/foundation/VykTextEncoding.h"

#include "vyksdk/foundation/VykUnicodeSteps.h"

#include <cstring>

namespace vyk_text_encoding_detail {

// Converts NUL-terminated UTF-8 into at most capacity - 1 units and a NUL.
void UTF8ToUTF16(const char* text, char16_t* out, size_t capacity)
{
    if (capacity == 0)
        return;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = in + std::strlen(text);
    bool valid = true;
    size_t used = 0;
    while (in < end) {
        const char32_t code = VykDecodeUTF8Step(in, end, valid);
        if (used + VykUTF16Length(code) >= capacity)
            break;
        used += VykEncodeUTF16Step(code, out + used);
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
    const char16_t* end = text + VykWideLength(text);
    bool valid = true;
    size_t used = 0;
    while (text < end) {
        const char32_t code = VykDecodeUTF16Step(text, end, valid);
        if (used + VykUTF8Length(code) >= capacity)
            break;
        used += VykEncodeUTF8Step(code, out + used);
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
