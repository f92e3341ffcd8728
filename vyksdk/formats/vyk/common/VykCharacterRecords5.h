// The VYK 5 "CHARACTER" records: each character's links by group, its solver
// parameters ("FILTERSET") and its control set, written into and read from
// the current field level. The VYK 6 character reader shares the group
// walk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class VykCharacter;
struct VykCharacterLink;
class VykControlSet;
class VykFieldIO;
class VykNativeReader7Impl;
class VykNode;
class VykScene;

// One "CHARACTER" field (with its block) per character of the scene.
void VykWriteCharacterRecords5(VykFieldIO& io, VykScene& scene);

// For its lifetime, the scene's characters hold their four roll values (and
// their keys) in the version-0 sense that version-5 files keep; afterwards
// the values and versions are as they were. A character already of a version
// below kVersion0RollsLimit holds them so and is left alone.
class VykVersion0CharacterRolls5
{
public:
    explicit VykVersion0CharacterRolls5(VykScene& scene);
    ~VykVersion0CharacterRolls5();
    VykVersion0CharacterRolls5(const VykVersion0CharacterRolls5&) = delete;
    VykVersion0CharacterRolls5& operator=(const VykVersion0CharacterRolls5&) = delete;

private:
    std::vector<std::pair<VykCharacter*, int32_t>> mVersions;
};
// The fields of the scene's index-th character into the open block.
void VykWriteCharacter5(VykFieldIO& io, VykScene& scene, int index);

// Walks the "LINK" records of the open group block: by name when the first
// one carries a name, looked up in the groups up to this one (with
// namesMoveTheLimit, up to the group of the last name found), else by
// position in the group. readLink runs with the record's block open and the
// node id it stands for.
void VykReadCharacterGroupLinks(VykFieldIO& io, int32_t group, bool namesMoveTheLimit,
                                const std::function<void(int32_t id)>& readLink);

// The "NAME" of the open link record, when set, and its offsets: the
// translation, rotation, scaling (1 where missing, 0 for the others) and
// parent rotation offsets, field by field.
void VykReadCharacterLinkOffsets(VykFieldIO& io, VykCharacterLink& link);

// The text after the first "::"; the whole text without one.
std::string VykCharacterStripPrefix(const char* text);

class VykCharacterReader5
{
public:
    // findModel resolves node names without class prefix; impl reads the
    // rotation spaces shared with the newer layouts.
    VykCharacterReader5(VykFieldIO& io, VykNativeReader7Impl& impl, std::function<VykNode*(const std::string&)> findModel);

    // Every "CHARACTER" field of the current level, then the input pass.
    void ReadCharacters(VykScene& scene);
    // One record from the open block; input type and index as the old
    // layout's fields give them (type left as the character's, index -1, in
    // the new layout).
    void ReadCharacter(VykCharacter& character, int32_t& inputType, int32_t& inputIndex);

private:
    void ReadCharacterLink(VykCharacter& character, int32_t id);
    void ReadCharacterParameters(VykCharacter& character);
    void ReadControlSet(VykControlSet& controlSet);
    void ReadControlSetLink(VykControlSet& controlSet, int32_t id);
    VykNode* FindModelOf(const char* field);

    VykFieldIO& mIo;
    VykNativeReader7Impl& mImpl;
    std::function<VykNode*(const std::string&)> mFindModel;
};
