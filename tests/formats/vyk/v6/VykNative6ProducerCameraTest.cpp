// The producer cameras a VYK 6 file holds as camera models come back into
// the importing scene's own producer cameras: their settings, their nodes
// standing where the cameras are, and, when asked, what the models held.
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"

#include <gtest/gtest.h>

namespace {

class Native6ProducerCamera : public vyk7_test::NativeVyk7
{
};

TEST_F(Native6ProducerCamera, AnImportedProducerCameraStandsWhereItsFileSays)
{
    for (const bool keepSources : {false, true}) {
        SCOPED_TRACE(keepSources);
        VykScene* written = VykScene::Create(mManager, "written");
        // A camera model named as the producer camera, as files hold them,
        // with a child besides its camera.
        VykCamera* lens = VykCamera::Create(written, "lens");
        lens->FindProperty("Position").Set(VykDouble3(10.0, 20.0, 30.0));
        lens->FindProperty("FocalLength").Set(70.0);
        VykNode* model = VykNode::Create(written, "Producer Perspective");
        model->SetNodeAttribute(lens);
        written->GetRootNode()->AddChild(model);
        VykNode* held = VykNode::Create(written, "held");
        held->SetNodeAttribute(VykNull::Create(written, "heldNull"));
        model->AddChild(held);
        const std::string path = PathOf("producer.vyk");
        ASSERT_TRUE(Export(written, path, 4));

        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|KeepProducerCamSrcObj", keepSources);
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykCamera* camera = read->GetGlobalCameraSettings().GetCameraProducerPerspective();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->FindProperty("FocalLength").GetDouble(), 70.0);
        const VykDouble3 position = camera->FindProperty("Position").GetDouble3();
        EXPECT_EQ(position[0], 10.0);
        EXPECT_EQ(position[2], 30.0);
        VykNode* node = camera->GetNode(0);
        ASSERT_NE(node, nullptr);
        const VykDouble3 at = node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
        EXPECT_EQ(at[0], 10.0);
        EXPECT_EQ(at[1], 20.0);
        EXPECT_EQ(at[2], 30.0);
        EXPECT_EQ(node->GetRootProperty().IsConnectedSrcObject(read->FindNodeByName("held")), keepSources);
        read->Destroy();
        written->Destroy();
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|KeepProducerCamSrcObj", false);
    }
}

} // namespace
