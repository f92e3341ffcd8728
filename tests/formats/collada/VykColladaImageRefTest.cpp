// Images named by <init_from><ref> and samplers naming their image through
// <instance_image>, as a version 1.5.0 document writes them, read through
// the importer.
#include "VykColladaTestScene.h"

#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"

namespace vyk_collada_image_ref_test {

using namespace vyk_collada_test;

// One polygon of three corners, for the node to bind the material to.
const std::string kPolygon =
    "<library_geometries><geometry id='g'><mesh>"
    "<source id='p'><float_array id='pa' count='9'>0 0 0 1 0 0 0 1 0</float_array><technique_common>"
    "<accessor source='#pa' count='3' stride='3'/></technique_common></source>"
    "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices>"
    "<polylist count='1' material='s'><input semantic='VERTEX' source='#v' offset='0'/><vcount>3</vcount>"
    "<p>0 1 2</p></polylist></mesh></geometry></library_geometries>";

// A 1.5.0 document with the image given, an effect whose diffuse texture
// samples it through <instance_image>, a material "Mat" and a node using it.
std::string TexturedDocument(const std::string& image)
{
    // The texture is reached by a chain of ids: node, material "m", effect "e", the sampler's sid
    // "img-sampler", then "#img". The image passed in must therefore have the id "img", or the
    // sampler points at nothing. In the same way the symbol "s" in the binding has to match the
    // material attribute of the polygon in kPolygon.
    return Document("<library_images>" + image +
                        "</library_images><library_effects><effect id='e'><profile_COMMON>"
                        "<newparam sid='img-sampler'><sampler2D><instance_image url='#img'/></sampler2D></newparam>"
                        "<technique sid='t'><lambert><diffuse><texture texture='img-sampler' texcoord='UV'/>"
                        "</diffuse></lambert></technique></profile_COMMON></effect></library_effects>"
                        "<library_materials><material id='m' name='Mat'><instance_effect url='#e'/></material>"
                        "</library_materials>" +
                        kPolygon,
                    "<node id='n' name='N'><instance_geometry url='#g'><bind_material><technique_common>"
                    "<instance_material symbol='s' target='#m'/></technique_common></bind_material>"
                    "</instance_geometry></node>",
                    "1.5.0");
}

// Each case goes through a full import, and the import has to succeed even when the image form is
// unsupported: the material must still appear, with a notice in place of its texture.
TEST_F(ColladaTest, ReadsTexturedMaterialsOfTheNewerImageForms)
{
    struct Case
    {
        // Streamed into each check of the loop, so a failure tells which case it came from.
        const char* what;
        std::string image;
        // Null also selects the branch of the loop that expects no texture anywhere in the scene.
        const char* relative;  // the diffuse texture's relative file name; null when no texture is made
        const char* notice;    // a detail the issue log must hold; null when none
    };
    const Case cases[] = {
        {"a file named by <ref>", "<image id='img' name='Wood'><init_from><ref>maps/wood.png</ref></init_from></image>",
         "maps/wood.png", nullptr},
        {"a file url named by <ref>",
         "<image id='img'><init_from mips_generate='true'><ref>file:///srv/maps/a%20b.png</ref></init_from></image>",
         "/srv/maps/a b.png", nullptr},
        {"embedded <hex> data",
         "<image id='img'><init_from><hex format='PNG'>89504E470D0A1A0A</hex></init_from></image>",
         nullptr, "Image \"img\": embedded <hex> image data is not supported; the image is not read."},
        {"an image made by <create_2d>",
         "<image id='img'><create_2d><size_exact width='4' height='4'/></create_2d></image>", nullptr,
         "Image \"img\": <create_2d> is not supported; the image is not read."},
    };
    for (const Case& c : cases) {
        // The cases share one scene, so it is emptied first; a material or texture left by the
        // case before could otherwise satisfy or spoil the lookups below.
        mScene->Clear();
        NewLog();
        // The path is kept because the expected absolute texture name is built from the document's
        // folder.
        const std::string path = mFolder.WriteFile("document.dae", TexturedDocument(c.image));
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        ASSERT_TRUE(importer->Initialize(path.c_str())) << c.what;
        EXPECT_TRUE(importer->Import(mScene)) << c.what;
        importer->Destroy();
        VykSurfaceLambert* material = Member<VykSurfaceLambert>(mScene);
        ASSERT_NE(material, nullptr) << c.what;
        EXPECT_STREQ(material->GetName(), "Mat") << c.what;
        if (c.notice) {
            EXPECT_TRUE(HasDetail(c.notice)) << c.what;
        }
        if (!c.relative) {
            // Both checks are needed: the first shows that nothing is connected to the diffuse
            // colour, the second that no unconnected texture was left in the scene.
            EXPECT_EQ(material->DiffuseColor.GetSrcObjectCount(), 0) << c.what;
            EXPECT_EQ(Member<VykFileTexture>(mScene), nullptr) << c.what;
            continue;
        }
        // The count is asserted before source 0 is fetched, and the class before the cast, since
        // the static_cast does no check of its own.
        ASSERT_EQ(material->DiffuseColor.GetSrcObjectCount(), 1) << c.what;
        VykObject* source = material->DiffuseColor.GetSrcObject(0);
        ASSERT_TRUE(source->GetClassId().Is(VykFileTexture::ClassId)) << c.what;
        const VykFileTexture* texture = static_cast<VykFileTexture*>(source);
        EXPECT_STREQ(texture->GetRelativeFileName(), VykPathUtils::Clean(c.relative).Buffer()) << c.what;
        // For "maps/wood.png" the expected name is that path bound to the folder holding
        // document.dae, not to the working directory.
        EXPECT_STREQ(texture->GetFileName(),
                     VykPathUtils::Bind(VykPathUtils::GetFolderName(path.c_str()).Buffer(), c.relative, true).Buffer())
            << c.what;
        EXPECT_EQ(material->DiffuseFactor.GetDouble(), 1.0) << c.what;
    }
}

} // namespace vyk_collada_image_ref_test
