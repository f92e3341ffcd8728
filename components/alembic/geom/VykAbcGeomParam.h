// Geometry parameters (normals, texture coordinates and the like): stored
// plain (an array of values) or indexed (a compound of ".vals" and
// ".indices"), with a scope saying what the values are attached to. Reads
// give the values with their indices, or the values expanded through the
// indices, each index checked against the value count.
#pragma once

#include "components/alembic/abc/VykAbcProperties.h"

#include <Imath/ImathVec.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vykabc {

enum GeometryScope {
    kConstantScope = 0,
    kUniformScope = 1,
    kVaryingScope = 2,
    kVertexScope = 3,
    kFacevaryingScope = 4,
    kUnknownScope = 127
};

// The scope a "geoScope" value names ("con" or empty constant, "uni", "var",
// "vtx", "fvr"; anything else unknown).
GeometryScope GetGeometryScope(const VykAbcMetadata& metadata);

template <typename T, VykAbcPod kPod, uint8_t kExtent>
class ITypedGeomParam
{
public:
    using value_type = T;

    class Sample
    {
    public:
        const std::vector<T>& getVals() const { return mVals; }
        const std::vector<uint32_t>& getIndices() const { return mIndices; }
        GeometryScope getScope() const { return mScope; }
        bool isIndexed() const { return mIndexed; }
        bool valid() const { return mValid; }
        void reset() { *this = Sample(); }

    private:
        friend class ITypedGeomParam;
        std::vector<T> mVals;
        std::vector<uint32_t> mIndices;
        GeometryScope mScope = kUnknownScope;
        bool mIndexed = false;
        bool mValid = false;
    };

    ITypedGeomParam() = default;
    // The parameter named name in parent, in either form; not valid when it
    // is missing or its values are not an array of T.
    ITypedGeomParam(const ICompoundProperty& parent, const std::string& name);

    bool valid() const { return mValues.valid(); }
    explicit operator bool() const { return valid(); }
    const std::string& getName() const { return mName; }
    bool isIndexed() const { return mIndices.valid(); }
    GeometryScope getScope() const { return GetGeometryScope(mValues.getMetaData()); }
    const VykAbcMetadata& getMetaData() const { return mValues.getMetaData(); }
    size_t getNumSamples() const { return mValues.getNumSamples(); }
    bool isConstant() const { return mValues.isConstant() && (!isIndexed() || mIndices.isConstant()); }
    TimeSamplingPtr getTimeSampling() const { return mValues.getTimeSampling(); }
    const IArrayProperty& getValueProperty() const { return mValues; }
    const IArrayProperty& getIndexProperty() const { return mIndices; }

    // Values and indices (0 … n-1 for a plain parameter). False, with out
    // reset, when a sample cannot be read or an index is past the values.
    bool getIndexed(Sample& out, const ISampleSelector& selector = ISampleSelector()) const;
    // One value per index (the values as stored when there are no indices).
    bool getExpanded(Sample& out, const ISampleSelector& selector = ISampleSelector()) const;

private:
    bool ReadValues(Sample& out, const ISampleSelector& selector) const;

    std::string mName;
    IArrayProperty mValues;
    IArrayProperty mIndices;
};

using IFloatGeomParam = ITypedGeomParam<float, VykAbcPod::Float32, 1>;
using IV2fGeomParam = ITypedGeomParam<Imath::V2f, VykAbcPod::Float32, 2>;
using IV3fGeomParam = ITypedGeomParam<Imath::V3f, VykAbcPod::Float32, 3>;
using IN3fGeomParam = IV3fGeomParam;

} // namespace vykabc
