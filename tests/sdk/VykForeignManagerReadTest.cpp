// A read into a scene of another manager than the importer's. Objects of two
// managers are never connected: a reader that makes its objects in the
// importer's manager (VYK, COLLADA, the motion formats, and an archive of such
// a file) refuses such a scene and leaves it as it was; one that makes them in
// the scene's own manager (OBJ, Alembic) reads it. Either way both
// managers are destroyed afterwards, the importer's first, without fault.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace vyk_foreign_manager_read_test {

// A VYK file of one node with a mesh, written by a manager of its own.
bool WriteVykFile(const std::string& path)
{
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "written");
    VykNode* node = VykNode::Create(scene, "node");
    node->SetNodeAttribute(VykMesh::Create(scene, "mesh"));
    scene->GetRootNode()->AddChild(node);
    VykExporter* exporter = VykExporter::Create(manager, "exporter");
    const bool written = exporter->Initialize(path.c_str()) && exporter->Export(scene);
    manager->Destroy();
    return written;
}

bool WriteText(const std::string& path, const char* text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

// Small motion files of one bone, segment or marker.
const char* const kAsf = ":root\n  axis xyz\n:bonedata\n  begin\n    name a\n    direction 1 0 0\n    length 1\n"
                         "  end\n:hierarchy\n  begin\n    root a\n  end\n";
const char* const kHtr = "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 1\nNumFrames 1\n"
                         "DataFrameRate 30\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
                         "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1\n[SegmentNames&Hierarchy]\n"
                         "a\tGLOBAL\n[BasePosition]\na\t0\t0\t0\t0\t0\t0\t1\n[a]\n1\t0\t0\t0\t0\t0\t0\t1\n"
                         "[EndOfFile]\n";
const char* const kTrc = "PathFileType\t3\t(X/Y/Z)\tm.trc\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n"
                         "100.00\t100.00\t1\t1\tmm\nFrame#\tTime\tA\t\t\t\n\t\tX1\tY1\tZ1\n\n"
                         "1\t0.000\t1\t2\t3\n";

} // namespace vyk_foreign_manager_read_test

TEST(ForeignManagerRead, AReaderThatWouldConnectTwoManagersRefusesTheScene)
{
    VykTestTempFolder folder("vykforeign");
    ASSERT_TRUE(folder.IsValid());
    const std::string vyk = folder.PathOf("scene.vyk");
    ASSERT_TRUE(vyk_foreign_manager_read_test::WriteVykFile(vyk));
    const std::string asf = folder.PathOf("skeleton.asf");
    const std::string htr = folder.PathOf("motion.htr");
    const std::string trc = folder.PathOf("markers.trc");
    ASSERT_TRUE(vyk_foreign_manager_read_test::WriteText(asf, vyk_foreign_manager_read_test::kAsf));
    ASSERT_TRUE(vyk_foreign_manager_read_test::WriteText(htr, vyk_foreign_manager_read_test::kHtr));
    ASSERT_TRUE(vyk_foreign_manager_read_test::WriteText(trc, vyk_foreign_manager_read_test::kTrc));
    const std::string data = VYK_TEST_DATA_DIR;
    const std::string obj = data + "/obj/cube_usemtl.obj";
    const std::string dae = data + "/collada/box_nested_animation.dae";
    const std::string zae = data + "/zip/duck.zae";
    const std::string bvh = data + "/bvh/01_01.bvh";
    const std::string abc = data + "/alembic/suzanne.abc";
    struct Case {
        const char* what;
        const std::string& path;
        bool nonBlocking;
        bool read;
    };
    const Case cases[] = {
        {"VYK", vyk, false, false},
        {"VYK without blocking", vyk, true, false},
        {"COLLADA", dae, false, false},
        {"COLLADA in an archive", zae, false, false},
        {"BVH", bvh, false, false},
        {"ASF", asf, false, false},
        {"HTR", htr, false, false},
        {"TRC", trc, false, false},
        {"OBJ", obj, false, true},
        {"Alembic", abc, false, true},
    };
    for (const Case& c : cases) {
        VykManager* importing = VykManager::Create();
        VykManager* owning = VykManager::Create();
        VykScene* scene = VykScene::Create(owning, "scene");
        scene->GetRootNode()->AddChild(VykNode::Create(scene, "kept"));
        const int members = scene->GetMemberCount();
        VykImporter* importer = VykImporter::Create(importing, "importer");
        ASSERT_TRUE(importer->Initialize(c.path.c_str())) << c.what;
        bool read = importer->Import(scene, c.nonBlocking);
        while (c.nonBlocking && importer->IsImporting(read)) {
        }
        EXPECT_EQ(read, c.read) << c.what;
        if (c.read) {
            EXPECT_GT(scene->GetMemberCount(), members) << c.what;
        } else {
            EXPECT_EQ(importer->GetStatus().GetCode(), 1) << c.what;
            EXPECT_EQ(importer->GetStatus().GetErrorString(),
                      "Document not supported: it belongs to another manager: " + c.path)
                << c.what;
            EXPECT_EQ(scene->GetMemberCount(), members) << c.what;
            EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 1) << c.what;
        }
        for (int i = 0; i < scene->GetMemberCount(); ++i)
            EXPECT_EQ(scene->GetMember(i)->GetManager(), owning) << c.what << ": " << scene->GetMember(i)->GetName();
        importing->Destroy();
        owning->Destroy();
    }
}
