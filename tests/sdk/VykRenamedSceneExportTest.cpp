// Exports of scenes whose every node name must change on the way out: the
// writers of formats with strict names run the scene renamer first.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykFinishesWithin.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace vyk_renamed_scene_export_test {

// Builds, for each table row, a flat scene of nodes named by the row's function, exports it under
// a time limit, and checks that the exporter reports success and leaves a non-empty file. Each row
// gets its own manager, while one temporary folder serves them all.
struct Case
{
    const char* scene;
    // The name of node i.
    std::string (*name)(int);
    int nodes;
    const char* extension;
};

std::string Numbered(int i) { return "node-" + std::to_string(i); }
// Ignores the index, so all the nodes under the root collide on one name.
std::string Same(int) { return "node"; }

const Case kCases[] = {
    {"64 nodes node-<i>", Numbered, 64, ".3ds"},
    {"64 nodes node-<i>", Numbered, 64, ".obj"},
    {"64 nodes node-<i>", Numbered, 64, ".dxf"},
    {"200 nodes all named node", Same, 200, ".3ds"},
    {"200 nodes all named node", Same, 200, ".obj"},
    {"200 nodes all named node", Same, 200, ".dxf"},
};

TEST(RenamedSceneExport, EndsAndWritesTheFile)
{
    VykTestTempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.scene) + " to " + c.extension);
        VykManager* manager = VykManager::Create();
        VykScene* scene = VykScene::Create(manager, "scene");
        VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
        for (int i = 0; i < c.nodes; ++i)
            scene->GetRootNode()->AddChild(VykNode::Create(scene, c.name(i).c_str()));
        // Node count and extension together keep the paths apart, as in scene64.3ds and
        // scene200.3ds; a row repeating both would find the earlier row's file, and the file check
        // below could pass on it.
        const std::string path = folder.PathOf(std::string("scene") + std::to_string(c.nodes) + c.extension);
        VykExporter* exporter = VykExporter::Create(manager, "exporter");
        bool exported = false;
        VykFinishesWithin(std::chrono::seconds(60), path.c_str(), [&] {
            // Export runs only if Initialize succeeded; otherwise the result stays false.
            exported = exporter->Initialize(path.c_str(), -1, settings) && exporter->Export(scene);
        });
        EXPECT_TRUE(exported) << exporter->GetStatus().GetErrorString();
        // The size is read only for an existing file, since file_size throws on a missing path.
        EXPECT_TRUE(std::filesystem::is_regular_file(path) && std::filesystem::file_size(path) > 0);
        exporter->Destroy();
        manager->Destroy();
    }
}

} // namespace vyk_renamed_scene_export_test
