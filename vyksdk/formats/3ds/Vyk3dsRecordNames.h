// Name look-ups over the 3DS reader's toolkit records.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace vyk_3ds_record_names {

// The first record of each name (exact, letter case included), found by a
// binary search of the names sorted once rather than by a walk over the
// records for each name.
template <typename Record>
class RecordNames
{
public:
    explicit RecordNames(const std::vector<Record*>& records)
    {
        mSorted.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            mSorted.push_back({std::string_view(records[i]->name), static_cast<int>(i)});
        // Equal names keep their record order: the first of them is found.
        std::sort(mSorted.begin(), mSorted.end(), [](const Named& a, const Named& b) {
            const int order = a.name.compare(b.name);
            return order < 0 || (order == 0 && a.index < b.index);
        });
    }
    // -1 when no record has the name.
    int Find(const char* name) const
    {
        const std::string_view key(name);
        const auto found = std::lower_bound(mSorted.begin(), mSorted.end(), key,
                                            [](const Named& entry, std::string_view k) { return entry.name < k; });
        return found != mSorted.end() && found->name == key ? found->index : -1;
    }

private:
    struct Named
    {
        std::string_view name;
        int index;
    };
    std::vector<Named> mSorted;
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
