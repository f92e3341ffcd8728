// One importer reads several files in a row, of one format or of several:
// each scene gets what a fresh importer gives it, with nothing of the file
// read before.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykSceneDump.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ImporterReuse, EachFileReadsAsWithAFreshImporter)
{
    const std::string data = VYK_TEST_DATA_DIR;
    VykTestTempFolder folder("vykreuse");
    ASSERT_TRUE(folder.IsValid());
    VykManager* manager = VykManager::Create();
    // A VYK file, with takes and scene information of its own.
    const std::string vyk = folder.PathOf("animated.vyk");
    {
        // The 3DS file is imported and exported again to get a VYK file in the temp folder. The
        // importer and exporter used for this are destroyed here and have no part in the
        // comparison.
        VykImporter* importer = VykImporter::Create(manager, "importer");
        VykExporter* exporter = VykExporter::Create(manager, "exporter");
        VykScene* scene = VykScene::Create(manager, "animated");
        ASSERT_TRUE(importer->Initialize((data + "/3ds/RotatingCube.3DS").c_str()) && importer->Import(scene));
        ASSERT_TRUE(exporter->Initialize(vyk.c_str()) && exporter->Export(scene));
        scene->Destroy();
        exporter->Destroy();
        importer->Destroy();
    }
    // The VYK file stands at indexes 1 and 3 with a 3DS file between, so the reused importer has
    // to come back to a format it has left. The two OBJ files, at 0 and 4, do the same.
    const std::vector<std::string> files = {data + "/obj/cube_usemtl.obj", vyk, data + "/3ds/test1.3ds", vyk,
                                            data + "/obj/spider.obj",      data + "/bvh/01_01.bvh",
                                            data + "/collada/duck.dae",    data + "/dxf/issue_2229.dxf"};
    std::vector<std::string> fresh;
    for (const std::string& file : files) {
        VykImporter* importer = VykImporter::Create(manager, "fresh");
        VykScene* scene = VykScene::Create(manager, "scene");
        // A failed import is reported but does not end the loop, so fresh still gets one dump per
        // file and fresh[i] stays in step with files[i].
        EXPECT_TRUE(importer->Initialize(file.c_str()) && importer->Import(scene)) << file;
        fresh.push_back(vyk_scene_dump::DumpScene(scene, ""));
        scene->Destroy();
        importer->Destroy();
    }
    VykImporter* reused = VykImporter::Create(manager, "reused");
    for (size_t i = 0; i < files.size(); ++i) {
        // A new scene of the same name as in the first loop takes each file, so neither old
        // content nor the name can account for a difference in the dumps.
        VykScene* scene = VykScene::Create(manager, "scene");
        EXPECT_TRUE(reused->Initialize(files[i].c_str()) && reused->Import(scene)) << files[i];
        EXPECT_EQ(vyk_scene_dump::DumpScene(scene, ""), fresh[i]) << files[i];
        scene->Destroy();
    }
    manager->Destroy();
}
