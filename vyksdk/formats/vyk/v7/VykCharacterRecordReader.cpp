// The bodies of constraints and characters ("Constraint"), bind and rest
// poses and character poses ("Pose"). Counts from the file are bounded
// by the fields present; values are read only where the file has them.
#include "vyksdk/formats/vyk/v7/VykCharacterRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/common/VykCharacterRecords5.h"
#include "vyksdk/formats/vyk/common/VykPoseNodeEntries.h"

#include "vyksdk/formats/vyk/v7/VykCharacterFieldTables.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/formats/vyk/common/VykCharacterPoseDocument.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_native_reader7_characters_detail {

using CharacterSingleLinkRow = VykCharacterSingleLinkField;
// A reference to the shared table, not a copy, so a link added there is read here without further
// change.
constexpr const auto& kReadSingleLinks = kVykCharacterSingleLinks;
using CharacterGroupRow = VykCharacterGroupField;
constexpr const auto& kReadGroups = kVykCharacterGroupFields;

// Reads at most n values of the current field, only those it holds; the
// number read.
int32_t ReadPresentDoubles(VykFieldIO& io, double* values, int32_t n)
{
    // Clamped at both ends: asking for 3 with 2 values left reads 2, and a negative remaining
    // count reads none.
    const int32_t present = std::min(n, std::max(0, io.GetRemainingValueCount()));
    for (int32_t i = 0; i < present; ++i)
        values[i] = io.ReadDouble();
    return present;
}

// The field's first values into values (those absent keep theirs).
void ReadDoublesOfField(VykFieldIO& io, const char* field, double* values, int32_t n)
{
    // An absent field leaves the caller's values untouched, so callers fill the array with their
    // defaults first.
    if (!io.BeginReadField(field))
        return;
    ReadPresentDoubles(io, values, n);
    io.EndReadField();
}

} // namespace vyk_native_reader7_characters_detail

bool VykCharacterRecordReader::ReadConstraint(VykConstraint* constraint)
{
    using namespace vyk_native_reader7_characters_detail;
    // Tested before anything is read; this is the only path that returns false, and so the only
    // one that costs the constraint its object.
    if (!mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Constraint", true))
        return false;
    VykFieldIO& io = *mRecords.fieldIO;
    mRecords.propertyBlocks.ReadObjectProperties(constraint);
    // Other constraint types, and parent constraints with another version or none, are complete
    // once their properties are read.
    if (constraint->GetConstraintType() != static_cast<int32_t>(VykConstraintType::Parent) ||
        io.ReadIntField("Version", 0) != 101)
        return true;
    // Version 101 of the parent constraint kept the first source's offsets
    // in a field of their own: rotation, then translation.
    const VykProperty root = constraint->GetRootProperty();
    VykProperty rotation;
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
        const VykString name = p.GetNameString();
        const char* found = std::strstr(name.Buffer(), ".Offset R");
        // The match must also be the end of the name: "Cube.Offset R" is taken, "Cube.Offset Rx"
        // is not. The search stops at the first such property, which stands for the first source.
        if (found && std::strcmp(found, ".Offset R") == 0) {
            rotation = p;
            break;
        }
    }
    // The field is entered only when there is a rotation property to receive it; each path that
    // enters it also ends it below.
    if (!rotation.IsValid() || !io.BeginReadField("Offset"))
        return true;
    double values[6] = {};
    // Each triple is set only when complete: 4 values set the rotation alone, 6 set both, and 2
    // set neither.
    const int32_t present = ReadPresentDoubles(io, values, 6);
    if (present >= 3)
        rotation.Set(VykDouble3(values[0], values[1], values[2]), false);
    std::string translationName = rotation.GetNameString().Buffer();
    // Swaps the last letter, turning "Cube.Offset R" into "Cube.Offset T". The name cannot be
    // empty here, since it was matched by its ending.
    translationName.back() = 'T';
    VykProperty translation = constraint->FindProperty(translationName.c_str(), true);
    if (translation.IsValid() && present >= 6)
        translation.Set(VykDouble3(values[3], values[4], values[5]), false);
    io.EndReadField();
    return true;
}

// Reads the body in steps: version, properties, the two locks, the single links, then the link
// groups. It serves character records and also the character inside a character pose, so it
// accepts null.
void VykCharacterRecordReader::ReadCharacter(VykCharacter* character)
{
    using namespace vyk_native_reader7_characters_detail;
    if (!character)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    character->SetVersion(io.ReadIntField("Version", 0));
    mRecords.propertyBlocks.ReadObjectProperties(character);
    // After the property block: a file of this writer reads both as false.
    const bool lockTransform = io.ReadBoolField("LOCK_XFORM", false);
    const bool lockPick = io.ReadBoolField("LOCK_PICK", false);
    // Set whether or not the lock field was present, so with the field absent false replaces
    // whatever the property block gave.
    VykProperty lockXForm = character->FindProperty("LockXForm", true);
    if (lockXForm.IsValid())
        lockXForm.Set(lockTransform, false);
    VykProperty lockPickProperty = character->FindProperty("LockPick", true);
    if (lockPickProperty.IsValid())
        lockPickProperty.Set(lockPick, false);
    for (const CharacterSingleLinkRow& single : kReadSingleLinks) {
        if (!io.BeginReadField(single.field))
            continue;
        // A field without a block is still ended; only the block's own end depends on having
        // entered it.
        if (io.BeginReadBlock()) {
            ReadCharacterLink(character, single.id);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    for (const CharacterGroupRow& group : kReadGroups) {
        if (!io.BeginReadField(group.field))
            continue;
        if (io.BeginReadBlock()) {
            ReadCharacterGroup(character, group.group);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
}

void VykCharacterRecordReader::ReadCharacterGroup(VykCharacter* character, int32_t group)
{
    // The helper walks the group's links and calls back with each id, and ReadCharacterLink then
    // reads the link's fields from the current position.
    VykReadCharacterGroupLinks(*mRecords.fieldIO, group, false, [&](int32_t id) { ReadCharacterLink(character, id); });
}

void VykCharacterRecordReader::ReadCharacterLink(VykCharacter* character, int32_t id)
{
    using namespace vyk_native_reader7_characters_detail;
    // The record is edited in place by the two reads below. With no record for the id, none of the
    // link's fields are read.
    VykCharacterLink* link = character ? character->GetCharacterLinkRecord(id) : nullptr;
    if (!link)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    VykReadCharacterLinkOffsets(io, *link);
    // A character pose's link names its node among the pose scene's nodes.
    const VykString model(io.ReadStringField("MODEL", ""));
    // Must come before the copy below, which carries the offsets and rotation space along with the
    // node.
    ReadRotationSpace(*link);
    VykScene* linkScene = model.IsEmpty() ? nullptr : character->GetScene();
    // The prefix is stripped before the search. An empty name, a character without a scene or a
    // name not found leaves the link's node as it was, while its offsets and rotation space stay
    // read.
    VykNode* node = linkScene ? linkScene->FindNodeByName(VykCharacterStripPrefix(model.Buffer()).c_str()) : nullptr;
    if (node) {
        // SetCharacterLink replaces the whole link, so it is given a copy of the record just read
        // with only the node changed.
        VykCharacterLink linked = *link;
        linked.node = node;
        character->SetCharacterLink(id, linked);
    }
}

void VykCharacterRecordReader::ReadRotationSpace(VykCharacterLink& link)
{
    using namespace vyk_native_reader7_characters_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // An absent field only clears the flag; rotations, limits and the other members of the link
    // keep their values.
    if (!io.BeginReadField("ROTATIONSPACE")) {
        link.hasRotationSpace = false;
        return;
    }
    link.hasRotationSpace = true;
    if (io.BeginReadBlock()) {
        // Prefilled with the link's own rotations, so components missing from the file keep them;
        // the fourth component is carried over below. The axis length, the order and the limit
        // switches fall back to 0 or off instead.
        double pre[3] = {link.preRotation[0], link.preRotation[1], link.preRotation[2]};
        double post[3] = {link.postRotation[0], link.postRotation[1], link.postRotation[2]};
        ReadDoublesOfField(io, "PRE", pre, 3);
        ReadDoublesOfField(io, "POST", post, 3);
        link.preRotation = VykVector4(pre[0], pre[1], pre[2], link.preRotation[3]);
        link.postRotation = VykVector4(post[0], post[1], post[2], link.postRotation[3]);
        link.axisLength = io.ReadDoubleField("AXISLEN", 0.0);
        link.rotationOrder = io.ReadIntField("ORDER", 0);
        VykLimits& limits = link.rotationLimits;
        limits.SetMinActive(io.ReadIntField("XMINENABLE", 0) != 0, io.ReadIntField("YMINENABLE", 0) != 0,
                            io.ReadIntField("ZMINENABLE", 0) != 0);
        limits.SetMaxActive(io.ReadIntField("XMAXENABLE", 0) != 0, io.ReadIntField("YMAXENABLE", 0) != 0,
                            io.ReadIntField("ZMAXENABLE", 0) != 0);
        // One buffer: a missing maximum repeats the minimum.
        double buffer[3] = {0.0, 0.0, 0.0};
        ReadDoublesOfField(io, "MIN", buffer, 3);
        limits.SetMin(VykVector4(buffer[0], buffer[1], buffer[2], 0.0));
        // Components are replaced one by one: after a minimum of -10, -20, -30, a maximum field
        // holding only 45 gives 45, -20, -30.
        ReadDoublesOfField(io, "MAX", buffer, 3);
        limits.SetMax(VykVector4(buffer[0], buffer[1], buffer[2], 0.0));
        io.EndReadBlock();
    }
    io.EndReadField();
}

bool VykCharacterRecordReader::ReadPose(VykPose* pose, bool isBindPose)
{
    using namespace vyk_native_reader7_characters_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    mRecords.propertyBlocks.ReadObjectProperties(pose);
    VykForEachPoseNode(io, [&] {
        const int64_t id = io.ReadInt64Field("Node", 0);
        VykMatrix matrix;
        // Without this field the entry goes on with the matrix as it was constructed.
        if (io.BeginReadField("Matrix")) {
            double values[16];
            VykReadDoubleListInto(io, 16, values);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    matrix.Set(r, c, values[r * 4 + c]);
            io.EndReadField();
        }
        // For a bind pose the field is not even looked at, and its entries are never local.
        const bool local = !isBindPose && io.ReadIntField("Local", 0) != 0;
        // An id of -1 is not looked up. An entry whose id finds no object read so far adds nothing
        // to the pose.
        VykObject* object = id != -1 ? mRecords.FindObjectById(id) : nullptr;
        if (object) {
            VykNode* node = object->GetClassId().Is(VykNode::ClassId) ? static_cast<VykNode*>(object) : nullptr;
            pose->Add(node, matrix, local, true);
        }
    });
    return true;
}

// False when the pose scene's field or block is missing, when the pose has no scene, or when the
// nested document fails to read. The pose's own properties have been read by then in each case.
bool VykCharacterRecordReader::ReadCharacterPose(VykCharacterPose* pose)
{
    VykFieldIO& io = *mRecords.fieldIO;
    mRecords.propertyBlocks.ReadObjectProperties(pose);
    if (!io.BeginReadField("PoseScene"))
        return false;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return false;
    }
    VykScene* poseScene = pose->GetPoseScene();
    // A missing scene does not return at once: both branches are skipped, and the block and field
    // are still closed in order at the end.
    bool ok = poseScene != nullptr;
    // The VYK 6 layout and files before 7300 hold a nested version-5
    // document.
    const bool nested = mRecords.layout.nestedCharacterPoses || io.GetFileVersion() < 7300;
    if (ok && nested)
        ok = VykReadCharacterPoseDocument(mRecords.manager, mRecords.settings, io, *pose, true);
    if (ok && !nested) {
        const int32_t stored = io.ReadIntField("NbPoseNodes", 0);
        // The stored count is only an upper bound: 50 with three fields present reads 3, while a
        // negative or missing count reads none.
        const int32_t count = std::min(std::max(stored, 0), io.GetFieldInstanceCount("PoseNode"));
        std::vector<VykNode*> created;
        for (int32_t i = 0; i < count; ++i) {
            if (!io.BeginReadFieldInstance("PoseNode", i))
                continue;
            if (io.BeginReadBlock()) {
                const VykString name(io.ReadStringField("Node", ""));
                const VykString parentName(io.ReadStringField("Parent", ""));
                VykNode* node = VykNode::Create(poseScene, name.Buffer());
                if (node) {
                    // Added before the parent search, which relies on the list holding at least
                    // this node and on its being the last one.
                    created.push_back(node);
                    const char* const names[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
                    for (int32_t p = 0; p < 3; ++p) {
                        VykProperty property = node->FindProperty(names[p], true);
                        // The index ties the property to its "P" field by position: 0 is
                        // translation, 1 rotation, 2 scaling. The name stored in the field is not
                        // compared.
                        ReadPoseNodeProperty(property, p);
                    }
                    VykNode* parent = nullptr;
                    if (parentName == "RootNode") {
                        parent = poseScene->GetRootNode();
                    } else {
                        // Starts one past the newest entry, so a node cannot become its own
                        // parent, and goes backwards, so among equal names the nearest earlier
                        // node wins. A parent is therefore found only if it stands before its
                        // children in the file.
                        for (auto it = created.rbegin() + 1; it != created.rend() && !parent; ++it) {
                            if (parentName == (*it)->GetName())
                                parent = *it;
                        }
                    }
                    // A node whose parent name matches nothing is still created in the pose scene,
                    // but is not attached here.
                    if (parent)
                        parent->AddChild(node);
                }
                io.EndReadBlock();
            }
            io.EndReadField();
        }
        // The character's fields lie in the same block as the nodes, and its links find their
        // nodes by name. Read before the loop above, they would find none of the nodes it creates.
        ReadCharacter(pose->GetCharacter());
    }
    io.EndReadBlock();
    io.EndReadField();
    return ok;
}

void VykCharacterRecordReader::ReadPoseNodeProperty(VykProperty& property, int32_t index)
{
    using namespace vyk_native_reader7_characters_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadFieldInstance("P", index))
        return;
    // Four strings come before the values; a field with fewer entries, or a property the node does
    // not have, changes nothing.
    if (io.GetRemainingValueCount() >= 4 && property.IsValid()) {
        // These three reads only move the position on to the flags; their results are dropped.
        io.ReadString(); // the property's name
        io.ReadString(); // type name
        io.ReadString(); // data-type name
        const std::string flags = io.ReadString();
        // Each flag is set or cleared by its letter: "A+" makes the property animatable and
        // animated, and clears user-defined and hidden.
        property.ModifyFlag(eVykPropertyAnimatable, flags.find('A') != std::string::npos);
        property.ModifyFlag(eVykPropertyUserDefined, flags.find('U') != std::string::npos);
        property.ModifyFlag(eVykPropertyAnimated, flags.find('+') != std::string::npos);
        property.ModifyFlag(eVykPropertyHidden, flags.find('H') != std::string::npos);
        double values[3];
        // The type is tested first, so no values are read for a property that is not a double
        // triple. With fewer than three values the property keeps the value it had, though its
        // flags have already changed.
        if (property.GetPropertyType() == eVykDouble3 && ReadPresentDoubles(io, values, 3) == 3)
            property.Set(VykDouble3(values[0], values[1], values[2]), false);
    }
    io.EndReadField();
}
