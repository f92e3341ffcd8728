// "FCurve Matrix Converter": re-expresses a node's local translation, rotation
// and scaling, static values and curves alike, from one transform context to
// another. At each sample the local matrix is composed from the values and the
// source set of pivot matrices, then decomposed through the destination set
// and rotation order, and keyed. Curves always come in the order translation
// X, Y, Z, rotation X, Y, Z, scaling X, Y, Z.
#pragma once

#include "vyksdk/scene/animation/filters/VykAnimCurveFilter.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

// Thirteen matrix slots of a transform context, each remembering whether it
// holds the identity. Slots: 0 first factor, 1 and 2 around the translation,
// 3 pre-rotation, 4 post-rotation, 5 and 6 around the scaling, 7 last factor,
// 8 scaling-offset shift, 9 and 10 the pre- and post-rotation seen by slot 8
// alone, 11 rotation-pivot shift, 12 scaling-pivot shift.
class VykPivotMatrixSet
{
public:
    static constexpr int kSlotCount = 13;

    // Copies the matrix; its identity flag compares with a 1e-6 tolerance.
    // Slots outside 0 to 12 are ignored.
    void Set(int slot, const VykAffineMatrix& matrix);
    const VykAffineMatrix& Get(int slot) const { return mMatrices[slot]; }
    bool IsIdentity(int slot) const { return mIdentity[slot]; }
    // True until a slot is given a non-identity matrix, then until ResetFlags.
    bool IsAllIdentity() const { return mAllIdentity; }
    // Every flag back to true; the matrices stay.
    void ResetFlags();

private:
    VykAffineMatrix mMatrices[kSlotCount];
    bool mIdentity[kSlotCount] = {true, true, true, true, true, true, true, true, true, true, true, true, true};
    bool mAllIdentity = true;
};

class VykAnimCurveFilterMatrixConverter : public VykAnimCurveFilter
{
public:
    using VykAnimCurveFilter::Apply;
    using VykAnimCurveFilter::NeedApply;

    // Static values handed in and converted: translation, rotation, scaling.
    struct TransformValues {
        VykVector4 translation;
        VykVector4 rotation;
        VykVector4 scaling = VykVector4(1.0, 1.0, 1.0, 0.0);
    };

    VykAnimCurveFilterMatrixConverter();

    const char* GetName() const override { return "FCurve Matrix Converter"; }
    bool NeedApply(VykAnimCurve*, VykStatus*) override { return false; }
    bool NeedApply(VykObject*, VykAnimStack*, VykStatus*) override { return false; }
    bool NeedApply(VykAnimStack*, VykStatus*) override { return false; }
    // True when the translation, rotation and scaling nodes are all given.
    virtual bool NeedApply(VykAnimCurveNode** nodes, VykStatus* status);
    bool Apply(VykAnimCurve*, VykStatus*) override { return false; }
    bool Apply(VykObject*, VykAnimStack*, VykStatus*) override { return false; }
    bool Apply(VykAnimStack*, VykStatus*) override { return false; }
    // The nine curves from static values (0,0,0), (0,0,0), (1,1,1);
    // "9 curves required" for another count.
    bool Apply(VykAnimCurve** curves, int count, VykStatus* status) override;
    // The nine curves from the record's static values, which receive the converted ones.
    virtual bool Apply(VykAnimCurve** curves, TransformValues& values, VykStatus* status);
    // The translation, rotation and scaling curve nodes: their first curves
    // (created for a channel without one) and channel values are converted;
    // then the rotation is unrolled and resampled and the nine curves reduced
    // as the switches ask. Keyless first curves are removed in the end.
    virtual bool Apply(VykAnimCurveNode** nodes, VykStatus* status);
    // The switches back to their defaults, both sets' flags to identity, the
    // whole-curve span; the period, orders, limits and matrices stay.
    void Reset() override;

    // Converts the nine curves in place and the static values t, r, s.
    // Fails on a period below one tick ("Bad period"), an interval that is
    // inverted or open on one side, or more than KFCurve::kMaxSampleCount
    // samples; the curves are then unchanged.
    bool Convert(VykAnimCurve** curves, VykVector4& t, VykVector4& r, VykVector4& s, VykStatus* status);
    // The sampling span over the curves' keys inside the filter span, the
    // start aligned on the period when asked; false with the message when invalid.
    bool GetInterval(VykAnimCurve** curves, VykTime& from, VykTime& to, VykStatus* status) const;

    void SetSourceMatrix(int slot, const VykAffineMatrix& matrix) { mSource.Set(slot, matrix); }
    void SetDestinationMatrix(int slot, const VykAffineMatrix& matrix) { mDestination.Set(slot, matrix); }
    // False (out untouched) for a slot outside 0 to 12.
    bool GetSourceMatrix(int slot, VykAffineMatrix& out) const;
    bool GetDestinationMatrix(int slot, VykAffineMatrix& out) const;
    const VykPivotMatrixSet& GetSourceSet() const { return mSource; }
    const VykPivotMatrixSet& GetDestinationSet() const { return mDestination; }

    VykTime GetPeriod() const { return mPeriod; }
    void SetPeriod(VykTime period) { mPeriod = period; }
    bool GetAlignStartToPeriod() const { return mAlignStartToPeriod; }
    void SetAlignStartToPeriod(bool on) { mAlignStartToPeriod = on; }
    bool GetResampleRotation() const { return mResampleRotation; }
    void SetResampleRotation(bool on) { mResampleRotation = on; }
    bool GetApplyConstantKeyReducer() const { return mApplyConstantKeyReducer; }
    void SetApplyConstantKeyReducer(bool on) { mApplyConstantKeyReducer = on; }
    bool GetSampleAtStop() const { return mSampleAtStop; }
    void SetSampleAtStop(bool on) { mSampleAtStop = on; }
    bool GetTranslationAffected() const { return mTranslationAffected; }
    void SetTranslationAffected(bool on) { mTranslationAffected = on; }
    bool GetForceConversion() const { return mForceConversion; }
    void SetForceConversion(bool on) { mForceConversion = on; }
    // Orders outside 0 to 5 store 0.
    void SetSourceRotationOrder(int order) { mSourceOrder.Set(order); }
    void SetDestinationRotationOrder(int order) { mDestinationOrder.Set(order); }
    int GetSourceRotationOrder() const { return mSourceOrder.Get(); }
    int GetDestinationRotationOrder() const { return mDestinationOrder.Get(); }
    void SetTranslationLimits(const VykLimits& limits) { mTranslationLimits = limits; }
    void SetRotationLimits(const VykLimits& limits) { mRotationLimits = limits; }
    void SetScalingLimits(const VykLimits& limits) { mScalingLimits = limits; }
    // Rotation limits clamped as the node's evaluation clamps them (the
    // transform's ApplyRotationLimits) in place of the per-axis clamp of
    // SetRotationLimits while the transform's limits are active. The
    // transform must outlive the conversion; null restores the plain clamp.
    void SetRotationLimitTransform(const VykTransform* transform, bool limitSpaceOnly)
    {
        mRotationLimitTransform = transform;
        mRotationLimitSpaceOnly = limitSpaceOnly;
    }
    // The rotation node with quaternion interpolation remembered by the node-set Apply.
    VykAnimCurveNode* GetQuaternionRotationNode() const { return mQuaternionRotationNode; }

    // The product of the set's factors around the translation, rotation and
    // scaling matrices; using the slot 8, 11 or 12 shifts turns translation
    // affected on.
    VykAffineMatrix Compose(const VykPivotMatrixSet& set, const VykAffineMatrix& mt, const VykAffineMatrix& mr,
                            const VykAffineMatrix& ms);
    // The same; affected tells whether a shift was used.
    static VykAffineMatrix ComposeMatrix(const VykPivotMatrixSet& set, const VykAffineMatrix& mt,
                                         const VykAffineMatrix& mr, const VykAffineMatrix& ms, bool& affected);
    // The translation, rotation (XYZ degrees) and scaling that Compose turns
    // into m through the set, when the factors between the rotation and the
    // scaling keep angles (rotations and shifts).
    static void Decompose(const VykAffineMatrix& m, const VykPivotMatrixSet& set, VykVector4& t, VykVector4& r,
                          VykVector4& s);
    // One set of values from the source context into the destination one;
    // Euler triples in the converter's source and destination orders.
    void ChangeContext(VykVector4& t, VykVector4& r, VykVector4& s);

private:
    VykPivotMatrixSet mSource;
    VykPivotMatrixSet mDestination;
    VykTime mPeriod = VykTime(0);
    bool mAlignStartToPeriod = true;
    bool mResampleRotation = true;
    bool mApplyConstantKeyReducer = true;
    VykRotationOrder mSourceOrder;
    VykRotationOrder mDestinationOrder;
    bool mSampleAtStop = true;
    bool mTranslationAffected = true;
    bool mForceConversion = false;
    VykLimits mTranslationLimits;
    VykLimits mRotationLimits;
    VykLimits mScalingLimits;
    const VykTransform* mRotationLimitTransform = nullptr;
    bool mRotationLimitSpaceOnly = false;
    VykAnimCurveNode* mQuaternionRotationNode = nullptr;
};
