#include "vyksdk/nodes/VykNodeAttribute.h"

#include "vyksdk/nodes/VykNode.h"

VYK_OBJECT_IMPLEMENT(VykNodeAttribute)

VykNodeAttribute::VykNodeAttribute(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykNodeAttribute::~VykNodeAttribute() = default;

void VykNodeAttribute::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    Color = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Color), "Color",
                                        VykDouble3(0.8, 0.8, 0.8), forceSet);
}

int32_t VykNodeAttribute::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Unknown);
}

int VykNodeAttribute::GetNodeCount() const
{
    const VykProperty root = GetRootProperty();
    int count = 0;
    const int destinations = root.GetDstObjectCount();
    for (int i = 0; i < destinations; ++i) {
        const VykObject* object = root.GetDstObject(i);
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
        if (index == 0)
            return static_cast<VykNode*>(object);
        --index;
    }
    return nullptr;
}
