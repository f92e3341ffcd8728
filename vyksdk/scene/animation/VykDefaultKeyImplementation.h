// The key implementation the SDK installs for every animation key: a 40-byte
// record of time, value, key flags and six tangent data slots (two slopes, two
// weights and two velocities, or the three TCB parameters), with the create,
// copy and destroy hooks that class registration installs.
#pragma once

#include "vyksdk/scene/animation/VykKeyImplementation.h"

#include <cstdint>

// Key flag bits.
enum VykKeyFlag : uint32_t {
    eVykKeyConstant = 0x2,
    eVykKeyLinear = 0x4,
    eVykKeyCubic = 0x8,
    eVykKeyInterpolationMask = 0x0e,
    eVykKeyConstantNext = 0x100, // with Constant
    eVykKeyTangentAuto = 0x100,  // with Cubic: the same bit
    eVykKeyTangentTcb = 0x200,
    eVykKeyTangentUser = 0x400,
    eVykKeyGenericBreak = 0x800,
    eVykKeyGenericClamp = 0x1000,
    eVykKeyGenericTimeIndependent = 0x2000,
    eVykKeyGenericClampProgressive = 0x6000,
    eVykKeyTangentMask = 0x7f00,
    eVykKeyTangentMaskNoOverrides = 0x0f00,
    eVykKeySelectLeft = 0x20000,
    eVykKeySelectRight = 0x40000,
    eVykKeyMarkedForManipulation = 0x80000,
    eVykKeyTangentShowLeft = 0x100000,
    eVykKeyTangentShowRight = 0x200000,
    eVykKeyTangentVisibilityMask = 0x300000,
    eVykKeyWeightedRight = 0x1000000,
    eVykKeyWeightedNextLeft = 0x2000000,
    eVykKeyWeightedMask = 0x3000000,
    eVykKeyVelocityRight = 0x10000000,
    eVykKeyVelocityNextLeft = 0x20000000,
    eVykKeyVelocityMask = 0x30000000,
};

// Data slot indices: 0 right slope, 1 next-left slope, 2 right weight,
// 3 next-left weight, 4 right velocity, 5 next-left velocity. In TCB mode
// 0 is the tension, 1 the continuity and 2 the bias.
class VykDefaultKeyImplementation : public VykKeyImplementation
{
public:
    // Weights and velocities are stored as value times this, truncated.
    static constexpr int kDataScale = 9999;
    // The stored weight of one third.
    static constexpr int16_t kDefaultWeight = 3333;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // A key in the default state (cubic, automatic time-independent tangents,
    // flat slopes, weights of one third, no velocity) at time 0 with value 0.
    VykDefaultKeyImplementation();
    ~VykDefaultKeyImplementation() override = default;
    VykDefaultKeyImplementation(const VykDefaultKeyImplementation& other) = default;

    // Takes other's time, value, flags and data; other of another
    // implementation is read through its interface.
    VykKeyImplementation& CopyFrom(const VykKeyImplementation& other) override;
    // Back to the default tangents at a new time and value; selection marks
    // (and the velocity bits of a key that was already cubic) are kept.
    void Set(VykTime time, float value) override;
    void SetTcb(VykTime time, float value, float tension, float continuity, float bias) override;
    float GetValue() const override { return mValue; }
    void SetValue(float value) override { mValue = value; }
    uint32_t GetInterpolation() const override { return mFlags & eVykKeyInterpolationMask; }
    void SetInterpolation(uint32_t interpolation) override;
    uint32_t GetTangentMode(bool includeOverrides = false) const override;
    void SetTangentMode(uint32_t mode) override { SetField(eVykKeyTangentMask, mode); }
    uint32_t GetWeightedMode() const override { return mFlags & eVykKeyWeightedMask; }
    void SetWeightedMode(uint32_t mode, uint32_t mask) override { SetField(mask & eVykKeyWeightedMask, mode); }
    // Index 2 or 3: stores weight (at most 0.99, at least one step) and, for a
    // very small weight, scales the matching slope by the rounding error.
    void SetWeightAdjustingSlope(int index, double weight) override;
    uint32_t GetVelocityMode() const override { return mFlags & eVykKeyVelocityMask; }
    void SetVelocityMode(uint32_t mode, uint32_t mask) override { SetField(mask & eVykKeyVelocityMask, mode); }
    uint32_t GetConstantMode() const override { return mFlags & eVykKeyConstantNext; }
    void SetConstantMode(uint32_t mode) override { SetField(eVykKeyConstantNext, mode); }
    // 0 for an index outside the slots.
    float GetData(int index) const override;
    // Nothing for an index outside the slots.
    void SetData(int index, float value) override;
    void SetTangentVisibility(uint32_t visibility) override { SetField(eVykKeyTangentVisibilityMask, visibility); }
    uint32_t GetTangentVisibility() const override { return mFlags & eVykKeyTangentVisibilityMask; }
    void SetBreak(bool isBreak) override { SetField(eVykKeyGenericBreak, isBreak ? eVykKeyGenericBreak : 0u); }
    bool GetBreak() const override { return (mFlags & eVykKeyGenericBreak) != 0; }
    virtual VykTime GetTime() const { return mTime; }
    virtual void SetTime(VykTime time) { mTime = time; }

    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    // The four raw 32-bit data words (two slopes, the packed weights, the
    // packed velocities; or tension, continuity, bias); 0 outside 0..3.
    float GetDataWord(int word) const;
    void SetDataWord(int word, float value);
    // value x kDataScale truncated toward zero and kept within int16; NaN gives 0.
    static int16_t ScaleToStored(double value);
    // The raw stored weight or velocity of slot 2 to 5; 0 for other indices.
    int16_t GetStoredData(int index) const;

private:
    // Six slots in 16 bytes; in TCB mode read as four floats.
    struct Data {
        float slopes[2];
        int16_t weights[2];
        int16_t velocities[2];
    };

    bool IsCubic() const { return GetInterpolation() == eVykKeyCubic; }
    bool IsTcb() const { return (mFlags & eVykKeyTangentMaskNoOverrides) == eVykKeyTangentTcb; }
    void SetField(uint32_t mask, uint32_t bits) { mFlags = (mFlags & ~mask) | (bits & mask); }
    void ResetWeights();
    void ResetTangents();

    VykTime mTime;
    float mValue = 0.0f;
    uint32_t mFlags = 0;
    Data mData = {};
};

// The three key hooks: a new default key; a new copy of key; destroys and
// frees key (nothing for null).
VykKeyImplementation* VykCreateDefaultKey();
VykKeyImplementation* VykCopyDefaultKey(const VykKeyImplementation* key);
void VykDestroyDefaultKey(VykKeyImplementation* key);
