// Material networks into surface materials and file textures, and their
// assignment to imported meshes.
#include "tests/support/alembic/VykAlembicSceneBuilders.h"

#include "vyksdk/formats/alembic/VykAlembicMaterialMap.h"
#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <algorithm>
#include <cmath>

namespace vyk_alembic_material_import_test {

using namespace vyk_alembic_builders;

// Makes a string property with one sample of one value. The tests use it for shader parameters and
// for the ".material.assign" property of a mesh.
Writer::Property TextParameter(const std::string& name, const std::string& text)
{
    return Writer::Scalar(name, VykAbcPod::String, 1, {Writer::Strings({text})});
}

// A network node is given as name, type, parameters and connections. This one has no connections
// of its own; other nodes refer to it by its name.
NetworkNode FileNode(const std::string& name, const std::string& file)
{
    return {name, "file", {TextParameter("fileTextureName", file)}, {}};
}

// The map and the scene last for a whole test, so several ImportShader calls add to the same ones.
// The map keeps the first material of each object path, so each shader imported in a test needs a
// name of its own.
class AlembicMaterialImport : public SceneTest
{
protected:
    // The material the map makes for the archive's object "shader".
    VykObject* ImportShader(const Writer::Object& shader)
    {
        Writer::Object top;
        top.Add(shader);
        // The earlier archive was opened on the bytes in mBytes, so it is let go before the next
        // line replaces them.
        mArchive = vykabc::IArchive();
        mBytes = Writer().Write(top);
        vykabc::IFactory factory;
        vykabc::IFactory::CoreType type;
        mArchive = factory.getArchive(mBytes.data(), mBytes.size(), type);
        // The child is looked up by the shader's own name, which also gives the object its path in
        // the map: "shader" becomes "/shader".
        return mMap.ImportMaterial(mArchive.getTop().getChild(shader.name), mScene, 0.0);
    }

    // A property that cannot be read fails the test without stopping it, since a fatal assertion
    // cannot be used in a function that returns a value. The caller then compares the value as it
    // stands.
    static VykDouble3 Colour(VykObject* material, const char* name)
    {
        VykDouble3 value;
        EXPECT_TRUE(material->FindProperty(name).Get(value));
        return value;
    }

    // Gives nullptr unless exactly one object is connected, so a second connection to the same
    // property shows up as a missing texture.
    static VykFileTexture* TextureOn(VykObject* material, const char* name)
    {
        VykProperty property = material->FindProperty(name);
        return property.GetSrcObjectCount() == 1 ? static_cast<VykFileTexture*>(property.GetSrcObject(0)) : nullptr;
    }

    // As a member of the derived class it is destroyed before the inherited mBytes, so the archive
    // does not outlive the bytes it was opened on.
    vykabc::IArchive mArchive;
    VykAlembicMaterialMap mMap;
};

// Each connection that reaches the file node makes a texture of its own. In one round "color"
// makes one, "bump" makes one and the connection to the absent node "missing" makes none, so two
// rounds leave 2 x 2 = 4 textures in the scene.
TEST_F(AlembicMaterialImport, ConnectsFileTexturesWhicheverNodeComesFirst)
{
    // Connections are a flat list of pairs, the input first and then its source as node.output. An
    // odd count would shift every pair after it.
    const NetworkNode lambert{"surface", "lambert", {FloatParameter("color", {0.2f, 0.3f, 0.4f})},
                              {"color", "tex.outColor", "transparency", "missing.outColor", "bump", "tex.out"}};
    for (const bool fileFirst : {true, false}) {
        SCOPED_TRACE(fileFirst ? "file first" : "material first");
        const NetworkNode file = FileNode("tex", "wood.png");
        VykObject* material = ImportShader(
            Material(fileFirst ? "shader" : "shader2", fileFirst ? std::vector<NetworkNode>{file, lambert}
                                                                 : std::vector<NetworkNode>{lambert, file}));
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(material->GetClassId().Is(VykSurfaceLambert::ClassId));
        EXPECT_FALSE(material->GetClassId().Is(VykSurfacePhong::ClassId));
        EXPECT_STREQ(material->GetName(), fileFirst ? "shader" : "shader2");
        // The connected colour is white under its texture.
        EXPECT_EQ(Values(Colour(material, "DiffuseColor")), Values(VykDouble3(1, 1, 1)));
        VykFileTexture* texture = TextureOn(material, "DiffuseColor");
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetFileName(), "wood.png");
        // The texture does not take the name "tex" of its network node.
        EXPECT_STREQ(texture->GetName(), "");
        EXPECT_EQ(TextureOn(material, "TransparentColor"), nullptr);
    }
    // "bump" maps to no property: its texture is made and left unconnected.
    EXPECT_EQ(CountOf(mScene, VykFileTexture::ClassId), 4);
}

// From 0.05 up the exponent is half of the eccentricity to the power -2.106, with the eccentricity
// capped at 0.5; below 0.05 it is 300. So 0.1 gives 127.64 / 2 = 63.82, and 0.7 counts as 0.5 and
// gives 4.305 / 2 = 2.152.
TEST_F(AlembicMaterialImport, TurnsEccentricityIntoAShininessExponent)
{
    struct Case {
        float eccentricity;
        double approximately;
    };
    for (const Case& c : {Case{0.04f, 300.0}, Case{0.05f, 274.750932}, Case{0.1f, 63.82194}, Case{0.7f, 2.152480}}) {
        SCOPED_TRACE(c.eccentricity);
        // The power is taken in single precision and the half of it rounded to float again below,
        // because the result is compared for exact equality.
        const float power = std::pow(std::min(c.eccentricity, 0.5f), -2.106f);
        const double expected =
            c.eccentricity < 0.05f ? 300.0 : double(float(0.5 * double(power)));
        // Names such as "shader10" for 0.1 keep the cases apart; with one name for all, the map
        // would return the first case's material each time.
        const std::string name = "shader" + std::to_string(int(c.eccentricity * 100));
        VykObject* material =
            ImportShader(Material(name, {{"surface", "blinn", {FloatParameter("eccentricity", {c.eccentricity})}, {}}}));
        ASSERT_NE(material, nullptr);
        ASSERT_TRUE(material->GetClassId().Is(VykSurfacePhong::ClassId));
        EXPECT_EQ(material->FindProperty("ShininessExponent").GetDouble(), expected);
        // The fixed numbers check the result apart from the formula, which the expected value
        // above repeats.
        EXPECT_NEAR(material->FindProperty("ShininessExponent").GetDouble(), c.approximately, 1e-4);
    }
}

TEST_F(AlembicMaterialImport, CopiesParametersByNameTypeAndClass)
{
    // 0x3C00 is 1.0 in half precision. Neither this colour nor the double one below is copied,
    // though their names are known: both properties must still equal those of a fresh Phong
    // material.
    const Writer::Property halfColour = Writer::Scalar("ambientColor", VykAbcPod::Float16, 3,
                                                       {Writer::Pack(std::vector<uint16_t>{0x3C00, 0x3C00, 0x3C00})});
    const Writer::Property doubleColour = Writer::Scalar("incandescence", VykAbcPod::Float64, 3,
                                                         {Writer::Pack(std::vector<double>{1, 1, 1})});
    // The order of the parameters matters: "cosinePower" sets 20 first, then "eccentricity" 0.1
    // replaces it with 63.82194. "unknown" is there to be passed over.
    VykObject* phong = ImportShader(Material(
        "phong", {{"surface", "phong",
                   {FloatParameter("cosinePower", {20}), FloatParameter("eccentricity", {0.1f}),
                    FloatParameter("specularColor", {0.5f, 0.5f, 0.5f}), FloatParameter("diffuse", {0.25f}),
                    FloatParameter("unknown", {1, 1, 1}), halfColour, doubleColour},
                   {}}}));
    ASSERT_NE(phong, nullptr);
    // The later of the two shininess parameters wins.
    EXPECT_NEAR(phong->FindProperty("ShininessExponent").GetDouble(), 63.82194, 1e-4);
    EXPECT_EQ(Values(Colour(phong, "SpecularColor")), Values(VykDouble3(0.5, 0.5, 0.5)));
    EXPECT_EQ(phong->FindProperty("DiffuseFactor").GetDouble(), 0.25);
    const VykDouble3 ambient = Colour(phong, "AmbientColor");
    const VykDouble3 emissive = Colour(phong, "EmissiveColor");
    VykSurfacePhong* fresh = VykSurfacePhong::Create(mScene, "defaults");
    EXPECT_EQ(Values(ambient), Values(Colour(fresh, "AmbientColor")));
    EXPECT_EQ(Values(emissive), Values(Colour(fresh, "EmissiveColor")));

    // A Lambert material takes no Phong-only parameter or texture.
    VykObject* lambert = ImportShader(
        Material("lambert", {FileNode("tex", "a.png"),
                             {"surface", "lambert", {FloatParameter("cosinePower", {20})}, {"specularColor", "tex"}}}));
    ASSERT_NE(lambert, nullptr);
    EXPECT_FALSE(lambert->FindProperty("ShininessExponent").IsValid());
    EXPECT_EQ(TextureOn(lambert, "SpecularColor"), nullptr);
}

TEST_F(AlembicMaterialImport, KeepsTheFirstMaterialOfAnObject)
{
    Writer::Object top;
    // The node type alone picks the material class here. The call returns the material made last,
    // the Phong of "b", while the map keeps the Lambert of "a".
    top.Add(Material("two", {{"a", "lambert", {}, {}}, {"b", "phong", {}, {}}}));
    top.Add(Material("none", {FileNode("tex", "a.png")}));
    top.Add(Xform("xf", {Translation(0, 0, 0)}));
    mBytes = Writer().Write(top);
    vykabc::IFactory factory;
    mArchive = OpenBytes(mBytes);
    const vykabc::IObject two = mArchive.getTop().getChild("two");
    VykObject* last = mMap.ImportMaterial(two, mScene, 0.0);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->GetClassId().Is(VykSurfacePhong::ClassId));
    VykObject* first = mMap.Find("/two");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->GetClassId().Is(VykSurfacePhong::ClassId));
    // A second import of the same object returns the kept material, not the last one as the first
    // call did.
    EXPECT_EQ(mMap.ImportMaterial(two, mScene, 0.0), first);
    EXPECT_EQ(CountOf(mScene, VykSurfaceLambert::ClassId), 2);
    // A network with a file node but no surface node gives no material, and neither does the
    // transform object below.
    EXPECT_EQ(mMap.ImportMaterial(mArchive.getTop().getChild("none"), mScene, 0.0), nullptr);
    EXPECT_EQ(mMap.ImportMaterial(mArchive.getTop().getChild("xf"), mScene, 0.0), nullptr);
}

TEST_F(AlembicMaterialImport, ReadsWideFileNamesAsUtf8)
{
    const std::u32string wide = U"t\u00e9x\U0001F600.png";
    VykObject* material = ImportShader(Material(
        "shader", {{"tex", "file", {Writer::Scalar("fileTextureName", VykAbcPod::WString, 1,
                                                   {Writer::WideStrings({wide})})},
                    {}},
                   {"surface", "lambert", {}, {"color", "tex.outColor"}}}));
    ASSERT_NE(material, nullptr);
    VykFileTexture* texture = TextureOn(material, "DiffuseColor");
    ASSERT_NE(texture, nullptr);
    // U+00E9 takes two bytes, C3 A9, and U+1F600 four, F0 9F 98 80. A hex escape runs on while hex
    // digits follow; here "x" and "." end it.
    EXPECT_STREQ(texture->GetFileName(), "t\xC3\xA9x\xF0\x9F\x98\x80.png");
    // 0x110000 is one past the last Unicode code point, so it becomes the replacement character
    // U+FFFD, EF BF BD in UTF-8.
    EXPECT_EQ(VykWideToNarrow(std::u32string(1, char32_t(0x110000))), "\xEF\xBF\xBD");
}

TEST_F(AlembicMaterialImport, AssignsImportedMaterialsToMeshes)
{
    const std::vector<float> points = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    Writer::Object top;
    top.Add(Material("shader", {{"surface", "lambert", {}, {}}}));
    Writer::Object& assigned = top.Add(Mesh("assigned", {points}, {3}, {0, 1, 2}));
    assigned.properties.Add(TextParameter(".material.assign", "/shader"));
    Writer::Object& missing = top.Add(Mesh("missing", {points}, {3}, {0, 1, 2}));
    missing.properties.Add(TextParameter(".material.assign", "/elsewhere"));
    VykAlembicArchive archive(true);
    ASSERT_TRUE(Import(archive, Writer().Write(top)));
    VykNode* root = mScene->GetRootNode();
    // Three objects were written but the material makes no node, so the two meshes are children 0
    // and 1.
    ASSERT_EQ(root->GetChildCount(), 2);
    VykNode* node = root->GetChild(0);
    EXPECT_STREQ(node->GetName(), "assigned");
    ASSERT_EQ(node->GetMaterialCount(), 1);
    EXPECT_STREQ(node->GetMaterial(0)->GetName(), "shader");
    VykLayerElementMaterial* element = node->GetMesh()->GetLayer(0)->GetMaterials();
    ASSERT_NE(element, nullptr);
    // One entry serves the whole mesh: index 0, the node's only material.
    EXPECT_EQ(element->GetMappingMode(), eVykAllSame);
    EXPECT_EQ(element->GetReferenceMode(), eVykIndexToDirect);
    ASSERT_EQ(element->GetIndexArray().GetCount(), 1);
    EXPECT_EQ(element->GetIndexArray().GetAt(0), 0);
    // A path that leads to no material leaves the mesh imported, with no material on its node and,
    // as checked at the end, no material element on its layer.
    EXPECT_EQ(root->GetChild(1)->GetMaterialCount(), 0);
    // Material objects have one sample at time 0 and never move.
    VykAlembicObjectEntry* shader = archive.GetEntry(0);
    // The node holds the very object that the entry imported, not a copy.
    EXPECT_EQ(shader->imported, node->GetMaterial(0));
    EXPECT_EQ(shader->GetSampleCount(), 1u);
    EXPECT_EQ(shader->GetStartTime(), VykTime(0));
    EXPECT_EQ(shader->GetEndTime(), VykTime(0));
    EXPECT_FALSE(shader->IsAnimated());
    EXPECT_EQ(root->GetChild(1)->GetMesh()->GetLayer(0)->GetMaterials(), nullptr);
}

} // namespace vyk_alembic_material_import_test
