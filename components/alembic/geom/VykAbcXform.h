// Transforms: a list of operations (scale, translate, rotations, matrix)
// whose channel values change per sample, and the local matrix they make
// (row vectors: a point passes through the last operation first).
#pragma once

#include "components/alembic/abc/VykAbcProperties.h"
#include "components/alembic/geom/VykAbcSchemaObject.h"

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <cstdint>
#include <vector>

namespace vykabc {

enum XformOperationType {
    kScaleOperation = 0,
    kTranslateOperation = 1,
    kRotateOperation = 2,
    kMatrixOperation = 3,
    kRotateXOperation = 4,
    kRotateYOperation = 5,
    kRotateZOperation = 6,
};

class XformOp
{
public:
    XformOp(XformOperationType type, uint8_t hint);

    XformOperationType getType() const { return mType; }
    uint8_t getHint() const { return mHint; }
    size_t getNumChannels() const { return mChannels.size(); }
    double getChannelValue(size_t index) const { return index < mChannels.size() ? mChannels[index] : 0.0; }
    void setChannelValue(size_t index, double value)
    {
        if (index < mChannels.size())
            mChannels[index] = value;
    }
    // The operation's own matrix.
    Imath::M44d getMatrix() const;

private:
    XformOperationType mType;
    uint8_t mHint;
    std::vector<double> mChannels;
};

class XformSample
{
public:
    size_t getNumOps() const { return mOps.size(); }
    const XformOp& operator[](size_t index) const { return mOps[index]; }
    bool getInheritsXforms() const { return mInherits; }
    // The product of the operations' matrices (identity when there is none).
    Imath::M44d getMatrix() const;
    // The matrix split into translation, scale and X, Y, Z rotations (degrees).
    Imath::V3d getTranslation() const;
    Imath::V3d getScale() const;
    double getXRotation() const;
    double getYRotation() const;
    double getZRotation() const;
    void reset() { *this = XformSample(); }

private:
    friend class IXformSchema;
    Imath::V3d Rotations() const;

    std::vector<XformOp> mOps;
    bool mInherits = true;
};

class IXformSchema
{
public:
    static constexpr const char* kTitle = "AbcGeom_Xform_v3";
    static constexpr const char* kCompound = ".xform";

    IXformSchema() = default;
    explicit IXformSchema(const ICompoundProperty& compound);

    bool valid() const { return mCompound.valid(); }
    explicit operator bool() const { return valid(); }
    // ".inherits"'s sample count and sampling (0 and sampling 0 without it).
    size_t getNumSamples() const { return mInherits.getNumSamples(); }
    TimeSamplingPtr getTimeSampling() const;
    // Constant when ".vals" and ".inherits" (when present) are.
    bool isConstant() const;
    ICompoundProperty getArbGeomParams() const { return ICompoundProperty(mCompound, ".arbGeomParams"); }
    ICompoundProperty getUserProperties() const { return ICompoundProperty(mCompound, ".userProperties"); }

    // The operations of ".ops" with the selected sample's channel values
    // (missing values take each operation's defaults). False, with out
    // reset, when the schema is not valid, an operation type is unknown or a
    // sample cannot be read.
    bool get(XformSample& out, const ISampleSelector& selector = ISampleSelector()) const;
    XformSample getValue(const ISampleSelector& selector = ISampleSelector()) const;

private:
    ICompoundProperty mCompound;
    IBoolProperty mInherits;
    IScalarProperty mOps;
    IScalarProperty mScalarVals;
    IArrayProperty mArrayVals;
};

using IXform = ISchemaObject<IXformSchema>;

} // namespace vykabc
