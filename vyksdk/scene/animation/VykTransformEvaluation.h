// The arithmetic of the node transform lives on its records (VykRotationOrder,
// VykRotationSpace, VykLimits, VykTransform in VykNodeTransform.h); this header
// adds the free angle and matrix helpers beside them.
//
// Conventions: points are row vectors transformed as p * M, the translation
// is in row 3, A * B applies B first; angles are in degrees.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

// A matrix with only the scaling on its diagonal.
VykAffineMatrix VykScalingMatrix(const VykVector4& scaling);
// Inverse of the 3x3 part by cofactors, translation cleared; a singular
// matrix gives the identity, as VykAffineMatrix::Inverse does.
void VykInvert3x3(VykAffineMatrix& out, const VykAffineMatrix& matrix);

// fmod(fmod(x, 360) + 360, 360), in [0, 360).
double VykNormalizeAngle(double x);
// angle + 360 k, the turn of the angle closest to the reference.
double VykClosestAngle(double angle, double reference);
// ClosestEuler for the XYZ order: of the two Euler XYZ triples of the new
// rotation, the one closest to the previous triple (gimbal case included);
// true when the alternative solution was taken.
bool VykClosestEulerXYZ(VykVector4& out, const VykVector4& newEuler, const VykVector4& previous);
