// Maps keyed by DXF layer names, which a drawing compares without regard to
// the case of ASCII letters ("walls" finds the layer "WALLS"). A hash map,
// so drawings of many layers cost the same per layer as small ones.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

struct VykDxfLayerNameHash
{
    size_t operator()(const std::string& name) const;
};

struct VykDxfLayerNameEqual
{
    bool operator()(const std::string& a, const std::string& b) const;
};

// True when a sorts before b with the case of ASCII letters ignored.
bool VykDxfLayerNameLess(const std::string& a, const std::string& b);

template <typename Value>
using VykDxfLayerMap = std::unordered_map<std::string, Value, VykDxfLayerNameHash, VykDxfLayerNameEqual>;
