// What the geometry schemas share: the schema compound, the positions "P"
// that give a schema its timing, and the topology variance worked out from
// which of its properties change over time.
#pragma once

#include "components/alembic/abc/VykAbcProperties.h"

#include <initializer_list>

namespace vykabc {

enum MeshTopologyVariance { kConstantTopology = 0, kHomogeneousTopology = 1, kHeterogeneousTopology = 2 };

class IGeomBaseSchema
{
public:
    IGeomBaseSchema() = default;
    explicit IGeomBaseSchema(const ICompoundProperty& compound);

    // Valid when the compound and its float32 extent-3 array "P" are.
    bool valid() const { return mPositions.valid(); }
    explicit operator bool() const { return valid(); }

    const ICompoundProperty& getCompound() const { return mCompound; }
    const IArrayProperty& getPositionsProperty() const { return mPositions; }
    // The positions' sample count and sampling.
    size_t getNumSamples() const { return mPositions.getNumSamples(); }
    TimeSamplingPtr getTimeSampling() const { return mPositions.getTimeSampling(); }
    ICompoundProperty getArbGeomParams() const { return ICompoundProperty(mCompound, ".arbGeomParams"); }
    ICompoundProperty getUserProperties() const { return ICompoundProperty(mCompound, ".userProperties"); }
    IScalarProperty getSelfBoundsProperty() const { return IScalarProperty(mCompound, ".selfBnds"); }

protected:
    // Constant when none of the points and topology properties change,
    // homogeneous when only points do, heterogeneous otherwise. Properties
    // the compound lacks never change.
    MeshTopologyVariance Variance(std::initializer_list<const char*> points,
                                  std::initializer_list<const char*> topology) const;
    // True when the compound's property name exists and is not constant.
    bool Changes(const char* name) const;

    ICompoundProperty mCompound;
    IArrayProperty mPositions;
};

} // namespace vykabc
