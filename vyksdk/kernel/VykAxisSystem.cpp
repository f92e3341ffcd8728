/*
 * Describes an axis system as three signed axes (coord, up and front) and converts between that
 * form, predefined numbers, axis codes, matrices and three-letter names. The matrix from
 * GetAxisMatrix holds one axis per row, and ComputeConversionMatrix combines two of them to go
 * from one system to another. Handedness is not stored: GetHandedness derives it from the signs
 * and axes, so a change to one sign alone changes the result.
 */
#include "vyksdk/kernel/VykAxisSystem.h"

#include <cstring>

namespace vyk_axis_system_detail {

// Built as (up code, front code, left-handed); equal rows are distinct entries.
constexpr VykAxisSystem kPredefined[kVykPredefinedAxisSystemCount] = {
    VykAxisSystem(3, -2, 0), VykAxisSystem(2, 2, 0), VykAxisSystem(3, -2, 0), VykAxisSystem(2, 2, 0),
    VykAxisSystem(2, 2, 0),  VykAxisSystem(2, 2, 1), VykAxisSystem(2, 2, 1),
};

// 1, 2, 3 for x, y, z; -1, -2, -3 for X, Y, Z; 0 for anything else.
int32_t LetterCode(char letter)
{
    switch (letter) {
    case 'x': return 1;
    case 'y': return 2;
    case 'z': return 3;
    case 'X': return -1;
    case 'Y': return -2;
    case 'Z': return -3;
    default: return 0;
    }
}

int32_t Magnitude(int32_t value)
{
    return value < 0 ? -value : value;
}

int32_t SignOf(int32_t value)
{
    return value < 0 ? -1 : 1;
}

} // namespace vyk_axis_system_detail

VykAxisSystem::VykAxisSystem(VykPredefinedAxisSystem number) : VykAxisSystem(GetPredefined(number))
{
}

const VykAxisSystem& VykAxisSystem::GetPredefined(VykPredefinedAxisSystem number)
{
    // The unsigned cast turns a negative number into a large one, so a single comparison sends
    // both kinds of bad number to the default entry.
    const uint32_t index = static_cast<uint32_t>(number);
    if (index >= static_cast<uint32_t>(kVykPredefinedAxisSystemCount))
        return vyk_axis_system_detail::kPredefined[kVykDefaultAxisSystem];
    return vyk_axis_system_detail::kPredefined[index];
}

int32_t VykAxisSystem::GetUpAxisCode(int32_t& sign) const
{
    sign = mUpSign;
    if (mUpAxis == eX)
        return 1;
    if (mUpAxis == eZ)
        return 3;
    return 2;
}

// The code tells which of the two axes left over by the up axis is the front, counted in x, y, z
// order. With up Z, X gives 1 and Y gives 2; with up X, Y gives 1 and Z gives 2.
int32_t VykAxisSystem::GetFrontAxisCode(int32_t& sign) const
{
    sign = mFrontSign;
    if (mFrontAxis == eX)
        return 1;
    if (mFrontAxis != eY)
        return 2;
    return mUpAxis == eX ? 1 : 2;
}

int32_t VykAxisSystem::GetHandedness() const
{
    const int32_t p = mCoordSign * mFrontSign * mUpSign * OrientationSign(mUpAxis, mFrontAxis);
    return p == 1 ? eRightHanded : eLeftHanded;
}

void VykAxisSystem::GetAxisMatrix(VykAffineMatrix& out) const
{
    out.SetIdentity();
    // Clears the diagonal of the identity, since an axis may belong in another column: up axis 2
    // with sign 1 makes row 1 read 0, 0, 1.
    for (int i = 0; i < 3; ++i)
        out[i][i] = 0.0;
    // Axes outside 0..2 are not checked by the setters; leave such a row empty
    // rather than write outside the matrix.
    if (mCoordAxis >= 0 && mCoordAxis < 3)
        out[0][mCoordAxis] = mCoordSign;
    if (mUpAxis >= 0 && mUpAxis < 3)
        out[1][mUpAxis] = mUpSign;
    if (mFrontAxis >= 0 && mFrontAxis < 3)
        out[2][mFrontAxis] = mFrontSign;
}

// With equal systems and three distinct valid axes the product is the identity.
void VykAxisSystem::ComputeConversionMatrix(const VykAxisSystem& source, VykMatrix& out) const
{
    VykAffineMatrix sourceMatrix;
    VykAffineMatrix targetMatrix;
    source.GetAxisMatrix(sourceMatrix);
    GetAxisMatrix(targetMatrix);
    // p * S(source)^-1 first, then * S(this); A * B applies B first.
    out = VykMatrix(targetMatrix * sourceMatrix.Inverse());
}

// Letters name the coord, up and front axes in that order, with capitals for negative directions.
// Each axis must appear once; on failure out is left untouched.
bool VykAxisSystem::FromAxisLetters(const char* text, VykAxisSystem& out)
{
    namespace detail = vyk_axis_system_detail;
    if (!text || std::strlen(text) != 3)
        return false;
    const int32_t c0 = detail::LetterCode(text[0]);
    int32_t c2 = detail::LetterCode(text[2]);
    const int32_t c1 = detail::LetterCode(text[1]);
    if (c0 == 0 || c1 == 0 || c2 == 0)
        return false;
    const int32_t coordAxis = detail::Magnitude(c0) - 1;
    const int32_t upAxis = detail::Magnitude(c1) - 1;
    const int32_t frontAxis = detail::Magnitude(c2) - 1;
    if (coordAxis == upAxis || coordAxis == frontAxis || upAxis == frontAxis)
        return false;

    // t = (K x F) . U for the three signed unit vectors the letters name.
    double k[3] = {0.0, 0.0, 0.0};
    double u[3] = {0.0, 0.0, 0.0};
    double f[3] = {0.0, 0.0, 0.0};
    k[coordAxis] = detail::SignOf(c0);
    u[upAxis] = detail::SignOf(c1);
    f[frontAxis] = detail::SignOf(c2);
    const double cross[3] = {k[1] * f[2] - k[2] * f[1], k[2] * f[0] - k[0] * f[2], k[0] * f[1] - k[1] * f[0]};
    // The axes are distinct unit vectors, so t is exactly 1 or -1. For xzy, K x F is +z and U is
    // +z, giving 1; for xyz, K x F is -y and U is +y, giving -1.
    const double t = cross[0] * u[0] + cross[1] * u[1] + cross[2] * u[2];

    // Flips the stored front sign only; t keeps the value from the letters as given. For xzy, t
    // and c0 are both positive, so c2 goes from 2 to -2; for xyz it stays 3.
    if ((t > 0.0) == (c0 > 0))
        c2 = -c2;
    const int32_t upSign = detail::SignOf(c1);
    const int32_t frontSign = detail::SignOf(c2);
    int32_t coordSign = upSign * frontSign * OrientationSign(upAxis, frontAxis);
    // Must follow the product above, which already uses the flipped front sign. Negating here
    // makes the coord sign carry the handedness found in t.
    if (t <= 0.0)
        coordSign = -coordSign;

    out.mUpAxis = upAxis;
    out.mUpSign = upSign;
    out.mFrontAxis = frontAxis;
    out.mFrontSign = frontSign;
    out.mCoordAxis = coordAxis;
    out.mCoordSign = coordSign;
    return true;
}
