/*
 * Keeps a target shape's point indices and its place in blend-shape channels. Membership is an
 * object connection, and the channel holds a matching list of full weights, so Copy and Destruct
 * go through the channel's own add and remove methods to keep the two in step. Clone creates a new
 * object and runs Copy under flag 0x10000, which leaves the channel part out. The base geometry is
 * found by following the links from shape to channel to blend shape to geometry.
 */
#include "vyksdk/scene/geometry/VykShape.h"

#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykStringList.h"

VYK_OBJECT_IMPLEMENT(VykShape)

namespace links = vyk_deformer_links;

VykShape::VykShape(VykManager* manager, const char* name)
    : VykGeometryBase(manager, name)
{
}

VykShape::~VykShape() = default;

void VykShape::Destruct(bool recursive)
{
    // A channel keeps one full weight per target in the order of its
    // targets; a destruction alone would drop the connection and leave the
    // weights of the targets after it one place off. Channels going in the
    // same teardown are left alone.
    if (!VykIsFastDestroy()) {
        const VykCriteria channels = VykCriteria::ObjectType(VykBlendShapeChannel::ClassId);
        // The channels are gathered before any is changed, because RemoveTargetShape alters the
        // connections that the index i counts through.
        VykArray<VykBlendShapeChannel*> holders;
        const VykProperty& root = GetRootProperty();
        for (int i = 0; i < root.GetDstObjectCountByCriteria(channels); ++i)
            holders.Add(static_cast<VykBlendShapeChannel*>(root.GetDstObjectByCriteria(channels, i)));
        for (VykBlendShapeChannel* channel : holders) {
            if (channel->IsDyingWithScene())
                continue;
            // Repeats in case the channel lists this shape more than once; a removal that fails
            // ends the loop instead of spinning forever.
            while (channel->GetTargetShapeIndex(this) >= 0 && channel->RemoveTargetShape(this)) {
            }
        }
    }
    VykGeometryBase::Destruct(recursive);
}

int32_t VykShape::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Shape);
}

VykStringList VykShape::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Shape");
    return flags;
}

void VykShape::DefineProperties(bool forceSet)
{
    VykGeometryBase::DefineProperties(forceSet);
    const VykDataType& boolean = VykGetStandardDataType(VykStandardDataType::Bool);
    // With these defaults GetAbsoluteMode gives false, and goes on doing so after
    // SetAbsoluteMode(true) until LegacyStyle is turned off.
    LegacyStyle = VykProperty::DefineOnObject(this, boolean, "LegacyStyle", true, forceSet);
    AbsoluteMode = VykProperty::DefineOnObject(this, boolean, "AbsoluteMode", false, forceSet);
}

// Takes over the geometry, the indices and, outside Clone, the source's channel. If the source has
// no channel, or both share one, this shape's own membership stays as it is.
VykObject& VykShape::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    const VykShape& source = static_cast<const VykShape&>(other);
    mIndices.Clear();
    VykGeometryBase::Copy(other);
    // Clone sets this flag around its call, so a clone does not join the source's channel.
    if (!GetObjectFlags(0x10000)) {
        VykBlendShapeChannel* theirs = source.GetBlendShapeChannel();
        VykBlendShapeChannel* mine = GetBlendShapeChannel();
        if (theirs && theirs != mine) {
            // Moves between channels keeping one full weight per target: the
            // old channel drops this shape's, the new one takes the source's.
            if (mine)
                mine->RemoveTargetShape(this);
            // The source's full weight is carried over: with the source at place 1 and weights 25
            // and 60, this shape is added with 60. When no weight can be found it gets 100.
            const int at = theirs->GetTargetShapeIndex(&source);
            const double* weights = theirs->GetTargetShapeFullWeights();
            const double weight =
                at >= 0 && at < theirs->GetFullWeightCount() && weights ? weights[at] : 100.0;
            theirs->AddTargetShape(this, weight);
        }
    }
    mIndices = source.mIndices;
    return *this;
}

VykObject* VykShape::Clone(int cloneType, VykObject* container, VykCloneSet* cloneSet) const
{
    if (cloneType != 0)
        return VykObject::Clone(cloneType, container, cloneSet);
    VykObject* made = GetManager() ? GetManager()->CreateObject(GetRuntimeClassId(), GetName(), container, nullptr)
                                   : nullptr;
    if (!made || !made->IsRuntime(VykShape::ClassId))
        return nullptr;
    auto* clone = static_cast<VykShape*>(made);
    clone->SetObjectFlags(0x10000, true);
    clone->Copy(*this);
    clone->SetObjectFlags(0x10000, false);
    if (cloneSet) {
        VykCloneSetElement element(eVykCloneSourcesToClones, eVykCloneKeepExternalDestinations, 0);
        element.mClone = clone;
        cloneSet->Add(this, element);
    }
    return clone;
}

void VykShape::Compact()
{
    mIndices.Resize(mIndices.GetCount());
    VykGeometryBase::Compact();
}

void VykShape::SetLegacyStyle(bool legacy)
{
    if (LegacyStyle.GetBool() != legacy)
        LegacyStyle.Set(legacy);
}

bool VykShape::GetLegacyStyle() const { return LegacyStyle.GetBool(); }

void VykShape::SetAbsoluteMode(bool absolute)
{
    if (AbsoluteMode.GetBool() != absolute)
        AbsoluteMode.Set(absolute);
}

bool VykShape::GetAbsoluteMode() const
{
    return !LegacyStyle.GetBool() && AbsoluteMode.GetBool();
}

bool VykShape::SetBlendShapeChannel(VykBlendShapeChannel* channel)
{
    return links::SetOwner(this, VykBlendShapeChannel::ClassId, channel);
}

VykBlendShapeChannel* VykShape::GetBlendShapeChannel() const
{
    return static_cast<VykBlendShapeChannel*>(links::FirstDestination(this, VykBlendShapeChannel::ClassId));
}

VykGeometry* VykShape::GetBaseGeometry() const
{
    const VykBlendShapeChannel* channel = GetBlendShapeChannel();
    const VykBlendShape* blendShape = channel ? channel->GetBlendShapeDeformer() : nullptr;
    return blendShape ? blendShape->GetGeometry() : nullptr;
}

// Hands out the array itself, not a copy, so writes reach the shape; fetch the pointer again after
// a call that resizes or clears the indices.
int* VykShape::GetControlPointIndices() const
{
    return mIndices.GetCount() > 0 ? const_cast<int*>(mIndices.GetArray()) : nullptr;
}

void VykShape::SetControlPointIndicesCount(int count)
{
    if (count < 0)
        return;
    const int old = mIndices.GetCount();
    if (!mIndices.Resize(count))
        return;
    // Growing from 3 to 5 zeroes entries 3 and 4; shrinking never enters the loop. The return
    // above keeps this from writing past an array that did not grow.
    for (int i = old; i < count; ++i)
        mIndices[i] = 0;
}

void VykShape::AddControlPointIndex(int index)
{
    if (index >= 0)
        mIndices.Add(index);
}

void VykShape::Reset()
{
    mIndices.Clear();
}
