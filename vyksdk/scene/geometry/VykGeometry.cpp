/*
 * Manages what shapes a geometry beyond its raw points: connected deformers, an optional pivot
 * matrix and the targets of blend shapes. Deformers are not kept in a member list; lookups ask the
 * root property for sources of the right class, so an index holds only until a connection changes.
 * The blend-shape calls go from blend shape b through channel c to target k, and ChannelAt turns a
 * bad b or c into null for them. Copy and Clone share the work of duplication, with an object flag
 * deciding which of them clones the deformers.
 */
#include "vyksdk/scene/geometry/VykGeometry.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"

VYK_OBJECT_IMPLEMENT(VykGeometry)

namespace links = vyk_deformer_links;

VykGeometry::VykGeometry(VykManager* manager, const char* name)
    : VykGeometryBase(manager, name)
{
}

VykGeometry::~VykGeometry()
{
    ClearNumberedShapeNames();
    delete mPivot;
}

void VykGeometry::Construct(const VykObject* source)
{
    VykGeometryBase::Construct(source);
    // A geometry starts without a pivot; a matrix that is already there is freed first.
    delete mPivot;
    mPivot = nullptr;
}

void VykGeometry::Destruct(bool recursive)
{
    // Nulling the pointer keeps the destructor's own delete from freeing the matrix twice.
    delete mPivot;
    mPivot = nullptr;
    VykGeometryBase::Destruct(recursive);
}

// ---- Deformers ---------------------------------------------------------------

int VykGeometry::AddDeformer(VykDeformer* deformer)
{
    if (!deformer)
        return -1;
    // Taken before connecting, because the old count is the new deformer's index: with three
    // present, the new one is number 3.
    const int index = GetDeformerCount();
    return GetRootProperty().ConnectSrcObject(deformer) ? index : -1;
}

int VykGeometry::GetDeformerCount() const
{
    return links::SourceCount(this, VykDeformer::ClassId);
}

int VykGeometry::GetDeformerCount(int type) const
{
    const int all = GetDeformerCount();
    if (type == 0)
        return all;
    int count = 0;
    for (int i = 0; i < all; ++i) {
        if (GetDeformer(i)->GetDeformerType() == type)
            ++count;
    }
    return count;
}

VykDeformer* VykGeometry::GetDeformer(int index, VykStatus* status) const
{
    if (status)
        status->Clear();
    // The range is tested here, although Source also gives null for a bad index, so that the
    // status can carry the code.
    if (index < 0 || index >= GetDeformerCount()) {
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return nullptr;
    }
    // The class filter makes the cast valid: only VykDeformer sources are numbered.
    return static_cast<VykDeformer*>(links::Source(this, VykDeformer::ClassId, index));
}

VykDeformer* VykGeometry::GetDeformer(int index, int type, VykStatus* status) const
{
    if (type == 0)
        return GetDeformer(index, status);
    const int all = GetDeformerCount();
    // rank counts the matches seen so far. With types 1, 2, 1 and a request for index 1 of type 1,
    // the first deformer has rank 0, the second is passed over and the third is returned. A
    // negative index skips the loop and ends in the error below.
    int rank = 0;
    for (int i = 0; i < all && index >= 0; ++i) {
        VykDeformer* deformer = GetDeformer(i);
        if (deformer->GetDeformerType() != type)
            continue;
        if (rank++ == index) {
            if (status)
                status->Clear();
            return deformer;
        }
    }
    if (status)
        status->SetCodeMessage(VykStatus::UnknownError, "Cannot retrieve deformer");
    return nullptr;
}

VykDeformer* VykGeometry::RemoveDeformer(int index, VykStatus* status)
{
    // A bad index leaves the connections alone, and GetDeformer has then already filled the
    // status.
    VykDeformer* deformer = GetDeformer(index, status);
    if (deformer)
        GetRootProperty().DisconnectSrcObject(deformer);
    return deformer;
}

void VykGeometry::CopyDeformers(const VykGeometry* other)
{
    // Index 0 is taken each time because disconnecting moves the next deformer to the front. The
    // disconnection is also what ends the loop.
    while (VykDeformer* deformer = GetDeformer(0)) {
        GetRootProperty().DisconnectSrcObject(deformer);
        deformer->Destroy(false);
    }
    if (!other)
        return;
    for (int i = 0; i < other->GetDeformerCount(); ++i) {
        // These clones get no container and no clone set, unlike those made in Clone. A result
        // that is null or not a deformer is passed over, so the copy can end up with fewer
        // deformers.
        VykObject* clone = other->GetDeformer(i)->Clone(0, nullptr, nullptr);
        if (clone && clone->IsRuntime(VykDeformer::ClassId))
            AddDeformer(static_cast<VykDeformer*>(clone));
    }
}

// ---- Copies ------------------------------------------------------------------

VykObject& VykGeometry::Copy(const VykObject& other)
{
    // The self test matters: CopyDeformers destroys this geometry's deformers before it reads the
    // source's.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykGeometryBase::Copy(other);
    const VykGeometry& source = static_cast<const VykGeometry&>(other);
    CopyPivot(&source);
    if (!GetObjectFlags(0x10000))
        CopyDeformers(&source);
    return *this;
}

VykObject* VykGeometry::Clone(int cloneType, VykObject* container, VykCloneSet* cloneSet) const
{
    // Only type 0 duplicates pivot and deformers here; other types are left to the base object.
    if (cloneType != 0)
        return VykObject::Clone(cloneType, container, cloneSet);
    VykObject* made =
        GetManager() ? GetManager()->CreateObject(GetClassId(), GetName(), container, nullptr) : nullptr;
    if (!made || !made->IsRuntime(VykGeometry::ClassId))
        return nullptr;
    auto* clone = static_cast<VykGeometry*>(made);
    // The flag is held just for the duration of Copy. Without it Copy would clone the deformers
    // too, and the loop below would add a second set.
    clone->SetObjectFlags(0x10000, true);
    clone->Copy(*this);
    clone->SetObjectFlags(0x10000, false);
    for (int i = 0; i < GetDeformerCount(); ++i) {
        const VykDeformer* deformer = GetDeformer(i);
        VykObject* copy = deformer->Clone(0, container, cloneSet);
        if (!copy || !copy->IsRuntime(VykDeformer::ClassId))
            continue;
        clone->AddDeformer(static_cast<VykDeformer*>(copy));
        // The pair is recorded under the original deformer, so the set can tell which copy stands
        // for it.
        if (cloneSet) {
            VykCloneSetElement element(eVykCloneSourcesToClones, eVykCloneKeepExternalDestinations, 0);
            element.mClone = copy;
            cloneSet->Add(deformer, element);
        }
    }
    return clone;
}

// ---- Weighted maps -----------------------------------------------------------

VykGeometryWeightedMap* VykGeometry::GetSourceGeometryWeightedMap() const
{
    return static_cast<VykGeometryWeightedMap*>(links::Source(this, VykGeometryWeightedMap::ClassId, 0));
}

int VykGeometry::GetDestinationGeometryWeightedMapCount() const
{
    return GetRootProperty().GetDstObjectCountByCriteria(VykCriteria::ObjectType(VykGeometryWeightedMap::ClassId));
}

VykGeometryWeightedMap* VykGeometry::GetDestinationGeometryWeightedMap(int index) const
{
    if (index < 0)
        return nullptr;
    return static_cast<VykGeometryWeightedMap*>(GetRootProperty().GetDstObjectByCriteria(
        VykCriteria::ObjectType(VykGeometryWeightedMap::ClassId), index));
}

// ---- Pivot -------------------------------------------------------------------

VykAffineMatrix& VykGeometry::GetPivot(VykAffineMatrix& out) const
{
    out = mPivot ? *mPivot : VykAffineMatrix();
    return out;
}

void VykGeometry::SetPivot(const VykAffineMatrix& pivot)
{
    // The matrix is allocated on first use and overwritten in place later, so HasPivot stays true
    // even after an identity is set.
    if (!mPivot)
        mPivot = new VykAffineMatrix();
    *mPivot = pivot;
}

void VykGeometry::CopyPivot(const VykGeometry* other)
{
    // A null other counts as identity: a pivot stored here is then reset to identity but not
    // removed.
    VykAffineMatrix theirs;
    if (other)
        other->GetPivot(theirs);
    if (mPivot)
        *mPivot = theirs;
    else if (theirs != VykAffineMatrix())
        SetPivot(theirs);
}

void VykGeometry::ApplyPivot()
{
    if (!mPivot)
        return;
    // Works from a local copy. The stored pivot is kept, so a second call would transform the
    // points once more.
    const VykAffineMatrix pivot = *mPivot;
    const int count = mControlPoints.GetCount();
    VykVector4* points = mControlPoints.GetArray();
    for (int i = 0; i < count; ++i)
        points[i] = pivot.MultT(points[i]);

    // Target shapes hold their own points, so they get the same full transform; otherwise base and
    // targets would lie in different spaces.
    for (int d = 0; d < GetDeformerCount(2); ++d) {
        auto* blendShape = static_cast<VykBlendShape*>(GetDeformer(d, 2));
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int k = 0; k < channel->GetTargetShapeCount(); ++k) {
                VykShape* shape = channel->GetTargetShape(k);
                if (shape->GetControlPointsCount() != count)
                    continue;
                VykVector4* shapePoints = shape->GetControlPoints();
                for (int i = 0; i < count; ++i)
                    shapePoints[i] = pivot.MultT(shapePoints[i]);
            }
        }
    }

    VykLayer* layer = GetLayer(0);
    VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (!normals)
        return;
    // Normals are directions, so the pivot's translation must not reach them. A matrix built from
    // the rotation alone leaves out its scaling as well.
    VykAffineMatrix rotation;
    rotation.SetR(pivot.GetR());
    VykLayerElementArrayTemplate<VykVector4>& array = normals->GetDirectArray();
    // The count is read before the lock: a locked array reports none.
    const int normalCount = array.GetCount();
    // Without a lock the method ends here, with points and shapes already changed. After a
    // successful lock, Release has to follow.
    VykVector4* values = array.GetLocked(eVykArrayAccessReadWrite);
    if (!values)
        return;
    for (int i = 0; i < normalCount; ++i)
        values[i] = rotation.MultT(values[i]);
    array.Release(&values);
}

// ---- Blend shapes ------------------------------------------------------------

VykBlendShapeChannel* VykGeometry::ChannelAt(int b, int c) const
{
    if (b < 0 || c < 0)
        return nullptr;
    // The filter on type code 2 allows the cast, and it means b counts blend shapes only: with a
    // skin first and a blend shape second, b = 0 is the blend shape.
    auto* blendShape = static_cast<VykBlendShape*>(GetDeformer(b, 2));
    return blendShape ? blendShape->GetBlendShapeChannel(c) : nullptr;
}

bool VykGeometry::AddShape(int b, int c, VykShape* shape, double fullWeight, VykStatus* status)
{
    if (!shape) {
        if (status)
            status->SetCode(VykStatus::InvalidParameter);
        return false;
    }
    VykBlendShapeChannel* channel = ChannelAt(b, c);
    if (!channel) {
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return false;
    }
    // Cleared once shape and channel are accepted; a refusal by the channel itself shows only in
    // the return value.
    if (status)
        status->Clear();
    return channel->AddTargetShape(shape, fullWeight);
}

void VykGeometry::ClearShape()
{
    // Gathered first and disconnected afterwards: disconnecting inside the first loop would
    // renumber the deformers and skip the one after each match.
    VykArray<VykDeformer*> blendShapes;
    for (int i = 0; i < GetDeformerCount(); ++i) {
        if (VykDeformer* deformer = GetDeformer(i); deformer->GetDeformerType() == 2)
            blendShapes.Add(deformer);
    }
    for (VykDeformer* deformer : blendShapes)
        GetRootProperty().DisconnectSrcObject(deformer);
}

int VykGeometry::GetShapeCount() const
{
    int total = 0;
    for (int b = 0; b < GetDeformerCount(2); ++b) {
        auto* blendShape = static_cast<VykBlendShape*>(GetDeformer(b, 2));
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c)
            total += blendShape->GetBlendShapeChannel(c)->GetTargetShapeCount();
    }
    return total;
}

int VykGeometry::GetShapeCount(int b, int c, VykStatus* status) const
{
    // The -1 keeps a bad index apart from an existing channel without targets, which gives 0.
    const VykBlendShapeChannel* channel = ChannelAt(b, c);
    if (!channel) {
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return -1;
    }
    if (status)
        status->Clear();
    return channel->GetTargetShapeCount();
}

VykShape* VykGeometry::GetShape(int b, int c, int k, VykStatus* status)
{
    VykBlendShapeChannel* channel = ChannelAt(b, c);
    // A missing channel and a missing target end in the same null and the same code.
    VykShape* shape = channel ? channel->GetTargetShape(k) : nullptr;
    if (status) {
        if (shape)
            status->Clear();
        else
            status->SetCode(VykStatus::IndexOutOfRange);
    }
    return shape;
}

const VykShape* VykGeometry::GetShape(int b, int c, int k, VykStatus* status) const
{
    // Casting away const lets both versions share one lookup, which changes nothing in the
    // geometry.
    return const_cast<VykGeometry*>(this)->GetShape(b, c, k, status);
}

VykShape* VykGeometry::GetShapeOverall(int i) const
{
    if (i < 0)
        return nullptr;
    for (int b = 0; b < GetDeformerCount(2); ++b) {
        auto* blendShape = static_cast<VykBlendShape*>(GetDeformer(b, 2));
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            // i is reduced by each channel's targets until it falls inside one. With channels of 2
            // and 3 targets, i = 3 passes the first, becomes 1 and picks the second channel's
            // target 1.
            const int count = channel->GetTargetShapeCount();
            if (i < count)
                return channel->GetTargetShape(i);
            i -= count;
        }
    }
    return nullptr;
}

VykAnimCurve* VykGeometry::GetShapeChannel(int b, int c, VykAnimLayer* layer, bool create, VykStatus* status)
{
    // The layer is tested before the indices, so a null layer gives UnknownError even when b or c
    // is also out of range.
    if (!layer) {
        if (status)
            status->SetCode(VykStatus::UnknownError);
        return nullptr;
    }
    VykBlendShapeChannel* channel = ChannelAt(b, c);
    if (!channel) {
        if (status)
            status->SetCode(VykStatus::IndexOutOfRange);
        return nullptr;
    }
    if (status)
        status->Clear();
    return channel->DeformPercent.GetCurve(layer, channel->DeformPercent.GetName(), nullptr, create);
}

void VykGeometry::SetShapeDeformPercent(int b, int c, double percent)
{
    // A bad index becomes a null channel, which the channel version ignores.
    SetChannelDeformPercent(ChannelAt(b, c), percent);
}

double VykGeometry::GetShapeDeformPercent(int b, int c) const
{
    return GetChannelDeformPercent(ChannelAt(b, c));
}

void VykGeometry::SetChannelDeformPercent(VykBlendShapeChannel* channel, double percent)
{
    if (channel)
        channel->DeformPercent.Set(percent);
}

double VykGeometry::GetChannelDeformPercent(const VykBlendShapeChannel* channel) const
{
    return channel ? channel->DeformPercent.GetDouble() : 0.0;
}
