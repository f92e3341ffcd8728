#include "vyksdk/scene/animation/VykNodeTransform.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <cstring>
#include <new>

namespace vyk_node_transform_detail {

// True when x, y or z is not 0; a NaN compares unequal and so counts as non-zero.
bool IsNonZero(const VykVector4& value)
{
    return !(value.X() == 0.0 && value.Y() == 0.0 && value.Z() == 0.0);
}

// Exact equality on x, y and z; a NaN is never equal.
bool SameXYZ(const VykVector4& a, const VykVector4& b)
{
    return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z();
}

void WriteRotation(VykAffineMatrix& matrix, const VykVector4& angles)
{
    // Only the 3x3 part: the translation row stays as it is.
    const VykVector4 translation = matrix.GetRow(3);
    matrix.SetRotationEulerXYZ(angles);
    matrix.SetRow(3, translation);
}

// Has static storage because GetVectorReference returns a reference to it.
const VykVector4 kZeroVector(0.0, 0.0, 0.0, 0.0);

// The record every unset pivot set without its own record stands in with;
// evaluation writes its pivot state, so each thread has its own.
constinit thread_local VykNodePivots gDefaultPivots;

} // namespace vyk_node_transform_detail

// ---- VykLimits

void VykLimits::SetBit(int bit, bool value)
{
    // Bit 3, for example, gives the mask 0x08; the other bits of mMask are left alone.
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    mMask = value ? static_cast<uint8_t>(mMask | mask) : static_cast<uint8_t>(mMask & ~mask);
}

void VykLimits::SetMinActive(bool x, bool y, bool z)
{
    SetMinXActive(x);
    SetMinYActive(y);
    SetMinZActive(z);
}

void VykLimits::GetMinActive(bool& x, bool& y, bool& z) const
{
    x = GetMinXActive();
    y = GetMinYActive();
    z = GetMinZActive();
}

void VykLimits::SetMaxActive(bool x, bool y, bool z)
{
    SetMaxXActive(x);
    SetMaxYActive(y);
    SetMaxZActive(z);
}

void VykLimits::GetMaxActive(bool& x, bool& y, bool& z) const
{
    x = GetMaxXActive();
    y = GetMaxYActive();
    z = GetMaxZActive();
}

void VykLimits::SetMin(const VykVector4& min)
{
    mMin[0] = min.X();
    mMin[1] = min.Y();
    mMin[2] = min.Z();
}

void VykLimits::SetMax(const VykVector4& max)
{
    mMax[0] = max.X();
    mMax[1] = max.Y();
    mMax[2] = max.Z();
}

// ---- VykRotationSpace

VykRotationSpace::VykRotationSpace(const VykRotationSpace& other)
    : mFlags(other.mFlags), mRotationOrder(other.mRotationOrder)
{
    // A deep copy: two objects sharing the block would both free it.
    if (other.mMatrices)
        mMatrices = new (VykMalloc(sizeof(Matrices))) Matrices(*other.mMatrices);
}

VykRotationSpace& VykRotationSpace::operator=(const VykRotationSpace& other)
{
    if (this == &other)
        return *this;
    mFlags = other.mFlags;
    mRotationOrder = other.mRotationOrder;
    if (!other.mMatrices) {
        // The block is freed without a destructor call, so Matrices must not gain members that own
        // resources.
        if (mMatrices)
            VykFree(mMatrices);
        mMatrices = nullptr;
    } else if (mMatrices) {
        *mMatrices = *other.mMatrices;
    } else {
        mMatrices = new (VykMalloc(sizeof(Matrices))) Matrices(*other.mMatrices);
    }
    return *this;
}

void VykRotationSpace::StoreRotation(VykAffineMatrix Matrices::*member, const VykVector4& angles)
{
    // Once the block exists, every rotation is written, zero angles included; otherwise an earlier
    // rotation would survive a reset to zero.
    if (mMatrices) {
        vyk_node_transform_detail::WriteRotation((*mMatrices).*member, angles);
        return;
    }
    // Compared bit for bit, so that a rotation giving signed zeros is kept
    // as written.
    const VykAffineMatrix identity;
    VykAffineMatrix written;
    vyk_node_transform_detail::WriteRotation(written, angles);
    if (std::memcmp(&written, &identity, sizeof(VykAffineMatrix)) == 0)
        return;
    // The block holds both rotations, so creating it for one leaves the other default-constructed.
    mMatrices = new (VykMalloc(sizeof(Matrices))) Matrices();
    (*mMatrices).*member = written;
}

void VykRotationSpace::SetPreRotation(const VykVector4& angles)
{
    // The flag follows the angles and not the matrix, and is updated even when StoreRotation
    // decides that no block is needed.
    const bool nonZero = vyk_node_transform_detail::IsNonZero(angles);
    mFlags = nonZero ? static_cast<uint8_t>(mFlags | 0x01) : static_cast<uint8_t>(mFlags & ~0x01);
    StoreRotation(&Matrices::pre, angles);
}

void VykRotationSpace::SetPostRotation(const VykVector4& angles)
{
    const bool nonZero = vyk_node_transform_detail::IsNonZero(angles);
    mFlags = nonZero ? static_cast<uint8_t>(mFlags | 0x02) : static_cast<uint8_t>(mFlags & ~0x02);
    StoreRotation(&Matrices::post, angles);
}

// ---- VykTransform

VykTransform::~VykTransform()
{
    // Offsets and limits are freed without running destructors, so both types must stay free of
    // owned resources.
    if (mOffsets)
        VykFree(mOffsets);
    for (VykLimits* limits : mLimits) {
        if (limits)
            VykFree(limits);
    }
}

// Runs the default constructor first because the assignment tests and reuses this object's own
// pointers, which must be initialised by then.
VykTransform::VykTransform(const VykTransform& other) : VykTransform()
{
    *this = other;
}

VykTransform& VykTransform::operator=(const VykTransform& other)
{
    if (this == &other)
        return *this;
    mFlags = other.mFlags;
    mInheritType = other.mInheritType;
    mRotationSpaceForLimitOnly = other.mRotationSpaceForLimitOnly;
    mRotationActiveWithoutRecord = other.mRotationActiveWithoutRecord;
    // When only this side has a block, it is overwritten with zeros and not freed; when neither
    // has one, none is made.
    if (other.mOffsets || mOffsets) {
        if (!mOffsets)
            mOffsets = new (VykMalloc(sizeof(Offsets))) Offsets();
        *mOffsets = other.GetOffsets();
    }
    for (int kind = 0; kind < kLimitKindCount; ++kind) {
        if (other.mLimits[kind] || mLimits[kind])
            UseLimits(static_cast<LimitKind>(kind)) = other.GetLimits(static_cast<LimitKind>(kind));
    }
    mRotationSpace = other.mRotationSpace;
    return *this;
}

const VykTransform::Offsets& VykTransform::GetOffsets() const
{
    static const Offsets zero;
    return mOffsets ? *mOffsets : zero;
}

void VykTransform::SetVector(VykVector4 Offsets::*member, uint8_t bit, const VykVector4& value)
{
    if (!mOffsets) {
        const VykVector4 zero(0.0, 0.0, 0.0, 0.0);
        // A bytewise test: negative zero or a non-zero fourth component still creates the block.
        // Only an all +0.0 value is dropped, and mFlags is then not touched.
        if (std::memcmp(&value, &zero, sizeof(VykVector4)) == 0)
            return;
        mOffsets = new (VykMalloc(sizeof(Offsets))) Offsets();
    }
    (*mOffsets).*member = value;
    if (vyk_node_transform_detail::IsNonZero(value))
        mFlags = static_cast<uint8_t>(mFlags | bit);
    else
        mFlags = static_cast<uint8_t>(mFlags & ~bit);
}

const VykLimits& VykTransform::GetLimits(LimitKind kind) const
{
    static const VykLimits defaults[kLimitKindCount] = {VykLimits(), VykLimits(), [] {
                                                            VykLimits scaling;
                                                            scaling.SetMax(VykVector4(1.0, 1.0, 1.0, 0.0));
                                                            return scaling;
                                                        }()};
    // Stands in for a rotation record when the limits were switched on but no other limit value
    // was set.
    static const VykLimits activeRotation = [] {
        VykLimits rotation;
        rotation.SetActive(true);
        return rotation;
    }();
    if (mLimits[kind])
        return *mLimits[kind];
    return kind == kRotationLimits && mRotationActiveWithoutRecord ? activeRotation : defaults[kind];
}

VykLimits& VykTransform::UseLimits(LimitKind kind)
{
    if (!mLimits[kind]) {
        mLimits[kind] = new (VykMalloc(sizeof(VykLimits))) VykLimits(GetLimits(kind));
        // The record holds the switch from now on.
        if (kind == kRotationLimits)
            mRotationActiveWithoutRecord = false;
    }
    return *mLimits[kind];
}

void VykTransform::SetRotationLimitsActive(bool active)
{
    // Switching the limits on or off does not allocate a record; without one the switch is kept in
    // a plain flag that UseLimits later carries over.
    if (mLimits[kRotationLimits])
        mLimits[kRotationLimits]->SetActive(active);
    else
        mRotationActiveWithoutRecord = active;
}

// Each of these four setters owns one bit of mFlags, which tells whether its vector is non-zero.
// The bits must stay distinct, or clearing one vector would hide another.
void VykTransform::SetRotationOffset(const VykVector4& value) { SetVector(&Offsets::rotationOffset, 0x01, value); }
void VykTransform::SetRotationPivot(const VykVector4& value) { SetVector(&Offsets::rotationPivot, 0x02, value); }
void VykTransform::SetScalingOffset(const VykVector4& value) { SetVector(&Offsets::scalingOffset, 0x04, value); }
void VykTransform::SetScalingPivot(const VykVector4& value) { SetVector(&Offsets::scalingPivot, 0x08, value); }

// ---- VykNodePivots

void VykNodePivots::Reset()
{
    // A null slot means the default value. The pointer has to be nulled after the free, or
    // StoreVector would write into the released block.
    for (VykVector4*& vector : mVectors) {
        if (!vector)
            continue;
        VykFree(vector);
        vector = nullptr;
    }
    rotationOrder = 0;
    rotationSpaceForLimitOnly = false;
    pivotState = eVykPivotReference;
    quaternionInterpolation = 0;
}

VykVector4 VykNodePivots::GetDefaultVector(VykPivotVector which)
{
    // Scaling is neutral at 1, so this vector cannot share the zero default of the others.
    if (which == VykPivotVector::GeometricScaling)
        return {1.0, 1.0, 1.0, 0.0};
    return {0.0, 0.0, 0.0, 0.0};
}

VykVector4 VykNodePivots::GetVectorOrDefault(VykPivotVector which) const
{
    const VykVector4* vector = GetVector(which);
    return vector ? *vector : GetDefaultVector(which);
}

void VykNodePivots::StoreVector(VykPivotVector which, const VykVector4& value)
{
    // The index is not checked here; VykNodePivotSets::SetVector tests it with IsValidVector
    // before calling.
    VykVector4*& slot = mVectors[static_cast<int>(which)];
    if (!slot)
        slot = new (VykMalloc(sizeof(VykVector4))) VykVector4();
    *slot = value;
}

VykNodePivots& VykGetDefaultNodePivots()
{
    // The record is thread-local, so the reference belongs to the calling thread and its contents
    // are shared by all pivot sets used on that thread.
    return vyk_node_transform_detail::gDefaultPivots;
}

// ---- VykNodePivotSets

VykNodePivotSets::~VykNodePivotSets()
{
    for (VykNodePivots*& record : mRecords) {
        if (!record)
            continue;
        // The record was built with placement new, so its destructor has to be called by hand
        // before the memory is released.
        record->~VykNodePivots();
        VykFree(record);
        record = nullptr;
    }
}

const VykNodePivots* VykNodePivotSets::FindRecord(int set) const
{
    // Never creates a record, which lets the const getters use it; null covers both an invalid set
    // and a set still at its defaults.
    return IsValidSet(set) ? mRecords[set] : nullptr;
}

VykNodePivots& VykNodePivotSets::UseRecord(int set)
{
    // Must come first: while mUnset is true and no record exists, GetPivotSet returns the shared
    // record and leaves mRecords[set] null, and the last line would dereference that. The set
    // index must already be valid.
    mUnset[set] = false;
    GetPivotSet(set);
    return *mRecords[set];
}

const VykNodePivots& VykNodePivotSets::GetPivotSet(int set)
{
    if (!IsValidSet(set))
        return VykGetDefaultNodePivots();
    if (!mRecords[set] && mUnset[set]) {
        VykNodePivots& shared = VykGetDefaultNodePivots();
        // The shared record takes on this set's state, so the next call for another unset set on
        // this thread overwrites it. Read the state before asking for another set.
        shared.pivotState = mPivotState[set];
        return shared;
    }
    if (!mRecords[set]) {
        mRecords[set] = new (VykMalloc(sizeof(VykNodePivots))) VykNodePivots();
        // Puts the scalar fields at their defaults; the state is then filled in below from
        // mPivotState, which is the lasting copy.
        mRecords[set]->Reset();
    }
    mRecords[set]->pivotState = mPivotState[set];
    return *mRecords[set];
}

void VykNodePivotSets::SetVector(int set, VykPivotVector which, const VykVector4& value)
{
    if (!IsValidSet(set) || !IsValidVector(which))
        return;
    // Writing a default into an unset set changes nothing, so no record is made. The comparison
    // covers x, y and z only, and negative zero counts as zero.
    const bool skip = mUnset[set] &&
                      vyk_node_transform_detail::SameXYZ(value, VykNodePivots::GetDefaultVector(which));
    if (!skip)
        UseRecord(set).StoreVector(which, value);
    // Only set 0 is mirrored into mTransform, and this happens even when the record was skipped,
    // because the transform may still hold an older value.
    if (set != 0)
        return;
    switch (which) {
    case VykPivotVector::RotationOffset: mTransform.SetRotationOffset(value); break;
    case VykPivotVector::RotationPivot: mTransform.SetRotationPivot(value); break;
    case VykPivotVector::PreRotation: mTransform.SetPreRotation(value); break;
    case VykPivotVector::PostRotation: mTransform.SetPostRotation(value); break;
    case VykPivotVector::ScalingOffset: mTransform.SetScalingOffset(value); break;
    case VykPivotVector::ScalingPivot: mTransform.SetScalingPivot(value); break;
    // The remaining vectors, such as the geometric scaling, live only in the pivot record.
    default: break;
    }
}

VykVector4 VykNodePivotSets::GetVector(int set, VykPivotVector which) const
{
    if (!IsValidVector(which))
        return {};
    const VykNodePivots* record = FindRecord(set);
    // An invalid set also gives the default, which is 1, 1, 1 for the geometric scaling.
    return record ? record->GetVectorOrDefault(which) : VykNodePivots::GetDefaultVector(which);
}

const VykVector4& VykNodePivotSets::GetVectorReference(int set, VykPivotVector which) const
{
    const VykNodePivots* record = IsValidVector(which) ? FindRecord(set) : nullptr;
    const VykVector4* vector = record ? record->GetVector(which) : nullptr;
    // Unlike GetVector, a missing vector gives zero here whichever one is asked for. A reference
    // to a stored vector lasts only until its record is reset or destroyed.
    return vector ? *vector : vyk_node_transform_detail::kZeroVector;
}

void VykNodePivotSets::SetRotationOrder(int set, int32_t order)
{
    if (!IsValidSet(set))
        return;
    // Orders outside 0 to 6 (a damaged file) would index the order tables of
    // the pivot conversions: they are kept as 0.
    if (order < eVykEulerXYZ || order > eVykSphericXYZ)
        order = eVykEulerXYZ;
    // Order 0 on an unset set is already what GetRotationOrder returns, so no record is needed.
    // Any other order goes through UseRecord, which marks the set as no longer unset.
    if (!mUnset[set] || order != 0)
        UseRecord(set).rotationOrder = order;
    if (set == 0)
        mTransform.GetRotationOrder().Set(order);
}

int32_t VykNodePivotSets::GetRotationOrder(int set) const
{
    const VykNodePivots* record = FindRecord(set);
    return record ? record->rotationOrder : 0;
}

void VykNodePivotSets::SetRotationSpaceForLimitOnly(int set, bool value)
{
    if (!IsValidSet(set))
        return;
    // There is no shortcut for the default here: even false creates the record and marks the set
    // as used.
    UseRecord(set).rotationSpaceForLimitOnly = value;
    if (set == 0)
        mTransform.SetRotationSpaceForLimitOnly(value);
}

bool VykNodePivotSets::GetRotationSpaceForLimitOnly(int set) const
{
    const VykNodePivots* record = FindRecord(set);
    return record ? record->rotationSpaceForLimitOnly : false;
}

void VykNodePivotSets::SetQuaternionInterpolation(int set, int32_t mode)
{
    if (!IsValidSet(set))
        return;
    // Kept in the record only; this mode is not passed on to mTransform, even for set 0.
    if (!mUnset[set] || mode != 0)
        UseRecord(set).quaternionInterpolation = mode;
}

int32_t VykNodePivotSets::GetQuaternionInterpolation(int set) const
{
    const VykNodePivots* record = FindRecord(set);
    return record ? record->quaternionInterpolation : 0;
}

void VykNodePivotSets::SetPivotState(int set, int32_t state)
{
    // A request for the reference state is ignored, so it does not undo a state set earlier;
    // ResetPivots does that.
    if (!IsValidSet(set) || state == eVykPivotReference)
        return;
    mPivotState[set] = state;
    if (mRecords[set])
        mRecords[set]->pivotState = state;
}

void VykNodePivotSets::LoadPivotSet(int set)
{
    if (!IsValidSet(set))
        return;
    // Overwrites what mTransform mirrored from set 0, while the records stay as they are. After
    // loading set 1, loading set 0 brings its values back. An unset set loads defaults from the
    // shared record.
    const VykNodePivots& record = GetPivotSet(set);
    mTransform.GetRotationOrder().Set(record.rotationOrder);
    mTransform.SetRotationSpaceForLimitOnly(record.rotationSpaceForLimitOnly);
    mTransform.SetRotationOffset(record.GetVectorOrDefault(VykPivotVector::RotationOffset));
    mTransform.SetRotationPivot(record.GetVectorOrDefault(VykPivotVector::RotationPivot));
    mTransform.SetPreRotation(record.GetVectorOrDefault(VykPivotVector::PreRotation));
    mTransform.SetPostRotation(record.GetVectorOrDefault(VykPivotVector::PostRotation));
    mTransform.SetScalingOffset(record.GetVectorOrDefault(VykPivotVector::ScalingOffset));
    mTransform.SetScalingPivot(record.GetVectorOrDefault(VykPivotVector::ScalingPivot));
}

void VykNodePivotSets::ResetPivots()
{
    // Clears only the calling thread's shared record.
    VykGetDefaultNodePivots().Reset();
    for (int set = 0; set < 2; ++set) {
        mUnset[set] = true;
        mPivotState[set] = eVykPivotReference;
        // Records are emptied but not freed, so references to them stay valid while those to their
        // vectors do not. mTransform keeps its values until a set is loaded or written.
        if (mRecords[set])
            mRecords[set]->Reset();
    }
}

void VykNodePivotSets::ResetPivotSet(int set)
{
    if (!IsValidSet(set))
        return;
    // Leaves mUnset and mPivotState alone, so the next GetPivotSet writes the remembered state
    // back into the emptied record.
    if (mRecords[set]) {
        mRecords[set]->Reset();
        return;
    }
    if (mUnset[set])
        VykGetDefaultNodePivots().Reset();
}
