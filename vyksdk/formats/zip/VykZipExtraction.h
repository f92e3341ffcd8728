// Extraction of a whole zip archive into one folder through minizip, for the
// zip reader. Entries are written below the folder only: absolute names and
// names whose ".." parts climb out are skipped, files are created new
// (O_EXCL, O_NOFOLLOW) through folders opened without following links, each
// under a temporary name that replaces its target only once the whole archive
// is extracted, and the limits below stop archives that inflate beyond
// reason, removing what the failed extraction wrote (files already in the
// folder keep their bytes). Nothing is printed; notices go to a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VykZipLimits
{
    uint64_t maxTotalBytes = uint64_t(4) << 30; // inflated bytes of all entries
    uint64_t maxEntries = 100000;
    uint64_t maxRatio = 100;                   // inflated over compressed bytes of one entry ...
    uint64_t ratioFreeBytes = uint64_t(1) << 20; // ... past its first MiB
};

// The limits every extraction uses; tests lower them.
VykZipLimits& VykZipExtractionLimits();

// The parts of an entry name (or of a name an archive's files give) below the
// extraction folder: a backslash counts as a separator, empty and "." parts go, ".."
// takes the part before it back. False for an absolute name (a leading
// separator or drive letter) and for one whose ".." parts climb out.
bool VykZipEntryParts(const char* name, std::vector<std::string>& parts, bool& folderEntry);
// The path of the parts below the folder.
std::string VykZipJoin(const std::string& folder, const std::vector<std::string>& parts);

class VykZipExtraction
{
public:
    using Notice = std::function<void(const std::string&)>;

    // Extracts every entry of the archive into folder: the given one (created
    // when missing), or a new private folder below the temporary folder when
    // it is empty. False with error set ("File not opened: <archive>: <cause>"
    // for an archive that cannot be opened, "File not opened" for a file that
    // is no archive, "File is corrupted (or invalid)" otherwise).
    bool Extract(const char* archive, const Notice& notice);

    std::string folder;
    // Full paths of the extracted files, in archive order.
    std::vector<std::string> files;
    std::string error;
};
