#include "vyksdk/conversion/VykRootNodeUtility.h"

#include "vyksdk/conversion/VykAxisConversionValues.h"
#include "vyksdk/conversion/VykNodeCollector.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cmath>
#include <vector>

namespace vyk_root_node_utility_detail {

constexpr double kTolerance = 1e-6;

// The values below the wrapper are already global (cluster and pose
// matrices, camera vectors) or physical (light intensity, clip planes): the
// wrapper's removal does not change any global transform, so only the
// top-level transforms (and their limits) take the change back.
constexpr VykUnitConversionOptions kTopLevelOnly{true, true, false, false, false, false};

// The system the wrapper's children are in. The wrapper's rotation C takes
// it into the scene's system S, so its axis matrix is S . C^T. False when
// the wrapper mirrors or its rotation does not turn the axes onto each
// other: no axis system is then handed back.
bool SourceAxisSystem(const VykAffineMatrix& global, const VykAxisSystem& sceneAxis, VykAxisSystem& out)
{
    if (global.Determinant() < 0.0)
        return false;
    const VykAffineMatrix c(VykVector4(), global.GetR(), VykVector4(1.0, 1.0, 1.0, 0.0));
    VykAffineMatrix s;
    vyk_axis_conversion_values::CheckedAxisSystem(sceneAxis).GetAxisMatrix(s);
    int32_t axis[3] = {-1, -1, -1};
    int32_t sign[3] = {1, 1, 1};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            const double v = s[r][0] * c[k][0] + s[r][1] * c[k][1] + s[r][2] * c[k][2];
            if (std::fabs(v) <= kTolerance)
                continue;
            if (std::fabs(std::fabs(v) - 1.0) > kTolerance || axis[r] >= 0)
                return false;
            axis[r] = k;
            sign[r] = v < 0.0 ? -1 : 1;
        }
        if (axis[r] < 0)
            return false;
    }
    out.SetCoord(axis[0], sign[0]);
    out.SetUp(axis[1], sign[1]);
    out.SetFront(axis[2], sign[2]);
    return true;
}

void HandBack(VykNode* root, VykNode* wrapper, const VykAxisSystem& fromAxis, const VykAxisSystem& sceneAxis,
              const VykSystemUnit& sceneUnit)
{
    const VykAffineMatrix global = wrapper->EvaluateGlobalTransform(VykTime(VykTime::kInfinite), 0, false, true);
    VykVector4 s = global.GetS();
    if (std::fabs(s[0]) <= kTolerance || !std::isfinite(s[0]))
        s[0] = 1.0;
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
    using vyk_axis_conversion_values::CheckedAxisSystem;
    VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings)
        return false;
    // The wrapper's rotation cannot carry a mirror.
    if (CheckedAxisSystem(settings->GetAxisSystem()).GetHandedness() != CheckedAxisSystem(axisSystem).GetHandedness())
        return false;
    if (!RemoveVykRootNodes(scene))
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
    namespace detail = vyk_root_node_utility_detail;
    VykNode* root = scene ? scene->GetRootNode() : nullptr;
    VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!root || !settings)
        return false;
    const VykSystemUnit sceneUnit = settings->GetSystemUnit();
    const VykAxisSystem sceneAxis = settings->GetAxisSystem();
    // Every wrapper's system is read before any is removed, so that a
    // wrapper that cannot be handed back leaves the scene as it was.
    std::vector<std::pair<VykNode*, VykAxisSystem>> wrappers;
    for (int c = 0; c < root->GetChildCount(); ++c) {
        VykNode* child = root->GetChild(c);
        if (!IsVykRootNode(child))
            continue;
        VykAxisSystem fromAxis;
        if (!detail::SourceAxisSystem(child->EvaluateGlobalTransform(VykTime(VykTime::kInfinite), 0, false, true), sceneAxis,
                                      fromAxis))
            return false;
        wrappers.emplace_back(child, fromAxis);
    }
    for (const auto& [wrapper, fromAxis] : wrappers)
        detail::HandBack(root, wrapper, fromAxis, sceneAxis, sceneUnit);
    return true;
}
