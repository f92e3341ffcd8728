#include "vyksdk/formats/dxf/VykDxfLayerMap.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykHash.h"

#include <algorithm>
#include <cstdint>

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

bool VykDxfLayerNameLess(const std::string& a, const std::string& b)
{
    using namespace vyk_dxf_layer_map_detail;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Folded(x) < Folded(y); });
}
