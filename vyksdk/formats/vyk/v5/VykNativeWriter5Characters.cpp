// The VYK 5 writer's "CHARACTER" records: inputs, single links, the link
// groups (entries of the oldest version always, with their offsets twice),
// the 243 solver parameters and the control set.
#include "vyksdk/formats/vyk/common/VykCharacterRecords5.h"

#include "vyksdk/formats/vyk/v7/VykCharacterFieldTables.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykControlSet.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

namespace vyk_native_writer5_characters_detail {

using SingleLinkField = VykCharacterSingleLinkField;
constexpr const auto& kSingleLinks = kVykCharacterSingleLinks;
using GroupField = VykCharacterGroupField;
constexpr const auto& kCharacterGroups = kVykCharacterGroupFields;
// The control set's groups: the character's without "PROPS".
constexpr int kControlSetGroupCount = kVykControlSetGroupFieldCount;

// Entries of this version or older are written whether set or not.
constexpr int32_t kForcedVersion = 4000;

// False for a null node as well as for one that belongs to another scene, so callers can use the
// node without a null check after a true result.
bool InScene(const VykNode* node, const VykScene& scene)
{
    return node && node->GetScene() == &scene;
}

// A link counts as used if its node is in this scene or if it has a template name; either is
// enough. The link may be filled in even when the result is false, so callers must not rely on its
// contents then.
bool IsLinkUsed(const VykCharacter& character, int32_t id, const VykScene& scene, VykCharacterLink* link)
{
    return character.GetCharacterLink(id, link) && (InScene(link->node, scene) || !link->templateName.IsEmpty());
}

// The same rule for the control set's links, which have their own link type and lookup.
bool IsControlLinkUsed(const VykControlSet& controlSet, int32_t id, const VykScene& scene, VykControlSetLink* link)
{
    return controlSet.GetControlSetLink(id, link) && (InScene(link->node, scene) || !link->templateName.IsEmpty());
}

// Writes the inside of one link: model and template name if used, then the offsets. With force an
// unused link still gets its offsets, at the values of a fresh link.
void WriteLinkBody(VykFieldIO& io, const VykCharacter& character, int32_t id, const VykScene& scene, bool force)
{
    VykCharacterLink link;
    const bool used = IsLinkUsed(character, id, scene, &link);
    if (!used) {
        if (!force)
            return;
        // Resets what the lookup may have left behind, such as the offsets of a link whose node
        // lies in another scene, so that a forced but unused link carries defaults.
        link = VykCharacterLink();
    } else {
        if (link.node)
            io.WriteStringField("MODEL", link.node->GetNameWithPrefix().Buffer());
        if (!link.templateName.IsEmpty())
            io.WriteStringField("NAME", link.templateName.Buffer());
    }
    // The rows of kNames follow this order: translation, rotation, scaling. Only the first three
    // of each vector's components are written.
    const VykVector4* const offsets[] = {&link.offsetT, &link.offsetR, &link.offsetS};
    static const char* const kNames[3][3] = {{"TOFFSETX", "TOFFSETY", "TOFFSETZ"},
                                             {"ROFFSETX", "ROFFSETY", "ROFFSETZ"},
                                             {"SOFFSETX", "SOFFSETY", "SOFFSETZ"}};
    // A forced link carries its nine offsets twice.
    for (int pass = 0; pass < (force ? 2 : 1); ++pass) {
        // One pass writes nine fields, so a forced link has eighteen: the full set, then the full
        // set again, not each field doubled in place.
        for (int o = 0; o < 3; ++o)
            for (int c = 0; c < 3; ++c)
                io.WriteDoubleField(kNames[o][c], (*offsets[o])[c]);
    }
}

// Walks the group's entries in index order and writes those that are used or old enough to be
// forced.
void WriteCharacterGroup(VykFieldIO& io, const VykCharacter& character, int32_t group, const VykScene& scene)
{
    const int32_t count = VykCharacter::GetCharacterGroupCount(group);
    for (int32_t index = 0; index < count; ++index) {
        const int32_t id = VykCharacter::GetCharacterGroupElementByIndex(group, index);
        VykCharacterLink link;
        const bool used = IsLinkUsed(character, id, scene, &link);
        // With the limit at 4000, an unused entry of version 4000 is written with default offsets
        // twice, a used one of version 4001 with its offsets once, and an unused one of version
        // 4001 is skipped.
        const bool forced = VykCharacter::GetCharacterGroupVersionByIndex(group, index) <= kForcedVersion;
        if (!used && !forced)
            continue;
        const char* name = VykCharacter::GetCharacterGroupNameByIndex(group, index);
        io.BeginWriteField("LINK");
        io.WriteString(name ? name : "");
        io.BeginWriteBlock();
        // Looks the link up again by its id; the local copy above serves only to decide whether
        // the entry is written.
        WriteLinkBody(io, character, id, scene, forced);
        io.EndWriteBlockAndField();
    }
}

// The property's value as a parameter value: numbers as they are, bools 0
// or 1, enums by index, a three-double by the row's component.
double ParameterValue(const VykProperty& property, int32_t component)
{
    switch (property.GetPropertyType()) {
    case eVykInt: return property.GetInt();
    case eVykBool: return property.GetBool() ? 1.0 : 0.0;
    case eVykDouble: return property.GetDouble();
    case eVykEnum:
    case eVykEnumM: return property.GetInt();
    case eVykDouble3: {
        const VykDouble3 value = property.GetDouble3();
        // The component picks one of the three doubles; an index outside 0 to 2 gives 0.0 and does
        // not read past the value.
        return component >= 0 && component < 3 ? value[component] : 0.0;
    }
    default: return 0.0;
    }
}

// Writes one "PARAM" block for each table row that can be fetched. A row whose property is missing
// on the character still gets its block, with zeros, so the sequence does not depend on which
// properties exist.
void WriteCharacterParameters(VykFieldIO& io, VykCharacter& character)
{
    const int32_t rows = VykCharacter::GetCharacterParamCount();
    for (int32_t i = 0; i < rows; ++i) {
        const char* valueName = nullptr;
        const char* modeName = nullptr;
        const char* fileName = nullptr;
        const char* modeAgain = nullptr;
        int32_t kind = 0;
        int32_t component = 0;
        if (!VykCharacter::GetCharacterParamByIndex(i, &valueName, &modeName, &kind, &component, &fileName,
                                                    &modeAgain))
            continue;
        double value = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
        // A row may have no value name; the default property then stands in, so FindProperty is
        // not called with null.
        const VykProperty valueProperty = valueName ? character.FindProperty(valueName) : VykProperty();
        if (valueProperty.IsValid()) {
            value = ParameterValue(valueProperty, component);
            // A missing limit is written as 0.0, which looks the same as a real limit of zero.
            minimum = valueProperty.HasMinLimit() ? valueProperty.GetMinLimit() : 0.0;
            maximum = valueProperty.HasMaxLimit() ? valueProperty.GetMaxLimit() : 0.0;
        }
        int32_t mode = 0;
        const VykProperty modeProperty = modeName ? character.FindProperty(modeName) : VykProperty();
        if (modeProperty.IsValid()) {
            const VykType type = modeProperty.GetPropertyType();
            // A bool mode becomes 0 or 1 and an enum its index; a property of another type leaves
            // the mode at 0.
            if (type == eVykBool)
                mode = modeProperty.GetBool() ? 1 : 0;
            else if (type == eVykEnum || type == eVykEnumM)
                mode = modeProperty.GetInt();
        }
        io.BeginWriteField("PARAM");
        io.BeginWriteBlock();
        io.WriteStringField("NAME", fileName ? fileName : "");
        io.WriteIntField("MODE", mode);
        io.WriteDoubleField("MIN", minimum);
        io.WriteDoubleField("MAX", maximum);
        io.WriteDoubleField("VALUE0", value);
        io.EndWriteBlockAndField();
    }
}

// Writes only the model and the name, no offsets. An unused link writes nothing, which leaves the
// caller's block empty.
void WriteControlSetLinkBody(VykFieldIO& io, const VykControlSet& controlSet, int32_t id, const VykScene& scene)
{
    VykControlSetLink link;
    if (!IsControlLinkUsed(controlSet, id, scene, &link))
        return;
    // Tested again because a template name alone makes a link used; the node may then be null or
    // belong to another scene.
    if (InScene(link.node, scene))
        io.WriteStringField("MODEL", link.node->GetNameWithPrefix().Buffer());
    if (!link.templateName.IsEmpty())
        io.WriteStringField("NAME", link.templateName.Buffer());
}

void WriteControlSet(VykFieldIO& io, const VykControlSet& controlSet, const VykScene& scene)
{
    io.WriteIntField("TYPE", controlSet.GetType());
    io.WriteIntField("LOCK_XFORM", controlSet.GetLockXForm() ? 1 : 0);
    io.WriteIntField("LOCK_PICK", controlSet.GetLockPick() ? 1 : 0);
    io.BeginWriteField("REFERENCE");
    io.BeginWriteBlock();
    // The block around this call is opened regardless, so an unused reference appears as an empty
    // "REFERENCE" block.
    WriteControlSetLinkBody(io, controlSet, kVykCharacterReferenceId, scene);
    io.EndWriteBlockAndField();
    // Takes the leading entries of the character's own table, so the group to be left out must
    // stay behind them. Reordering that table would change which groups are written here.
    for (int g = 0; g < kControlSetGroupCount; ++g) {
        const GroupField& group = kCharacterGroups[g];
        io.BeginWriteField(group.field);
        io.BeginWriteBlock();
        const int32_t count = VykCharacter::GetCharacterGroupCount(group.group);
        for (int32_t index = 0; index < count; ++index) {
            const int32_t id = VykCharacter::GetCharacterGroupElementByIndex(group.group, index);
            VykControlSetLink link;
            const bool used = IsControlLinkUsed(controlSet, id, scene, &link);
            // The same version rule as for the character's links, but a forced and unused link has
            // just its name and an empty block.
            const bool forced = VykCharacter::GetCharacterGroupVersionByIndex(group.group, index) <= kForcedVersion;
            if (!used && !forced)
                continue;
            const char* name = VykCharacter::GetCharacterGroupNameByIndex(group.group, index);
            io.BeginWriteField("LINK");
            io.WriteString(name ? name : "");
            io.BeginWriteBlock();
            WriteControlSetLinkBody(io, controlSet, id, scene);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
    }
    io.BeginWriteField("EFFECTOR");
    io.BeginWriteBlock();
    for (int32_t e = 0; e < kVykEffectorCount; ++e) {
        VykControlSetEffector effector;
        // Effectors that cannot be fetched or whose node is outside the scene are skipped, so a
        // record is identified by its "NAME" and not by its position.
        if (!controlSet.GetEffector(e, &effector) || !InScene(effector.node, scene))
            continue;
        io.BeginWriteField("LINK");
        io.BeginWriteBlock();
        io.WriteStringField("NAME", VykControlSet::GetEffectorName(e));
        io.WriteStringField("MODEL", effector.node->GetNameWithPrefix().Buffer());
        io.WriteIntField("SHOW", effector.show ? 1 : 0);
        io.WriteIntField("TACTIVE", effector.translationActive ? 1 : 0);
        io.WriteIntField("RACTIVE", effector.rotationActive ? 1 : 0);
        io.WriteIntField("CANDIDATE_TACTIVE", effector.candidateTranslationActive ? 1 : 0);
        io.WriteIntField("CANDIDATE_RACTIVE", effector.candidateRotationActive ? 1 : 0);
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
    io.BeginWriteField("EFFECTOR_AUX1");
    io.BeginWriteBlock();
    // A second walk over the same effectors for their auxiliary nodes. These records hold only the
    // names, not the active flags, and an effector without such a node in the scene is skipped.
    for (int32_t e = 0; e < kVykEffectorCount; ++e) {
        VykNode* aux = nullptr;
        if (!controlSet.GetEffectorAux(e, &aux, 1) || !InScene(aux, scene))
            continue;
        io.BeginWriteField("LINK");
        io.BeginWriteBlock();
        io.WriteStringField("NAME", VykControlSet::GetEffectorName(e));
        io.WriteStringField("MODEL", aux->GetNameWithPrefix().Buffer());
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
}

} // namespace vyk_native_writer5_characters_detail

// Writes one record per scene index. A null character still gets an empty block, which keeps
// record positions in step with the scene indexes that "CHARACTERINDEX" refers to.
void VykWriteCharacterRecords5(VykFieldIO& io, VykScene& scene)
{
    for (int i = 0; i < scene.GetCharacterCount(); ++i) {
        io.BeginWriteField("CHARACTER");
        io.BeginWriteBlock();
        VykWriteCharacter5(io, scene, i);
        io.EndWriteBlockAndField();
    }
}

// Writes only the contents of a record; the caller must have opened the "CHARACTER" block and
// closes it afterwards.
void VykWriteCharacter5(VykFieldIO& io, VykScene& scene, int index)
{
    using namespace vyk_native_writer5_characters_detail;
    VykCharacter* character = scene.GetCharacter(index);
    if (!character)
        return;
    io.WriteBoolField("CHARACTERIZE", true);
    io.WriteBoolField("LOCK_XFORM", false);
    io.WriteBoolField("LOCK_PICK", false);
    io.WriteStringField("CONSTRAINT", character->GetNameWithPrefix().Buffer());
    VykCharacterInputType inputType = character->GetInputType();
    VykObject* input = character->GetInputObject();
    // Only characters and control sets are kept as input; other types are written as None, and
    // their "CHARACTERINDEX" stays -1.
    if (inputType != VykCharacterInputType::Character && inputType != VykCharacterInputType::ControlSet)
        inputType = VykCharacterInputType::None;
    io.WriteIntField("INPUTOUTPUTTYPE", static_cast<int32_t>(inputType));
    io.WriteIntField("ACTORINDEX", -1);
    int32_t characterIndex = -1;
    if (inputType == VykCharacterInputType::Character) {
        // Finds the input by pointer and stops at the first match: if the input is the scene's
        // third character, the index is 2. An input that is not in the scene leaves -1.
        for (int i = 0; i < scene.GetCharacterCount() && characterIndex < 0; ++i) {
            if (scene.GetCharacter(i) == input)
                characterIndex = i;
        }
    }
    io.WriteIntField("CHARACTERINDEX", characterIndex);
    for (const SingleLinkField& single : kSingleLinks) {
        io.BeginWriteField(single.field);
        io.BeginWriteBlock();
        // Forced, so each single link has its offsets twice even when it is unused.
        WriteLinkBody(io, *character, single.id, scene, true);
        io.EndWriteBlockAndField();
    }
    for (const GroupField& group : kCharacterGroups) {
        io.BeginWriteField(group.field);
        io.BeginWriteBlock();
        WriteCharacterGroup(io, *character, group.group, scene);
        io.EndWriteBlockAndField();
    }
    io.BeginWriteField("FILTERSET");
    io.BeginWriteBlock();
    WriteCharacterParameters(io, *character);
    io.EndWriteBlockAndField();
    io.BeginWriteField("GAMEMODEPARENT");
    io.BeginWriteBlock();
    // This group is addressed by its own id and written apart from the table loop above, after the
    // parameters.
    WriteCharacterGroup(io, *character, eVykCharacterGroupGameModeParent, scene);
    io.EndWriteBlockAndField();
    io.BeginWriteField("CM_CONTROLSET");
    io.BeginWriteBlock();
    WriteControlSet(io, character->GetControlSet(), scene);
    io.EndWriteBlockAndField();
}

// While this object lives, the scene's characters are at version 0; its destructor puts them back.
// It changes the scene itself and holds plain pointers, so the characters must outlive it.
VykVersion0CharacterRolls5::VykVersion0CharacterRolls5(VykScene& scene)
{
    for (int i = 0; i < scene.GetCharacterCount(); ++i) {
        VykCharacter* character = scene.GetCharacter(i);
        // Characters that already have version 0 rolls are not recorded, so the destructor leaves
        // them alone too.
        if (!character || character->HasVersion0Rolls())
            continue;
        // The version must be saved before the downgrade on the next line, which replaces it.
        mVersions.emplace_back(character, character->GetVersion());
        character->DowngradeToVersion(0);
    }
}

// Undoes the constructor's work in reverse order, and only for the characters it converted.
VykVersion0CharacterRolls5::~VykVersion0CharacterRolls5()
{
    // The conversion is its own inverse: converting again with the saved
    // version restores both.
    for (auto it = mVersions.rbegin(); it != mVersions.rend(); ++it)
        it->first->DowngradeToVersion(it->second);
}
