/*
 * Checks Base64 encoding and decoding, with raw output buffers and with VykString. Known texts are
 * tested in both directions, with the buffers filled with '#' beforehand so that a stray byte or
 * an added terminator shows up. The refusal tests keep two outcomes apart: -1 for bad arguments or
 * malformed text, and 0 for empty input. The last test sends generated bytes through both
 * directions and compares them with the original.
 */
#include "vyksdk/foundation/VykBase64.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_base64_test {

// bytes is a std::string built with an explicit length where needed, so that an input may contain
// zero bytes.
struct EncodeCase {
    std::string bytes;
    const char* text;
};

// bytes is what must stand at the start of the buffer, even when result is -1, because bytes
// decoded before the fault stay written.
struct DecodeCase {
    const char* text;
    int result;
    std::string bytes;
};

} // namespace vyk_base64_test

TEST(Base64, EncodesGroupsAndPadsTheLastOne)
{
    const vyk_base64_test::EncodeCase cases[] = {
        {"abc", "YWJj"},
        {"ab", "YWI="},
        {"a", "YQ=="},
        {"foobar", "Zm9vYmFy"},
        {"fooba", "Zm9vYmE="},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
        {std::string("\xfb\xff", 2), "+/8="},
    };
    for (const auto& c : cases) {
        char out[32];
        std::memset(out, '#', sizeof(out));
        const int n = VykBase64Encode(c.bytes.data(), static_cast<int>(c.bytes.size()), out, sizeof(out));
        EXPECT_EQ(std::string(out, n > 0 ? n : 0), c.text) << c.text;
        EXPECT_EQ(out[n], '#') << "no terminator or stray byte after " << c.text;

        // The string form must agree with the buffer form in both count and text.
        VykString text;
        EXPECT_EQ(VykBase64Encode(c.bytes.data(), static_cast<int>(c.bytes.size()), text), n);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(Base64, EncoderRefusesSmallBuffersAndMissingData)
{
    char out[8];
    std::memset(out, '#', sizeof(out));
    // (3 * 4 + 8) / 3 is 6: a buffer of 5 is refused though 4 characters would fit.
    EXPECT_EQ(VykBase64Encode("abc", 3, out, 5), -1);
    // By the same formula one byte needs (1 * 4 + 8) / 3 = 4 characters, one more than the 3
    // offered.
    EXPECT_EQ(VykBase64Encode("a", 1, out, 3), -1);
    EXPECT_EQ(std::string(out, sizeof(out)), "########");
    EXPECT_EQ(VykBase64Encode("abc", 3, nullptr, 8), -1);
    EXPECT_EQ(VykBase64Encode(nullptr, 3, out, 8), -1);
    // A count of zero or less is empty input, not an error, and it outweighs a null pointer: null
    // with 0 gives 0, while null with 3 gives -1.
    EXPECT_EQ(VykBase64Encode(nullptr, 0, out, 8), 0);
    EXPECT_EQ(VykBase64Encode("abc", 0, out, 8), 0);
    EXPECT_EQ(VykBase64Encode("abc", -5, out, 8), 0);
    // A length whose size test overflows 32 bits is refused before any byte is read.
    EXPECT_EQ(VykBase64Encode("abc", INT_MAX, out, INT_MAX), -1);

    VykString text("old");
    EXPECT_EQ(VykBase64Encode(nullptr, 2, text), -1);
    EXPECT_EQ(VykBase64Encode("abc", 0, text), 0);
    EXPECT_TRUE(text.IsEmpty());
    // The old text is put back so that the next check proves that this call itself empties the
    // string.
    text = "old";
    EXPECT_EQ(VykBase64Encode("abc", -1, text), 0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(Base64, DecodesWellFormedTextAndRefusesMalformedText)
{
    // How much a refused text leaves behind follows from the bits before the fault: "YWJ" carries
    // 18 bits and so gives two bytes, "YW" carries 12 and gives one, "Y" carries 6 and gives none.
    const vyk_base64_test::DecodeCase cases[] = {
        {"YWJj", 3, "abc"},
        {"YWI=", 2, "ab"},
        {"YQ==", 1, "a"},
        {"Zm9vYmFy", 6, "foobar"},
        {"AP/+", 3, std::string("\x00\xff\xfe", 3)},
        {"", 0, ""},
        {"YWJ", -1, ""},         // not a multiple of 4
        {"YWJjY", -1, ""},
        {"YW!j", -1, "a"},       // outside the alphabet; the byte before stays written
        {"YW j", -1, "a"},
        {"YWJ\x80", -1, "ab"},
        {"YQ==YWJj", -1, "a"},   // data after the padding
        {"YQ=j", -1, "a"},
        {"Y===", -1, ""},        // a lone 6-bit group is no byte
        {"====", -1, ""},
    };
    for (const auto& c : cases) {
        unsigned char out[16];
        std::memset(out, '#', sizeof(out));
        const int n = VykBase64Decode(c.text, out, sizeof(out));
        EXPECT_EQ(n, c.result) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.bytes.size()), c.bytes) << c.text;
        // The byte after the expected ones must be untouched, which for a refused row also limits
        // what was written before the fault.
        EXPECT_EQ(out[c.bytes.size()], '#') << c.text;
    }
}

TEST(Base64, DecoderRespectsTheCallersLengthsAndBuffer)
{
    unsigned char out[8];
    std::memset(out, '#', sizeof(out));
    // Only the first textLength characters count.
    EXPECT_EQ(VykBase64Decode("YWJjYWJj", 4, out, 3), 3);
    EXPECT_EQ(out[3], '#');
    // 8 characters need 6 bytes: a buffer of 5 is refused with nothing written.
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(VykBase64Decode("YWJjYWJj", 8, out, 5), -1);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(VykBase64Decode("YWJj", 0, out, 8), 0);
    EXPECT_EQ(VykBase64Decode("YWJj", -4, out, 8), 0);
    // Without a length a null text counts as empty; with a claimed length of 4 it is refused.
    EXPECT_EQ(VykBase64Decode(nullptr, out, 8), 0);
    EXPECT_EQ(VykBase64Decode(nullptr, 4, out, 8), -1);
    EXPECT_EQ(VykBase64Decode("YWJj", 4, nullptr, 8), -1);
    // A huge claimed length is refused by the size test before any character is read.
    EXPECT_EQ(VykBase64Decode("YWJj", INT_MAX - 3, out, sizeof(out)), -1);
}

TEST(Base64, EveryByteValueAndLengthRoundTrips)
{
    std::vector<unsigned char> data(300);
    // Because 7 is odd, i * 7 + 3 modulo 256 runs through all 256 byte values before it repeats,
    // so 300 bytes cover them all.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + 3);
    // The lengths cover every remainder modulo 3 and thus all forms of padding. For 256 bytes the
    // text has (256 + 2) / 3 * 4 = 344 characters.
    for (int length : {1, 2, 3, 4, 5, 62, 63, 64, 256, 299, 300}) {
        VykString text;
        const int chars = VykBase64Encode(data.data(), length, text);
        ASSERT_EQ(chars, (length + 2) / 3 * 4) << length;
        ASSERT_EQ(static_cast<int>(text.GetLen()), chars);
        // Sized from the padded text and so up to two bytes too long: one byte makes 4 characters
        // and a buffer of 3. The decoder's return value, not the buffer size, gives the true
        // length.
        std::vector<unsigned char> back(static_cast<size_t>(chars) * 3 / 4);
        ASSERT_EQ(VykBase64Decode(text, back.data(), static_cast<int>(back.size())), length) << length;
        EXPECT_EQ(std::memcmp(back.data(), data.data(), static_cast<size_t>(length)), 0) << length;
    }
}
