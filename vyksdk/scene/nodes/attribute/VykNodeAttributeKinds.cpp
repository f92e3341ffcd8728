// What a node attribute knows of the node classes: the kinds of the
// attribute classes listed by class, and the nodes holding the attribute.
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"

#include "vyksdk/scene/nodes/VykCachedEffect.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykLODGroup.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/kernel/VykRootObjects.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"

namespace vyk_node_attribute_detail {

// Kinds of the attribute classes that do not report their own kind. The
// nearest listed class of an object's chain decides, so a stereo camera is
// not taken for the camera it derives from.
struct ListedKind {
    const VykClassId* classId;
    VykAttributeType type;
};

const ListedKind kListedKinds[] = {
    {&VykMarker::ClassId, VykAttributeType::Marker},
    {&VykSkeleton::ClassId, VykAttributeType::Skeleton},
    {&VykCameraStereo::ClassId, VykAttributeType::CameraStereo},
    {&VykLight::ClassId, VykAttributeType::Light},
    {&VykOpticalReference::ClassId, VykAttributeType::OpticalReference},
    {&VykLODGroup::ClassId, VykAttributeType::LODGroup},
    {&VykCachedEffect::ClassId, VykAttributeType::CachedEffect},
};

} // namespace vyk_node_attribute_detail

int32_t VykNodeAttribute::GetListedAttributeType() const
{
    for (VykClassId id = GetClassId(); id.IsValid(); id = id.GetParent()) {
        for (const auto& kind : vyk_node_attribute_detail::kListedKinds) {
            if (*kind.classId == id)
                return static_cast<int32_t>(kind.type);
        }
    }
    return -1;
}

int VykNodeAttribute::GetNodeCount() const
{
    return VykRootObjectCount(this, VykRootSide::Destinations, VykNode::ClassId);
}

VykNode* VykNodeAttribute::GetNode(int index) const
{
    return static_cast<VykNode*>(VykRootObjectAt(this, VykRootSide::Destinations, VykNode::ClassId, index));
}
