// Materials, effects, textures, images and shader effects.
#include "VykColladaTestScene.h"

#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/kernel/VykDataType.h"

namespace vyk_collada_material_test {

using namespace vyk_collada_test;

// One right triangle for a material to sit on: nine floats read three at a time give the points
// (0,0,0), (1,0,0) and (0,1,0). The <triangles> element names no material symbol, so the scenes
// below rely on the node's own binding to reach the polygons. Nodes find it by the id "g";
// renaming that breaks each instance_geometry in this file.
const std::string kTriangle =
    "<library_geometries><geometry id='g'><mesh><source id='p'><float_array id='pa' count='9'>0 0 0 1 0 0 0 1 0"
    "</float_array><technique_common><accessor source='#pa' count='3' stride='3'/></technique_common></source>"
    "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices><triangles count='1'>"
    "<input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>"
    "</library_geometries>";

// One effect "e" with the profile_COMMON technique given (and the effect's
// own newparams), one material "m" named "Mat" instancing it with the
// instance_effect's setparams, and a node "n" binding it.
std::string MaterialScene(const std::string& technique, const std::string& setparams = "",
                          const std::string& newparams = "", const std::string& images = "")
{
    // The newparams go into the profile ahead of the technique, the setparams into the material's
    // instance_effect, so a test can give the same sid in both places and see which one wins. The
    // technique text is pasted as it stands and may hold more than the shading model, for example
    // an <extra> after it. The ids e, m, g and n are fixed, which is why messages and COLLADA_ID
    // values can be compared with literal text.
    return Document(images + "<library_effects><effect id='e' name='Fx'><profile_COMMON>" + newparams +
                        "<technique sid='t'>" + technique +
                        "</technique></profile_COMMON></effect></library_effects><library_materials>"
                        "<material id='m' name='Mat'><instance_effect url='#e'>" + setparams +
                        "</instance_effect></material></library_materials>" + kTriangle,
                    "<node id='n' name='N'><instance_geometry url='#g'><bind_material><technique_common>"
                    "<instance_material symbol='s' target='#m'/></technique_common></bind_material>"
                    "</instance_geometry></node>");
}

// Gives a property's three components as a vector, so that one comparison covers them all and a
// failure prints the values. A <color> in the document has four numbers; its alpha has no place
// here.
std::vector<double> Color(const VykProperty& property)
{
    const VykDouble3 value = property.GetDouble3();
    return {value[0], value[1], value[2]};
}

// Each case imports the same colours under another shading element and checks the class of the
// material made, its colours, the messages and the binding to the node. The second part leaves the
// table and follows a <param> reference to its value.
TEST_F(ColladaTest, ReadsShadingModelsWithTheirParameters)
{
    struct Case
    {
        const char* what;
        std::string technique;
        // Whether the material has to be a VykSurfacePhong; otherwise it has to be of another
        // class, which the lambert case relies on.
        bool phong;
        const char* warning;  // null when none
    };
    // Shared by the four models, so a difference between two cases comes from the shading element
    // or its specular colour and not from these values.
    const std::string colors = "<emission><color>0.1 0.2 0.3 1</color></emission>"
                               "<diffuse><color>0.4 0.5 0.6 1</color></diffuse>";
    // Specular is given to lambert and to phong on purpose: the first has to report it as
    // unsupported, the second has to take it without any message. Blinn and constant have no class
    // of their own here and must arrive as Phong, each with a message that says so.
    const Case cases[] = {
        {"lambert", "<lambert>" + colors + "<specular><color>1 1 1 1</color></specular></lambert>", false,
         "Material parameter not supported: specular"},
        {"phong", "<phong>" + colors + "<specular><color>1 0 0 1</color></specular></phong>", true, nullptr},
        {"blinn", "<blinn>" + colors + "</blinn>", true,
         "A <material> element with type \"blinn\" is converted to Phong material."},
        {"constant", "<constant>" + colors + "</constant>", true,
         "A <material> element with type \"constant\" is converted to Phong material."},
    };
    for (const Case& c : cases) {
        // The material is looked up by class in the whole scene, so what the previous case made
        // has to go first.
        mScene->Clear();
        // The log starts afresh for each case; the phong case expects no message at all and would
        // otherwise see the specular warning of the lambert case before it.
        NewLog();
        ASSERT_TRUE(ImportText(MaterialScene(c.technique))) << c.what << ": " << mStatus.GetErrorString();
        // Phong materials are also found through their Lambert base, so this one lookup serves all
        // four cases and the class id below tells the two apart.
        VykSurfaceLambert* material = Member<VykSurfaceLambert>(mScene);
        ASSERT_NE(material, nullptr) << c.what;
        EXPECT_EQ(material->GetClassId().Is(VykSurfacePhong::ClassId), c.phong) << c.what;
        EXPECT_STREQ(material->GetName(), "Mat") << c.what;
        // The document's id is kept in a property of its own, apart from the name: "m" here,
        // against "Mat" as the object's name.
        EXPECT_STREQ(material->FindProperty("COLLADA_ID").GetString().Buffer(), "m") << c.what;
        // Compared exactly, without a tolerance: the components must be the doubles nearest to the
        // written decimals. A value that passed through a float on the way would not equal 0.1.
        EXPECT_EQ(Color(material->EmissiveColor), (std::vector<double>{0.1, 0.2, 0.3})) << c.what;
        EXPECT_EQ(Color(material->DiffuseColor), (std::vector<double>{0.4, 0.5, 0.6})) << c.what;
        // The colour carries the whole value, so the factor has to stay at 1; any other factor
        // would scale the diffuse colour a second time.
        EXPECT_EQ(material->DiffuseFactor.GetDouble(), 1.0) << c.what;
        if (c.warning) {
            EXPECT_TRUE(HasDetail(c.warning)) << c.what;
        } else {
            EXPECT_EQ(Details().size(), 0u) << c.what;
        }
        // The node holds the material, and the mesh's polygons use it.
        ASSERT_NE(Node("N"), nullptr);
        // The count rules out a second, duplicate entry, and the pointer comparison after it rules
        // out a copy of the material.
        EXPECT_EQ(Node("N")->GetMaterialCount(), 1) << c.what;
        EXPECT_EQ(Node("N")->GetMaterial(0), material) << c.what;
    }

    // A shininess parameter reads the setparam of the instance_effect, else the newparam.
    const std::string newparam = "<newparam sid='gloss'><float>12</float></newparam>";
    // Its ref is the sid of the newparam, which makes it a new value for the same parameter and
    // not a second parameter.
    const std::string setparam = "<setparam ref='gloss'><float>30</float></setparam>";
    const std::string phong = "<phong><shininess><param ref='gloss'/></shininess></phong>";
    // The newparam is in the document both times. Without the setparam the exponent is its 12;
    // with the setparam it is 30, so the material's value goes before the effect's default.
    for (const bool set : {false, true}) {
        mScene->Clear();
        ASSERT_TRUE(ImportText(MaterialScene(phong, set ? setparam : "", newparam)));
        VykSurfacePhong* material = Member<VykSurfacePhong>(mScene);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->ShininessExponent.GetDouble(), set ? 30.0 : 12.0);
    }
}

// Each case combines a <transparent> colour, or none, with a <transparency> number and expects the
// single TransparentColor that the reader works out from both. A last import gives an opaque mode
// that does not exist.
TEST_F(ColladaTest, ComputesTransparencyByOpaqueMode)
{
    struct Case
    {
        // May be empty, which leaves the element out and lets the transparency number stand alone.
        const char* transparent;
        const char* transparency;
        std::vector<double> color;
    };
    // The opaque mode chooses what is multiplied by the transparency. RGB_ZERO takes the colour
    // itself: 0.2, 0.4, 0.6 times 0.5 gives 0.1, 0.2, 0.3. A_ZERO takes the alpha for all three
    // components: 0.5 times 0.5 gives 0.25. RGB_ONE inverts the colour first: 1 - 0.5, 1 - 0 and 1
    // - 1, times 0.5, give 0.25, 0.5 and 0.
    const Case cases[] = {
        {"<transparent opaque='A_ONE'><color>0 0 0 1</color></transparent>", "1.0", {0.0, 0.0, 0.0}},
        {"<transparent opaque='A_ONE'><color>0 0 0 0.25</color></transparent>", "1.0", {0.0, 0.0, 0.0}},
        {"", "0.5", {0.5, 0.5, 0.5}},
        {"<transparent opaque='RGB_ZERO'><color>0.2 0.4 0.6 1</color></transparent>", "0.5", {0.1, 0.2, 0.3}},
        {"<transparent opaque='A_ZERO'><color>0 0 0 0.5</color></transparent>", "0.5", {0.25, 0.25, 0.25}},
        {"<transparent opaque='RGB_ONE'><color>0.5 0 1 1</color></transparent>", "0.5", {0.25, 0.5, 0.0}},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        ASSERT_TRUE(ImportText(MaterialScene(std::string("<lambert>") + c.transparent + "<transparency><float>" +
                                             c.transparency + "</float></transparency></lambert>")));
        VykSurfaceLambert* material = Member<VykSurfaceLambert>(mScene);
        ASSERT_NE(material, nullptr) << c.transparent;
        // These components are results of arithmetic, unlike the colours copied from the document
        // in the test above, so they are compared with a small tolerance.
        const std::vector<double> color = Color(material->TransparentColor);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(color[i], c.color[i], 1e-12) << c.transparent;
        // The transparency number is already part of the colour. Were it stored in the factor too,
        // a transparency of 0.5 would act twice.
        EXPECT_EQ(material->TransparencyFactor.GetDouble(), 1.0) << c.transparent;
    }
    NewLog();
    mScene->Clear();
    // An unknown mode does not fail the import; it is reported with the text found in the
    // attribute, and the import still returns success.
    ASSERT_TRUE(ImportText(MaterialScene("<lambert><transparent opaque='HALF'/><transparency><float>0.5</float>"
                                         "</transparency></lambert>")));
    EXPECT_TRUE(HasDetail("Invalid opaque mode \"HALF\""));
}

// Three bindings, of which one can be resolved: "m" is complete, "missing" is the id of no
// material, and "bare" is a material without an instance_effect. The scene is written out in full
// because MaterialScene makes one material and one binding.
TEST_F(ColladaTest, BindsOnlyTheMaterialsThatExist)
{
    ASSERT_TRUE(ImportText(Document(
        "<library_effects><effect id='e'><profile_COMMON><technique sid='t'><phong/></technique></profile_COMMON>"
        "</effect></library_effects><library_materials><material id='m'><instance_effect url='#e'/></material>"
        "<material id='bare'/></library_materials>" + kTriangle,
        "<node id='n' name='N'><instance_geometry url='#g'><bind_material><technique_common>"
        "<instance_material symbol='a' target='#m'/><instance_material symbol='b' target='#missing'/>"
        "<instance_material symbol='c' target='#bare'/></technique_common></bind_material></instance_geometry>"
        "</node>")));
    VykNode* node = Node("N");
    ASSERT_NE(node, nullptr);
    // A binding that cannot be resolved leaves no empty slot behind, so the index of the good
    // material does not depend on how many others failed.
    EXPECT_EQ(node->GetMaterialCount(), 1);
    // The two failures are told apart: the first says that the id was not found, the second that
    // the material was found but leads to no effect.
    EXPECT_TRUE(HasDetail("No <material> element with ID \"missing\" exists."));
    EXPECT_TRUE(HasDetail("No <instance_effect> element found for the <material> element with ID \"bare\""));
    // The only symbol bound gives the one material to every polygon.
    VykMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetMappingMode(), eVykAllSame);
}

// The texture attribute of a <texture> is followed to an image in three ways, and the file names
// stored for that image are checked. After the table, one more import covers the settings in the
// texture's <extra> and an image without a file.
TEST_F(ColladaTest, ReadsTexturesThroughTheirParameterChains)
{
    // The second image has the id "file1-sampler", the same as the sampler's sid in the chain
    // below. This makes the first two cases differ by their newparams alone: the same attribute
    // leads to one file or the other. The image "none" has no init_from and is used at the end of
    // the test.
    const std::string images = "<library_images><image id='file1' name='Wood'><init_from>maps/wood.png</init_from>"
                               "</image><image id='file1-sampler'><init_from>file:///C%7C/maps/wood.png</init_from>"
                               "</image><image id='abs'><init_from>file:///srv/a.png</init_from></image>"
                               "<image id='none'/></library_images>";
    // Three steps lead to the file: the sampler "file1-sampler" names the surface "file1-surface",
    // and that surface names the image "file1".
    const std::string chain = "<newparam sid='file1-surface'><surface type='2D'><init_from>file1</init_from>"
                              "</surface></newparam><newparam sid='file1-sampler'><sampler2D>"
                              "<source>file1-surface</source></sampler2D></newparam>";
    // Relative paths in a document are resolved against the folder it lies in, so the expected
    // absolute name has to be built from the test's own folder.
    const std::string folder = mFolder.Path();
    struct Case
    {
        const char* what;
        std::string newparams;
        const char* texture;
        // The full path expected of the texture; relative, below, is the path expected beside it.
        // For an absolute url the two are the same, since there is no relative form to keep.
        std::string fileName;
        std::string relative;
    };
    const Case cases[] = {
        {"through the chain", chain, "file1-sampler", VykPathUtils::Bind(folder.c_str(), "maps/wood.png", true).Buffer(),
         "maps/wood.png"},
        {"without the chain, the id itself", "", "file1-sampler", "C:/maps/wood.png", "C:/maps/wood.png"},
        {"an absolute file url", "", "abs", "/srv/a.png", "/srv/a.png"},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        ASSERT_TRUE(ImportText(MaterialScene(std::string("<lambert><diffuse><texture texture='") + c.texture +
                                                 "' texcoord='UV'/></diffuse></lambert>",
                                             "", c.newparams, images)))
            << c.what;
        VykSurfaceLambert* material = Member<VykSurfaceLambert>(mScene);
        ASSERT_NE(material, nullptr) << c.what;
        // A texture is connected to the colour property as its source object; exactly one is
        // expected, since index 0 is read next.
        ASSERT_EQ(material->DiffuseColor.GetSrcObjectCount(), 1) << c.what;
        // The cast itself checks nothing. The class id is asserted on the next line, before
        // anything particular to a file texture is read.
        VykFileTexture* texture = static_cast<VykFileTexture*>(material->DiffuseColor.GetSrcObject(0));
        ASSERT_TRUE(texture->GetClassId().Is(VykFileTexture::ClassId)) << c.what;
        EXPECT_STREQ(texture->GetFileName(), c.fileName.c_str()) << c.what;
        EXPECT_STREQ(texture->GetRelativeFileName(), VykPathUtils::Clean(c.relative.c_str()).Buffer()) << c.what;
        EXPECT_EQ(material->DiffuseFactor.GetDouble(), 1.0) << c.what;
    }
    // The scene still holds the last case of the table. Its image has no name attribute, so the
    // texture is named after the image's id; "Wood" further down shows that a name is preferred
    // when there is one.
    EXPECT_STREQ(Member<VykFileTexture>(mScene)->GetName(), "abs");

    // The texture's ORUN extra sets wrapping and blending.
    mScene->Clear();
    // The messages checked below have to come from this import and not from the cases above.
    NewLog();
    // Here the attribute names the image directly, with no newparams. The <extra> mixes upper and
    // lower case in its booleans and holds one element, tint, that the reader does not know. The
    // ambient texture points at the image without a file.
    ASSERT_TRUE(ImportText(MaterialScene(
        "<lambert><diffuse><texture texture='file1'><extra><technique profile='ORUN'><wrapU>FALSE</wrapU>"
        "<wrapV>true</wrapV><blend_mode>add</blend_mode><tint>1</tint></technique></extra></texture></diffuse>"
        "<ambient><texture texture='none'/></ambient></lambert>",
        "", "", images)));
    VykFileTexture* texture = Member<VykFileTexture>(mScene);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Wood");
    // The document asks whether to wrap, while the stored mode counts the other way: FALSE gives 1
    // and true gives 0.
    EXPECT_EQ(texture->GetWrapModeU(), 1);
    EXPECT_EQ(texture->GetWrapModeV(), 0);
    EXPECT_EQ(texture->GetBlendMode(), 1);
    EXPECT_EQ(texture->GetMaterialUse(), 0);
    EXPECT_TRUE(HasDetail("This texture parameter not supported: tint"));
    // The missing file costs a message and not the import, and the diffuse texture beside it is
    // still read.
    EXPECT_TRUE(HasDetail("Image none has no input file."));
}

// A surface made by a planar, volume or cube initialisation, or set by the
// material's <setparam>, gives the texture of its image; a sampler that
// names no image is said so, not taken for a missing image.
TEST_F(ColladaTest, ReadsSurfacesHoweverTheyAreInitialised)
{
    // A single image; the id "other", which the cube case uses for its second face, belongs to
    // none.
    const std::string images = "<library_images><image id='file1' name='Wood'><init_from>maps/wood.png</init_from>"
                               "</image></library_images>";
    // Most cases share this sampler and vary the surface "surf" behind it.
    const std::string sampler = "<newparam sid='s1'><sampler2D><source>surf</source></sampler2D></newparam>";
    struct Case
    {
        const char* what;
        std::string newparams;
        std::string setparams;
        // Whether the diffuse colour ends up with a texture. When false, the message about the
        // sampler is expected in its place.
        bool textured;
    };
    // The cube's second face names an image that does not exist, so the case passes only if the
    // first face alone is followed. In the two cases with a setparam, the effect's own value leads
    // nowhere, an empty surface or a source called "none", and the texture can be found only
    // through the material's value.
    const Case cases[] = {
        {"a planar initialisation",
         "<newparam sid='surf'><surface type='2D'><init_planar><all ref='file1'/></init_planar></surface></newparam>" +
             sampler,
         "", true},
        {"a cube's first face",
         "<newparam sid='surf'><surface type='CUBE'><init_cube><face ref='file1'/><face ref='other'/></init_cube>"
         "</surface></newparam>" +
             sampler,
         "", true},
        {"a volume's primary slice",
         "<newparam sid='surf'><surface type='3D'><init_volume><primary ref='file1'/></init_volume></surface>"
         "</newparam>" +
             sampler,
         "", true},
        {"set by the material", "<newparam sid='surf'><surface type='2D'/></newparam>" + sampler,
         "<setparam ref='surf'><surface type='2D'><init_from>file1</init_from></surface></setparam>", true},
        {"the sampler set by the material",
         "<newparam sid='surf'><surface type='2D'><init_from>file1</init_from></surface></newparam>"
         "<newparam sid='s1'><sampler2D><source>none</source></sampler2D></newparam>",
         "<setparam ref='s1'><sampler2D><source>surf</source></sampler2D></setparam>", true},
        {"no image", "<newparam sid='surf'><surface type='2D'/></newparam>" + sampler, "", false},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(MaterialScene("<lambert><diffuse><texture texture='s1' texcoord='UV'/></diffuse>"
                                             "</lambert>",
                                             c.setparams, c.newparams, images)))
            << c.what;
        VykSurfaceLambert* material = Member<VykSurfaceLambert>(mScene);
        ASSERT_NE(material, nullptr) << c.what;
        // Asserted for the case without an image as well: an unresolved sampler must not leave an
        // empty texture connected.
        ASSERT_EQ(material->DiffuseColor.GetSrcObjectCount(), c.textured ? 1 : 0) << c.what;
        if (c.textured) {
            // "Wood" is the name of the image "file1", which shows that the chain ended at the
            // right image.
            EXPECT_STREQ(material->DiffuseColor.GetSrcObject(0)->GetName(), "Wood") << c.what;
        }
        // Holds for the case without an image too, so the message about its sampler has to be less
        // severe than an error.
        for (const std::string& detail : Details(eVykIssueError))
            ADD_FAILURE() << c.what << ": " << detail;
        // Checked in both directions: the message has to appear when there is no image and must be
        // absent when the texture was found.
        EXPECT_EQ(HasDetail("The sampler \"s1\" names no image; its texture is not read."), !c.textured)
            << c.what;
    }
}

// A bump map that an effect keeps in a tool's <extra> is named as not read.
TEST_F(ColladaTest, SaysABumpMapInAnExtraIsNotRead)
{
    const std::string images = "<library_images><image id='file1'><init_from>maps/bump.png</init_from></image>"
                               "</library_images>";
    // The <extra> follows the <phong> element inside the technique. The import still succeeds, and
    // the message identifies the effect by its id "e", not by its name "Fx".
    ASSERT_TRUE(ImportText(MaterialScene("<phong><diffuse><color>1 1 1 1</color></diffuse></phong><extra>"
                                         "<technique profile='TOOL'><bump><texture texture='file1' texcoord='UV'/>"
                                         "</bump></technique></extra>",
                                         "", "", images)));
    EXPECT_TRUE(HasDetail("The bump map of effect \"e\" in the <extra> of profile \"TOOL\" is not read."));
    mScene->Clear();
    NewLog();
    // The counterpart without the <extra>: the image of the bump file is still in the library, yet
    // no message may mention a bump, neither by the wording above nor through the file's name.
    ASSERT_TRUE(ImportText(MaterialScene("<phong><diffuse><color>1 1 1 1</color></diffuse></phong>", "", "", images)));
    for (const std::string& detail : Details())
        EXPECT_EQ(detail.find("bump"), std::string::npos) << detail;
}

// An effect that consists of an imported shader file gives a material of the general class, with
// an implementation, a binding table and one property for each parameter of a supported type. The
// test follows these from the material down to the table's entries.
TEST_F(ColladaTest, ReadsShaderEffectsWithTheirParameters)
{
    const std::string images = "<library_images><image id='img'><init_from>noise.png</init_from></image>"
                               "</library_images>";
    // One setparam for each type the reader can meet: number, integer, vector, matrix, string,
    // surface and boolean. Their order matters, because the first binding entry is expected to be
    // gTime.
    const std::string setparams = "<setparam ref='gTime'><float>2.5</float></setparam>"
                                  "<setparam ref='gCount'><int>7</int></setparam>"
                                  "<setparam ref='gTint'><float3>0.1 0.2 0.3</float3></setparam>"
                                  "<setparam ref='gWorld'><float4x4>1 0 0 4 0 1 0 5 0 0 1 6 0 0 0 1</float4x4>"
                                  "</setparam><setparam ref='gName'><string>bright  lights</string></setparam>"
                                  "<setparam ref='gMap'><surface type='2D'><init_from>img</init_from></surface>"
                                  "</setparam><setparam ref='gOther'><bool>true</bool></setparam>";
    // The effect has no profile_COMMON, only the <extra> with the import, so MaterialScene cannot
    // build it.
    const std::string text =
        Document(images + "<library_effects><effect id='e'><extra type='import'><technique profile='NVIDIA_FXCOMPOSER'>"
                          "<import url='shaders/glow.cgfx' compiler_options='' profile='CGFX'/></technique></extra>"
                          "</effect></library_effects><library_materials><material id='m' name='Glow'>"
                          "<instance_effect url='#e'>" + setparams + "</instance_effect></material>"
                          "</library_materials>" + kTriangle,
                 "<node id='n' name='N'><instance_geometry url='#g'><bind_material><technique_common>"
                 "<instance_material symbol='s' target='#m'/></technique_common></bind_material>"
                 "</instance_geometry></node>");
    ASSERT_TRUE(ImportText(text)) << mStatus.GetErrorString();
    // Looked up by the general material class, since a shader material need not be a Lambert or a
    // Phong.
    VykSurfaceMaterial* material = Member<VykSurfaceMaterial>(mScene);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Glow");
    VykImplementation* implementation = static_cast<VykImplementation*>(material->GetDefaultImplementation());
    ASSERT_NE(implementation, nullptr);
    // The implementation's name is made from the material's name and a suffix.
    EXPECT_STREQ(implementation->GetName(), "Glow_Implementation");
    EXPECT_STREQ(implementation->ShaderLanguage.GetString().Buffer(), "CGFX");
    EXPECT_STREQ(implementation->RenderAPI.GetString().Buffer(), "OpenGL");
    EXPECT_STREQ(implementation->RootBindingName.GetString().Buffer(), "root");
    VykBindingTable* table = implementation->GetRootTable();
    ASSERT_NE(table, nullptr);
    // In spite of the property's name, the expected value is the shader's url bound to the
    // document's folder.
    EXPECT_STREQ(table->DescRelativeURL.GetString().Buffer(),
                 VykPathUtils::Bind(mFolder.Path().c_str(), "shaders/glow.cgfx", true).Buffer());
    struct Case
    {
        const char* name;
        const char* type;
    };
    // The surface parameter becomes a Vector property, as the float3 does; what sets it apart is
    // the texture connected to it, which is counted further down.
    const Case cases[] = {{"gTime", "Float"},   {"gCount", "Integer"}, {"gTint", "Vector"},
                          {"gWorld", "Matrix Transformation"}, {"gName", "KString"}, {"gMap", "Vector"}};
    for (const Case& c : cases) {
        const VykProperty property = material->FindProperty(c.name);
        ASSERT_TRUE(property.IsValid()) << c.name;
        EXPECT_STREQ(property.GetPropertyDataType().GetName(), c.type) << c.name;
    }
    // The boolean gives no property, yet it is among the seven binding entries counted below: six
    // properties stand against seven entries.
    EXPECT_FALSE(material->FindProperty("gOther").IsValid());
    EXPECT_EQ(material->FindProperty("gTime").GetFloat(), 2.5f);
    EXPECT_EQ(material->FindProperty("gCount").GetInt(), 7);
    EXPECT_EQ(Color(material->FindProperty("gTint")), (std::vector<double>{0.1, 0.2, 0.3}));
    // The document writes the translation 4, 5, 6 in the last column of its rows, while VykMatrix
    // is expected to hold it in row 3. The 5 therefore moves from row 1, column 3 to [3][1].
    EXPECT_EQ(material->FindProperty("gWorld").GetMatrix()[3][1], 5.0);
    EXPECT_STREQ(material->FindProperty("gName").GetString().Buffer(), "bright");
    EXPECT_EQ(material->FindProperty("gMap").GetSrcObjectCount(), 1);
    // One binding entry per setparam, from the property to the semantic of the same name.
    ASSERT_EQ(table->GetEntryCount(), 7u);
    // The argument of GetEntryType chooses the side: true asks about the source, a property of the
    // material, and false about the destination, a semantic of the shader.
    const VykBindingTableEntry& entry = table->GetEntry(0);
    EXPECT_STREQ(entry.GetSource(), "gTime");
    EXPECT_STREQ(entry.GetEntryType(true), "VykPropertyEntry");
    EXPECT_STREQ(entry.GetDestination(), "gTime");
    EXPECT_STREQ(entry.GetEntryType(false), "VykSemanticEntry");
}

// Runs the reader over whole fixture documents and checks the number of materials, the first one's
// name, its place on the mesh's node and its texture, if it has one.
TEST_F(ColladaTest, ReadsTheSharedDocumentsMaterials)
{
    struct Case
    {
        const char* file;
        int materials;
        const char* name;     // of the first material
        const char* texture;  // its diffuse texture's relative file name, null when none
    };
    const Case cases[] = {
        {"duck.dae", 1, "blinn3", "duckCM.tga"},
        {"sphere.dae", 1, "lambert1", nullptr},
        {"box_nested_animation.dae", 1, "Material", nullptr},
        {"cameras.dae", 0, nullptr, nullptr},
        {"lights.dae", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        ASSERT_TRUE(ImportFile(kFixtures + c.file)) << c.file << ": " << mStatus.GetErrorString();
        // The criterion names the base class, so that it counts Lambert and Phong materials alike.
        const VykCriteria materials = VykCriteria::ObjectType(VykSurfaceMaterial::ClassId);
        ASSERT_EQ(mScene->GetMemberCount(materials), c.materials) << c.file;
        const int textures = mScene->GetMemberCount(VykCriteria::ObjectType(VykFileTexture::ClassId));
        // Counted over the whole scene, so a texture that was made but connected to nothing would
        // also show here.
        EXPECT_EQ(textures, c.texture ? 1 : 0) << c.file;
        // The documents with cameras or lights have no material, and everything below needs the
        // first one.
        if (c.materials == 0)
            continue;
        VykSurfaceLambert* material = static_cast<VykSurfaceLambert*>(mScene->GetMember(materials, 0));
        EXPECT_STREQ(material->GetName(), c.name) << c.file;
        const VykMesh* mesh = static_cast<VykMesh*>(mScene->GetMember(VykCriteria::ObjectType(VykMesh::ClassId), 0));
        ASSERT_NE(mesh->GetNode(), nullptr) << c.file;
        // Reading a material is not enough; the node that holds the first mesh must have it in its
        // first slot.
        EXPECT_EQ(mesh->GetNode()->GetMaterial(0), material) << c.file;
        if (!c.texture)
            continue;
        ASSERT_EQ(material->DiffuseColor.GetSrcObjectCount(), 1) << c.file;
        const VykFileTexture* texture = static_cast<VykFileTexture*>(material->DiffuseColor.GetSrcObject(0));
        EXPECT_STREQ(texture->GetRelativeFileName(), c.texture) << c.file;
    }
}

} // namespace vyk_collada_material_test
