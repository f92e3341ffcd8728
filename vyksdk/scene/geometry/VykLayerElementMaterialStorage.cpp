// The material array of a layer element as a live view of its node's
// materials: filled from the node, written back to it.
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"

#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"

VykNode* VykLayerElementMaterialStorage::GetOwnerNode() const
{
    return mOwner ? mOwner->GetNode(mNodeIndex) : nullptr;
}

void VykLayerElementMaterialStorage::Fill()
{
    if (VykIsFastDestroy() || (mOwner && mOwner->AreElementsQuiet()) || GetBlockCount() > 0)
        return;
    VykNode* node = GetOwnerNode();
    if (!node)
        return;
    const int count = node->GetMaterialCount();
    if (count <= 0)
        return;
    // The hook runs inside the array's lock protocol, so it sizes the block
    // through the storage rather than through the array's locking operations.
    ResizeBlock(count);
    VykSurfaceMaterial** elements = Elements();
    for (int i = 0; i < count; ++i)
        elements[i] = node->GetMaterial(i);
}

void VykLayerElementMaterialStorage::WriteBack()
{
    if (VykIsFastDestroy() || (mOwner && mOwner->AreElementsQuiet()))
        return;
    VykNode* node = GetOwnerNode();
    if (!node)
        return;
    VykArray<VykSurfaceMaterial*> former;
    const int formerCount = node->GetMaterialCount();
    for (int i = 0; i < formerCount; ++i)
        former.Add(node->GetMaterial(i));
    node->RemoveAllMaterials();
    const int count = GetBlockCount();
    VykSurfaceMaterial* const* elements = Elements();
    for (int i = 0; i < count; ++i)
        node->AddMaterial(elements[i]);
    // AddMaterial keeps a material connected once, so the former ones that
    // the array did not name follow in their former order.
    for (VykSurfaceMaterial* material : former)
        node->AddMaterial(material);
}
