#include "vyksdk/formats/dxf/VykDxfLayerMap.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykHash.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vyk_dxf_layer_map_detail {

inline unsigned char Folded(char c)
{
    return static_cast<unsigned char>(VykAsciiLower(c));
}

} // namespace vyk_dxf_layer_map_detail

size_t VykDxfLayerNameHash::operator()(const std::string& name) const
{
    return VykHashFoldedText(name.data(), name.size());
}

bool VykDxfLayerNameEqual::operator()(const std::string& a, const std::string& b) const
{
    using namespace vyk_dxf_layer_map_detail;
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
}

std::vector<size_t> VykDxfLayerNameOrder(const std::vector<std::string_view>& names)
{
    using namespace vyk_dxf_layer_map_detail;
    // Each name is folded once into one block and the folded names are
    // sorted as plain bytes: a comparison that folded every character it
    // met cost more than the rest of a by-layer read of many layers.
    size_t total = 0;
    for (const std::string_view name : names)
        total += name.size();
    std::string folded;
    folded.reserve(total);
    for (const std::string_view name : names)
        for (const char c : name)
            folded.push_back(static_cast<char>(Folded(c)));
    std::vector<std::pair<std::string_view, size_t>> keys;
    keys.reserve(names.size());
    for (size_t i = 0, at = 0; i < names.size(); at += names[i].size(), ++i)
        keys.emplace_back(std::string_view(folded).substr(at, names[i].size()), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (const auto& key : keys)
        order.push_back(key.second);
    return order;
}
