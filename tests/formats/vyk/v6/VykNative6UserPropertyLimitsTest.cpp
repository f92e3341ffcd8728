// The limits of user properties through a VYK 6 trip: a property without
// limits is written and read back without them (and the caller's stays
// without), stored limits of every type that keeps them come back, one
// limit alone comes back alone.
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykProperty.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <optional>
#include <string>

namespace vyk6_user_property_limits_test {

constexpr int kVyk6Binary = 3;
constexpr int kVyk6Ascii = 4;

// An empty minimum or maximum means the test never sets that limit and expects the property to
// report none, both in the caller's scene and after reading back. Limits are held as double
// whatever the property's type.
struct LimitCase
{
    const char* name;
    VykStandardDataType type;
    bool animatable;
    std::optional<double> minimum;
    std::optional<double> maximum;
};

// Each name must be unique, because every property is created on the same node and found again by
// name. The rows cover types with no limits, then with both, and the last two with one side only.
const LimitCase kCases[] = {
    {"uNumber", VykStandardDataType::Number, true, {}, {}},
    {"uInteger", VykStandardDataType::Integer, true, {}, {}},
    {"uShort", VykStandardDataType::Short, true, {}, {}},
    {"uULongLong", VykStandardDataType::ULongLong, true, {}, {}},
    {"uBool", VykStandardDataType::Bool, true, {}, {}},
    {"uFloat", VykStandardDataType::Float, true, {}, {}},
    {"uColor", VykStandardDataType::Color, true, {}, {}},
    {"uStill", VykStandardDataType::Integer, false, {}, {}},
    {"uNumberLimited", VykStandardDataType::Number, true, -2.5, 8.0},
    {"uIntegerLimited", VykStandardDataType::Integer, true, -5.0, 5.0},
    {"uShortLimited", VykStandardDataType::Short, true, -300.0, 300.0},
    {"uBoolLimited", VykStandardDataType::Bool, true, 0.0, 1.0},
    {"uFloatLimited", VykStandardDataType::Float, true, -1.5, 2.5},
    {"uColorLimited", VykStandardDataType::Color, true, 0.0, 1.0},
    {"uStillLimited", VykStandardDataType::Integer, false, 1.0, 9.0},
    {"uNumberMaxOnly", VykStandardDataType::Number, true, {}, 4.0},
    {"uIntegerMinOnly", VykStandardDataType::Integer, true, -7.0, {}},
};

// Has to return void, since ASSERT_TRUE leaves the function early. A missing property ends only
// this check, and the caller's loop goes on to the next case.
void ExpectLimits(VykObject* object, const LimitCase& c, const char* where)
{
    const VykProperty property = object->FindProperty(c.name);
    ASSERT_TRUE(property.IsValid()) << c.name << " " << where;
    // Presence is compared in both directions, so a limit that appears from nowhere fails just as
    // a lost one does.
    EXPECT_EQ(property.HasMinLimit(), c.minimum.has_value()) << c.name << " " << where;
    EXPECT_EQ(property.HasMaxLimit(), c.maximum.has_value()) << c.name << " " << where;
    // The value is read only when the limit is both expected and present. If it is expected but
    // absent, the presence check has already failed.
    if (c.minimum && property.HasMinLimit()) {
        EXPECT_DOUBLE_EQ(property.GetMinLimit(), *c.minimum) << c.name << " " << where;
    }
    if (c.maximum && property.HasMaxLimit()) {
        EXPECT_DOUBLE_EQ(property.GetMaxLimit(), *c.maximum) << c.name << " " << where;
    }
}

class Native6UserPropertyLimits : public vyk7_test::NativeVyk7
{
};

TEST_F(Native6UserPropertyLimits, LimitsComeBackAsTheCallerHadThem)
{
    for (int format : {kVyk6Binary, kVyk6Ascii}) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "limits");
        VykNode* node = VykNode::Create(scene, "Holder");
        scene->GetRootNode()->AddChild(node);
        for (const LimitCase& c : kCases) {
            VykProperty property = VykProperty::CreateOnObject(node, VykGetStandardDataType(c.type), c.name, "");
            ASSERT_TRUE(property.IsValid()) << c.name;
            property.ModifyFlag(eVykPropertyUserDefined, true);
            property.ModifyFlag(eVykPropertyAnimatable, c.animatable);
            // Only the limits in the row are set. For uNumberMaxOnly just SetMaxLimit(4.0) runs,
            // so HasMinLimit must still be false after the trip.
            if (c.minimum)
                property.SetMinLimit(*c.minimum);
            if (c.maximum)
                property.SetMaxLimit(*c.maximum);
        }
        const std::string path = PathOf("limits" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        // Checked after the export, so that limits the writer might add to the source properties
        // would show up here.
        for (const LimitCase& c : kCases)
            ExpectLimits(node, c, "in the caller's scene");

        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        // The holder is taken by index below, so the root must have exactly one child.
        ASSERT_EQ(read->GetRootNode()->GetChildCount(), 1);
        VykNode* holder = read->GetRootNode()->GetChild(0);
        for (const LimitCase& c : kCases)
            ExpectLimits(holder, c, "read back");
    }
}

} // namespace vyk6_user_property_limits_test
