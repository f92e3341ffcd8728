// The VYK 6 "Takes" section read into animation stacks: the pre-7 take form
// with layer names and KF layers, objects found by their names in the file.
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"

#include "vyksdk/formats/vyk/common/VykPre7Takes.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstring>

bool VykNativeReader6::ReadTakes(VykScene* scene)
{
    if (!scene)
        return true;
    VykPre7TakeFormat format;
    format.keyVersion = 4005;
    format.layout6 = true;
    return VykReadPre7Takes(*mImpl, scene, [this](const char*, const char* name) -> VykObject* {
        VykObject* object = Find(name);
        if (!object)
            return nullptr;
        // Names of these kinds are taken whatever their class; others only as nodes.
        for (const char* kind : {"Constraint::", "GenericNode::", "Texture::", "Material::"}) {
            if (std::strstr(name, kind))
                return object;
        }
        return object->GetClassId().Is(VykNode::ClassId) ? object : nullptr;
    }, format);
}
