// A mesh file whose arrays are damaged one at a time (an element count that
// contradicts the stored bytes or values): the import is refused as a
// corrupt file, in binary and ASCII files alike.
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <fstream>
#include <regex>
#include <string>

namespace vyk7_test {

class NativeVyk7DamagedArray : public NativeVyk7
{
protected:
    // A scene with one triangle mesh carrying normals and UVs.
    VykScene* MakeScene()
    {
        VykScene* scene = VykScene::Create(mManager, "source");
        VykMesh* mesh = VykMesh::Create(scene, "mesh");
        mesh->InitControlPoints(3);
        mesh->SetControlPointAt(VykVector4(0, 0, 0, 0), 0);
        mesh->SetControlPointAt(VykVector4(1, 0, 0, 0), 1);
        mesh->SetControlPointAt(VykVector4(0, 1, 0, 0), 2);
        mesh->BeginPolygon();
        for (int corner : {0, 1, 2})
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
        mesh->BuildEdges();
        VykLayer* layer = mesh->GetLayer(0) ? mesh->GetLayer(0) : mesh->GetLayer(mesh->CreateLayer());
        VykLayerElementNormal* normals = VykLayerElementNormal::Create(mesh, "");
        normals->SetMappingMode(eVykByControlPoint);
        for (int i = 0; i < 3; ++i)
            normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
        layer->SetNormals(normals);
        VykLayerElementUV* uvs = VykLayerElementUV::Create(mesh, "map1");
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        for (int i = 0; i < 3; ++i)
            uvs->GetDirectArray().Add(VykVector2(i * 0.5, 1 - i * 0.5));
        for (int index : {0, 1, 2})
            uvs->GetIndexArray().Add(index);
        layer->SetUVs(uvs, eVykTextureDiffuse);
        VykNode* node = VykNode::Create(scene, "n");
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
        return scene;
    }

    static std::string Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Save(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Makes the array of the field name claim one element more than it
    // holds: the count word after its code in a binary file, its "*N" in an
    // ASCII one. False when the field is not found.
    static bool ClaimOneMore(std::string& bytes, const std::string& name, char code, bool binary)
    {
        if (binary) {
            const std::string key = std::string(1, static_cast<char>(name.size())) + name + code;
            const size_t at = bytes.find(key);
            if (at == std::string::npos)
                return false;
            char& low = bytes[at + key.size()];
            low = static_cast<char>(low + 1);
            return true;
        }
        std::smatch match;
        if (!std::regex_search(bytes, match, std::regex("\\b" + name + ": \\*([0-9]+)")))
            return false;
        const std::string more = name + ": *" + std::to_string(std::stoi(match[1].str()) + 1);
        bytes.replace(static_cast<size_t>(match.position(0)), static_cast<size_t>(match.length(0)), more);
        return true;
    }
};

TEST_F(NativeVyk7DamagedArray, AnArrayWhoseCountContradictsItsBytesRefusesTheImport)
{
    const struct {
        const char* field;
        char code;
    } arrays[] = {
        {"Vertices", 'd'}, {"PolygonVertexIndex", 'i'}, {"Edges", 'i'},
        {"Normals", 'd'},  {"UV", 'd'},                 {"UVIndex", 'i'},
    };
    VykScene* source = MakeScene();
    for (const int format : {0, 1}) {
        const bool binary = format == 0;
        const std::string path = PathOf(binary ? "mesh.vyk" : "mesh_ascii.vyk");
        ASSERT_TRUE(Export(source, path, format));
        const std::string whole = Load(path);
        {
            VykScene* read = VykScene::Create(mManager, "whole");
            ASSERT_EQ(Import(read, path), 0) << "the undamaged file reads";
        }
        for (const auto& array : arrays) {
            SCOPED_TRACE(std::string(array.field) + (binary ? " binary" : " ascii"));
            std::string damaged = whole;
            ASSERT_TRUE(ClaimOneMore(damaged, array.field, array.code, binary));
            const std::string damagedPath = PathOf("damaged.vyk");
            Save(damagedPath, damaged);
            VykScene* read = VykScene::Create(mManager, "target");
            EXPECT_EQ(Import(read, damagedPath), VykStatus::InvalidFile);
        }
    }
}

} // namespace vyk7_test
