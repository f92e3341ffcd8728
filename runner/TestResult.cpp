#include "runner/TestResult.h"

#include <charconv>
#include <cmath>

namespace test_result_detail {

// The fixed names and error texts need no escaping; quotes, backslashes and
// control characters are escaped anyway so that any text keeps the JSON valid.
void AppendJsonText(std::string& out, const std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

// Six significant digits in general notation, independent of the process
// locale. JSON has no spelling for infinity or NaN: those are written as 0.
void AppendJsonNumber(std::string& out, double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    char buffer[32];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    out.append(buffer, written.ptr);
}

} // namespace test_result_detail

std::string TestResult::ToJson() const
{
    namespace d = test_result_detail;
    std::string out = "{\"testName\":\"";
    d::AppendJsonText(out, testName);
    out += "\",\"result\":";
    d::AppendJsonNumber(out, result);
    out += ",\"success\":";
    out += success ? '1' : '0';
    if (!error.empty()) {
        out += ",\"error\":\"";
        d::AppendJsonText(out, error);
        out += '"';
    }
    out += '}';
    return out;
}
