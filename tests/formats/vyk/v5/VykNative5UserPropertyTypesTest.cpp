// A user property of each type on a VYK 5 trip, binary and ASCII: its type,
// value, flags, enum names and keys come back as written.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/kernel/VykBlob.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykDistance.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <string>

namespace vyk5_user_property_types_test {

using vyk5_test::Native5;
using vyk5_test::SomeMatrix;

// The property read back may carry the from-file flag, which the written one lacks. Clearing that
// single bit lets the test compare all other flags for equality.
constexpr uint32_t kNotReaderMarks = ~static_cast<uint32_t>(eVykPropertyFromFile);
constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// One row is one property in a scene and file of its own, so a failure points at a single type.
// Only the animatable and hidden bits of the flags take effect, because OneUserScene applies no
// others.
struct TypeCase
{
    const char* name;
    VykStandardDataType type;
    uint32_t flags;  // besides user-defined
    int keyedChannel; // -1: no keys
    void (*set)(VykProperty&);
};

constexpr uint32_t kAnimatable = eVykPropertyAnimatable;

// Passes the value by address with a type tag, so T and the tag must agree in size and kind, as
// int8_t and eVykChar do. The callers name T explicitly; otherwise a literal such as -5 would be
// deduced as int.
template <typename T>
void SetAs(VykProperty& property, T value, VykType type)
{
    property.Set(&value, type, false);
}

// The unsigned rows hold values beyond the signed type of the same width: 250 is over 127, 60000
// over 32767 and 4000000000 over 2147483647. Both 64-bit values are odd and need more than 53
// bits, so a double cannot hold them exactly.
const TypeCase kCases[] = {
    {"uBool", VykStandardDataType::Bool, kAnimatable, -1, [](VykProperty& p) { p.Set(true); }},
    {"uInt", VykStandardDataType::Integer, kAnimatable, -1, [](VykProperty& p) { p.SetInt(7); }},
    {"uFloat", VykStandardDataType::Float, kAnimatable, -1, [](VykProperty& p) { p.Set(2.5f); }},
    {"uKeyed", VykStandardDataType::Number, kAnimatable, 0, [](VykProperty& p) { p.Set(3.25); }},
    {"uStatic", VykStandardDataType::Number, 0, -1, [](VykProperty& p) { p.Set(-8.5); }},
    {"uHidden", VykStandardDataType::Number, eVykPropertyHidden, -1, [](VykProperty& p) { p.Set(1.5); }},
    {"uVec", VykStandardDataType::Vector, kAnimatable, 1, [](VykProperty& p) { p.Set(VykDouble3(1.5, -2.0, 3.0)); }},
    {"uColor", VykStandardDataType::Color, kAnimatable, -1,
     [](VykProperty& p) { p.Set(VykDouble3(0.25, 0.5, 0.75)); }},
    {"uVec4", VykStandardDataType::Vector4, 0, -1, [](VykProperty& p) { p.Set(VykDouble4(1.0, 2.0, 3.0, 4.5)); }},
    {"uMatrix", VykStandardDataType::Matrix, 0, -1, [](VykProperty& p) { p.Set(SomeMatrix()); }},
    {"uEnum", VykStandardDataType::Enum, 0, -1,
     [](VykProperty& p) {
         // The entries are added before the value is set, so 2 already has an entry to stand for:
         // counted from zero it is "two", the last one.
         for (const char* text : {"zero", "one", "two"})
             p.AddEnumValue(text);
         p.SetInt(2);
     }},
    {"uString", VykStandardDataType::KString, 0, -1, [](VykProperty& p) { p.Set(VykString("a text with spaces")); }},
    {"uTime", VykStandardDataType::Time, 0, -1, [](VykProperty& p) { p.Set(VykTime(123456789)); }},
    {"uDistance", VykStandardDataType::Distance, 0, -1, [](VykProperty& p) { p.Set(VykDistance(2.5f, "cm")); }},
    {"uChar", VykStandardDataType::Byte, kAnimatable, -1, [](VykProperty& p) { SetAs<int8_t>(p, -5, eVykChar); }},
    {"uUChar", VykStandardDataType::UByte, 0, -1, [](VykProperty& p) { SetAs<uint8_t>(p, 250, eVykUChar); }},
    {"uShort", VykStandardDataType::Short, 0, -1, [](VykProperty& p) { SetAs<int16_t>(p, -1234, eVykShort); }},
    {"uUShort", VykStandardDataType::UShort, 0, -1, [](VykProperty& p) { SetAs<uint16_t>(p, 60000, eVykUShort); }},
    {"uUInt", VykStandardDataType::UInteger, 0, -1, [](VykProperty& p) { SetAs<uint32_t>(p, 4000000000u, eVykUInt); }},
    {"uInt64", VykStandardDataType::LongLong, 0, -1,
     [](VykProperty& p) { SetAs<int64_t>(p, -1234567890123456789, eVykLongLong); }},
    {"uUInt64", VykStandardDataType::ULongLong, 0, -1,
     [](VykProperty& p) { SetAs<uint64_t>(p, 18000000000000000001u, eVykULongLong); }},
    {"uHalf", VykStandardDataType::HalfFloat, kAnimatable, -1, [](VykProperty& p) { SetAs<float>(p, -1.5f, eVykFloat); }},
    {"uVec2", VykStandardDataType::Vector2, 0, -1, [](VykProperty& p) { p.Set(VykDouble2(0.25, -4.5)); }},
    {"uDateTime", VykStandardDataType::DateTime, 0, -1,
     [](VykProperty& p) { p.Set(VykDateTime(24, 12, 2025, 18, 30, 15, 250)); }},
    {"uBlob", VykStandardDataType::Blob, 0, -1,
     [](VykProperty& p) {
         // A zero byte stands before the last byte and the length is passed along, so data that
         // was cut at a zero would come back too short.
         const uint8_t bytes[] = {1, 2, 3, 250, 0, 7};
         p.Set(VykBlob(bytes, static_cast<int>(sizeof bytes)));
     }},
};

// Entry k of this array and of the next belongs to key k. Both need at least three entries, since
// the loops that write and check the keys run to three.
const float kKeyValues[] = {4.0f, 6.0f, 3.0f};
const int32_t kKeyKinds[] = {eVykKeyCubic, eVykKeyConstant, eVykKeyCubic};

class Native5UserPropertyTypes : public Native5
{
protected:
    // A node "Box" with the case's user property, keyed in "Take 1" when the
    // case says so.
    VykScene* OneUserScene(const TypeCase& c)
    {
        VykScene* scene = VykScene::Create(mManager, "types");
        VykNode* box = VykNode::Create(scene, "Box");
        scene->GetRootNode()->AddChild(box);
        VykProperty property = VykProperty::CreateOnObject(box, VykGetStandardDataType(c.type), c.name, "");
        property.ModifyFlag(eVykPropertyUserDefined, true);
        // Both flags are set or cleared outright, so the result does not depend on what a new
        // property starts with. A row with flags 0, such as "uStatic", ends up with neither.
        for (const VykPropertyFlag flag : {eVykPropertyAnimatable, eVykPropertyHidden})
            property.ModifyFlag(flag, (c.flags & flag) != 0);
        c.set(property);
        // Rows without keys get no animation stack at all, so ExpectKeys must not be called for
        // them.
        if (c.keyedChannel < 0)
            return scene;
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "Take 1");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "Layer0");
        stack->AddMember(layer);
        VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(layer, true);
        // The curve goes on the row's channel only: 0 for the single number "uKeyed", 1 for the
        // middle component of "uVec".
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), c.keyedChannel);
        for (int k = 0; k < 3; ++k)
            curve->SetKeyFields(k, VykTime(k * kSecond), kKeyValues[k], kKeyKinds[k]);
        // The test compares this flag along with the others, so the reader has to restore it on a
        // keyed property.
        property.ModifyFlag(eVykPropertyAnimated, true);
        scene->ActiveAnimStackName.Set("Take 1");
        return scene;
    }

    static void ExpectKeys(VykScene* scene, const TypeCase& c)
    {
        VykAnimStack* stack = scene->FindAnimStack("Take 1");
        ASSERT_NE(stack, nullptr);
        const VykProperty property = scene->FindNodeByName("Box")->FindProperty(c.name);
        VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(stack->GetLayer(0), false);
        ASSERT_NE(curveNode, nullptr);
        for (int channel = 0; channel < curveNode->GetChannelCount(); ++channel) {
            VykAnimCurve* curve = curveNode->GetCurve(channel, 0);
            if (channel != c.keyedChannel) {
                // A channel without keys may come back with no curve or with an empty one; both
                // pass. For "uVec" this concerns channels 0 and 2.
                EXPECT_TRUE(!curve || curve->GetKeyCount() == 0) << channel;
                continue;
            }
            ASSERT_NE(curve, nullptr);
            ASSERT_EQ(curve->GetKeyCount(), 3);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(curve->GetKeyTime(k), VykTime(k * kSecond)) << k;
                EXPECT_EQ(curve->GetKeyValue(k), kKeyValues[k]) << k;
                // The constant key between two cubic ones shows that the kind is kept per key and
                // not once for the whole curve.
                EXPECT_EQ(curve->GetKeyInterpolation(k), kKeyKinds[k]) << k;
            }
        }
    }
};

TEST_F(Native5UserPropertyTypes, EachTypeComesBackWithItsValueFlagsEnumNamesAndKeys)
{
    for (const int fileType : {1, 0}) {
        for (const TypeCase& c : kCases) {
            // Names the row and file type in each failure message; without it the many passes
            // through this loop would look alike.
            SCOPED_TRACE(std::string(c.name) + (fileType == 1 ? " binary" : " ASCII"));
            VykScene* scene = OneUserScene(c);
            const std::string path = PathOf(std::string(c.name) + std::to_string(fileType) + ".vyk");
            ASSERT_TRUE(WriteFile(scene, path, fileType));
            VykScene* read = VykScene::Create(mManager, "read");
            ASSERT_EQ(Import(read, path), 0);
            VykNode* box = read->FindNodeByName("Box");
            ASSERT_NE(box, nullptr);
            // The expected side is read from the source scene after the write, so the comparison
            // is between two properties and not with the table.
            const VykProperty written = scene->FindNodeByName("Box")->FindProperty(c.name);
            const VykProperty back = box->FindProperty(c.name);
            ASSERT_TRUE(back.IsValid());
            EXPECT_STREQ(back.GetPropertyDataType().GetName(), written.GetPropertyDataType().GetName());
            EXPECT_TRUE(vyk7_test::DoublesNear(back, written, fileType == 0 ? 1e-12 : 0.0));
            EXPECT_EQ(back.GetFlags() & kNotReaderMarks, written.GetFlags());
            // Must hold before the loop, which uses the written count to index the entries of both
            // properties.
            ASSERT_EQ(back.GetEnumCount(), written.GetEnumCount());
            for (int e = 0; e < written.GetEnumCount(); ++e)
                EXPECT_STREQ(back.GetEnumValue(e), written.GetEnumValue(e));
            if (c.keyedChannel >= 0)
                ExpectKeys(read, c);
            // Each pass creates two scenes, so both go before the next one starts. This has to
            // stay last, as the nodes and properties used above belong to these scenes.
            read->Destroy();
            scene->Destroy();
        }
    }
}

} // namespace vyk5_user_property_types_test
