/*
 * Pins the table of value types that animation channels refer to by name: what start-up puts in
 * it, how lookup answers, and how each type sizes, names, prints, parses and compares its values.
 * Types are identified by pointer, so tests get them through Find and compare addresses where
 * identity matters. The tests rely on the table being filled before they start, and they only read
 * it. The one that adds types does so in a child process. The last test is separate and checks a
 * few shared constants.
 */
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"

#include "vyksdk/conversion/triangulation/VykKernelTolerances.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/geometry/VykCacheChunkTags.h"
#include "vyksdk/scene/materials/VykTextureChannelNames.h"
#include "vyksdk/scene/document/VykStaticInit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

TEST(KFCurveNodeDataType, StartUpRegistersTheStandardTypesInByteOrder)
{
    EXPECT_TRUE(VykStaticInitDone());
    // In byte order capitals come before small letters and a blank before both, so "IK Reach
    // Rotation" precedes "Integer" and "Look at" follows the "Lcl" names. A new type has to be
    // inserted here at its sorted place.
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
        EXPECT_EQ(KFCurveNodeDataType::GetAt(i)->GetName(), expected[i]) << i;
    // There are 47 types, so 47 is the first index past the end. Indices outside the table on
    // either side give null.
    EXPECT_EQ(KFCurveNodeDataType::GetAt(47), nullptr);
    EXPECT_EQ(KFCurveNodeDataType::GetAt(-1), nullptr);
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
        const char* secondComponent;
    };
    // Sizes are 8 bytes per component: 24 for three, 128 for a matrix of sixteen. Time is the
    // exception, with 8 bytes and no components. A null second name marks the types that name no
    // components at all, while the others answer "?" for an index they have no name for.
    const Case cases[] = {
        {"Number", KFCurveChannelKind::Scalar, 8, 1, "Number", nullptr},
        {"Time", KFCurveChannelKind::Time, 8, 0, "Time", "?"},
        {"Visibility", KFCurveChannelKind::Scalar, 8, 1, "Number", nullptr},
        {"Trigger", KFCurveChannelKind::Scalar, 8, 1, "Number", nullptr}, // the "Action" type
        {"Color", KFCurveChannelKind::ColorRGB, 24, 3, "Vector", "g"},
        {"ColorAndAlpha", KFCurveChannelKind::ColorRGBA, 32, 4, "Vector4", "g"},
        {"Translation UV", KFCurveChannelKind::TranslationUV, 24, 3, "Vector", "V"},
        {"HSB", KFCurveChannelKind::HSB, 24, 3, "Vector", "S"},
        {"Lcl Rotation", KFCurveChannelKind::VectorXYZ, 24, 3, "Vector", "y"},
        {"Matrix Scaling", KFCurveChannelKind::Matrix, 128, 16, "Matrix", nullptr},
        {"Lcl Quaternion", KFCurveChannelKind::VectorXYZW, 32, 4, "Vector4", "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KFCurveNodeDataType* type = KFCurveNodeDataType::Find(c.name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetKind(), c.kind);
        EXPECT_EQ(type->GetSize(), c.size);
        EXPECT_EQ(type->GetComponentCount(), c.components);
        EXPECT_STREQ(type->GetBaseType()->GetName(), c.base);
        // EXPECT_STREQ treats two null pointers as equal, so the same line serves the types
        // without component names.
        EXPECT_STREQ(type->GetComponentName(1), c.secondComponent);
        EXPECT_STREQ(type->GetComponentName(4), c.secondComponent ? "?" : nullptr);
    }
    EXPECT_EQ(KFCurveNodeDataType::Find("number"), nullptr);
    EXPECT_EQ(KFCurveNodeDataType::Find("Nothing"), nullptr);
    EXPECT_EQ(KFCurveNodeDataType::Find(nullptr), nullptr);
}

TEST(KFCurveNodeDataType, ScalarTypesParseAndFormatNumbers)
{
    const KFCurveNodeDataType* number = KFCurveNodeDataType::Find("Number");
    ASSERT_NE(number, nullptr);
    // Starts at 5 so that the default of 0 can be seen to have been written.
    double value = 5.0;
    EXPECT_TRUE(number->SetDefaultValues(&value));
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(number->ParseValues("2.5", &value));
    EXPECT_EQ(value, 2.5);
    char text[32];
    EXPECT_TRUE(number->FormatValues(text, sizeof text, &value));
    EXPECT_STREQ(text, "2.50");
    const KFCurveNodeDataType* vector = KFCurveNodeDataType::Find("Vector");
    // The text has no opening brace, so it is refused before a component is stored. That matters
    // here, as there is room for one double and a vector would write three.
    EXPECT_FALSE(vector->ParseValues("1", &value));
}

TEST(KFCurveNodeDataType, SortOrderTriggerAndCaseSensitiveLookup)
{
    EXPECT_EQ(KFCurveNodeDataType::GetCount(), 47);
    EXPECT_STREQ(KFCurveNodeDataType::GetAt(0)->GetName(), "Action");
    const char* const before[][2] = {
        {"IK Reach Rotation", "IK Reach Translation"}, {"Vector", "Vector4"}, {"Matrix", "Matrix Rotation"}};
    // Finds the position by comparing pointers. A name that Find does not know gives null, which
    // matches no entry, so the result is -1.
    auto indexOf = [](const char* name) {
        for (int i = 0; i < KFCurveNodeDataType::GetCount(); ++i) {
            if (KFCurveNodeDataType::GetAt(i) == KFCurveNodeDataType::Find(name))
                return i;
        }
        return -1;
    };
    for (const auto& pair : before) {
        SCOPED_TRACE(pair[0]);
        // Without this check a missing first name would pass the comparison below, since -1 is
        // less than a valid index.
        EXPECT_GE(indexOf(pair[0]), 0);
        EXPECT_LT(indexOf(pair[0]), indexOf(pair[1]));
    }
    // "Trigger" is a second name for the "Action" type and leads to the same object, not to a
    // copy.
    EXPECT_EQ(KFCurveNodeDataType::Find("Trigger"), KFCurveNodeDataType::Find("Action"));
    EXPECT_EQ(KFCurveNodeDataType::Find("lcl translation"), nullptr);
    EXPECT_NE(KFCurveNodeDataType::Find("Lcl Translation"), nullptr);
}

TEST(KFCurveNodeDataType, VectorTextFormsFormatAndParse)
{
    struct Case
    {
        const char* type;
        std::vector<double> values;
        std::string text;
    };
    // Types with several components are written in braces with commas and no blanks, a single
    // number is written bare. Both use two decimals.
    const Case cases[] = {
        {"Lcl Translation", {1.0, 2.5, -3.0}, "{1.00,2.50,-3.00}"},
        {"Quaternion", {0.0, 0.25, -0.5, 1.0}, "{0.00,0.25,-0.50,1.00}"},
        {"Number", {3.14159}, "3.14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const KFCurveNodeDataType* type = KFCurveNodeDataType::Find(c.type);
        ASSERT_NE(type, nullptr);
        char text[128];
        ASSERT_TRUE(type->FormatValues(text, sizeof text, c.values.data()));
        EXPECT_EQ(std::string(text), c.text);
        std::vector<double> back(c.values.size(), 99.0);
        EXPECT_TRUE(type->ParseValues(text, back.data()));
        // Two decimals lose at most half a hundredth: 3.14159 comes back as 3.14, which is 0.00159
        // off.
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_NEAR(back[i], c.values[i], 0.005) << i;
    }
    // Sixteen components: the same form, built here from the values.
    const KFCurveNodeDataType* matrix = KFCurveNodeDataType::Find("Matrix Transformation");
    double values[16];
    std::string expected = "{";
    for (int i = 0; i < 16; ++i) {
        // Multiples of 0.5 from -2 to 5.5 survive printing with two decimals unchanged, so the
        // values read back can be compared exactly.
        values[i] = i * 0.5 - 2.0;
        char piece[16];
        std::snprintf(piece, sizeof piece, "%.2f", values[i]);
        expected += (i ? "," : "") + std::string(piece);
    }
    expected += "}";
    char text[256];
    ASSERT_TRUE(matrix->FormatValues(text, sizeof text, values));
    EXPECT_EQ(std::string(text), expected);
    double back[16] = {};
    EXPECT_TRUE(matrix->ParseValues(text, back));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i], values[i]) << i;
}

TEST(KFCurveNodeDataType, ParseRulesForVectorAndNumberText)
{
    struct Case
    {
        const char* type;
        const char* text;
        bool ok;
        std::vector<double> expected; // the values after the call, from 9 each
    };
    // Values are stored as they are read and a failure does not take them back: "{1,2}" leaves 1
    // and 2 in place and the third at 9. Blanks are accepted before a number but not before a
    // comma, and text after the closing brace is ignored. A plain number succeeds even for "abc",
    // which gives 0.
    const Case cases[] = {
        {"Vector", "{1,2}", false, {1.0, 2.0, 9.0}},
        {"Vector", "{ 1, 2, 3}tail", true, {1.0, 2.0, 3.0}},
        {"Vector", "1,2,3}", false, {9.0, 9.0, 9.0}},
        {"Vector", "{1 ,2,3}", false, {1.0, 9.0, 9.0}},
        {"Vector", "{1,,3}", false, {1.0, 9.0, 9.0}},
        {"Vector", "{1,2,3", false, {1.0, 2.0, 3.0}},
        {"Number", "abc", true, {0.0}},
        {"Number", "-4.5e1x", true, {-45.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const KFCurveNodeDataType* type = KFCurveNodeDataType::Find(c.type);
        std::vector<double> values(c.expected.size(), 9.0);
        EXPECT_EQ(type->ParseValues(c.text, values.data()), c.ok);
        EXPECT_EQ(values, c.expected);
    }
}

TEST(KFCurveNodeDataType, FormattingIsCutToTheBufferAndRefusesAnEmptyOne)
{
    const KFCurveNodeDataType* translation = KFCurveNodeDataType::Find("Lcl Translation");
    const double values[3] = {1.0, 2.5, -3.0};
    char text[8];
    // The filler shows how far each call writes.
    std::memset(text, '#', sizeof text);
    EXPECT_TRUE(translation->FormatValues(text, 4, values));
    // A size of 4 leaves room for three characters and the terminator. The text is cut there and
    // the call still succeeds, so a true result does not mean that the text is complete.
    EXPECT_STREQ(text, "{1.");
    EXPECT_EQ(text[4], '#');
    EXPECT_TRUE(KFCurveNodeDataType::Find("Number")->FormatValues(text, 4, values));
    EXPECT_STREQ(text, "1.0");
    EXPECT_TRUE(translation->FormatValues(text, 1, values));
    EXPECT_STREQ(text, "");
    text[0] = '#';
    // With a size of zero or less there is no room even for the terminator, so the call fails and
    // the buffer stays as it was.
    EXPECT_FALSE(translation->FormatValues(text, 0, values));
    EXPECT_FALSE(translation->FormatValues(text, -3, values));
    EXPECT_EQ(text[0], '#');
}

TEST(KFCurveNodeDataType, TimeValuesUseTheTimeText)
{
    const KFCurveNodeDataType* time = KFCurveNodeDataType::Find("Time");
    VykTime value(VykTime::kTicksPerSecond * 2);
    char text[64];
    ASSERT_TRUE(time->FormatValues(text, sizeof text, &value));
    char expected[64];
    // The expected text is made with the time class itself, so this test pins which arguments the
    // type passes on and not the layout of the text.
    value.FormatText(expected, sizeof expected, 5, VykTimeMode::Default, VykTimeProtocol::DefaultProtocol);
    EXPECT_STREQ(text, expected);
    // Starts at 7 ticks, which is neither the parsed value nor the default, so both writes can be
    // seen.
    VykTime back(7);
    EXPECT_TRUE(time->ParseValues(text, &back));
    EXPECT_EQ(back.Get(), value.Get());
    EXPECT_TRUE(time->SetDefaultValues(&back));
    EXPECT_EQ(back.Get(), 0);
    // A time is its own value type, while the values of a colour are plain numbers.
    EXPECT_EQ(KFCurveNodeDataType::GetValueType(time), time);
    EXPECT_EQ(KFCurveNodeDataType::GetValueType(KFCurveNodeDataType::Find("Color")),
              KFCurveNodeDataType::Find("Number"));
}

TEST(KFCurveNodeDataType, ComponentNamesCompareAndDiscreteTypes)
{
    const KFCurveNodeDataType* color = KFCurveNodeDataType::Find("Color");
    EXPECT_STREQ(color->GetComponentName(0), "r");
    EXPECT_STREQ(color->GetComponentName(2), "b");
    EXPECT_STREQ(color->GetComponentName(3), "?");
    EXPECT_STREQ(KFCurveNodeDataType::Find("Time")->GetComponentName(0), "?");
    EXPECT_STREQ(KFCurveNodeDataType::Find("Scaling UV")->GetComponentName(2), "?");
    EXPECT_STREQ(KFCurveNodeDataType::Find("HSB")->GetComponentName(0), "H");

    struct Case
    {
        const char* type;
        double a[3];
        double b[3];
        double tolerance;
        bool equal;
    };
    const double nan = std::nan("");
    // The tolerance applies to each component on its own: 0.001 is within 0.01 but not within
    // 0.0001. A difference with NaN is not greater than any tolerance, so such a component does
    // not make the values unequal.
    const Case cases[] = {
        {"Vector", {0, 0, 0}, {0, 0.001, 0}, 0.01, true},
        {"Vector", {0, 0, 0}, {0, 0.001, 0}, 0.0001, false},
        {"Vector", {0, nan, 0}, {0, 1, 0}, 0.0001, true},
        {"Number", {1, 0, 0}, {1.5, 0, 0}, 0.4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KFCurveNodeDataType::CompareValues(KFCurveNodeDataType::Find(c.type), c.a, c.b, c.tolerance), c.equal)
            << c.type << " " << c.tolerance;
    const KFCurveNodeDataType* time = KFCurveNodeDataType::Find("Time");
    // Times are compared exactly. One tick apart is unequal although the tolerance is 10, and
    // equal times pass with a tolerance of 0.
    const VykTime t1(5), t2(6);
    EXPECT_TRUE(KFCurveNodeDataType::CompareValues(time, &t1, &t1, 0.0));
    EXPECT_FALSE(KFCurveNodeDataType::CompareValues(time, &t1, &t2, 10.0));

    for (const char* name : {"Bool", "Action", "Integer", "Enum", "Camera Index", "Visibility", "Trigger"})
        EXPECT_TRUE(KFCurveNodeDataType::IsDiscrete(KFCurveNodeDataType::Find(name))) << name;
    for (const char* name : {"Number", "Float", "Time", "Vector"})
        EXPECT_FALSE(KFCurveNodeDataType::IsDiscrete(KFCurveNodeDataType::Find(name))) << name;
    // Has the name of a registered type but is a different object. The test for discrete types
    // goes by address, so it answers false.
    const KFCurveNodeDataType lookalike("Bool");
    EXPECT_FALSE(KFCurveNodeDataType::IsDiscrete(&lookalike));
}

TEST(KFCurveNodeDataType, PlainTypesRefuseEveryOperation)
{
    // Made from a name alone, this type has no value operations. Each call answers false and
    // leaves the value and the text buffer untouched, and the type counts as its own base.
    const KFCurveNodeDataType plain("Mine");
    double value = 3.0;
    char text[8] = "keep";
    EXPECT_FALSE(plain.SetDefaultValues(&value));
    EXPECT_FALSE(plain.ParseValues("1", &value));
    EXPECT_FALSE(plain.FormatValues(text, sizeof text, &value));
    EXPECT_EQ(value, 3.0);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(plain.GetComponentName(0), nullptr);
    EXPECT_EQ(plain.GetBaseType(), &plain);
}

// Registers four more types and exits with 0 when each answer is the expected one.
[[noreturn]] void RegisterPastTheCapacity()
{
    // Static because the table keeps the addresses passed in: below, entry 0 is the very object
    // registered from this array.
    static KFCurveNodeDataType extra[4] = {KFCurveNodeDataType("Vector"), KFCurveNodeDataType("Aaa"),
                                           KFCurveNodeDataType("Trigger"), KFCurveNodeDataType("Zzz")};
    KFCurveNodeDataType* const vector = KFCurveNodeDataType::Find("Vector");
    KFCurveNodeDataType* const action = KFCurveNodeDataType::Find("Action");
    // Register answers with the type that the name led to before the call, or null if there was
    // none. It adds the new entry in both cases: the table goes from 47 to 50 with three calls,
    // two of which return an existing type.
    bool ok = KFCurveNodeDataType::Register(&extra[0]) == vector;
    ok = ok && KFCurveNodeDataType::Register(&extra[1]) == nullptr;
    ok = ok && KFCurveNodeDataType::Register(&extra[2]) == action;
    ok = ok && KFCurveNodeDataType::GetCount() == 50 && KFCurveNodeDataType::GetAt(0) == &extra[1];
    // The table is full at 50, so this type is refused. Null is also the answer for a new name
    // that was added, as with "Aaa", so only the count and the lookup tell the two apart.
    ok = ok && KFCurveNodeDataType::Register(&extra[3]) == nullptr && KFCurveNodeDataType::GetCount() == 50;
    ok = ok && KFCurveNodeDataType::Find("Zzz") == nullptr;
    // The exit code carries the result to the parent process, which cannot see a check that fails
    // in the child.
    std::exit(ok ? 0 : 1);
}

// Registering changes the process-wide registry, so it runs in a child process.
TEST(KFCurveNodeDataTypeDeathTest, RegisterAnswersTheLookupAndRefusesPastFifty)
{
    EXPECT_EXIT(RegisterPastTheCapacity(), ::testing::ExitedWithCode(0), "");
}

TEST(SharedConstants, ChunkTagsPutTheFirstCharacterHighest)
{
    // The first letter fills the top byte: 0x43 for C down to 0x48 for H in the lowest.
    EXPECT_EQ(kVykTagCache, 0x43414348u); // "CACH"
    EXPECT_EQ(kVykTagVersion, 0x5652534Eu); // "VRSN"
    EXPECT_STREQ(kVykTextureChannelNames[0], "DiffuseColor");
    EXPECT_STREQ(kVykTextureChannelNames[16], "VectorDisplacementColor");
    // The cosine limit is derived from the sine limit taken as an angle in radians, which is close
    // enough for tiny angles. The two constants must be changed together.
    EXPECT_DOUBLE_EQ(kVykKernelCosAngleEpsilon, std::cos(kVykKernelSinAngleEpsilon));
}
