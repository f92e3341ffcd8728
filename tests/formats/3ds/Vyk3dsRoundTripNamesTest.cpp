// Names and materials after a 3DS export and import: names that fit the
// format come back as they were, the others are changed with a notice, and
// materials no polygon uses are written too.
#include "tests/formats/3ds/Vyk3dsWriterTestSupport.h"

#include <fstream>
#include <string>

namespace vyk_3ds_round_trip_names_test {

class Vyk3dsRoundTripNames : public Vyk3dsWriterTest
{
protected:
    // A one-triangle mesh with UVs under a new node; its polygon uses the
    // node's first material.
    VykNode* AddTriangle(const char* name, VykNode* parent = nullptr)
    {
        VykNode* node = AddNode(name, parent);
        VykMesh* mesh = VykMesh::Create(mScene, "");
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(3);
        for (int i = 0; i < 3; ++i)
            mesh->SetControlPointAt(VykVector4(i, i == 2 ? 1 : 0, 0, 1), i);
        mesh->InitMaterialIndices(eVykByPolygon);
        mesh->BeginPolygon(0);
        for (int i = 0; i < 3; ++i)
            mesh->AddPolygon(i);
        mesh->EndPolygon();
        VykLayerElementUV* uvs = mesh->CreateElementUV("map");
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        for (int i = 0; i < 3; ++i) {
            uvs->GetDirectArray().Add(VykVector2(0.5 * i, 0.25 * i));
            uvs->GetIndexArray().Add(i);
        }
        return node;
    }

    VykSurfacePhong* AddMaterial(const char* name, VykNode* node, double green)
    {
        auto* material = VykSurfacePhong::Create(mScene, name);
        material->DiffuseColor.Set(VykDouble3(0.25, green, 0.5));
        if (node)
            node->AddMaterial(material);
        return material;
    }

    std::string Notices() const
    {
        std::string text;
        const VykIssueEntry* entry = mIssueLog->GetEntry(VykIssueLog::eConversionLimit);
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i)
            text += entry->GetDetail(i)->Buffer();
        return text;
    }

    static int CountNamed(VykScene* scene, const std::string& name)
    {
        int count = 0;
        for (int m = 0; m < scene->GetMaterialCount(); ++m)
            count += name == scene->GetMaterial(m)->GetName();
        return count;
    }
};

TEST_F(Vyk3dsRoundTripNames, NamesThatFitComeBackAsTheyAreAndUnusedMaterialsToo)
{
    VykNode* group = AddNode("grp");
    VykNode* textured = AddTriangle("tri", group);
    VykSurfacePhong* blue = AddMaterial("blue", textured, 0.0);
    const std::string image = mFolder.PathOf("wall.png");
    std::ofstream(image, std::ios::binary) << "pixels";
    auto* texture = VykFileTexture::Create(mScene, "wall");
    texture->SetFileName(image.c_str());
    blue->DiffuseColor.ConnectSrcObject(texture);
    // On the node but on no polygon, and on no node at all.
    AddMaterial("unused", textured, 0.75);
    AddMaterial("loose", nullptr, 0.625);
    // A material of a node's name: materials and objects are apart in 3DS.
    AddMaterial("Box", AddTriangle("Box"), 0.5);
    AddNode("Cylinder_long_name");
    AddMaterial("a_material_name_too_long", nullptr, 0.375);

    VykScene* back = ReadBack(Export("names.3ds"));
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    const struct
    {
        const char* written;
        const char* read;
        bool attribute;
    } nodes[] = {{"grp", "grp", false},
                 {"tri", "tri", true},
                 {"Box", "Box", true},
                 {"Cylinder_long_name", "Cylinder_l", false}};
    for (const auto& n : nodes) {
        VykNode* node = back->FindNodeByName(n.read);
        ASSERT_NE(node, nullptr) << n.written;
        EXPECT_EQ(node->GetNodeAttribute() != nullptr, n.attribute) << n.written;
    }
    EXPECT_EQ(back->FindNodeByName("tri")->GetParent(), back->FindNodeByName("grp"));

    const struct
    {
        const char* written;
        const char* read;
        double green;
    } materials[] = {{"blue", "blue", 0.0},
                     {"unused", "unused", 0.75},
                     {"loose", "loose", 0.625},
                     {"Box", "Box", 0.5},
                     {"a_material_name_too_long", "a_material_name", 0.375}};
    for (const auto& m : materials) {
        EXPECT_EQ(CountNamed(back, m.read), 1) << m.written;
        auto* material = static_cast<VykSurfacePhong*>(back->GetMaterial(m.read));
        ASSERT_NE(material, nullptr) << m.written;
        VykDouble3 diffuse;
        material->DiffuseColor.Get(diffuse);
        EXPECT_NEAR(diffuse[1], m.green, 1.0 / 255) << m.written;
    }
    EXPECT_EQ(back->GetMaterialCount(), int(std::size(materials)));
    const VykSurfaceMaterial* triangleMaterial = back->FindNodeByName("tri")->GetMaterial(0);
    ASSERT_NE(triangleMaterial, nullptr);
    EXPECT_STREQ(triangleMaterial->GetName(), "blue");
    EXPECT_EQ(triangleMaterial->FindProperty("DiffuseColor").GetSrcObjectCount(), 1);

    // Only what was changed is told, each with its new name.
    const std::string notices = Notices();
    for (const char* changed : {"\"Cylinder_long_name\" is written as \"Cylinder_l\"",
                                "\"a_material_name_too_long\" is written as \"a_material_name\""})
        EXPECT_NE(notices.find(changed), std::string::npos) << changed << " in " << notices;
    for (const char* kept : {"\"grp\"", "\"tri\"", "\"blue\"", "\"Box\"", "\"unused\"", "\"loose\""})
        EXPECT_EQ(notices.find(kept), std::string::npos) << kept << " in " << notices;
}

// A material whose faces carry two different textures needs two 3DS
// materials: the first keeps the name, the second gets another, with a notice.
TEST_F(Vyk3dsRoundTripNames, AMaterialWithTwoTexturesKeepsItsNameOnce)
{
    const std::string image = mFolder.PathOf("one.png"), other = mFolder.PathOf("two.png");
    std::ofstream(image, std::ios::binary) << "pixels";
    std::ofstream(other, std::ios::binary) << "pixels";
    VykSurfacePhong* shared = nullptr;
    for (const auto& [name, file] : {std::pair{"first", image}, std::pair{"second", other}}) {
        VykNode* node = AddTriangle(name);
        if (!shared)
            shared = AddMaterial("blue", node, 0.25);
        else
            node->AddMaterial(shared);
        auto* texture = VykFileTexture::Create(mScene, name);
        texture->SetFileName(file.c_str());
        // Each node's texture on its own layer element: the layer holds it.
        VykMesh* mesh = node->GetMesh();
        mesh->InitTextureIndices(eVykByPolygon, eVykTextureDiffuse);
        mesh->AddTexture(texture, 0, eVykTextureDiffuse);
    }
    VykScene* back = ReadBack(Export("twice.3ds"));
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    EXPECT_EQ(CountNamed(back, "blue"), 1);
    EXPECT_STREQ(back->FindNodeByName("first")->GetMaterial(0)->GetName(), "blue");
    EXPECT_STRNE(back->FindNodeByName("second")->GetMaterial(0)->GetName(), "blue");
    EXPECT_NE(Notices().find("Material \"blue\" is also written as"), std::string::npos) << Notices();
}

} // namespace vyk_3ds_round_trip_names_test
