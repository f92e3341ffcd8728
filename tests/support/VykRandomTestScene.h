// A small random scene for the property and round-trip tests: a node tree
// with pivots, offsets, pre- and post-rotations, rotation orders, keyed nodes
// and meshes, and the world position of every mesh point at several times.
// Switches add what a scene made in code may hold besides: uneven scales,
// geometric transforms, materials, cameras and lights on parents, blend
// shapes with in-between targets, several named stacks, lines with
// materials, and a size from the tiny to the huge.
#pragma once

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"
#include "tests/support/VykMeshOutline.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

// What the random scene holds beyond its node tree and meshes. The defaults
// are the scene the conversion property tests were written for.
struct VykRandomSceneOptions
{
    bool unevenScales = true; // each axis scaled on its own, else all by one factor
    bool pivots = true;       // rotation and scaling pivots and offsets
    bool geometric = true;    // geometric translation, rotation and scaling
    bool materials = false;   // two materials per mesh, one per triangle
    bool attributesOnParents = false; // a camera and a light on nodes that have children
    bool blendShapes = false; // a blend shape per mesh: in-betweens at 50 and 100, and a plain target
    int stacks = 1;           // named stacks, each with its own span and keyed nodes
    bool lines = false;       // line nodes of two polylines with two materials, mesh outlines with one
    double size = 1.0;        // every length times this
};

class VykRandomTestScene
{
public:
    // nodeCount nodes, at least one, in a manager of their own, or in the
    // manager given, which keeps them.
    explicit VykRandomTestScene(unsigned seed, int nodeCount = 7, const VykRandomSceneOptions& options = {},
                                VykManager* manager = nullptr)
        : mOptions(options), mRandom(seed), mOwnManager(!manager)
    {
        mManager = manager ? manager : VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        for (int s = 0; s < std::max(1, options.stacks); ++s) {
            const std::string name = s == 0 ? "take" : "take" + std::to_string(s);
            VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), name.c_str());
            VykTime stop;
            stop.SetSecondDouble(StackSeconds(s));
            stack->SetLocalTimeSpan(VykTimeSpan(VykTime(0), stop));
            mLayers.push_back(VykAnimLayer::Create(static_cast<VykObject*>(stack), "base"));
            if (s == 0)
                mScene->SetCurrentAnimationStack(stack);
        }
        for (int n = 0; n < nodeCount; ++n)
            AddNode(n);
        if (options.attributesOnParents)
            AddAttributesOnParents();
    }
    ~VykRandomTestScene()
    {
        if (mOwnManager)
            mManager->Destroy();
    }
    VykRandomTestScene(const VykRandomTestScene&) = delete;
    VykRandomTestScene& operator=(const VykRandomTestScene&) = delete;

    VykScene* Scene() const { return mScene; }
    const std::vector<VykNode*>& Nodes() const { return mNodes; }

    // The length in seconds of stack s, whose keys run from 0 to its end.
    static double StackSeconds(int s) { return 1.0 + s; }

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
    VykVector4 Length(double low, double high, double w = 0.0)
    {
        const VykVector4 v = Vector(low, high, w);
        return VykVector4(v[0] * mOptions.size, v[1] * mOptions.size, v[2] * mOptions.size, w);
    }
    static VykDouble3 Triple(const VykVector4& v) { return VykDouble3(v[0], v[1], v[2]); }

    // The first node and every third one hang under the root; the others
    // under an earlier node. The first top-level node is scaled down to a
    // hundredth, as a scene in a small unit may be. Every value is drawn
    // whatever the switches, so that a seed gives the same tree.
    void AddNode(int n)
    {
        VykNode* parent = n % 3 == 0 ? mScene->GetRootNode() : mNodes[Pick(n)];
        VykNode* node = VykNode::Create(mScene, ("node" + std::to_string(n)).c_str());
        parent->AddChild(node);
        mNodes.push_back(node);
        VykNodeProperties& properties = node->GetNodeProperties();
        properties[VykNodeProperty::LclTranslation].Set(Triple(Length(-10, 10)));
        properties[VykNodeProperty::LclRotation].Set(Triple(Vector(-180, 180)));
        VykVector4 scaling = n == 0 ? VykVector4(0.01, 0.01, 0.01, 0) : Vector(0.5, 2);
        if (!mOptions.unevenScales)
            scaling = VykVector4(scaling[0], scaling[0], scaling[0], 0);
        properties[VykNodeProperty::LclScaling].Set(Triple(scaling));
        const VykVector4 pivots[4] = {Length(-3, 3, 1), Length(-3, 3, 1), Length(-3, 3, 1), Length(-3, 3, 1)};
        if (mOptions.pivots) {
            node->SetRotationOffset(0, pivots[0]);
            node->SetRotationPivot(0, pivots[1]);
            node->SetScalingOffset(0, pivots[2]);
            node->SetScalingPivot(0, pivots[3]);
        }
        node->SetPreRotation(0, Vector(-90, 90));
        node->SetPostRotation(0, Vector(-90, 90));
        node->SetRotationOrder(0, Pick(6));
        node->SetRotationActive(true);
        const VykVector4 geometric[3] = {Length(-2, 2), Vector(-45, 45), Vector(0.5, 2)};
        if (mOptions.geometric) {
            node->SetGeometricTranslation(0, geometric[0]);
            node->SetGeometricRotation(0, geometric[1]);
            node->SetGeometricScaling(0, geometric[2]);
        }
        if (n % 2 == 1) {
            const int s = (n / 2) % static_cast<int>(mLayers.size());
            Key(properties[VykNodeProperty::LclTranslation], s, Pick(3), Uniform(-10, 10) * mOptions.size);
            Key(properties[VykNodeProperty::LclRotation], s, Pick(3), Uniform(-90, 90));
        }
        if (n % 2 == 0)
            node->SetNodeAttribute(MakeMesh(node));
        if (mOptions.lines && n % 4 == 1)
            AddLines(node);
        if (mOptions.lines && n % 4 == 2)
            AddOutline(node);
    }

    // Four points, two triangles; materials and a blend shape by the switches.
    VykMesh* MakeMesh(VykNode* node)
    {
        VykMesh* mesh = VykMesh::Create(mScene, "");
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(Length(-5, 5, 1), i);
        for (const int* face : {kTriangles[0], kTriangles[1]}) {
            mesh->BeginPolygon();
            for (int corner = 0; corner < 3; ++corner)
                mesh->AddPolygon(face[corner]);
            mesh->EndPolygon();
        }
        if (mOptions.materials) {
            VykLayerElementMaterial* slots = VykLayerElementMaterial::Create(mesh, "");
            slots->SetMappingMode(eVykByPolygon);
            slots->SetReferenceMode(eVykIndexToDirect);
            slots->GetIndexArray().Add(0);
            slots->GetIndexArray().Add(1);
            if (!mesh->GetLayer(0))
                mesh->CreateLayer();
            mesh->GetLayer(0)->SetMaterials(slots);
            for (const char* suffix : {"Front", "Back"})
                node->AddMaterial(VykSurfaceLambert::Create(mScene, (std::string(node->GetName()) + suffix).c_str()));
        }
        if (mOptions.blendShapes)
            AddBlendShape(mesh);
        return mesh;
    }

    // A channel reaching an in-between at 50 and its final shape at 100, at a
    // random percent, and a channel with one target.
    void AddBlendShape(VykMesh* mesh)
    {
        VykBlendShape* blend = VykBlendShape::Create(mScene, "");
        mesh->AddDeformer(blend);
        const double fullWeights[2][2] = {{50.0, 100.0}, {100.0, 0.0}};
        for (int c = 0; c < 2; ++c) {
            VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mScene, "");
            channel->DeformPercent.Set(Uniform(10, 90));
            for (int t = 0; t < 2 - c; ++t) {
                VykShape* shape = VykShape::Create(mScene, "");
                shape->InitControlPoints(4);
                for (int i = 0; i < 4; ++i)
                    shape->SetControlPointAt(mesh->GetControlPointAt(i) + Length(-2, 2), i);
                channel->AddTargetShape(shape, fullWeights[c][t]);
            }
            blend->AddBlendShapeChannel(channel);
        }
    }

    // A line of two polylines on the node, which holds two materials.
    void AddLines(VykNode* node)
    {
        VykLine* line = VykLine::Create(mScene, "");
        line->InitControlPoints(4);
        for (int i = 0; i < 4; ++i)
            line->SetControlPointAt(Length(-5, 5, 1), i);
        for (const std::vector<int>& polyline : {std::vector<int>{0, 1, 2}, std::vector<int>{3, 0}}) {
            for (int point : polyline)
                line->AddPointIndex(point);
            line->AddEndPoint(line->GetIndexArraySize() - 1);
        }
        node->SetNodeAttribute(line);
        for (const char* suffix : {"Wire", "Rim"})
            node->AddMaterial(VykSurfaceLambert::Create(mScene, (std::string(node->GetName()) + suffix).c_str()));
    }

    // An outline on the points of the node's mesh, with a material of its own.
    void AddOutline(VykNode* node)
    {
        VykMesh* mesh = node->GetMesh();
        node->AddNodeAttribute(VykMeshOutline(mScene, mesh));
        node->SetDefaultNodeAttributeIndex(node->GetNodeAttributeIndex(mesh));
        node->AddMaterial(VykSurfaceLambert::Create(mScene, (std::string(node->GetName()) + "Edge").c_str()));
    }

    // A camera node and a light node under random nodes, each the parent of
    // a node with a mesh.
    void AddAttributesOnParents()
    {
        for (int a = 0; a < 2; ++a) {
            VykNode* parent = mNodes[Pick(static_cast<int>(mNodes.size()))];
            VykNode* holder = VykNode::Create(mScene, a == 0 ? "eye" : "lamp");
            parent->AddChild(holder);
            mNodes.push_back(holder);
            VykNodeProperties& properties = holder->GetNodeProperties();
            properties[VykNodeProperty::LclTranslation].Set(Triple(Length(-10, 10)));
            properties[VykNodeProperty::LclRotation].Set(Triple(Vector(-180, 180)));
            if (a == 0) {
                holder->SetNodeAttribute(VykCamera::Create(mScene, "eyeCamera"));
            } else {
                VykLight* light = VykLight::Create(mScene, "lampLight");
                light->LightType.Set(int32_t(1));
                holder->SetNodeAttribute(light);
            }
            VykNode* child = VykNode::Create(mScene, a == 0 ? "eyeChild" : "lampChild");
            holder->AddChild(child);
            mNodes.push_back(child);
            child->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(Triple(Length(-10, 10)));
            child->SetNodeAttribute(MakeMesh(child));
        }
    }

    // One channel of the property keyed in stack s from its value at 0 s to
    // value at the stack's end.
    void Key(VykProperty property, int s, int channel, double value)
    {
        static const char* const kChannels[] = {"X", "Y", "Z"};
        VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(mLayers[static_cast<size_t>(s)], true);
        VykAnimCurve* curve =
            property.GetCurve(mLayers[static_cast<size_t>(s)], curveNode->GetName(), kChannels[channel], true);
        const VykDouble3 start = property.GetDouble3();
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), static_cast<float>(start[channel]));
        VykTime end;
        end.SetSecondDouble(StackSeconds(s));
        curve->SetKeyValue(curve->AddDefaultKey(end), static_cast<float>(value));
    }

    static constexpr int kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};

    VykRandomSceneOptions mOptions;
    std::mt19937 mRandom;
    bool mOwnManager = true;
    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    std::vector<VykAnimLayer*> mLayers;
    std::vector<VykNode*> mNodes;
};
