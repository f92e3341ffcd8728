// Codings the geometry records of the VYK formats share: the
// "PolygonVertexIndex" list (a mesh's polygon vertices in order, the last
// corner of each polygon stored as its bitwise complement so that the
// negative value ends the polygon), the grid fields of a NURBS surface and
// the end of the swapped copy a NURBS record is written from.
#pragma once
#include <cstdint>
#include <vector>

class VykFieldIO;
class VykGeometry;
class VykMesh;
struct VykMeshPolygon;
class VykNurbsGrid;

// The mesh's polygon vertices with each polygon's last corner complemented.
void VykEncodePolygonVertexIndex(const VykMesh& mesh, std::vector<int32_t>& values);
// The same from a mesh's arrays: cornerCount polygon vertices at corners and
// polygonCount polygons at polygons.
void VykEncodePolygonVertexIndex(const int32_t* corners, int32_t cornerCount, const VykMeshPolygon* polygons,
                                 int32_t polygonCount, std::vector<int32_t>& values);

// The control point a stored value names: the value itself when not
// negative, else its complement (the most negative int gives 2147483646).
inline int32_t VykDecodePolygonVertex(int32_t value)
{
    return value >= 0 ? value : (value == INT32_MIN ? 2147483646 : -(value + 1));
}

// "SurfaceDisplay", the order field, "Dimensions", "Step" and "Form".
void VykWriteNurbsGridHeader(VykFieldIO& io, const VykNurbsGrid& grid, const char* orderField);

// Destroys a swapped copy of a NURBS surface with the deep clones of its
// deformers: the blend shapes' channels and target shapes go with it (the
// geometry takes its deformers, a skin its clusters; the nodes clusters
// link to stay).
void VykDestroySwappedGeometry(VykGeometry* copy);
