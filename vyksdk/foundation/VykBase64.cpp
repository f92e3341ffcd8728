/*
 * Turns bytes into Base64 characters, three bytes to four, and back. The encoder that fills a
 * VykString checks the length and sizes a buffer, then runs the raw-buffer encoder on it; the
 * decoder for null-terminated text measures it and passes it to the decoder that takes a length.
 * Both directions share one alphabet, since the reverse table is derived from it.
 */
#include "vyksdk/foundation/VykBase64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vyk_base64_detail {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The decoder's reverse table: -1 for every byte outside the alphabet. Made
// at compile time, so decoders on several threads never build it.
constexpr std::array<int8_t, 256> MakeReverseTable()
{
    std::array<int8_t, 256> table{};
    // Zero cannot mark a foreign byte, because it is the value of 'A'.
    for (auto& value : table)
        value = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr std::array<int8_t, 256> kReverse = MakeReverseTable();

// The buffer size the encoder asks for: (length * 4 + 8) / 3, in 64 bits.
int64_t EncodedCapacity(int length)
{
    // Never below the 4 * ceil(length / 3) characters written: 1 byte gives 4, 2 give 5 and 4 give
    // 8.
    return (static_cast<int64_t>(length) * 4 + 8) / 3;
}

} // namespace vyk_base64_detail

int VykBase64Encode(const void* data, int length, char* out, int outSize)
{
    if (!data)
        return length != 0 ? -1 : 0;
    if (length < 1)
        return 0;
    if (!out || outSize < 4 || outSize < vyk_base64_detail::EncodedCapacity(length))
        return -1;

    const auto* bytes = static_cast<const unsigned char*>(data);
    const char* alphabet = vyk_base64_detail::kAlphabet;
    int n = 0;
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        // The bytes 77, 97, 110 form 24 bits that split into 19, 22, 5 and 46, written as "TWFu".
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out[n++] = alphabet[(group >> 18) & 63];
        out[n++] = alphabet[(group >> 12) & 63];
        out[n++] = alphabet[(group >> 6) & 63];
        out[n++] = alphabet[group & 63];
    }
    const int rest = length - i;
    if (rest > 0) {
        // The missing low bytes count as zero: a lone 77 gives 19 and 16, then padding, so "TQ==".
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (rest == 2)
            group |= uint32_t(bytes[i + 1]) << 8;
        out[n++] = alphabet[(group >> 18) & 63];
        out[n++] = alphabet[(group >> 12) & 63];
        out[n++] = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        out[n++] = '=';
    }
    return n;
}

int VykBase64Encode(const void* data, int length, VykString& out)
{
    if (!data && length != 0)
        return -1;
    if (length == 0) {
        out.Clear();
        return 0;
    }
    const int64_t capacity = vyk_base64_detail::EncodedCapacity(length);
    if (length < 0 || capacity > INT32_MAX - 1) {
        out.Clear();
        return length < 0 ? 0 : -1;
    }
    const int size = capacity < 4 ? 4 : static_cast<int>(capacity);
    VykString buffer(' ', static_cast<size_t>(size));
    // The buffer may be larger than the text, so only the characters written are copied to out: 2
    // bytes ask for 5 and fill 4.
    const int result = VykBase64Encode(data, length, buffer.Buffer(), size);
    if (result > 0)
        out.Assign(buffer, static_cast<size_t>(result));
    else
        out.Clear();
    return result;
}

int VykBase64Decode(const char* text, int textLength, void* out, int outSize)
{
    if (textLength <= 0)
        return 0;
    // The size check ignores padding, so "TQ==" needs room for 3 bytes though it yields 1.
    if (!text || !out || textLength % 4 != 0 || outSize < static_cast<int64_t>(textLength) * 3 / 4)
        return -1;

    auto* bytes = static_cast<unsigned char*>(out);
    uint32_t bits = 0;
    int bitCount = 0;
    int written = 0;
    int i = 0;
    for (; i < textLength && text[i] != '='; ++i) {
        const int value = vyk_base64_detail::kReverse[static_cast<unsigned char>(text[i])];
        if (value < 0)
            return -1;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        // At most 12 bits are held here: after the values 19 and 22 they are 1238, which emits
        // 1238 >> 4 = 77 and keeps the low 4 bits, 6, for the next byte.
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes[written++] = static_cast<unsigned char>(bits >> bitCount);
            bits &= (1u << bitCount) - 1;
        }
    }
    // Padding closes the text: at most two "=", and nothing else after them.
    const int padding = textLength - i;
    if (padding > 2)
        return -1;
    for (; i < textLength; ++i) {
        if (text[i] != '=')
            return -1;
    }
    return written;
}

int VykBase64Decode(const char* text, void* out, int outSize)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    if (length > INT32_MAX)
        return -1;
    return VykBase64Decode(text, static_cast<int>(length), out, outSize);
}
