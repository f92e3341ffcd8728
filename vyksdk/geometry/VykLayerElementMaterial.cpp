/*
 * Keeps the direct array of a material layer element in step with the materials of its owner node.
 * The storage behind the array loads the node's materials in Fill and puts the array's order back
 * on the node in WriteBack. Both find the node through mOwner and mNodeIndex, which SetOwner
 * copies into the storage, so AllocateArrays has to install the storage before SetOwner runs.
 */
#include "vyksdk/geometry/VykLayerElementMaterial.h"

#include "vyksdk/geometry/VykLayerContainer.h"
#include "vyksdk/materials/VykSurfaceMaterial.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykObject.h"

#include <cstring>

namespace vyk_layer_element_material_detail {

// The block layout of an element array: count and capacity (in units of four
// elements), then the elements.
struct MaterialBlockHeader
{
    int32_t count;
    int32_t capacity;
};

int32_t BlockCount(const void* block)
{
    return block ? static_cast<const MaterialBlockHeader*>(block)->count : 0;
}

// Does no null check: Fill passes a block it has just built, and WriteBack calls it only when the
// count is above 0, which implies a block.
VykSurfaceMaterial** BlockElements(void* block)
{
    return reinterpret_cast<VykSurfaceMaterial**>(static_cast<char*>(block) + sizeof(MaterialBlockHeader));
}

} // namespace vyk_layer_element_material_detail

VykLayerElementMaterialStorage::VykLayerElementMaterialStorage()
    : VykLayerElementArrayStorage(static_cast<int>(sizeof(VykSurfaceMaterial*)))
{
}

VykLayerElementMaterialStorage::~VykLayerElementMaterialStorage()
{
    mOwner = nullptr;
    mNodeIndex = -1;
}

// Looked up anew on each call rather than cached; null without an owner.
VykNode* VykLayerElementMaterialStorage::GetOwnerNode() const
{
    return mOwner ? mOwner->GetNode(mNodeIndex) : nullptr;
}

// Fills only an empty array; values already there are kept.
void VykLayerElementMaterialStorage::Fill()
{
    namespace detail = vyk_layer_element_material_detail;
    if (VykIsFastDestroy() || detail::BlockCount(mBlock) > 0)
        return;
    VykNode* node = GetOwnerNode();
    if (!node)
        return;
    const int count = node->GetMaterialCount();
    if (count <= 0)
        return;
    // The hook runs inside the array's lock protocol, so the block is built
    // here directly rather than through the array's own operations.
    const int32_t units = (count + 3) / 4;
    // The capacity is rounded up to whole units: 5 materials give (5 + 3) / 4 = 2 units, room for
    // 8 pointers behind the header.
    void* block = VykCalloc(1, sizeof(detail::MaterialBlockHeader) + static_cast<size_t>(units) * 4 * sizeof(void*));
    auto* header = static_cast<detail::MaterialBlockHeader*>(block);
    header->count = count;
    header->capacity = units;
    VykSurfaceMaterial** elements = detail::BlockElements(block);
    for (int i = 0; i < count; ++i)
        elements[i] = node->GetMaterial(i);
    // The former block can exist with a count of 0, so it still has to be freed.
    VykFree(mBlock);
    mBlock = block;
}

// Array entries go first, leftovers after: a node with A, B, C and an array of C, A ends with C,
// A, B.
void VykLayerElementMaterialStorage::WriteBack()
{
    namespace detail = vyk_layer_element_material_detail;
    if (VykIsFastDestroy())
        return;
    VykNode* node = GetOwnerNode();
    if (!node)
        return;
    // The snapshot must be taken before RemoveAllMaterials, or materials absent from the array
    // would be lost.
    VykArray<VykSurfaceMaterial*> former;
    const int formerCount = node->GetMaterialCount();
    for (int i = 0; i < formerCount; ++i)
        former.Add(node->GetMaterial(i));
    node->RemoveAllMaterials();
    const int count = detail::BlockCount(mBlock);
    for (int i = 0; i < count; ++i)
        node->AddMaterial(detail::BlockElements(mBlock)[i]);
    // AddMaterial keeps a material connected once, so the former ones that
    // the array did not name follow in their former order.
    for (VykSurfaceMaterial* material : former)
        node->AddMaterial(material);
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
    // The base call comes first because mDirectArray is dereferenced right after it.
    VykLayerElementTemplate::AllocateArrays();
    mDirectArray->SetStorage(new VykLayerElementMaterialStorage());
}

VykLayerElementMaterialStorage* VykLayerElementMaterial::Storage() const
{
    if (!mDirectArray)
        return nullptr;
    // The cast relies on AllocateArrays having installed this storage type.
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
    // Goes through SetOwner so that the element and its storage get the same index.
    SetOwner(mOwner, index);
}

int VykLayerElementMaterial::GetOwnerNodeIndex() const
{
    const VykLayerElementMaterialStorage* storage = Storage();
    return storage ? storage->mNodeIndex : -1;
}
