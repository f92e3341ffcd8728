/*
 * Ties the direct array to the owner's node by lending it the storage kept inside the element and
 * recording there the owner and node index that the lock hooks look up. AllocateArrays has to lend
 * that storage before SetOwner can bind it. DetachFromNode unbinds the storage again while the
 * element's own owner stays set.
 */
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"

#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/kernel/VykObject.h"

#include <cstring>

VykLayerElementMaterialStorage::VykLayerElementMaterialStorage()
    : VykLayerElementArrayStorage(static_cast<int>(sizeof(VykSurfaceMaterial*)))
{
}

VykLayerElementMaterialStorage::~VykLayerElementMaterialStorage()
{
    mOwner = nullptr;
    mNodeIndex = -1;
}

VykSurfaceMaterial** VykLayerElementMaterialStorage::Elements() const
{
    return reinterpret_cast<VykSurfaceMaterial**>(GetBlockElements());
}

VykLayerElementMaterial::VykLayerElementMaterial()
    : VykLayerElementTemplate(VykGetStandardDataType(VykStandardDataType::LayerElementMaterial))
{
}

VykLayerElementMaterial* VykLayerElementMaterial::Create(VykLayerContainer* owner, const char* name)
{
    return Finish(new VykLayerElementMaterial(), owner, name);
}

void VykLayerElementMaterial::AllocateArrays()
{
    VykLayerElementTemplate::AllocateArrays();
    mDirectArray->LendStorage(&mStorage);
}

VykLayerElementMaterialStorage* VykLayerElementMaterial::Storage() const
{
    if (!mDirectArray)
        return nullptr;
    // The cast relies on AllocateArrays having lent mStorage; a SetStorage with another kind of
    // storage would break it.
    return static_cast<VykLayerElementMaterialStorage*>(mDirectArray->GetStorage());
}

void VykLayerElementMaterial::SetOwner(VykLayerContainer* owner, int nodeIndex)
{
    VykLayerElementTemplate::SetOwner(owner, nodeIndex);
    if (VykLayerElementMaterialStorage* storage = Storage()) {
        storage->mOwner = owner;
        storage->mNodeIndex = nodeIndex;
    }
}

void VykLayerElementMaterial::SetOwnerNodeIndex(int index)
{
    // Passing the element's own mOwner also rebinds a storage that DetachFromNode had unbound.
    SetOwner(mOwner, index);
}

void VykLayerElementMaterial::DetachFromNode()
{
    if (VykLayerElementMaterialStorage* storage = Storage()) {
        // Without an owner GetOwnerNode yields null, so both hooks return before touching the
        // array or a node.
        storage->mOwner = nullptr;
        storage->mNodeIndex = 0;
    }
}

int VykLayerElementMaterial::GetOwnerNodeIndex() const
{
    const VykLayerElementMaterialStorage* storage = Storage();
    return storage ? storage->mNodeIndex : -1;
}
