// User properties on VYK 5 trips: values, labels, limits and keys come back
// under the names they had, however often the scene travels; a file of
// another writer, which stores the name without its type word, gets the
// type word appended.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykDistance.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <limits>
#include <set>

namespace vyk5_user_properties_test {

using vyk5_test::Native5;
using vyk5_test::SomeMatrix;

// One row describes one user property: UserScene creates and fills it, and
// ExpectSameUserProperties goes through the same rows after reading. A new row is thus covered by
// both the single and the repeated trips.
struct UserCase
{
    const char* name;
    VykStandardDataType type;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*set)(VykProperty&);
    // Limited rows get the range -1 to 100. The others must come back without limits, so a limit
    // that appears on the way fails as much as one that gets lost.
    bool limited;
};

// "uNum" and "uFree" share the type Number, one with limits and one without, so limits cannot
// simply follow from the type. Names must be unique, since the checks find each property by its
// name.
const UserCase kCases[] = {
    {"uBool", VykStandardDataType::Bool, [](VykProperty& p) { p.Set(true); }, false},
    {"uInt", VykStandardDataType::Integer, [](VykProperty& p) { p.SetInt(7); }, true},
    {"uFloat", VykStandardDataType::Float, [](VykProperty& p) { p.Set(2.5f); }, false},
    {"uNum", VykStandardDataType::Number, [](VykProperty& p) { p.Set(3.25); }, true},
    {"uFree", VykStandardDataType::Number, [](VykProperty& p) { p.Set(-8.5); }, false},
    {"uVec", VykStandardDataType::Vector, [](VykProperty& p) { p.Set(VykDouble3(1.5, -2.0, 3.0)); }, false},
    {"uColor", VykStandardDataType::Color, [](VykProperty& p) { p.Set(VykDouble3(0.25, 0.5, 0.75)); }, false},
    {"uVec4", VykStandardDataType::Vector4, [](VykProperty& p) { p.Set(VykDouble4(1.0, 2.0, 3.0, 4.5)); }, false},
    {"uNote", VykStandardDataType::KString, [](VykProperty& p) { p.Set(VykString("a note")); }, false},
    {"uTime", VykStandardDataType::Time, [](VykProperty& p) { p.Set(VykTime(123456789)); }, false},
    {"uDist", VykStandardDataType::Distance, [](VykProperty& p) { p.Set(VykDistance(2.5f, "cm")); }, false},
    {"uMatrix", VykStandardDataType::Matrix, [](VykProperty& p) { p.Set(SomeMatrix()); }, false},
    // A name that carries its type word keeps it, once.
    {"uOld (Number)", VykStandardDataType::Number, [](VykProperty& p) { p.Set(4.0); }, false},
};

// Must name a row of the table: UserScene puts the keys on this property and ExpectKeys looks for
// them there.
constexpr const char* kKeyed = "uNum";
constexpr int64_t kSecond = VykTime::kTicksPerSecond;

class Native5UserProperties : public Native5
{
protected:
    // A node "Box" holding every case, "uNum" keyed in the take "Take 1".
    VykScene* UserScene()
    {
        VykScene* scene = VykScene::Create(mManager, "user");
        VykNode* box = VykNode::Create(scene, "Box");
        scene->GetRootNode()->AddChild(box);
        for (const UserCase& c : kCases) {
            const std::string label = std::string("label of ") + c.name;
            // The label is built from the name, for example "label of uInt", so each property has
            // its own and a mix-up shows.
            VykProperty property = VykProperty::CreateOnObject(box, VykGetStandardDataType(c.type), c.name, label.c_str());
            // UserNames picks properties by this flag; without it the property would be missing
            // from the compared set of names.
            property.ModifyFlag(eVykPropertyUserDefined, true);
            property.ModifyFlag(eVykPropertyAnimatable, true);
            c.set(property);
            if (c.limited)
                property.SetLimits(-1.0, 100.0);
        }
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "Take 1");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "Layer0");
        stack->AddMember(layer);
        VykAnimCurveNode* curveNode = box->FindProperty(kKeyed).GetCurveNodeOfLayer(layer, true);
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
        // Keys at 0, 1 and 2 seconds with the values 1, 5 and -3. The last one lies below the
        // limit of -1 that "uNum" has, and ExpectKeys still wants -3 back: limits must not clamp
        // keys. ExpectKeys repeats these values, so change both together.
        for (const auto& [seconds, value] : {std::pair{0, 1.0f}, std::pair{1, 5.0f}, std::pair{2, -3.0f}}) {
            KFCurveKeyRecord key;
            key.SetValue(value);
            key.SetFlags(0x4);
            curve->GetKFCurve()->AddKey(VykTime(seconds * kSecond), key);
        }
        scene->ActiveAnimStackName.Set("Take 1");
        return scene;
    }

    // Writes the scene and reads it into a new one.
    VykScene* Trip(VykScene* scene, int fileType, int trip)
    {
        // File type and trip number both go into the name, as in "user1_2.vyk", so no trip
        // overwrites the file of another.
        const std::string path = PathOf("user" + std::to_string(fileType) + "_" + std::to_string(trip) + ".vyk");
        EXPECT_TRUE(WriteFile(scene, path, fileType));
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, path), 0);
        return read;
    }

    static std::set<std::string> UserNames(VykObject* object)
    {
        std::set<std::string> names;
        const VykProperty root = object->GetRootProperty();
        // The walk covers all descendants of the root property, not just its direct children, and
        // ends when the next property is invalid.
        for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
            if (p.GetFlag(eVykPropertyUserDefined))
                names.insert(p.GetName());
        }
        return names;
    }

    // An ASSERT in here returns from this helper only; the calling test goes on with its next
    // check. The tolerance applies to the values alone, while limits are compared exactly.
    static void ExpectSameUserProperties(VykNode* expected, VykNode* actual, double tolerance)
    {
        std::set<std::string> wanted;
        for (const UserCase& c : kCases)
            wanted.insert(c.name);
        // Comparing whole sets finds lost names as well as extra ones. A "uNum" that came back as
        // "uNum (Number)" would fail on both counts.
        EXPECT_EQ(UserNames(actual), wanted);
        for (const UserCase& c : kCases) {
            SCOPED_TRACE(c.name);
            const VykProperty a = expected->FindProperty(c.name);
            const VykProperty b = actual->FindProperty(c.name);
            ASSERT_TRUE(b.IsValid());
            EXPECT_STREQ(b.GetPropertyDataType().GetName(), a.GetPropertyDataType().GetName());
            EXPECT_TRUE(b.GetFlag(eVykPropertyUserDefined));
            EXPECT_TRUE(vyk7_test::DoublesNear(b, a, tolerance));
            EXPECT_STREQ(b.GetLabel(false).Buffer(), a.GetLabel(false).Buffer());
            // The source property is checked against the table too, so a failure here means the
            // scene was set up wrongly, not that the trip lost something.
            ASSERT_EQ(a.HasMinLimit(), c.limited);
            ASSERT_EQ(b.HasMinLimit(), c.limited);
            ASSERT_EQ(b.HasMaxLimit(), c.limited);
            // Compared for rows without limits as well: there both sides must report the same
            // value.
            EXPECT_EQ(b.GetMinLimit(), a.GetMinLimit());
            EXPECT_EQ(b.GetMaxLimit(), a.GetMaxLimit());
        }
    }

    static void ExpectKeys(VykScene* scene)
    {
        VykAnimStack* stack = scene->FindAnimStack("Take 1");
        ASSERT_NE(stack, nullptr);
        VykNode* box = scene->FindNodeByName("Box");
        VykAnimCurveNode* curveNode = box->FindProperty(kKeyed).GetCurveNodeOfLayer(stack->GetLayer(0), false);
        ASSERT_NE(curveNode, nullptr);
        VykAnimCurve* curve = curveNode->GetCurve(0, 0);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->GetKeyCount(), 3);
        const float values[] = {1.0f, 5.0f, -3.0f};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(curve->GetKeyTime(k), VykTime(k * kSecond)) << k;
            EXPECT_EQ(curve->GetKeyValue(k), values[k]) << k;
        }
    }
};

TEST_F(Native5UserProperties, ValuesLabelsLimitsAndKeysComeBackUnderTheirNames)
{
    for (const int fileType : {1, 0}) {
        SCOPED_TRACE(fileType);
        VykScene* scene = UserScene();
        VykScene* read = Trip(scene, fileType, 0);
        VykNode* box = read->FindNodeByName("Box");
        ASSERT_NE(box, nullptr);
        // Values from binary files must match exactly; those from ASCII files pass through decimal
        // text and may differ by 1e-12.
        ExpectSameUserProperties(scene->FindNodeByName("Box"), box, fileType == 0 ? 1e-12 : 0.0);
        ExpectKeys(read);
    }
}

TEST_F(Native5UserProperties, RepeatedTripsNeitherGrowNamesNorLoseValues)
{
    VykScene* scene = UserScene();
    VykScene* current = scene;
    for (int trip = 1; trip <= 3; ++trip) {
        SCOPED_TRACE(trip);
        // Each trip writes what the last one read, so a type word added per trip would pile up in
        // the names.
        current = Trip(current, 1, trip);
        VykNode* box = current->FindNodeByName("Box");
        ASSERT_NE(box, nullptr);
        // The comparison is with the first scene, not the previous one, so small changes cannot
        // add up unseen over the three trips.
        ExpectSameUserProperties(scene->FindNodeByName("Box"), box, 0.0);
        ExpectKeys(current);
    }
}

// Another writer stores "Name" without the type word, no full name and no
// flags: the reader appends the type word (none for "Vector"), takes the
// value and the property is animatable; a record with the full name keeps
// that name.
TEST_F(Native5UserProperties, StoredNamesWithoutTheFullNameGetTheirTypeWord)
{
    const std::string path = PathOf("other.vyk");
    // Version 5800 is the one the field IO writes itself, so the file is used as written, without
    // patching of version words.
    vyk5_test::WriteCrafted(path, 5800, [](VykFieldIO& io) {
        vyk5_test::Model(io, "Model::Box", [](VykFieldIO& io) {
            io.WriteStringField("Type", "Null");
            // Writes one property record in the block of the node. A null fullName leaves the
            // "FullName" field out altogether, which is the case under test.
            const auto user = [&io](const char* name, const char* type, const char* fullName, double value) {
                io.BeginWriteField("UserProperty");
                io.BeginWriteBlock();
                io.WriteStringField("Name", name);
                io.WriteStringField("Type", type);
                io.WriteStringField("Label", "");
                if (fullName)
                    io.WriteStringField("FullName", fullName);
                io.BeginWriteField("Value");
                io.WriteDouble(value);
                // A "Vector" record holds three numbers in its value field, so the same number is
                // written three times; the other type used here holds one.
                if (std::string(type) == "Vector") {
                    io.WriteDouble(value);
                    io.WriteDouble(value);
                }
                io.EndWriteField();
                io.EndWriteBlockAndField();
            };
            user("uNum", "Number", nullptr, 4.0);
            user("uDir", "Vector", nullptr, 2.0);
            user("uOwn", "Number", "uOwn", 6.0);
        });
    });
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    VykNode* box = read->FindNodeByName("Box");
    ASSERT_NE(box, nullptr);
    // Two records without a full name and one with it: "uNum" of type Number gains its type word,
    // "uDir" of type Vector does not, and "uOwn" keeps its stored name although it is a Number
    // too.
    EXPECT_EQ(UserNames(box), (std::set<std::string>{"uNum (Number)", "uDir", "uOwn"}));
    EXPECT_EQ(box->FindProperty("uNum (Number)").GetDouble(), 4.0);
    // The last component shows that all three numbers of the record were read, not just the first.
    EXPECT_EQ(box->FindProperty("uDir").GetDouble3()[2], 2.0);
    EXPECT_EQ(box->FindProperty("uOwn").GetDouble(), 6.0);
    EXPECT_FALSE(box->FindProperty("uOwn").HasMinLimit());
    // Records without flags hold animatable properties.
    EXPECT_TRUE(box->FindProperty("uNum (Number)").GetFlag(eVykPropertyAnimatable));
}

} // namespace vyk5_user_properties_test
