#include "vyksdk/conversion/VykRootNodeUtility.h"

#include "vyksdk/conversion/VykNodeCollector.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykGlobalSettings.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <cmath>

namespace vyk_root_node_utility_detail {

constexpr double kTolerance = 1e-6;

// The values below the wrapper are already global (cluster and pose
// matrices, camera vectors) or physical (light intensity, clip planes): the
// wrapper's removal does not change any global transform, so only the
// top-level transforms (and their limits) take the change back.
constexpr VykUnitConversionOptions kTopLevelOnly{true, true, false, false, false, false};

void HandBack(VykNode* root, VykNode* wrapper, const VykAxisSystem& sceneAxis, const VykSystemUnit& sceneUnit)
{
    const VykAffineMatrix global = wrapper->EvaluateGlobalTransform(VykTime(VykTime::kInfinite));
    const VykVector4 r = global.GetR();
    VykVector4 s = global.GetS();
    if (std::fabs(s[0]) <= kTolerance || !std::isfinite(s[0]))
        s[0] = 1.0;
    VykAxisSystem fromAxis(1);
    if (std::fabs(r[0] + 90.0) <= kTolerance)
        fromAxis = VykAxisSystem(0);
    else if (std::fabs(r[0] - 90.0) <= kTolerance)
        fromAxis = VykAxisSystem(1);
    else if (std::fabs(r[0]) <= kTolerance)
        fromAxis = sceneAxis;
    const VykSystemUnit fromUnit(sceneUnit.GetScaleFactor() * s[0], 1.0);
    sceneAxis.ConvertTopLevelNodes(wrapper, fromAxis);
    sceneUnit.ConvertChildren(wrapper, fromUnit, &kTopLevelOnly);
    // The children keep their order under the root.
    while (wrapper->GetChildCount() > 0)
        root->AddChild(wrapper->GetChild(0));
    root->RemoveChild(wrapper);
    wrapper->Destroy(false);
}

} // namespace vyk_root_node_utility_detail

bool InsertVykRootNode(VykScene* scene, const VykAxisSystem& axisSystem, const VykSystemUnit& unit,
                       const VykUnitConversionOptions* options)
{
    if (!scene || !RemoveVykRootNodes(scene))
        return false;
    VykGlobalSettings* settings = scene->GetGlobalSettings();
    if (!settings)
        return false;
    if (settings->GetAxisSystem() == axisSystem && settings->GetSystemUnit() == unit)
        return true;
    VykNode* root = scene->GetRootNode();
    VykNode* wrapper = VykNode::Create(scene, "Vyk_Root");
    if (!wrapper)
        return false;
    while (root->GetChildCount() > 0)
        wrapper->AddChild(root->GetChild(0));
    root->AddChild(wrapper);
    axisSystem.ConvertSceneAxesWithRoot(scene, wrapper);
    unit.ConvertSceneWithRoot(scene, wrapper, options);
    return true;
}

bool RemoveVykRootNodes(VykScene* scene)
{
    VykNode* root = scene ? scene->GetRootNode() : nullptr;
    VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!root || !settings)
        return false;
    VykArray<VykNode*> wrappers;
    for (int c = 0; c < root->GetChildCount(); ++c) {
        if (IsVykRootNode(root->GetChild(c)))
            wrappers.Add(root->GetChild(c));
    }
    const VykSystemUnit sceneUnit = settings->GetSystemUnit();
    const VykAxisSystem sceneAxis = settings->GetAxisSystem();
    for (VykNode* wrapper : wrappers)
        vyk_root_node_utility_detail::HandBack(root, wrapper, sceneAxis, sceneUnit);
    return true;
}
