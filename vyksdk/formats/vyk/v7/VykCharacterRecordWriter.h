// The character records of a VYK write: constraints and characters
// ("Constraint"), bind and rest poses and character poses ("Pose"), and
// control-set plugs.
#pragma once
#include <cstdint>

class VykCharacter;
class VykCharacterPose;
class VykConstraint;
class VykDocument;
class VykNativeWriter7Impl;
class VykNode;
class VykPose;
class VykScene;

class VykCharacterRecordWriter
{
public:
    explicit VykCharacterRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The records of the document's own constraints and characters, as the
    // include switches keep them.
    void WriteConstraints(VykDocument* document);
    void WritePoses(VykDocument* document);
    bool WritePose(VykPose* pose);
    // The character poses of the scene.
    void WriteCharacterPoses(VykScene* posesOf);
    void WriteControlSetPlugs(VykDocument* document);

private:
    void WriteCharacterBody(VykCharacter* character, VykScene* linkScene);
    void WriteCharacterGroup(VykCharacter* character, int32_t group, VykScene* linkScene);
    void WriteCharacterLink(VykCharacter* character, int32_t id, VykScene* linkScene);
    bool IsCharacterLinkStored(VykCharacter* character, int32_t id, VykScene* linkScene) const;
    void WritePoseScene(VykCharacterPose* pose, VykScene* poseScene);
    void WritePoseNode(VykNode* node, VykNode* parent);
    // Older layout: a parent constraint's "Version" 101 and the first
    // source's offsets.
    void WriteParentOffsets6(VykConstraint* constraint);

    VykNativeWriter7Impl& mRecords;
};
