// A node's transform model as records: rotation orders, limits, the rotation
// space, the per-node transform the evaluation math reads, the two pivot sets
// and the per-node state that allocates pivot sets only when a store needs one.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>

// The spheric rotation order, beside the Euler orders 0 to 5 (VykEulerOrder).
inline constexpr int32_t eVykSphericXYZ = 6;

// One rotation order. Construction keeps any value; Set keeps only 0 to 5.
class VykRotationOrder
{
public:
    VykRotationOrder() = default;
    explicit VykRotationOrder(int32_t order) : mOrder(order) {}

    int32_t Get() const { return mOrder; }
    // Values below 0 or above 5 (the spheric order too) become 0.
    void Set(int32_t order) { mOrder = (order < 0 || order > 5) ? 0 : order; }

    // Rotation of the Euler triple (degrees) in the order, written into the
    // matrix (its 3x3 part for orders 0 and 6; orders 1 to 5 reset it first).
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

private:
    int32_t mOrder = 0;
};

// Limits of one transform channel: an active switch, per-axis minimum and
// maximum switches, and the minimum and maximum values.
class VykLimits
{
public:
    // Mask bits: 0 active, 1-3 minimum on X, Y, Z, 4-6 maximum on X, Y, Z.
    uint8_t GetMask() const { return mMask; }

    bool GetActive() const { return (mMask & 0x01) != 0; }
    void SetActive(bool active) { SetBit(0, active); }

    void SetMinXActive(bool value) { SetBit(1, value); }
    void SetMinYActive(bool value) { SetBit(2, value); }
    void SetMinZActive(bool value) { SetBit(3, value); }
    bool GetMinXActive() const { return GetBit(1); }
    bool GetMinYActive() const { return GetBit(2); }
    bool GetMinZActive() const { return GetBit(3); }
    void SetMinActive(bool x, bool y, bool z);
    void GetMinActive(bool& x, bool& y, bool& z) const;

    void SetMaxXActive(bool value) { SetBit(4, value); }
    void SetMaxYActive(bool value) { SetBit(5, value); }
    void SetMaxZActive(bool value) { SetBit(6, value); }
    bool GetMaxXActive() const { return GetBit(4); }
    bool GetMaxYActive() const { return GetBit(5); }
    bool GetMaxZActive() const { return GetBit(6); }
    void SetMaxActive(bool x, bool y, bool z);
    void GetMaxActive(bool& x, bool& y, bool& z) const;

    // Minimum and maximum as vectors (x, y, z; w 0 on reading).
    void SetMin(const VykVector4& min);
    VykVector4 GetMin() const { return {mMin[0], mMin[1], mMin[2], 0.0}; }
    void SetMax(const VykVector4& max);
    VykVector4 GetMax() const { return {mMax[0], mMax[1], mMax[2], 0.0}; }

    // True when any of the per-axis minimum or maximum switches is on.
    bool GetAnyMinMaxActive() const { return (mMask & 0x7E) != 0; }

    // x, y, z of the value clamped axis by axis to the enabled minimum, then
    // maximum (the maximum wins); w is kept. The active switch is not
    // consulted: callers decide whether the limits apply.
    void Apply(VykVector4& out, const VykVector4& value) const;

private:
    bool GetBit(int bit) const { return (mMask & (1u << bit)) != 0; }
    void SetBit(int bit, bool value);

    uint8_t mMask = 0;
    double mMin[3] = {0.0, 0.0, 0.0};
    double mMax[3] = {0.0, 0.0, 0.0};
};

// Pre- and post-rotation as matrices, with their non-zero bits and the
// rotation order they frame. Most nodes have neither: the two matrices are
// held only once a rotation other than the identity is stored.
class VykRotationSpace
{
public:
    VykRotationSpace() = default;
    ~VykRotationSpace()
    {
        if (mMatrices)
            VykFree(mMatrices);
    }
    VykRotationSpace(const VykRotationSpace& other);
    VykRotationSpace& operator=(const VykRotationSpace& other);

    // Flag bits: 0 pre-rotation non-zero, 1 post-rotation non-zero.
    uint8_t GetFlags() const { return mFlags; }

    // Store the Euler XYZ angles (degrees) as the 3x3 part of the matrix and
    // keep the non-zero bit (a NaN angle counts as non-zero).
    void SetPreRotation(const VykVector4& angles);
    void SetPostRotation(const VykVector4& angles);
    bool HasPreRotation() const { return (mFlags & 0x01) != 0; }
    bool HasPostRotation() const { return (mFlags & 0x02) != 0; }
    VykAffineMatrix GetPreRotationMatrix() const { return mMatrices ? mMatrices->pre : VykAffineMatrix(); }
    VykAffineMatrix GetPostRotationMatrix() const { return mMatrices ? mMatrices->post : VykAffineMatrix(); }

    VykRotationOrder& GetRotationOrder() { return mRotationOrder; }
    const VykRotationOrder& GetRotationOrder() const { return mRotationOrder; }

    // Pre * R_order(euler) * inverse(Post), each factor only when set; and back.
    void ComputeRotationMatrix(VykAffineMatrix& out, const VykVector4& euler) const;
    void ComputeRotationEuler(VykVector4& out, const VykAffineMatrix& matrix) const;

private:
    struct Matrices
    {
        VykAffineMatrix pre;
        VykAffineMatrix post;
    };
    // Writes the rotation into the matrix that member selects; a rotation
    // that leaves the matrix the identity allocates nothing.
    void StoreRotation(VykAffineMatrix Matrices::*member, const VykVector4& angles);

    uint8_t mFlags = 0;
    VykRotationOrder mRotationOrder;
    // Both identity while null.
    Matrices* mMatrices = nullptr;
};

// Inherit types of a node's transform.
enum VykInheritType : int32_t {
    eVykInheritRrSs = 0,
    eVykInheritRSrs = 1,
    eVykInheritRrs = 2,
};

// The transform record the evaluation reads: offsets and pivots with their
// non-zero bits, inherit type, the three limit records and the rotation space.
// Most nodes keep every offset and pivot at zero and their limits as made,
// so the four vectors are held once one is stored other than zero, and each
// limit record once it is asked for writing; until then the readers see the
// defaults.
class VykTransform
{
public:
    VykTransform() = default;
    ~VykTransform();
    VykTransform(const VykTransform& other);
    // Records held already stay where they are (references to them remain good).
    VykTransform& operator=(const VykTransform& other);

    // Flag bits: 0 rotation offset, 1 rotation pivot, 2 scaling offset,
    // 3 scaling pivot non-zero.
    uint8_t GetFlags() const { return mFlags; }

    // Each setter copies the vector and sets its bit when x, y or z is not 0
    // (NaN counts as non-zero).
    void SetRotationOffset(const VykVector4& value);
    void SetRotationPivot(const VykVector4& value);
    void SetScalingOffset(const VykVector4& value);
    void SetScalingPivot(const VykVector4& value);
    void SetPreRotation(const VykVector4& angles) { mRotationSpace.SetPreRotation(angles); }
    void SetPostRotation(const VykVector4& angles) { mRotationSpace.SetPostRotation(angles); }

    const VykVector4& GetRotationOffset() const { return GetOffsets().rotationOffset; }
    const VykVector4& GetRotationPivot() const { return GetOffsets().rotationPivot; }
    const VykVector4& GetScalingOffset() const { return GetOffsets().scalingOffset; }
    const VykVector4& GetScalingPivot() const { return GetOffsets().scalingPivot; }

    bool HasRotationOffset() const { return (mFlags & 0x01) != 0; }
    bool HasRotationPivot() const { return (mFlags & 0x02) != 0; }
    bool HasScalingOffset() const { return (mFlags & 0x04) != 0; }
    bool HasScalingPivot() const { return (mFlags & 0x08) != 0; }
    bool HasPreRotation() const { return mRotationSpace.HasPreRotation(); }
    bool HasPostRotation() const { return mRotationSpace.HasPostRotation(); }

    int32_t GetInheritType() const { return mInheritType; }
    void SetInheritType(int32_t type) { mInheritType = type; }
    bool GetRotationSpaceForLimitOnly() const { return mRotationSpaceForLimitOnly; }
    void SetRotationSpaceForLimitOnly(bool value) { mRotationSpaceForLimitOnly = value; }

    // Write access makes the record the transform's own (once); reading
    // through a const transform never does. The scaling maximum starts at
    // 1, as the node's "ScalingMax" property does, so syncing the properties
    // from the limits changes nothing on a fresh node.
    VykLimits& GetTranslationLimits() { return UseLimits(kTranslationLimits); }
    VykLimits& GetRotationLimits() { return UseLimits(kRotationLimits); }
    VykLimits& GetScalingLimits() { return UseLimits(kScalingLimits); }
    const VykLimits& GetTranslationLimits() const { return GetLimits(kTranslationLimits); }
    const VykLimits& GetRotationLimits() const { return GetLimits(kRotationLimits); }
    const VykLimits& GetScalingLimits() const { return GetLimits(kScalingLimits); }
    // The rotation limits' active switch; without a record of its own the
    // transform keeps it beside the defaults instead of making one.
    void SetRotationLimitsActive(bool active);
    // GetRotationLimits().GetActive(), read without the default records.
    bool GetRotationLimitsActive() const
    {
        const VykLimits* held = mLimits[kRotationLimits];
        return held ? held->GetActive() : mRotationActiveWithoutRecord;
    }
    // Whether a limit record of its own is held: without one every limit
    // reads a default that enables no minimum or maximum.
    bool HoldsLimitRecord() const
    {
        return mLimits[kTranslationLimits] || mLimits[kRotationLimits] || mLimits[kScalingLimits];
    }

    VykRotationSpace& GetRotationSpace() { return mRotationSpace; }
    const VykRotationSpace& GetRotationSpace() const { return mRotationSpace; }
    VykRotationOrder& GetRotationOrder() { return mRotationSpace.GetRotationOrder(); }
    const VykRotationOrder& GetRotationOrder() const { return mRotationSpace.GetRotationOrder(); }

    // The rotation-space form while the rotation limits are active (and the
    // limit-only flag is clear or force is set); plain XYZ otherwise.
    void ComputeRotationMatrix(VykAffineMatrix& out, const VykVector4& euler, bool force) const;
    void ComputeRotationEuler(VykVector4& out, const VykAffineMatrix& matrix, bool force) const;
    // The rotation limits applied to Euler XYZ angles as the evaluation
    // applies them: per axis, or, when limitSpaceOnly, to the angles seen in
    // the rotation space (order, pre- and post-rotation), turned back after.
    void ApplyRotationLimits(VykVector4& euler, bool limitSpaceOnly) const;
    // The pivot and offset contribution to the local translation.
    void ComputePivotContribution(VykVector4& out, const VykAffineMatrix& rotation,
                                  const VykAffineMatrix& scaling) const;
    // translation + contribution, and translation - contribution.
    void ComputeLocalTranslation(VykVector4& out, const VykVector4& translation, const VykAffineMatrix& rotation,
                                 const VykAffineMatrix& scaling) const;
    void ComputeTranslationInverse(VykVector4& out, const VykVector4& translation,
                                   const VykAffineMatrix& rotation, const VykAffineMatrix& scaling) const;
    // Global scale and shear by the inherit type; out untouched for other types.
    void ComputeGlobalScaling(VykAffineMatrix& out, const VykAffineMatrix& parentScaleShear,
                              const VykAffineMatrix& localScaling, const VykAffineMatrix& localRotation,
                              const VykVector4& parentLocalScaling) const;
    // Translation(t) * rotation * scaleShear; out untouched for other inherit types.
    void ComposeMatrix(VykAffineMatrix& out, const VykVector4& translation, const VykAffineMatrix& rotation,
                       const VykAffineMatrix& scaleShear) const;

private:
    struct Offsets {
        VykVector4 rotationOffset;
        VykVector4 rotationPivot;
        VykVector4 scalingOffset;
        VykVector4 scalingPivot;
    };
    enum LimitKind { kTranslationLimits, kRotationLimits, kScalingLimits, kLimitKindCount };

    // The held vectors, or the process-wide zero vectors while none is held.
    const Offsets& GetOffsets() const;
    // Stores into the member of the held vectors (made first unless the value
    // is the zero vector bit for bit) and keeps the member's non-zero bit.
    void SetVector(VykVector4 Offsets::*member, uint8_t bit, const VykVector4& value);
    // The held record of a kind, or the kind's process-wide default record.
    const VykLimits& GetLimits(LimitKind kind) const;
    VykLimits& UseLimits(LimitKind kind);

    uint8_t mFlags = 0;
    int32_t mInheritType = eVykInheritRrSs;
    bool mRotationSpaceForLimitOnly = false;
    // The rotation limits' active switch while they have no record.
    bool mRotationActiveWithoutRecord = false;
    Offsets* mOffsets = nullptr;
    VykLimits* mLimits[kLimitKindCount] = {nullptr, nullptr, nullptr};
    VykRotationSpace mRotationSpace;
};

// The nine vectors of a pivot set, in record order.
enum class VykPivotVector : int {
    RotationOffset,
    RotationPivot,
    PreRotation,
    PostRotation,
    ScalingOffset,
    ScalingPivot,
    GeometricTranslation,
    GeometricRotation,
    GeometricScaling,
    Count
};
inline constexpr int kVykPivotVectorCount = static_cast<int>(VykPivotVector::Count);

// Pivot states of a set: 0 the pivot conversions apply it, 1 (initial) they do not.
enum VykPivotState : int32_t {
    eVykPivotActive = 0,
    eVykPivotReference = 1,
};

// One pivot set. A null vector stands for its default: (0,0,0), or (1,1,1)
// for the geometric scaling. Vectors are allocated on their first store.
class VykNodePivots
{
public:
    VykNodePivots() = default;
    ~VykNodePivots() { Reset(); }
    VykNodePivots(const VykNodePivots&) = delete;
    VykNodePivots& operator=(const VykNodePivots&) = delete;

    // Frees the vectors and returns every field to its default (pivot state 1).
    void Reset();

    // The stored vector, null when never stored.
    const VykVector4* GetVector(VykPivotVector which) const { return mVectors[static_cast<int>(which)]; }
    // Whether any vector was stored.
    bool HoldsVector() const
    {
        for (const VykVector4* vector : mVectors) {
            if (vector)
                return true;
        }
        return false;
    }
    // The stored vector or the member's default.
    VykVector4 GetVectorOrDefault(VykPivotVector which) const;
    // Copies all four components, allocating the vector on first use.
    void StoreVector(VykPivotVector which, const VykVector4& value);

    // The default of a member: (1,1,1) for geometric scaling, (0,0,0) otherwise (w 0).
    static VykVector4 GetDefaultVector(VykPivotVector which);

    int32_t rotationOrder = 0;
    bool rotationSpaceForLimitOnly = false;
    int32_t quaternionInterpolation = 0;
    int32_t pivotState = eVykPivotReference;

private:
    VykVector4* mVectors[kVykPivotVectorCount] = {};
};

// A node's two pivot sets (index 0 or 1) with their unset flags and pivot
// states, and its transform record. Set 0 is mirrored into the transform on
// every store; set 1 reaches it only through LoadPivotSet. While a set is
// unset, stores of default values are skipped and fetching it returns the
// process-wide default record instead of allocating one. Set indices other
// than 0 and 1 are ignored by the setters and read as an unset set.
class VykNodePivotSets
{
public:
    VykNodePivotSets() = default;
    ~VykNodePivotSets();
    VykNodePivotSets(const VykNodePivotSets&) = delete;
    VykNodePivotSets& operator=(const VykNodePivotSets&) = delete;

    // The set's record: the shared default record for an unset set without
    // one, else the set's own (allocated when missing). Its pivot state is
    // refreshed from the node's first.
    const VykNodePivots& GetPivotSet(int set);
    bool IsUnset(int set) const { return !IsValidSet(set) || mUnset[set]; }
    bool HasRecord(int set) const { return IsValidSet(set) && mRecords[set] != nullptr; }

    VykTransform& GetTransform() { return mTransform; }
    const VykTransform& GetTransform() const { return mTransform; }

    // Stores a vector member into the set (skipped for a default value while
    // the set is unset); for set 0 the six members with a transform
    // counterpart are also given to the transform.
    void SetVector(int set, VykPivotVector which, const VykVector4& value);
    // The stored vector or the member's default.
    VykVector4 GetVector(int set, VykPivotVector which) const;
    // For the six offset, pivot and pre/post-rotation members: a reference to
    // the stored vector or to a process-wide zero vector.
    const VykVector4& GetVectorReference(int set, VykPivotVector which) const;

    // The order is stored unchanged (6 included; values outside 0 to 6 as 0);
    // the transform of set 0 takes it through VykRotationOrder::Set.
    void SetRotationOrder(int set, int32_t order);
    int32_t GetRotationOrder(int set) const;

    // Always marks the set as used, even for false.
    void SetRotationSpaceForLimitOnly(int set, bool value);
    bool GetRotationSpaceForLimitOnly(int set) const;

    // Stores the quaternion mode into the set's record (skipped for mode 0
    // while the set is unset). The node also writes its
    // "QuaternionInterpolate" property for set 0 (VykNodeProperties).
    void SetQuaternionInterpolation(int set, int32_t mode);
    int32_t GetQuaternionInterpolation(int set) const;

    // A state of 1 is ignored; any other is kept (and mirrored in the record).
    void SetPivotState(int set, int32_t state);
    int32_t GetPivotState(int set) const { return IsValidSet(set) ? mPivotState[set] : eVykPivotReference; }

    // Copies the set's order, limit-only flag, offsets, pivots and pre- and
    // post-rotation into the transform (geometric values and the quaternion
    // mode stay out).
    void LoadPivotSet(int set);

    // Back to construction state: both sets unset with pivot state 1, their
    // records (kept when allocated) and the shared default record reset.
    void ResetPivots();

    // Resets the set's record (the shared default record for an unset set
    // without one).
    void ResetPivotSet(int set);

private:
    static bool IsValidSet(int set) { return set == 0 || set == 1; }
    static bool IsValidVector(VykPivotVector which)
    {
        return static_cast<int>(which) >= 0 && static_cast<int>(which) < kVykPivotVectorCount;
    }
    // The set's own record, allocated when missing; clears the unset flag.
    VykNodePivots& UseRecord(int set);
    const VykNodePivots* FindRecord(int set) const;

    VykNodePivots* mRecords[2] = {nullptr, nullptr};
    bool mUnset[2] = {true, true};
    int32_t mPivotState[2] = {eVykPivotReference, eVykPivotReference};
    VykTransform mTransform;
};

// The process-wide record that stands in for every unset pivot set.
VykNodePivots& VykGetDefaultNodePivots();
