// The geometries one pivot-conversion run has already moved, so that a
// geometry shared by several nodes moves once.
#pragma once

#include <set>

class VykGeometry;

struct VykVisitedGeometries
{
    // True when the geometry was not there yet.
    bool Add(const VykGeometry* geometry) { return geometries.insert(geometry).second; }

    std::set<const VykGeometry*> geometries;
};
