/*
 * Renumbers the values of the switcher's "Camera Index" between name positions and camera
 * positions, matching the two by camera name. Convert first builds a table from each name to a
 * camera position, then walks stacks, layers, curve nodes and keys, and replaces the values that
 * the table can map. Each value it replaces is recorded first, and Undo plays these records back.
 * The records hold plain pointers and key numbers, so the curves must stay alive, with their keys
 * in the same places, until Undo has run.
 */
#include "vyksdk/formats/vyk/v7/VykSwitcherCameraIndices.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cmath>
#include <cstring>

void VykSwitcherCameraIndices::Convert(VykScene& scene, bool toScene)
{
    VykCameraSwitcher* switcher = scene.GetGlobalCameraSettings().GetCameraSwitcher();
    VykNode* switcherNode = switcher ? switcher->GetNode(0) : nullptr;
    VykCameraSwitcher* held = switcherNode ? switcherNode->GetCameraSwitcher() : nullptr;
    const int n = held ? held->GetCameraNameCount() : 0;
    if (n <= 0)
        return;
    // For the i-th name, the 1-based position of the first of the scene's
    // cameras that carries it (its own name, else its node's); -1 for none.
    const std::vector<VykObject*> cameras = VykSourcesOfClass(scene, VykCamera::ClassId);
    // With names B, A and cameras A, B this becomes {2, 1}: index 1 in the file means camera 2 in
    // the scene, and the way back turns 2 into 1 again.
    std::vector<int> positions(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const char* wanted = held->GetCameraName(i);
        for (size_t j = 0; j < cameras.size() && wanted; ++j) {
            auto* camera = static_cast<VykCamera*>(cameras[j]);
            const char* name = camera->GetName();
            // A camera without a name of its own goes by the name of its first node, or by an
            // empty name when it has no node.
            if (!name || !*name) {
                const VykNode* node = camera->GetNode(0);
                name = node ? node->GetName() : "";
            }
            if (std::strcmp(name, wanted) == 0) {
                positions[static_cast<size_t>(i)] = static_cast<int>(j) + 1;
                break;
            }
        }
    }
    // From a name position to a camera position, or back (the first name
    // that leads to the camera).
    const auto mapped = [&](long long value) {
        if (toScene)
            return value >= 1 && value <= n ? positions[static_cast<size_t>(value - 1)] : -1;
        // Two names may lead to one camera; the lower position wins, so with positions {2, 2}
        // camera 2 goes back to name 1.
        for (int i = 0; i < n; ++i) {
            if (positions[static_cast<size_t>(i)] == value)
                return i + 1;
        }
        return -1;
    };
    // The range is tested before the cast, since casting NaN or a huge double to an integer is
    // undefined. A fraction is cut off: 2.9 counts as 2.
    const auto convert = [&](double value) {
        return std::isfinite(value) && std::fabs(value) <= 2.0e9 ? mapped(static_cast<long long>(value)) : -1;
    };
    const VykProperty index = held->FindProperty("Camera Index", true);
    if (!index.IsValid())
        return;
    const VykCriteria ofLayer = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    for (VykObject* object : VykSourcesOfClass(scene, VykAnimStack::ClassId)) {
        auto* stack = static_cast<VykAnimStack*>(object);
        for (int l = 0; l < stack->GetMemberCount(ofLayer); ++l) {
            auto* layer = static_cast<VykAnimLayer*>(stack->GetMember(ofLayer, l));
            VykAnimCurveNode* curveNode = layer ? index.GetCurveNodeOfLayer(layer, false) : nullptr;
            if (!curveNode)
                continue;
            const double value = curveNode->GetChannelValue(0);
            const int channel = convert(value);
            // -1 means no counterpart: the value is neither changed nor recorded, so Undo does not
            // touch it.
            if (channel != -1) {
                mChannels.push_back({curveNode, value});
                curveNode->SetChannelValue(0, channel);
            }
            VykAnimCurve* curve = curveNode->GetCurve(0, 0);
            for (int k = 0; curve && k < curve->GetKeyCount(); ++k) {
                const float key = curve->GetKeyValue(k);
                const int converted = convert(key);
                if (converted == -1)
                    continue;
                mKeys.push_back({curve, k, key});
                curve->SetKeyValue(k, static_cast<float>(converted));
            }
        }
    }
}

void VykSwitcherCameraIndices::Undo()
{
    // Backwards, so that a key recorded twice ends with its oldest value, the one from before the
    // first change.
    for (auto it = mKeys.rbegin(); it != mKeys.rend(); ++it)
        it->curve->SetKeyValue(it->key, it->value);
    for (auto it = mChannels.rbegin(); it != mChannels.rend(); ++it)
        it->curveNode->SetChannelValue(0, it->value);
    mKeys.clear();
    mChannels.clear();
}
