// Documents holding several libraries of a kind: every element is found by
// its id whichever library holds it; images declared inside effects and
// parameters declared at every effect level resolve textures.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"

namespace vyk_collada_several_libraries_test {

using namespace vyk_collada_test;

// Imports documents whose elements are spread over repeated libraries or nested effect scopes, and
// checks that every reference still finds its target. The first test looks at the imported nodes
// and the kind of attribute they carry; the second follows a diffuse texture through sampler,
// surface and image to a file name. All ids made here start with the id passed in, so several
// geometries can share a document without a clash.
std::string Geometry(const char* id)
{
    return std::string("<geometry id='") + id +
           "'><mesh><source id='" + id + "-p'><float_array id='" + id +
           "-pa' count='9'>0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source='#" + id +
           "-pa' count='3' stride='3'/></technique_common></source><vertices id='" + id +
           "-v'><input semantic='POSITION' source='#" + id + "-p'/></vertices><triangles count='1'>"
           "<input semantic='VERTEX' source='#" + id + "-v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>";
}

const std::string kCamera = "<camera id='c'><optics><technique_common><perspective><yfov>40</yfov></perspective>"
                            "</technique_common></optics></camera>";

TEST_F(ColladaTest, FindsElementsInEveryLibraryOfAKind)
{
    // The camera, light and node libraries each begin with an empty one, so a search that stops at
    // the first library of a kind finds nothing. For geometries both are filled, and node 'a' asks
    // for g2 from the second.
    const std::string libraries =
        "<library_geometries>" + Geometry("g1") + "</library_geometries>" + "<library_geometries>" + Geometry("g2") +
        "</library_geometries><library_cameras/><library_cameras>" + kCamera +
        "</library_cameras><library_lights/><library_lights><light id='l'><technique_common><point><color>1 1 1"
        "</color></point></technique_common></light></library_lights><library_nodes/><library_nodes>"
        "<node id='lib'><instance_geometry url='#g1'/></node></library_nodes>";
    // The scene to load also sits in the second library of its kind, behind a visual scene named
    // 'other'. Taking the first visual scene instead of following the url '#Scene' would lose all
    // the nodes checked below.
    const std::string text = "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><asset><unit meter=\"1\"/></asset>" +
                             libraries +
                             "<library_visual_scenes><visual_scene id='other'/></library_visual_scenes>"
                             "<library_visual_scenes><visual_scene id='Scene'>"
                             "<node id='a'><instance_geometry url='#g2'/></node>"
                             "<node id='b'><instance_camera url='#c'/></node>"
                             "<node id='d'><instance_light url='#l'/></node>"
                             "<node id='e'><instance_node url='#lib'/></node>"
                             "</visual_scene></library_visual_scenes>"
                             "<scene><instance_visual_scene url='#Scene'/></scene></COLLADA>";
    ASSERT_TRUE(ImportText(text)) << mStatus.GetErrorString();
    // Each logged error becomes a failure of its own with its text, and the test carries on to the
    // node checks.
    for (const std::string& detail : Details(eVykIssueError))
        ADD_FAILURE() << detail;
    const struct
    {
        const char* node;
        VykClassId kind;
    } attributes[] = {{"a", VykMesh::ClassId}, {"b", VykCamera::ClassId}, {"d", VykLight::ClassId}};
    for (const auto& a : attributes) {
        // The nodes have an id but no name attribute, so finding them by these names also shows
        // that the id serves as the name.
        ASSERT_NE(Node(a.node), nullptr) << a.node;
        ASSERT_NE(Node(a.node)->GetNodeAttribute(), nullptr) << a.node;
        EXPECT_TRUE(Node(a.node)->GetNodeAttribute()->GetClassId().Is(a.kind)) << a.node;
    }
    ASSERT_NE(Node("e"), nullptr);
    // The instanced library node must arrive as a child of 'e', under its own name, and not be
    // merged into 'e'.
    ASSERT_EQ(Node("e")->GetChildCount(), 1);
    EXPECT_STREQ(Node("e")->GetChild(0)->GetName(), "lib");
}

// A triangle node binding material "m" of effect "e" whose diffuse texture
// names sampler "s", with the effect body given.
std::string TexturedScene(const std::string& libraries, const std::string& effect)
{
    // No version is passed, so Document uses its default. The effect body goes in unchanged,
    // because its position inside or outside <profile_COMMON> is what the cases vary.
    return Document(libraries + "<library_effects><effect id='e'>" + effect +
                        "</effect></library_effects><library_materials><material id='m' name='Mat'>"
                        "<instance_effect url='#e'/></material></library_materials><library_geometries>" +
                        Geometry("g") + "</library_geometries>",
                    "<node id='n'><instance_geometry url='#g'><bind_material><technique_common>"
                    "<instance_material symbol='x' target='#m'/></technique_common></bind_material>"
                    "</instance_geometry></node>");
}

TEST_F(ColladaTest, ResolvesTexturesInEveryEffectScope)
{
    // <init_from> has two meanings in these fragments: in an image it holds the file name, in a
    // surface the id of an image.
    const std::string image = "<image id='img'><init_from>wood.png</init_from></image>";
    const std::string surface = "<newparam sid='surf'><surface type='2D'><init_from>img</init_from></surface>"
                                "</newparam>";
    // The links run from the texture 's' to this sampler, from its source 'surf' to the surface,
    // from there to 'img' and so to wood.png. If one link is not found, the material has no
    // texture.
    const std::string sampler = "<newparam sid='s'><sampler2D><source>surf</source></sampler2D></newparam>";
    const std::string technique = "<technique sid='t'><lambert><diffuse><texture texture='s' texcoord='UV'/>"
                                  "</diffuse></lambert></technique>";
    struct Case
    {
        const char* what;
        std::string libraries;
        std::string effect;
    };
    // Each row moves one or two of the declarations to another level. In the last, the sampler
    // stands in the effect while its surface is declared further in, in the profile, so looking
    // only at the sampler's own level and outwards would miss it.
    const Case cases[] = {
        {"image in the profile", "", "<profile_COMMON>" + image + surface + sampler + technique + "</profile_COMMON>"},
        {"image in the effect", "", image + "<profile_COMMON>" + surface + sampler + technique + "</profile_COMMON>"},
        {"image in a second image library", "<library_images/><library_images>" + image + "</library_images>",
         "<profile_COMMON>" + surface + sampler + technique + "</profile_COMMON>"},
        {"parameters in the effect", "<library_images>" + image + "</library_images>",
         surface + sampler + "<profile_COMMON>" + technique + "</profile_COMMON>"},
        {"sampler in the effect, surface in the profile", "<library_images>" + image + "</library_images>",
         sampler + "<profile_COMMON>" + surface + technique + "</profile_COMMON>"},
    };
    for (const Case& c : cases) {
        // Empties the scene so that Member finds the material of this row, and the log is renewed
        // with it so that an old detail cannot fail the last check.
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(TexturedScene(c.libraries, c.effect))) << c.what;
        VykSurfaceLambert* material = Member<VykSurfaceLambert>(mScene);
        ASSERT_NE(material, nullptr) << c.what;
        // Fatal on a mismatch, because the next line takes source 0 without testing it.
        ASSERT_EQ(material->DiffuseColor.GetSrcObjectCount(), 1) << c.what;
        const auto* texture = static_cast<VykFileTexture*>(material->DiffuseColor.GetSrcObject(0));
        EXPECT_STREQ(texture->GetRelativeFileName(), "wood.png") << c.what;
        // The text after << is evaluated only when the expectation fails, that is, when there is
        // at least one detail, so front() is never called on an empty list.
        EXPECT_TRUE(Details().empty()) << c.what << ": " << Details().front();
    }
}

} // namespace vyk_collada_several_libraries_test
