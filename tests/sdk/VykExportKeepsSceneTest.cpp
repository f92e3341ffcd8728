// Every writer leaves the scene it writes as it was: a scene holding what the
// writers convert on the way out (polygons of four and more corners, normals
// per corner, textured materials, a NURBS surface, a blend shape and a skin),
// a skeleton built in code and an animated skeleton read from a motion file
// dump the same before and after each export, whatever the writer and whether
// it succeeds.
#include "tests/support/VykWriterScene.h"
#include "tests/support/VykSceneDump.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using VykExportKeepsSceneTest = VykWriterSceneTest;

TEST_F(VykExportKeepsSceneTest, EveryExchangeWriterLeavesTheSceneAsItWas)
{
    const int formats = mManager->GetIOPluginRegistry()->GetWriterFormatCount();
    const char* const kinds[] = {"scene", "skeleton", "imported skeleton"};
    int tried = 0;
    for (int run = 0; run < 3 * formats; ++run) {
        const int format = run % formats;
        const int kind = run / formats;
        mSkeletonOnly = kind >= 1;
        mImportedSkeleton = kind == 2;
        // A fresh scene for each writer, so that one writer's change does not hide another's.
        TearDown();
        SetUp();
        VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
        if (registry->IsNativeWriter(format))
            continue;
        const std::string extension = registry->GetWriterFormatExtension(format);
        if (extension == "amc" && mSkeletonOnly) {
            // The motion file is written against the skeleton file written first.
            int asf = -1;
            ASSERT_TRUE(registry->DetectWriterFileFormat("scene.asf", asf));
            VykExporter* exporter = VykExporter::Create(mManager, "exporter");
            const std::string path = mFolder.PathOf("scene.asf");
            EXPECT_TRUE(exporter->Initialize(path.c_str(), asf, mSettings) && exporter->Export(mScene));
            exporter->Destroy();
        }
        const std::string before = vyk_scene_dump::DumpScene(mScene, "");
        const std::string path = mFolder.PathOf("scene" + std::to_string(format) + "." + extension);
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        static_cast<void>(exporter->Initialize(path.c_str(), format, mSettings) && exporter->Export(mScene));
        exporter->Destroy();
        ++tried;
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, ""), before)
            << registry->GetWriterFormatDescription(format) << " changed the "
            << kinds[kind];
    }
    EXPECT_GT(tried, 0);
}

} // namespace
