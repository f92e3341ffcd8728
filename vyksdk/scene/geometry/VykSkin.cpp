/*
 * Keeps a skin's settings, its per-point indices and blend weights, and its links to clusters and
 * a geometry. Clusters are connected as sources of the skin and the geometry is a destination, so
 * these relations live in the object graph, not in members. Copy and Clone both give the new skin
 * clusters of its own: Copy makes them itself, while Clone suppresses that step with flag 0x10000
 * and clones them with the given container and clone set.
 */
#include "vyksdk/scene/geometry/VykSkin.h"

#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/kernel/VykStringList.h"

VYK_OBJECT_IMPLEMENT(VykSkin)

namespace links = vyk_deformer_links;

VykSkin::VykSkin(VykManager* manager, const char* name)
    : VykDeformer(manager, name)
{
}

VykSkin::~VykSkin() = default;

// The source is only passed to the base; its settings are not read here, so the skin begins with
// the defaults.
void VykSkin::Construct(const VykObject* source)
{
    VykDeformer::Construct(source);
    mSkinningType = 0;
    mDeformAccuracy = 50.0;
}

VykStringList VykSkin::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Deformer");
    return flags;
}

VykObject& VykSkin::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const VykSkin& source = static_cast<const VykSkin&>(other);
    mDeformAccuracy = source.mDeformAccuracy;
    mSkinningType = source.mSkinningType;
    mIndices = source.mIndices;
    mWeights = source.mWeights;
    // Clone sets the flag and adds the clusters itself; without this return the clone would hold
    // two copies of each.
    if (GetObjectFlags(0x10000))
        return *this;
    // The clusters this skin had are let go (never destroyed): the copy's
    // clusters are the source's, duplicated.
    links::DisconnectSources(this, VykCluster::ClassId);
    for (int i = 0; i < source.GetClusterCount(); ++i) {
        VykCluster* cluster = VykCluster::Create(GetManager(), "");
        if (!cluster)
            continue;
        cluster->Copy(*source.GetCluster(i));
        AddCluster(cluster);
    }
    return *this;
}

VykObject* VykSkin::Clone(int cloneType, VykObject* container, VykCloneSet* cloneSet) const
{
    if (cloneType != 0)
        return VykObject::Clone(cloneType, container, cloneSet);
    VykObject* made = GetManager() ? GetManager()->CreateObject(GetRuntimeClassId(), GetName(), container, nullptr)
                                   : nullptr;
    if (!made || !made->IsRuntime(VykSkin::ClassId))
        return nullptr;
    auto* clone = static_cast<VykSkin*>(made);
    clone->SetObjectFlags(0x10000, true);
    clone->Copy(*this);
    clone->SetObjectFlags(0x10000, false);
    // A cluster whose clone fails or is not a VykCluster is left out, and the loop goes on with
    // the next.
    for (int i = 0; i < GetClusterCount(); ++i) {
        const VykCluster* cluster = GetCluster(i);
        VykObject* copy = cluster->Clone(0, container, cloneSet);
        if (!copy)
            continue;
        if (!copy->IsRuntime(VykCluster::ClassId))
            continue;
        clone->AddCluster(static_cast<VykCluster*>(copy));
        if (cloneSet) {
            VykCloneSetElement element(eVykCloneSourcesToClones, eVykCloneKeepExternalDestinations, 0);
            element.mClone = copy;
            cloneSet->Add(cluster, element);
        }
    }
    return clone;
}

void VykSkin::Compact()
{
    mIndices.Resize(mIndices.GetCount());
    mWeights.Resize(mWeights.GetCount());
}

bool VykSkin::SetGeometry(VykGeometry* geometry)
{
    return links::SetOwner(this, VykGeometry::ClassId, geometry);
}

VykGeometry* VykSkin::GetGeometry() const
{
    return static_cast<VykGeometry*>(links::FirstDestination(this, VykGeometry::ClassId));
}

bool VykSkin::AddCluster(VykCluster* cluster)
{
    return cluster && GetRootProperty().ConnectSrcObject(cluster);
}

// Only the link is cut; the cluster itself is not destroyed here, and the caller gets it back to
// reuse or destroy.
VykCluster* VykSkin::RemoveCluster(VykCluster* cluster)
{
    return cluster && GetRootProperty().DisconnectSrcObject(cluster) ? cluster : nullptr;
}

int VykSkin::GetClusterCount() const
{
    return links::SourceCount(this, VykCluster::ClassId);
}

VykCluster* VykSkin::GetCluster(int index)
{
    return static_cast<VykCluster*>(links::Source(this, VykCluster::ClassId, index));
}

const VykCluster* VykSkin::GetCluster(int index) const
{
    return static_cast<const VykCluster*>(links::Source(this, VykCluster::ClassId, index));
}

// Entry i of mWeights belongs to entry i of mIndices, so the two are extended together. Weights of
// -0.2 and 1.7 are stored as 0.0 and 1.0. A point index already present is not looked for, so
// adding it again makes a second entry.
void VykSkin::AddControlPointIndex(int index, double weight)
{
    if (index < 0)
        return;
    mIndices.Add(index);
    mWeights.Add(weight <= 0.0 ? 0.0 : (weight >= 1.0 ? 1.0 : weight));
}

int* VykSkin::GetControlPointIndices() const
{
    return mIndices.GetCount() > 0 ? const_cast<int*>(mIndices.GetArray()) : nullptr;
}

double* VykSkin::GetControlPointBlendWeights() const
{
    return mWeights.GetCount() > 0 ? const_cast<double*>(mWeights.GetArray()) : nullptr;
}

bool VykSkin::SetControlPointIndicesCount(int count)
{
    if (count < 0)
        return false;
    const int old = mIndices.GetCount();
    mIndices.Resize(count);
    const bool result = mWeights.Resize(count);
    // Growing from 2 to 4 zeroes entries 2 and 3 in both arrays. Each loop runs to its array's
    // real count, not to the one asked for, so it stays within what was allocated.
    for (int i = old; i < mIndices.GetCount(); ++i)
        mIndices[i] = 0;
    for (int i = old; i < mWeights.GetCount(); ++i)
        mWeights[i] = 0.0;
    return result;
}
