// Which names of one list also occur in another, remembered for the last
// few pairs of lists: the models of a file mostly list the same property
// names for each kind of attribute, so most are answered by comparing the
// lists instead of searching.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VykSharedPropertyNames
{
public:
    // The indexes into names (ascending) of those that occur among others;
    // valid until the next call.
    const std::vector<int32_t>& Find(const std::vector<const char*>& others, const std::vector<const char*>& names);

private:
    struct Answer
    {
        std::string othersKey;
        std::string namesKey;
        size_t othersCount = 0;
        size_t namesCount = 0;
        std::vector<int32_t> shared;
    };
    static constexpr size_t kAnswers = 8;

    std::vector<Answer> mAnswers;
    size_t mNextSlot = 0;
    std::vector<const char*> mSorted;
};
