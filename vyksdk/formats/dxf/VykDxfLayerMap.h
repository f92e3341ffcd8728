// Maps keyed by DXF layer names, which a drawing compares without regard to
// the case of ASCII letters ("walls" finds the layer "WALLS"). A hash map,
// so drawings of many layers cost the same per layer as small ones.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct VykDxfLayerNameHash
{
    size_t operator()(const std::string& name) const;
};

struct VykDxfLayerNameEqual
{
    bool operator()(const std::string& a, const std::string& b) const;
};

// The positions of the names in their order with the case of ASCII letters
// ignored (bytes compared as unsigned, a prefix first). Names equal but for
// case keep their order.
std::vector<size_t> VykDxfLayerNameOrder(const std::vector<std::string_view>& names);

template <typename Value>
using VykDxfLayerMap = std::unordered_map<std::string, Value, VykDxfLayerNameHash, VykDxfLayerNameEqual>;
