#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"

#include "vyksdk/scene/animation/VykAnimCurveKey.h"
#include "vyksdk/foundation/VykMemoryPool.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vyk_default_key_test {

constexpr float kThird = 3333.0f / 9999.0f;

// Installs the default hooks for one test and restores the previous ones.
struct DefaultHooks
{
    VykKeyCreateHook create = VykAnimCurveKey::GetCreateHook();
    VykKeyCopyHook copy = VykAnimCurveKey::GetCopyHook();
    VykKeyDestroyHook destroy = VykAnimCurveKey::GetDestroyHook();
    DefaultHooks()
    {
        VykAnimCurveKey::SetCreateHook(VykCreateDefaultKey);
        VykAnimCurveKey::SetCopyHook(VykCopyDefaultKey);
        VykAnimCurveKey::SetDestroyHook(VykDestroyDefaultKey);
    }
    ~DefaultHooks()
    {
        VykAnimCurveKey::SetCreateHook(create);
        VykAnimCurveKey::SetCopyHook(copy);
        VykAnimCurveKey::SetDestroyHook(destroy);
    }
};

} // namespace vyk_default_key_test

TEST(VykDefaultKey, NewKeyIsCubicWithAutomaticTimeIndependentTangents)
{
    VykDefaultKeyImplementation key;
    EXPECT_EQ(key.GetFlags(), 0x2108u);
    EXPECT_EQ(key.GetInterpolation(), 8u);
    EXPECT_EQ(key.GetTangentMode(true), 0x2100u);
    EXPECT_EQ(key.GetTangentMode(false), 0x100u);
    EXPECT_EQ(key.GetTime().Get(), 0);
    EXPECT_EQ(key.GetValue(), 0.0f);
    const float expected[] = {0.0f, 0.0f, vyk_default_key_test::kThird, vyk_default_key_test::kThird, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(key.GetData(i), expected[i]) << i;
    EXPECT_EQ(key.GetData(6), 0.0f);
    EXPECT_EQ(key.GetData(-1), 0.0f);
}

TEST(VykDefaultKey, SetDataClampsWeightsAndScalesVelocities)
{
    struct Case
    {
        int index;
        float value;
        int16_t stored;
    };
    const Case cases[] = {
        {2, 1.5f, 9899},   {2, 0.0f, 1},      {3, 0.5f, 4999},   {3, -2.0f, 1},
        {4, 2.0f, 19998},  {5, -1.0f, -9999},
        // Beyond the slot's range the velocity saturates instead of wrapping.
        {4, 10.0f, 32767}, {5, -10.0f, -32768},
    };
    for (const Case& c : cases) {
        VykDefaultKeyImplementation key;
        key.SetData(c.index, c.value);
        EXPECT_EQ(key.GetStoredData(c.index), c.stored) << c.index << " " << c.value;
    }
    VykDefaultKeyImplementation key;
    key.SetData(0, 1.25f);
    key.SetData(1, -2.5f);
    key.SetData(9, 1.0f); // outside the slots: nothing
    EXPECT_EQ(key.GetData(0), 1.25f);
    EXPECT_EQ(key.GetData(1), -2.5f);
}

TEST(VykDefaultKey, TcbKeysKeepTensionContinuityAndBiasAsFloats)
{
    VykDefaultKeyImplementation key;
    key.SetTangentVisibility(0x300000);
    key.SetTcb(VykTime(100), 2.0f, 0.25f, -0.5f, 0.75f);
    EXPECT_EQ(key.GetTangentMode(false), 0x200u);
    EXPECT_EQ(key.GetInterpolation(), 8u);
    EXPECT_EQ(key.GetTangentVisibility(), 0u);
    EXPECT_EQ(key.GetTime().Get(), 100);
    EXPECT_EQ(key.GetValue(), 2.0f);
    EXPECT_EQ(key.GetData(0), 0.25f);
    EXPECT_EQ(key.GetData(1), -0.5f);
    EXPECT_EQ(key.GetData(2), 0.75f);
    key.SetData(2, 0.125f);
    EXPECT_EQ(key.GetData(2), 0.125f);
    // Past the 16 data bytes nothing is read or written.
    key.SetData(4, 1.0f);
    EXPECT_EQ(key.GetData(4), 0.0f);
    EXPECT_EQ(key.GetData(2), 0.125f);
}

TEST(VykDefaultKey, BecomingCubicResetsWeightsOnlyFromAnotherInterpolation)
{
    VykDefaultKeyImplementation key;
    key.SetData(2, 0.5f);
    key.SetWeightedMode(0x1000000, 0x1000000);
    key.SetVelocityMode(0x10000000, 0x30000000);
    key.SetInterpolation(8); // already cubic: nothing else changes
    EXPECT_EQ(key.GetStoredData(2), 4999);
    EXPECT_EQ(key.GetWeightedMode(), 0x1000000u);
    EXPECT_EQ(key.GetVelocityMode(), 0x10000000u);

    key.SetInterpolation(4);
    EXPECT_EQ(key.GetInterpolation(), 4u);
    key.SetInterpolation(8);
    EXPECT_EQ(key.GetStoredData(2), 3333);
    EXPECT_EQ(key.GetWeightedMode(), 0u);
    EXPECT_EQ(key.GetVelocityMode(), 0u);
}

TEST(VykDefaultKey, SetRestoresDefaultTangentsButKeepsMarks)
{
    VykDefaultKeyImplementation key;
    key.SetTangentMode(0x400 | 0x800);
    key.SetData(0, 3.0f);
    key.SetWeightedMode(0x3000000, 0x3000000);
    key.SetVelocityMode(0x20000000, 0x30000000);
    key.SetTangentVisibility(0x100000);
    key.SetBreak(true);
    key.SetWeightedMode(0, 0); // an empty mask changes nothing
    EXPECT_EQ(key.GetWeightedMode(), 0x3000000u);
    key.Set(VykTime(5), 1.5f);
    EXPECT_EQ(key.GetTangentMode(true), 0x2100u);
    EXPECT_FALSE(key.GetBreak());
    EXPECT_EQ(key.GetData(0), 0.0f);
    EXPECT_EQ(key.GetWeightedMode(), 0u);
    EXPECT_EQ(key.GetTangentVisibility(), 0u);
    EXPECT_EQ(key.GetVelocityMode(), 0x20000000u); // kept on a key that was cubic
    EXPECT_EQ(key.GetStoredData(4), 0);
}

TEST(VykDefaultKey, WeightAdjustingSlopeScalesSmallWeights)
{
    VykDefaultKeyImplementation key;
    key.SetData(0, 2.0f);
    key.SetData(1, 4.0f);
    key.SetWeightAdjustingSlope(2, 0.005);
    EXPECT_EQ(key.GetStoredData(2), 49);
    EXPECT_FLOAT_EQ(key.GetData(0), float(2.0 * (0.005 * 9999 / 49)));
    key.SetWeightAdjustingSlope(3, 1.5); // clamped to 0.99, slope untouched
    EXPECT_EQ(key.GetStoredData(3), 9899);
    EXPECT_EQ(key.GetData(1), 4.0f);
    key.SetWeightAdjustingSlope(4, 0.5); // not a weight slot
    EXPECT_EQ(key.GetStoredData(4), 0);
}

TEST(VykDefaultKey, ConstantModeSharesItsBitWithAutomaticTangents)
{
    VykDefaultKeyImplementation key;
    key.SetTangentMode(0);
    EXPECT_EQ(key.GetConstantMode(), 0u);
    key.SetConstantMode(0x100);
    EXPECT_EQ(key.GetConstantMode(), 0x100u);
    EXPECT_EQ(key.GetTangentMode(false), 0x100u);
}

TEST(VykDefaultKey, HooksCreateCopyAndDestroyKeys)
{
    const vyk_default_key_test::DefaultHooks hooks;
    VykAnimCurveKey key;
    ASSERT_NE(key.GetImplementation(), nullptr);
    key.GetImplementation()->SetTcb(VykTime(7), 3.0f, 0.1f, 0.2f, 0.3f);
    auto* stored = static_cast<VykDefaultKeyImplementation*>(key.GetImplementation());
    stored->SetTime(VykTime(9));

    VykAnimCurveKey copy(key);
    ASSERT_NE(copy.GetImplementation(), nullptr);
    ASSERT_NE(copy.GetImplementation(), key.GetImplementation());
    auto* copied = static_cast<VykDefaultKeyImplementation*>(copy.GetImplementation());
    EXPECT_EQ(copied->GetTime().Get(), 9);
    EXPECT_EQ(copied->GetFlags(), stored->GetFlags());
    EXPECT_EQ(copied->GetData(2), 0.3f);

    VykAnimCurveKey assigned;
    assigned = key;
    EXPECT_EQ(assigned.GetImplementation()->GetValue(), 3.0f);

    VykDestroyDefaultKey(nullptr);
    VykKeyImplementation* fromNull = VykCopyDefaultKey(nullptr);
    EXPECT_EQ(fromNull->GetInterpolation(), 8u);
    VykDestroyDefaultKey(fromNull);
}
