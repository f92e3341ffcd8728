/*
 * Parses the text of a motion file into a flat list of joints linked by parent and child pointers,
 * plus the frame count and frame time. The header scan skips ahead to the motion section, while
 * the hierarchy read walks each line by recursive descent and fails on the first one out of place.
 * Both finish in the same motion header parser, which leaves the reader on the frame time line, so
 * the next line fetched is the first frame. Keyword matches yield indices into the tables of the
 * class.
 */
#include "vyksdk/formats/motion/VykBvhFile.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

namespace vyk_bvh_file_detail {

// Both enums are positions in the keyword tables mSections and mBody, so a table and its enum must
// change together.
enum Section { kHierarchy = 0, kMotion = 1 };
enum Body { kOpen = 0, kOffset = 1, kChannels = 2, kJoint = 3, kEndSite = 4, kClose = 5 };

// The rate of a frame time: the integral part of 1 / t, plus one when the
// fraction is above one half (an exact half rounds down).
double RoundedRate(double frameTime)
{
    // A frame time of 0.0334 gives 29.94, whose fraction is above one half, so the rate becomes
    // 30.
    const double reciprocal = 1.0 / frameTime;
    const double whole = std::floor(reciprocal);
    return reciprocal - whole > 0.5 ? whole + 1.0 : whole;
}

} // namespace vyk_bvh_file_detail

VykBvhFile::VykBvhFile() : VykMotionFile("BioVision", " \t\r\n", "", true, false) {}

VykBvhFile::~VykBvhFile()
{
    FreeJoints();
    Close();
}

// The flat list owns the joints and their child lists do not, so one pass frees the tree without
// recursion.
void VykBvhFile::FreeJoints()
{
    for (int i = 0; i < mJoints.GetCount(); ++i)
        delete mJoints[i];
    mJoints.Clear();
}

void VykBvhFile::DetachFromScene()
{
    for (VykBvhJoint* joint : mJoints) {
        joint->node = nullptr;
        for (VykAnimCurveNode*& curveNode : joint->curveNodes)
            curveNode = nullptr;
    }
}

// The joint enters the list before its contents are parsed, so a failed read still frees it.
// Parents thus precede their children, which BuildScene needs to attach nodes, and file order is
// kept, which ReadMotion needs to deal out frame values.
VykBvhJoint* VykBvhFile::AddJoint(VykBvhJoint* parent)
{
    VykBvhJoint* joint = new VykBvhJoint;
    joint->parent = parent;
    mJoints.Add(joint);
    if (parent)
        parent->children.Add(joint);
    return joint;
}

bool VykBvhFile::ReadHeader()
{
    using namespace vyk_bvh_file_detail;
    ResetKeywordCounts(mSections);
    bool read = false;
    if (Rewind()) {
        for (;;) {
            if (MatchKeyword(mSections) == kMotion) {
                read = ReadMotionHeader();
                break;
            }
            if (!NextLine())
                break;
        }
    }
    if (mSettings)
        mSettings->SetBool(kVykBvhCreateReferenceNode, true);
    return read;
}

bool VykBvhFile::ReadMotionHeader()
{
    int32_t count = 0;
    double frameTime = 0.0;
    if (!NextLine() || MatchKeyword(mMotionHeader) != 0 || !ReadInt(count))
        return false;
    if (!NextLine() || MatchKeyword(mMotionHeader) != 1 || !ReadDouble(frameTime, 1.0))
        return false;
    mFrameCount = count < 0 ? 0 : count;
    mFrameTime = frameTime;
    if (frameTime > 0.0 && frameTime < DBL_MAX) {
        if (mSettings)
            mSettings->GetImportMotionSettings().SetFrameRate(0, vyk_bvh_file_detail::RoundedRate(frameTime));
    } else {
        // Zero, negative, infinite and NaN frame times all end here and take their value from the
        // import rate: 25 gives 0.04.
        const double rate = mSettings ? mSettings->GetDouble(kVykMotionImportFrameRate, 0.0) : 0.0;
        mFrameTime = 1.0 / rate;
    }
    if (mSettings)
        mSettings->SetInt(kVykMotionImportFrameCount, mFrameCount);
    return true;
}

bool VykBvhFile::ReadHierarchy()
{
    using namespace vyk_bvh_file_detail;
    FreeJoints();
    mTotalChannels = 0;
    if (!Rewind())
        return false;
    for (;;) {
        const int32_t section = MatchKeyword(mSections);
        if (section == kMotion)
            return ReadMotionHeader();
        if (section != kHierarchy)
            return false;
        // A second hierarchy starts over.
        FreeJoints();
        mTotalChannels = 0;
        if (!NextLine() || MatchKeyword(mRoot) != 0 || !ReadJoint(nullptr, 0))
            return false;
        if (!NextLine())
            return false;
    }
}

bool VykBvhFile::ReadJoint(VykBvhJoint* parent, int32_t depth)
{
    // The root has depth 0, so depth 1000 is still read and 1001 fails.
    if (depth > kMaxDepth)
        return false;
    VykBvhJoint* joint = AddJoint(parent);
    ReadWord(joint->name, VykBvhJoint::kMaxNameLength);
    if (!NextLine() || MatchKeyword(mBody) != vyk_bvh_file_detail::kOpen)
        return false;
    if (!NextLine() || MatchKeyword(mBody) != vyk_bvh_file_detail::kOffset || !ReadOffset(joint->offset))
        return false;
    if (!NextLine() || MatchKeyword(mBody) != vyk_bvh_file_detail::kChannels || !ReadChannels(joint))
        return false;
    return ReadJointBody(joint, depth);
}

// Each nested joint consumes its own closing brace, so the brace seen here belongs to this joint.
bool VykBvhFile::ReadJointBody(VykBvhJoint* joint, int32_t depth)
{
    using namespace vyk_bvh_file_detail;
    for (;;) {
        if (!NextLine())
            return false;
        switch (MatchKeyword(mBody)) {
        case kJoint:
            if (!ReadJoint(joint, depth + 1))
                return false;
            break;
        case kEndSite:
            if (!ReadEndSite(joint))
                return false;
            break;
        case kClose:
            return true;
        default:
            return false;
        }
    }
}

bool VykBvhFile::ReadEndSite(VykBvhJoint* parent)
{
    using namespace vyk_bvh_file_detail;
    VykBvhJoint* site = AddJoint(parent);
    // The site keeps a channel count of 0 and takes no values from a frame line.
    site->endSite = true;
    std::snprintf(site->name, sizeof(site->name), "End");
    if (!NextLine())
        return false;
    // Without a "{" the End Site has a zero offset and the line is passed over.
    if (MatchKeyword(mBody) != kOpen)
        return true;
    if (!NextLine() || MatchKeyword(mBody) != kOffset || !ReadOffset(site->offset))
        return false;
    return NextLine() && MatchKeyword(mBody) == kClose;
}

bool VykBvhFile::ReadOffset(VykVector4& offset)
{
    double values[3] = {};
    if (!ReadVector(values, 1.0))
        return false;
    offset = VykVector4(values[0], values[1], values[2], 0.0);
    return true;
}

bool VykBvhFile::ReadChannels(VykBvhJoint* joint)
{
    int32_t count = 0;
    // The record holds six kinds: other counts are not a joint of this format.
    if (!ReadInt(count) || count < 0 || count > VykBvhJoint::kMaxChannels || mTotalChannels > INT32_MAX - count)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = MatchKeyword(mChannels);
        if (kind < 0)
            return false;
        // Kinds keep file order because rotations are composed in it: Zrotation Xrotation
        // Yrotation is stored as 5, 3, 4.
        joint->channelKinds[i] = kind;
    }
    joint->channelCount = count;
    // The sum is the number of values ReadMotion expects on every frame line.
    mTotalChannels += count;
    return true;
}
