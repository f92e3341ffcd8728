// Reads the points, normals and UVs of archive polygon meshes as float
// arrays, for vertex caches and for the meshes an import builds. Every read
// takes the sample nearest a time in seconds; with baking, points go through
// the object's world matrix. One scratch buffer and one sample of each kind
// are reused by every call, so playing frames allocates only when a larger
// sample arrives.
#pragma once

#include "components/alembic/abc/VykAbcObject.h"
#include "components/alembic/geom/VykAbcPolyMesh.h"

#include <Imath/ImathMatrix.h>

#include <cstddef>
#include <cstdint>

class VykAlembicSampleReader
{
public:
    VykAlembicSampleReader() = default;
    ~VykAlembicSampleReader();
    VykAlembicSampleReader(const VykAlembicSampleReader&) = delete;
    VykAlembicSampleReader& operator=(const VykAlembicSampleReader&) = delete;

    // Counts of the samples nearest time 0: points; expanded normals (scope
    // varying, vertex or face-varying); UV values. False and 0 otherwise.
    bool GetPositionCount(const vykabc::IObject& obj, uint32_t& count);
    bool GetNormalCount(const vykabc::IObject& obj, uint32_t& count);
    bool GetUVCount(const vykabc::IObject& obj, uint32_t& count);

    // Fill out with exactly count points, expanded normals (three floats
    // each) or UVs (two floats each) of the sample nearest seconds; false
    // for a null array or another count. UVs are never transformed.
    bool ReadPositions(const vykabc::IObject& obj, float* out, uint32_t count, bool bakeWorldTransform,
                       double seconds);
    bool ReadNormals(const vykabc::IObject& obj, float* out, uint32_t count, bool bakeWorldTransform,
                     double seconds);
    bool ReadUVs(const vykabc::IObject& obj, float* out, uint32_t count, bool bakeWorldTransform, double seconds);
    // The same on a mesh object already built (the archive's wrappers).
    bool ReadPositions(const vykabc::IPolyMesh& mesh, float* out, uint32_t count, bool bakeWorldTransform,
                       double seconds);
    bool ReadNormals(const vykabc::IPolyMesh& mesh, float* out, uint32_t count, bool bakeWorldTransform,
                     double seconds);
    bool ReadUVs(const vykabc::IPolyMesh& mesh, float* out, uint32_t count, double seconds);

protected:
    // Grows the scratch buffer to exactly floats floats (never shrinks).
    bool Reserve(size_t floats);
    bool GetPositionCount(const vykabc::IPolyMeshSchema& schema, uint32_t& count);
    bool GetNormalCount(const vykabc::IPolyMeshSchema& schema, uint32_t& count);
    bool GetUVCount(const vykabc::IPolyMeshSchema& schema, uint32_t& count);
    // Points or normals of the nearest sample into out (count × 3 floats),
    // through matrix when bake is set (normals by its inverse transpose,
    // renormalised).
    bool ReadPositionSample(const vykabc::IPolyMeshSchema& schema, float* out, uint32_t count, bool bake,
                            const Imath::M44d& matrix, double seconds);
    bool ReadNormalSample(const vykabc::IPolyMeshSchema& schema, float* out, uint32_t count, bool bake,
                          const Imath::M44d& matrix, double seconds);
    bool ReadUVSample(const vykabc::IPolyMeshSchema& schema, float* out, uint32_t count, double seconds);

    float* mData = nullptr;
    size_t mCapacity = 0; // bytes
    VykAbcSample mPositions;
    vykabc::IN3fGeomParam::Sample mNormals;
    vykabc::IV2fGeomParam::Sample mUVs;
};
