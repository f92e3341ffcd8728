/*
 * Checks the lists of file versions that each native writer offers: version names, interface
 * labels and compatibility texts, which belong together by index. Each list ends with a null
 * pointer, and a request without a list gets null instead of an empty list.
 */
#include "vyksdk/io/VykNativeVersions.h"

#include "vyksdk/io/VykFormatRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vyk_native_versions_test {

// Counts the entries before the closing null; a null list counts as 0.
int Count(const char* const* list)
{
    int count = 0;
    while (list && list[count])
        ++count;
    return count;
}

TEST(VykNativeVersionsTest, EachWriterAnswersThreeParallelListsNewestFirst)
{
    struct Case
    {
        int major;
        int count;
        const char* first;
        const char* last;
    };
    // For writer 7 the list holds 8 entries, so versions[0] is the newest, "VYK202000", and
    // versions[7] the oldest, "VYK201100".
    const Case cases[] = {{7, 8, "VYK202000", "VYK201100"}, {6, 3, "VYK201000", "VYK200611"}};
    for (const Case& c : cases) {
        const char* const* versions = VykGetNativeVersionList(c.major, eVersions);
        const char* const* labels = VykGetNativeVersionList(c.major, eUILabels);
        const char* const* texts = VykGetNativeVersionList(c.major, eCompatibilityTexts);
        EXPECT_EQ(Count(versions), c.count) << c.major;
        EXPECT_EQ(Count(labels), c.count) << c.major;
        EXPECT_EQ(Count(texts), c.count) << c.major;
        EXPECT_STREQ(versions[0], c.first);
        EXPECT_STREQ(versions[c.count - 1], c.last);
        for (int i = 0; i < c.count; ++i)
            EXPECT_NE(std::strlen(texts[i]), 0u);
    }
    EXPECT_STREQ(kVykNative7UILabels[3], "VYK 2016/2017");
    EXPECT_STREQ(kVykNative6CompatibilityTexts[2],
                 "Compatible with Quorvane 2006 VYK plug-ins and Cinemorph 7.5, 7.0 and 6.0");
}

TEST(VykNativeVersionsTest, OtherRequestsAndWritersHaveNoList)
{
    // A known writer with another kind of request, then a kind that has lists with unknown
    // writers.
    EXPECT_EQ(VykGetNativeVersionList(7, eExtensions), nullptr);
    EXPECT_EQ(VykGetNativeVersionList(7, eNativeFlag), nullptr);
    EXPECT_EQ(VykGetNativeVersionList(5, eVersions), nullptr);
    EXPECT_EQ(VykGetNativeVersionList(8, eUILabels), nullptr);
}

} // namespace vyk_native_versions_test
