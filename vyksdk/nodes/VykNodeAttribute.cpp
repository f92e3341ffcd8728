/*
 * Gives node attributes their colour property, their kind and access to the nodes that use them.
 * The kind is found by walking the object's class chain against a static table. Nodes are not
 * cached: both node queries scan the destination objects of the root property, so they follow the
 * connections as they stand at the call.
 */
#include "vyksdk/nodes/attribute/VykNodeAttribute.h"

#include "vyksdk/nodes/VykCachedEffect.h"
#include "vyksdk/nodes/VykCameraStereo.h"
#include "vyksdk/nodes/VykLODGroup.h"
#include "vyksdk/nodes/VykLight.h"
#include "vyksdk/nodes/VykMarker.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/nodes/VykOpticalReference.h"
#include "vyksdk/nodes/VykSkeleton.h"
#include "vyksdk/objectmodel/kernel/VykDefineTableLookup.h"

VYK_OBJECT_IMPLEMENT(VykNodeAttribute)

namespace vyk_node_attribute_detail {

// Kinds of the attribute classes that do not report their own kind. The
// nearest listed class of an object's chain decides, so a stereo camera is
// not taken for the camera it derives from.
struct ListedKind {
    // Held by address, so a lookup reads the id as it is at that moment, not as it was when the
    // table was initialised.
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

VykNodeAttribute::VykNodeAttribute(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykNodeAttribute::~VykNodeAttribute()
{
    // The member is cleared before the call, so the handler cannot be started a second time
    // through it. The derived parts of the object are already destroyed here; the handler may rely
    // on the base part only.
    if (ReleaseHandler handler = mReleaseHandler) {
        mReleaseHandler = nullptr;
        handler(mReleaseHolder, this);
    }
}

void VykNodeAttribute::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    // Static because the lookup identifies a table by its address, which must stay the same from
    // call to call.
    static constexpr const char* kName = "Color";
    VykDefineTableLookup lookup(this, &kName, 1);
    const VykDouble3 color(0.8, 0.8, 0.8);
    Color = lookup.DefineOnObject(0, VykStandardDataType::Color, kName, &color, eVykDouble3, forceSet);
}

int32_t VykNodeAttribute::GetListedAttributeType() const
{
    // The class chain is the outer loop, so the order of the table rows does not affect the
    // result.
    for (VykClassId id = GetClassId(); id.IsValid(); id = id.GetParent()) {
        for (const auto& kind : vyk_node_attribute_detail::kListedKinds) {
            if (*kind.classId == id)
                return static_cast<int32_t>(kind.type);
        }
    }
    return -1;
}

int32_t VykNodeAttribute::GetAttributeType() const
{
    const int32_t listed = GetListedAttributeType();
    return listed >= 0 ? listed : static_cast<int32_t>(VykAttributeType::Unknown);
}

int VykNodeAttribute::GetNodeCount() const
{
    const VykProperty root = GetRootProperty();
    int count = 0;
    const int destinations = root.GetDstObjectCount();
    for (int i = 0; i < destinations; ++i) {
        const VykObject* object = root.GetDstObject(i);
        // GetNode applies the same filter; both must agree for 0 to GetNodeCount() - 1 to be the
        // valid indices.
        if (object && object->IsRuntime(VykNode::ClassId))
            ++count;
    }
    return count;
}

VykNode* VykNodeAttribute::GetNode(int index) const
{
    if (index < 0)
        return nullptr;
    const VykProperty root = GetRootProperty();
    const int destinations = root.GetDstObjectCount();
    for (int i = 0; i < destinations; ++i) {
        VykObject* object = root.GetDstObject(i);
        if (!object || !object->IsRuntime(VykNode::ClassId))
            continue;
        // The index counts down over nodes only. With destinations light, node A, node B and index
        // 1, the light is skipped, A lowers the index to 0 and B is returned.
        if (index == 0)
            return static_cast<VykNode*>(object);
        --index;
    }
    return nullptr;
}
