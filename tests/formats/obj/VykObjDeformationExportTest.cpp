// An OBJ export bakes skins into the points it writes only when its
// deformation option asks for it; the scene keeps its stored points.
#include "tests/formats/obj/VykObjTestSupport.h"
#include "tests/support/VykDeformationSceneTest.h"

#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <fstream>
#include <string>

namespace vyk_obj_test {

using VykObjDeformationExportTest = VykDeformationSceneTest<VykObjTest>;

// Exports one skinned triangle twice from the same scene, first with the option off and then with
// it on, and compares the first point written.
TEST_F(VykObjDeformationExportTest, ObjExportBakesOnlyWhenAsked)
{
    VykNode* node = MakeNode("skinned");
    VykMesh* mesh = MakeMesh({VykVector4(1.0, 0.0, 0.0, 1.0), VykVector4(0.0, 1.0, 0.0, 1.0),
                              VykVector4(0.0, 0.0, 1.0, 1.0)});
    node->SetNodeAttribute(mesh);
    mesh->BeginPolygon();
    for (int corner : {0, 1, 2})
        mesh->AddPolygon(corner);
    VykNode* bone = MakeNode("bone");
    // The bone's shift of 5 along x is the whole deformation, so a baked point differs from its
    // stored one in x alone.
    bone->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(5.0, 0.0, 0.0));
    VykSkin* skin = VykSkin::Create(mScene, "skin");
    // All three points hang on the one bone with weight 1 and follow it fully.
    AddCluster(skin, bone, 0, {{0, 1.0}, {1, 1.0}, {2, 1.0}});
    mesh->AddDeformer(skin);

    // The blank in "v " keeps "vn" and "vt" lines from matching. With no point in the file the
    // result is empty and the comparison fails.
    auto firstVertex = [](const std::string& path) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("v ", 0) == 0)
                return line;
        return std::string();
    };
    ASSERT_TRUE(mSettings->SetBool("Export|AdvOptGrp|FileFormat|Obj|Deformation", false));
    ASSERT_TRUE(Export(mFolder.PathOf("still.obj")));
    EXPECT_EQ(firstVertex(mFolder.PathOf("still.obj")), "v 1 0 0");
    ExpectNear(mesh->GetControlPoints()[0], VykVector4(1.0, 0.0, 0.0, 1.0), "stored point kept");
    ASSERT_TRUE(mSettings->SetBool("Export|AdvOptGrp|FileFormat|Obj|Deformation", true));
    ASSERT_TRUE(Export(mFolder.PathOf("baked.obj")));
    // The stored x of 1 plus the bone's 5 gives 6.
    EXPECT_EQ(firstVertex(mFolder.PathOf("baked.obj")), "v 6 0 0");
}

} // namespace vyk_obj_test
