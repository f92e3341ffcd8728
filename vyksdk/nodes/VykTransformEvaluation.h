// The arithmetic of the node transform: Euler angles in the seven rotation
// orders and back, the rotation space (pre-rotation, order, post-rotation),
// the limit clamp, the pivot and offset terms of the local translation, the
// three inherit types of scaling and the composition of the global matrix.
//
// Conventions: points are row vectors transformed as p * M, the translation
// is in row 3, A * B applies B first; angles are in degrees.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/nodes/VykNodeTransform.h"

class VykTransformEvaluation
{
public:
    // ---- Rotation orders (0 to 5 Euler, 6 spheric)
    // Rotation of the Euler triple in the order, written into the matrix (its
    // 3x3 part for orders 0 and 6; orders 1 to 5 reset it to identity first).
    static void ToMatrix(int order, VykAffineMatrix& out, const VykVector4& euler);
    // Euler triple of the matrix's rotation in the order.
    static void ToEuler(int order, VykVector4& out, const VykAffineMatrix& matrix);
    // Of the equivalent Euler triples of the new rotation, the one closest to
    // the previous one; true when the alternative solution was taken. Order
    // 6 copies the new triple and returns false.
    static bool ClosestEuler(int order, VykVector4& out, const VykVector4& newEuler, const VykVector4& previous);
    // The same for one axis row (a0, a1, a2); false and nothing written for null.
    static bool ClosestEulerForAxes(VykVector4& out, const VykVector4& newEuler, const VykVector4& previous,
                                    const int* axes);
    // The axis row of an Euler order 0 to 5; null otherwise.
    static const int* GetAxisRow(int order);

    // ---- Rotation space: Pre * R_order(v) * inverse(Post) and back
    static void ComputeRotationSpaceMatrix(const VykRotationSpace& space, VykAffineMatrix& out,
                                           const VykVector4& euler);
    static void ComputeRotationSpaceEuler(const VykRotationSpace& space, VykVector4& out,
                                          const VykAffineMatrix& matrix);

    // ---- Transform record
    // The rotation-space form while the rotation limits are active (and the
    // limit-only flag is clear or force is set); plain XYZ otherwise.
    static void ComputeRotationMatrix(const VykTransform& transform, VykAffineMatrix& out, const VykVector4& euler,
                                      bool force);
    static void ComputeRotationEuler(const VykTransform& transform, VykVector4& out, const VykAffineMatrix& matrix,
                                     bool force);
    // The pivot and offset contribution to the local translation.
    static void ComputePivotContribution(const VykTransform& transform, VykVector4& out,
                                         const VykAffineMatrix& rotation, const VykAffineMatrix& scaling);
    // translation + contribution, and translation - contribution.
    static void ComputeLocalTranslation(const VykTransform& transform, VykVector4& out,
                                        const VykVector4& translation, const VykAffineMatrix& rotation,
                                        const VykAffineMatrix& scaling);
    static void ComputeTranslationInverse(const VykTransform& transform, VykVector4& out,
                                          const VykVector4& translation, const VykAffineMatrix& rotation,
                                          const VykAffineMatrix& scaling);
    // Global scale and shear by the inherit type; out untouched for other types.
    static void ComputeGlobalScaling(const VykTransform& transform, VykAffineMatrix& out,
                                     const VykAffineMatrix& parentScaleShear, const VykAffineMatrix& localScaling,
                                     const VykAffineMatrix& localRotation, const VykVector4& parentLocalScaling);
    // Translation(t) * rotation * scaleShear; out untouched for other inherit types.
    static void ComposeMatrix(const VykTransform& transform, VykAffineMatrix& out, const VykVector4& translation,
                              const VykAffineMatrix& rotation, const VykAffineMatrix& scaleShear);

    // ---- Limits: x, y, z clamped axis by axis to the enabled minimum, then
    // maximum (the maximum wins); the active bit is not consulted. w is kept.
    static VykVector4 ApplyLimits(const VykLimits& limits, const VykVector4& value);

    // ---- Helpers
    // XYZ Euler rotation written into the 3x3 part of the matrix.
    static void SetRotationXYZ(VykAffineMatrix& out, const VykVector4& euler);
    // A matrix with only the scaling on its diagonal.
    static VykAffineMatrix ScalingMatrix(const VykVector4& scaling);
    // Inverse of the 3x3 part by cofactors (translation cleared); a singular
    // matrix gives non-finite values.
    static VykAffineMatrix Invert3x3(const VykAffineMatrix& matrix);
};

// fmod(fmod(x, 360) + 360, 360), in [0, 360).
double VykNormalizeAngle(double x);
// angle + 360 k, the turn of the angle closest to the reference.
double VykClosestAngle(double angle, double reference);
// ClosestEuler for the XYZ order: of the two Euler XYZ triples of the new
// rotation, the one closest to the previous triple (gimbal case included);
// true when the alternative solution was taken.
bool VykClosestEulerXYZ(VykVector4& out, const VykVector4& newEuler, const VykVector4& previous);
