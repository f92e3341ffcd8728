// Layer names ordered as a drawing compares them: the case of ASCII letters
// ignored, everything else as bytes.
#include "vyksdk/formats/dxf/VykDxfLayerMap.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vyk_dxf_layer_map_test {

TEST(VykDxfLayerMapTest, OrdersNamesWithTheCaseOfLettersIgnored)
{
    struct Case
    {
        const char* name;
        std::vector<std::string_view> names;
        // Indices into names in sorted order: for walls, Roof, OFF the result 2, 1, 0 reads OFF,
        // Roof, walls.
        std::vector<size_t> order;
    };
    // Letters have to compare as lower case: "[" (0x5b) and "_" (0x5f) come before "a" (0x61), but
    // would follow "A" (0x41). Bytes compare unsigned, so 0xc3 sorts after 0x7f, and names that
    // compare equal stay in input order.
    const Case cases[] = {
        {"case ignored", {"walls", "Roof", "OFF"}, {2, 1, 0}},
        {"a prefix first", {"abc", "AB", "a"}, {2, 1, 0}},
        {"letters after the characters between the cases",
         {"_x", "a", "[q]", "Z", "~t", "0"},
         {5, 2, 0, 1, 3, 4}},
        {"bytes above 127 after ASCII", {"\xc3\xa9t\xc3\xa9", "zed", "\x7f"}, {1, 2, 0}},
        {"letters beyond ASCII keep their case", {"\xc3\x89", "\xc3\xa9", "E"}, {2, 0, 1}},
        {"equal names keep their order", {"B", "a", "b"}, {1, 0, 2}},
        {"empty names and none", {"x", ""}, {1, 0}},
        {"no names", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VykDxfLayerNameOrder(c.names), c.order);
    }
}

} // namespace vyk_dxf_layer_map_test
