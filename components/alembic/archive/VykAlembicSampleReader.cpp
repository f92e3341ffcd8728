/*
 * Copies the points, normals or UVs of one polygon mesh sample into a caller's float array,
 * carrying points and normals into world space on request. Calls on a plain object build a mesh
 * from it, the mesh overloads work out the matrix, and the schema-level functions fetch, check and
 * copy. The count functions look at time 0, and a read given such a count fails when the sample at
 * its own time holds another number. Counts and reads overwrite the same member samples, so one
 * reader must not be used by two threads at once.
 */
#include "components/alembic/archive/VykAlembicSampleReader.h"

#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <cmath>
#include <cstring>

namespace vyk_alembic_sample_detail {

using vykabc::ISampleSelector;

// GetNormalCount and ReadNormalSample share this test, so normals of any other scope give neither
// a count nor values.
bool NormalScopeReadable(vykabc::GeometryScope scope)
{
    return scope == vykabc::kVaryingScope || scope == vykabc::kVertexScope || scope == vykabc::kFacevaryingScope;
}

// p × M with the division by w, in double, stored as floats.
void BakePoints(const float* in, float* out, size_t count, const Imath::M44d& m)
{
    // The translation sits in the fourth row: with (5, 0, 0, 1) there and the rest an identity,
    // point (1, 2, 3) becomes (6, 2, 3). An affine matrix has 0, 0, 0, 1 in its fourth column,
    // which makes w 1.
    for (size_t i = 0; i < count; ++i) {
        const double x = in[3 * i], y = in[3 * i + 1], z = in[3 * i + 2];
        const double w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
        out[3 * i] = static_cast<float>((x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) / w);
        out[3 * i + 1] = static_cast<float>((x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) / w);
        out[3 * i + 2] = static_cast<float>((x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]) / w);
    }
}

// Directions through the inverse transpose of the matrix's linear part,
// renormalised, so that they stay perpendicular to the baked surface.
void BakeNormals(const float* in, float* out, size_t count, const Imath::M44d& m)
{
    const Imath::M44d inverse = m.inverse();
    for (size_t i = 0; i < count; ++i) {
        const double x = in[3 * i], y = in[3 * i + 1], z = in[3 * i + 2];
        double n[3];
        // Taking row j of the inverse, not column j, is what applies the transpose. With x scaled
        // by 2, normal (0.6, 0.8, 0) becomes (0.3, 0.8, 0) before renormalising; the surface
        // tangent (0.8, -0.6, 0) becomes (1.6, -0.6, 0), and their dot product is still 0.48 -
        // 0.48 = 0.
        for (int j = 0; j < 3; ++j)
            n[j] = x * inverse[j][0] + y * inverse[j][1] + z * inverse[j][2];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero vector is kept as it is, since dividing by its length would give NaN.
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = static_cast<float>(length > 0.0 ? n[j] / length : n[j]);
    }
}

} // namespace vyk_alembic_sample_detail

VykAlembicSampleReader::~VykAlembicSampleReader()
{
    VykFree(mData);
}

bool VykAlembicSampleReader::Reserve(size_t floats)
{
    // Dividing the limit, not multiplying floats, keeps the test itself from wrapping round.
    if (floats > SIZE_MAX / sizeof(float))
        return false;
    const size_t bytes = floats * sizeof(float);
    if (bytes <= mCapacity)
        return true;
    void* grown = VykRealloc(mData, bytes);
    if (!grown)
        return false;
    // Both members change only after success, so a false return leaves them as they were.
    mData = static_cast<float*>(grown);
    mCapacity = bytes;
    return true;
}

bool VykAlembicSampleReader::GetPositionCount(const vykabc::IPolyMeshSchema& schema, uint32_t& count)
{
    count = 0;
    // A sample without points counts as a failure here, while the normal and UV counts can succeed
    // with 0.
    if (!schema.getPositionsProperty().get(mPositions, vykabc::ISampleSelector(0.0)) ||
        mPositions.elementCount == 0 || mPositions.elementCount > UINT32_MAX)
        return false;
    count = static_cast<uint32_t>(mPositions.elementCount);
    return true;
}

bool VykAlembicSampleReader::GetNormalCount(const vykabc::IPolyMeshSchema& schema, uint32_t& count)
{
    count = 0;
    const vykabc::IN3fGeomParam normals = schema.getNormalsParam();
    if (!normals.valid() || !vyk_alembic_sample_detail::NormalScopeReadable(normals.getScope()) ||
        !normals.getExpanded(mNormals, vykabc::ISampleSelector(0.0)) || mNormals.getVals().size() > UINT32_MAX)
        return false;
    count = static_cast<uint32_t>(mNormals.getVals().size());
    return true;
}

bool VykAlembicSampleReader::GetUVCount(const vykabc::IPolyMeshSchema& schema, uint32_t& count)
{
    count = 0;
    const vykabc::IV2fGeomParam uvs = schema.getUVsParam();
    if (!uvs.valid() || !uvs.getIndexed(mUVs, vykabc::ISampleSelector(0.0)) || mUVs.getVals().size() > UINT32_MAX)
        return false;
    count = static_cast<uint32_t>(mUVs.getVals().size());
    return true;
}

bool VykAlembicSampleReader::GetPositionCount(const vykabc::IObject& obj, uint32_t& count)
{
    return GetPositionCount(vykabc::IPolyMesh(obj).getSchema(), count);
}

bool VykAlembicSampleReader::GetNormalCount(const vykabc::IObject& obj, uint32_t& count)
{
    return GetNormalCount(vykabc::IPolyMesh(obj).getSchema(), count);
}

bool VykAlembicSampleReader::GetUVCount(const vykabc::IObject& obj, uint32_t& count)
{
    return GetUVCount(vykabc::IPolyMesh(obj).getSchema(), count);
}

bool VykAlembicSampleReader::ReadPositionSample(const vykabc::IPolyMeshSchema& schema, float* out, uint32_t count,
                                                 bool bake, const Imath::M44d& matrix, double seconds)
{
    // The values are read below as packed float triples, so a sample of another type, such as
    // Float64, is refused and not converted. A mesh with 8 points at time 0 and 12 at seconds
    // fails for a count of 8, with out untouched.
    if (!out || !schema.getPositionsProperty().get(mPositions, vykabc::ISampleSelector(seconds)) ||
        mPositions.elementCount != count || mPositions.dataType != VykAbcDataType{VykAbcPod::Float32, 3})
        return false;
    const float* values = mPositions.Values<float>();
    if (count == 0)
        return true;
    // The copy widens count before multiplying, because 1431655766 × 3 would wrap to 2 in 32 bits.
    if (bake)
        vyk_alembic_sample_detail::BakePoints(values, out, count, matrix);
    else
        std::memcpy(out, values, size_t(count) * 3 * sizeof(float));
    return true;
}

bool VykAlembicSampleReader::ReadNormalSample(const vykabc::IPolyMeshSchema& schema, float* out, uint32_t count,
                                               bool bake, const Imath::M44d& matrix, double seconds)
{
    const vykabc::IN3fGeomParam normals = schema.getNormalsParam();
    // The emptiness test protects the access to element 0 below, so a count of 0 gives false.
    if (!out || !normals.valid() || !vyk_alembic_sample_detail::NormalScopeReadable(normals.getScope()) ||
        !normals.getExpanded(mNormals, vykabc::ISampleSelector(seconds)) || mNormals.getVals().empty() ||
        mNormals.getVals().size() != count)
        return false;
    const float* values = &mNormals.getVals()[0].x;
    if (bake)
        vyk_alembic_sample_detail::BakeNormals(values, out, count, matrix);
    else
        std::memcpy(out, values, size_t(count) * 3 * sizeof(float));
    return true;
}

bool VykAlembicSampleReader::ReadUVSample(const vykabc::IPolyMeshSchema& schema, float* out, uint32_t count,
                                           double seconds)
{
    const vykabc::IV2fGeomParam uvs = schema.getUVsParam();
    // UVs are fetched with getIndexed, as in GetUVCount, and not expanded like normals, so count
    // means the same list of values in both.
    if (!out || !uvs.valid() || !uvs.getIndexed(mUVs, vykabc::ISampleSelector(seconds)) ||
        mUVs.getVals().size() != count)
        return false;
    if (count > 0)
        std::memcpy(out, &mUVs.getVals()[0].x, size_t(count) * 2 * sizeof(float));
    return true;
}

bool VykAlembicSampleReader::ReadPositions(const vykabc::IPolyMesh& mesh, float* out, uint32_t count, bool bake,
                                            double seconds)
{
    if (!mesh.valid())
        return false;
    // The matrix is taken at the same time as the points, so moving transforms and deforming
    // points stay in step. Without baking, the default identity is passed on but not read.
    const Imath::M44d matrix = bake ? VykAlembicGetWorldMatrix(mesh, seconds) : Imath::M44d();
    return ReadPositionSample(mesh.getSchema(), out, count, bake, matrix, seconds);
}

bool VykAlembicSampleReader::ReadNormals(const vykabc::IPolyMesh& mesh, float* out, uint32_t count, bool bake,
                                          double seconds)
{
    if (!mesh.valid())
        return false;
    const Imath::M44d matrix = bake ? VykAlembicGetWorldMatrix(mesh, seconds) : Imath::M44d();
    return ReadNormalSample(mesh.getSchema(), out, count, bake, matrix, seconds);
}

bool VykAlembicSampleReader::ReadUVs(const vykabc::IPolyMesh& mesh, float* out, uint32_t count, double seconds)
{
    return mesh.valid() && ReadUVSample(mesh.getSchema(), out, count, seconds);
}

bool VykAlembicSampleReader::ReadPositions(const vykabc::IObject& obj, float* out, uint32_t count, bool bake,
                                            double seconds)
{
    return ReadPositions(vykabc::IPolyMesh(obj), out, count, bake, seconds);
}

bool VykAlembicSampleReader::ReadNormals(const vykabc::IObject& obj, float* out, uint32_t count, bool bake,
                                          double seconds)
{
    return ReadNormals(vykabc::IPolyMesh(obj), out, count, bake, seconds);
}

bool VykAlembicSampleReader::ReadUVs(const vykabc::IObject& obj, float* out, uint32_t count, bool, double seconds)
{
    return ReadUVs(vykabc::IPolyMesh(obj), out, count, seconds);
}
