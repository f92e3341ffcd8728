// The character records of a VYK read: constraints and characters
// ("Constraint"), bind and rest poses and character poses ("Pose"), each body
// read with its record's block entered.
#pragma once
#include <cstdint>

class VykCharacter;
class VykCharacterPose;
class VykConstraint;
class VykNativeReader7Impl;
class VykPose;
class VykProperty;
struct VykCharacterLink;

class VykCharacterRecordReader
{
public:
    explicit VykCharacterRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // False makes the dispatcher destroy the object.
    bool ReadConstraint(VykConstraint* constraint);
    void ReadCharacter(VykCharacter* character);
    // The link of the entered field: offsets, rotation space and the node
    // its "MODEL" names in the character's scene.
    void ReadCharacterLink(VykCharacter* character, int32_t id);
    // The "ROTATIONSPACE" field of the current level into the link.
    void ReadRotationSpace(VykCharacterLink& link);
    bool ReadPose(VykPose* pose, bool isBindPose);
    bool ReadCharacterPose(VykCharacterPose* pose);

private:
    void ReadCharacterGroup(VykCharacter* character, int32_t group);
    void ReadPoseNodeProperty(VykProperty& property, int32_t index);

    VykNativeReader7Impl& mRecords;
};
