// The VYK 5 reader's character and pose sections, resolved through its
// model table and object map.
#include "vyksdk/formats/vyk/common/VykCharacterPoseDocument.h"
#include "vyksdk/formats/vyk/common/VykCharacterRecords5.h"
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/common/VykPoseRecords5.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"

// Hands the work to the shared version 5 character reader and lends it this reader's model table
// as a lookup. A name not in the table gives null, which leaves a link without a node.
void VykNativeReader5::ReadCharacters(VykScene* scene)
{
    VykCharacterReader5 reader(*mFieldIO, *mImpl, [this](const std::string& name) -> VykNode* {
        const auto found = mModels.find(name);
        return found == mModels.end() ? nullptr : found->second;
    });
    reader.ReadCharacters(*scene);
}

// Tries the name as written first, so an exact match wins. In the old layout it then tries the
// part after "::", so that "Model::Hips" can also find an object stored as "Hips". Null text is
// looked up as an empty name.
VykObject* VykNativeReader5::FindPoseNode(const char* text) const
{
    const auto found = mObjects.find(text ? text : "");
    if (found != mObjects.end())
        return found->second;
    if (!mFieldIO || !mFieldIO->IsOldLayout())
        return nullptr;
    const auto plain = mObjects.find(VykCharacterStripPrefix(text));
    return plain == mObjects.end() ? nullptr : plain->second;
}

bool VykNativeReader5::ReadPoses(VykScene* scene, bool readCharacterPoses)
{
    return VykReadPoseRecords5(*mFieldIO, *scene, mManager, mSettings, readCharacterPoses,
                               [this](const char* text) { return FindPoseNode(text); });
}

// The return value says whether the record's kind belongs here, not whether anything was created:
// a switched-off option or a failed creation still returns true. False means the kind is left to
// the caller.
bool VykNativeReader5::ReadCharacterObject(VykScene* scene, const VykString& kind, const VykString& subtype,
                                           const char* name, const char* fullName)
{
    VykFieldIO& io = *mFieldIO;
    if (kind == "Constraint" && subtype == "Character") {
        if (!mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Character", true))
            return true;
        const int index = scene->CreateCharacter(name);
        if (VykCharacter* character = index >= 0 ? scene->GetCharacter(index) : nullptr) {
            // ReadCharacter needs these two as output slots. This path does no input pairing; that
            // is done by VykCharacterReader5::ReadCharacters.
            int32_t inputType = static_cast<int32_t>(character->GetInputType());
            int32_t inputIndex = -1;
            VykCharacterReader5 reader(io, *mImpl, [this](const std::string& model) -> VykNode* {
                const auto found = mModels.find(model);
                return found == mModels.end() ? nullptr : found->second;
            });
            reader.ReadCharacter(*character, inputType, inputIndex);
            // Registered under the full name in the map that FindPoseNode searches.
            mObjects.emplace(fullName, character);
        }
        return true;
    }
    if (kind != "Pose")
        return false;
    if (subtype == "CharacterPose") {
        // The option is tested before the field is begun, so this early return has no open field
        // to close.
        if (!mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Character", true) ||
            !io.BeginReadField("PoseScene"))
            return true;
        if (io.BeginReadBlock()) {
            const int index = scene->CreateCharacterPose(name);
            VykCharacterPose* pose = index >= 0 ? scene->GetCharacterPose(index) : nullptr;
            // A pose whose document cannot be read is removed again by its index. The block and
            // field are closed below in either case.
            if (pose && !VykReadCharacterPoseDocument(mManager, mSettings, io, *pose, false))
                scene->DestroyCharacterPose(index);
            io.EndReadBlock();
        }
        io.EndReadField();
        return true;
    }
    // Both subtypes share one path; the flag marks the pose and also tells the node reader which
    // kind it is filling.
    if (subtype == "BindPose" || subtype == "RestPose") {
        const bool bind = subtype == "BindPose";
        if (VykPose* pose = VykPose::Create(mManager, name)) {
            pose->SetIsBindPose(bind);
            VykReadPoseNodes(io, *pose, bind, [this](const char* text) { return FindPoseNode(text); });
            scene->AddPose(pose);
        }
    }
    // A "Pose" record with another subtype also ends here and counts as handled, with nothing
    // added to the scene.
    return true;
}
