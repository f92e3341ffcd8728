// An ASF skeleton file: reads one into a VykAsfSkeleton (units applied to
// bone lengths, bones hung by the hierarchy section) and writes one back.
#pragma once

#include "vyksdk/formats/motion/VykMotionFile.h"

#include <cstdint>

struct VykAsfBone;
class VykAsfSkeleton;

class VykAsfFile : public VykMotionFile
{
public:
    static constexpr int32_t kMaxNameLength = 50;

    explicit VykAsfFile(bool reportEnabled);
    ~VykAsfFile() override;

    // Parses the open file into skeleton; on success computes the bones'
    // local transforms and, with collapseDummies, removes the DOF-less bones.
    bool Read(VykAsfSkeleton* skeleton, bool collapseDummies, bool baseTranslationInOffset,
              bool baseRotationInPreRotation);
    // Advances the progress given to tracker (none: nothing reported) per
    // bone; false when it was cancelled, the text then cut short.
    bool Write(VykAsfSkeleton* skeleton, VykProgressTracker* tracker = nullptr);

private:
    bool AtSection() const;
    bool SkipToSection();
    void SkipToColonLine();
    bool ReadUnits();
    bool ReadRoot();
    bool ReadBoneData();
    bool ReadBone();
    bool ReadBoneLimits(VykAsfBone* bone);
    bool ReadHierarchy();
    bool ReadHierarchyLine(VykAsfBone* root);
    void WriteBone(VykAsfBone* bone, int32_t& id);
    void WriteHierarchy(VykAsfBone* bone);

    VykMotionKeyword mSections[10] = {{":version", 0},   {":name", 0},      {":units", 0}, {":documentation", 0},
                                      {":root", 0},      {":bonedata", 0},  {":hierarchy", 0},
                                      {":skin", 0},      {":", 0},          {"", 0}};
    VykMotionKeyword mUnits[4] = {{"mass", 0}, {"length", 0}, {"angle", 0}, {"", 0}};
    VykMotionKeyword mAngleUnits[3] = {{"deg", 0}, {"rad", 0}, {"", 0}};
    VykMotionKeyword mRootTable[5] = {{"axis", 0}, {"order", 0}, {"position", 0}, {"orientation", 0}, {"", 0}};
    VykMotionKeyword mBlocks[3] = {{"begin", 0}, {"end", 0}, {"", 0}};
    VykMotionKeyword mBoneTable[10] = {{"id", 0},   {"name", 0},   {"direction", 0}, {"length", 0},  {"axis", 0},
                                       {"dof", 0},  {"limits", 0}, {"bodymass", 0},  {"cofmass", 0}, {"", 0}};
    VykMotionKeyword mAxisOrders[7] = {{"zyx", 0}, {"xzy", 0}, {"yxz", 0}, {"yzx", 0},
                                       {"zxy", 0}, {"xyz", 0}, {"", 0}};
    VykMotionKeyword mRootOrder[7] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0}, {"ry", 0}, {"rx", 0}, {"", 0}};
    VykMotionKeyword mDof[8] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0}, {"ry", 0}, {"rx", 0}, {"l", 0}, {"", 0}};

    VykAsfSkeleton* mSkeleton = nullptr;
    // Whether the read met a hierarchy section that the file does not end inside.
    bool mHierarchyRead = false;
};
