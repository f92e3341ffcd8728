// The VYK 6 writer's pose, character-pose, control-set plug and constraint
// records: the record writers shared with the VYK 7 layout, in their VYK 6
// form.
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"

void VykNativeWriter6::WritePoseRecords(VykScene* scene)
{
    for (int i = 0; i < scene->GetPoseCount() && !mRecords->cancelled; ++i) {
        VykPose* pose = scene->GetPose(i);
        if (pose && !mRecords->leftOut.count(pose))
            mRecords->characterRecords.WritePose(pose);
    }
}

void VykNativeWriter6::WriteCharacterRecords(VykScene* scene)
{
    VykNativeWriter7Impl& records = *mRecords;
    if (records.GetBoolOption("Export|AdvOptGrp|Vyk|Character", true)) {
        records.characterRecords.WriteCharacterPoses(scene);
        records.characterRecords.WriteControlSetPlugs(scene);
    }
    records.characterRecords.WriteConstraints(scene);
}
