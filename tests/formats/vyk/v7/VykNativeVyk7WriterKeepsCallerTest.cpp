// A VYK 7 export leaves the caller's scene exactly as it was, and what the
// caller set reaches the file: user properties without limits; and a
// password that an ASCII file cannot carry is reported. (Node pivots and
// limits are one of the trips the versions make alike.)
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "tests/support/VykSceneDump.h"

#include <string>

namespace vyk7_keeps_caller_test {

using vyk7_test::NativeVyk7;

// Adds small scene builders and a round trip over both file types to the shared fixture; the
// manager, settings, Export and Import come from there.
class NativeVyk7KeepsCaller : public NativeVyk7
{
protected:
    // The calling test owns the scene and destroys it at its end.
    VykScene* NewScene(const char* name)
    {
        VykScene* scene = VykScene::Create(mManager, name);
        return scene;
    }

    VykNode* AddNode(VykScene* scene, const char* name)
    {
        VykNode* node = VykNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        return node;
    }

    // Writes the scene with each file type, checks that the write changed
    // nothing the scene dump shows, and reads each file back.
    template <typename Check>
    void WriteEachTypeAndRead(VykScene* scene, Check check)
    {
        // The dump is taken once, ahead of both writes, so a change made by the first write would
        // also show after the second.
        const std::string before = vyk_scene_dump::DumpScene(scene, PathOf(""));
        for (const int format : {0, 1}) {
            SCOPED_TRACE(format);
            const std::string path = PathOf("keeps" + std::to_string(format) + ".vyk");
            // Fatal checks in here leave only this helper. The calling test then continues with
            // its own checks, and the scene read is left to the manager.
            ASSERT_TRUE(Export(scene, path, format));
            EXPECT_EQ(vyk_scene_dump::DumpScene(scene, PathOf("")), before);
            VykScene* read = VykScene::Create(mManager, "read");
            ASSERT_EQ(Import(read, path), 0);
            // A fatal failure inside the callback ends just the callback, so the scene is still
            // destroyed and the other file type is still tried.
            check(read);
            read->Destroy();
        }
    }
};

TEST_F(NativeVyk7KeepsCaller, AnimatableUserPropertiesWithoutLimitsComeBackWithout)
{
    struct Case
    {
        const char* name;
        VykStandardDataType type;
        // Decides whether SetLimits is called and is also the expected answer of HasMinLimit and
        // HasMaxLimit.
        bool limited;
    };
    // "uBounded" has the same type as "uNumber" and differs only in its limits, which shows that a
    // missing limit is not just a limit that the file always loses.
    const Case cases[] = {
        {"uNumber", VykStandardDataType::Number, false}, {"uInteger", VykStandardDataType::Integer, false},
        {"uShort", VykStandardDataType::Short, false},   {"uBool", VykStandardDataType::Bool, false},
        {"uFloat", VykStandardDataType::Float, false},   {"uColor", VykStandardDataType::Color, false},
        {"uBounded", VykStandardDataType::Number, true},
    };
    VykScene* scene = NewScene("users");
    VykNode* node = AddNode(scene, "holder");
    for (const Case& c : cases) {
        VykProperty property = VykProperty::CreateOnObject(node, VykGetStandardDataType(c.type), c.name, "");
        ASSERT_TRUE(property.IsValid()) << c.name;
        property.ModifyFlag(eVykPropertyUserDefined, true);
        property.ModifyFlag(eVykPropertyAnimatable, true);
        const double value = 3.0;
        // The value goes in as a double for each type, and the check below reads it back as a
        // double, so both directions rely on the property's conversion.
        property.Set(&value, eVykDouble, false);
        if (c.limited)
            property.SetLimits(-1.0, 100.0);
    }
    // The callback runs inside this call, once per file type, so capturing the local cases by
    // reference holds.
    WriteEachTypeAndRead(scene, [&](VykScene* read) {
        VykNode* holder = read->FindNodeByName("holder");
        ASSERT_NE(holder, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const VykProperty property = holder->FindProperty(c.name);
            ASSERT_TRUE(property.IsValid());
            double value = 0.0;
            property.Get(&value, eVykDouble);
            // A bool keeps only true or false, so the 3.0 that was set comes back as 1.0.
            EXPECT_EQ(value, c.type == VykStandardDataType::Bool ? 1.0 : 3.0);
            EXPECT_EQ(property.HasMinLimit(), c.limited);
            EXPECT_EQ(property.HasMaxLimit(), c.limited);
            if (c.limited) {
                EXPECT_EQ(property.GetMinLimit(), -1.0);
                EXPECT_EQ(property.GetMaxLimit(), 100.0);
            }
        }
    });
    // The caller's own properties are asked directly after both writes, so limits added for the
    // file and left behind would be found here.
    for (const Case& c : cases) {
        EXPECT_EQ(node->FindProperty(c.name).HasMinLimit(), c.limited) << c.name;
        EXPECT_EQ(node->FindProperty(c.name).HasMaxLimit(), c.limited) << c.name;
    }
    scene->Destroy();
}

TEST_F(NativeVyk7KeepsCaller, APasswordForAnAsciiFileIsReportedAndOnlyBinaryFilesCarryIt)
{
    // The log exists before the first export, so that the details posted during the writes reach
    // the entry read below.
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    mSettings->SetBool("Export|AdvOptGrp|Vyk|Password_Enable", true);
    mSettings->SetString("Export|AdvOptGrp|Vyk|Password", "secret");
    // Read back without the password.
    mSettings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", "");
    VykScene* scene = NewScene("protected");
    AddNode(scene, "node");
    // The entry is fetched once and used for both cases. Its details add up over the writes, which
    // is why the test compares counts and not totals.
    const VykIssueEntry* entry = log->GetEntry(VykIssueLog::eReadingOrWriting);
    ASSERT_NE(entry, nullptr);
    struct Case
    {
        int format;
        int reports;    // details posted after the write
        int readCode;   // reading without the password
    };
    // The binary file posts nothing and then refuses to open without the password. The ASCII file
    // posts one detail and reads normally, as it was written without protection.
    const Case cases[] = {{0, 0, VykStatus::InvalidPassword}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The old count is also the index of the first new detail: with 2 details before the
        // write, the new one is number 2.
        const int before = entry->GetDetailCount();
        const std::string path = PathOf("protected" + std::to_string(c.format) + ".vyk");
        // The export has to succeed in both cases; a password that cannot be carried is reported
        // but does not fail the write.
        ASSERT_TRUE(Export(scene, path, c.format));
        ASSERT_EQ(entry->GetDetailCount() - before, c.reports);
        if (c.reports) {
            EXPECT_NE(std::string(entry->GetDetail(before)->Buffer()).find("password"), std::string::npos);
        }
        VykScene* read = VykScene::Create(mManager, "read");
        // Import passes on the importer's status code, whether opening or reading failed, so the
        // expected code can be compared directly.
        EXPECT_EQ(Import(read, path), c.readCode);
        read->Destroy();
    }
    scene->Destroy();
}

} // namespace vyk7_keeps_caller_test
