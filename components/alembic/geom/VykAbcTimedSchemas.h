// Subdivision surfaces, curves and NURBS patches, read for their timing and
// topology variance only: their positions' samples and sampling.
#pragma once

#include "components/alembic/geom/VykAbcGeomSchemaBase.h"
#include "components/alembic/geom/VykAbcSchemaObject.h"

namespace vykabc {

// Validity comes from the base class and so rests on the positions alone: missing face arrays do
// not make the schema invalid, they just count as unchanging.
class ISubDSchema : public IGeomBaseSchema
{
public:
    static constexpr const char* kTitle = "AbcGeom_SubD_v1";
    static constexpr const char* kCompound = ".geom";
    using IGeomBaseSchema::IGeomBaseSchema;

    MeshTopologyVariance getTopologyVariance() const { return Variance({"P"}, {".faceIndices", ".faceCounts"}); }
    // Only the properties named in getTopologyVariance matter here; changing ".selfBnds" alone
    // still leaves the surface constant.
    bool isConstant() const { return getTopologyVariance() == kConstantTopology; }
};

class ICurvesSchema : public IGeomBaseSchema
{
public:
    static constexpr const char* kTitle = "AbcGeom_Curve_v2";
    static constexpr const char* kCompound = ".geom";
    using IGeomBaseSchema::IGeomBaseSchema;

    MeshTopologyVariance getTopologyVariance() const
    {
        // Weights are grouped with the points: animating only "w" gives homogeneous, while a
        // change in ".knots" gives heterogeneous.
        return Variance({"P", "w"}, {"nVertices", "curveBasisAndType", ".orders", ".knots"});
    }
    bool isConstant() const { return getTopologyVariance() == kConstantTopology; }
};

class INuPatchSchema : public IGeomBaseSchema
{
public:
    static constexpr const char* kTitle = "AbcGeom_NuPatch_v2";
    static constexpr const char* kCompound = ".geom";
    using IGeomBaseSchema::IGeomBaseSchema;

    MeshTopologyVariance getTopologyVariance() const
    {
        // The trim curves count as topology throughout, coordinates included, so a patch with
        // fixed "P" but changing "trim_u" is heterogeneous.
        return Variance({"P", "w"}, {"nu", "nv", "uOrder", "vOrder", "uKnot", "vKnot", "trim_nloops", "trim_ncurves",
                                     "trim_n", "trim_order", "trim_knot", "trim_min", "trim_max", "trim_u", "trim_v",
                                     "trim_w"});
    }
    // True only if none of the eighteen names above changes.
    bool isConstant() const { return getTopologyVariance() == kConstantTopology; }
};

using ISubD = ISchemaObject<ISubDSchema>;
using ICurves = ISchemaObject<ICurvesSchema>;
using INuPatch = ISchemaObject<INuPatchSchema>;

} // namespace vykabc
