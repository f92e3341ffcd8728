// Characters, control sets and poses through the VYK 5 layout: round trips
// in binary and ASCII, the written record structure (forced links with
// their offsets twice, the parameter list, the constraint group), records
// written by hand (named and positional groups, parameters, unnamed
// characters, pose entries) and the parameter table's named exceptions.
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"

#include "tests/formats/vyk/v5/VykCharacterTestScene.h"
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <cmath>
#include <limits>
#include <map>

namespace vyk5_characters_test {

using namespace vyk_character_test;
using vyk5_test::Native5;
using vyk5_test::WriteCrafted;

// The value a parameter row reads from the character, as the file keeps it.
double RowValue(const VykCharacter& character, const char* property, int32_t component)
{
    // A null property name gives the default-constructed property, which counts as invalid and
    // reads as 0.0. A table row without a value or mode therefore compares equal on both
    // characters without a special case in the caller.
    const VykProperty p = property ? character.FindProperty(property) : VykProperty();
    if (!p.IsValid())
        return 0.0;
    // Only a triple uses the component: the "HipsTOffsetY" row has component 1 and reads the
    // second number of "HipsTOffset". A bool becomes 1.0 or 0.0, and the remaining types go
    // through GetInt, so one double comparison serves all rows.
    switch (p.GetPropertyType()) {
    case eVykDouble3: return p.GetDouble3()[component];
    case eVykBool: return p.GetBool() ? 1.0 : 0.0;
    case eVykDouble: return p.GetDouble();
    default: return p.GetInt();
    }
}

// Adds the two ways these tests obtain a scene to the shared fixture: importing a file that
// exists, and writing records by hand before importing them.
class Native5Characters : public Native5
{
protected:
    // Uses EXPECT because an ASSERT can't return from a function with a result. A failed import is
    // reported, yet the scene still goes back, so callers assert the counts before they
    // dereference what was read.
    VykScene* ReadBack(const std::string& path)
    {
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, path), 0);
        return read;
    }

    // The body writes the top-level records of the file. It has run to its end by the time the
    // import starts, so lambdas passed in may capture locals of the test by reference.
    VykScene* ReadCrafted(const std::function<void(VykFieldIO&)>& body)
    {
        const std::string path = PathOf("crafted" + std::to_string(mCount++) + ".vyk");
        WriteCrafted(path, 5800, body);
        return ReadBack(path);
    }

    // Part of the next crafted file's name, raised on each use, so that a second call within one
    // test writes "crafted1.vyk" instead of overwriting "crafted0.vyk".
    int mCount = 0;
};

// A "CHARACTER" record with the body, named by "CONSTRAINT" when given.
void Character(VykFieldIO& io, const char* constraint, const std::function<void(VykFieldIO&)>& body)
{
    // A null constraint leaves the "CONSTRAINT" field out altogether, which is how the tests write
    // an unnamed character. When present, it comes before whatever the body writes.
    io.BeginWriteField("CHARACTER");
    io.BeginWriteBlock();
    if (constraint)
        io.WriteStringField("CONSTRAINT", constraint);
    body(io);
    io.EndWriteBlockAndField();
}

// Writes a field with a nested block. Null and "" differ for the value: null writes no value at
// all, while "" writes an empty string, which the positional links need. The value has to come
// before the block opens, and the closing call ends both block and field.
void Block(VykFieldIO& io, const char* field, const char* value, const std::function<void(VykFieldIO&)>& body)
{
    io.BeginWriteField(field);
    if (value)
        io.WriteString(value);
    io.BeginWriteBlock();
    body(io);
    io.EndWriteBlockAndField();
}

TEST_F(Native5Characters, CharactersControlSetsParametersAndPosesRoundTrip)
{
    // Each pass builds its own source scene and puts the file type into the file name, so the
    // second format is neither compared with a scene used before nor read from the first format's
    // file.
    for (int fileType : {1, 0}) {
        SCOPED_TRACE(fileType);
        VykScene* scene = CharacterScene(mManager, true);
        AddPoses(mManager, scene);
        const std::string path = PathOf("characters" + std::to_string(fileType) + ".vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        VykScene* read = ReadBack(path);
        ASSERT_EQ(read->GetCharacterCount(), 2);
        VykCharacter* hero = read->GetCharacter(0);
        VykCharacter* sidekick = read->GetCharacter(1);
        EXPECT_STREQ(hero->GetName(), "Hero");
        EXPECT_STREQ(sidekick->GetName(), "Sidekick");
        ExpectLinksEqual(*scene->GetCharacter(0), *hero, false);
        ExpectLinksEqual(*scene->GetCharacter(1), *sidekick, false);

        // Inputs: the plug made from the control set, and the character.
        EXPECT_EQ(sidekick->GetInputType(), VykCharacterInputType::Character);
        // Compares pointers, not names: the input has to be the character inside the scene just
        // read, which shows that the reference was resolved there.
        EXPECT_EQ(sidekick->GetInputObject(), hero);
        ASSERT_EQ(hero->GetInputType(), VykCharacterInputType::ControlSet);
        EXPECT_STREQ(hero->GetInputObject()->GetName(), "Hero_Ctrl");
        EXPECT_EQ(read->GetControlSetPlugCount(), 1);

        const VykControlSet& a = scene->GetCharacter(0)->GetControlSet();
        const VykControlSet& b = hero->GetControlSet();
        EXPECT_EQ(b.GetType(), 1);
        EXPECT_TRUE(b.GetLockPick());
        EXPECT_FALSE(b.GetLockXForm());
        // Both lookups are asserted before the nodes are used, since the name comparison
        // dereferences them. Template names are compared as std::string so that their text counts
        // and not their buffer addresses.
        for (int32_t id : {0, 9, 67, 70}) {
            VykControlSetLink la, lb;
            ASSERT_TRUE(a.GetControlSetLink(id, &la));
            ASSERT_TRUE(b.GetControlSetLink(id, &lb)) << id;
            EXPECT_STREQ(la.node->GetName(), lb.node->GetName());
            EXPECT_EQ(std::string(la.templateName.Buffer()), std::string(lb.templateName.Buffer()));
        }
        // Walks every effector slot. Presence must agree first; a slot empty on both sides is then
        // skipped, because its node pointers were not filled in and the flags would say nothing.
        for (int32_t e = 0; e < kVykEffectorCount; ++e) {
            VykControlSetEffector ea, eb;
            const bool has = a.GetEffector(e, &ea);
            ASSERT_EQ(has, b.GetEffector(e, &eb)) << e;
            if (!has)
                continue;
            EXPECT_STREQ(ea.node->GetName(), eb.node->GetName());
            EXPECT_EQ(ea.show, eb.show);
            EXPECT_EQ(ea.translationActive, eb.translationActive);
            EXPECT_EQ(ea.rotationActive, eb.rotationActive);
            EXPECT_EQ(ea.candidateTranslationActive, eb.candidateTranslationActive);
            EXPECT_EQ(ea.candidateRotationActive, eb.candidateRotationActive);
        }
        // Starts at null so that the check after the call proves a node was delivered, and not
        // only that the call returned true.
        VykNode* aux = nullptr;
        ASSERT_TRUE(b.GetEffectorAux(3, &aux, 1));
        ASSERT_NE(aux, nullptr);
        EXPECT_STREQ(aux->GetName(), "Aux3");

        // All 243 rows: value, limits and mode as written.
        for (int32_t i = 0; i < VykCharacter::GetCharacterParamCount(); ++i) {
            // Reset for each row: the value and mode names may be null, and a pointer left from
            // the previous row would make the comparison look at the wrong property.
            const char *value = nullptr, *mode = nullptr, *name = nullptr, *again = nullptr;
            int32_t kind = 0, component = 0;
            VykCharacter::GetCharacterParamByIndex(i, &value, &mode, &kind, &component, &name, &again);
            // Both "ShoulderCorrection" records set the first row's
            // property, the later one last.
            if (std::string(name) == "ShoulderCorrection") {
                // The second row of this name takes its value from "RealisticShoulder", and its
                // record is written last. That number is what ends up in "ShoulderCorrection"
                // after the read.
                EXPECT_DOUBLE_EQ(hero->FindProperty("ShoulderCorrection").GetDouble(),
                                 scene->GetCharacter(0)->FindProperty("RealisticShoulder").GetDouble());
                // Skips the ordinary comparison, which would hold the source's own
                // "ShoulderCorrection" against a property that the second record has overwritten.
                continue;
            }
            EXPECT_DOUBLE_EQ(RowValue(*scene->GetCharacter(0), value, component), RowValue(*hero, value, component))
                << name;
            // Limits are compared only where the row names a value property that the read
            // character has; the null test comes first so that FindProperty isn't called without a
            // name.
            if (value && hero->FindProperty(value).IsValid()) {
                EXPECT_DOUBLE_EQ(scene->GetCharacter(0)->FindProperty(value).GetMinLimit(),
                                 hero->FindProperty(value).GetMinLimit())
                    << name;
            }
            EXPECT_DOUBLE_EQ(RowValue(*scene->GetCharacter(0), mode, 0), RowValue(*hero, mode, 0)) << name;
        }
        ExpectPosesEqual(*scene, *read);
    }
}

// Reads the written file field by field, without the importer, so an error that the writer and
// reader share can't cancel itself out as it could in a round trip. Every block entered must be
// left again, or the next lookup would search in the wrong place.
TEST_F(Native5Characters, TheRecordsHoldForcedLinksParametersAndTheConstraintGroup)
{
    VykScene* scene = CharacterScene(mManager, false);
    const std::string path = PathOf("structure.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 1));
    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(io.OpenFile(path.c_str()));
    // The main section is opened only if opening the file left no section current; the || skips
    // the second call when the index is already zero or more.
    ASSERT_TRUE(io.GetSectionIndex() >= 0 || io.OpenMainSection());
    ASSERT_EQ(io.GetFieldInstanceCount("CHARACTER"), 2);
    ASSERT_TRUE(io.BeginReadFieldInstance("CHARACTER", 0));
    ASSERT_TRUE(io.BeginReadBlock());
    // The fallback 0 differs from both expected values, 2 and -1, so a field that is absent fails
    // here instead of passing by its default.
    EXPECT_EQ(io.ReadIntField("INPUTOUTPUTTYPE", 0), 2);
    EXPECT_EQ(io.ReadIntField("CHARACTERINDEX", 0), -1);
    // The offsets of each "LINK" of a group, by its name.
    const auto offsetCounts = [&io](const char* group) {
        // Packs two facts into one number per link: the count of its offset fields, plus 1000 if
        // it has a "MODEL". The lambda enters the named group and leaves it again, so the reader
        // is back in the character's block and the next group can be looked up.
        std::map<std::string, int32_t> counts;
        EXPECT_TRUE(io.BeginReadField(group));
        EXPECT_TRUE(io.BeginReadBlock());
        for (int32_t i = 0; i < io.GetFieldInstanceCount("LINK"); ++i) {
            io.BeginReadFieldInstance("LINK", i);
            // The link's name is the value of the field itself, so it is read before the block
            // with the offsets is entered.
            const std::string name = io.ReadString();
            io.BeginReadBlock();
            // Nine fields, X, Y and Z for each of the T, R and S offsets. Written once they add up
            // to 9, written twice to 18.
            counts[name] = io.GetFieldInstanceCount("TOFFSETX") + io.GetFieldInstanceCount("SOFFSETZ") +
                           io.GetFieldInstanceCount("ROFFSETY") + io.GetFieldInstanceCount("TOFFSETY") +
                           io.GetFieldInstanceCount("TOFFSETZ") + io.GetFieldInstanceCount("ROFFSETX") +
                           io.GetFieldInstanceCount("ROFFSETZ") + io.GetFieldInstanceCount("SOFFSETX") +
                           io.GetFieldInstanceCount("SOFFSETY");
            if (io.GetFieldInstanceCount("MODEL") > 0)
                counts[name] += 1000;
            io.EndReadBlock();
            io.EndReadField();
        }
        io.EndReadBlock();
        io.EndReadField();
        return counts;
    };
    // Lookups with at() throw for a name that isn't there, so a lost link stops the test instead
    // of reading as a count of 0, as operator[] would have it.
    const auto base = offsetCounts("BASE");
    EXPECT_EQ(base.size(), 15u);
    EXPECT_EQ(base.at("Hips"), 1018);   // set and forced: a node, eighteen offsets
    EXPECT_EQ(base.at("RightLeg"), 18); // forced only: no node
    // The value 1009 is a node with its nine offsets once: this link is set but not forced. The
    // five others in the group are there only because they are forced.
    const auto auxiliary = offsetCounts("AUXILIARY");
    EXPECT_EQ(auxiliary.size(), 6u); // five forced, "LeftFingerBase" set
    EXPECT_EQ(auxiliary.at("LeftFingerBase"), 1009);
    const auto roll = offsetCounts("ROLL");
    EXPECT_EQ(roll.at("LeafLeftArmRoll2"), 1009);
    // Uses count() since absence is the expected result: a roll link that is neither set nor
    // forced gets no record.
    EXPECT_EQ(roll.count("LeafLeftArmRoll3"), 0u);
    EXPECT_EQ(offsetCounts("NECK").size(), 1u);
    // This group has no "LINK" inside; its offsets lie directly in the block. Two "TOFFSETX"
    // fields again mark a forced link.
    ASSERT_TRUE(io.BeginReadField("LEFT_FLOOR"));
    ASSERT_TRUE(io.BeginReadBlock());
    EXPECT_EQ(io.GetFieldInstanceCount("TOFFSETX"), 2);
    io.EndReadBlock();
    io.EndReadField();
    ASSERT_TRUE(io.BeginReadField("FILTERSET"));
    ASSERT_TRUE(io.BeginReadBlock());
    // One record for each row of the parameter table, with both "ShoulderCorrection" rows counted,
    // so this number changes together with the table.
    EXPECT_EQ(io.GetFieldInstanceCount("PARAM"), 243);
    io.EndReadBlock();
    io.EndReadField();
    ASSERT_TRUE(io.BeginReadField("CM_CONTROLSET"));
    ASSERT_TRUE(io.BeginReadBlock());
    // Each pair holds a field of the control set and the number of links expected in it. Both
    // fields are entered and left in turn inside the same "CM_CONTROLSET" block.
    for (const auto& [field, links] : {std::pair{"EFFECTOR", 3}, std::pair{"EFFECTOR_AUX1", 1}}) {
        ASSERT_TRUE(io.BeginReadField(field));
        ASSERT_TRUE(io.BeginReadBlock());
        EXPECT_EQ(io.GetFieldInstanceCount("LINK"), links) << field;
        io.EndReadBlock();
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
    // Leaves the first "CHARACTER" record. "Constraints" is a field of the section, not of the
    // character, and would not be found from inside the record.
    io.EndReadBlock();
    io.EndReadField();
    ASSERT_TRUE(io.BeginReadField("Constraints"));
    ASSERT_TRUE(io.BeginReadBlock());
    ASSERT_TRUE(io.BeginReadField("Group"));
    ASSERT_TRUE(io.BeginReadBlock());
    // Equals the number of "CHARACTER" records counted at the start of the test.
    EXPECT_EQ(io.GetFieldInstanceCount("Constraint"), 2);
    io.EndReadBlock();
    io.EndReadField();
    io.EndReadBlock();
    io.EndReadField();
    io.CloseSection();
    io.Close();
}

TEST_F(Native5Characters, GroupsReadByNameOrPositionAndNamesFollowTheRecords)
{
    VykScene* read = ReadCrafted([](VykFieldIO& io) {
        vyk5_test::Model(io, "Model::A", [](VykFieldIO&) {});
        vyk5_test::Model(io, "Model::B", [](VykFieldIO&) {});
        Character(io, nullptr, [](VykFieldIO& io) {
            // "Hips" in "SPINE" widens nothing: "Spine1" after it is no
            // longer found, "LeftUpLeg" is.
            Block(io, "SPINE", nullptr, [](VykFieldIO& io) {
                // The three links use distinct contents, node A, node B and template name "T", so
                // the checks below can tell which of them was taken.
                Block(io, "LINK", "Hips", [](VykFieldIO& io) { io.WriteStringField("MODEL", "Model::A"); });
                Block(io, "LINK", "Spine1", [](VykFieldIO& io) { io.WriteStringField("MODEL", "Model::B"); });
                Block(io, "LINK", "Character::LeftUpLeg", [](VykFieldIO& io) { io.WriteStringField("NAME", "T"); });
            });
            // Positional: an empty first value; the tenth LINK is beyond
            // the group.
            Block(io, "NECK", nullptr, [](VykFieldIO& io) {
                // Each link stores its own position in "TOFFSETX", so the values 0 to 8 show
                // afterwards that a link landed in its place. The tenth, with 9, has no place to
                // go.
                for (int i = 0; i < 10; ++i)
                    Block(io, "LINK", "", [i](VykFieldIO& io) { io.WriteDoubleField("TOFFSETX", i); });
            });
        });
        // The named record stands between unnamed ones to show that it uses up no number: the
        // unnamed become "Character", "Character1" and "Character2", and the order of the records
        // is kept.
        Character(io, "Character::Named", [](VykFieldIO&) {});
        Character(io, nullptr, [](VykFieldIO&) {});
        Character(io, nullptr, [](VykFieldIO&) {});
    });
    ASSERT_EQ(read->GetCharacterCount(), 4);
    const char* const names[] = {"Character", "Named", "Character1", "Character2"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(read->GetCharacter(i)->GetName(), names[i]);
    VykCharacter* character = read->GetCharacter(0);
    VykCharacterLink link;
    ASSERT_TRUE(character->GetCharacterLink(0, &link));
    EXPECT_STREQ(link.node->GetName(), "A");
    // Accepts either outcome for the unfound link, no link at all or one without a node; what must
    // not happen is that it carries a node.
    EXPECT_FALSE(character->GetCharacterLink(10, &link) && link.node);
    // The link was written as "Character::LeftUpLeg", so finding "T" here also shows that the
    // prefix doesn't hinder the lookup by name.
    ASSERT_TRUE(character->GetCharacterLink(1, &link));
    EXPECT_STREQ(link.templateName.Buffer(), "T");
    for (int32_t p = 0; p < 9; ++p) {
        // Turns a position within group 9, the one written as "NECK", into a link id. The record
        // is fetched directly because these links have an offset but no node.
        const VykCharacterLink* record = character->GetCharacterLinkRecord(VykCharacter::GetCharacterGroupElementByIndex(9, p));
        EXPECT_DOUBLE_EQ(record->offsetT[0], p);
    }
}

TEST_F(Native5Characters, ParametersTakeTheirRowsAndRefuseValuesOutOfRange)
{
    // Names the value field along with the value, since the older records keep the number under
    // "VALUE" and the newer ones under "VALUE0".
    struct Param
    {
        const char* name;
        const char* valueField;
        double value;
    };
    const Param params[] = {
        {"ChestReduction", "VALUE", 0.5},                  // the older field alone
        {"HipsTOffsetY", "VALUE0", 2.0},                   // one component
        {"ShoulderCorrection", "VALUE0", 3.0},             // both records take the first row
        {"ShoulderCorrection", "VALUE0", 7.0},
        {"PullIterationCount", "VALUE0", std::nan("")},    // not converted
        {"Posture", "VALUE0", 1e300},                      // beyond an int: not converted
    };
    VykScene* read = ReadCrafted([&params](VykFieldIO& io) {
        vyk5_test::Model(io, "Model::A", [](VykFieldIO&) {});
        Character(io, "Character::P", [&params](VykFieldIO& io) {
            Block(io, "FILTERSET", nullptr, [&params](VykFieldIO& io) {
                for (const Param& param : params) {
                    Block(io, "PARAM", nullptr, [&param](VykFieldIO& io) {
                        io.WriteStringField("NAME", param.name);
                        io.WriteDoubleField(param.valueField, param.value);
                    });
                }
            });
        });
    });
    // An untouched character supplies the defaults, so the refused values are compared with what a
    // new character really holds and not with numbers repeated in the test.
    VykScene* fresh = VykScene::Create(mManager, "fresh");
    VykCharacter* defaults = fresh->GetCharacter(fresh->CreateCharacter("D"));
    ASSERT_EQ(read->GetCharacterCount(), 1);
    VykCharacter* character = read->GetCharacter(0);
    EXPECT_DOUBLE_EQ(character->FindProperty("ChestReduction").GetDouble(), 0.5);
    // The row sets only the second component. The other two must stay 0, which shows that the
    // triple is read, changed in one place and stored again, not replaced.
    const VykDouble3 hips = character->FindProperty("HipsTOffset").GetDouble3();
    EXPECT_DOUBLE_EQ(hips[0], 0.0);
    EXPECT_DOUBLE_EQ(hips[1], 2.0);
    EXPECT_DOUBLE_EQ(hips[2], 0.0);
    // The records 3.0 and 7.0 both go to the first row's property and the later one stays.
    // "RealisticShoulder" keeps its default, although the table's second row names it.
    EXPECT_DOUBLE_EQ(character->FindProperty("ShoulderCorrection").GetDouble(), 7.0);
    EXPECT_DOUBLE_EQ(character->FindProperty("RealisticShoulder").GetDouble(),
                     defaults->FindProperty("RealisticShoulder").GetDouble());
    // Converting NaN, or 1e300 with an int's maximum near 2.1e9, to an integer is undefined in
    // C++. The reader must leave the property alone in both cases.
    EXPECT_EQ(character->FindProperty("PullIterationCount").GetInt(),
              defaults->FindProperty("PullIterationCount").GetInt());
    EXPECT_EQ(character->FindProperty("Posture").GetInt(), defaults->FindProperty("Posture").GetInt());
}

// Needs no fixture, because the table is reached through static functions and neither a manager
// nor a file takes part.
TEST(Native5ParameterTable, RowExceptionsMatchTheSharedTable)
{
    // Rows whose value has the file name and whose mode property adds "Mode" to it, as in
    // "ScaleCompensation" and "ScaleCompensationMode".
    std::vector<std::string> suffixMode = {"ScaleCompensation", "HipsHeightCompensation", "AnkleHeightCompensation",
                                           "AnkleProximityCompensation", "AnkleStabilizationTime",
                                           "AnkleStabilizationPerimeter", "AnkleStabilizationAngularPerimeter",
                                           "AnkleStabilizationFloorProximity", "AnkleStabilizationDamping",
                                           "AnkleStabilizationRecoveryTime", "DisplacementMemory",
                                           "HipsDisplacementDamping", "AnkleDisplacementDamping",
                                           "WristDisplacementDamping"};
    // Adds seven names per limb, 56 in all: for "LeftArm" these are "LeftArmRollEx", "LeftArmRoll"
    // and "LeafLeftArmRoll1" to "LeafLeftArmRoll5".
    for (const char* limb : {"LeftUpLeg", "LeftLeg", "RightUpLeg", "RightLeg", "LeftArm", "LeftForeArm", "RightArm",
                             "RightForeArm"}) {
        suffixMode.push_back(std::string(limb) + "RollEx");
        suffixMode.push_back(std::string(limb) + "Roll");
        for (int k = 1; k <= 5; ++k)
            suffixMode.push_back("Leaf" + std::string(limb) + "Roll" + std::to_string(k));
    }
    // The rows named apart from the rule "value = file name, no mode":
    // file name -> {mode, value}.
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (const std::string& name : suffixMode)
        expected[name] = {name + "Mode", name};
    // These rows carry only a mode. An empty string in the expected pair stands for a null name in
    // the table.
    for (const char* name : {"ForceActorSpace", "ApplyLimits", "FingerSolving", "LeftKneeKillPitch",
                             "RightKneeKillPitch", "LeftElbowKillPitch", "RightElbowKillPitch", "WriteReference",
                             "SyncMode"})
        expected[name] = {name, ""};
    for (const char* name : {"HandFloorContact", "FootFingerContact", "HandFingerContact"})
        expected[name] = {name, name};
    expected["FloorContact"] = {"FootFloorContact", "FootFloorContact"};
    expected["AutomaticToes"] = {"FootAutomaticToes", ""};
    expected["AutomaticFingers"] = {"HandAutomaticFingers", ""};
    expected["Mirror"] = {"MirrorMode", ""};
    expected["Orientation"] = {"OrientationDampingMode", "OrientationDamping"};
    expected["Displacement"] = {"DisplacementDampingMode", "DisplacementDamping"};
    expected["FloorPivot"] = {"", "FootFloorPivot"};
    expected["ContactSize"] = {"", "FootContactSize"};
    // Here the file name has a "Param" prefix that the property lacks; substr(5) drops it, so
    // "ParamFootContactStiffness" expects "FootContactStiffness".
    for (const char* name : {"ParamFootContactStiffness", "ParamHandContactStiffness",
                             "ParamFootFingerContactRollStiffness", "ParamHandFingerContactRollStiffness",
                             "ParamCtrlSpineStiffness", "ParamCtrlNeckStiffness"})
        expected[name] = {"", std::string(name).substr(5)};
    expected["ReachActorLeftAnkleRotationRotation"] = {"", "ReachActorLeftAnkleRotation"};
    std::map<std::string, int32_t> components;
    // Three rows share one triple property. For c = 1, "XYZ"[c] gives 'Y', so "HipsTOffsetY"
    // expects the value "HipsTOffset" with component 1.
    for (const char* prefix : {"Hips", "Chest"}) {
        for (int c = 0; c < 3; ++c) {
            const std::string name = std::string(prefix) + "TOffset" + "XYZ"[c];
            expected[name] = {"", std::string(prefix) + "TOffset"};
            components[name] = c;
        }
    }

    // Asserted, not merely expected, because the loop below runs over exactly this many rows.
    ASSERT_EQ(VykCharacter::GetCharacterParamCount(), 243);
    int shoulderRows = 0;
    for (int32_t i = 0; i < 243; ++i) {
        const char *value = nullptr, *mode = nullptr, *name = nullptr, *again = nullptr;
        int32_t kind = 0, component = 0;
        ASSERT_TRUE(VykCharacter::GetCharacterParamByIndex(i, &value, &mode, &kind, &component, &name, &again));
        const std::string file = name;
        // The plain rule, used unless the map holds an exception for this file name.
        std::pair<std::string, std::string> want{"", file};
        if (const auto found = expected.find(file); found != expected.end())
            want = found->second;
        // The two rows share a file name, so the map can't tell them apart; the counter does. The
        // first row sees 0 and expects "ShoulderCorrection", the second "RealisticShoulder".
        if (file == "ShoulderCorrection")
            want.second = shoulderRows++ == 0 ? "ShoulderCorrection" : "RealisticShoulder";
        EXPECT_EQ(mode ? std::string(mode) : "", want.first) << file;
        EXPECT_EQ(value ? std::string(value) : "", want.second) << file;
        EXPECT_EQ(component, components.count(file) ? components[file] : 0) << file;
    }
    // Without this check, a table that lost one of the two rows would pass the loop, since the
    // second expectation would just not be tested.
    EXPECT_EQ(shoulderRows, 2);
}

TEST_F(Native5Characters, PoseEntriesFollowTheRecordsPresent)
{
    // Takes the announced node count apart from the entries, so that a record can claim more nodes
    // than it has.
    const auto pose = [](VykFieldIO& io, const char* name, const char* type, int32_t count,
                         const std::vector<std::pair<const char*, double>>& entries) {
        Block(io, "Pose", name, [&](VykFieldIO& io) {
            io.WriteStringField("Type", type);
            io.WriteIntField("NbPoseNodes", count);
            for (const auto& entry : entries) {
                const char* node = entry.first;
                const double x = entry.second;
                Block(io, "PoseNode", nullptr, [&](VykFieldIO& io) {
                    io.WriteStringField("Node", node);
                    // The matrix is an identity with x at index 12, which is row 3, column 0.
                    // Get(3, 0) returns it below and tells the entries apart.
                    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
                    io.BeginWriteField("Matrix");
                    for (double v : matrix)
                        io.WriteDouble(v);
                    io.EndWriteField();
                    io.WriteIntField("Local", 1);
                });
            }
        });
    };
    VykScene* read = ReadCrafted([&pose](VykFieldIO& io) {
        vyk5_test::Model(io, "Model::A", [](VykFieldIO&) {});
        vyk5_test::Model(io, "Model::B", [](VykFieldIO&) {});
        Block(io, "SceneGenericPersistence", nullptr, [&pose](VykFieldIO& io) {
            // The announced counts 3 and 2147483647 exceed the entries present. Reading has to
            // follow the records, since trusting the second number would mean a huge loop or
            // allocation.
            pose(io, "Pose::Short", "RestPose", 3, {{"Model::A", 1.0}, {"B", 2.0}});
            pose(io, "Pose::Huge", "BindPose", 2147483647, {{"Model::A", 1.0}});
            // The same node comes twice with different matrices, to show which one is kept; the
            // last of these records has a type that makes no pose.
            pose(io, "Pose::Twice", "BindPose", 2, {{"A", 1.0}, {"A", 5.0}});
            pose(io, "Pose::Empty", "BindPose", 0, {});
            pose(io, "Pose::Other", "SomePose", 1, {{"A", 1.0}});
            // A character pose whose nested document is cut: no pose.
            Block(io, "Pose", "Pose::Cut", [](VykFieldIO& io) {
                io.WriteStringField("Type", "CharacterPose");
                Block(io, "PoseScene", nullptr, [](VykFieldIO& io) {
                    vyk5_test::Model(io, "Model::X", [](VykFieldIO& io) { io.WriteStringField("Children", "Model::X"); });
                });
            });
        });
    });
    // Six records give four poses: the one of type "SomePose" and the cut character pose are left
    // out, and the others keep their order.
    ASSERT_EQ(read->GetPoseCount(), 4);
    const VykPose* shortPose = read->GetPose(0);
    EXPECT_STREQ(shortPose->GetName(), "Short");
    ASSERT_EQ(shortPose->GetCount(), 2); // the prefixed old-layout text is found too
    EXPECT_TRUE(shortPose->IsLocalMatrix(0));
    EXPECT_DOUBLE_EQ(shortPose->GetMatrix(1).Get(3, 0), 2.0);
    EXPECT_EQ(read->GetPose(1)->GetCount(), 1);
    // Every entry was written with "Local" 1, but only the rest pose reports a local matrix; for a
    // bind pose the flag has no effect.
    EXPECT_FALSE(read->GetPose(1)->IsLocalMatrix(0));
    ASSERT_EQ(read->GetPose(2)->GetCount(), 1);
    // The first matrix, with 1.0, stays; the repeated entry with 5.0 neither replaces it nor adds
    // a second one.
    EXPECT_DOUBLE_EQ(read->GetPose(2)->GetMatrix(0).Get(3, 0), 1.0);
    EXPECT_EQ(read->GetPose(3)->GetCount(), 0);
    EXPECT_EQ(read->GetCharacterPoseCount(), 0);
}

TEST_F(Native5Characters, CharacterPosesNestedTooDeepAreDropped)
{
    // Forty character poses, each inside the previous one's document.
    std::function<void(VykFieldIO&, int)> level = [&level](VykFieldIO& io, int depth) {
        vyk5_test::Model(io, "Model::A", [](VykFieldIO&) {});
        // The model is written before this stop, so the innermost document is still a scene with a
        // node. Depths 0 to 39 each write a pose, which makes forty.
        if (depth == 40)
            return;
        Block(io, "SceneGenericPersistence", nullptr, [&](VykFieldIO& io) {
            Block(io, "Pose", "Pose::Deep", [&](VykFieldIO& io) {
                io.WriteStringField("Type", "CharacterPose");
                Block(io, "PoseScene", nullptr, [&](VykFieldIO& io) { level(io, depth + 1); });
            });
        });
    };
    VykScene* read = ReadCrafted([&level](VykFieldIO& io) { level(io, 0); });
    // Follows the first character pose of each scene into its own scene and counts the steps,
    // ending at a scene that holds none.
    int depth = 0;
    for (VykScene* at = read; at && at->GetCharacterPoseCount() > 0; at = at->GetCharacterPose(0)->GetPoseScene())
        ++depth;
    // Sixteen levels are kept of the forty written. The import itself still succeeds, as ReadBack
    // checks: what lies deeper is dropped without failing the file.
    EXPECT_EQ(depth, 16);
}

TEST_F(Native5Characters, AConstraintCountAddsTheGroupsOfTheSection)
{
    const std::string path = PathOf("constraints.vyk");
    WriteCrafted(path, 5800, [](VykFieldIO& io) {
        vyk5_test::Model(io, "Model::A", [](VykFieldIO&) {});
        Block(io, "Constraints", nullptr, [](VykFieldIO& io) {
            io.WriteDoubleField("Version", 4.0);
            // Two groups with 3 and 2 members: the expected 5 can come only from adding them, not
            // from the first or last group alone. No "CHARACTER" record is written, so the count
            // can't come from there.
            for (int members : {3, 2}) {
                Block(io, "Group", "Constraint Group", [members](VykFieldIO& io) {
                    for (int i = 0; i < members; ++i)
                        Block(io, "Constraint", "Character::C", [](VykFieldIO& io) {
                            io.WriteStringField("Type", "Character");
                        });
                });
            }
        });
    });
    // Preset to a value that no count can have, so a number left by an earlier import can't pass
    // for the result. The import reports its count through this setting.
    mSettings->SetInt("Import|AdvOptGrp|FileFormat|Vyk|Constraint_Count", -1);
    VykScene* read = VykScene::Create(mManager, "read");
    EXPECT_EQ(Import(read, path), 0);
    EXPECT_EQ(mSettings->GetInt("Import|AdvOptGrp|FileFormat|Vyk|Constraint_Count", -1), 5);
}

} // namespace vyk5_characters_test
