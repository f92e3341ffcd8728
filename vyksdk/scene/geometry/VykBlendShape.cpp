/*
 * Keeps a blend shape's channels and its geometry as object connections instead of member lists:
 * channels are sources of this object, the geometry is a destination. Adding, removing, counting
 * and fetching work directly on those links, so there is no second list to keep in step. Copy and
 * Clone both rebuild the channels one by one, and Clone also records each pair in the clone set.
 */
#include "vyksdk/scene/geometry/VykBlendShape.h"

#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/kernel/VykStringList.h"

VYK_OBJECT_IMPLEMENT(VykBlendShape)

namespace links = vyk_deformer_links;

VykBlendShape::VykBlendShape(VykManager* manager, const char* name)
    : VykDeformer(manager, name)
{
}

VykBlendShape::~VykBlendShape() = default;

VykStringList VykBlendShape::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Deformer");
    return flags;
}

VykObject& VykBlendShape::Copy(const VykObject& other)
{
    // The class check is what makes the static_cast below valid; another class leaves this object
    // unchanged.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    // Existing channels go first, so that the result holds the source's channels and not both
    // sets.
    RemoveAllBlendShapeChannels();
    VykObject::Copy(other);
    const VykBlendShape& source = static_cast<const VykBlendShape&>(other);
    for (int i = 0; i < source.GetBlendShapeChannelCount(); ++i) {
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(GetManager(), "");
        if (!channel)
            continue;
        channel->Copy(*source.GetBlendShapeChannel(i));
        AddBlendShapeChannel(channel);
    }
    return *this;
}

VykObject* VykBlendShape::Clone(int cloneType, VykObject* container, VykCloneSet* cloneSet) const
{
    // Duplicating channels is done for clone type 0; other types are left to the base class.
    if (cloneType != 0)
        return VykObject::Clone(cloneType, container, cloneSet);
    VykObject* made = GetManager() ? GetManager()->CreateObject(GetRuntimeClassId(), GetName(), container, nullptr)
                                   : nullptr;
    if (!made || !made->IsRuntime(VykBlendShape::ClassId))
        return nullptr;
    auto* clone = static_cast<VykBlendShape*>(made);
    clone->RemoveAllBlendShapeChannels();
    // The qualified call bypasses this class's Copy, which would duplicate the channels itself;
    // the loop below clones them instead, so that they receive the container and the clone set.
    clone->VykObject::Copy(*this);
    for (int i = 0; i < GetBlendShapeChannelCount(); ++i) {
        const VykBlendShapeChannel* channel = GetBlendShapeChannel(i);
        VykObject* copy = channel->Clone(0, container, cloneSet);
        if (!copy || !copy->IsRuntime(VykBlendShapeChannel::ClassId))
            continue;
        clone->AddBlendShapeChannel(static_cast<VykBlendShapeChannel*>(copy));
        if (cloneSet) {
            // Records the channel against its copy, so that later work on the clone set can find
            // the duplicate.
            VykCloneSetElement element(eVykCloneSourcesToClones, eVykCloneKeepExternalDestinations, 0);
            element.mClone = copy;
            cloneSet->Add(channel, element);
        }
    }
    return clone;
}

bool VykBlendShape::SetGeometry(VykGeometry* geometry)
{
    return links::SetOwner(this, VykGeometry::ClassId, geometry);
}

VykGeometry* VykBlendShape::GetGeometry() const
{
    return static_cast<VykGeometry*>(links::FirstDestination(this, VykGeometry::ClassId));
}

bool VykBlendShape::AddBlendShapeChannel(VykBlendShapeChannel* channel)
{
    return channel && GetRootProperty().ConnectSrcObject(channel);
}

VykBlendShapeChannel* VykBlendShape::RemoveBlendShapeChannel(VykBlendShapeChannel* channel)
{
    // The condition covers both parts: a null channel or a failed disconnection gives null.
    return channel && GetRootProperty().DisconnectSrcObject(channel) ? channel : nullptr;
}

int VykBlendShape::GetBlendShapeChannelCount() const
{
    return links::SourceCount(this, VykBlendShapeChannel::ClassId);
}

VykBlendShapeChannel* VykBlendShape::GetBlendShapeChannel(int index)
{
    return static_cast<VykBlendShapeChannel*>(links::Source(this, VykBlendShapeChannel::ClassId, index));
}

const VykBlendShapeChannel* VykBlendShape::GetBlendShapeChannel(int index) const
{
    return static_cast<const VykBlendShapeChannel*>(links::Source(this, VykBlendShapeChannel::ClassId, index));
}

void VykBlendShape::RemoveAllBlendShapeChannels()
{
    links::DisconnectSources(this, VykBlendShapeChannel::ClassId);
}
