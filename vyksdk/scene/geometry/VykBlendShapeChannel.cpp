/*
 * Holds a blend shape channel's target shapes as source connections, and their full weights in an
 * array where entry i belongs to target i. AddTargetShape and RemoveTargetShape change both sides
 * together to keep that pairing, while SetFullWeightCount resizes the weights alone. Copy and
 * Clone start from a Reset, duplicate the shapes and then take over the source's weights as a
 * whole.
 */
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"

#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykStringList.h"

VYK_OBJECT_IMPLEMENT(VykBlendShapeChannel)

namespace links = vyk_deformer_links;

VykBlendShapeChannel::VykBlendShapeChannel(VykManager* manager, const char* name)
    : VykSubDeformer(manager, name)
{
}

VykBlendShapeChannel::~VykBlendShapeChannel() = default;

void VykBlendShapeChannel::Construct(const VykObject* source)
{
    // The base runs first, and Reset then brings the channel to its empty state: zero percent, no
    // weights and no targets.
    VykSubDeformer::Construct(source);
    Reset();
}

void VykBlendShapeChannel::DefineProperties(bool forceSet)
{
    VykSubDeformer::DefineProperties(forceSet);
    bool created = false;
    const double zero = 0.0;
    DeformPercent = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Number),
                                                "DeformPercent", &zero, VykType(VykPropertyTypeCode<double>()),
                                                forceSet, &created);
    // The flag is set on a new property or a forced one, so a property that already existed keeps
    // its own setting.
    if (forceSet || created)
        DeformPercent.ModifyFlag(eVykPropertyAnimatable, true);
}

VykStringList VykBlendShapeChannel::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("SubDeformer");
    return flags;
}

void VykBlendShapeChannel::Reset()
{
    // The property handle may not refer to a defined property, in which case there is no value to
    // reset.
    if (DeformPercent.IsValid())
        DeformPercent.Set(0.0);
    mFullWeights.Clear();
    links::DisconnectSources(this, VykShape::ClassId);
}

VykObject& VykBlendShapeChannel::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    const VykBlendShapeChannel& source = static_cast<const VykBlendShapeChannel&>(other);
    // Drops the old targets and weights before the base copy, so that nothing of them mixes with
    // the source's.
    Reset();
    VykObject::Copy(other);
    DeformPercent.Set(source.DeformPercent.GetDouble());
    for (int i = 0; i < source.GetTargetShapeCount(); ++i) {
        VykShape* shape = VykShape::Create(GetManager(), "");
        if (!shape)
            continue;
        // The flag keeps the new shape from joining the source's channel.
        shape->SetObjectFlags(0x10000, true);
        shape->Copy(*source.GetTargetShape(i));
        shape->SetObjectFlags(0x10000, false);
        // Connected directly, not through AddTargetShape, so no weight is appended for each shape;
        // the assignment after the loop brings them all.
        GetRootProperty().ConnectSrcObject(shape);
    }
    mFullWeights = source.mFullWeights;
    return *this;
}

VykObject* VykBlendShapeChannel::Clone(int cloneType, VykObject* container, VykCloneSet* cloneSet) const
{
    if (cloneType != 0)
        return VykObject::Clone(cloneType, container, cloneSet);
    VykObject* made = GetManager() ? GetManager()->CreateObject(GetRuntimeClassId(), GetName(), container, nullptr)
                                   : nullptr;
    if (!made || !made->IsRuntime(VykBlendShapeChannel::ClassId))
        return nullptr;
    auto* clone = static_cast<VykBlendShapeChannel*>(made);
    clone->Reset();
    // The qualified call skips this class's Copy, which would duplicate the shapes a first time
    // before the loop clones them.
    clone->VykObject::Copy(*this);
    for (int i = 0; i < GetTargetShapeCount(); ++i) {
        const VykShape* shape = GetTargetShape(i);
        // Cloned with the caller's container and clone set, unlike in Copy, which creates plain
        // new shapes in this object's manager.
        VykObject* copy = shape->Clone(0, container, cloneSet);
        if (!copy || !copy->IsRuntime(VykShape::ClassId))
            continue;
        // A provisional weight, replaced below by the source's.
        clone->AddTargetShape(static_cast<VykShape*>(copy), 100.0);
        if (cloneSet) {
            VykCloneSetElement element(eVykCloneSourcesToClones, eVykCloneKeepExternalDestinations, 0);
            element.mClone = copy;
            cloneSet->Add(shape, element);
        }
    }
    clone->DeformPercent.Set(DeformPercent.GetDouble());
    // Replaces the placeholders exactly: source weights 50 and 100 stand as 100 and 100 after the
    // loop, and become 50 and 100 here.
    clone->mFullWeights = mFullWeights;
    return clone;
}

bool VykBlendShapeChannel::SetBlendShapeDeformer(VykBlendShape* blendShape)
{
    return links::SetOwner(this, VykBlendShape::ClassId, blendShape);
}

VykBlendShape* VykBlendShapeChannel::GetBlendShapeDeformer() const
{
    return static_cast<VykBlendShape*>(links::FirstDestination(this, VykBlendShape::ClassId));
}

bool VykBlendShapeChannel::AddTargetShape(VykShape* shape, double fullWeight)
{
    // A shape already among the targets is refused: listed twice it would
    // carry two full weights, and a removal would take only one of them.
    if (!shape || GetTargetShapeIndex(shape) >= 0)
        return false;
    if (mFullWeights.Add(fullWeight) < 0)
        return false;
    if (GetRootProperty().ConnectSrcObject(shape))
        return true;
    // The weight was appended last, so removing the final entry undoes it and leaves the other
    // pairs as they were.
    mFullWeights.RemoveAt(mFullWeights.GetCount() - 1);
    return false;
}

VykShape* VykBlendShapeChannel::RemoveTargetShape(VykShape* shape)
{
    // The position is looked up while the shape is still connected, because it also selects the
    // weight to drop.
    const int index = GetTargetShapeIndex(shape);
    if (index < 0)
        return nullptr;
    // SetFullWeightCount can leave fewer weights than targets. With three targets and two weights,
    // removing target 2 finds no weight to drop.
    if (index < mFullWeights.GetCount())
        mFullWeights.RemoveAt(index);
    return GetRootProperty().DisconnectSrcObject(shape) ? shape : nullptr;
}

int VykBlendShapeChannel::GetTargetShapeCount() const
{
    return links::SourceCount(this, VykShape::ClassId);
}

VykShape* VykBlendShapeChannel::GetTargetShape(int index)
{
    return static_cast<VykShape*>(links::Source(this, VykShape::ClassId, index));
}

const VykShape* VykBlendShapeChannel::GetTargetShape(int index) const
{
    return static_cast<const VykShape*>(links::Source(this, VykShape::ClassId, index));
}

int VykBlendShapeChannel::GetTargetShapeIndex(const VykShape* shape) const
{
    if (!shape)
        return -1;
    // Searching from the end yields the last position when a shape is connected more than once.
    for (int i = GetTargetShapeCount() - 1; i >= 0; --i) {
        if (GetTargetShape(i) == shape)
            return i;
    }
    return -1;
}

double* VykBlendShapeChannel::GetTargetShapeFullWeights() const
{
    // The const_cast lets callers write the stored weights through the returned pointer, even from
    // a const channel.
    return mFullWeights.GetCount() > 0 ? const_cast<double*>(mFullWeights.GetArray()) : nullptr;
}

bool VykBlendShapeChannel::SetFullWeightCount(int count)
{
    if (count < 0)
        return false;
    const int old = mFullWeights.GetCount();
    // A false result from Resize is accepted for a count of 0 and is a failure for any other
    // count.
    if (!mFullWeights.Resize(count))
        return count == 0;
    // Only the entries gained are cleared: growing from 2 to 4 sets entries 2 and 3, and shrinking
    // skips the loop.
    for (int i = old; i < count; ++i)
        mFullWeights[i] = 0.0;
    return true;
}
