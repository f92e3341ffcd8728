// What a Lambert effect cannot hold is named in a warning.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/materials/VykSurfaceLambert.h"

namespace vyk_collada_lambert_reflection_test {

using namespace vyk_collada_test;

// An unsupported reflection must not cost the material: the import succeeds, the Lambert material
// exists, and the loss is reported in the log.
TEST_F(ColladaTest, WarnsOfAReflectiveTextureOnALambertEffect)
{
    const std::string triangle =
        "<library_geometries><geometry id='g'><mesh><source id='p'><float_array id='pa' count='9'>0 0 0 1 0 0 0 1 0"
        "</float_array><technique_common><accessor source='#pa' count='3' stride='3'/></technique_common></source>"
        "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices><triangles count='1'>"
        "<input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>"
        "</library_geometries>";
    // Here the texture attribute holds the image id "env" itself, with no sampler between them,
    // unlike a document that goes through <newparam>. The effect also gives a reflectivity of 0.5,
    // but the expected message concerns the texture alone.
    ASSERT_TRUE(ImportText(Document(
        "<library_images><image id='env'><init_from>env.png</init_from></image></library_images>"
        "<library_effects><effect id='e'><profile_COMMON><technique sid='t'><lambert><reflective>"
        "<texture texture='env' texcoord='UV'/></reflective><reflectivity><float>0.5</float></reflectivity></lambert>"
        "</technique></profile_COMMON></effect></library_effects><library_materials><material id='m'>"
        "<instance_effect url='#e'/></material></library_materials>" +
            triangle,
        "<node id='n'><instance_geometry url='#g'><bind_material><technique_common><instance_material symbol='x' "
        "target='#m'/></technique_common></bind_material></instance_geometry></node>")));
    // Without this check the test could pass on a warning alone, with the material dropped.
    ASSERT_NE(Member<VykSurfaceLambert>(mScene), nullptr);
    // The message identifies the effect by its id "e", the only label the document gives it.
    EXPECT_TRUE(HasDetail("The texture of <reflective> in the Lambert effect \"e\" is not imported: a "
                          "Lambert material has no reflection."));
}

} // namespace vyk_collada_lambert_reflection_test
