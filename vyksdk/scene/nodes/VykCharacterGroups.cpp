// The character's static node groups: every node id but 67 ("Reference")
// stands in exactly one group, with its name and the file version that
// introduced it.
#include "vyksdk/scene/nodes/VykCharacter.h"

#include <cstdio>
#include <cstring>

namespace vyk_character_groups_detail {

// Keeps thirteen constant row tables and answers look-ups over them in two ways. Searches by name,
// or from an id to its group and index, walk the groups in order, while look-ups by group and
// index go through one bounds-checked helper. Look-ups from an id to its name, version or link
// property name read arrays that are filled from the same rows on first use. Rows are therefore
// the single source: adding or moving one changes group counts, indices and the id arrays
// together. "Reference" has no row, so the id arrays and the search for an id by name each add it
// separately.
struct GroupEntry {
    // Used unchecked as a subscript into the arrays of ById, so it must stay within 0 to 240.
    int32_t id;
    const char* name;
    int32_t version;
};

// clang-format off
const GroupEntry kBase[] = {
    {0, "Hips", 4000}, {1, "LeftUpLeg", 4000}, {2, "LeftLeg", 4000}, {3, "LeftFoot", 4000}, {5, "RightUpLeg", 4000},
    {6, "RightLeg", 4000}, {7, "RightFoot", 4000}, {9, "Spine", 4000}, {12, "LeftArm", 4000},
    {13, "LeftForeArm", 4000}, {14, "LeftHand", 4000}, {16, "RightArm", 4000}, {17, "RightForeArm", 4000},
    {18, "RightHand", 4000}, {20, "Head", 4000},
};
const GroupEntry kAuxiliary[] = {
    {4, "LeftToeBase", 4000}, {8, "RightToeBase", 4000}, {11, "LeftShoulder", 4000}, {15, "RightShoulder", 4000},
    {19, "Neck", 4000}, {98, "LeftFingerBase", 4500}, {99, "RightFingerBase", 4500}, {199, "LeftShoulderExtra", 4500},
    {200, "RightShoulderExtra", 4500},
};
// Only the numbered spine nodes; plain "Spine" (9) is in kBase. The ids jump after the first row:
// index 0 is id 10, and from index 1 on the id is index + 28, so "Spine9" at index 8 is id 36.
const GroupEntry kSpine[] = {
    {10, "Spine1", 4000}, {29, "Spine2", 4000}, {30, "Spine3", 4000}, {31, "Spine4", 4000}, {32, "Spine5", 4000},
    {33, "Spine6", 4000}, {34, "Spine7", 4000}, {35, "Spine8", 4000}, {36, "Spine9", 4000},
};
// Row order is not id order, so an index can't be computed from an id by one offset. Among the Ex
// rows 93 stands before 92 and 95 before 94: index 12 is id 93 and index 13 is id 92. From index
// 16 on, the Leaf rows run evenly, eight per roll number, with id = index + 185.
const GroupEntry kRoll[] = {
    {21, "LeftUpLegRoll", 4000}, {22, "LeftLegRoll", 4000}, {23, "RightUpLegRoll", 4000}, {24, "RightLegRoll", 4000},
    {25, "LeftArmRoll", 4000}, {26, "LeftForeArmRoll", 4000}, {27, "RightArmRoll", 4000},
    {28, "RightForeArmRoll", 4000}, {88, "LeftUpLegRollEx", 4600}, {89, "LeftLegRollEx", 4600},
    {90, "RightUpLegRollEx", 4600}, {91, "RightLegRollEx", 4600}, {93, "LeftForeArmRollEx", 4600},
    {92, "LeftArmRollEx", 4600}, {95, "RightForeArmRollEx", 4600}, {94, "RightArmRollEx", 4600},
    {201, "LeafLeftUpLegRoll1", 2016500}, {202, "LeafLeftLegRoll1", 2016500}, {203, "LeafRightUpLegRoll1", 2016500},
    {204, "LeafRightLegRoll1", 2016500}, {205, "LeafLeftArmRoll1", 2016500}, {206, "LeafLeftForeArmRoll1", 2016500},
    {207, "LeafRightArmRoll1", 2016500}, {208, "LeafRightForeArmRoll1", 2016500},
    {209, "LeafLeftUpLegRoll2", 2016500}, {210, "LeafLeftLegRoll2", 2016500}, {211, "LeafRightUpLegRoll2", 2016500},
    {212, "LeafRightLegRoll2", 2016500}, {213, "LeafLeftArmRoll2", 2016500}, {214, "LeafLeftForeArmRoll2", 2016500},
    {215, "LeafRightArmRoll2", 2016500}, {216, "LeafRightForeArmRoll2", 2016500},
    {217, "LeafLeftUpLegRoll3", 2016500}, {218, "LeafLeftLegRoll3", 2016500}, {219, "LeafRightUpLegRoll3", 2016500},
    {220, "LeafRightLegRoll3", 2016500}, {221, "LeafLeftArmRoll3", 2016500}, {222, "LeafLeftForeArmRoll3", 2016500},
    {223, "LeafRightArmRoll3", 2016500}, {224, "LeafRightForeArmRoll3", 2016500},
    {225, "LeafLeftUpLegRoll4", 2016500}, {226, "LeafLeftLegRoll4", 2016500}, {227, "LeafRightUpLegRoll4", 2016500},
    {228, "LeafRightLegRoll4", 2016500}, {229, "LeafLeftArmRoll4", 2016500}, {230, "LeafLeftForeArmRoll4", 2016500},
    {231, "LeafRightArmRoll4", 2016500}, {232, "LeafRightForeArmRoll4", 2016500},
    {233, "LeafLeftUpLegRoll5", 2016500}, {234, "LeafLeftLegRoll5", 2016500}, {235, "LeafRightUpLegRoll5", 2016500},
    {236, "LeafRightLegRoll5", 2016500}, {237, "LeafLeftArmRoll5", 2016500}, {238, "LeafLeftForeArmRoll5", 2016500},
    {239, "LeafRightArmRoll5", 2016500}, {240, "LeafRightForeArmRoll5", 2016500},
};
const GroupEntry kSpecial[] = {
    {70, "HipsTranslation", 4000},
};
// Two runs of ids: indices 0 to 14 are 37 to 51, indices 15 to 29 are 109 to 123. A finger's
// joints are thus not adjacent: the thumb from the InHand node outwards is 109, 37, 38, 39, 110.
const GroupEntry kLeftHand[] = {
    {37, "LeftHandThumb1", 4000}, {38, "LeftHandThumb2", 4000}, {39, "LeftHandThumb3", 4000},
    {40, "LeftHandIndex1", 4000}, {41, "LeftHandIndex2", 4000}, {42, "LeftHandIndex3", 4000},
    {43, "LeftHandMiddle1", 4000}, {44, "LeftHandMiddle2", 4000}, {45, "LeftHandMiddle3", 4000},
    {46, "LeftHandRing1", 4000}, {47, "LeftHandRing2", 4000}, {48, "LeftHandRing3", 4000},
    {49, "LeftHandPinky1", 4000}, {50, "LeftHandPinky2", 4000}, {51, "LeftHandPinky3", 4000},
    {109, "LeftInHandThumb", 4500}, {110, "LeftHandThumb4", 4500}, {111, "LeftInHandIndex", 4500},
    {112, "LeftHandIndex4", 4500}, {113, "LeftInHandMiddle", 4500}, {114, "LeftHandMiddle4", 4500},
    {115, "LeftInHandRing", 4500}, {116, "LeftHandRing4", 4500}, {117, "LeftInHandPinky", 4500},
    {118, "LeftHandPinky4", 4500}, {119, "LeftInHandExtraFinger", 4500}, {120, "LeftHandExtraFinger1", 4500},
    {121, "LeftHandExtraFinger2", 4500}, {122, "LeftHandExtraFinger3", 4500}, {123, "LeftHandExtraFinger4", 4500},
};
// Mirrors kLeftHand row by row, each id being the left one plus 15: "LeftHandThumb1" 37 becomes
// 52, "LeftInHandThumb" 109 becomes 124.
const GroupEntry kRightHand[] = {
    {52, "RightHandThumb1", 4000}, {53, "RightHandThumb2", 4000}, {54, "RightHandThumb3", 4000},
    {55, "RightHandIndex1", 4000}, {56, "RightHandIndex2", 4000}, {57, "RightHandIndex3", 4000},
    {58, "RightHandMiddle1", 4000}, {59, "RightHandMiddle2", 4000}, {60, "RightHandMiddle3", 4000},
    {61, "RightHandRing1", 4000}, {62, "RightHandRing2", 4000}, {63, "RightHandRing3", 4000},
    {64, "RightHandPinky1", 4000}, {65, "RightHandPinky2", 4000}, {66, "RightHandPinky3", 4000},
    {124, "RightInHandThumb", 4500}, {125, "RightHandThumb4", 4500}, {126, "RightInHandIndex", 4500},
    {127, "RightHandIndex4", 4500}, {128, "RightInHandMiddle", 4500}, {129, "RightHandMiddle4", 4500},
    {130, "RightInHandRing", 4500}, {131, "RightHandRing4", 4500}, {132, "RightInHandPinky", 4500},
    {133, "RightHandPinky4", 4500}, {134, "RightInHandExtraFinger", 4500}, {135, "RightHandExtraFinger1", 4500},
    {136, "RightHandExtraFinger2", 4500}, {137, "RightHandExtraFinger3", 4500}, {138, "RightHandExtraFinger4", 4500},
};
const GroupEntry kProps[] = {
    {71, "Props0", 4000}, {72, "Props1", 4000}, {73, "Props2", 4000}, {74, "Props3", 4000}, {75, "Props4", 4000},
};
const GroupEntry kGameModeParent[] = {
    {76, "GameModeParentLeftHipRoll", 4000}, {77, "GameModeParentLeftKnee", 4000},
    {78, "GameModeParentLeftKneeRoll", 4000}, {79, "GameModeParentRightHipRoll", 4000},
    {80, "GameModeParentRightKnee", 4000}, {81, "GameModeParentRightKneeRoll", 4000},
    {82, "GameModeParentLeftShoulderRoll", 4000}, {83, "GameModeParentLeftElbow", 4000},
    {84, "GameModeParentLeftElbowRoll", 4000}, {85, "GameModeParentRightShoulderRoll", 4000},
    {86, "GameModeParentRightElbow", 4000}, {87, "GameModeParentRightElbowRoll", 4000},
};
// Only the numbered neck nodes, with id = 99 + number; plain "Neck" (19) is in kAuxiliary.
const GroupEntry kNeck[] = {
    {100, "Neck1", 4500}, {101, "Neck2", 4500}, {102, "Neck3", 4500}, {103, "Neck4", 4500}, {104, "Neck5", 4500},
    {105, "Neck6", 4500}, {106, "Neck7", 4500}, {107, "Neck8", 4500}, {108, "Neck9", 4500},
};
// Unlike the hands, each toe has five consecutive ids: the InFoot node, then joints 1 to 4. With
// toes counted from 0, id = 139 + 5 * toe + joint, so "LeftFootRing2" is 139 + 15 + 2 = 156.
const GroupEntry kLeftFoot[] = {
    {139, "LeftInFootThumb", 4500}, {140, "LeftFootThumb1", 4500}, {141, "LeftFootThumb2", 4500},
    {142, "LeftFootThumb3", 4500}, {143, "LeftFootThumb4", 4500}, {144, "LeftInFootIndex", 4500},
    {145, "LeftFootIndex1", 4500}, {146, "LeftFootIndex2", 4500}, {147, "LeftFootIndex3", 4500},
    {148, "LeftFootIndex4", 4500}, {149, "LeftInFootMiddle", 4500}, {150, "LeftFootMiddle1", 4500},
    {151, "LeftFootMiddle2", 4500}, {152, "LeftFootMiddle3", 4500}, {153, "LeftFootMiddle4", 4500},
    {154, "LeftInFootRing", 4500}, {155, "LeftFootRing1", 4500}, {156, "LeftFootRing2", 4500},
    {157, "LeftFootRing3", 4500}, {158, "LeftFootRing4", 4500}, {159, "LeftInFootPinky", 4500},
    {160, "LeftFootPinky1", 4500}, {161, "LeftFootPinky2", 4500}, {162, "LeftFootPinky3", 4500},
    {163, "LeftFootPinky4", 4500}, {164, "LeftInFootExtraFinger", 4500}, {165, "LeftFootExtraFinger1", 4500},
    {166, "LeftFootExtraFinger2", 4500}, {167, "LeftFootExtraFinger3", 4500}, {168, "LeftFootExtraFinger4", 4500},
};
// Same row order as kLeftFoot, each id being the left one plus 30.
const GroupEntry kRightFoot[] = {
    {169, "RightInFootThumb", 4500}, {170, "RightFootThumb1", 4500}, {171, "RightFootThumb2", 4500},
    {172, "RightFootThumb3", 4500}, {173, "RightFootThumb4", 4500}, {174, "RightInFootIndex", 4500},
    {175, "RightFootIndex1", 4500}, {176, "RightFootIndex2", 4500}, {177, "RightFootIndex3", 4500},
    {178, "RightFootIndex4", 4500}, {179, "RightInFootMiddle", 4500}, {180, "RightFootMiddle1", 4500},
    {181, "RightFootMiddle2", 4500}, {182, "RightFootMiddle3", 4500}, {183, "RightFootMiddle4", 4500},
    {184, "RightInFootRing", 4500}, {185, "RightFootRing1", 4500}, {186, "RightFootRing2", 4500},
    {187, "RightFootRing3", 4500}, {188, "RightFootRing4", 4500}, {189, "RightInFootPinky", 4500},
    {190, "RightFootPinky1", 4500}, {191, "RightFootPinky2", 4500}, {192, "RightFootPinky3", 4500},
    {193, "RightFootPinky4", 4500}, {194, "RightInFootExtraFinger", 4500}, {195, "RightFootExtraFinger1", 4500},
    {196, "RightFootExtraFinger2", 4500}, {197, "RightFootExtraFinger3", 4500}, {198, "RightFootExtraFinger4", 4500},
};
const GroupEntry kFloorContact[] = {
    {68, "LeftFloorContact", 4000}, {69, "RightFloorContact", 4000}, {96, "LeftHandFloorContact", 4000},
    {97, "RightHandFloorContact", 4000},
};
// clang-format on

struct Group {
    // Points at one of the static tables above; nothing is owned.
    const GroupEntry* entries;
    int32_t count;
};

// Takes the array by reference so that N is deduced from it: a row added to a table is counted
// without a number to keep in step.
template <int N>
constexpr Group GroupOf(const GroupEntry (&entries)[N])
{
    return {entries, N};
}

// The position here is the group number callers pass, so the order must match
// VykCharacterGroupType: kBase at 0, kRoll at 3, kFloorContact at 12.
const Group kGroups[eVykCharacterGroupCount] = {
    GroupOf(kBase),  GroupOf(kAuxiliary),      GroupOf(kSpine), GroupOf(kRoll),     GroupOf(kSpecial),
    GroupOf(kLeftHand), GroupOf(kRightHand),   GroupOf(kProps), GroupOf(kGameModeParent), GroupOf(kNeck),
    GroupOf(kLeftFoot), GroupOf(kRightFoot),   GroupOf(kFloorContact),
};

// Stands in for the table row that id 67 does not have; ById copies it.
constexpr int32_t kReferenceVersion = 4000;

const GroupEntry* EntryAt(int32_t group, int32_t index)
{
    // The group is tested before kGroups[group] is read, since || stops at the first true
    // condition; the index test must stay last.
    if (group < 0 || group >= eVykCharacterGroupCount || index < 0 || index >= kGroups[group].count)
        return nullptr;
    return &kGroups[group].entries[index];
}

// Names and link property names by node id, built once from the groups.
struct ById {
    // Works in three passes that depend on their order: the group rows, then "Reference", then the
    // link names, which are formatted from the finished names.
    ById()
    {
        for (int32_t g = 0; g < eVykCharacterGroupCount; ++g) {
            for (int32_t i = 0; i < kGroups[g].count; ++i) {
                const GroupEntry& entry = kGroups[g].entries[i];
                // The first row met for an id wins, so a repeated id would keep the name and
                // version of the lower group.
                if (!names[entry.id]) {
                    names[entry.id] = entry.name;
                    versions[entry.id] = entry.version;
                }
            }
        }
        // Must come before the link names are formatted: without it names[67] would still be null
        // when passed to %s.
        names[kVykCharacterReferenceId] = kVykCharacterReferenceName;
        versions[kVykCharacterReferenceId] = kReferenceVersion;
        // Every id from 0 to 240 needs a name by now. Id 67 gives "ReferenceLink". The buffer size
        // is passed along, so a name too long for its 256 characters would be cut, not overrun.
        for (int32_t id = 0; id < kVykCharacterNodeCount; ++id)
            std::snprintf(linkNames[id], sizeof(linkNames[id]), "%sLink", names[id]);
    }

    const char* names[kVykCharacterNodeCount] = {};
    int32_t versions[kVykCharacterNodeCount] = {};
    char linkNames[kVykCharacterNodeCount][256] = {};
};

const ById& TableById()
{
    // Built on the first call and kept until the program ends, so the name pointers handed out
    // stay valid; the language makes this first initialisation thread-safe.
    static const ById table;
    return table;
}

} // namespace vyk_character_groups_detail

// The text lives in the shared table, so callers must not free it.
const char* VykCharacter::GetLinkPropertyName(int32_t id)
{
    if (id < 0 || id >= kVykCharacterNodeCount)
        return nullptr;
    return vyk_character_groups_detail::TableById().linkNames[id];
}

int32_t VykCharacter::GetCharacterGroupCount(int32_t group)
{
    using vyk_character_groups_detail::kGroups;
    // Valid indices for the group run from 0 to this count less one; kRoll, for example, gives 56.
    return group >= 0 && group < eVykCharacterGroupCount ? kGroups[group].count : 0;
}

// An index is a row position, not an id: group 5, index 15 gives 109.
int32_t VykCharacter::GetCharacterGroupElementByIndex(int32_t group, int32_t index)
{
    const auto* entry = vyk_character_groups_detail::EntryAt(group, index);
    return entry ? entry->id : -1;
}

const char* VykCharacter::GetCharacterGroupNameByIndex(int32_t group, int32_t index)
{
    const auto* entry = vyk_character_groups_detail::EntryAt(group, index);
    return entry ? entry->name : nullptr;
}

int32_t VykCharacter::GetCharacterGroupVersionByIndex(int32_t group, int32_t index)
{
    // For example, group 1, index 5 is "LeftFingerBase" and gives 4500.
    const auto* entry = vyk_character_groups_detail::EntryAt(group, index);
    return entry ? entry->version : -1;
}

// A linear, case-sensitive search for the whole name. Both outputs are written only on a match.
// "Neck" gives group 1, index 4, while "Neck1" gives group 9, index 0.
bool VykCharacter::FindCharacterGroupIndexByName(const char* name, bool limitToGroup, int32_t* group,
                                                 int32_t* index)
{
    using vyk_character_groups_detail::kGroups;
    if (!name || !group || !index)
        return false;
    int32_t last = eVykCharacterGroupCount - 1;
    // Here *group is an input too and must be set by the caller. With 1, "Neck1" is not found, as
    // its group is 9; a value above 12 is cut to 12, and a negative one searches nothing.
    if (limitToGroup)
        last = *group < last ? *group : last;
    for (int32_t g = 0; g <= last; ++g) {
        for (int32_t i = 0; i < kGroups[g].count; ++i) {
            if (std::strcmp(kGroups[g].entries[i].name, name) == 0) {
                *group = g;
                *index = i;
                return true;
            }
        }
    }
    return false;
}

// Needs no range test on the id: one that no row holds, 67 included, ends in false with the
// outputs untouched. Id 93 gives group 3, index 12.
bool VykCharacter::FindCharacterGroupIndexByElement(int32_t id, int32_t* group, int32_t* index)
{
    using vyk_character_groups_detail::kGroups;
    if (!group || !index)
        return false;
    for (int32_t g = 0; g < eVykCharacterGroupCount; ++g) {
        for (int32_t i = 0; i < kGroups[g].count; ++i) {
            if (kGroups[g].entries[i].id == id) {
                *group = g;
                *index = i;
                return true;
            }
        }
    }
    return false;
}

bool VykCharacter::GetCharacterGroupNameByElement(int32_t id, const char** name)
{
    // This range test is enough for success, because the table has a name for every id in it; no
    // search through the groups is made.
    if (!name || id < 0 || id >= kVykCharacterNodeCount)
        return false;
    *name = vyk_character_groups_detail::TableById().names[id];
    return true;
}

bool VykCharacter::GetCharacterGroupVersionByElement(int32_t id, int32_t* version)
{
    if (!version || id < 0 || id >= kVykCharacterNodeCount)
        return false;
    *version = vyk_character_groups_detail::TableById().versions[id];
    return true;
}

// Searches the groups first and then tries "Reference", the one name that no group holds.
bool VykCharacter::GetCharacterGroupElementByName(const char* name, int32_t* id)
{
    int32_t group = 0;
    int32_t index = 0;
    // The null test can't be left to the search: after a failed search the name goes to strcmp,
    // which must not get null.
    if (!name || !id)
        return false;
    // The false lifts the group limit, so the initial 0 in group is not read as a bound.
    if (FindCharacterGroupIndexByName(name, false, &group, &index)) {
        *id = GetCharacterGroupElementByIndex(group, index);
        return true;
    }
    if (std::strcmp(name, kVykCharacterReferenceName) == 0) {
        *id = kVykCharacterReferenceId;
        return true;
    }
    return false;
}
