/*
 * Checks the table of curve data types that start-up code fills, and a few constants set up
 * alongside it. The tests register nothing themselves, so they depend on static initialization
 * having finished. The first one fixes the table's exact content and order, the next ones look
 * types up by name and compare their properties and number handling, and the last covers tags,
 * channel names and an angle tolerance.
 */
#include "vyksdk/animation/KFCurveNodeDataType.h"

#include "vyksdk/objectmodel/VykStaticInit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST(KFCurveNodeDataType, StartUpRegistersTheStandardTypesInByteOrder)
{
    // Checked first because the table below is filled by this initialization.
    EXPECT_TRUE(VykStaticInitDone());
    // Byte order is case-sensitive: "IK Reach Rotation" precedes "Integer" because 'K' (0x4B) is
    // below 'n' (0x6E). A newly registered type has to be inserted here at its sorted place.
    const std::vector<std::string> expected = {
        "Action", "Bool", "Camera Index", "Color", "ColorAndAlpha", "Cone angle", "Enum", "FieldOfView",
        "FieldOfViewX", "FieldOfViewY", "Float", "Fog", "HSB", "IK Reach Rotation", "IK Reach Translation",
        "Integer", "Intensity", "Lcl Quaternion", "Lcl Rotation", "Lcl Scaling", "Lcl Translation", "Look at",
        "Matrix", "Matrix Rotation", "Matrix Scaling", "Matrix Transformation", "Matrix Translation", "Number",
        "Occlusion", "OpticalCenterX", "OpticalCenterY", "Orientation", "Quaternion", "Real", "Roll", "Rotation",
        "Scaling", "Scaling UV", "Shape", "Time", "TimeWarp", "Translation", "Translation UV", "Vector", "Vector4",
        "Visibility", "Weight"};
    ASSERT_EQ(KFCurveNodeDataType::GetCount(), int(expected.size()));
    for (int i = 0; i < KFCurveNodeDataType::GetCount(); ++i)
        EXPECT_EQ(KFCurveNodeDataType::Get(i)->GetName(), expected[i]) << i;
    // The list has 47 names, so 46 is the last valid index and 47 is the first one past the end.
    EXPECT_EQ(KFCurveNodeDataType::Get(47), nullptr);
    EXPECT_EQ(KFCurveNodeDataType::Get(-1), nullptr);
}

TEST(KFCurveNodeDataType, LookupGivesKindSizeComponentsAndBase)
{
    struct Case
    {
        const char* name;
        KFCurveChannelKind kind;
        int size;
        int components;
        const char* base;
        // The expected name of component 1; "?" stands for a component without a name, which
        // includes those of a matrix although it has 16.
        const char* secondComponent;
    };
    // Except for Time, which has a size but no components, the size is 8 bytes per component: 3
    // give 24 and 16 give 128.
    const Case cases[] = {
        {"Number", KFCurveChannelKind::Scalar, 8, 1, "Number", "?"},
        {"Time", KFCurveChannelKind::Time, 8, 0, "Time", "?"},
        {"Visibility", KFCurveChannelKind::Scalar, 8, 1, "Number", "?"},
        {"Trigger", KFCurveChannelKind::Scalar, 8, 1, "Number", "?"}, // the "Action" type
        {"Color", KFCurveChannelKind::ColorRGB, 24, 3, "Vector", "G"},
        {"ColorAndAlpha", KFCurveChannelKind::ColorRGBA, 32, 4, "Vector4", "G"},
        {"Translation UV", KFCurveChannelKind::TranslationUV, 24, 3, "Vector", "V"},
        {"HSB", KFCurveChannelKind::HSB, 24, 3, "Vector", "S"},
        {"Lcl Rotation", KFCurveChannelKind::VectorXYZ, 24, 3, "Vector", "Y"},
        {"Matrix Scaling", KFCurveChannelKind::Matrix, 128, 16, "Matrix", "?"},
        {"Lcl Quaternion", KFCurveChannelKind::VectorXYZW, 32, 4, "Vector4", "Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KFCurveNodeDataType* type = KFCurveNodeDataType::Find(c.name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetKind(), c.kind);
        EXPECT_EQ(type->GetSize(), c.size);
        EXPECT_EQ(type->GetComponentCount(), c.components);
        EXPECT_STREQ(type->GetBase()->GetName(), c.base);
        EXPECT_STREQ(type->GetComponentName(1), c.secondComponent);
        // Index 4 lies past the last component of the types listed, except the matrix, whose
        // components are unnamed anyway.
        EXPECT_STREQ(type->GetComponentName(4), "?");
    }
    // Lookup is case-sensitive, and a null name is answered with null like an unknown one.
    EXPECT_EQ(KFCurveNodeDataType::Find("number"), nullptr);
    EXPECT_EQ(KFCurveNodeDataType::Find("Nothing"), nullptr);
    EXPECT_EQ(KFCurveNodeDataType::Find(nullptr), nullptr);
}

TEST(KFCurveNodeDataType, ScalarTypesParseAndFormatNumbers)
{
    const KFCurveNodeDataType* number = KFCurveNodeDataType::Find("Number");
    ASSERT_NE(number, nullptr);
    // Starts away from zero so that the write by SetToDefault shows.
    double value = 5.0;
    number->SetToDefault(&value);
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(number->Parse("2.5", &value));
    EXPECT_EQ(value, 2.5);
    EXPECT_STREQ(number->Format(&value).Buffer(), "2.50");
    const KFCurveNodeDataType* vector = KFCurveNodeDataType::Find("Vector");
    // A Vector takes 24 bytes but value holds only 8, so this relies on Parse refusing before it
    // writes and on Format returning empty text without reading three components.
    EXPECT_FALSE(vector->Parse("1", &value));
    EXPECT_STREQ(vector->Format(&value).Buffer(), "");
}

TEST(VykStaticInit, ChunkTagsPutTheFirstCharacterHighest)
{
    // The first character lands in the top byte: 'C' 0x43, 'A' 0x41, 'C' 0x43, 'H' 0x48 give
    // 0x43414348.
    EXPECT_EQ(kVykTagCache, 0x43414348u); // "CACH"
    EXPECT_EQ(kVykTagVersion, 0x5652534Eu); // "VRSN"
    EXPECT_STREQ(kVykTextureChannelNames[0], "DiffuseColor");
    EXPECT_STREQ(kVykTextureChannelNames[16], "VectorDisplacementColor");
    // The cosine tolerance must stay derived from the sine one, which is used here as an angle in
    // radians.
    EXPECT_DOUBLE_EQ(kVykKernelCosAngleEpsilon, std::cos(kVykKernelSinAngleEpsilon));
}
