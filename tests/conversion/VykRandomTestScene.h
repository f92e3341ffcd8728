// A small random scene for the conversion property tests: a node tree with
// pivots, offsets, pre- and post-rotations, rotation orders, keyed nodes and
// meshes, and the world position of every mesh point at several times.
#pragma once

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cmath>
#include <random>
#include <vector>

class VykRandomTestScene
{
public:
    // nodeCount nodes, at least one, in a manager of their own.
    explicit VykRandomTestScene(unsigned seed, int nodeCount = 7) : mRandom(seed)
    {
        mManager = VykManager::Create();
        mScene = VykScene::Create(mManager, "scene");
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
        mScene->SetCurrentAnimationStack(stack);
        mLayer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        for (int n = 0; n < nodeCount; ++n)
            AddNode(n);
    }
    ~VykRandomTestScene() { mManager->Destroy(); }
    VykRandomTestScene(const VykRandomTestScene&) = delete;
    VykRandomTestScene& operator=(const VykRandomTestScene&) = delete;

    VykScene* Scene() const { return mScene; }
    const std::vector<VykNode*>& Nodes() const { return mNodes; }

    // The static values and two times between the keys.
    static std::vector<VykTime> Times()
    {
        VykTime early, late;
        early.SetSecondDouble(0.3);
        late.SetSecondDouble(0.7);
        return {VykTime(VykTime::kInfinite), early, late};
    }

    // Every mesh point through its node's geometric and global transforms,
    // time after time.
    std::vector<VykVector4> WorldPoints()
    {
        std::vector<VykVector4> points;
        for (const VykTime& time : Times()) {
            for (VykNode* node : mNodes) {
                VykMesh* mesh = node->GetMesh();
                if (!mesh)
                    continue;
                const VykAffineMatrix geometric(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                                node->GetGeometricScaling(0));
                const VykAffineMatrix global = node->EvaluateGlobalTransform(time, 0, false, true);
                for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
                    const VykVector4 p = mesh->GetControlPointAt(i);
                    points.push_back((global * geometric).MultT(VykVector4(p[0], p[1], p[2], 1.0)));
                }
            }
        }
        return points;
    }

    // Every node's global transform, time after time.
    std::vector<VykAffineMatrix> Globals()
    {
        std::vector<VykAffineMatrix> globals;
        for (const VykTime& time : Times()) {
            for (VykNode* node : mNodes)
                globals.push_back(node->EvaluateGlobalTransform(time, 0, false, true));
        }
        return globals;
    }

private:
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(mRandom); }
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(mRandom); }
    VykVector4 Vector(double low, double high, double w = 0.0)
    {
        const double x = Uniform(low, high), y = Uniform(low, high), z = Uniform(low, high);
        return VykVector4(x, y, z, w);
    }
    static VykDouble3 Triple(const VykVector4& v) { return VykDouble3(v[0], v[1], v[2]); }

    // The first node and every third one hang under the root; the others
    // under an earlier node. The first top-level node is scaled down to a
    // hundredth, as a scene in a small unit may be.
    void AddNode(int n)
    {
        VykNode* parent = n % 3 == 0 ? mScene->GetRootNode() : mNodes[Pick(n)];
        VykNode* node = VykNode::Create(mScene, ("node" + std::to_string(n)).c_str());
        parent->AddChild(node);
        mNodes.push_back(node);
        VykNodeProperties& properties = node->GetNodeProperties();
        properties[VykNodeProperty::LclTranslation].Set(Triple(Vector(-10, 10)));
        properties[VykNodeProperty::LclRotation].Set(Triple(Vector(-180, 180)));
        const VykVector4 scaling = n == 0 ? VykVector4(0.01, 0.01, 0.01, 0) : Vector(0.5, 2);
        properties[VykNodeProperty::LclScaling].Set(Triple(scaling));
        node->SetRotationOffset(0, Vector(-3, 3, 1));
        node->SetRotationPivot(0, Vector(-3, 3, 1));
        node->SetScalingOffset(0, Vector(-3, 3, 1));
        node->SetScalingPivot(0, Vector(-3, 3, 1));
        node->SetPreRotation(0, Vector(-90, 90));
        node->SetPostRotation(0, Vector(-90, 90));
        node->SetRotationOrder(0, Pick(6));
        node->SetRotationActive(true);
        node->SetGeometricTranslation(0, Vector(-2, 2));
        node->SetGeometricRotation(0, Vector(-45, 45));
        node->SetGeometricScaling(0, Vector(0.5, 2));
        if (n % 2 == 1) {
            Key(properties[VykNodeProperty::LclTranslation], Pick(3), Uniform(-10, 10));
            Key(properties[VykNodeProperty::LclRotation], Pick(3), Uniform(-90, 90));
        }
        if (n % 2 == 0) {
            VykMesh* mesh = VykMesh::Create(mScene, "");
            for (int i = 0; i < 4; ++i)
                mesh->SetControlPointAt(Vector(-5, 5, 1), i);
            node->SetNodeAttribute(mesh);
        }
    }

    // One channel of the property keyed from its value at 0 s to value at 1 s.
    void Key(VykProperty property, int channel, double value)
    {
        static const char* const kChannels[] = {"X", "Y", "Z"};
        VykAnimCurveNode* curveNode = property.GetCurveNode(true);
        VykAnimCurve* curve = property.GetCurve(mLayer, curveNode->GetName(), kChannels[channel], true);
        const VykDouble3 start = property.GetDouble3();
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), static_cast<float>(start[channel]));
        VykTime one;
        one.SetSecondDouble(1.0);
        curve->SetKeyValue(curve->AddDefaultKey(one), static_cast<float>(value));
    }

    std::mt19937 mRandom;
    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimLayer* mLayer = nullptr;
    std::vector<VykNode*> mNodes;
};
