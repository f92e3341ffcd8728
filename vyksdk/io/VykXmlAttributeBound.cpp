#include "vyksdk/io/VykXmlAttributeBound.h"

#include <libxml/encoding.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string_view>

namespace vyk_xml_attribute_bound_detail {

// How the encoding's characters lie in the bytes: the bytes of one unit (0
// for an encoding not read here), the byte of a unit that holds an ASCII
// mark (the others are 0), and the codes of '<' and '='.
struct Units
{
    size_t size;
    size_t at;
    unsigned char open;
    unsigned char equals;
};

Units UnitsOf(const char* bytes, size_t size)
{
    if (size < 4)
        return {1, 0, '<', '='};
    switch (xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes), 4)) {
    case XML_CHAR_ENCODING_UTF16LE:
        return {2, 0, '<', '='};
    case XML_CHAR_ENCODING_UTF16BE:
        return {2, 1, '<', '='};
    case XML_CHAR_ENCODING_UCS4LE:
        return {4, 0, '<', '='};
    case XML_CHAR_ENCODING_UCS4BE:
        return {4, 3, '<', '='};
    case XML_CHAR_ENCODING_UCS4_2143:
        return {4, 2, '<', '='};
    case XML_CHAR_ENCODING_UCS4_3412:
        return {4, 1, '<', '='};
    case XML_CHAR_ENCODING_EBCDIC:
        return {0, 0, 0, 0};
    default:
        return {1, 0, '<', '='};
    }
}

// The encoding an XML declaration at the start of 8-bit bytes names; empty
// without one.
std::string DeclaredEncoding(const char* bytes, size_t size)
{
    std::string_view text(bytes, std::min<size_t>(size, 512));
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.substr(0, 5) != "<?xml")
        return {};
    text = text.substr(0, text.find("?>"));
    const size_t key = text.find("encoding");
    if (key == std::string_view::npos)
        return {};
    size_t at = key + 8;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n' ||
                                text[at] == '='))
        ++at;
    if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
        return {};
    const size_t end = text.find(text[at], at + 1);
    std::string name(text.substr(at + 1, end == std::string_view::npos ? 0 : end - at - 1));
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Whether in the 8-bit encoding named the bytes of '<' and '=' stand for
// those characters only: not so in stateful encodings (UTF-7, the ISO-2022
// family), whose other characters may take those bytes.
bool KeepsAsciiMarks(const std::string& encoding)
{
    static const char* const kPrefixes[] = {"UTF-8",     "UTF8",   "US-ASCII", "ASCII", "ISO-8859-", "ISO8859-",
                                            "ISO_8859-", "LATIN",  "WINDOWS-", "CP125", "CP932",     "CP936",
                                            "CP949",     "CP950",  "SHIFT_JIS", "SJIS", "EUC-",      "EUC_",
                                            "GB2312",    "GBK",    "GB18030",  "BIG5",  "KOI8"};
    if (encoding.empty())
        return true;
    for (const char* prefix : kPrefixes) {
        if (encoding.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    }
    return false;
}

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The code of the unit at bytes when it is an ASCII-range mark, else 0.
unsigned char MarkOf(const unsigned char* unit, const Units& units)
{
    for (size_t i = 0; i < units.size; ++i) {
        if (i != units.at && unit[i] != 0)
            return 0;
    }
    return unit[units.at];
}

} // namespace vyk_xml_attribute_bound_detail

int64_t VykXmlMostAttributesInATag(const char* bytes, size_t size)
{
    using namespace vyk_xml_attribute_bound_detail;
    if (!bytes)
        return 0;
    const Units units = UnitsOf(bytes, size);
    if (units.size == 0)
        return std::numeric_limits<int64_t>::max();
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    int64_t most = 0;
    int64_t count = 0;
    if (units.size == 1) {
        if (!KeepsAsciiMarks(DeclaredEncoding(bytes, size)))
            return std::numeric_limits<int64_t>::max();
        // The marks are found with memchr, which passes over long texts (of
        // numbers, say) many bytes at a time: each byte is looked at once
        // per mark.
        const unsigned char* end = at + size;
        auto find = [end](const unsigned char* from, unsigned char mark) {
            const void* found = from < end ? std::memchr(from, mark, static_cast<size_t>(end - from)) : nullptr;
            return found ? static_cast<const unsigned char*>(found) : end;
        };
        const unsigned char* open = find(at, units.open);
        const unsigned char* equals = find(at, units.equals);
        while (open < end || equals < end) {
            if (equals < open) {
                // An attribute's '=' is followed by its quoted value: a run
                // of '=' in a text or comment does not count.
                const unsigned char* next = equals + 1;
                while (next < end && IsBlank(*next))
                    ++next;
                if (next < end && (*next == '"' || *next == '\''))
                    ++count;
                equals = find(equals + 1, units.equals);
            } else {
                most = std::max(most, count);
                count = 0;
                open = find(open + 1, units.open);
            }
        }
        return std::max(most, count);
    }
    bool afterEquals = false;
    for (size_t i = 0; i + units.size <= size; i += units.size) {
        const unsigned char mark = MarkOf(at + i, units);
        if (afterEquals && IsBlank(mark))
            continue;
        if (afterEquals && (mark == '"' || mark == '\''))
            ++count;
        afterEquals = mark == units.equals;
        if (mark == units.open) {
            most = std::max(most, count);
            count = 0;
        }
    }
    return std::max(most, count);
}

bool VykXmlDeclaredAttributes::Add(const xmlChar* element)
{
    const std::string name = element ? reinterpret_cast<const char*>(element) : "";
    if (++mCounts[name] > mMost)
        mExceeded = true;
    return !mExceeded;
}
