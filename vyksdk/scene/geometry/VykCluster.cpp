/*
 * Holds a cluster's state in two forms: plain members for the weights, matrices, mode and user
 * data, and object connections for the link and associate model, whose names are also kept as
 * strings. Reset brings both forms back to their defaults; Construct uses it for the starting
 * state and Copy uses it to clear the target before filling it. Control point indices and weights
 * are parallel arrays, so they must change together.
 */
#include "vyksdk/scene/geometry/VykCluster.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykStringList.h"

VYK_OBJECT_IMPLEMENT(VykCluster)

namespace links = vyk_deformer_links;

namespace {

// What a getter returns can therefore differ from what its setter was given. The stored matrix is
// left alone, and Copy takes the stored members directly, so a copy loses nothing to this rebuild.
VykAffineMatrix RebuildTRS(const VykAffineMatrix& stored)
{
    VykAffineMatrix result;
    result.SetTRS(stored.GetT(), stored.GetR(), stored.GetS());
    return result;
}

} // namespace

VykCluster::VykCluster(VykManager* manager, const char* name)
    : VykSubDeformer(manager, name)
{
}

VykCluster::~VykCluster() = default;

void VykCluster::Construct(const VykObject* source)
{
    VykSubDeformer::Construct(source);
    Reset();
}

void VykCluster::DefineProperties(bool forceSet)
{
    VykSubDeformer::DefineProperties(forceSet);
    bool created = false;
    SrcModelReference = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Object),
                                                    "SrcModelReference", nullptr, VykType(0), forceSet, &created);
    // A property that already existed keeps its connected model unless forceSet asks for a fresh
    // start.
    if (forceSet || created) {
        SrcModelReference.NotifySetRequest();
        SrcModelReference.DisconnectAllSrcObject();
    }
    SrcModelReference.ModifyFlag(eVykPropertyDefined, true);
}

VykStringList VykCluster::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("SubDeformer");
    return flags;
}

void VykCluster::Reset()
{
    mUserDataId = "";
    mUserData = "";
    // The same value as eAdditive and as the member's initializer in the class.
    mLinkMode = 1;
    mTransform = VykAffineMatrix();
    mTransformLink = VykAffineMatrix();
    mTransformAssociate = VykAffineMatrix();
    mTransformParent = VykAffineMatrix();
    mIsTransformParentSet = false;
    mIndices.Clear();
    mWeights.Clear();
    mLinkName = "";
    mAssociateModelName = "";
    // Clearing the name strings above does not touch the connections, so both links are cut
    // separately.
    DisconnectLink();
    // The property may not be defined yet when Reset runs, hence the check.
    if (SrcModelReference.IsValid()) {
        SrcModelReference.NotifySetRequest();
        SrcModelReference.DisconnectAllSrcObject();
    }
}

VykObject& VykCluster::Copy(const VykObject& other)
{
    // Self-copy has to stop before Reset, which would wipe the source as well.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    // Needed before SetLink, which ignores null and does not disconnect an earlier node: without
    // it, copying a source that has no link would leave the old one in place.
    Reset();
    VykObject::Copy(other);
    const VykCluster& source = static_cast<const VykCluster&>(other);
    SetLink(const_cast<VykNode*>(source.GetLink()));
    SetAssociateModel(source.GetAssociateModel());
    mUserDataId = source.mUserDataId;
    mUserData = source.mUserData;
    mLinkMode = source.mLinkMode;
    mTransform = source.mTransform;
    mTransformLink = source.mTransformLink;
    mTransformAssociate = source.mTransformAssociate;
    mTransformParent = source.mTransformParent;
    // Copied as a flag, since going through SetTransformParentMatrix would mark the matrix as set
    // even when the source never had one.
    mIsTransformParentSet = source.mIsTransformParentSet;
    mIndices = source.mIndices;
    mWeights = source.mWeights;
    return *this;
}

void VykCluster::AddControlPointIndex(int index, double weight)
{
    if (index < 0)
        return;
    // Entry i of both arrays describes one binding. Repeated indices are not merged; each call
    // adds another entry.
    mIndices.Add(index);
    mWeights.Add(weight);
}

int* VykCluster::GetControlPointIndices() const
{
    return mIndices.GetCount() > 0 ? const_cast<int*>(mIndices.GetArray()) : nullptr;
}

double* VykCluster::GetControlPointWeights() const
{
    return mWeights.GetCount() > 0 ? const_cast<double*>(mWeights.GetArray()) : nullptr;
}

void VykCluster::SetControlPointIWCount(int count)
{
    if (count < 0)
        return;
    // Taken before resizing so that only new entries are cleared: going from 2 to 5 zeroes entries
    // 2, 3 and 4, while going from 5 to 2 runs neither loop.
    const int old = mIndices.GetCount();
    mIndices.Resize(count);
    mWeights.Resize(count);
    for (int i = old; i < mIndices.GetCount(); ++i)
        mIndices[i] = 0;
    for (int i = old; i < mWeights.GetCount(); ++i)
        mWeights[i] = 0.0;
}

VykAffineMatrix VykCluster::GetTransformMatrix() const { return RebuildTRS(mTransform); }
VykAffineMatrix VykCluster::GetTransformLinkMatrix() const { return RebuildTRS(mTransformLink); }
VykAffineMatrix VykCluster::GetTransformAssociateModelMatrix() const { return RebuildTRS(mTransformAssociate); }
VykAffineMatrix VykCluster::GetTransformParentMatrix() const { return RebuildTRS(mTransformParent); }

void VykCluster::SetTransformParentMatrix(const VykAffineMatrix& matrix)
{
    mTransformParent = matrix;
    // Set whatever the matrix holds, so an identity passed in explicitly still counts as set.
    mIsTransformParentSet = true;
}

void VykCluster::SetUserData(const char* id, const char* data)
{
    mUserDataId = id ? id : "";
    mUserData = data ? data : "";
}

const char* VykCluster::GetUserDataFor(const char* id) const
{
    if (id && VykCompareNoCase(id, mUserDataId.Buffer()) == 0)
        return mUserData.Buffer();
    return "";
}
