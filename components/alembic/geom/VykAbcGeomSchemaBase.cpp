/*
 * Picks a schema's float32 triple positions out of its compound and rates its topology by which of
 * the named properties vary over time.
 */
#include "components/alembic/geom/VykAbcGeomSchemaBase.h"

namespace vykabc {

IGeomBaseSchema::IGeomBaseSchema(const ICompoundProperty& compound) : mCompound(compound)
{
    // Positions of another type leave mPositions unset, so the schema is not valid.
    IArrayProperty positions(compound, "P");
    if (positions.getDataType() == DataType(VykAbcPod::Float32, 3))
        mPositions = positions;
}

bool IGeomBaseSchema::Changes(const char* name) const
{
    const VykAbcPropertyHeader* header = mCompound.getPropertyHeader(name);
    return header && !header->IsCompound() && !header->IsConstant();
}

MeshTopologyVariance IGeomBaseSchema::Variance(std::initializer_list<const char*> points,
                                               std::initializer_list<const char*> topology) const
{
    // Topology is asked first: when points and indices both change, the answer is heterogeneous.
    for (const char* name : topology)
        if (Changes(name))
            return kHeterogeneousTopology;
    for (const char* name : points)
        if (Changes(name))
            return kHomogeneousTopology;
    return kConstantTopology;
}

} // namespace vykabc
