#include "vyksdk/io/VykXmlAttributeBound.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vyk_xml_attribute_bound_test {

// UTF-16 with its byte order mark, little end first, of text whose
// characters are ASCII or, for each '#', U+3C3C (a name character whose
// bytes are both those of '<').
std::string Utf16(const std::string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c == '#' ? '\x3C' : c;
        bytes += c == '#' ? '\x3C' : '\0';
    }
    return bytes;
}

TEST(VykXmlAttributeBound, CountsTheMostAttributesOfOneTagWhateverTheEncoding)
{
    const struct
    {
        const char* what;
        std::string bytes;
        int64_t most;
    } kCases[] = {
        {"tags one after the other", "<a x='1'><b x='1' y='2' z='3'/><c/></a>", 3},
        {"a value holding '>' and '=' counts as more, never fewer", "<a x='>=' y='1'/>", 3},
        {"text between tags", "<a>1 2 3</a>", 0},
        {"blanks around '='", "<a x = '1'\ny=\n\"2\"/>", 2},
        {"a run of '=' in a comment or text", "<a x='1'><!-- ===== -->a = b ==</a>", 1},
        {"UTF-16", Utf16("<a x='1' y = '2' z==/>"), 2},
        {"UTF-16 characters holding the byte of '<'", Utf16("<a x#='1' y#='2' z#='3'/>"), 3},
        {"a declared 8-bit encoding", "<?xml version='1.0' encoding='ISO-8859-1'?><a x='1'/>", 2},
        {"a stateful encoding", "<?xml version='1.0' encoding='ISO-2022-JP'?><a/>",
         std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(VykXmlMostAttributesInATag(c.bytes.data(), c.bytes.size()), c.most) << c.what;
}

} // namespace vyk_xml_attribute_bound_test
