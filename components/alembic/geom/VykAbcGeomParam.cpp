/*
 * Opens a geometry parameter in its plain or indexed form and reads its samples as typed values.
 * The constructor decides the form once, by which of the two array properties it sets, and
 * isIndexed follows from that. getIndexed and getExpanded both start from ReadValues, which loads
 * the values and checks the indices, and then shape the result. Only these two mark a sample
 * valid, as their last step.
 */
#include "components/alembic/geom/VykAbcGeomParam.h"

#include <cstring>

namespace vykabc {

GeometryScope GetGeometryScope(const VykAbcMetadata& metadata)
{
    const std::string& scope = metadata.Get("geoScope");
    if (scope.empty() || scope == "con")
        return kConstantScope;
    if (scope == "uni")
        return kUniformScope;
    if (scope == "var")
        return kVaryingScope;
    if (scope == "vtx")
        return kVertexScope;
    if (scope == "fvr")
        return kFacevaryingScope;
    return kUnknownScope;
}

template <typename T, VykAbcPod kPod, uint8_t kExtent>
ITypedGeomParam<T, kPod, kExtent>::ITypedGeomParam(const ICompoundProperty& parent, const std::string& name)
    : mName(name)
{
    // ReadValues copies raw sample bytes into a vector of T, so T must have no padding or extra
    // members.
    static_assert(sizeof(T) == kExtent * 4, "a value is its components");
    const DataType type(kPod, kExtent);
    const VykAbcPropertyHeader* header = parent.getPropertyHeader(name);
    if (!header)
        return;
    if (header->IsArray()) {
        IArrayProperty values(parent, name);
        // A property of another type is not kept, which leaves the parameter invalid.
        if (values.getDataType() == type)
            mValues = values;
        return;
    }
    if (!header->IsCompound())
        return;
    ICompoundProperty compound(parent, name);
    IArrayProperty values(compound, ".vals");
    IArrayProperty indices(compound, ".indices");
    // Both arrays must fit before either is kept. Keeping the values alone would make a compound
    // with bad indices pass for a plain parameter.
    if (values.getDataType() == type && indices.getDataType() == DataType(VykAbcPod::Uint32, 1)) {
        mValues = values;
        mIndices = indices;
    }
}

template <typename T, VykAbcPod kPod, uint8_t kExtent>
bool ITypedGeomParam<T, kPod, kExtent>::ReadValues(Sample& out, const ISampleSelector& selector) const
{
    out.reset();
    VykAbcSample values;
    if (!mValues.get(values, selector))
        return false;
    out.mVals.resize(static_cast<size_t>(values.elementCount));
    // The type check in the constructor guarantees that one stored element has the size of one T.
    // An empty vector is skipped because its data pointer may be null.
    if (!out.mVals.empty())
        std::memcpy(static_cast<void*>(out.mVals.data()), values.storage.data(), out.mVals.size() * sizeof(T));
    out.mScope = getScope();
    out.mIndexed = isIndexed();
    if (!isIndexed())
        return true;
    VykAbcSample indices;
    // The same selector is used for both properties, so values and indices are picked by the same
    // request.
    if (!mIndices.get(indices, selector)) {
        out.reset();
        return false;
    }
    out.mIndices.resize(static_cast<size_t>(indices.elementCount));
    const uint32_t* stored = indices.Values<uint32_t>();
    for (size_t i = 0; i < out.mIndices.size(); ++i) {
        // With 4 values the highest allowed index is 3. getExpanded relies on this check when it
        // looks values up without testing again.
        if (stored[i] >= out.mVals.size()) {
            out.reset();
            return false;
        }
        out.mIndices[i] = stored[i];
    }
    return true;
}

template <typename T, VykAbcPod kPod, uint8_t kExtent>
bool ITypedGeomParam<T, kPod, kExtent>::getIndexed(Sample& out, const ISampleSelector& selector) const
{
    if (!ReadValues(out, selector))
        return false;
    // A plain parameter gets one index per value, so 3 values give 0, 1, 2 and callers can treat
    // both forms alike. The sample's isIndexed still reports false.
    if (!isIndexed()) {
        out.mIndices.resize(out.mVals.size());
        for (size_t i = 0; i < out.mIndices.size(); ++i)
            out.mIndices[i] = static_cast<uint32_t>(i);
    }
    out.mValid = true;
    return true;
}

template <typename T, VykAbcPod kPod, uint8_t kExtent>
bool ITypedGeomParam<T, kPod, kExtent>::getExpanded(Sample& out, const ISampleSelector& selector) const
{
    if (!ReadValues(out, selector))
        return false;
    if (!out.mIndices.empty()) {
        // A separate vector is needed because a value may be used several times: values a, b with
        // indices 0, 1, 1 become a, b, b.
        std::vector<T> expanded(out.mIndices.size());
        for (size_t i = 0; i < expanded.size(); ++i)
            expanded[i] = out.mVals[out.mIndices[i]];
        out.mVals = std::move(expanded);
        out.mIndices.clear();
    }
    // The values now stand on their own, so the sample no longer reports itself as indexed, even
    // if the parameter is.
    out.mIndexed = false;
    out.mValid = true;
    return true;
}

// The member templates are defined in this source file, so other files can link only against the
// types instantiated here. A new parameter type needs its own line.
template class ITypedGeomParam<float, VykAbcPod::Float32, 1>;
template class ITypedGeomParam<Imath::V2f, VykAbcPod::Float32, 2>;
template class ITypedGeomParam<Imath::V3f, VykAbcPod::Float32, 3>;

} // namespace vykabc
