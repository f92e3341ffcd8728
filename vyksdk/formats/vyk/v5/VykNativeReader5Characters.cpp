// The VYK 5 reader's "CHARACTER" records: links by name or position, the
// solver parameters, the control set, and the input pass that pairs each
// character this read made with its input.
#include "vyksdk/formats/vyk/common/VykCharacterRecords5.h"
#include "vyksdk/formats/vyk/common/VykFieldBlocks.h"

#include "vyksdk/formats/vyk/v7/VykCharacterFieldTables.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykControlSet.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vyk_native_reader5_characters_detail {

using SingleLinkRow = VykCharacterSingleLinkField;
constexpr const auto& kSingleLinkRows = kVykCharacterSingleLinks;
using GroupRow = VykCharacterGroupField;
// The order of the rows matters: ReadControlSet walks just the leading kControlSetGroupRows of
// them, so a row added or moved near that limit changes what a control set reads.
constexpr const auto& kGroupRows = kVykCharacterGroupFields;
// The control set reads the character's groups but "PROPS".
constexpr int kControlSetGroupRows = kVykControlSetGroupFieldCount;

// Guards the casts to int32_t, which are undefined for a double outside the range. Both limits are
// exact in a double, so the comparison does not round: 2147483647.0 passes and 2147483648.0 does
// not.
bool FitsInt(double value)
{
    return std::isfinite(value) && value >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           value <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

// Sets a parameter's value by the property's type; values that do not fit
// the type (NaN, out of the int range) leave it alone.
void SetParameterValue(VykProperty& property, double value, int32_t component)
{
    if (!std::isfinite(value))
        return;
    switch (property.GetPropertyType()) {
    case eVykInt:
    case eVykEnum:
    case eVykEnumM:
        // The cast drops the fraction, so 2.9 is stored as 2.
        if (FitsInt(value))
            property.SetInt(static_cast<int32_t>(value));
        break;
    // Any value above zero is true; zero and negative values are false.
    case eVykBool: property.Set(value > 0.0); break;
    case eVykDouble: property.Set(value); break;
    case eVykDouble3:
        // A parameter addresses one axis of a triple, so the current value is read, one component
        // replaced and the whole written back. The other two axes keep their values, and a
        // component outside 0 to 2 changes nothing.
        if (component >= 0 && component < 3) {
            VykDouble3 current = property.GetDouble3();
            current[component] = value;
            property.Set(current);
        }
        break;
    default: break;
    }
}

} // namespace vyk_native_reader5_characters_detail

// Fills the link's template name and four offsets from the block that is currently open. Missing
// offset fields overwrite the link with their fallbacks, whereas a missing name leaves the
// template name alone.
void VykReadCharacterLinkOffsets(VykFieldIO& io, VykCharacterLink& link)
{
    const VykString templateName(io.ReadStringField("NAME", ""));
    if (!templateName.IsEmpty())
        link.templateName = templateName;
    // The order must match the rows of kNames, because the same index picks the vector and its
    // field names.
    VykVector4* const offsets[] = {&link.offsetT, &link.offsetR, &link.offsetS, &link.parentOffsetR};
    static const char* const kNames[4][3] = {{"TOFFSETX", "TOFFSETY", "TOFFSETZ"},
                                             {"ROFFSETX", "ROFFSETY", "ROFFSETZ"},
                                             {"SOFFSETX", "SOFFSETY", "SOFFSETZ"},
                                             {"PARENTROFFSETX", "PARENTROFFSETY", "PARENTROFFSETZ"}};
    for (int o = 0; o < 4; ++o) {
        // Row 2 is the scale, whose neutral value is 1.0; translation and the two rotations fall
        // back to 0.0.
        const double fallback = o == 2 ? 1.0 : 0.0;
        for (int c = 0; c < 3; ++c)
            (*offsets[o])[c] = io.ReadDoubleField(kNames[o][c], fallback);
    }
}

// Cuts at the first "::", so "A::B::C" becomes "B::C", and text without one comes back whole. Null
// gives an empty string. The result is a copy, so it does not depend on the reader's buffer.
std::string VykCharacterStripPrefix(const char* text)
{
    if (!text)
        return {};
    const char* cut = std::strstr(text, "::");
    return cut ? cut + 2 : text;
}

// Resolves each "LINK" record to a character node id and calls readLink with that record's block
// open. The first record decides for the whole group whether ids come from names or from
// positions. The callback may read fields of the block but must leave it open, since it is closed
// here.
void VykReadCharacterGroupLinks(VykFieldIO& io, int32_t group, bool namesMoveTheLimit,
                                const std::function<void(int32_t id)>& readLink)
{
    // The first record is opened once just to look at its name, closed, and then read again by the
    // loop.
    const int32_t links = io.GetFieldInstanceCount("LINK");
    std::string first;
    if (links > 0 && io.BeginReadFieldInstance("LINK", 0)) {
        if (io.GetRemainingValueCount() > 0)
            first = VykCharacterStripPrefix(io.ReadString());
        io.EndReadField();
    }
    const bool named = !first.empty();
    const int32_t groupSize = VykCharacter::GetCharacterGroupCount(group);
    // Named records are looked up from group 0 to the limit, which follows
    // the group of the last name found.
    int32_t limit = group;
    for (int32_t p = 0; p < links; ++p) {
        if (!io.BeginReadFieldInstance("LINK", p))
            continue;
        // Stays -1 when the record cannot be resolved, and such a record is passed over without
        // opening its block.
        int32_t id = -1;
        if (named) {
            const std::string name = io.GetRemainingValueCount() > 0 ? VykCharacterStripPrefix(io.ReadString()) : "";
            // The lookup uses this as input and output: it goes in as the limit and comes back as
            // the group in which the name was found. A copy is passed so that a failed lookup
            // cannot move the limit.
            int32_t found = limit;
            int32_t index = -1;
            if (!name.empty() && VykCharacter::FindCharacterGroupIndexByName(name.c_str(), true, &found, &index)) {
                // With the flag set, a name found in another group changes the range for the
                // records that follow, so the order of the records affects the result.
                if (namesMoveTheLimit)
                    limit = found;
                id = VykCharacter::GetCharacterGroupElementByIndex(found, index);
            }
        } else if (p < groupSize) {
            // Position is the record's index in the file, so a skipped record does not shift the
            // later ones. In a group of three, records 3 and 4 of five links get no id.
            id = VykCharacter::GetCharacterGroupElementByIndex(group, p);
        }
        // The id is tested first, so the block is opened only when there is something to read
        // into. The field is closed below either way.
        if (id >= 0 && io.BeginReadBlock()) {
            readLink(id);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
}

// The lookup is stored for the reader's lifetime, so whatever it captures must live at least as
// long as the reader.
VykCharacterReader5::VykCharacterReader5(VykFieldIO& io, VykNativeReader7Impl& impl,
                                         std::function<VykNode*(const std::string&)> findModel)
    : mIo(io), mImpl(impl), mFindModel(std::move(findModel))
{
}

// Looks up the stripped name, so "Model::Hips" is searched as "Hips". An empty or missing field,
// or a reader made without a lookup, gives null.
VykNode* VykCharacterReader5::FindModelOf(const char* field)
{
    const std::string name = VykCharacterStripPrefix(mIo.ReadStringField(field, ""));
    return name.empty() || !mFindModel ? nullptr : mFindModel(name);
}

// Works in two passes. The first creates and fills the characters and notes their inputs; the
// second connects the inputs. They cannot be merged, because a character may name as its input one
// that comes later in the file.
void VykCharacterReader5::ReadCharacters(VykScene& scene)
{
    using namespace vyk_native_reader5_characters_detail;
    struct ReadInput
    {
        VykCharacter* character;
        int32_t type;
        int32_t index;
    };
    std::vector<ReadInput> inputs;
    int unnamed = 0;
    VykForEachFieldBlock(mIo, "CHARACTER", [&] {
        std::string name;
        if (mIo.GetFieldInstanceCount("CONSTRAINT") > 0) {
            name = VykCharacterStripPrefix(mIo.ReadStringField("CONSTRAINT", ""));
        } else {
            // Records without a name become "Character", "Character1", "Character2" and so on.
            // Named records do not advance the counter.
            name = unnamed > 0 ? "Character" + std::to_string(unnamed) : "Character";
            ++unnamed;
        }
        const int index = scene.CreateCharacter(name.c_str());
        VykCharacter* character = index >= 0 ? scene.GetCharacter(index) : nullptr;
        // Returning leaves the callback, so just this record is skipped. It also gets no place in
        // "inputs".
        if (!character)
            return;
        // Preset with the character's own input type, which ReadCharacter keeps when the file does
        // not give one.
        int32_t type = static_cast<int32_t>(character->GetInputType());
        int32_t inputIndex = -1;
        ReadCharacter(*character, type, inputIndex);
        inputs.push_back({character, type, inputIndex});
    });
    // Inputs pair with the characters this read made, in the order read.
    for (ReadInput& input : inputs) {
        VykCharacter& character = *input.character;
        const VykControlSet& controlSet = character.GetControlSet();
        // Type 0 means there is no control set to turn into a plug.
        if (controlSet.GetType() != 0) {
            const std::string plugName = std::string(character.GetName()) + "_Ctrl";
            const int plugIndex = scene.CreateControlSetPlug(plugName.c_str());
            if (VykControlSetPlug* plug = plugIndex >= 0 ? scene.GetControlSetPlug(plugIndex) : nullptr) {
                controlSet.ToPlug(plug);
                // The index noted earlier is replaced by that of the plug just made, so the
                // character is connected to its own control set below.
                if (input.type == static_cast<int32_t>(VykCharacterInputType::ControlSet))
                    input.index = plugIndex;
            }
        }
        // The index comes from the file, so both ends are checked before it is used. With two
        // characters, index 1 selects the second and index 2 leaves the input unset.
        if (input.type == static_cast<int32_t>(VykCharacterInputType::Character) && input.index >= 0 &&
            input.index < static_cast<int32_t>(inputs.size())) {
            character.SetInput(VykCharacterInputType::Character, inputs[static_cast<size_t>(input.index)].character);
        } else if (input.type == static_cast<int32_t>(VykCharacterInputType::ControlSet) && input.index >= 0 &&
                   input.index < scene.GetControlSetPlugCount()) {
            character.SetInput(VykCharacterInputType::ControlSet, scene.GetControlSetPlug(input.index));
        }
    }
}

// Reads one character from the open block. Input type and index are handed back rather than
// applied, because the character they refer to may not exist yet. The newer layout stops after the
// links; parameters, input and control set belong to the old one.
void VykCharacterReader5::ReadCharacter(VykCharacter& character, int32_t& inputType, int32_t& inputIndex)
{
    using namespace vyk_native_reader5_characters_detail;
    VykFieldIO& io = mIo;
    const bool oldLayout = io.IsOldLayout();
    // Version-5 files keep the roll values in the version-0 sense, whoever
    // wrote them: the scene fix-ups upgrade the character once its keys are
    // read too.
    character.SetVersion(0);
    io.ReadBoolField("CHARACTERIZE", false);
    io.ReadBoolField("LOCK_XFORM", false);
    io.ReadBoolField("LOCK_PICK", false);
    // -1 tells the caller that there is nothing to pair; it remains for the newer layout and for
    // input types other than 0 and 1.
    inputIndex = -1;
    if (oldLayout) {
        io.ReadStringField("CONSTRAINT", "");
        // The type passed in is the fallback. It then decides which index field counts: 0 reads
        // "ACTORINDEX" and 1 reads "CHARACTERINDEX".
        inputType = io.ReadIntField("INPUTOUTPUTTYPE", inputType);
        if (inputType == 0)
            inputIndex = io.ReadIntField("ACTORINDEX", -1);
        else if (inputType == 1)
            inputIndex = io.ReadIntField("CHARACTERINDEX", -1);
    }
    // These fields hold one link each, with the id given by the table, so no lookup by name or
    // position is needed.
    for (const SingleLinkRow& single : kSingleLinkRows)
        VykInFieldBlock(io, single.field, [&] { ReadCharacterLink(character, single.id); });
    for (const GroupRow& group : kGroupRows) {
        VykInFieldBlock(io, group.field, [&] {
            VykReadCharacterGroupLinks(io, group.group, true, [&](int32_t id) { ReadCharacterLink(character, id); });
        });
    }
    if (!oldLayout)
        return;
    VykInFieldBlock(io, "GAMEMODEPARENT", [&] {
        VykReadCharacterGroupLinks(io, eVykCharacterGroupGameModeParent, true,
                                   [&](int32_t id) { ReadCharacterLink(character, id); });
    });
    VykInFieldBlock(io, "FILTERSET", [&] { ReadCharacterParameters(character); });
    // "CONTROLSET" is preferred when a file has both names; "CM_CONTROLSET" is tried only when the
    // first is absent.
    const char* controlSetField = io.GetFieldInstanceCount("CONTROLSET") > 0 ? "CONTROLSET" : "CM_CONTROLSET";
    VykInFieldBlock(io, controlSetField, [&] { ReadControlSet(character.GetControlSet()); });
}

// Expects the link's block to be open. The link is built fresh and set whole, so nothing from an
// earlier record carries over, and it is set even when no model was found, which keeps the offsets
// and template name. The model is looked up in the old layout alone.
void VykCharacterReader5::ReadCharacterLink(VykCharacter& character, int32_t id)
{
    VykFieldIO& io = mIo;
    VykCharacterLink link;
    if (io.IsOldLayout())
        link.node = FindModelOf("MODEL");
    VykReadCharacterLinkOffsets(io, link);
    mImpl.characterRecords.ReadRotationSpace(link);
    character.SetCharacterLink(id, link);
}

void VykCharacterReader5::ReadCharacterParameters(VykCharacter& character)
{
    using namespace vyk_native_reader5_characters_detail;
    VykFieldIO& io = mIo;
    VykForEachFieldBlock(io, "PARAM", [&] {
        const VykString name(io.ReadStringField("NAME", "PARAM"));
        const int32_t mode = io.ReadIntField("MODE", 0);
        // The older "VALUE" serves as the fallback for "VALUE0": a record with just VALUE 5 gives
        // 5, and one with both gives VALUE0.
        const double older = io.ReadDoubleField("VALUE", 0.0);
        const double value = io.ReadDoubleField("VALUE0", older);
        const double minimum = io.ReadDoubleField("MIN", 0.0);
        const double maximum = io.ReadDoubleField("MAX", 0.0);
        const char* valueName = nullptr;
        const char* modeName = nullptr;
        int32_t kind = 0;
        int32_t component = 0;
        // Translates the file's parameter name into property names and, for a triple, the axis. An
        // unknown name ends this record and the loop goes on with the next.
        if (!VykCharacter::GetCharacterParamByName(name.Buffer(), &valueName, &modeName, &kind, &component))
            return;
        // Either name may be null after the lookup; an invalid property then stands in, and the
        // part that depends on it is skipped.
        VykProperty valueProperty = valueName ? character.FindProperty(valueName) : VykProperty();
        if (valueProperty.IsValid()) {
            SetParameterValue(valueProperty, value, component);
            // Limits that are NaN or infinite are not applied, so the property keeps the ones it
            // has.
            if (std::isfinite(minimum))
                valueProperty.SetMinLimit(minimum);
            if (std::isfinite(maximum))
                valueProperty.SetMaxLimit(maximum);
        }
        VykProperty modeProperty = modeName ? character.FindProperty(modeName) : VykProperty();
        if (modeProperty.IsValid()) {
            const VykType type = modeProperty.GetPropertyType();
            // For a bool property mode 1 is true and any other number false; an enum takes the
            // number as it is. Other property types are left alone.
            if (type == eVykBool)
                modeProperty.Set(mode == 1);
            else if (type == eVykEnum || type == eVykEnumM)
                modeProperty.SetInt(mode);
        }
    });
}

// Updates the character's control set in place. Its current type and locks are the fallbacks, so a
// field missing from the file changes nothing.
void VykCharacterReader5::ReadControlSet(VykControlSet& controlSet)
{
    using namespace vyk_native_reader5_characters_detail;
    VykFieldIO& io = mIo;
    controlSet.SetType(io.ReadIntField("TYPE", controlSet.GetType()));
    controlSet.SetLockXForm(io.ReadIntField("LOCK_XFORM", controlSet.GetLockXForm() ? 1 : 0) != 0);
    controlSet.SetLockPick(io.ReadIntField("LOCK_PICK", controlSet.GetLockPick() ? 1 : 0) != 0);
    VykInFieldBlock(io, "REFERENCE", [&] { ReadControlSetLink(controlSet, kVykCharacterReferenceId); });
    for (int g = 0; g < kControlSetGroupRows; ++g) {
        const GroupRow& group = kGroupRows[g];
        VykInFieldBlock(io, group.field, [&] {
            // The groups are resolved exactly as for the character itself; just the callback
            // differs, storing into the control set.
            VykReadCharacterGroupLinks(io, group.group, true, [&](int32_t id) { ReadControlSetLink(controlSet, id); });
        });
    }
    VykInFieldBlock(io, "EFFECTOR", [&] {
        VykForEachFieldBlock(io, "LINK", [&] {
            const int32_t index = VykControlSet::GetEffectorIndex(io.ReadStringField("NAME", "Unknown"));
            // An effector needs both a known name and an existing model. If either is missing, the
            // record is skipped and the effector stays as it was.
            if (index < 0)
                return;
            VykNode* node = FindModelOf("MODEL");
            if (!node)
                return;
            VykControlSetEffector effector;
            // Starts from the effector already stored, so flags missing from the file keep their
            // values. If none can be fetched it is reset to a fresh one, since the failed call may
            // have left it partly filled.
            if (!controlSet.GetEffector(index, &effector))
                effector = VykControlSetEffector();
            effector.node = node;
            effector.show = io.ReadIntField("SHOW", effector.show ? 1 : 0) != 0;
            effector.translationActive = io.ReadIntField("TACTIVE", effector.translationActive ? 1 : 0) != 0;
            effector.rotationActive = io.ReadIntField("RACTIVE", effector.rotationActive ? 1 : 0) != 0;
            effector.candidateTranslationActive =
                io.ReadIntField("CANDIDATE_TACTIVE", effector.candidateTranslationActive ? 1 : 0) != 0;
            effector.candidateRotationActive =
                io.ReadIntField("CANDIDATE_RACTIVE", effector.candidateRotationActive ? 1 : 0) != 0;
            controlSet.SetEffector(index, effector);
        });
    });
    VykInFieldBlock(io, "EFFECTOR_AUX1", [&] {
        VykForEachFieldBlock(io, "LINK", [&] {
            const int32_t index = VykControlSet::GetEffectorIndex(io.ReadStringField("NAME", "Unknown"));
            if (index < 0)
                return;
            // The auxiliary block carries no flags: it adds a node to the effector's index under
            // auxiliary number 1.
            if (VykNode* node = FindModelOf("MODEL"))
                controlSet.SetEffectorAux(index, node, 1);
        });
    });
}

// The link is stored only if it reports itself present after the model and template name are
// filled in; otherwise the control set's existing link for this id is left untouched.
void VykCharacterReader5::ReadControlSetLink(VykControlSet& controlSet, int32_t id)
{
    VykControlSetLink link;
    link.node = FindModelOf("MODEL");
    link.templateName = mIo.ReadStringField("NAME", "");
    if (link.IsPresent())
        controlSet.SetControlSetLink(id, link);
}
