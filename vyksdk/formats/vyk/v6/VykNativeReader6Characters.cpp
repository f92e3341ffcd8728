// The VYK 6 reader's character bodies (links by group, no node names: the
// nodes arrive through the link properties' connections) and the entries of
// bind and rest poses, whose "Node" texts name models of the object map.
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"

#include "vyksdk/formats/vyk/v7/VykCharacterFieldTables.h"
#include "vyksdk/formats/vyk/common/VykCharacterRecords5.h"
#include "vyksdk/formats/vyk/common/VykFieldBlocks.h"
#include "vyksdk/formats/vyk/common/VykPoseRecords5.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"

namespace vyk_native_reader6_characters_detail {

using SingleLinkEntry = VykCharacterSingleLinkField;
constexpr const auto& kSingleLinkEntries = kVykCharacterSingleLinks;
using GroupEntry = VykCharacterGroupField;
constexpr const auto& kGroupEntries = kVykCharacterGroupFields;


} // namespace vyk_native_reader6_characters_detail

bool VykNativeReader6::ReadCharacterOrPoseRecord(VykDocument* document, const VykString& record, const char* subtype,
                                                 const char* name, const char* fullName)
{
    using namespace vyk_native_reader6_characters_detail;
    if (!document->GetClassId().Is(VykScene::ClassId))
        return false;
    auto* scene = static_cast<VykScene*>(document);
    VykFieldIO& io = *mFieldIO;
    const VykString type(subtype);
    if (record == "Constraint" && type == "Character") {
        const int index = scene->CreateCharacter(name);
        VykCharacter* character = index >= 0 ? scene->GetCharacter(index) : nullptr;
        if (!character)
            return true;
        // The layout keeps the roll values in the version-0 sense: the
        // scene fix-ups upgrade the character once its keys are read too.
        character->SetVersion(0);
        ReadProperties(character);
        for (const auto& [field, property] : {std::pair{"CHARACTERIZE", "Characterize"},
                                              std::pair{"LOCK_XFORM", "LockXForm"}, std::pair{"LOCK_PICK", "LockPick"}}) {
            const bool value = io.ReadBoolField(field, false);
            VykProperty target = character->FindProperty(property);
            if (target.IsValid())
                target.Set(value);
        }
        VykCharacterRecordReader& links = mImpl->characterRecords;
        for (const SingleLinkEntry& single : kSingleLinkEntries)
            VykInFieldBlock(io, single.field, [&] { links.ReadCharacterLink(character, single.id); });
        for (const GroupEntry& group : kGroupEntries) {
            VykInFieldBlock(io, group.field, [&] {
                VykReadCharacterGroupLinks(io, group.group, true,
                                           [&](int32_t id) { links.ReadCharacterLink(character, id); });
            });
        }
        Store(fullName, character);
        return true;
    }
    if (record == "Pose" && (type == "BindPose" || type == "RestPose")) {
        const bool bind = type == "BindPose";
        if (VykPose* pose = VykPose::Create(mManager, name)) {
            pose->SetIsBindPose(bind);
            VykReadPoseNodes(io, *pose, bind, [this](const char* text) { return Find(text); });
            scene->AddPose(pose);
        }
        return true;
    }
    return false;
}
