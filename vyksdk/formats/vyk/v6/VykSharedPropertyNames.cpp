/*
 * Finds which positions of one name list hold names that also occur in another, and keeps the
 * latest answers in a small ring. Find first compares both lists with the stored keys, which are
 * flat copies of the names. On a miss it sorts one list, searches it for each name of the other
 * and overwrites the ring's next slot.
 */
#include "vyksdk/formats/vyk/v6/VykSharedPropertyNames.h"

#include <algorithm>
#include <cstring>

namespace vyk_shared_property_names_detail {

// Whether key holds exactly the names, each with its terminator, in order.
bool HoldsList(const std::string& key, const std::vector<const char*>& names)
{
    size_t at = 0;
    for (const char* name : names) {
        // Counting the terminator keeps the boundaries apart: "ab", "c" and "a", "bc" give
        // different keys. The subtraction can't wrap, because at grows only by lengths that were
        // found to fit.
        const size_t length = std::strlen(name) + 1;
        if (key.size() - at < length || std::memcmp(key.data() + at, name, length) != 0)
            return false;
        at += length;
    }
    return at == key.size();
}

void StoreList(std::string& key, const std::vector<const char*>& names)
{
    key.clear();
    for (const char* name : names)
        key.append(name, std::strlen(name) + 1);
}

} // namespace vyk_shared_property_names_detail

const std::vector<int32_t>& VykSharedPropertyNames::Find(const std::vector<const char*>& others,
                                                         const std::vector<const char*>& names)
{
    using namespace vyk_shared_property_names_detail;
    for (const Answer& answer : mAnswers) {
        if (answer.namesCount == names.size() && answer.othersCount == others.size() &&
            HoldsList(answer.namesKey, names) && HoldsList(answer.othersKey, others))
            return answer.shared;
    }
    // Until the ring is full, the new element's index equals mNextSlot; after that the slot holds
    // the oldest answer.
    if (mAnswers.size() < kAnswers)
        mAnswers.emplace_back();
    Answer& answer = mAnswers[mNextSlot];
    mNextSlot = (mNextSlot + 1) % kAnswers;
    answer.shared.clear();
    mSorted.assign(others.begin(), others.end());
    const auto byName = [](const char* a, const char* b) { return std::strcmp(a, b) < 0; };
    std::sort(mSorted.begin(), mSorted.end(), byName);
    // With names A, B, C and others C, A the answer is 0, 2.
    for (size_t i = 0; i < names.size(); ++i) {
        if (std::binary_search(mSorted.begin(), mSorted.end(), names[i], byName))
            answer.shared.push_back(static_cast<int32_t>(i));
    }
    // The keys copy the characters, so a later call doesn't depend on the caller's pointers from
    // this one.
    StoreList(answer.othersKey, others);
    StoreList(answer.namesKey, names);
    answer.othersCount = others.size();
    answer.namesCount = names.size();
    return answer.shared;
}
