// Name look-ups over the 3DS reader's toolkit records.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vyk_3ds_record_names {

// The first record of each name (exact, letter case included), found in one
// table rather than by a walk over the records for each name.
template <typename Record>
class RecordNames
{
public:
    explicit RecordNames(const std::vector<Record*>& records)
    {
        mFirst.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            mFirst.emplace(std::string_view(records[i]->name), static_cast<int>(i));
    }
    // -1 when no record has the name.
    int Find(const char* name) const
    {
        const auto found = mFirst.find(std::string_view(name));
        return found == mFirst.end() ? -1 : found->second;
    }

private:
    std::unordered_map<std::string_view, int> mFirst;
};

// The name in upper case, as material names are matched in any letter case.
inline std::string UpperName(const char* name)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

} // namespace vyk_3ds_record_names
