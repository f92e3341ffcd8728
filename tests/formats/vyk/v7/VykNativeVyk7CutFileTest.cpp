// A VYK 7 file cut short is never read as a complete one: a cut of a written
// file is refused with a message, or reads the whole scene.
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "tests/support/VykSceneDump.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NativeVyk7CutFile : public vyk7_test::NativeVyk7
{
protected:
    // Two nodes with a small mesh each, so that a cut can fall between an
    // object and the data it needs.
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "cutScene");
        for (const char* name : {"First", "Second"}) {
            VykNode* node = VykNode::Create(scene, name);
            scene->GetRootNode()->AddChild(node);
            VykMesh* mesh = VykMesh::Create(scene, (std::string(name) + "Mesh").c_str());
            mesh->InitControlPoints(3);
            for (int i = 0; i < 3; ++i)
                mesh->SetControlPointAt(VykVector4(i, i % 2, 0, 1), i);
            mesh->BeginPolygon(0, -1, -1, false);
            for (int i = 0; i < 3; ++i)
                mesh->AddPolygon(i);
            mesh->EndPolygon();
            node->SetNodeAttribute(mesh);
        }
        return scene;
    }

    // The dump of the scene read from path; empty when the import fails.
    std::string ReadBack(const std::string& path, int& code, std::string& message)
    {
        VykScene* read = VykScene::Create(mManager, "read");
        VykImporter* importer = VykImporter::Create(mManager, "");
        const bool imported = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(read, false);
        code = importer->GetStatus().GetCode();
        message = importer->GetStatus().GetErrorString();
        importer->Destroy();
        std::string dump = imported ? vyk_scene_dump::DumpScene(read, "") : std::string();
        read->Destroy();
        return dump;
    }
};

TEST_F(NativeVyk7CutFile, ACutFileIsRefusedOrReadWhole)
{
    VykScene* scene = BuildScene();
    // The binary and the encrypted forms.
    for (const int format : {0, 2}) {
        SCOPED_TRACE(format);
        const std::string path = PathOf("whole.vyk");
        ASSERT_TRUE(Export(scene, path, format));
        const std::string bytes = ReadAll(path);
        int code = 0;
        std::string message;
        const std::string whole = ReadBack(path, code, message);
        ASSERT_FALSE(whole.empty()) << message;
        // Every cut within the header's and the footer's reach, and cuts at a
        // stride prime to the record sizes in between.
        constexpr size_t kEnds = 256;
        constexpr size_t kStride = 97;
        for (size_t length = 0; length < bytes.size();
             length += (length < kEnds || length + kEnds >= bytes.size()) ? 1 : kStride) {
            const std::string cut = MakeFile("cut.vyk", bytes.substr(0, length));
            const std::string read = ReadBack(cut, code, message);
            if (read.empty()) {
                EXPECT_NE(code, 0) << "cut at " << length;
                EXPECT_FALSE(message.empty()) << "cut at " << length;
            } else {
                EXPECT_EQ(read, whole) << "a file cut at " << length << " of " << bytes.size() << " read short";
            }
        }
    }
}

} // namespace
