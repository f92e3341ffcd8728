// What the ASF and AMC tests share: a two-bone leg skeleton and a receiver
// that keeps the diagnostics of the file classes.
#pragma once

#include <string>
#include <vector>

namespace vyk_acclaim_test {

inline const char* const kLegAsf =
    ":version 1.10\n:name leg\n:units\n  length 1\n  angle deg\n"
    ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n    name hip\n    direction 0 -1 0\n    length 2\n    axis 0 0 20 XYZ\n"
    "    dof rx ry rz\n  end\n"
    "  begin\n    name knee\n    direction 0 -1 0\n    length 3\n    axis 0 0 0 XYZ\n"
    "    dof rx\n  end\n"
    ":hierarchy\n  begin\n    root hip\n    hip knee\n  end\n";

inline std::vector<std::string> gMessages;
inline void CollectMessage(const char* message)
{
    gMessages.emplace_back(message);
}

} // namespace vyk_acclaim_test
