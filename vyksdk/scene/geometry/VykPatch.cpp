/*
 * Keeps a patch's grid settings and moves them between patches and streams, leaving the points to
 * VykGeometry. InitControlPoints and ReadSwapData both put the counts through GridFits before
 * storing them, so their product fits an int. WriteSwapData and ReadSwapData have to agree field
 * for field: six integers, six flag bytes, the display mode, then the base's part.
 */
#include "vyksdk/scene/geometry/VykPatch.h"

#include "vyksdk/scene/geometry/VykSwapStream.h"

#include <climits>
#include <initializer_list>

VYK_OBJECT_IMPLEMENT(VykPatch)

namespace {

bool GridFits(int32_t uCount, int32_t vCount)
{
    // The product is formed in 64 bits, where two int32 counts cannot overflow: 46340 x 46340
    // fits, 46341 x 46341 is refused. A zero count passes.
    return uCount >= 0 && vCount >= 0 && int64_t(uCount) * vCount <= INT_MAX;
}

bool WriteFlag(VykIOStream* stream, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return VykSwapWrite(stream, &byte, 1);
}

bool ReadFlag(VykIOStream* stream, bool& value)
{
    uint8_t byte = 0;
    if (!VykSwapRead(stream, &byte, 1))
        return false;
    // Any byte but 0 reads as true; on a short read the value is left alone.
    value = byte != 0;
    return true;
}

} // namespace

const char* VykPatchTypeName(int type)
{
    static const char* const kNames[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
    return type >= 0 && type < 5 ? kNames[type] : nullptr;
}

VykPatch::VykPatch(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykPatch::~VykPatch() = default;

int32_t VykPatch::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Patch);
}

void VykPatch::Construct(const VykObject* source)
{
    VykGeometry::Construct(source);
    Reset();
}

void VykPatch::Destruct(bool recursive)
{
    Reset();
    VykGeometry::Destruct(recursive);
}

void VykPatch::Reset()
{
    mUType = eVykPatchLinear;
    mVType = eVykPatchLinear;
    mUCount = 0;
    mVCount = 0;
    mUStep = 0;
    mVStep = 0;
    mUClosed = false;
    mVClosed = false;
    mUCappedBottom = false;
    mUCappedTop = false;
    mVCappedBottom = false;
    mVCappedTop = false;
    mSurfaceMode = 4;
}

bool VykPatch::InitControlPoints(int uCount, VykPatchType uType, int vCount, VykPatchType vType)
{
    // Refused before anything is allocated.
    if (!GridFits(uCount, vCount))
        return false;
    mUCount = uCount;
    mUType = uType;
    mVCount = vCount;
    mVType = vType;
    VykGeometry::InitControlPoints(uCount * vCount);
    return true;
}

VykObject& VykPatch::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    const VykPatch& source = static_cast<const VykPatch&>(other);
    Reset();
    mSurfaceMode = source.mSurfaceMode;
    SetStep(source.mUStep, source.mVStep);
    SetClosed(source.mUClosed, source.mVClosed);
    SetUCapped(source.mUCappedBottom, source.mUCappedTop);
    SetVCapped(source.mVCappedBottom, source.mVCappedTop);
    // Restores the counts and types that Reset cleared and makes a zeroed grid, so it has to come
    // before the base's copy or it would wipe the points.
    InitControlPoints(source.mUCount, source.mUType, source.mVCount, source.mVType);
    VykGeometry::Copy(other);
    return *this;
}

bool VykPatch::WriteSwapData(VykIOStream* stream)
{
    if (!stream)
        return false;
    // Types, counts and steps, in the order of ReadSwapData's values array. Six integers, six
    // flags and the mode make 24 + 6 + 4 = 34 bytes.
    for (int32_t value : {int32_t(mUType), int32_t(mVType), mUCount, mVCount, mUStep, mVStep}) {
        if (!VykSwapWriteInt32(stream, value))
            return false;
    }
    for (bool flag : {mUClosed, mVClosed, mUCappedBottom, mUCappedTop, mVCappedBottom, mVCappedTop}) {
        if (!WriteFlag(stream, flag))
            return false;
    }
    return VykSwapWriteInt32(stream, mSurfaceMode) && VykGeometry::WriteSwapData(stream);
}

bool VykPatch::ReadSwapData(VykIOStream* stream)
{
    if (!stream)
        return false;
    // The patch's fields are read into locals first, so a short read here or a refused grid leaves
    // them as they were. Only a failure in the base's part comes after they are set.
    int32_t values[6] = {};
    for (int32_t& value : values) {
        if (!VykSwapReadInt32(stream, value))
            return false;
    }
    bool flags[6] = {};
    for (bool& flag : flags) {
        if (!ReadFlag(stream, flag))
            return false;
    }
    int32_t mode = 0;
    if (!VykSwapReadInt32(stream, mode) || !GridFits(values[2], values[3]))
        return false;
    mUType = static_cast<VykPatchType>(values[0]);
    mVType = static_cast<VykPatchType>(values[1]);
    mUCount = values[2];
    mVCount = values[3];
    mUStep = values[4];
    mVStep = values[5];
    mUClosed = flags[0];
    mVClosed = flags[1];
    mUCappedBottom = flags[2];
    mUCappedTop = flags[3];
    mVCappedBottom = flags[4];
    mVCappedTop = flags[5];
    mSurfaceMode = mode;
    // The geometry base's part carries the points' own count and grows them
    // only as the stream fills them, so the grid is not allocated ahead.
    return VykGeometry::ReadSwapData(stream);
}
