// Writing through a write set in the write-set tests.
#pragma once

#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <string>

// Writes text to path through VykFile while set is current; whether every
// write and the close succeeded.
inline bool VykWriteThrough(VykPlatformWriteSet& set, const std::string& path, const std::string& text)
{
    const VykPlatformWriteSet::Scope scope(&set);
    VykFile file;
    if (!file.Open(path.c_str(), VykFile::kModeWrite, true))
        return false;
    const bool written = file.Write(text.data(), text.size()) == text.size();
    return file.Close() && written;
}
