/*
 * Hashes, compares and orders DXF layer names by their folded bytes. The hash, the equality and
 * the ordering all go through one folding function, so names that compare equal also hash alike,
 * which a hashed container relies on.
 */
#include "vyksdk/fileio/dxf/VykDxfLayerMap.h"

#include "vyksdk/foundation/VykAscii.h"

#include <algorithm>
#include <cstdint>

namespace vyk_dxf_layer_map_detail {

// The unsigned cast keeps bytes above 127 from sign-extending in the hash and sorts them after
// ASCII.
inline unsigned char Folded(char c)
{
    return static_cast<unsigned char>(VykAsciiLower(c));
}

} // namespace vyk_dxf_layer_map_detail

size_t VykDxfLayerNameHash::operator()(const std::string& name) const
{
    using namespace vyk_dxf_layer_map_detail;
    // FNV-1a over the folded bytes.
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= Folded(c);
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

bool VykDxfLayerNameEqual::operator()(const std::string& a, const std::string& b) const
{
    using namespace vyk_dxf_layer_map_detail;
    // The sizes must match first, because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
}

bool VykDxfLayerNameLess(const std::string& a, const std::string& b)
{
    using namespace vyk_dxf_layer_map_detail;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Folded(x) < Folded(y); });
}
