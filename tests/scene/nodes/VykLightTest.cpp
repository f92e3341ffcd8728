/*
 * Pins down the light attribute: the order, types, defaults and flags of its properties, the names
 * behind its enums, and how its shadow texture is found. The main test walks the property tree
 * from the first child through its siblings, in step with a table of expected rows, so a property
 * that is added, removed or moved shows up as a mismatch. The other tests cover repeated
 * definition, the colour default that sets a light apart from another attribute, and the texture
 * connection.
 */
#include "vyksdk/scene/nodes/VykLight.h"

#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_light_test {

class VykLightTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

// Lists the names by position, so the index into the result is the enum's integer value.
std::vector<std::string> EnumNames(const VykProperty& p)
{
    std::vector<std::string> names;
    for (int i = 0; i < p.GetEnumCount(); ++i)
        names.emplace_back(p.GetEnumValue(i));
    return names;
}

TEST_F(VykLightTest, TableInOrderWithDefaultsAndFlags)
{
    VykLight* light = VykLight::Create(mManager, "light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetAttributeType(), 10);
    EXPECT_STREQ(light->GetTypeName(), "Light");
    ASSERT_EQ(light->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(light->GetTypeFlags().GetStringAt(0), "Light");

    // The two flag sets used in the table: defined alone, and defined plus animatable. The flags
    // are compared whole, so an extra flag also fails a row.
    const uint32_t d = eVykPropertyDefined, da = eVykPropertyDefined | eVykPropertyAnimatable;
    struct Row {
        const char* name;
        const char* dataType;
        double value; // first component; text rows 0
        uint32_t flags;
    };
    // Row order is part of the expectation. A new property in the light has to be entered here at
    // the same position, or the rows after it are compared with the wrong properties.
    const Row rows[] = {
        {"Color", "Color", 1.0, da},
        {"LightType", "Enum", 0, d},
        {"CastLightOnObject", "Bool", 1, d},
        {"DrawVolumetricLight", "Bool", 1, d},
        {"DrawGroundProjection", "Bool", 1, d},
        {"DrawFrontFacingVolumetricLight", "Bool", 0, d},
        {"Intensity", "Number", 100.0, da},
        {"InnerAngle", "Number", 0.0, da},
        {"OuterAngle", "Number", 45.0, da},
        {"Fog", "Number", 50.0, da},
        {"DecayType", "Enum", 0, d},
        {"DecayStart", "Number", 0.0, da},
        {"FileName", "KString", 0, d},
        {"EnableNearAttenuation", "Bool", 0, d},
        {"NearAttenuationStart", "Number", 0, da},
        {"NearAttenuationEnd", "Number", 0, da},
        {"EnableFarAttenuation", "Bool", 0, d},
        {"FarAttenuationStart", "Number", 0, da},
        {"FarAttenuationEnd", "Number", 0, da},
        {"CastShadows", "Bool", 0, d},
        {"ShadowColor", "Color", 0, da},
        {"AreaLightShape", "Enum", 0, d},
        {"LeftBarnDoor", "Float", 20.0, da},
        {"RightBarnDoor", "Float", 20.0, da},
        {"TopBarnDoor", "Float", 20.0, da},
        {"BottomBarnDoor", "Float", 20.0, da},
        {"EnableBarnDoor", "Bool", 0, da},
    };
    // "Color" is the base's first property; the light's rows follow it in table order.
    VykProperty p = light->GetRootProperty().GetChild();
    for (const Row& row : rows) {
        // Fatal on purpose of the walk: once the siblings run out, the remaining rows have nothing
        // to be read from.
        ASSERT_TRUE(p.IsValid()) << row.name;
        EXPECT_STREQ(p.GetName(), row.name);
        EXPECT_STREQ(p.GetPropertyDataType().GetName(), row.dataType) << row.name;
        EXPECT_EQ(p.GetFlags(), row.flags) << row.name;
        const std::string type = row.dataType;
        // Picks the getter that fits the row's type and brings the result to a double. The
        // comparison can be exact because the defaults, such as 20 in a float, convert without
        // rounding.
        const double value = type == "Color" ? p.GetDouble3()[0]
                             : type == "KString" ? double(p.GetString().GetLen())
                             : type == "Bool" ? double(p.GetBool())
                             : type == "Enum" ? double(p.GetInt())
                             : type == "Float" ? double(p.GetFloat())
                                               : p.GetDouble();
        EXPECT_EQ(value, row.value) << row.name;
        p = p.GetSibling();
    }
    // The table must also be complete: a sibling after the last row means the light has a property
    // not listed above.
    EXPECT_FALSE(p.IsValid());
    // The loop looks at the first component of a colour; this also checks the third.
    EXPECT_EQ(light->Color.GetDouble3()[2], 1.0);

    for (const VykProperty* door : {&light->LeftBarnDoor, &light->RightBarnDoor, &light->TopBarnDoor,
                                    &light->BottomBarnDoor}) {
        EXPECT_EQ(door->GetMinLimit(), -90.0);
        EXPECT_EQ(door->GetMaxLimit(), 90.0);
    }
}

TEST_F(VykLightTest, EnumNamesAreKeptOnceHoweverOftenTheSetIsDefined)
{
    VykLight* light = VykLight::Create(mManager, "light");
    // Create has already defined the set, as the table test shows. Defining it again must not
    // append the names again, which would leave LightType with more than five.
    light->DefineProperties(false);
    light->DefineProperties(false);
    EXPECT_EQ(EnumNames(light->LightType), (std::vector<std::string>{"Point Light", "Infinite Light", "Spot Light",
                                                                     "Area Light", "Volume Light"}));
    EXPECT_EQ(EnumNames(light->DecayType), (std::vector<std::string>{"None", "Linear", "Quadratic", "Cubic"}));
    EXPECT_EQ(EnumNames(light->AreaLightShape), (std::vector<std::string>{"Rectangle", "Sphere"}));
    // The header's constants name the same values.
    EXPECT_EQ(EnumNames(light->LightType)[eVykLightSpot], "Spot Light");
    // Using the constants as indexes ties their numbers to the order of the names: Volume must be
    // 4, Cubic 3 and Sphere 1.
    EXPECT_EQ(EnumNames(light->LightType)[eVykLightVolume], "Volume Light");
    EXPECT_EQ(EnumNames(light->DecayType)[eVykDecayCubic], "Cubic");
    EXPECT_EQ(EnumNames(light->AreaLightShape)[eVykAreaLightSphere], "Sphere");
}

TEST_F(VykLightTest, OnlyTheLightsColourIsWhiteAndAnimatable)
{
    VykNull* other = VykNull::Create(mManager, "null");
    // Color belongs to the shared base, where it starts at 0.8. The light's 1.0 and its animatable
    // flag must not leak into other attributes.
    EXPECT_EQ(other->Color.GetDouble3()[0], 0.8);
    EXPECT_FALSE(other->Color.GetFlag(eVykPropertyAnimatable));
}

TEST_F(VykLightTest, ShadowTextureIsTheFirstTextureSource)
{
    VykLight* light = VykLight::Create(mManager, "light");
    EXPECT_EQ(light->GetShadowTexture(), nullptr);
    EXPECT_FALSE(light->SetShadowTexture(nullptr));
    VykTexture* first = VykTexture::Create(mManager, "first");
    VykTexture* second = VykTexture::Create(mManager, "second");
    EXPECT_TRUE(light->SetShadowTexture(first));
    EXPECT_EQ(light->GetShadowTexture(), first);
    // A second set succeeds but does not replace: the getter keeps returning the texture connected
    // first. A true result therefore does not mean that the new texture is the one in use.
    EXPECT_TRUE(light->SetShadowTexture(second));
    EXPECT_EQ(light->GetShadowTexture(), first);
}

} // namespace vyk_light_test
