/*
 * Reads a mesh sample and checks that its faces fit its points before marking it valid. The
 * positions are read on each call, while indices and counts are read and checked again only if the
 * sample's remembered topology differs from the selected one. That record pairs the source
 * properties with their stored positions and the point count, so playing an animation into one
 * reused Sample avoids repeated face work.
 */
#include "components/alembic/geom/VykAbcPolyMesh.h"

namespace vykabc {

void IPolyMeshSchema::Sample::reset()
{
    mPositions.Clear();
    mFaceIndices.Clear();
    mFaceCounts.Clear();
    mSelfBounds.makeEmpty();
    mTopology = Topology();
    mValid = false;
}

IPolyMeshSchema::IPolyMeshSchema(const ICompoundProperty& compound) : IGeomBaseSchema(compound)
{
    const DataType int32(VykAbcPod::Int32, 1);
    IArrayProperty indices(compound, ".faceIndices");
    IArrayProperty counts(compound, ".faceCounts");
    // The two arrays are taken together or not at all, since one is useless without the other.
    if (indices.getDataType() == int32 && counts.getDataType() == int32) {
        mFaceIndices = indices;
        mFaceCounts = counts;
    }
}

namespace vyk_abc_poly_mesh_detail {

// The sample of property that selector picks, as a stored position.
uint64_t StoredPosition(const IArrayProperty& property, const ISampleSelector& selector)
{
    // The index is resolved with this property's own sampling and count, as faces may be stored
    // less often than points.
    const index_t index =
        selector.getIndex(property.getCoreTimeSampling(), static_cast<index_t>(property.getNumSamples()));
    return property.getHeader().StoredPosition(static_cast<uint64_t>(index));
}

// True when the counts are non-negative and sum (in 64 bits) to the index
// count, and every index names one of points.
bool FacesFit(const int32_t* counts, size_t faces, const int32_t* indices, size_t corners, uint64_t points)
{
    uint64_t sum = 0;
    int32_t lowest = 0;
    for (size_t i = 0; i < faces; ++i) {
        lowest = counts[i] < lowest ? counts[i] : lowest;
        // A count of -1 adds 4294967295 here, but lowest has already recorded it and the test
        // after the loop refuses the faces.
        sum += static_cast<uint32_t>(counts[i]);
    }
    if (lowest < 0 || sum != corners)
        return false;
    // Negative indices turn into values above any point count.
    uint32_t highest = 0;
    for (size_t i = 0; i < corners; ++i) {
        const uint32_t index = static_cast<uint32_t>(indices[i]);
        highest = index > highest ? index : highest;
    }
    // Without corners highest is still 0, which would fail against 0 points, so an empty mesh
    // needs its own case.
    return corners == 0 || highest < points;
}

} // namespace vyk_abc_poly_mesh_detail

bool IPolyMeshSchema::get(Sample& out, const ISampleSelector& selector) const
{
    using namespace vyk_abc_poly_mesh_detail;
    // The old record is set aside and cleared before any read, so a sample is not marked valid
    // while its arrays are being replaced.
    const Sample::Topology held = out.mTopology;
    const bool kept = out.mValid;
    out.mValid = false;
    out.mTopology = Sample::Topology();
    if (!valid() || !mPositions.get(out.mPositions, selector)) {
        out.reset();
        return false;
    }
    Sample::Topology topology;
    topology.indices = mFaceIndices.getPtr();
    topology.counts = mFaceCounts.getPtr();
    topology.indicesPosition = StoredPosition(mFaceIndices, selector);
    topology.countsPosition = StoredPosition(mFaceCounts, selector);
    // Part of the comparison because indices that fit 8 points may not fit 4: a new point count
    // forces a new check even over the same faces.
    topology.points = out.mPositions.elementCount;
    if (!kept || !(held == topology)) {
        if (!mFaceIndices.get(out.mFaceIndices, selector) || !mFaceCounts.get(out.mFaceCounts, selector)
            || !FacesFit(out.getFaceCounts(), out.getNumFaces(), out.getFaceIndices(), out.getNumFaceIndices(),
                         topology.points)) {
            out.reset();
            return false;
        }
    }
    // Bounds are optional. Emptying the box first keeps a reused sample from showing the bounds of
    // its previous read.
    out.mSelfBounds.makeEmpty();
    const IScalarProperty bounds = getSelfBoundsProperty();
    VykAbcSample box;
    if (bounds.getDataType() == DataType(VykAbcPod::Float64, 6) && bounds.get(box, selector)) {
        const double* b = box.Values<double>();
        out.mSelfBounds = Imath::Box3d(Imath::V3d(b[0], b[1], b[2]), Imath::V3d(b[3], b[4], b[5]));
    }
    out.mTopology = topology;
    out.mValid = true;
    return true;
}

} // namespace vykabc
