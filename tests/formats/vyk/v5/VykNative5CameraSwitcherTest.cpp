// The camera switcher on VYK 5 trips, its node below the root or held by
// the camera settings alone: it comes back as the scene's switcher with its
// camera list, and its animated "Camera Index" keeps choosing the same
// cameras when the file puts the cameras in another order.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <string>
#include <vector>

namespace vyk5_camera_switcher_test {

using vyk5_test::Native5;

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

class Native5CameraSwitcher : public Native5
{
protected:
    // Cameras made in the order B, A but placed A, B below the root, and a
    // switcher listing them in the order made, its index keyed 1, 2, 1; its
    // node below the root when placed.
    VykScene* SwitcherScene(bool placed)
    {
        VykScene* scene = VykScene::Create(mManager, "switch");
        VykNode* b = VykNode::Create(scene, "CamB");
        b->SetNodeAttribute(VykCamera::Create(scene, ""));
        VykNode* a = VykNode::Create(scene, "CamA");
        a->SetNodeAttribute(VykCamera::Create(scene, ""));
        scene->GetRootNode()->AddChild(a);
        scene->GetRootNode()->AddChild(b);
        VykNode* node = VykNode::Create(scene, "Camera Switcher");
        if (placed)
            scene->GetRootNode()->AddChild(node);
        auto* switcher = VykCameraSwitcher::Create(scene, "");
        node->SetNodeAttribute(switcher);
        for (const std::string& name : CameraNames(scene))
            switcher->AddCameraName(name.c_str());
        scene->GetGlobalCameraSettings().SetCameraSwitcher(switcher);
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "Take 1");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "Layer0");
        stack->AddMember(layer);
        VykAnimCurveNode* curveNode = switcher->FindProperty("Camera Index").GetCurveNodeOfLayer(layer, true);
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
        const float keys[] = {1.0f, 2.0f, 1.0f};
        for (int k = 0; k < 3; ++k) {
            KFCurveKeyRecord key;
            key.SetValue(keys[k]);
            key.SetFlags(0x4);
            curve->GetKFCurve()->AddKey(VykTime(k * kSecond), key);
        }
        scene->ActiveAnimStackName.Set("Take 1");
        return scene;
    }

    // The names of the scene's cameras' nodes, in the scene's order.
    static std::vector<std::string> CameraNames(VykScene* scene)
    {
        std::vector<std::string> names;
        const VykCriteria cameras = VykCriteria::ObjectType(VykCamera::ClassId);
        for (int i = 0; i < scene->GetRootProperty().GetSrcObjectCountByCriteria(cameras); ++i) {
            auto* camera = static_cast<VykCamera*>(scene->GetRootProperty().GetSrcObjectByCriteria(cameras, i));
            names.emplace_back(camera->GetNode(0) ? camera->GetNode(0)->GetName() : "");
        }
        return names;
    }

    // The camera each key of the switcher's index chooses, by node name.
    static std::vector<std::string> Chosen(VykScene* scene)
    {
        std::vector<std::string> chosen;
        VykCameraSwitcher* switcher = scene->GetGlobalCameraSettings().GetCameraSwitcher();
        VykAnimStack* stack = scene->FindAnimStack("Take 1");
        if (!switcher || !stack)
            return chosen;
        VykAnimCurveNode* curveNode =
            switcher->FindProperty("Camera Index").GetCurveNodeOfLayer(stack->GetLayer(0), false);
        VykAnimCurve* curve = curveNode ? curveNode->GetCurve(0, 0) : nullptr;
        const std::vector<std::string> names = CameraNames(scene);
        for (int k = 0; curve && k < curve->GetKeyCount(); ++k) {
            const int index = static_cast<int>(curve->GetKeyValue(k));
            chosen.push_back(index >= 1 && index <= static_cast<int>(names.size()) ? names[index - 1] : "?");
        }
        return chosen;
    }

    static std::vector<std::string> Listed(VykCameraSwitcher* switcher)
    {
        std::vector<std::string> names;
        for (int i = 0; switcher && i < switcher->GetCameraNameCount(); ++i)
            names.emplace_back(switcher->GetCameraName(i));
        return names;
    }
};

TEST_F(Native5CameraSwitcher, TheSwitcherKeepsItsCamerasAndItsAnimatedChoice)
{
    const std::pair<int, bool> kCases[] = {{1, true}, {0, true}, {1, false}, {0, false}};
    for (const auto& [fileType, placed] : kCases) {
        SCOPED_TRACE(std::to_string(fileType) + (placed ? " placed" : " held"));
        VykScene* scene = SwitcherScene(placed);
        const std::vector<std::string> chosen = Chosen(scene);
        ASSERT_EQ(chosen, (std::vector<std::string>{"CamB", "CamA", "CamB"}));
        const std::string path = PathOf("switch" + std::to_string(fileType) + (placed ? "p" : "h") + ".vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykCameraSwitcher* switcher = read->GetGlobalCameraSettings().GetCameraSwitcher();
        ASSERT_NE(switcher, nullptr);
        ASSERT_NE(switcher->GetNode(0), nullptr);
        EXPECT_STREQ(switcher->GetNode(0)->GetName(), "Camera Switcher");
        EXPECT_EQ(Listed(switcher), Listed(scene->GetGlobalCameraSettings().GetCameraSwitcher()));
        EXPECT_EQ(Chosen(read), chosen);
        EXPECT_EQ(switcher->GetNode(0)->GetParent() != nullptr, placed);
    }
}

} // namespace vyk5_camera_switcher_test
