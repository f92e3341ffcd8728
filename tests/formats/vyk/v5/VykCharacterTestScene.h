// Shared by the character tests of the VYK 5 and VYK 6 layouts: a scene with
// two characters whose links fill every group (offsets, rotation spaces and
// a template-only link), a control set with links, effectors and an
// auxiliary node, a character input and a plug input, all 243 parameters
// off their defaults, bind and rest poses, and comparisons of what each
// layout carries.
#pragma once
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykControlSet.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vyk_character_test {

// Per group, the entries linked to a node: the first one, and one of a later
// version where the group has it.
struct LinkedEntry
{
    int32_t group;
    int32_t index;
};
inline const LinkedEntry kLinkedEntries[] = {
    {0, 0},  {0, 1}, {1, 0}, {1, 5}, {2, 0}, {3, 0}, {3, 8}, {4, 0}, {5, 0}, {5, 15}, {6, 0}, {6, 15},
    {7, 0},  {9, 0}, {10, 0}, {11, 0}, {12, 0},
};
// The group-8 entry: only the VYK 5 layout carries it.
inline constexpr LinkedEntry kGameModeEntry{8, 0};
// A template-only link (no node): "Props1".
inline constexpr int32_t kTemplateOnlyId = 72;
// A set leaf roll link: never written by the VYK 6 layout.
inline constexpr int32_t kLeafRollId = 213; // "LeafLeftArmRoll2"

inline std::string NodeNameOf(int32_t id)
{
    return "Bone" + std::to_string(id);
}

inline VykCharacterLink MakeLink(VykNode* node, int32_t id, bool rotationSpace)
{
    VykCharacterLink link;
    link.node = node;
    const double d = id;
    link.offsetT = VykVector4(d, 1.0, 2.0, 1.0);
    link.offsetR = VykVector4(3.0, d * 0.5, 4.0, 1.0);
    link.offsetS = VykVector4(1.5, 2.0, d + 1.0, 1.0);
    link.parentOffsetR = VykVector4(5.0, 6.0, d, 1.0);
    if (rotationSpace) {
        link.hasRotationSpace = true;
        link.preRotation = VykVector4(10.0, 20.0, d, 1.0);
        link.postRotation = VykVector4(-1.0, -2.0, -d, 1.0);
        link.axisLength = 3.5;
        link.rotationOrder = 2;
        link.rotationLimits.SetMinActive(true, false, true);
        link.rotationLimits.SetMaxActive(false, true, false);
        link.rotationLimits.SetMin(VykVector4(-45.0, -30.0, -15.0, 0.0));
        link.rotationLimits.SetMax(VykVector4(45.0, 30.0, 15.0, 0.0));
    }
    return link;
}

inline VykNode* AddNode(VykScene* scene, const std::string& name)
{
    VykNode* node = VykNode::Create(scene, name.c_str());
    scene->GetRootNode()->AddChild(node);
    return node;
}

// The parameter values: by property type, a value off the default that the
// index decides.
inline void SetParameters(VykCharacter* character)
{
    for (int32_t i = 0; i < VykCharacter::GetCharacterParamCount(); ++i) {
        const char *value = nullptr, *mode = nullptr, *name = nullptr, *again = nullptr;
        int32_t kind = 0, component = 0;
        ASSERT_TRUE(VykCharacter::GetCharacterParamByIndex(i, &value, &mode, &kind, &component, &name, &again));
        VykProperty valueProperty = value ? character->FindProperty(value) : VykProperty();
        if (valueProperty.IsValid()) {
            switch (valueProperty.GetPropertyType()) {
            case eVykDouble: valueProperty.Set(0.25 + i); break;
            case eVykInt: valueProperty.SetInt(i % 7 + 1); break;
            case eVykBool: valueProperty.Set(!valueProperty.GetBool()); break;
            case eVykEnum:
                if (valueProperty.GetEnumCount() > 1)
                    valueProperty.SetInt((i + 1) % valueProperty.GetEnumCount());
                break;
            case eVykDouble3: {
                VykDouble3 current = valueProperty.GetDouble3();
                current[component] = 0.5 + i;
                valueProperty.Set(current);
                break;
            }
            default: break;
            }
            valueProperty.SetLimits(-1000.0 - i, 1000.0 + i);
        }
        VykProperty modeProperty = mode ? character->FindProperty(mode) : VykProperty();
        if (modeProperty.IsValid() && modeProperty.GetPropertyType() == eVykBool)
            modeProperty.Set(i % 2 == 0);
        else if (modeProperty.IsValid() && modeProperty.GetEnumCount() > 1)
            modeProperty.SetInt(i % modeProperty.GetEnumCount());
    }
}

// Two characters: "Hero" fully linked with a control set and a plug input,
// "Sidekick" taking "Hero" as its input. withGameMode links group 8 too.
inline VykScene* CharacterScene(VykManager* manager, bool withGameMode)
{
    VykScene* scene = VykScene::Create(manager, "characters");
    VykCharacter* hero = scene->GetCharacter(scene->CreateCharacter("Hero"));
    std::vector<LinkedEntry> entries(std::begin(kLinkedEntries), std::end(kLinkedEntries));
    if (withGameMode)
        entries.push_back(kGameModeEntry);
    bool rotationSpace = true;
    for (const LinkedEntry& entry : entries) {
        const int32_t id = VykCharacter::GetCharacterGroupElementByIndex(entry.group, entry.index);
        VykNode* node = AddNode(scene, NodeNameOf(id));
        EXPECT_TRUE(hero->SetCharacterLink(id, MakeLink(node, id, rotationSpace)));
        rotationSpace = !rotationSpace;
    }
    VykCharacterLink reference = MakeLink(AddNode(scene, NodeNameOf(67)), 67, true);
    hero->SetCharacterLink(67, reference);
    hero->SetCharacterLink(kLeafRollId, MakeLink(AddNode(scene, NodeNameOf(kLeafRollId)), kLeafRollId, false));
    VykCharacterLink templateOnly = MakeLink(nullptr, kTemplateOnlyId, false);
    templateOnly.templateName = "PropTemplate";
    hero->SetCharacterLink(kTemplateOnlyId, templateOnly);
    SetParameters(hero);
    hero->FindProperty("LockXForm").Set(true);

    VykControlSet& controlSet = hero->GetControlSet();
    controlSet.SetType(1);
    controlSet.SetLockPick(true);
    for (int32_t id : {0, 9, 70}) {
        VykControlSetLink link;
        link.node = AddNode(scene, "Ctrl" + std::to_string(id));
        link.templateName = id == 9 ? "SpineCtrl" : "";
        controlSet.SetControlSetLink(id, link);
    }
    VykControlSetLink referenceLink;
    referenceLink.node = AddNode(scene, "CtrlReference");
    controlSet.SetControlSetLink(67, referenceLink);
    for (int32_t e : {0, 3, 43}) {
        VykControlSetEffector effector;
        effector.node = AddNode(scene, "Effector" + std::to_string(e));
        effector.show = e != 3;
        effector.translationActive = true;
        effector.rotationActive = e == 3;
        effector.candidateTranslationActive = e == 43;
        effector.candidateRotationActive = true;
        controlSet.SetEffector(e, effector);
    }
    controlSet.SetEffectorAux(3, AddNode(scene, "Aux3"), 1);
    VykControlSetPlug* plug = scene->GetControlSetPlug(scene->CreateControlSetPlug("Hero_Ctrl"));
    hero->SetInput(VykCharacterInputType::ControlSet, plug);

    VykCharacter* sidekick = scene->GetCharacter(scene->CreateCharacter("Sidekick"));
    sidekick->SetCharacterLink(0, MakeLink(AddNode(scene, "SidekickHips"), 0, false));
    sidekick->SetInput(VykCharacterInputType::Character, hero);
    return scene;
}

// A bind pose of two nodes and a rest pose with one local entry.
inline void AddPoses(VykManager* manager, VykScene* scene)
{
    VykPose* bind = VykPose::Create(manager, "BindPose1");
    bind->SetIsBindPose(true);
    VykPose* rest = VykPose::Create(manager, "RestPose1");
    rest->SetIsBindPose(false);
    for (int i = 0; i < 2; ++i) {
        VykNode* node = AddNode(scene, "Posed" + std::to_string(i));
        VykMatrix matrix;
        matrix.SetTRS(VykVector4(i + 1.0, 2.0, 3.0, 1.0), VykVector4(10.0 * i, 0.0, 5.0, 1.0), VykVector4(1.0, 2.0, 1.0, 1.0));
        bind->Add(node, matrix, false, true);
        rest->Add(node, matrix, i == 1, true);
    }
    scene->AddPose(bind);
    scene->AddPose(rest);
}

inline void ExpectVectorEq(const VykVector4& a, const VykVector4& b, const std::string& what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(a[c], b[c]) << what << " component " << c;
}

// The links of the character equal: node names, template names, offsets;
// with the rotation spaces and parent offsets when the layout carries them.
inline void ExpectLinksEqual(const VykCharacter& original, const VykCharacter& read, bool rotationSpaces)
{
    for (int32_t id = 0; id < kVykCharacterNodeCount; ++id) {
        VykCharacterLink a;
        VykCharacterLink b;
        const bool hasA = original.GetCharacterLink(id, &a);
        const bool hasB = read.GetCharacterLink(id, &b);
        // The VYK 6 layout never writes the leaf roll links: the node
        // comes through its link property, the offsets stay default.
        if (id == kLeafRollId && rotationSpaces) {
            EXPECT_DOUBLE_EQ(b.offsetT[0], 0.0);
            EXPECT_DOUBLE_EQ(b.offsetS[0], 1.0);
            continue;
        }
        // A VYK 6 write marks the roll-extraction properties not saved, their
        // links included: they do not come back.
        const char* groupName = nullptr;
        if (rotationSpaces && VykCharacter::GetCharacterGroupNameByElement(id, &groupName) &&
            std::string(groupName).ends_with("RollEx")) {
            EXPECT_FALSE(hasB) << "link " << id;
            continue;
        }
        ASSERT_EQ(hasA, hasB) << "link " << id;
        if (!hasA)
            continue;
        const std::string what = "link " + std::to_string(id);
        EXPECT_EQ(a.node ? std::string(a.node->GetName()) : "", b.node ? std::string(b.node->GetName()) : "") << what;
        EXPECT_EQ(std::string(a.templateName.Buffer()), std::string(b.templateName.Buffer())) << what;
        ExpectVectorEq(a.offsetT, b.offsetT, what + " T");
        ExpectVectorEq(a.offsetR, b.offsetR, what + " R");
        ExpectVectorEq(a.offsetS, b.offsetS, what + " S");
        if (!rotationSpaces)
            continue;
        ExpectVectorEq(a.parentOffsetR, b.parentOffsetR, what + " parent R");
        EXPECT_EQ(a.hasRotationSpace, b.hasRotationSpace) << what;
        if (!a.hasRotationSpace)
            continue;
        ExpectVectorEq(a.preRotation, b.preRotation, what + " pre");
        ExpectVectorEq(a.postRotation, b.postRotation, what + " post");
        EXPECT_DOUBLE_EQ(a.axisLength, b.axisLength) << what;
        EXPECT_EQ(a.rotationOrder, b.rotationOrder) << what;
        ExpectVectorEq(a.rotationLimits.GetMin(), b.rotationLimits.GetMin(), what + " min");
        ExpectVectorEq(a.rotationLimits.GetMax(), b.rotationLimits.GetMax(), what + " max");
        EXPECT_EQ(a.rotationLimits.GetMinXActive(), b.rotationLimits.GetMinXActive()) << what;
        EXPECT_EQ(a.rotationLimits.GetMaxYActive(), b.rotationLimits.GetMaxYActive()) << what;
    }
}

// The four properties whose sense changed after version 0 of the character.
inline const char* const kRollNames[] = {"LeftLegRoll", "RightLegRoll", "LeftForeArmRoll", "RightForeArmRoll"};

// The value and mode property of every parameter row equal (a three-double
// value whole), except the properties named in skipped, which the layout
// leaves out of its files.
inline void ExpectParametersEqual(const VykCharacter& original, const VykCharacter& read,
                                  const std::vector<std::string>& skipped)
{
    const auto expectEqual = [&](const char* name) {
        if (!name || std::find(skipped.begin(), skipped.end(), name) != skipped.end())
            return;
        const VykProperty a = original.FindProperty(name);
        const VykProperty b = read.FindProperty(name);
        ASSERT_EQ(a.IsValid(), b.IsValid()) << name;
        if (!a.IsValid())
            return;
        switch (a.GetPropertyType()) {
        case eVykDouble: EXPECT_DOUBLE_EQ(a.GetDouble(), b.GetDouble()) << name; break;
        case eVykBool: EXPECT_EQ(a.GetBool(), b.GetBool()) << name; break;
        case eVykDouble3:
            for (int c = 0; c < 3; ++c)
                EXPECT_DOUBLE_EQ(a.GetDouble3()[c], b.GetDouble3()[c]) << name << " component " << c;
            break;
        default: EXPECT_EQ(a.GetInt(), b.GetInt()) << name; break;
        }
    };
    for (int32_t i = 0; i < VykCharacter::GetCharacterParamCount(); ++i) {
        const char *value = nullptr, *mode = nullptr, *name = nullptr, *again = nullptr;
        int32_t kind = 0, component = 0;
        ASSERT_TRUE(VykCharacter::GetCharacterParamByIndex(i, &value, &mode, &kind, &component, &name, &again));
        expectEqual(value);
        expectEqual(mode);
    }
}

// Every pose of the scene by name: kind, node names, matrices, local flags.
inline void ExpectPosesEqual(const VykScene& original, const VykScene& read)
{
    ASSERT_EQ(original.GetPoseCount(), read.GetPoseCount());
    for (int p = 0; p < original.GetPoseCount(); ++p) {
        const VykPose* a = original.GetPose(p);
        const VykPose* b = read.GetPose(p);
        EXPECT_STREQ(a->GetName(), b->GetName());
        EXPECT_EQ(a->IsBindPose(), b->IsBindPose());
        ASSERT_EQ(a->GetCount(), b->GetCount()) << a->GetName();
        for (int i = 0; i < a->GetCount(); ++i) {
            EXPECT_STREQ(a->GetNode(i)->GetName(), b->GetNode(i)->GetName());
            EXPECT_EQ(a->IsLocalMatrix(i), b->IsLocalMatrix(i)) << a->GetName() << " " << i;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(a->GetMatrix(i).Get(r, c), b->GetMatrix(i).Get(r, c), 1e-12);
        }
    }
}

} // namespace vyk_character_test
