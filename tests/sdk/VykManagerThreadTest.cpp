// Managers used on several threads at once: each thread builds a scene in a
// manager of its own (made on the main thread), writes it as VYK 7 binary,
// COLLADA and OBJ, reads each file back, evaluates the nodes and destroys
// what it made; every result must be the one the same work gives on one
// thread. Non-blocking imports and exports of several managers run at once
// and give what blocking ones give.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykSceneDump.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vyk_manager_thread_test {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 3;
#else
constexpr int kRounds = 20;
#endif
constexpr int kThreads = 8;

// The formats each round writes and reads, by extension.
const char* const kExtensions[] = {"vyk", "dae", "obj"};

VykTime Seconds(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// Three nodes in a chain, each with a quad, a material and a translation
// animated over one second.
void BuildScene(VykScene* scene)
{
    VykAnimStack* stack = VykAnimStack::Create(scene, "Take");
    VykAnimLayer* layer = VykAnimLayer::Create(scene, "Base");
    stack->AddMember(layer);
    scene->SetActiveAnimStack(stack);
    VykNode* parent = scene->GetRootNode();
    for (int n = 0; n < 3; ++n) {
        const std::string name = "Node" + std::to_string(n);
        VykNode* node = VykNode::Create(scene, name.c_str());
        parent->AddChild(node);
        parent = node;
        VykMesh* mesh = VykMesh::Create(scene, (name + "Shape").c_str());
        mesh->InitControlPoints(4);
        const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(VykVector4(corners[i][0] + n, corners[i][1], 0.5 * n, 1.0), i);
        mesh->BeginPolygon();
        for (int corner : {0, 1, 2, 3})
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
        node->SetNodeAttribute(mesh);
        node->AddMaterial(VykSurfacePhong::Create(scene, (name + "Material").c_str()));
        VykAnimCurve* curve =
            node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetCurve(layer, "Lcl Translation", "X", true);
        curve->SetKeyFields(0, Seconds(0.0), float(n), eVykKeyLinear);
        curve->SetKeyFields(1, Seconds(0.5), float(n) + 2.0f, eVykKeyLinear);
        curve->SetKeyFields(2, Seconds(1.0), float(n) - 1.0f, eVykKeyLinear);
    }
}

// The global transforms of the scene's nodes at a few times, as text.
std::string Evaluate(VykScene* scene)
{
    std::string text;
    for (int i = 0; i < scene->GetNodeCount(); ++i) {
        VykNode* node = scene->GetNode(i);
        for (double t : {0.0, 0.25, 0.75}) {
            const VykAffineMatrix& m = node->EvaluateGlobalTransform(Seconds(t));
            char line[160];
            std::snprintf(line, sizeof line, "%s %.3f: %.6g %.6g %.6g\n", node->GetName(), t, m.Get(3, 0), m.Get(3, 1),
                          m.Get(3, 2));
            text += line;
        }
    }
    return text;
}

bool Export(VykManager* manager, VykScene* scene, const std::string& path)
{
    VykExporter* exporter = VykExporter::Create(manager, "exporter");
    const bool done = exporter->Initialize(path.c_str(), -1, nullptr) && exporter->Export(scene);
    exporter->Destroy();
    return done;
}

// The dump and the evaluation of the file read into a new scene; "failed"
// when the import fails.
std::string Import(VykManager* manager, const std::string& path, const std::string& folder)
{
    VykImporter* importer = VykImporter::Create(manager, "importer");
    VykScene* scene = VykScene::Create(manager, "read");
    const bool done = importer->Initialize(path.c_str(), -1, nullptr) && importer->Import(scene);
    importer->Destroy();
    const std::string result = done ? vyk_scene_dump::DumpScene(scene, folder) + Evaluate(scene) : "failed";
    scene->Destroy();
    return result;
}

// One round in a manager: for each format, what reading back the written
// scene gives.
std::vector<std::string> RunRound(VykManager* manager, const std::string& folder)
{
    VykScene* scene = VykScene::Create(manager, "scene");
    BuildScene(scene);
    std::vector<std::string> results;
    for (const char* extension : kExtensions) {
        const std::string path = folder + "/scene." + extension;
        results.push_back(Export(manager, scene, path) ? Import(manager, path, folder) : "not written");
    }
    scene->Destroy();
    return results;
}

class VykManagerThreads : public VykTempFolderTest
{
protected:
    std::string Folder(int index) const
    {
        const std::string folder = PathOf("m" + std::to_string(index));
        std::filesystem::create_directories(folder);
        return folder;
    }
};

TEST_F(VykManagerThreads, ManagersOnSeparateThreadsReadAndWriteAsOnOneThread)
{
    // What one thread gets, with the first manager alive beside the one used
    // (the work must not depend on which manager was made first).
    VykManager* first = VykManager::Create();
    VykManager* single = VykManager::Create();
    const std::vector<std::string> expected = RunRound(single, Folder(99));
    single->Destroy();
    for (size_t f = 0; f < expected.size(); ++f) {
        SCOPED_TRACE(kExtensions[f]);
        ASSERT_NE(expected[f], "failed");
        ASSERT_NE(expected[f], "not written");
        EXPECT_NE(expected[f].find("VykMesh"), std::string::npos) << expected[f];
    }
    // The animation is read back and evaluated (OBJ holds none).
    EXPECT_NE(expected[0].find("Node0 0.250: 1 0 0"), std::string::npos) << expected[0];

    std::vector<VykManager*> managers;
    std::vector<std::string> folders;
    for (int t = 0; t < kThreads; ++t) {
        managers.push_back(VykManager::Create());
        folders.push_back(Folder(t));
    }
    std::vector<std::vector<std::string>> differing(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const std::vector<std::string> got = RunRound(managers[t], folders[t]);
                for (size_t f = 0; f < got.size(); ++f) {
                    if (got[f] != expected[f])
                        differing[t].push_back(std::string(kExtensions[f]) + " round " + std::to_string(round) +
                                               ":\n" + got[f]);
                }
                // Each round starts from an empty manager, as a server's would.
                managers[t]->DestroyAllObjects();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(differing[t].empty()) << differing[t].front();
        managers[t]->Destroy();
    }
    first->Destroy();
}

// Non-blocking imports and exports of two managers at once.
TEST_F(VykManagerThreads, NonBlockingImportsAndExportsOfTwoManagersRunAtOnce)
{
    constexpr int kManagers = 2;
    std::vector<VykManager*> managers;
    std::vector<VykScene*> scenes;
    std::vector<std::string> folders;
    for (int m = 0; m < kManagers; ++m) {
        managers.push_back(VykManager::Create());
        scenes.push_back(VykScene::Create(managers[m], "scene"));
        BuildScene(scenes[m]);
        folders.push_back(Folder(m));
    }
    for (const char* extension : kExtensions) {
        SCOPED_TRACE(extension);
        // The same file name, in a folder of its own.
        const std::string blocking = Folder(kManagers) + "/scene." + extension;
        const std::string expected = Export(managers[0], scenes[0], blocking)
                                         ? Import(managers[0], blocking, Folder(kManagers))
                                         : "not written";
        ASSERT_NE(expected, "failed");

        std::vector<VykExporter*> exporters;
        for (int m = 0; m < kManagers; ++m) {
            exporters.push_back(VykExporter::Create(managers[m], "exporter"));
            const std::string path = folders[m] + "/scene." + extension;
            ASSERT_TRUE(exporters[m]->Initialize(path.c_str(), -1, nullptr));
            ASSERT_TRUE(exporters[m]->Export(scenes[m], true));
        }
        for (VykExporter* exporter : exporters) {
            bool result = false;
            while (exporter->IsExporting(result))
                std::this_thread::yield();
            EXPECT_TRUE(result);
            exporter->Destroy();
        }

        std::vector<VykImporter*> importers;
        std::vector<VykScene*> read;
        for (int m = 0; m < kManagers; ++m) {
            importers.push_back(VykImporter::Create(managers[m], "importer"));
            read.push_back(VykScene::Create(managers[m], "read"));
            const std::string path = folders[m] + "/scene." + extension;
            ASSERT_TRUE(importers[m]->Initialize(path.c_str(), -1, nullptr));
            ASSERT_TRUE(importers[m]->Import(read[m], true));
        }
        for (int m = 0; m < kManagers; ++m) {
            bool result = false;
            while (importers[m]->IsImporting(result))
                std::this_thread::yield();
            EXPECT_TRUE(result);
            importers[m]->Destroy();
            EXPECT_EQ(vyk_scene_dump::DumpScene(read[m], folders[m]) + Evaluate(read[m]), expected);
            read[m]->Destroy();
        }
    }
    for (VykManager* manager : managers)
        manager->Destroy();
}

} // namespace vyk_manager_thread_test
