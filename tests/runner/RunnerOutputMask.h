// Runner output with the measured times masked, so that tests compare it exactly.
#pragma once

#include <string>

namespace runner_output_mask {

// The text with the digits of every "result" member replaced by N: whole
// milliseconds become N, anything else stays and fails the comparison.
inline std::string MaskResults(const std::string& text)
{
    const std::string kMember = "\"result\":";
    std::string masked;
    size_t from = 0;
    for (size_t at = text.find(kMember); at != std::string::npos; at = text.find(kMember, from)) {
        size_t end = at + kMember.size();
        masked += text.substr(from, end - from);
        const size_t digits = end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end > digits)
            masked += 'N';
        from = end;
    }
    return masked + text.substr(from);
}

} // namespace runner_output_mask
