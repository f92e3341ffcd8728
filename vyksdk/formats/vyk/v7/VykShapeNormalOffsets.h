// The normals of sparse shapes of meshes, rebuilt after reading: normals are
// generated for the deformed shape on a working copy of its base mesh, and the
// offsets stored for the changed points are added to the base normals there.
// The working mesh and its control-point tables serve every shape of one base
// and are rebuilt whenever the base changes.
#pragma once
#include <cstdint>
#include <vector>

class VykGeometryBase;
class VykLayerElementNormal;
class VykManager;
class VykMesh;
class VykShape;

// The normal element of the shape's layer 0, both made when missing (the
// element with an empty name); null when the layer cannot be made.
VykLayerElementNormal* VykShapeNormals(VykGeometryBase* shape);
// VykShapeNormals, set to by control point and direct.
VykLayerElementNormal* VykShapeNormalsByControlPoint(VykGeometryBase* shape);

class VykShapeNormalOffsets
{
public:
    explicit VykShapeNormalOffsets(VykManager* manager);
    ~VykShapeNormalOffsets();
    VykShapeNormalOffsets(const VykShapeNormalOffsets&) = delete;
    VykShapeNormalOffsets& operator=(const VykShapeNormalOffsets&) = delete;

    // Rebuilds the normals of the shape (already expanded to the base's
    // points) from the normal offsets it was read with, one per entry of its
    // control-point index array. False when the base's edges name corners
    // outside its polygon vertices: the working mesh then loses its edges and
    // the neighbours found so far are used.
    bool Rebuild(VykShape* shape, VykMesh* base);

private:
    void Refresh(VykMesh* base);
    bool BuildTables();

    VykManager* mManager;
    VykMesh* mWork = nullptr;
    const VykMesh* mBase = nullptr;
    // Per control point: its polygon vertices, and the points an edge joins it to.
    std::vector<std::vector<int32_t>> mCorners;
    std::vector<std::vector<int32_t>> mNeighbours;
};
