// Constant vectors and identity matrices of the transform and scene code.
// The identities are function-local statics, so that nothing depends on the
// order of static initialisation.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/foundation/VykVector4.h"

inline constexpr VykVector4 kVykVectorOne{1.0, 1.0, 1.0, 1.0};
inline constexpr VykVector4 kVykVectorPoint{0.0, 0.0, 0.0, 1.0};
inline constexpr VykVector4 kVykVectorZero{0.0, 0.0, 0.0, 0.0};

inline const VykMatrix& VykMatrixIdentity()
{
    static const VykMatrix identity;
    return identity;
}
inline const VykAffineMatrix& VykAffineMatrixIdentity()
{
    static const VykAffineMatrix identity;
    return identity;
}
