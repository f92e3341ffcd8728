// One code point at a time between UTF-8, UTF-16 and code points: the steps
// under every text conversion of the SDK. Each decoding step reads nothing at
// or past its end bound and reports whether the sequence it consumed was valid.
#pragma once

#include <cstddef>

constexpr char32_t kVykReplacementCharacter = 0xFFFD;

// Decodes one code point from the UTF-8 bytes at text (text < end) and
// advances text. A malformed or truncated sequence yields U+FFFD, consumes its
// maximal valid prefix (at least one byte) and clears valid; overlong forms,
// encoded surrogates and values above U+10FFFF never pass. valid is only ever
// cleared, so one flag can cover a whole text.
inline char32_t VykDecodeUTF8Step(const unsigned char*& text, const unsigned char* end, bool& valid)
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
        valid = false;
        return kVykReplacementCharacter;
    }
    for (int i = 0; i < trail; ++i) {
        if (text >= end || *text < low || *text > high) {
            valid = false;
            return kVykReplacementCharacter;
        }
        code = (code << 6) | (*text & 0x3F);
        ++text;
        low = 0x80;
        high = 0xBF;
    }
    return code;
}

// Decodes one code point from the UTF-16 units at text (text < end) and
// advances text; an unpaired surrogate yields U+FFFD and clears valid.
inline char32_t VykDecodeUTF16Step(const char16_t*& text, const char16_t* end, bool& valid)
{
    const char32_t unit = *text++;
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit <= 0xDBFF && text < end && *text >= 0xDC00 && *text <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (*text++ - 0xDC00);
    valid = false;
    return kVykReplacementCharacter;
}

// Number of UTF-8 bytes (1 to 4) of a code point.
inline size_t VykUTF8Length(char32_t code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 form of a code point (at most 4 bytes); returns its length.
inline size_t VykEncodeUTF8Step(char32_t code, char* out)
{
    const size_t bytes = VykUTF8Length(code);
    switch (bytes) {
    case 1:
        out[0] = static_cast<char>(code);
        break;
    case 2:
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        break;
    case 3:
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        break;
    default:
        out[0] = static_cast<char>(0xF0 | (code >> 18));
        out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (code & 0x3F));
        break;
    }
    return bytes;
}

// Number of UTF-16 units (1 or 2) of a code point.
inline size_t VykUTF16Length(char32_t code)
{
    return code >= 0x10000 ? 2 : 1;
}

// Writes the UTF-16 form of a code point (a surrogate pair above U+FFFF);
// returns its length in units.
inline size_t VykEncodeUTF16Step(char32_t code, char16_t* out)
{
    if (code < 0x10000) {
        out[0] = static_cast<char16_t>(code);
        return 1;
    }
    out[0] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    return 2;
}
