// The document frame: asset, libraries in their order, the visual scene and
// the scene instance last, the scene pre-pass and the failures of Write.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/materials/VykSurfacePhong.h"
#include "vyksdk/nodes/VykCamera.h"
#include "vyksdk/nodes/VykLight.h"

namespace vyk_collada_writer_scene_test {

using namespace vyk_collada_test;

TEST_F(ColladaWriterTest, WritesAValidDocumentOfMeshCameraAndLight)
{
    VykNode* box = AddNode("Box");
    AddQuad(box);
    VykSurfacePhong* red = VykSurfacePhong::Create(mScene, "Red");
    red->DiffuseColor.Set(VykDouble3(1.0, 0.0, 0.0));
    box->AddMaterial(red);
    VykNode* cam = AddNode("Cam");
    cam->SetNodeAttribute(VykCamera::Create(mScene, ""));
    VykNode* lamp = AddNode("Lamp");
    lamp->SetNodeAttribute(VykLight::Create(mScene, "Sun"));
    const std::string path = Export("frame.dae");
    ExpectPeersAccept(path);
}

} // namespace vyk_collada_writer_scene_test
