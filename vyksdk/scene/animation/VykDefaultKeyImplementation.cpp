/*
 * Stores an animation key as a compact record whose 16 data bytes have two readings, chosen by the
 * tangent bits in mFlags: two float slopes with four scaled 16-bit integers, or plain floats in
 * TCB mode. The flags therefore have to be right before GetData or SetData touches a slot. Weights
 * and velocities given as real numbers pass through ScaleToStored on the way in and are divided by
 * kDataScale on the way out. The create, copy and destroy functions at the end hand out heap keys
 * and take them back.
 */
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vyk_default_key_detail {

// Time-independent tangents are on for every new key.
constexpr bool kTimeIndependentTangents = true;
constexpr float kMaxWeight = 0.99f;
// Scales to just above 1, so the smallest weight SetData accepts truncates to a stored 1 and not
// to 0.
constexpr float kMinWeight = 0.00010001f;
constexpr double kSmallWeight = 0.010001;

} // namespace vyk_default_key_detail

int16_t VykDefaultKeyImplementation::ScaleToStored(double value)
{
    const double scaled = std::trunc(value * VykDefaultKeyImplementation::kDataScale);
    // NaN fails both range tests below and would reach the cast, where converting it to an integer
    // is undefined.
    if (std::isnan(scaled))
        return 0;
    // Velocities have no clamp of their own, so they saturate here: anything above about 3.277 is
    // stored as 32767.
    if (scaled > INT16_MAX)
        return INT16_MAX;
    if (scaled < INT16_MIN)
        return INT16_MIN;
    return static_cast<int16_t>(scaled);
}

static_assert(sizeof(VykDefaultKeyImplementation) == 40, "a key record is 40 bytes");

void* VykDefaultKeyImplementation::operator new(size_t size) { return VykMalloc(size); }
void VykDefaultKeyImplementation::operator delete(void* block) { VykFree(block); }

// mFlags is still 0 here, so Set sees a key that is not cubic and runs ResetWeights as well.
VykDefaultKeyImplementation::VykDefaultKeyImplementation() { Set(VykTime(0), 0.0f); }

VykKeyImplementation& VykDefaultKeyImplementation::CopyFrom(const VykKeyImplementation& other)
{
    if (&other == this)
        return *this;
    const auto* key = dynamic_cast<const VykDefaultKeyImplementation*>(&other);
    if (!key) {
        // Another implementation: take what its interface tells.
        mValue = other.GetValue();
        // The flags go in before the data because SetData picks its layout from them. mTime keeps
        // its value on this path, as the interface has no getter for the time.
        mFlags = other.GetInterpolation() | other.GetTangentMode(true) | other.GetWeightedMode() |
                 other.GetVelocityMode() | other.GetTangentVisibility() | (other.GetBreak() ? eVykKeyGenericBreak : 0u);
        for (int i = 0; i < 6; ++i)
            SetData(i, other.GetData(i));
        return *this;
    }
    SetTime(key->GetTime());
    mTime = key->mTime;
    mValue = key->mValue;
    mFlags = key->mFlags;
    mData = key->mData;
    return *this;
}

void VykDefaultKeyImplementation::ResetWeights()
{
    mFlags &= ~(eVykKeyWeightedMask | eVykKeyVelocityMask);
    mData.weights[0] = mData.weights[1] = kDefaultWeight;
    mData.velocities[0] = mData.velocities[1] = 0;
}

void VykDefaultKeyImplementation::Set(VykTime time, float value)
{
    mTime = time;
    mValue = value;
    // Tests the old interpolation, so it has to come before the field is overwritten. Only a key
    // that was not cubic loses its velocity bits here.
    if (!IsCubic())
        ResetWeights();
    SetField(eVykKeyInterpolationMask, eVykKeyCubic);
    uint32_t tangent = eVykKeyTangentAuto;
    if (vyk_default_key_detail::kTimeIndependentTangents)
        tangent |= eVykKeyGenericTimeIndependent;
    // The mask also clears the TCB bit, so the data written next is read as slopes and weights
    // again.
    SetField(eVykKeyTangentMask, tangent);
    mData.slopes[0] = mData.slopes[1] = 0.0f;
    mFlags &= ~(eVykKeyWeightedMask | eVykKeyTangentVisibilityMask);
    mData.weights[0] = mData.weights[1] = kDefaultWeight;
    mData.velocities[0] = mData.velocities[1] = 0;
}

void VykDefaultKeyImplementation::SetTcb(VykTime time, float value, float tension, float continuity, float bias)
{
    mTime = time;
    mValue = value;
    if (!IsCubic())
        ResetWeights();
    // User, auto and break have to go: IsTcb needs the bits under 0x0f00 to equal exactly 0x200,
    // and one more bit there would make the data read as slopes and weights.
    mFlags &= ~(eVykKeyConstant | eVykKeyLinear | eVykKeyTangentAuto | eVykKeyTangentUser | eVykKeyGenericBreak |
                eVykKeyGenericClamp | eVykKeyGenericTimeIndependent | 0x4000u | eVykKeyTangentVisibilityMask);
    mFlags |= eVykKeyCubic | eVykKeyTangentTcb;
    mData.slopes[0] = tension;
    mData.slopes[1] = continuity;
    // The bias takes the four bytes of both weights, which is where GetData(2) reads it in TCB
    // mode.
    std::memcpy(mData.weights, &bias, sizeof bias);
}

void VykDefaultKeyImplementation::SetInterpolation(uint32_t interpolation)
{
    // Only the change into cubic resets the weights; setting cubic on a key that is already cubic
    // keeps them.
    if (!IsCubic() && interpolation == eVykKeyCubic)
        ResetWeights();
    SetField(eVykKeyInterpolationMask, interpolation);
}

uint32_t VykDefaultKeyImplementation::GetTangentMode(bool includeOverrides) const
{
    return mFlags & (includeOverrides ? eVykKeyTangentMask : eVykKeyTangentMaskNoOverrides);
}

void VykDefaultKeyImplementation::SetWeightAdjustingSlope(int index, double weight)
{
    if (index != 2 && index != 3)
        return;
    // A NaN weight fails the comparison and so becomes the maximum.
    const double w = weight < vyk_default_key_detail::kMaxWeight ? weight : double(vyk_default_key_detail::kMaxWeight);
    int16_t stored = ScaleToStored(w);
    if (stored < 1)
        stored = 1;
    // Keeps slope times weight unchanged where truncation is coarse. For 0.00025 the scaled weight
    // is 2.49975, stored as 2, and the slope grows by 2.49975 / 2 = 1.249875.
    if (w < vyk_default_key_detail::kSmallWeight)
        mData.slopes[index - 2] = float(mData.slopes[index - 2] * (w * kDataScale / stored));
    mData.weights[index - 2] = stored;
}

float VykDefaultKeyImplementation::GetData(int index) const
{
    if (IsTcb()) {
        // Four floats over the 16 data bytes.
        if (index < 0 || index > 3)
            return 0.0f;
        float value;
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(&mData) + index * sizeof(float), sizeof value);
        return value;
    }
    switch (index) {
    case 0:
    case 1:
        return mData.slopes[index];
    case 2:
    case 3:
        return float(mData.weights[index - 2]) / kDataScale;
    case 4:
    case 5:
        return float(mData.velocities[index - 4]) / kDataScale;
    default:
        return 0.0f;
    }
}

void VykDefaultKeyImplementation::SetData(int index, float value)
{
    if (IsTcb()) {
        if (index < 0 || index > 3)
            return;
        std::memcpy(reinterpret_cast<unsigned char*>(&mData) + index * sizeof(float), &value, sizeof value);
        return;
    }
    switch (index) {
    case 0:
    case 1:
        mData.slopes[index] = value;
        return;
    case 2:
    case 3: {
        float clamped = value > vyk_default_key_detail::kMaxWeight ? vyk_default_key_detail::kMaxWeight : value;
        // Written as a negated test so that NaN also ends up at the minimum.
        if (!(clamped >= vyk_default_key_detail::kMinWeight))
            clamped = vyk_default_key_detail::kMinWeight;
        mData.weights[index - 2] = ScaleToStored(clamped);
        return;
    }
    case 4:
    case 5:
        mData.velocities[index - 4] = ScaleToStored(value);
        return;
    default:
        return;
    }
}

float VykDefaultKeyImplementation::GetDataWord(int word) const
{
    if (word < 0 || word > 3)
        return 0.0f;
    float value;
    // Copies bits whatever the tangent mode: outside TCB, words 2 and 3 are packed integer pairs
    // and mean nothing as numbers.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&mData) + word * sizeof(float), sizeof value);
    return value;
}

void VykDefaultKeyImplementation::SetDataWord(int word, float value)
{
    if (word < 0 || word > 3)
        return;
    std::memcpy(reinterpret_cast<unsigned char*>(&mData) + word * sizeof(float), &value, sizeof value);
}

int16_t VykDefaultKeyImplementation::GetStoredData(int index) const
{
    if (index == 2 || index == 3)
        return mData.weights[index - 2];
    if (index == 4 || index == 5)
        return mData.velocities[index - 4];
    return 0;
}

VykKeyImplementation* VykCreateDefaultKey() { return new VykDefaultKeyImplementation(); }

VykKeyImplementation* VykCopyDefaultKey(const VykKeyImplementation* key)
{
    auto* copy = new VykDefaultKeyImplementation();
    // A null key gives a key in the default state, not a null result.
    if (key)
        copy->CopyFrom(*key);
    return copy;
}

// The virtual destructor makes delete pick the operator delete of the key's real class, so a
// default key goes back through VykFree.
void VykDestroyDefaultKey(VykKeyImplementation* key) { delete key; }
