// Names that look like the clash and letter-case suffixes: the clash
// renamer's encoding marks them literal so that decoding gives every name
// back as it was given, while names without the mark decode as before.
#include "vyksdk/io/VykNameEscaping.h"
#include "vyksdk/io/VykRenamingStrategy.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vyk_literal_name_mark_test {

// Given in this order to one renamer: duplicates, suffix look-alikes, the
// mark itself, and their duplicates.
const char* const kNames[] = {
    "Box(2)",         "Box (3)",          "Cube_ncl1_1",   "Cube",          "Cube",
    "Cube_ncl1_1",    "Box(2)",           "A_ncl2_ul1",    "Tail(7)x",      "(12)",
    "Lit_ncl0_",      "Lit_ncl0__ncl1_2", "Lit",           "Lit_ncl0_",     "",
    "",               "ns:Box(2)",        "Mid_ncl0_Text", "Box(2)_ncl0_",  "Plain",
};

TEST(LiteralNameMark, EveryEncodedNameDecodesToTheNameGivenAndNoTwoAreAlike)
{
    VykClashRenamer encoder;
    std::set<std::string> written;
    for (const char* name : kNames) {
        VykNameRecord record(name);
        encoder.EncodeName(record, false);
        const std::string encoded = record.GetCurrentName();
        EXPECT_TRUE(written.insert(encoded).second) << "\"" << name << "\" written as \"" << encoded << "\" twice";
        VykClashRenamer decoder;
        VykNameRecord back(encoded.c_str());
        decoder.DecodeName(back);
        EXPECT_STREQ(back.GetCurrentName(), name) << "written as \"" << encoded << "\"";
    }
}

TEST(LiteralNameMark, NamesWithoutTheMarkDecodeAsBefore)
{
    struct Case
    {
        const char* name;
        const char* decoded;
    };
    const Case cases[] = {
        // Other writers' suffixes.
        {"Box(2)", "Box"},
        {"Box (3)", "Box "},
        {"Cube_ncl1_1", "Cube"},
        {"Cube_ncl1_1_ncl2_ul1", "cube"},
        {"Plain", "Plain"},
        {"", ""},
        // The mark counts only last, or before the suffix of a duplicate.
        {"Mid_ncl0_Text", "Mid_ncl0_Text"},
        {"Mid_ncl0_(4)", "Mid_ncl0_"},
        {"Box(2)_ncl0_", "Box(2)"},
        {"Box(2)_ncl0__ncl1_3", "Box(2)"},
        {"Box(2)_ncl0__ncl1_", "Box(2)_ncl0_"},
        {"Lit_ncl0__ncl0_", "Lit_ncl0_"},
    };
    for (const Case& c : cases) {
        VykClashRenamer decoder;
        VykNameRecord record(c.name);
        const bool changed = decoder.DecodeName(record);
        EXPECT_STREQ(record.GetCurrentName(), c.decoded) << c.name;
        EXPECT_EQ(changed, std::string(c.name) != c.decoded) << c.name;
    }
}

} // namespace vyk_literal_name_mark_test
