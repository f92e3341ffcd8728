// What a layer container reads of the nodes holding it: the node class, the
// textures connected to its first node, and the nodes' materials.
#include "vyksdk/scene/geometry/VykLayerContainer.h"

#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"

bool VykLayerContainer::IsNodeClass(const VykClassId& classId)
{
    return classId.Is(VykNode::ClassId);
}

VykProperty VykLayerContainer::GetNodeRoot(int index) const
{
    VykNode* node = GetNode(index);
    return node ? node->GetRootProperty() : VykProperty();
}

int VykLayerContainer::GetMaterialCount(int, VykNode* node) const
{
    VykNode* holder = node ? node : GetNode(0);
    return holder ? holder->GetMaterialCount() : 0;
}

VykSurfaceMaterial* VykLayerContainer::GetMaterial(int i, int, VykNode* node) const
{
    VykNode* holder = node ? node : GetNode(0);
    return holder ? holder->GetMaterial(i) : nullptr;
}

int VykLayerContainer::GetMaterialIndex(const char* name, int, VykNode* node) const
{
    VykNode* holder = node ? node : GetNode(0);
    return holder ? holder->GetMaterialIndex(name) : -1;
}

int VykLayerContainer::AddMaterialToNode(VykSurfaceMaterial* material, VykNode* node)
{
    VykNode* holder = node ? node : GetNode(0);
    return holder ? holder->AddMaterial(material) : -1;
}
