/*
 * Decodes a transform's operation list, fills in the channel values of one sample and multiplies
 * the operations into a matrix. IXformSchema::get builds each XformOp from a code byte, with that
 * type's default channels, then overwrites the channels from one flat run of values. XformSample
 * keeps only the operations, so its matrix, and the translation, scale and rotations taken from
 * it, are worked out anew on each call.
 */
#include "components/alembic/geom/VykAbcXform.h"

#include <Imath/ImathMatrixAlgo.h>

#include <cmath>

namespace vykabc {

namespace vyk_abc_xform_detail {

constexpr double kDegreesToRadians = M_PI / 180.0;

// Channel counts and default values of each operation type.
struct OperationInfo {
    size_t channels;
    double defaults[16];
};

// Indexed by XformOperationType, so the rows must keep the order of that enum. The matrix row
// holds an identity, the scale row ones, and the others zeros.
constexpr OperationInfo kOperations[] = {
    {3, {1, 1, 1}},
    {3, {0, 0, 0}},
    {4, {0, 0, 0, 0}},
    {16, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {1, {0}},
    {1, {0}},
    {1, {0}},
};
constexpr size_t kOperationTypes = sizeof(kOperations) / sizeof(kOperations[0]);

Imath::M44d Rotation(const Imath::V3d& axis, double degrees)
{
    Imath::M44d matrix;
    // The default rotation has a zero axis and a zero angle; the diagonal then becomes cos 0 = 1,
    // so it still yields an identity.
    matrix.setAxisAngle(axis.normalized(), degrees * kDegreesToRadians);
    return matrix;
}

} // namespace vyk_abc_xform_detail

XformOp::XformOp(XformOperationType type, uint8_t hint) : mType(type), mHint(hint)
{
    using namespace vyk_abc_xform_detail;
    // An unknown type borrows the scale row to stay inside the table; getMatrix then matches no
    // case and returns the identity.
    const OperationInfo& info = kOperations[static_cast<size_t>(type) < kOperationTypes ? type : 0];
    mChannels.assign(info.defaults, info.defaults + info.channels);
}

Imath::M44d XformOp::getMatrix() const
{
    using namespace vyk_abc_xform_detail;
    const std::vector<double>& c = mChannels;
    Imath::M44d matrix;
    switch (mType) {
    case kScaleOperation:
        matrix.setScale(Imath::V3d(c[0], c[1], c[2]));
        break;
    case kTranslateOperation:
        matrix.setTranslation(Imath::V3d(c[0], c[1], c[2]));
        break;
    case kRotateOperation:
        matrix = Rotation(Imath::V3d(c[0], c[1], c[2]), c[3]);
        break;
    case kMatrixOperation:
        // Channels run row by row, so 12, 13 and 14 land in the last row, the translation.
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                matrix[r][col] = c[4 * r + col];
        break;
    case kRotateXOperation:
        matrix = Rotation(Imath::V3d(1, 0, 0), c[0]);
        break;
    case kRotateYOperation:
        matrix = Rotation(Imath::V3d(0, 1, 0), c[0]);
        break;
    case kRotateZOperation:
        matrix = Rotation(Imath::V3d(0, 0, 1), c[0]);
        break;
    }
    return matrix;
}

Imath::M44d XformSample::getMatrix() const
{
    Imath::M44d matrix;
    // Each new matrix goes on the left. For translate by 5 then scale by 2 the result is S * T,
    // and a row vector with x = 1 is scaled to 2 first, then moved to 7.
    for (const XformOp& op : mOps)
        matrix = op.getMatrix() * matrix;
    return matrix;
}

Imath::V3d XformSample::getTranslation() const
{
    const Imath::M44d matrix = getMatrix();
    return Imath::V3d(matrix[3][0], matrix[3][1], matrix[3][2]);
}

Imath::V3d XformSample::getScale() const
{
    Imath::V3d scale(1.0, 1.0, 1.0);
    // The false argument stops Imath from throwing when an axis has zero scale.
    Imath::extractScaling(getMatrix(), scale, false);
    return scale;
}

Imath::V3d XformSample::Rotations() const
{
    using namespace vyk_abc_xform_detail;
    Imath::V3d scale, shear, rotation, translation;
    // A matrix that cannot be split, for instance one with a zero scale, reports no rotation
    // instead of throwing.
    if (!Imath::extractSHRT(getMatrix(), scale, shear, rotation, translation, false))
        return Imath::V3d(0.0, 0.0, 0.0);
    // Imath answers in radians: pi / 2 divided by pi / 180 gives 90.
    return rotation / kDegreesToRadians;
}

double XformSample::getXRotation() const
{
    return Rotations().x;
}

double XformSample::getYRotation() const
{
    return Rotations().y;
}

double XformSample::getZRotation() const
{
    return Rotations().z;
}

// ".vals" is opened both as a scalar and as an array; the type checks below drop whichever does
// not fit.
IXformSchema::IXformSchema(const ICompoundProperty& compound)
    : mCompound(compound), mInherits(compound, ".inherits"), mOps(compound, ".ops"), mScalarVals(compound, ".vals"),
      mArrayVals(compound, ".vals")
{
    if (mOps.getDataType().getPod() != VykAbcPod::Uint8)
        mOps = IScalarProperty();
    if (mScalarVals.getDataType().getPod() != VykAbcPod::Float64)
        mScalarVals = IScalarProperty();
    if (mArrayVals.getDataType() != DataType(VykAbcPod::Float64, 1))
        mArrayVals = IArrayProperty();
}

TimeSamplingPtr IXformSchema::getTimeSampling() const
{
    return mInherits.getTimeSampling();
}

bool IXformSchema::isConstant() const
{
    // ".ops" is left out because get reads it at sample 0 whatever the selector says.
    return mScalarVals.isConstant() && mArrayVals.isConstant() && mInherits.isConstant();
}

bool IXformSchema::get(XformSample& out, const ISampleSelector& selector) const
{
    using namespace vyk_abc_xform_detail;
    out.reset();
    if (!valid())
        return false;
    // The selector is resolved once, against ".inherits", and values and inherit flag are then
    // both read at that index.
    const index_t index = selector.getIndex(mInherits.getCoreTimeSampling(), static_cast<index_t>(getNumSamples()));
    const ISampleSelector byIndex(index);
    VykAbcSample ops;
    if (mOps.valid() && !mOps.get(ops, ISampleSelector(index_t(0))))
        return false;
    for (uint64_t i = 0; i < ops.ComponentCount(); ++i) {
        // The high four bits are the type and the low four the hint: 0x32 is a matrix operation
        // with hint 2, and 0x70 is refused because types end at 6.
        const uint8_t code = ops.Values<uint8_t>()[i];
        if ((code >> 4) >= kOperationTypes) {
            out.reset();
            return false;
        }
        out.mOps.emplace_back(static_cast<XformOperationType>(code >> 4), static_cast<uint8_t>(code & 0xF));
    }
    VykAbcSample vals;
    if (mScalarVals.valid())
        mScalarVals.get(vals, byIndex);
    else if (mArrayVals.valid())
        mArrayVals.get(vals, byIndex);
    const double* values = vals.Values<double>();
    // Values are dealt out across the operations in order: for a scale then a translate, values 0
    // to 2 go to the scale and 3 to 5 to the translate. With only five values the translate keeps
    // its default z of 0.
    uint64_t next = 0;
    for (XformOp& op : out.mOps)
        for (size_t c = 0; c < op.getNumChannels() && next < vals.ComponentCount(); ++c)
            op.setChannelValue(c, values[next++]);
    if (mInherits.valid() && getNumSamples() > 0) {
        bool inherits = true;
        if (mInherits.get(inherits, byIndex))
            out.mInherits = inherits;
    }
    return true;
}

XformSample IXformSchema::getValue(const ISampleSelector& selector) const
{
    // The result of get is dropped: on failure the caller receives a reset sample, which has no
    // operations and inherits.
    XformSample sample;
    get(sample, selector);
    return sample;
}

} // namespace vykabc
