// The deep axis conversion of a scene: every object connected to it is
// rewritten in place by one converter, so that each global transform G
// becomes C^T . G . C (points p . C).
#include "vyksdk/conversion/VykAxisConversionValues.h"
#include "vyksdk/conversion/VykAxisConverter.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykProperty.h"

#include <algorithm>
#include <unordered_set>

void VykAxisSystem::ConvertSceneAxesDeep(VykScene* scene) const
{
    namespace values = vyk_axis_conversion_values;
    VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings)
        return;
    const VykAxisSystem source = settings->GetAxisSystem();
    if (source == *this)
        return;
    const VykAxisConverter converter(values::CheckedAxisSystem(source), values::CheckedAxisSystem(*this));
    settings->SetAxisSystem(*this);
    std::vector<VykObject*> objects;
    CollectConnectedObjects(scene, objects);
    for (VykObject* object : objects)
        converter.ConvertObject(object);
}

void VykAxisSystem::CollectConnectedObjects(VykScene* scene, std::vector<VykObject*>& objects)
{
    objects.clear();
    if (!scene)
        return;
    std::unordered_set<VykObject*> seen;
    std::vector<VykObject*> stack{scene};
    auto reach = [&](VykObject* object) {
        if (object && seen.insert(object).second) {
            objects.push_back(object);
            stack.push_back(object);
        }
    };
    while (!stack.empty()) {
        VykObject* object = stack.back();
        stack.pop_back();
        // Every connection of the root property leads to an object (the
        // owner of the other end); the plain lists are read rather than the
        // object-filtered ones, which would build a filtered copy of each
        // object's lists.
        const VykProperty root = object->GetRootProperty();
        for (int i = 0; i < root.GetDstCount(); ++i)
            reach(root.GetDst(i).GetOwner());
        for (int i = 0; i < root.GetSrcCount(); ++i)
            reach(root.GetSrc(i).GetOwner());
    }
    std::sort(objects.begin(), objects.end());
}

void VykAxisConverter::ConvertObject(VykObject* object) const
{
    if (!object)
        return;
    if (object->IsRuntime(VykNode::ClassId)) {
        ConvertNode(static_cast<VykNode*>(object));
    } else if (object->IsRuntime(VykNodeAttribute::ClassId)) {
        ConvertNodeAttribute(static_cast<VykNodeAttribute*>(object));
    } else if (object->IsRuntime(VykPose::ClassId)) {
        auto* pose = static_cast<VykPose*>(object);
        const VykMatrix& c = GetMatrix();
        const VykMatrix ct = c.Transpose();
        for (int i = 0; i < pose->GetCount(); ++i)
            pose->SetMatrix(i, c * pose->GetMatrix(i) * ct);
    } else if (object->IsRuntime(VykConstraint::ClassId)) {
        ConvertConstraint(static_cast<VykConstraint*>(object));
    } else if (object->IsRuntime(VykCluster::ClassId)) {
        ConvertCluster(static_cast<VykCluster*>(object));
    }
}
