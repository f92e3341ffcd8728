// Polygon meshes: positions, face corner indices and face counts, read
// together and checked before a sample is handed out (every count
// non-negative, the counts summing to the index count, every index naming a
// position), with the normals and texture-coordinate parameters.
#pragma once

#include "components/alembic/geom/VykAbcGeomParam.h"
#include "components/alembic/geom/VykAbcGeomSchemaBase.h"
#include "components/alembic/geom/VykAbcSchemaObject.h"

#include <Imath/ImathBox.h>

namespace vykabc {

class IPolyMeshSchema : public IGeomBaseSchema
{
public:
    static constexpr const char* kTitle = "AbcGeom_PolyMesh_v1";
    static constexpr const char* kCompound = ".geom";

    class Sample
    {
    public:
        // The arrays hold getNumPositions() points, getNumFaceIndices()
        // indices and getNumFaces() counts; null when empty.
        const Imath::V3f* getPositions() const { return mPositions.Values<Imath::V3f>(); }
        size_t getNumPositions() const { return static_cast<size_t>(mPositions.elementCount); }
        const int32_t* getFaceIndices() const { return mFaceIndices.Values<int32_t>(); }
        size_t getNumFaceIndices() const { return static_cast<size_t>(mFaceIndices.elementCount); }
        const int32_t* getFaceCounts() const { return mFaceCounts.Values<int32_t>(); }
        size_t getNumFaces() const { return static_cast<size_t>(mFaceCounts.elementCount); }
        // The stored bounds (an empty box when none are stored).
        const Imath::Box3d& getSelfBounds() const { return mSelfBounds; }
        bool valid() const { return mValid; }
        void reset();

    private:
        friend class IPolyMeshSchema;
        // Which stored index and count samples the arrays hold, and the
        // point count they were checked against, so that a sample read
        // again over the same topology keeps them.
        struct Topology {
            const void* indices = nullptr;
            const void* counts = nullptr;
            uint64_t indicesPosition = 0;
            uint64_t countsPosition = 0;
            uint64_t points = 0;
            bool operator==(const Topology&) const = default;
        };
        Topology mTopology;
        VykAbcSample mPositions;
        VykAbcSample mFaceIndices;
        VykAbcSample mFaceCounts;
        Imath::Box3d mSelfBounds;
        bool mValid = false;
    };

    IPolyMeshSchema() = default;
    // Valid when "P", ".faceIndices" and ".faceCounts" are arrays of float32
    // triples and int32 values.
    explicit IPolyMeshSchema(const ICompoundProperty& compound);

    bool valid() const { return IGeomBaseSchema::valid() && mFaceIndices.valid() && mFaceCounts.valid(); }
    explicit operator bool() const { return valid(); }
    MeshTopologyVariance getTopologyVariance() const { return Variance({"P"}, {".faceIndices", ".faceCounts"}); }
    bool isConstant() const { return getTopologyVariance() == kConstantTopology; }
    const IArrayProperty& getFaceIndicesProperty() const { return mFaceIndices; }
    const IArrayProperty& getFaceCountsProperty() const { return mFaceCounts; }
    IN3fGeomParam getNormalsParam() const { return IN3fGeomParam(mCompound, "N"); }
    IV2fGeomParam getUVsParam() const { return IV2fGeomParam(mCompound, "uv"); }

    // Reads the selected sample (each array at the selector's index for its
    // own samples). False, with out reset, when the schema is not valid, an
    // array cannot be read, or the faces do not fit the positions. Reading
    // into a sample that holds the same stored faces keeps them.
    bool get(Sample& out, const ISampleSelector& selector = ISampleSelector()) const;

private:
    IArrayProperty mFaceIndices;
    IArrayProperty mFaceCounts;
};

using IPolyMesh = ISchemaObject<IPolyMeshSchema>;

} // namespace vykabc
