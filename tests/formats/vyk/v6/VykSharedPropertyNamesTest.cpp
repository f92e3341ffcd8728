// The names one list shares with another, found by search or taken from a
// remembered answer only when both lists are the same as then.
#include "vyksdk/formats/vyk/v6/VykSharedPropertyNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_shared_property_names_test {

std::vector<const char*> Pointers(const std::vector<std::string>& names)
{
    std::vector<const char*> pointers;
    for (const std::string& name : names)
        pointers.push_back(name.c_str());
    return pointers;
}

TEST(SharedPropertyNames, AnswersEachPairOfListsAsASearchWouldWhateverWasAskedBefore)
{
    const struct {
        std::vector<std::string> others;
        std::vector<std::string> names;
        std::vector<int32_t> shared;
    } cases[] = {
        {{"Size", "Color", "Lcl Translation"}, {"Color", "Intensity", "Size"}, {0, 2}},
        // Same lengths, one name changed in either list: searched again.
        {{"Size", "Colour", "Lcl Translation"}, {"Color", "Intensity", "Size"}, {2}},
        {{"Size", "Color", "Lcl Translation"}, {"Color", "Intensity", "Sizes"}, {0}},
        // A name split differently between two entries is another list.
        {{"SizeC", "olor", "Lcl Translation"}, {"Color", "Intensity", "Size"}, {}},
        // The pairs asked before, again and alternating.
        {{"Size", "Color", "Lcl Translation"}, {"Color", "Intensity", "Size"}, {0, 2}},
        {{"Size", "Colour", "Lcl Translation"}, {"Color", "Intensity", "Size"}, {2}},
        {{"Size", "Color", "Lcl Translation"}, {"Color", "Intensity", "Size"}, {0, 2}},
        // Empty lists and repeated names.
        {{}, {"Color"}, {}},
        {{"Color"}, {}, {}},
        {{"Color", "Color"}, {"Color", "Size", "Color"}, {0, 2}},
    };
    VykSharedPropertyNames shared;
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            const std::vector<const char*> others = Pointers(c.others);
            const std::vector<const char*> names = Pointers(c.names);
            EXPECT_EQ(shared.Find(others, names), c.shared) << c.names.size() << " names, round " << round;
        }
    }
}

TEST(SharedPropertyNames, AnswersStayRightWhenMorePairsAreAskedThanRemembered)
{
    VykSharedPropertyNames shared;
    // Twelve pairs, each list sharing only its own number, then the same
    // pairs backwards: the last ones asked are remembered, the first ones
    // searched again.
    std::vector<int> order;
    for (int i = 0; i < 12; ++i)
        order.push_back(i);
    for (int i = 11; i >= 0; --i)
        order.push_back(i);
    for (const int i : order) {
        const std::vector<std::string> others = {"p" + std::to_string(i), "r"};
        const std::vector<std::string> names = {"q", "p" + std::to_string(i)};
        EXPECT_EQ(shared.Find(Pointers(others), Pointers(names)), (std::vector<int32_t>{1})) << i;
    }
}

} // namespace vyk_shared_property_names_test
