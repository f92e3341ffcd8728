// Turns archive polygon meshes into SDK meshes (control points, polygons
// with the winding reversed, a normal and a UV element whose face-varying
// values stay on their geometric corners), reading their samples through the
// sample reader it extends.
#pragma once

#include "components/alembic/abc/VykAbcObject.h"
#include "components/alembic/archive/VykAlembicSampleReader.h"
#include "components/alembic/geom/VykAbcPolyMesh.h"

#include <Imath/ImathMatrix.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class VykMesh;
class VykObject;

class VykAlembicMeshConverter : public VykAlembicSampleReader
{
public:
    VykAlembicMeshConverter() = default;
    VykAlembicMeshConverter(const VykAlembicMeshConverter&) = delete;
    VykAlembicMeshConverter& operator=(const VykAlembicMeshConverter&) = delete;

    // A new mesh with an empty name in container, built from the sample
    // nearest seconds; null (and no mesh left) when obj is not a polygon
    // mesh or its sample cannot make a sound mesh: a point count that
    // differs from time 0's, missing faces, a face of fewer than three
    // corners, an index outside the points, texture coordinates whose
    // indices pass their values.
    VykMesh* CreateMesh(const vykabc::IObject& obj, VykObject* container, bool bakeWorldTransform, double seconds);

private:
    bool BuildPolygons(VykMesh& mesh, const vykabc::IPolyMeshSchema::Sample& sample);
    void FillNormalElement(VykMesh& mesh, const vykabc::IPolyMeshSchema& schema, uint32_t count, bool bake,
                           const Imath::M44d& matrix, double seconds);
    void FillUVElement(VykMesh& mesh, const vykabc::IPolyMeshSchema& schema, uint32_t count, double seconds);

    // For each polygon vertex of the mesh being built, the position of the
    // same corner in the stored face indices.
    std::vector<int32_t> mCornerTable;
    vykabc::IPolyMeshSchema::Sample mMeshSample;
};
