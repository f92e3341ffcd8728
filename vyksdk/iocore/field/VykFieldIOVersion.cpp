// Version identifiers, the splitting of file versions and the versions a
// writer really writes.
#include "vyksdk/iocore/field/VykFieldIO.h"

#include <cstring>

namespace vyk_field_io_version_detail {

struct VersionIdentifier {
    const char* text;
    int32_t number;
};

// Compared in this order; the first equal text gives the number.
constexpr VersionIdentifier kIdentifiers[] = {
    {"VYK202000", 202000},
    {"VYK201900", 201900},
    {"VYK201800", 201800},
    {"VYK201600", 201600},
    {"VYK201400", 201400},
    {"VYK201300", 201300},
    {"VYK201200", 201200},
    {"VYK201100", 201100},
    {"VYK201000", 201000},
    {"VYK200900", 200900},
    {"VYK200611", 200611},
    {"VYK200608", 200608},
    {"VYK200602_CM75", 200602},
    {"VYK60_CM60", 6000},
    // Four digits: older than every identifier above.
    {"VYK200508_CM70", 2005},
};

// Versions a writer can write as asked.
constexpr int32_t kWritableVersions[] = {5800, 6100, 7100, 7200, 7300, 7400, 7500, 7600, 7700};

} // namespace vyk_field_io_version_detail

int32_t VykFieldIO::GetVersionNumber(const char* identifier)
{
    if (!identifier || !*identifier)
        return -1;
    for (const auto& entry : vyk_field_io_version_detail::kIdentifiers) {
        if (std::strcmp(entry.text, identifier) == 0)
            return entry.number;
    }
    return -1;
}

void VykFieldIO::SplitVersion(int32_t version, int32_t* major, int32_t* minor, int32_t* revision)
{
    if (major)
        *major = version / 1000;
    if (minor)
        *minor = (version % 1000) / 100;
    if (revision)
        *revision = version % 100;
}

int32_t VykFieldIO::MapWriteVersion(int32_t version)
{
    for (int32_t writable : vyk_field_io_version_detail::kWritableVersions) {
        if (version == writable)
            return version;
    }
    if (version == 7000 || version == 7099)
        return 7100;
    return 7700;
}
