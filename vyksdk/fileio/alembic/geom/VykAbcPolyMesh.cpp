/*
 * Binds a mesh's face arrays on construction, then reads one sample at a time and checks that its
 * counts, indices and positions agree. A sample that fails is reset, so callers get a consistent
 * mesh or an empty one.
 */
#include "vyksdk/fileio/alembic/geom/VykAbcPolyMesh.h"

namespace vykabc {

void IPolyMeshSchema::Sample::reset()
{
    mPositions.Clear();
    mFaceIndices.Clear();
    mFaceCounts.Clear();
    mSelfBounds.makeEmpty();
    mValid = false;
}

IPolyMeshSchema::IPolyMeshSchema(const ICompoundProperty& compound) : IGeomBaseSchema(compound)
{
    const DataType int32(VykAbcPod::Int32, 1);
    IArrayProperty indices(compound, ".faceIndices");
    IArrayProperty counts(compound, ".faceCounts");
    // Both arrays are adopted together or not at all, since neither describes faces alone.
    if (indices.getDataType() == int32 && counts.getDataType() == int32) {
        mFaceIndices = indices;
        mFaceCounts = counts;
    }
}

bool IPolyMeshSchema::get(Sample& out, const ISampleSelector& selector) const
{
    out.reset();
    if (!valid() || !mPositions.get(out.mPositions, selector) || !mFaceIndices.get(out.mFaceIndices, selector)
        || !mFaceCounts.get(out.mFaceCounts, selector)) {
        out.reset();
        return false;
    }
    const int32_t* counts = out.getFaceCounts();
    // Summed in 64 bits so that large counts cannot wrap round to a matching total.
    uint64_t corners = 0;
    for (size_t i = 0; i < out.getNumFaces(); ++i) {
        if (counts[i] < 0) {
            out.reset();
            return false;
        }
        corners += static_cast<uint64_t>(counts[i]);
    }
    const int32_t* indices = out.getFaceIndices();
    const uint64_t points = out.getNumPositions();
    // Face counts 3 and 4 need exactly 7 indices; with 5 points, each index must lie from 0 to 4.
    bool ok = corners == out.getNumFaceIndices();
    for (size_t i = 0; ok && i < out.getNumFaceIndices(); ++i)
        ok = indices[i] >= 0 && static_cast<uint64_t>(indices[i]) < points;
    if (!ok) {
        out.reset();
        return false;
    }
    VykAbcSample bounds;
    // Bounds are optional: without six doubles the box stays empty and the sample still succeeds.
    // The minimum corner comes first.
    if (getSelfBoundsProperty().getDataType() == DataType(VykAbcPod::Float64, 6)
        && getSelfBoundsProperty().get(bounds, selector)) {
        const double* box = bounds.Values<double>();
        out.mSelfBounds = Imath::Box3d(Imath::V3d(box[0], box[1], box[2]), Imath::V3d(box[3], box[4], box[5]));
    }
    out.mValid = true;
    return true;
}

} // namespace vykabc
