/*
 * Parses a skeleton text file into a tree of bones, section by section. The main loop matches a
 * section keyword and hands over to that section's reader, which must leave the cursor on the next
 * section line for the loop to go on. The skeleton being filled is shared through a member that is
 * set only while reading. Order matters: units scale the bone lengths read after them, the root
 * must exist before the bone data, and the hierarchy moves bones that were first hung under the
 * root. Local transforms are computed last, on the finished tree.
 */
#include "vyksdk/formats/motion/VykAsfFile.h"

#include "vyksdk/formats/motion/VykAsfSkeleton.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vyk_asf_file_detail {

// The values are positions in the keyword tables, as the switches compare them with the index a
// match returns; enum and table must keep the same order.
enum Section { kVersion, kName, kUnits, kDocumentation, kRoot, kBoneData, kHierarchy, kSkin };
enum Bone { kId, kBoneName, kDirection, kLength, kAxis, kDof, kLimits, kBodyMass, kCofMass };
enum Block { kBegin, kEnd };

// The rotation order of each entry of the axis-order table.
constexpr int32_t kAxisOrderCodes[6] = {5, 1, 3, 2, 4, 0};

bool AsfFinite(const double* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

} // namespace vyk_asf_file_detail

VykAsfFile::VykAsfFile(bool reportEnabled) : VykMotionFile("ASF", " \t,()\r\n", "#", true, reportEnabled) {}

VykAsfFile::~VykAsfFile()
{
    Close();
}

bool VykAsfFile::AtSection() const
{
    return !IsEndOfFile() && FindKeyword(mSections) >= 0;
}

// Steps off the current line before looking, so the section just handled is not found again. The
// end of the file gives false, which makes it a failure for sections that others must follow.
bool VykAsfFile::SkipToSection()
{
    do {
        if (!NextLine())
            return false;
    } while (FindKeyword(mSections) < 0);
    return true;
}

// Stops at a line starting with a colon whether its keyword is known or not, so that Read can
// report an unknown section itself. The current line is tested first, so the cursor may not move
// at all.
void VykAsfFile::SkipToColonLine()
{
    while (!IsEndOfFile() && GetCursor() && GetCursor()[0] != ':') {
        if (!NextLine())
            return;
    }
}

// Sections store straight into the skeleton, so after a false result it can be partly filled. The
// hierarchy flag and the keyword counts are reset first, which lets one object read again from the
// start.
bool VykAsfFile::Read(VykAsfSkeleton* skeleton, bool collapseDummies, bool baseT, bool baseR)
{
    using namespace vyk_asf_file_detail;
    if (!skeleton)
        return false;
    mSkeleton = skeleton;
    mHierarchyRead = false;
    ResetKeywordCounts(mSections);
    Rewind();
    bool result = true;
    while (result && !IsEndOfFile()) {
        const int32_t section = MatchKeyword(mSections);
        switch (section) {
        case kVersion: {
            // The range test keeps the cast to int defined and also catches NaN. 1.10 * 100
            // truncates to 110 and passes; 1.2 gives 120 and a warning, but the read still goes
            // on.
            double version = 0.0;
            if (!ReadDouble(version, 1.0))
                Warning("Can't read file format version (%s), trying version 1.10\n", GetCursor());
            else if (!(std::fabs(version) < 1e7) || static_cast<int>(version * 100.0) != 110)
                Warning("Bad File format version (%f), trying 1.10\n", version);
            result = SkipToSection();
            break;
        }
        case kName:
            if (!ReadWord(skeleton->name, kMaxNameLength)) {
                std::snprintf(skeleton->name, sizeof(skeleton->name), "Untitled");
                Warning("Can't read skeleton name, using \"%s\"\n", skeleton->name);
                result = false;
                break;
            }
            // Unit lines may follow the name directly. If the next line is a section instead,
            // ReadUnits returns at once and the loop takes that section.
            result = ReadUnits();
            break;
        case kUnits:
            result = ReadUnits();
            break;
        case kDocumentation:
            result = SkipToSection();
            break;
        case kRoot:
            result = ReadRoot();
            break;
        case kBoneData:
            result = ReadBoneData();
            break;
        case kHierarchy:
            result = ReadHierarchy();
            break;
        case kSkin: {
            const int32_t line = GetLineNumber();
            char word[1025];
            // File names, at most three; a section line is never taken for one.
            for (int i = 0; i < 3 && ReadWord(word, 1024); ++i) {
                if (!NextLine() || GetCursor()[0] == ':')
                    break;
            }
            // The section line itself is never taken for the next one.
            if (GetLineNumber() == line && !NextLine())
                break;
            SkipToColonLine();
            break;
        }
        default:
            Warning("Ignoring unknown keyword (:%s)\n", GetCursor() ? GetCursor() : "");
            if (!NextLine())
                break;
            SkipToColonLine();
            break;
        }
        if (result)
            result = AdvanceReadProgress();
    }
    mSkeleton = nullptr;
    if (!result || !skeleton->root)
        return false;
    // Every skeleton file ends in or after its hierarchy: one that ends
    // before it was cut short.
    if (!mHierarchyRead)
        return Error("The file ends before its hierarchy\n") && false;
    // Runs only after the hierarchy has given the bones their final parents; collapsing the
    // dummies comes last and uses the same flags.
    skeleton->root->ComputeLocal(baseT, baseR);
    if (collapseDummies)
        skeleton->root->CollapseDummyBones(baseT, baseR);
    return true;
}

// Takes one unit per line up to the next section. An unreadable or unknown unit only warns, while
// the end of the file is a failure, because the root and the bones have yet to come.
bool VykAsfFile::ReadUnits()
{
    if (!NextLine())
        return false;
    while (FindKeyword(mSections) < 0) {
        switch (MatchKeyword(mUnits)) {
        case 0:
            if (!ReadDouble(mSkeleton->massUnit, 1.0))
                Warning("Can't read mass unit, using %f\n", mSkeleton->massUnit);
            break;
        case 1:
            if (!ReadDouble(mSkeleton->lengthUnit, 1.0))
                Warning("Can't read length unit, using %f\n", mSkeleton->lengthUnit);
            break;
        case 2: {
            const int32_t unit = MatchKeyword(mAngleUnits);
            if (unit == 0)
                mSkeleton->angleUnit = 1.0;
            else if (unit == 1)
                mSkeleton->angleUnit = VykAsfSkeleton::kRadian;
            else
                Warning("Unknown angle unit, using default (deg)\n");
            break;
        }
        default:
            Warning("Unknown unit token\n");
            break;
        }
        if (!NextLine())
            return false;
    }
    return true;
}

// The new root stays detached until its section is complete, and each failure frees it, so a
// broken section leaves the skeleton's present root in place.
bool VykAsfFile::ReadRoot()
{
    using vyk_asf_file_detail::kAxisOrderCodes;
    VykAsfBone* bone = VykAsfBone::Create();
    std::snprintf(bone->name, sizeof(bone->name), "root");
    ResetKeywordCounts(mRootTable);
    const auto fail = [bone] {
        VykAsfBone::Free(bone);
        return false;
    };
    if (!NextLine())
        return fail();
    while (FindKeyword(mSections) < 0) {
        switch (MatchKeyword(mRootTable)) {
        case 0: {
            const int32_t order = MatchKeyword(mAxisOrders);
            if (order < 0) {
                Error("Unknown rotation order\n");
                return fail();
            }
            bone->axisOrder = kAxisOrderCodes[order];
            break;
        }
        case 1:
            // A repeated order line starts the list again instead of adding to it. The first word
            // that is not in the table ends the list.
            bone->dofCount = 0;
            for (int32_t code; (code = MatchKeyword(mRootOrder)) >= 0;) {
                // The list holds six channels; a seventh is not a root of this format.
                if (bone->dofCount == VykAsfBone::kMaxDof) {
                    Error("Too many root order channels\n");
                    return fail();
                }
                bone->dof[bone->dofCount++] = code;
            }
            break;
        case 2: {
            double values[3] = {};
            if (ReadVector(values, 1.0))
                bone->position = VykVector4(values[0], values[1], values[2], 0.0);
            else
                Warning("Can't read position, using 0.0 0.0 0.0\n");
            break;
        }
        case 3: {
            double values[3] = {};
            if (ReadVector(values, 1.0))
                bone->axis = VykVector4(values[0], values[1], values[2], 0.0);
            else
                Warning("Can't read orientation, using 0.0 0.0 0.0\n");
            break;
        }
        default:
            Warning("Unknown %s token (%s)\n", ":root", GetCursor() ? GetCursor() : "");
            break;
        }
        if (!NextLine())
            return fail();
    }
    // Built after the loop, because the lines for the orientation and its axis order may come in
    // either order.
    bone->axisMatrix.SetROrdered(bone->axis, bone->axisOrder);
    bone->inverseAxisMatrix = bone->axisMatrix.Inverse();
    bone->basePosition = bone->position;
    // A second root section replaces the first with the bones read under it.
    VykAsfBone::Free(mSkeleton->root);
    // From here the skeleton holds the bone, so the failure path that frees it must not be used
    // below.
    mSkeleton->root = bone;
    return true;
}

bool VykAsfFile::ReadBoneData()
{
    using namespace vyk_asf_file_detail;
    // Bones hang under the root as they are read: without one there is no
    // skeleton to read them into.
    if (!mSkeleton->root) {
        Error("Bone data before the root section\n");
        return false;
    }
    ResetKeywordCounts(mBlocks);
    if (!NextLine())
        return false;
    while (FindKeyword(mSections) < 0) {
        switch (MatchKeyword(mBlocks)) {
        case kBegin:
            // ReadBone returns on the block line that ended the bone without consuming it, so no
            // line is skipped here. The next pass takes that line: an end is stepped over, and a
            // begin starts another bone.
            if (!ReadBone() || !AdvanceReadProgress())
                return false;
            break;
        case kEnd:
            if (!NextLine())
                return false;
            break;
        default:
            Warning("Begin/End keyword expected\n");
            if (!NextLine())
                return false;
            break;
        }
    }
    return true;
}

// Reads lines up to the next begin or end, then checks the bone and hangs it under the root. Name,
// direction and length are required. The lines may come in any order, except that limits need the
// dof line before them, as one pair is read per channel listed so far. Id, body mass and cofmass
// are read and dropped.
bool VykAsfFile::ReadBone()
{
    using namespace vyk_asf_file_detail;
    VykAsfBone* bone = VykAsfBone::Create();
    ResetKeywordCounts(mBoneTable);
    // Takes the diagnostic's result only to keep each failure on one line.
    const auto fail = [bone](bool) {
        VykAsfBone::Free(bone);
        return false;
    };
    for (;;) {
        if (!NextLine())
            return fail(false);
        if (FindKeyword(mBlocks) >= 0)
            break;
        switch (MatchKeyword(mBoneTable)) {
        case kId: {
            int32_t id = 0;
            if (!ReadInt(id))
                Warning("Can't read bone id value\n");
            break;
        }
        case kBoneName:
            if (!ReadWord(bone->name, kMaxNameLength))
                return fail(Error("Can't read bone name\n"));
            // The hierarchy section uses this name for the root itself, so a bone called the same
            // could not be addressed there.
            if (std::strcmp(bone->name, "root") == 0)
                return fail(Error("Forbidden bone name\n"));
            break;
        case kDirection: {
            double d[3] = {};
            if (!ReadVector(d, 1.0) || !AsfFinite(d, 3))
                return fail(Error("Can't read bone direction\n"));
            // Scales the direction to length 1: 0 3 4 has length 5 and becomes 0 0.6 0.8. A zero
            // vector gets scale 1 and stays zero, which avoids a division by zero.
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const double scale = length > 0.0 ? 1.0 / length : 1.0;
            bone->direction = VykVector4(d[0] * scale, d[1] * scale, d[2] * scale, 0.0);
            break;
        }
        case kLength:
            if (!ReadDouble(bone->length, 1.0) || !std::isfinite(bone->length))
                return fail(Error("Can't read bone length\n"));
            // A length of 10 with a length unit of 0.45 becomes 10 * 2.54 / 0.45, about 56.44. A
            // unit of zero or less leaves the length as read.
            if (mSkeleton->lengthUnit > 0.0)
                bone->length = bone->length * 2.54 / mSkeleton->lengthUnit;
            break;
        case kAxis: {
            double a[3] = {};
            if (!ReadVector(a, 1.0))
                return fail(Error("Can't read bone local coordinate system\n"));
            bone->axis = VykVector4(a[0], a[1], a[2], 0.0);
            const int32_t order = MatchKeyword(mAxisOrders);
            if (order < 0)
                return fail(Error("Unknown rotation order\n"));
            bone->axisOrder = kAxisOrderCodes[order];
            break;
        }
        case kDof:
            bone->dofCount = 0;
            while (FindKeyword(mDof) >= 0) {
                // Matching moves the cursor past the word, so its place is kept for the warning.
                const char* at = GetCursor();
                const int32_t code = MatchKeyword(mDof);
                // Entry 6 is consumed and reported but not stored: the codes kept here later serve
                // as indexes into the limits.
                if (code == 6) {
                    Warning("Unknown degree of freedom (%s)\n", at);
                    continue;
                }
                // The list holds six channels; a seventh is not a bone of this format.
                if (bone->dofCount == VykAsfBone::kMaxDof)
                    return fail(Error("Too many degrees of freedom\n"));
                bone->dof[bone->dofCount++] = code;
            }
            break;
        case kLimits:
            if (!ReadBoneLimits(bone))
                return fail(Error("Can't read dof limits\n"));
            break;
        case kBodyMass: {
            double mass = 0.0;
            if (!ReadDouble(mass, mSkeleton->massUnit))
                Warning("Can't read bodymass value\n");
            break;
        }
        case kCofMass: {
            double mass = 0.0;
            if (!ReadDouble(mass, 1.0))
                Warning("Can't read cofmass value\n");
            break;
        }
        default:
            Warning("Unknown bonedata token\n");
            break;
        }
    }
    // The counts were reset for this bone, so zero means the keyword did not occur in its own
    // block.
    if (mBoneTable[kBoneName].count == 0)
        return fail(Error("Bone has no name\n"));
    if (mBoneTable[kDirection].count == 0)
        return fail(Error("Bone has no direction\n"));
    if (mBoneTable[kLength].count == 0)
        return fail(Error("Bone has no length\n"));
    bone->axisMatrix.SetROrdered(bone->axis, bone->axisOrder);
    bone->inverseAxisMatrix = bone->axisMatrix.Inverse();
    // Every bone starts as a child of the root, and this parent is how the hierarchy later
    // recognizes a bone not yet placed. The tree holds the bone from here on.
    mSkeleton->root->AddChild(bone);
    return true;
}

// Reads one min and max pair per channel, from the current line or, failing that, the next one; a
// second miss is an error. Results are stored by channel code, not by list position: for rx rz the
// first pair goes to index 5 and the second to index 3. An infinite bound leaves its flag clear
// and its value 0.
bool VykAsfFile::ReadBoneLimits(VykAsfBone* bone)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < bone->dofCount; ++i) {
        double pair[2] = {};
        if (!ReadDoublePair(pair, 1.0) && (!NextLine() || !ReadDoublePair(pair, 1.0)))
            return false;
        const int32_t code = bone->dof[i];
        bone->limitFlags[code].minSet = pair[0] > -inf;
        bone->limits[code].min = pair[0] > -inf ? pair[0] : 0.0;
        bone->limitFlags[code].maxSet = pair[1] < inf;
        bone->limits[code].max = pair[1] < inf ? pair[1] : 0.0;
    }
    return true;
}

bool VykAsfFile::ReadHierarchy()
{
    using namespace vyk_asf_file_detail;
    ResetKeywordCounts(mBlocks);
    // The file may end once a begin block is closed; before that it was cut
    // short, and the bones not yet placed would stand under the root.
    bool closed = false;
    // Called wherever the file runs out. It passes the state of the last block on to Read, which
    // refuses a skeleton whose hierarchy was not finished.
    const auto fileEnded = [this, &closed] {
        mHierarchyRead = closed;
        return closed || (Error("The file ends inside the hierarchy\n") && false);
    };
    if (!NextLine())
        return fileEnded();
    while (FindKeyword(mSections) < 0) {
        switch (MatchKeyword(mBlocks)) {
        case kBegin:
            // Each begin block sets the state back to open until its end line is seen, so a file
            // cut inside a second block fails even though the first was closed.
            for (closed = false;;) {
                if (!NextLine())
                    return fileEnded();
                if (const int32_t block = FindKeyword(mBlocks); block >= 0) {
                    closed = block == kEnd;
                    break;
                }
                if (!ReadHierarchyLine(mSkeleton->root))
                    return false;
            }
            break;
        case kEnd:
            break;
        default:
            Warning("Begin/End keyword expected\n");
            break;
        }
        if (!NextLine())
            return fileEnded();
    }
    mHierarchyRead = true;
    return true;
}

// A line is a parent name followed by the names of its children; "hip knee" moves knee from the
// root to hip. A line for the root changes nothing, as its bones already hang there. An unknown
// name stops the read, while a missing parent name only warns.
bool VykAsfFile::ReadHierarchyLine(VykAsfBone* root)
{
    char parentName[kMaxNameLength + 1];
    if (!ReadWord(parentName, kMaxNameLength)) {
        Warning("Can't read parent bone name\n");
        return true;
    }
    if (!root || std::strcmp(parentName, "root") == 0)
        return true;
    VykAsfBone* parent = root->FindBone(parentName);
    if (!parent)
        return Error("Unknown parent bone name (%s)\n", parentName) && false;
    char childName[kMaxNameLength + 1];
    while (ReadWord(childName, kMaxNameLength)) {
        VykAsfBone* child = std::strcmp(childName, root->name) == 0 ? root : root->FindBone(childName);
        if (!child)
            return Error("Unknown child bone name (%s)\n", childName) && false;
        // Only a bone still directly under the root is moved, so the first line that places it
        // wins. The root itself, named as a child, is passed over here too.
        if (child->parent != root)
            continue;
        // A bone never hangs under itself or its own descendant.
        if (child->IsAncestorOf(parent)) {
            Warning("Ignoring %s under its own descendant %s\n", childName, parentName);
            continue;
        }
        // The child may already carry descendants, so its height counts as well: a parent at depth
        // 3 and a child of height 2 reach 3 + 1 + 2 = 6. The limit is tested before anything is
        // moved.
        if (parent->GetDepth() + 1 + child->GetHeight() > VykAsfBone::kMaxDepth)
            return Error("Hierarchy deeper than %d levels\n", VykAsfBone::kMaxDepth) && false;
        // Taken from the root first, so that the bone is not listed under two parents.
        root->RemoveChild(child);
        parent->AddChild(child);
    }
    return true;
}
