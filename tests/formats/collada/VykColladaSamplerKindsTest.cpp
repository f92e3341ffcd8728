// Samplers and image sources of version 1.5.0 documents: a 2D sampler set
// on an imported shader effect gives the material its texture; the other
// sampler kinds and the <init_from> attributes a file texture cannot hold are
// named in a warning with the parameter or image that holds them.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"

namespace vyk_collada_sampler_kinds_test {

using namespace vyk_collada_test;

// Builds 1.5.0 documents from string fragments, imports them and checks two results: the file
// texture connected to a material property and the details in the issue log. The fragments are
// tied together by ids alone ('g', 'e', 'm', 'img', 'tex-sampler'), so renaming one in a single
// place breaks the links. Document15 assembles the text, ImportText reads it into the scene, and
// Texture looks up what a property received. Both tests loop over a table and rebuild the fixture
// by hand for every row, so one row's scene is not carried into the next.
const std::string kPolygon =
    "<library_geometries><geometry id='g'><mesh>"
    "<source id='p'><float_array id='pa' count='9'>0 0 0 1 0 0 0 1 0</float_array><technique_common>"
    "<accessor source='#pa' count='3' stride='3'/></technique_common></source>"
    "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices>"
    "<triangles count='1'><input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles>"
    "</mesh></geometry></library_geometries>";

// The file path sits in a <ref> child here, and the id 'img' is what both <instance_image
// url='#img'> and the older <surface><init_from>img</init_from> point to.
const std::string kImage = "<library_images><image id='img'><init_from><ref>maps/wood.png</ref></init_from></image>"
                           "</library_images>";

// A 1.5.0 document: images, one effect, a material "Mat" instancing it with
// the setparams given, and a node binding it.
std::string Document15(const std::string& images, const std::string& effect, const std::string& setparams)
{
    // The setparams go inside <instance_effect>, so they belong to the material and not to the
    // effect. An empty string leaves a plain instance, which is what the common-profile cases use.
    return Document(images + "<library_effects><effect id='e'>" + effect +
                        "</effect></library_effects><library_materials><material id='m' name='Mat'>"
                        "<instance_effect url='#e'>" + setparams + "</instance_effect></material></library_materials>" +
                        kPolygon,
                    "<node id='n' name='N'><instance_geometry url='#g'><bind_material><technique_common>"
                    "<instance_material symbol='s' target='#m'/></technique_common></bind_material>"
                    "</instance_geometry></node>",
                    "1.5.0");
}

// This effect declares no parameters of its own, so a "gMap" property on the material can only
// come from the <setparam> of the instance.
const std::string kShaderEffect = "<extra type='import'><technique profile='NVIDIA_FXCOMPOSER'>"
                                  "<import url='glow.cgfx' profile='CGFX'/></technique></extra>";

// A common-profile effect whose diffuse texture samples the parameter declared.
std::string CommonEffect(const std::string& sampler)
{
    // The sid must equal the texture attribute for the diffuse channel to find its sampler; it is
    // also the name the expected <newparam> warnings quote.
    return "<profile_COMMON><newparam sid='tex-sampler'>" + sampler +
           "</newparam><technique sid='t'><lambert><diffuse><texture texture='tex-sampler' texcoord='UV'/>"
           "</diffuse></lambert></technique></profile_COMMON>";
}

// The file texture connected to the property, else null.
VykFileTexture* Texture(const VykProperty& property)
{
    // Demands exactly one source, so a caller expecting a texture also fails when a property was
    // connected twice. An invalid property gives null too, which lets the negative cases ask for a
    // name the material may not have.
    if (!property.IsValid() || property.GetSrcObjectCount() != 1)
        return nullptr;
    // The class id is compared before the static_cast, because the cast itself checks nothing.
    VykObject* object = property.GetSrcObject(0);
    return object && object->GetClassId().Is(VykFileTexture::ClassId) ? static_cast<VykFileTexture*>(object)
                                                                       : nullptr;
}

TEST_F(ColladaTest, ReadsTwoDimensionalSamplersAndNamesTheOthers)
{
    struct Case
    {
        std::string what;
        std::string text;
        const char* property;  // the material property that must hold the texture; null when none may
        std::string warning;   // a detail the issue log must hold; empty when none
    };
    // The kind is used for both the opening and the closing tag: "sampler3D" gives <setparam
    // ref='gMap'><sampler3D>...</sampler3D></setparam>.
    auto shaderSampler = [](const std::string& kind) {
        return Document15(kImage, kShaderEffect,
                          "<setparam ref='gMap'><" + kind + "><instance_image url='#img'/></" + kind + "></setparam>");
    };
    auto commonSampler = [](const std::string& kind) {
        return Document15(kImage, CommonEffect("<" + kind + "><instance_image url='#img'/></" + kind + ">"), "");
    };
    // Builds the complete expected detail. For "sampler1D" and the owner <setparam> "gMap" it
    // starts: <sampler1D> of the <setparam> "gMap" is not supported.
    auto unread = [](const std::string& kind, const std::string& owner) {
        return "<" + kind + "> of the " + owner +
               " is not supported: only 2D samplers give a texture; the parameter is not read.";
    };
    // The second row reaches the image in two steps: gMap names gSurface as its source, and
    // gSurface names the image id img. The first row goes from the sampler to the image directly.
    std::vector<Case> cases = {
        {"a shader's 2D sampler naming its image", shaderSampler("sampler2D"), "gMap", ""},
        {"a shader's 2D sampler naming a surface parameter",
         Document15(kImage, kShaderEffect,
                    "<setparam ref='gSurface'><surface type='2D'><init_from>img</init_from></surface></setparam>"
                    "<setparam ref='gMap'><sampler2D><source>gSurface</source></sampler2D></setparam>"),
         "gMap", ""},
        {"a common effect's 2D sampler", commonSampler("sampler2D"), "DiffuseColor", ""},
    };
    // Five kinds, each in both places, add ten rows to the three above. The loop variable is a
    // std::string so that it can be joined to the literals with +.
    for (const std::string kind : {"sampler1D", "sampler3D", "samplerCUBE", "samplerRECT", "samplerDEPTH"}) {
        cases.push_back({"a shader's " + kind, shaderSampler(kind), nullptr, unread(kind, "<setparam> \"gMap\"")});
        cases.push_back(
            {"a common effect's " + kind, commonSampler(kind), nullptr, unread(kind, "<newparam> \"tex-sampler\"")});
    }

    for (const Case& c : cases) {
        // The test framework has already run SetUp before the body and runs TearDown after it.
        // Starting each pass with TearDown keeps the calls paired, and the last row's fixture is
        // left for the framework to take down.
        TearDown();
        SetUp();
        ASSERT_TRUE(ImportText(c.text)) << c.what << ": " << mStatus.GetErrorString();
        // Asks for the base material type, as the table mixes shader materials with the Lambert
        // ones of the common profile.
        VykSurfaceMaterial* material = Member<VykSurfaceMaterial>(mScene);
        ASSERT_NE(material, nullptr) << c.what;
        if (c.property) {
            const VykFileTexture* texture = Texture(material->FindProperty(c.property));
            ASSERT_NE(texture, nullptr) << c.what;
            EXPECT_STREQ(texture->GetRelativeFileName(), "maps/wood.png") << c.what;
        } else {
            // Both names are tried whichever effect the row uses, so a texture that landed on the
            // other property is noticed as well.
            for (const char* name : {"gMap", "DiffuseColor"})
                EXPECT_EQ(Texture(material->FindProperty(name)), nullptr) << c.what << " " << name;
        }
        if (!c.warning.empty()) {
            EXPECT_TRUE(HasDetail(c.warning)) << c.what << ": " << c.warning;
        } else {
            // "<sampler" begins each text that unread builds, so a supported sampler must not
            // cause a warning about any sampler kind.
            for (const std::string& detail : Details())
                EXPECT_EQ(detail.find("<sampler"), std::string::npos) << c.what << ": " << detail;
        }
        // No sampler is mistaken for an image id.
        for (const std::string& detail : Details())
            EXPECT_EQ(detail.find("> element with ID"), std::string::npos) << c.what << ": " << detail;
    }
}

TEST_F(ColladaTest, NamesTheImageSourceAttributesAFileTextureCannotHold)
{
    struct Case
    {
        // Pasted directly behind "<init_from", so a text that is not empty has to begin with a
        // space.
        const char* attributes;
        const char* warning;  // null when the attributes map onto the texture
    };
    // The second row writes the attributes out with index 0 and false, which must stay as silent
    // as leaving them off; a warning is expected only from 2, 1 and true.
    const Case cases[] = {
        {"", nullptr},
        {" mip_index='0' array_index='0' mips_generate='false'", nullptr},
        {" mip_index='2'", "Image \"img\": the mip_index \"2\" of <init_from> is not supported; the file is "
                           "read as the whole image."},
        {" array_index='1'", "Image \"img\": the array_index \"1\" of <init_from> is not supported; the file "
                             "is read as the whole image."},
        {" mips_generate='true'", "Image \"img\": the mips_generate \"true\" of <init_from> is not "
                                  "supported; the file is read as the whole image."},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::string images = std::string("<library_images><image id='img'><init_from") + c.attributes +
                                   "><ref>maps/wood.png</ref></init_from></image></library_images>";
        ASSERT_TRUE(ImportText(Document15(images, CommonEffect("<sampler2D><instance_image url='#img'/></sampler2D>"),
                                          "")))
            << c.attributes;
        // The effect has a <lambert> technique, so the material can be fetched as
        // VykSurfaceLambert and its DiffuseColor member read without a lookup by name.
        VykSurfaceLambert* material = Member<VykSurfaceLambert>(mScene);
        ASSERT_NE(material, nullptr) << c.attributes;
        // The file is read in every case.
        const VykFileTexture* texture = Texture(material->DiffuseColor);
        ASSERT_NE(texture, nullptr) << c.attributes;
        EXPECT_STREQ(texture->GetRelativeFileName(), "maps/wood.png") << c.attributes;
        if (c.warning) {
            EXPECT_TRUE(HasDetail(c.warning)) << c.attributes;
        } else {
            // "of <init_from>" occurs in all three warnings of the table, so this one search rules
            // out each of them.
            for (const std::string& detail : Details())
                EXPECT_EQ(detail.find("of <init_from>"), std::string::npos) << c.attributes << ": " << detail;
        }
    }
}

} // namespace vyk_collada_sampler_kinds_test
