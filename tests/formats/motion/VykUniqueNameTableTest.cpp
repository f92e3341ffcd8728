/*
 * Fills a table that keeps each name unique under a numeric key, and checks the forms it stores,
 * its lookups both ways, and how it removes and grows. Add returns the name as stored, which may
 * differ from the one given; Find turns a stored name into its key, ignoring case, and GetName
 * turns a key into the name. Keys here start at 1, because Find answers 0 for a name not held.
 */
#include "vyksdk/formats/motion/VykUniqueNameTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_unique_name_test {

struct UniqueNameCase
{
    const char* behaviour;
    std::vector<std::string> added;
    // Pairs with added by index, so both lists need the same length.
    std::vector<std::string> stored;
};

const std::string kLong(1100, 'a');
// Has to be defined before the case table, which copies it during initialisation in file order.
// The suffix comes on top of the cut, so the second long name has 1025 characters.
const std::string kCut(1023, 'a');

const UniqueNameCase kUniqueNameCases[] = {
    {"numbers names that differ only in case", {"Marker", "marker", "MARKER"}, {"Marker", "marker 1", "MARKER 2"}},
    {"counts a numeric suffix on", {"LFHD", "LFHD1", "LFHD1", "LFHD"}, {"LFHD", "LFHD1", "LFHD2", "LFHD 1"}},
    {"stores blanks as Default", {"   ", "  "}, {"Default", "Default 1"}},
    {"trims blanks without a collision", {"  Left Knee  "}, {"Left Knee"}},
    {"keeps a media extension's digit", {"clip.mp3", "clip.mp3"}, {"clip.mp3", "clip.mp3 1"}},
    {"counts past a media extension's digit", {"take.mp45", "take.mp45"}, {"take.mp45", "take.mp46"}},
    {"reads a suffix as a decimal value", {"a007", "a007", "b09", "b09"}, {"a007", "a8", "b09", "b10"}},
    {"counts an 18-digit suffix", {"n123456789012345678", "n123456789012345678"},
     {"n123456789012345678", "n123456789012345679"}},
    {"takes over 18 digits as no suffix", {"n1234567890123456789", "n1234567890123456789"},
     {"n1234567890123456789", "n1234567890123456789 1"}},
    {"cuts a long name at 1023 characters", {kLong, kLong}, {kCut, kCut + " 1"}},
};

TEST(VykUniqueNameTable, StoresTheDocumentedUniqueForms)
{
    for (const UniqueNameCase& c : kUniqueNameCases) {
        SCOPED_TRACE(c.behaviour);
        VykUniqueNameTable table(8, 64);
        for (size_t i = 0; i < c.added.size(); ++i) {
            const char* returned = table.Add(c.added[i].c_str(), i + 1);
            ASSERT_NE(returned, nullptr);
            EXPECT_EQ(std::string(returned), c.stored[i]);
        }
        // Checked again after all names are in, so a later Add that disturbed an earlier entry
        // would show.
        for (size_t i = 0; i < c.stored.size(); ++i) {
            ASSERT_NE(table.GetName(i + 1), nullptr);
            EXPECT_EQ(std::string(table.GetName(i + 1)), c.stored[i]);
            EXPECT_EQ(table.Find(c.stored[i].c_str()), i + 1);
        }
    }
}

TEST(VykUniqueNameTable, StoresNothingForAnEmptyName)
{
    VykUniqueNameTable table(8, 64);
    // Unlike a name of blanks, which is stored as Default.
    EXPECT_EQ(table.Add("", 1), nullptr);
    EXPECT_EQ(table.GetName(1), nullptr);
    EXPECT_EQ(table.GetEntryCount(), 0);
}

TEST(VykUniqueNameTable, RemovingFreesSlotsAndNames)
{
    VykUniqueNameTable table(0, 2);
    for (int i = 0; i < 5; ++i)
        table.Add("M", static_cast<uint64_t>(i) + 1);
    table.Remove("m 1");
    EXPECT_STREQ(table.GetNameAt(1), "Empty Space");
    EXPECT_EQ(table.Find("M 1"), 0u);
    // A slot emptied in the middle still counts; removing the last one, below, lowers the count.
    EXPECT_EQ(table.GetEntryCount(), 5);
    table.Remove("M 4");
    EXPECT_EQ(table.GetEntryCount(), 4);
    EXPECT_EQ(table.GetNameAt(4), nullptr);
    // The freed names can be handed out again; the lowest free slot takes them.
    EXPECT_STREQ(table.Add("M", 9), "M 1");
    EXPECT_STREQ(table.GetNameAt(1), "M 1");
    EXPECT_EQ(table.Find("M 1"), 9u);
    table.Clear();
    EXPECT_EQ(table.GetEntryCount(), 0);
    EXPECT_STREQ(table.Add("M", 1), "M");
}

TEST(VykUniqueNameTable, HoldsFarMoreNamesThanItsBucketsAndFirstSlots)
{
    // Two buckets and room grown four entries at a time, filled with
    // thousands of names: every one is found again, by name and by key.
    constexpr int kCount = 4000;
    VykUniqueNameTable table(1, 4);
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "Marker" + std::to_string(i);
        ASSERT_STREQ(table.Add(name.c_str(), static_cast<uint64_t>(i) + 1), name.c_str());
    }
    EXPECT_EQ(table.GetEntryCount(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "MARKER" + std::to_string(i);
        ASSERT_EQ(table.Find(name.c_str()), static_cast<uint64_t>(i) + 1) << name;
        ASSERT_STREQ(table.GetName(static_cast<uint64_t>(i) + 1), ("Marker" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(table.Find("Marker4000"), 0u);
    // marker3998 matches Marker3998 despite its case, and 3999 is held too, so the count goes on
    // to 4000, with the case of the name given.
    EXPECT_STREQ(table.Add("marker3998", kCount + 1), "marker4000") << "numbered past every name held";
}

} // namespace vyk_unique_name_test
