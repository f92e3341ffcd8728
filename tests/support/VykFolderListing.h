// The names of a folder's entries, for tests that check what a write left
// behind.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

// The names in folder; none when it cannot be read.
inline std::set<std::string> VykFolderNames(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}
