// Cuts one mesh polygon into triangles over its own corners, as the geometry
// converter's current triangulation path does and as writers of formats with
// small faces need: the polygon is projected onto the coordinate plane its
// normal faces most and cut there by the polygon triangulator, corners that
// meet at one position (a slit to an inner boundary) standing as one point.
// A polygon without area in that plane, or whose projection folds over or
// crosses itself, is cut into the fixed strip instead.
#pragma once

#include "vyksdk/conversion/triangulation/VykPolygonTriangulator.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>
#include <vector>

class VykMeshPolygonCutter
{
public:
    // Cuts the polygon of n corners, each naming one of pointCount points (a
    // corner outside them stands at the origin). Returns the triangle count;
    // Triangles() then holds three corner positions (0 to n-1) per triangle,
    // each triangle turning the way the polygon turns.
    int Cut(const VykVector4* points, int pointCount, const int32_t* corners, int n);
    const std::vector<int32_t>& Triangles() const { return mTriangles; }

private:
    // The triangulator's cut of the projected corners into mTriangles; false
    // when the polygon has no area there or the cut does not cover it exactly.
    bool CutPlanar(int n);
    // Each corner's distinct position in mDistinct (first appearance first).
    void Weld(int n);
    // Triangles of the triangulation that lie inside the polygon's sides (an
    // odd number of sides crossed from outside): false when a side is
    // missing from the triangulation or the parity does not hold together.
    bool KeepInside(std::vector<int32_t>& inside) const;
    // The corner at distinct point v whose angle between its sides holds the
    // triangle's centroid (the first one holding v when none does).
    int32_t CornerFor(int32_t v, const VykGeoPoint2& centroid, int n) const;

    VykPolygonTriangulator mTriangulator;
    std::vector<VykGeoPoint2> mPoints;   // the projected corners
    std::vector<int32_t> mWelded;        // corner -> distinct point
    std::vector<VykGeoPoint2> mDistinct; // distinct points
    std::vector<int32_t> mFirstCorner;   // distinct point -> its first corner
    std::vector<int32_t> mUses;          // distinct point -> corners standing there
    std::vector<int32_t> mSides;         // each side as a two-entry loop
    std::vector<int32_t> mSizes;
    std::vector<int32_t> mCut;           // the triangulator's triangles
    std::vector<int32_t> mTriangles;
};
