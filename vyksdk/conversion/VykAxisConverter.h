// The conversion between two axis systems as a value: the conversion matrix C
// (a signed permutation, p * C takes a source point to the target system), a
// compact description of it, and the conversions of vectors, rotations,
// rotation orders and boxes that the scene conversions apply.
#pragma once

#include "vyksdk/conversion/VykAxisSystem.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>

// Where each source component j of a converted triple ends (targetIndex[j])
// and whether it arrives negated.
struct VykAxisMap {
    int32_t targetIndex[3] = {0, 1, 2};
    bool negated[3] = {false, false, false};
};

class VykAxisConverter
{
public:
    // Flag bits: bits 2i..2i+1 the column of row i's nonzero entry, 0x40 << i
    // that entry negative, 0x200 source and target of different handedness.
    static constexpr int32_t kHandednessChange = 0x200;

    // A system whose axes are not a permutation of X, Y and Z, or whose signs
    // are not +1 or -1, counts as the default system (predefined 3).
    VykAxisConverter(const VykAxisSystem& source, const VykAxisSystem& target);

    const VykMatrix& GetMatrix() const { return mMatrix; }
    int32_t GetFlags() const { return mFlags; }
    bool ChangesHandedness() const { return (mFlags & kHandednessChange) != 0; }
    // The column of row i's nonzero entry and its sign.
    int32_t GetColumn(int row) const { return (mFlags >> (2 * row)) & 3; }
    double GetSign(int row) const { return (mFlags & (0x40 << row)) != 0 ? -1.0 : 1.0; }

    // out[c_i] = v[i], no sign applied; w copied.
    VykVector4 PermuteVector(const VykVector4& v) const;
    // t * C.
    VykVector4 ConvertTranslation(const VykVector4& t) const;
    // Euler XYZ angles (degrees) of the rotation C^T . R(e) . C.
    VykVector4 ConvertRotation(const VykVector4& euler) const;
    // The scaling of C^T . D(s) . C: the components permuted, their signs as
    // the scaling extraction gives them.
    VykVector4 ConvertScaling(const VykVector4& scaling) const;
    // The angles in order `to` of C^T . M . C, M the rotation of e in order `from`.
    VykVector4 ConvertEulerWithOrders(const VykVector4& euler, int fromOrder, int toOrder) const;
    // Euler XYZ angles of C^T . R(e), times X on the right when the
    // handedness changes (attribute rotations keep their own frame).
    VykVector4 ConvertAttributeRotation(const VykVector4& euler, const VykMatrix& x) const;

    // The rotation order whose first two axes are the converted first two
    // axes of order; the spheric order (6) stays.
    int32_t MapRotationOrder(int32_t order) const;
    // Both corners converted by the signed permutation; per axis the smaller
    // value ends in min.
    void ConvertBox(double min[3], double max[3]) const;

    void BuildAxisMap(VykAxisMap& out) const;
    // From the probe (1, 2, 3) degrees converted between the two orders.
    void BuildAxisMapFromEuler(int fromOrder, int toOrder, VykAxisMap& out) const;
    // The classification of a converted probe (1, 2, 3): component k whose
    // magnitude is within 0.49 of j + 1 receives source component j.
    static void ClassifyProbe(const VykVector4& probe, VykAxisMap& out);

private:
    VykMatrix mMatrix;
    int32_t mFlags = 0;
};
