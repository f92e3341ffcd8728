// One scene read by several threads at once: a skinned, animated scene is
// written as VYK 7 and read back, then eight threads each read every property
// of it (the scene dump), count the clusters' links by criteria and evaluate
// the nodes' global and local transforms at times of their own, all on the
// same scene and its one evaluator. Every thread must get what the same reads
// give on one thread, on a scene read back on its own.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include "tests/support/VykSceneDump.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace vyk_scene_read_thread_test {

constexpr int kThreads = 8;
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 2;
#else
constexpr int kRounds = 10;
#endif

VykTime Seconds(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

void Key(VykAnimCurve* curve, const double (&values)[3])
{
    for (int k = 0; k < 3; ++k)
        curve->SetKeyFields(k, Seconds(0.5 * k), float(values[k]), k == 1 ? eVykKeyCubic : eVykKeyLinear);
}

// A chain of four joints, animated in a base layer and an additive second
// layer, with a pivot and a limit on the way; a mesh skinned to the joints
// by one cluster per joint.
void BuildScene(VykScene* scene)
{
    VykAnimStack* stack = VykAnimStack::Create(scene, "Take");
    VykAnimLayer* base = VykAnimLayer::Create(scene, "Base");
    VykAnimLayer* extra = VykAnimLayer::Create(scene, "Extra");
    stack->AddMember(base);
    stack->AddMember(extra);
    extra->Weight.Set(50.0);
    scene->SetActiveAnimStack(stack);

    std::vector<VykNode*> joints;
    VykNode* parent = scene->GetRootNode();
    for (int j = 0; j < 4; ++j) {
        const std::string name = "Joint" + std::to_string(j);
        VykNode* joint = VykNode::Create(scene, name.c_str());
        joint->SetNodeAttribute(VykSkeleton::Create(scene, (name + "Attribute").c_str()));
        parent->AddChild(joint);
        parent = joint;
        joints.push_back(joint);
        VykNodeProperties& properties = joint->GetNodeProperties();
        properties[VykNodeProperty::LclTranslation].Set(VykDouble3(j == 0 ? 0.0 : 2.0, 0.5 * j, 0.0));
        properties[VykNodeProperty::LclScaling].Set(VykDouble3(1.0, 1.0 + 0.1 * j, 1.0));
        joint->SetRotationPivot(0, VykVector4(0.25 * j, 0.0, 0.1, 1.0));
        const VykProperty& rotation = properties[VykNodeProperty::LclRotation];
        Key(rotation.GetCurve(base, "Lcl Rotation", "Z", true), {0.0, 30.0 + 10 * j, -15.0});
        Key(rotation.GetCurve(base, "Lcl Rotation", "Y", true), {5.0 * j, 0.0, 20.0});
        Key(properties[VykNodeProperty::LclTranslation].GetCurve(extra, "Lcl Translation", "X", true),
            {0.0, 1.0 + j, 0.5});
    }
    // One rotation interpolated through quaternions.
    const VykProperty& turned = joints[1]->GetNodeProperties()[VykNodeProperty::LclRotation];
    turned.GetCurveNodeOfLayer(base)->SetQuaternionInterpolation(1);
    joints[2]->SetRotationActive(true);
    VykLimits& limits = joints[2]->GetRotationLimits();
    limits.SetActive(true);
    limits.SetMinActive(false, false, true);
    limits.SetMaxActive(false, false, true);
    limits.SetMin(VykVector4(0.0, 0.0, -20.0, 0.0));
    limits.SetMax(VykVector4(0.0, 0.0, 20.0, 0.0));
    joints[0]->GetNodeProperties()[VykNodeProperty::LclTranslation].GetCurve(base, "Lcl Translation", "Y", true);
    Key(joints[0]->GetNodeProperties()[VykNodeProperty::LclTranslation].GetCurve(base, "Lcl Translation", "Y"),
        {0.0, 3.0, 1.0});

    VykNode* body = VykNode::Create(scene, "Body");
    scene->GetRootNode()->AddChild(body);
    VykMesh* mesh = VykMesh::Create(scene, "BodyShape");
    constexpr int kRows = 5;
    mesh->InitControlPoints(2 * kRows);
    for (int r = 0; r < kRows; ++r) {
        mesh->SetControlPointAt(VykVector4(2.0 * r, -0.5, 0.0, 1.0), 2 * r);
        mesh->SetControlPointAt(VykVector4(2.0 * r, 0.5, 0.0, 1.0), 2 * r + 1);
    }
    for (int r = 0; r + 1 < kRows; ++r) {
        mesh->BeginPolygon();
        for (int corner : {2 * r, 2 * r + 2, 2 * r + 3, 2 * r + 1})
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    body->SetNodeAttribute(mesh);
    VykSkin* skin = VykSkin::Create(scene, "BodySkin");
    mesh->AddDeformer(skin);
    for (int j = 0; j < 4; ++j) {
        VykCluster* cluster = VykCluster::Create(scene, ("Cluster" + std::to_string(j)).c_str());
        cluster->SetLink(joints[j]);
        cluster->SetTransformMatrix(body->EvaluateGlobalTransform());
        cluster->SetTransformLinkMatrix(joints[j]->EvaluateGlobalTransform());
        for (int p = 2 * j; p < 2 * j + 4; ++p)
            cluster->AddControlPointIndex(p, p < 2 * j + 2 ? 1.0 : 0.5);
        skin->AddCluster(cluster);
    }
}

bool Export(VykManager* manager, VykScene* scene, const std::string& path)
{
    VykExporter* exporter = VykExporter::Create(manager, "exporter");
    const bool done = exporter->Initialize(path.c_str(), -1, nullptr) && exporter->Export(scene);
    exporter->Destroy();
    return done;
}

VykScene* Import(VykManager* manager, const std::string& path)
{
    VykImporter* importer = VykImporter::Create(manager, "importer");
    VykScene* scene = VykScene::Create(manager, "read");
    const bool done = importer->Initialize(path.c_str(), -1, nullptr) && importer->Import(scene);
    importer->Destroy();
    if (!done) {
        scene->Destroy();
        return nullptr;
    }
    return scene;
}

void AppendMatrix(std::string& text, const char* label, const VykAffineMatrix& m)
{
    char line[96];
    std::snprintf(line, sizeof line, " %s", label);
    text += line;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            std::snprintf(line, sizeof line, " %.9g", m[r][c]);
            text += line;
        }
}

// What thread `index` reads: the evaluations come first, so that the
// scene's caches are cold when they start.
std::string ReadScene(VykScene* scene, int index, const std::string& folder)
{
    std::string text;
    for (int step = 0; step < 6; ++step) {
        // Each thread a time of its own, and each step another.
        const double seconds = 0.05 * index + 0.13 * step;
        for (int n = 0; n < scene->GetNodeCount(); ++n) {
            VykNode* node = scene->GetNode(n);
            text += node->GetName();
            AppendMatrix(text, "G", node->EvaluateGlobalTransform(Seconds(seconds)));
            AppendMatrix(text, "L", node->EvaluateLocalTransform(Seconds(seconds)));
            const VykVector4& t = node->EvaluateLocalTranslation(Seconds(seconds));
            char line[96];
            std::snprintf(line, sizeof line, " T %.9g %.9g %.9g\n", t[0], t[1], t[2]);
            text += line;
            const VykPropertyValue* value =
                node->GetNodeProperties()[VykNodeProperty::LclRotation].Evaluate(Seconds(seconds));
            VykDouble3 r;
            if (value && value->Get(&r, eVykDouble3)) {
                std::snprintf(line, sizeof line, " R %.9g %.9g %.9g\n", r[0], r[1], r[2]);
                text += line;
            }
        }
    }
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    for (int i = 0; i < scene->GetMemberCount(); ++i) {
        const VykObject* object = scene->GetMember(i);
        text += std::string(object->GetName()) + " links " +
                std::to_string(object->GetRootProperty().GetSrcObjectCountByCriteria(nodes)) + "\n";
    }
    text += vyk_scene_dump::DumpScene(scene, folder);
    return text;
}

class VykSceneReadThreads : public VykTempFolderTest
{
};

TEST_F(VykSceneReadThreads, EightThreadsReadAndEvaluateOneSceneAsOneThreadDoes)
{
    VykManager* manager = VykManager::Create();
    VykScene* built = VykScene::Create(manager, "built");
    BuildScene(built);
    const std::string path = PathOf("skinned.vyk");
    ASSERT_TRUE(Export(manager, built, path));
    built->Destroy();

    // What each thread's reads give on one thread, on a scene of their own.
    std::vector<std::string> expected;
    {
        VykScene* alone = Import(manager, path);
        ASSERT_NE(alone, nullptr);
        for (int t = 0; t < kThreads; ++t)
            expected.push_back(ReadScene(alone, t, PathOf("")));
        alone->Destroy();
    }
    ASSERT_NE(expected[0].find("Cluster3 links 1"), std::string::npos) << expected[0];
    ASSERT_NE(expected[0], expected[1]);

    for (int round = 0; round < kRounds; ++round) {
        VykScene* shared = Import(manager, path);
        ASSERT_NE(shared, nullptr);
        std::vector<std::string> got(kThreads);
        std::vector<std::thread> threads;
        shared->BeginConcurrentReads();
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] { got[t] = ReadScene(shared, t, PathOf("")); });
        for (std::thread& thread : threads)
            thread.join();
        shared->EndConcurrentReads();
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(got[t], expected[t]) << "thread " << t << " round " << round;
        // The thread that goes on with the scene finds it as one thread left it.
        EXPECT_EQ(ReadScene(shared, 3, PathOf("")), expected[3]);
        shared->Destroy();
    }
    manager->Destroy();
}

} // namespace vyk_scene_read_thread_test
