// Material records into Phong materials and their maps into file textures.
#include "tests/formats/3ds/Vyk3dsReaderTestFiles.h"
#include "tests/formats/3ds/Vyk3dsReaderTestScene.h"
#include "tests/support/VykTestTempFolder.h"

#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"

#include <cmath>
#include <string>
#include <vector>

namespace vyk_3ds_reader_test {

// Builds small 3ds files in memory, writes them to a temporary folder, imports them and checks the
// Phong materials, file textures and node connections that come out. The fixture holds the folder
// and the file under construction, to which a test first adds its records. Writing and importing
// come next, and the results are then looked up by name in the scene. A test that imports one file
// under several conditions writes it itself and calls TearDown and SetUp before each import, so
// that no objects or options carry over.
class Vyk3dsMaterialImport : public Vyk3dsImportTest
{
protected:
    // Writes the file and imports it with the default options.
    void WriteAndImport()
    {
        const std::string path = mFolder.PathOf("materials.3ds");
        // A failed ASSERT leaves only this method, not the test that called it, so tests still
        // check for null what they look up afterwards.
        ASSERT_TRUE(mFile.Write(path));
        ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
    }
    // Searches the objects connected to the scene's root property. The class id in the criteria is
    // what makes the static_cast valid, and the tests take null to mean that there is no such
    // material.
    VykSurfacePhong* Material(const char* name) const
    {
        return static_cast<VykSurfacePhong*>(mScene->GetRootProperty().FindSrcObjectByCriteria(
            VykCriteria::ObjectType(VykSurfacePhong::ClassId), name));
    }
    // Goes by the texture's own name, which is the bitmap name with any suffix the reader added,
    // not by the path of the image.
    VykFileTexture* Texture(const char* name) const
    {
        return static_cast<VykFileTexture*>(mScene->GetRootProperty().FindSrcObjectByCriteria(
            VykCriteria::ObjectType(VykFileTexture::ClassId), name));
    }

    // Belongs to the fixture object and not to the scene, so a file written once can still be
    // imported after TearDown and SetUp.
    VykTestTempFolder mFolder{"vyk3ds"};
    // Gathers records until it is written. Each test has a fixture object of its own and so starts
    // with an empty file.
    Vyk3dsTestFile mFile;
};

TEST_F(Vyk3dsMaterialImport, ColourAndFactorFormulas)
{
    // The expected numbers fit an exponent of 2^(20 * shininess) and a specular factor of strength
    // * 4/3: 0.25 gives 2^5 = 32, and 0.36 gives 0.48. Strength 0.75 is where the factor reaches
    // 1.
    const struct
    {
        const char* name;
        float shininess, strength, selfIllumination;
        double exponent, specularFactor;
    } cases[] = {
        {"shiny", 0.5f, 0.75f, 0.0f, 1024.0, 1.0},
        {"dull", 0.0f, 0.0f, 0.25f, 1.0, 0.0},
        {"middle", 0.25f, 0.36f, 0.0f, 32.0, 0.48},
    };
    for (const auto& c : cases) {
        Tk3dsMaterial* material = mFile.Material(c.name);
        material->shininess = c.shininess;
        material->shininessStrength = c.strength;
        material->selfIllumination = c.selfIllumination;
        // Full red makes the emissive check below telling: a self-illuminated material that takes
        // its diffuse colour shows 1.0 in the first component, where the default shows 0.
        material->diffuse[0] = 1.0f;
        // 25 percent is a whole number and 0.25 is exact in binary, so the check below can ask for
        // equality.
        material->transparency = 0.25f;
    }
    WriteAndImport();
    for (const auto& c : cases) {
        VykSurfacePhong* material = Material(c.name);
        ASSERT_NE(material, nullptr) << c.name;
        // The shininess values are whole percentages, so they survive the file. One percent off
        // would change the exponent by a factor of 2^0.2, about 1.15, far beyond this tolerance.
        EXPECT_NEAR(material->ShininessExponent.GetDouble(), c.exponent, 1e-4) << c.name;
        // The file keeps percentages as whole numbers.
        EXPECT_NEAR(material->SpecularFactor.GetDouble(), c.specularFactor, 0.01) << c.name;
        EXPECT_DOUBLE_EQ(material->TransparencyFactor.GetDouble(), 0.25) << c.name;
        VykDouble3 emissive;
        material->EmissiveColor.Get(emissive);
        // Self-illumination 0 leaves the emissive colour at its default (black).
        EXPECT_EQ(emissive[0], c.selfIllumination != 0.0f ? 1.0 : 0.0) << c.name;
        // Without self-illumination the factor is 1.0 and not 0; the black colour alone keeps the
        // material from glowing.
        EXPECT_NEAR(material->EmissiveFactor.GetDouble(), c.selfIllumination != 0.0f ? 0.25 : 1.0, 1e-6) << c.name;
    }
}

TEST_F(Vyk3dsMaterialImport, TexturePlacementAlphaAndWrap)
{
    // The translations fit a map scaled and turned about its middle. Scale 2 gives 0.5 - 2 * 0.5 =
    // -0.5. A scale of 0 counts as 1, so an offset of 0.25 gives plain -0.25. The quarter turn
    // takes (0.5, 0.5) to (0.5, -0.5), and (0, 1) brings the middle back.
    const struct
    {
        const char* bitmap;
        float percent, uScale, vScale, uOffset, vOffset, rotation;
        int tiling;
        double u, v;     // "Translation"
        bool useMaterial;
        int wrap;
    } cases[] = {
        {"plain.png", 1.0f, 1, 1, 0, 0, 0, 1, 0.0, 0.0, false, 0},
        {"scaled.png", 0.5f, 2, 1, 0, 0, 0, 2, -0.5, 0.0, true, 1},
        {"zero.png", 1.0f, 0, 0, 0.25f, 0, 0, 1, -0.25, 0.0, false, 0},
        {"turned.png", 1.0f, 1, 1, 0, 0, 90, 1, 0.0, 1.0, false, 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each record needs a material name of its own, as the toolkit keeps one record per name.
        // The checks below find the textures by bitmap instead.
        Tk3dsMaterial* material = mFile.Material(("m" + std::to_string(index++)).c_str(), c.bitmap);
        material->texture.percent = c.percent;
        material->texture.uScale = c.uScale;
        material->texture.vScale = c.vScale;
        material->texture.uOffset = c.uOffset;
        material->texture.vOffset = c.vOffset;
        material->texture.rotation = c.rotation;
        material->texture.tiling = c.tiling;
    }
    WriteAndImport();
    for (const auto& c : cases) {
        VykFileTexture* texture = Texture(c.bitmap);
        ASSERT_NE(texture, nullptr) << c.bitmap;
        VykDouble3 translation;
        texture->Translation.Get(translation);
        EXPECT_NEAR(translation[0], c.u, 1e-6) << c.bitmap;
        EXPECT_NEAR(translation[1], c.v, 1e-6) << c.bitmap;
        EXPECT_EQ(texture->FindProperty("UseMaterial").GetBool(), c.useMaterial) << c.bitmap;
        EXPECT_NEAR(texture->Alpha.GetDouble(), c.percent, 1e-6) << c.bitmap;
        EXPECT_EQ(texture->WrapModeU.GetInt(), c.wrap) << c.bitmap;
        EXPECT_EQ(texture->WrapModeV.GetInt(), c.wrap) << c.bitmap;
        // The record holds the bare bitmap name; the texture must place it in the folder the 3ds
        // file was read from.
        EXPECT_EQ(std::string(texture->GetFileName()), mFolder.PathOf(c.bitmap)) << c.bitmap;
    }
}

// A bitmap name taken by an earlier material's texture gets "-j"; a second
// map ".2" as well. The faces carry the second map on layer 0 and the first
// on layer 1, added on top; at the end the textures move onto the materials:
// a material with both maps gets a layered texture of the two. A mesh without
// material groups gets no material.
TEST_F(Vyk3dsMaterialImport, SharedBitmapNamesAndSecondMaps)
{
    mFile.Material("first", "wall.jpg");
    mFile.Material("second", "wall.jpg", "wall.jpg");
    mFile.Material("plain");
    Tk3dsMesh* mesh = mFile.Mesh("box", 8, 4, true);
    // The numbers are face indices. The order of the groups is the order in which the node lists
    // its materials, checked at the end.
    Vyk3dsTestFile::Groups(mesh, {{"first", {0, 1}}, {"second", {2, 3}}});
    mFile.Mesh("bare", 8, 4, true);
    WriteAndImport();
    EXPECT_NE(Texture("wall.jpg"), nullptr);
    EXPECT_NE(Texture("wall.jpg-1"), nullptr);
    EXPECT_NE(Texture("wall.jpg-1.2"), nullptr);
    // "plain" counts too, although no face uses it: materials come from the records, not from
    // their use.
    EXPECT_EQ(mScene->GetMemberCount<VykSurfaceMaterial>(), 3);
    // The base class id also matches file textures, so the same criteria serve for the materials
    // and for the contents of the layered texture.
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    ASSERT_NE(Material("first"), nullptr);
    ASSERT_EQ(Material("first")->DiffuseColor.GetSrcObjectCountByCriteria(textures), 1);
    EXPECT_EQ(Material("first")->DiffuseColor.GetSrcObjectByCriteria(textures, 0), Texture("wall.jpg"));
    ASSERT_NE(Material("second"), nullptr);
    auto* layered = static_cast<VykLayeredTexture*>(
        Material("second")->DiffuseColor.GetSrcObjectByCriteria(VykCriteria::ObjectType(VykLayeredTexture::ClassId), 0));
    ASSERT_NE(layered, nullptr);
    ASSERT_EQ(layered->GetRootProperty().GetSrcObjectCountByCriteria(textures), 2);
    EXPECT_EQ(layered->GetRootProperty().GetSrcObjectByCriteria(textures, 0), Texture("wall.jpg-1.2"));
    EXPECT_EQ(layered->GetRootProperty().GetSrcObjectByCriteria(textures, 1), Texture("wall.jpg-1"));
    int mode = -1;
    // Blend modes belong to the entries of the layered texture. Entry 1 is the first map, the one
    // laid over the second.
    ASSERT_TRUE(layered->GetTextureBlendMode(1, mode));
    EXPECT_EQ(mode, 1);

    VykNode* box = Node("box");
    VykNode* bare = Node("bare");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(bare, nullptr);
    auto* imported = static_cast<VykMesh*>(box->GetNodeAttribute());
    ASSERT_GE(imported->GetLayerCount(), 2);
    // The textures must have left the mesh for the materials; one that stayed on a layer would be
    // there twice.
    for (int l = 0; l < imported->GetLayerCount(); ++l)
        EXPECT_EQ(imported->GetLayer(l)->GetTextures(eVykTextureDiffuse), nullptr) << l;
    const VykLayerElementUV* uvs = imported->GetLayer(1)->GetUVs();
    ASSERT_NE(uvs, nullptr);
    // One index per polygon corner: 4 triangles * 3 corners.
    EXPECT_EQ(uvs->GetIndexArray().GetCount(), 12);
    ASSERT_EQ(box->GetMaterialCount(), 2);
    EXPECT_STREQ(box->GetMaterial(0)->GetName(), "first");
    EXPECT_STREQ(box->GetMaterial(1)->GetName(), "second");
    EXPECT_EQ(bare->GetMaterialCount(), 0);
}

// A textured material that two meshes use, at different places of their
// lists, is one material of the scene that both nodes hold, whether the
// reader makes the materials itself (an empty scene) or through the material
// converter (a scene that holds a node already).
TEST_F(Vyk3dsMaterialImport, AMaterialOfSeveralMeshesIsOneMaterial)
{
    // The two materials differ in colour so that a mix-up shows: "other" is known by its red,
    // "shared" by its green.
    mFile.Material("other")->diffuse[0] = 0.25f;
    mFile.Material("shared", "wall.jpg")->diffuse[1] = 0.5f;
    Tk3dsMesh* first = mFile.Mesh("first", 6, 4, true);
    // "shared" is entry 1 of this mesh's list and entry 0 of the other's, so a polygon index
    // carried over from one node to the other would pick the wrong material.
    Vyk3dsTestFile::Groups(first, {{"other", {0, 1}}, {"shared", {2, 3}}});
    Tk3dsMesh* second = mFile.Mesh("second", 5, 3, true);
    Vyk3dsTestFile::Groups(second, {{"shared", {0, 1, 2}}});
    mFile.MeshNode("first");
    mFile.MeshNode("second");
    const std::string path = mFolder.PathOf("shared.3ds");
    ASSERT_TRUE(mFile.Write(path));

    // The material of each polygon of the node, by name.
    auto polygonMaterials = [](VykNode* node) {
        std::vector<std::string> names;
        auto* mesh = node ? static_cast<VykMesh*>(node->GetNodeAttribute()) : nullptr;
        const VykLayerElementMaterial* element = mesh ? mesh->GetLayer(0)->GetMaterials() : nullptr;
        // Without a mesh or a material element the list stays empty, and the comparison with the
        // expected names fails instead of the test crashing.
        for (int p = 0; element && p < mesh->GetPolygonCount(); ++p) {
            // With the all-same mapping the single index at 0 stands for every polygon, as may be
            // the case for a mesh with one material; otherwise there is one index per polygon.
            const int index = element->GetIndexArray().GetAt(element->GetMappingMode() == eVykAllSame ? 0 : p);
            names.emplace_back(node->GetMaterial(index) ? node->GetMaterial(index)->GetName() : "");
        }
        return names;
    };
    auto expectOneShared = [&](VykScene* scene, const std::string& label) {
        SCOPED_TRACE(label);
        int sharedCount = 0;
        // Counted by hand, since a lookup by name yields one material and would hide a duplicate.
        for (int m = 0; m < scene->GetMaterialCount(); ++m)
            sharedCount += std::string(scene->GetMaterial(m)->GetName()) == "shared";
        EXPECT_EQ(sharedCount, 1);
        EXPECT_EQ(scene->GetMaterialCount(), 2);
        VykNode* firstNode = scene->FindNodeByName("first");
        VykNode* secondNode = scene->FindNodeByName("second");
        ASSERT_TRUE(firstNode && secondNode);
        ASSERT_EQ(firstNode->GetMaterialCount(), 2);
        ASSERT_EQ(secondNode->GetMaterialCount(), 1);
        auto* shared = static_cast<VykSurfacePhong*>(scene->GetMaterial("shared"));
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(firstNode->GetMaterial(1), shared);
        EXPECT_EQ(secondNode->GetMaterial(0), shared);
        VykDouble3 sharedDiffuse, otherDiffuse;
        shared->DiffuseColor.Get(sharedDiffuse);
        static_cast<VykSurfacePhong*>(firstNode->GetMaterial(0))->DiffuseColor.Get(otherDiffuse);
        // The tolerance is one step of an 8-bit colour: 0.5 lies at 127.5 steps, so neither
        // 127/255 nor 128/255 meets it exactly.
        EXPECT_NEAR(sharedDiffuse[1], 0.5, 1.0 / 255);
        EXPECT_NEAR(otherDiffuse[0], 0.25, 1.0 / 255);
        const VykCriteria textures = VykCriteria::ObjectType(VykFileTexture::ClassId);
        ASSERT_EQ(shared->DiffuseColor.GetSrcObjectCountByCriteria(textures), 1);
        auto* texture = static_cast<VykFileTexture*>(shared->DiffuseColor.GetSrcObjectByCriteria(textures, 0));
        EXPECT_EQ(std::string(VykPathUtils::GetFileName(texture->GetFileName()).Buffer()), "wall.jpg");
        EXPECT_EQ(polygonMaterials(firstNode), (std::vector<std::string>{"other", "other", "shared", "shared"}));
        EXPECT_EQ(polygonMaterials(secondNode), (std::vector<std::string>{"shared", "shared", "shared"}));
    };
    for (const bool emptyScene : {true, false}) {
        // The framework has already run SetUp once, so TearDown comes first; its own closing
        // TearDown then matches the last SetUp here.
        TearDown();
        SetUp();
        const std::string label = emptyScene ? "empty scene" : "scene with a node";
        if (!emptyScene)
            mScene->GetRootNode()->AddChild(VykNode::Create(mScene, "before"));
        ASSERT_TRUE(Import(path)) << label << ": " << mStatus.GetErrorString();
        expectOneShared(mScene, label);
    }
}

// One material per name: a textured material that a mesh without texture
// coordinates uses as well, and a file that holds two records of one name
// (the second differs), give one material that both nodes hold: the first
// record's.
TEST_F(Vyk3dsMaterialImport, OneMaterialPerName)
{
    const struct
    {
        const char* label;
        bool secondHasUVs;
        bool twoRecords;
    } cases[] = {{"a mesh without UVs", false, false}, {"two records of one name", true, true}};
    for (const auto& c : cases) {
        // A file of its own for each case, as records added to the fixture's file would pile up
        // from case to case.
        Vyk3dsTestFile file;
        file.Material("shared", "wall.jpg")->diffuse[1] = 0.5f;
        // Written under a name of the same length and renamed in the bytes:
        // the toolkit keeps one record per name.
        if (c.twoRecords)
            file.Material("sharex")->diffuse[1] = 0.75f;
        Vyk3dsTestFile::Groups(file.Mesh("first", 6, 4, true), {{"shared", {0, 1, 2, 3}}});
        Vyk3dsTestFile::Groups(file.Mesh("second", 5, 3, c.secondHasUVs), {{"shared", {0, 1, 2}}});
        file.MeshNode("first");
        file.MeshNode("second");
        const std::string path = mFolder.PathOf("one.3ds");
        ASSERT_TRUE(file.Write(path));
        if (c.twoRecords) {
            std::string bytes = VykTestTempFolder::ReadFile(path);
            // The length 7 takes in the terminating zero, so only the complete name matches. No
            // mesh group refers to "sharex", which leaves the material record as the one place to
            // change.
            const size_t at = bytes.find(std::string("sharex", 7));
            ASSERT_NE(at, std::string::npos);
            // Offset 5 is the "x". Replacing one byte leaves all lengths in the file as they were.
            bytes[at + 5] = 'd';
            ASSERT_EQ(mFolder.WriteFile("one.3ds", bytes), path);
        }
        for (const bool emptyScene : {true, false}) {
            TearDown();
            SetUp();
            const std::string label = std::string(c.label) + (emptyScene ? ", empty scene" : ", scene with a node");
            if (!emptyScene)
                mScene->GetRootNode()->AddChild(VykNode::Create(mScene, "before"));
            ASSERT_TRUE(Import(path)) << label << ": " << mStatus.GetErrorString();
            int named = 0;
            for (int m = 0; m < mScene->GetMaterialCount(); ++m)
                named += std::string(mScene->GetMaterial(m)->GetName()) == "shared";
            EXPECT_EQ(named, 1) << label;
            VykNode* first = Node("first");
            VykNode* second = Node("second");
            ASSERT_TRUE(first && second) << label;
            ASSERT_EQ(first->GetMaterialCount(), 1) << label;
            ASSERT_EQ(second->GetMaterialCount(), 1) << label;
            // Compares pointers: two equal copies of the material would not do.
            EXPECT_EQ(first->GetMaterial(0), second->GetMaterial(0)) << label;
            VykDouble3 diffuse;
            static_cast<VykSurfacePhong*>(first->GetMaterial(0))->DiffuseColor.Get(diffuse);
            // The second record's 0.75 is far outside the tolerance, so this shows which of the
            // two records won.
            EXPECT_NEAR(diffuse[1], 0.5, 1.0 / 255) << label;
        }
    }
}

// With the Material option off nothing is made and faces take material 0;
// with Texture off the materials come without textures.
TEST_F(Vyk3dsMaterialImport, OptionsLeaveOutMaterialsAndTextures)
{
    mFile.Material("first", "wall.jpg");
    Tk3dsMesh* mesh = mFile.Mesh("box", 8, 4, true);
    Vyk3dsTestFile::Groups(mesh, {{"first", {0, 1, 2, 3}}});
    const std::string path = mFolder.PathOf("options.3ds");
    ASSERT_TRUE(mFile.Write(path));
    // Without materials there is nothing to hold a texture, so the first row expects neither.
    const struct
    {
        const char* option;
        int materials, textures;
    } cases[] = {{"Material", 0, 0}, {"Texture", 1, 0}};
    for (const auto& c : cases) {
        TearDown();
        // The second row expects a material, which holds only if SetUp brings back the Material
        // option that the first row switched off.
        SetUp();
        SetOption(c.option, false);
        ASSERT_TRUE(Import(path)) << c.option;
        EXPECT_EQ(mScene->GetMemberCount<VykSurfaceMaterial>(), c.materials) << c.option;
        EXPECT_EQ(mScene->GetMemberCount<VykFileTexture>(), c.textures) << c.option;
        // Leaving out materials must not cost any geometry.
        EXPECT_EQ(mScene->GetMember<VykMesh>(0)->GetPolygonCount(), 4) << c.option;
    }
}

} // namespace vyk_3ds_reader_test
