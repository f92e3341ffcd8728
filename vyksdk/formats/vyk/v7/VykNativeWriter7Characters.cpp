// The writer's records of constraints and characters ("Constraint"), bind
// and rest poses and character poses ("Pose"), and control-set plugs.
#include "vyksdk/formats/vyk/v7/VykCharacterRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/formats/vyk/v7/VykCharacterFieldTables.h"
#include "vyksdk/formats/vyk/common/VykCharacterPoseDocument.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

namespace vyk_native_writer7_characters_detail {

// The stored single links and groups of a character body, in file order.
using CharacterSingleLinkField = VykCharacterSingleLinkField;
// The order of these tables is the order in the file: WriteCharacterBody walks both from front to
// back, so rearranging an entry changes the output.
constexpr const auto& kCharacterSingleLinks = kVykCharacterSingleLinks;
using CharacterGroupField = VykCharacterGroupField;
constexpr const auto& kCharacterGroups = kVykCharacterGroupFields;

// The VYK 6 layout leaves out the forty leaf roll links of this version.
constexpr int32_t kLeafRollVersion = 2016500;

// Gives the "Type" field of constraints and control-set plugs, and for constraints the header's
// subtype as well. A null type name becomes an empty string.
const char* ConstraintTypeName(const VykObject& object)
{
    const char* name = object.GetTypeName();
    return name ? name : "";
}

} // namespace vyk_native_writer7_characters_detail

void VykCharacterRecordWriter::WriteConstraints(VykDocument* root)
{
    using namespace vyk_native_writer7_characters_detail;
    if (!root)
        return;
    // Characters and the other constraints have separate switches, both on by default. With
    // characters off and constraints on, the loop skips the characters and still writes the rest.
    const bool characters = mRecords.GetBoolOption("Export|AdvOptGrp|Vyk|Character", true);
    const bool constraints = mRecords.GetBoolOption("Export|AdvOptGrp|Vyk|Constraint", true);
    VykFieldIO& io = *mRecords.fieldIO;
    const VykCriteria ofConstraint = VykCriteria::ObjectType(VykConstraint::ClassId);
    const VykProperty property = root->GetRootProperty();
    // The count is taken once, before the loop, so the set of constraints must not change while
    // the records are written.
    const int count = mRecords.CountSourcesOfClass(root, VykConstraint::ClassId, ofConstraint);
    for (int i = 0; i < count && !mRecords.cancelled; ++i) {
        auto* constraint = static_cast<VykConstraint*>(property.GetSrcObjectByCriteria(ofConstraint, i));
        if (!constraint)
            continue;
        // The type value and the class must both match, because the branch below casts to
        // VykCharacter. A constraint that reports the character type but has another class is
        // written as a plain constraint and follows the constraint option.
        const bool isCharacter = constraint->GetConstraintType() == static_cast<int32_t>(VykConstraintType::Character) &&
                                 constraint->GetClassId().Is(VykCharacter::ClassId);
        if (isCharacter ? !characters : !constraints)
            continue;
        const char* typeName = ConstraintTypeName(*constraint);
        mRecords.WriteObjectHeader(constraint, "Constraint", typeName);
        io.BeginWriteBlock();
        io.WriteStringField("Type", typeName);
        io.WriteIntField("MultiLayer", 0);
        if (isCharacter) {
            auto* character = static_cast<VykCharacter*>(constraint);
            // The field is left out, not written as zero, when the layout has no character
            // versions or the character still has its version 0 rolls.
            if (mRecords.layout.HasCharacterVersions() && !character->HasVersion0Rolls())
                io.WriteIntField("Version", character->GetVersion());
            mRecords.WriteObjectProperties(character);
            WriteCharacterBody(character, mRecords.scene);
        } else {
            mRecords.WriteObjectProperties(constraint);
            // Only layouts that repeat constraint values get the offsets a second time, after the
            // property block.
            if (mRecords.layout.RepeatsConstraintValues())
                WriteParentOffsets6(constraint);
        }
        io.EndWriteBlockAndField();
    }
}

// A link counts as stored if its node lies in linkScene or if it has a template name. With a null
// linkScene only the template name can qualify it. The caller chooses the scene: the written scene
// for ordinary characters, the pose scene for character poses.
bool VykCharacterRecordWriter::IsCharacterLinkStored(VykCharacter* character, int32_t id, VykScene* linkScene) const
{
    VykCharacterLink link;
    if (!character || !character->GetCharacterLink(id, &link))
        return false;
    const VykObject* node = link.node;
    return (node && linkScene && node->GetScene() == linkScene) || !link.templateName.IsEmpty();
}

// Writes the part of a character that constraint records and pose scenes have in common. The
// caller opens and closes the surrounding block, and linkScene decides which link nodes count.
void VykCharacterRecordWriter::WriteCharacterBody(VykCharacter* character, VykScene* linkScene)
{
    using namespace vyk_native_writer7_characters_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (mRecords.layout.RepeatsConstraintValues()) {
        // The older layout repeats the three properties here.
        for (const auto& [field, name] : {std::pair{"CHARACTERIZE", "Characterize"}, std::pair{"LOCK_XFORM", "LockXForm"},
                                          std::pair{"LOCK_PICK", "LockPick"}}) {
            // A property that cannot be found is written as false, so all three fields are present
            // in either case.
            const VykProperty property = character->FindProperty(name);
            io.WriteBoolField(field, property.IsValid() && property.GetBool());
        }
    } else {
        // Fixed values: the lock properties travel in the property block.
        io.WriteIntField("CHARACTERIZE", 1);
        io.WriteIntField("LOCK_XFORM", 0);
        io.WriteIntField("LOCK_PICK", 0);
    }
    // Each single link gets its field even when nothing is stored for it, in which case the block
    // stays empty. Group elements are treated differently: they are left out altogether.
    for (const CharacterSingleLinkField& single : kCharacterSingleLinks) {
        io.BeginWriteField(single.field);
        io.BeginWriteBlock();
        if (IsCharacterLinkStored(character, single.id, linkScene))
            WriteCharacterLink(character, single.id, linkScene);
        io.EndWriteBlockAndField();
    }
    for (const CharacterGroupField& group : kCharacterGroups) {
        io.BeginWriteField(group.field);
        io.BeginWriteBlock();
        WriteCharacterGroup(character, group.group, linkScene);
        io.EndWriteBlockAndField();
    }
}

// Elements without a stored link leave no trace, so positions in the file do not match positions
// in the group. The name written after "LINK" is what tells the elements apart.
void VykCharacterRecordWriter::WriteCharacterGroup(VykCharacter* character, int32_t group, VykScene* linkScene)
{
    using namespace vyk_native_writer7_characters_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    const int32_t count = VykCharacter::GetCharacterGroupCount(group);
    for (int32_t index = 0; index < count; ++index) {
        const int32_t id = VykCharacter::GetCharacterGroupElementByIndex(group, index);
        if (!IsCharacterLinkStored(character, id, linkScene))
            continue;
        // The comparison includes the limit: for a layout without character versions, an element
        // of version 2016500 is dropped and one of version 2016499 stays.
        if (!mRecords.layout.HasCharacterVersions() &&
            VykCharacter::GetCharacterGroupVersionByIndex(group, index) >= kLeafRollVersion)
            continue;
        const char* name = VykCharacter::GetCharacterGroupNameByIndex(group, index);
        io.BeginWriteField("LINK");
        io.WriteString(name ? name : "");
        io.BeginWriteBlock();
        WriteCharacterLink(character, id, linkScene);
        io.EndWriteBlockAndField();
    }
}

// Fills the block that the caller has opened. A missing link record writes nothing, which leaves
// that block empty but well formed.
void VykCharacterRecordWriter::WriteCharacterLink(VykCharacter* character, int32_t id, VykScene* linkScene)
{
    const VykCharacterLink* link = character ? character->GetCharacterLinkRecord(id) : nullptr;
    if (!link)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!link->templateName.IsEmpty())
        io.WriteStringField("NAME", link->templateName.Buffer());
    // A pose scene has no connections of its own: its links name their
    // nodes, which the pose's "PoseNode" fields create again by name.
    if (mRecords.layout.HasCharacterVersions() && linkScene && linkScene != mRecords.scene && link->node &&
        link->node->GetScene() == linkScene)
        io.WriteStringField("MODEL", link->node->GetNameWithPrefix().Buffer());
    // This array and the name table run in parallel, so an entry must be added or moved in both.
    // For example, o = 1 and c = 2 write offsetR[2] as "ROFFSETZ". The fourth vector component is
    // not stored.
    const VykVector4* const offsets[] = {&link->offsetT, &link->offsetR, &link->offsetS, &link->parentOffsetR};
    const char* const names[4][3] = {{"TOFFSETX", "TOFFSETY", "TOFFSETZ"},
                                     {"ROFFSETX", "ROFFSETY", "ROFFSETZ"},
                                     {"SOFFSETX", "SOFFSETY", "SOFFSETZ"},
                                     {"PARENTROFFSETX", "PARENTROFFSETY", "PARENTROFFSETZ"}};
    for (int o = 0; o < 4; ++o) {
        for (int c = 0; c < 3; ++c)
            io.WriteDoubleField(names[o][c], (*offsets[o])[c]);
    }
    // Without a rotation space the field is absent, not empty, and this return must therefore come
    // before BeginWriteField.
    if (!link->hasRotationSpace)
        return;
    const VykLimits& limits = link->rotationLimits;
    io.BeginWriteField("ROTATIONSPACE");
    io.BeginWriteBlock();
    const double pre[3] = {link->preRotation[0], link->preRotation[1], link->preRotation[2]};
    const double post[3] = {link->postRotation[0], link->postRotation[1], link->postRotation[2]};
    io.WriteDouble3Field("PRE", pre);
    io.WriteDouble3Field("POST", post);
    io.WriteDoubleField("AXISLEN", link->axisLength);
    io.WriteIntField("ORDER", link->rotationOrder);
    // The six switches are stored apart from the values. MIN and MAX below are written in full, so
    // the value of an inactive limit is kept too.
    io.WriteIntField("XMINENABLE", limits.GetMinXActive() ? 1 : 0);
    io.WriteIntField("YMINENABLE", limits.GetMinYActive() ? 1 : 0);
    io.WriteIntField("ZMINENABLE", limits.GetMinZActive() ? 1 : 0);
    io.WriteIntField("XMAXENABLE", limits.GetMaxXActive() ? 1 : 0);
    io.WriteIntField("YMAXENABLE", limits.GetMaxYActive() ? 1 : 0);
    io.WriteIntField("ZMAXENABLE", limits.GetMaxZActive() ? 1 : 0);
    const VykVector4 min = limits.GetMin();
    const VykVector4 max = limits.GetMax();
    const double minValues[3] = {min[0], min[1], min[2]};
    const double maxValues[3] = {max[0], max[1], max[2]};
    io.WriteDouble3Field("MIN", minValues);
    io.WriteDouble3Field("MAX", maxValues);
    io.EndWriteBlockAndField();
}

void VykCharacterRecordWriter::WritePoses(VykDocument* root)
{
    VykNativeWriter7Impl::ObjectDepthList list;
    mRecords.CollectObjects(root, VykPose::ClassId, list, VykNativeWriter7Impl::CollectVariant::Plain, nullptr);
    for (const VykNativeWriter7Impl::DepthEntry& entry : list) {
        if (mRecords.cancelled)
            return;
        // The savable flag is tested here because the collected list can still hold poses that
        // must not be written.
        if (entry.object->GetObjectFlags(eVykObjectSavable))
            WritePose(static_cast<VykPose*>(entry.object));
    }
}

// Returns false, with nothing written, for a pose that has no type name. WritePoses ignores the
// result, so such a pose is passed over and the following ones are still written.
bool VykCharacterRecordWriter::WritePose(VykPose* pose)
{
    const char* kind = pose->IsBindPose() ? "BindPose" : "RestPose";
    // A header without its reference pair still opened the record: the
    // block follows so that the file stays whole.
    const char* subtype = pose->GetTypeName();
    if (!subtype)
        return false;
    mRecords.WriteObjectHeader(pose, "Pose", subtype);
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteBlock();
    io.WriteStringField("Type", kind);
    io.WriteIntField("Version", 100);
    mRecords.WriteObjectProperties(pose);
    const int count = pose->GetCount();
    // The count comes before the nodes, and the loop below writes one "PoseNode" per index with no
    // skip and no cancel test. Leaving an entry out there would make this number wrong.
    io.WriteIntField("NbPoseNodes", count);
    for (int i = 0; i < count; ++i) {
        io.BeginWriteField("PoseNode");
        io.BeginWriteBlock();
        // Layouts without record ids refer to the node by name, so a node called "Hips" is written
        // as "Model::Hips". The others store the number from ObjectId, the same call that the
        // connection records use.
        if (!mRecords.layout.RecordsCarryIds()) {
            const VykString node = VykString("Model::") + pose->GetNodeName(i).GetCurrentName();
            io.WriteStringField("Node", node.Buffer());
        } else {
            io.WriteInt64Field("Node", mRecords.ObjectId(pose->GetNode(i)));
        }
        // The matrix is flattened row by row: the element at row 1, column 2 lands in values[6].
        const VykMatrix& matrix = pose->GetMatrix(i);
        double values[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                values[r * 4 + c] = matrix.Get(r, c);
        io.BeginWriteField("Matrix");
        // Files before version 7 have no arrays: sixteen values.
        if (!mRecords.layout.HasArrays()) {
            for (double value : values)
                io.WriteDouble(value);
        } else {
            io.WriteDoubleArray(16, values);
        }
        io.EndWriteField();
        // "Local" appears only in rest poses. A bind pose has no such field, not even one set to
        // false.
        if (pose->IsRestPose())
            io.WriteBoolField("Local", pose->IsLocalMatrix(i));
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
    return true;
}

// Each pose becomes a "Pose" record with a nested "PoseScene" block. WritePoseScene may return
// early without writing anything, yet both blocks are still closed here, so the file structure
// holds.
void VykCharacterRecordWriter::WriteCharacterPoses(VykScene* posesOf)
{
    if (!posesOf)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    const int count = posesOf->GetCharacterPoseCount();
    for (int i = 0; i < count && !mRecords.cancelled; ++i) {
        VykCharacterPose* pose = posesOf->GetCharacterPose(i);
        if (!pose)
            continue;
        mRecords.WriteObjectHeader(pose, "Pose", "CharacterPose");
        io.BeginWriteBlock();
        io.BeginWriteField("PoseScene");
        io.BeginWriteBlock();
        WritePoseScene(pose, pose->GetPoseScene());
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    }
}

void VykCharacterRecordWriter::WritePoseScene(VykCharacterPose* pose, VykScene* poseScene)
{
    // The pose scene as a version-5 document: one that failed fails the write.
    if (mRecords.layout.EmbedsPoseDocuments(mRecords.fieldIO->GetFileVersion())) {
        VykStatus* status = mRecords.status;
        // The message is set only while the status has no code yet, so an earlier and more exact
        // error is not overwritten. This method returns nothing, and the status is the only way
        // the failure gets out.
        if (pose && !VykWriteCharacterPoseDocument(mRecords.manager, mRecords.settings, *mRecords.fieldIO, *pose, true) &&
            status && status->GetCode() == 0)
            status->SetCodeMessage(VykStatus::UnknownError, "Out of disk space");
        return;
    }
    VykCharacter* character = pose ? pose->GetCharacter() : nullptr;
    VykNode* root = pose ? pose->GetRootNode() : nullptr;
    // Character, root node and pose scene are all needed. If one is missing, the surrounding
    // "PoseScene" block stays empty.
    if (!character || !root || !poseScene)
        return;
    const int nodes = poseScene->GetNodeCount();
    // The root is left out of the count: a scene of five nodes gives "NbPoseNodes" 4, and one with
    // only the root writes neither the count nor any node.
    if (nodes >= 2) {
        mRecords.fieldIO->WriteIntField("NbPoseNodes", nodes - 1);
        // The root gets no "PoseNode" of its own. It shows up only as the "Parent" name of its
        // direct children.
        for (int i = 0; i < root->GetChildCount(); ++i)
            WritePoseNode(root->GetChild(i), root);
    }
    // Passing the pose scene as the link scene makes WriteCharacterLink add the "MODEL" names
    // where the layout allows them. The body follows even if the scene has no nodes below its
    // root.
    WriteCharacterBody(character, poseScene);
}

// Writes the node and everything below it, with each parent ahead of its children. The explicit
// stack keeps deep hierarchies from using up the call stack.
void VykCharacterRecordWriter::WritePoseNode(VykNode* node, VykNode* parent)
{
    if (!node || !parent)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    // Depth first with an explicit stack: each entry a node and its parent.
    std::vector<std::pair<VykNode*, VykNode*>> pending{{node, parent}};
    while (!pending.empty()) {
        // The pair is copied, not bound by reference, because pop_back destroys the stack entry on
        // the next line while both pointers are still needed.
        const auto [current, above] = pending.back();
        pending.pop_back();
        io.BeginWriteField("PoseNode");
        io.BeginWriteBlock();
        io.WriteStringField("Node", current->GetName());
        io.WriteStringField("Parent", above->GetName());
        for (const char* name : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"})
            mRecords.WriteProperty(current->FindProperty(name, true));
        io.EndWriteBlockAndField();
        // Children are pushed last to first so that they come off the stack in their own order: A,
        // B, C are pushed as C, B, A, and A is written with its whole subtree before B.
        for (int c = current->GetChildCount() - 1; c >= 0; --c) {
            if (VykNode* child = current->GetChild(c))
                pending.emplace_back(child, current);
        }
    }
}

// The root must not be null, as it is used without a test. No export option is consulted here, so
// a caller that wants to leave the plugs out must not make the call.
void VykCharacterRecordWriter::WriteControlSetPlugs(VykDocument* root)
{
    using namespace vyk_native_writer7_characters_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    const VykCriteria ofPlug = VykCriteria::ObjectType(VykControlSetPlug::ClassId);
    const VykProperty property = root->GetRootProperty();
    const int count = mRecords.CountSourcesOfClass(root, VykControlSetPlug::ClassId, ofPlug);
    for (int i = 0; i < count && !mRecords.cancelled; ++i) {
        VykObject* plug = property.GetSrcObjectByCriteria(ofPlug, i);
        if (!plug)
            continue;
        mRecords.WriteObjectHeader(plug, "ControlSetPlug", "ControlSetPlug");
        io.BeginWriteBlock();
        // The header's subtype is the fixed text "ControlSetPlug", while the plug's own type name
        // is stored only in this field.
        io.WriteStringField("Type", ConstraintTypeName(*plug));
        io.WriteIntField("MultiLayer", 0);
        mRecords.WriteObjectProperties(plug);
        io.EndWriteBlockAndField();
    }
}

// Applies to parent constraints only. As with characters, type value and class must both match
// before the cast.
void VykCharacterRecordWriter::WriteParentOffsets6(VykConstraint* constraint)
{
    if (constraint->GetConstraintType() != static_cast<int32_t>(VykConstraintType::Parent) ||
        !constraint->GetClassId().Is(VykConstraintParent::ClassId))
        return;
    auto* parent = static_cast<VykConstraintParent*>(constraint);
    // Only the first source's offsets are written. A constraint without a source gets neither
    // "Version" nor "Offset".
    const VykObject* source = parent->GetSource(0);
    if (!source)
        return;
    const VykVector4 rotation = parent->GetRotationOffset(source);
    const VykVector4 translation = parent->GetTranslationOffset(source);
    // The order is rotation, translation, then three zeros. A rotation of (0, 90, 0) with a
    // translation of (1, 2, 3) is written as 0, 90, 0, 1, 2, 3, 0, 0, 0.
    const double values[9] = {rotation[0], rotation[1], rotation[2], translation[0], translation[1], translation[2],
                              0.0,         0.0,         0.0};
    mRecords.fieldIO->WriteIntField("Version", 101);
    mRecords.fieldIO->BeginWriteField("Offset");
    for (double value : values)
        mRecords.fieldIO->WriteDouble(value);
    mRecords.fieldIO->EndWriteField();
}
