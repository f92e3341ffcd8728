// Cameras and lights: their parameter tables, the ambient light, the ORUN
// intensity and what their instances add to the node.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/kernel/VykColor.h"

#include <cmath>
#include <limits>

namespace vyk_collada_camera_light_test {

using namespace vyk_collada_test;

// Builds one <camera> with an id but no name. The projection goes inside <technique_common>, while
// the optional technique follows it, still within <optics>, where COLLADA puts profile-specific
// data.
std::string Camera(const std::string& id, const std::string& projection, const std::string& technique = "")
{
    return "<camera id='" + id + "'><optics><technique_common>" + projection + "</technique_common>" + technique +
           "</optics></camera>";
}

// Imports the whole table as one document and then checks each camera through the node that
// instances it. The faulty cameras added after the table must only produce warnings: the import as
// a whole still has to succeed.
TEST_F(ColladaTest, ReadsCamerasByTheTable)
{
    struct Case
    {
        const char* what;
        std::string camera;
        int projection;
        double fieldOfView;  // NaN: the default stays
        // A value of -1 means that the aperture mode is not checked for this case.
        int apertureMode;
    };
    // NaN is unequal to everything, itself included, so the check below has to ask std::isnan
    // instead of comparing.
    const double kept = std::numeric_limits<double>::quiet_NaN();
    // The position in this table has to match the number in the camera id, because the loop below
    // builds the reference "#c" + i from the index. A new case at position 5 must therefore use
    // "c5".
    const Case cases[] = {
        {"yfov only", Camera("c0", "<perspective><yfov>45</yfov></perspective>"), 0, 45.0, 2},
        {"xfov only", Camera("c1", "<perspective><xfov>60</xfov><aspect_ratio>1.5</aspect_ratio></perspective>"), 0, 60.0, 1},
        {"both", Camera("c2", "<perspective><xfov>50</xfov><yfov>40</yfov></perspective>"), 0, kept, 0},
        {"orthographic", Camera("c3", "<orthographic><xmag>10</xmag></orthographic>"), 1, kept, -1},
        {"unknown type", Camera("c4", "<fisheye/>"), 0, kept, -1},
    };
    std::string library = "<library_cameras>";
    std::string nodes;
    for (size_t i = 0; i < std::size(cases); ++i) {
        library += cases[i].camera;
        nodes += "<node id='n" + std::to_string(i) + "'><instance_camera url='#c" + std::to_string(i) + "'/></node>";
    }
    // Two ways to fail: "bad" exists but has no <optics>, and "absent" is instanced without
    // existing at all.
    library += "<camera id='bad'/></library_cameras>";
    nodes += "<node id='nb'><instance_camera url='#bad'/></node><node id='nm'><instance_camera url='#absent'/></node>";
    ASSERT_TRUE(ImportText(Document(library, nodes)));
    // The default is read from a newly created camera, so the test holds no copy of the number. It
    // is created after the import and so cannot be mistaken for something the importer made.
    const double defaultFieldOfView = VykCamera::Create(static_cast<VykObject*>(mScene), "")->FieldOfView.GetDouble();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        VykNode* node = Node(("n" + std::to_string(i)).c_str());
        ASSERT_NE(node, nullptr) << c.what;
        VykCamera* camera = node->GetCamera();
        ASSERT_NE(camera, nullptr) << c.what;
        EXPECT_EQ(camera->CameraProjectionType.GetInt(), c.projection) << c.what;
        // With both angles given, neither replaces the single FieldOfView, which keeps its
        // default; the two angles are checked separately below.
        EXPECT_DOUBLE_EQ(camera->FieldOfView.GetDouble(), std::isnan(c.fieldOfView) ? defaultFieldOfView : c.fieldOfView)
            << c.what;
        if (c.apertureMode >= 0) {
            EXPECT_EQ(camera->ApertureMode.GetInt(), c.apertureMode) << c.what;
        }
        // Expected for every row, the unknown type included: the turn about Y belongs to holding a
        // camera, not to its projection.
        EXPECT_DOUBLE_EQ(node->GetPostRotation(0)[1], -90.0) << c.what;
    }
    VykCamera* both = Node("n2")->GetCamera();
    EXPECT_DOUBLE_EQ(both->FieldOfViewX.GetDouble(), 50.0);  // both angles are kept
    EXPECT_DOUBLE_EQ(both->FieldOfViewY.GetDouble(), 40.0);
    // The <xmag> value arrives as it is, without scaling.
    EXPECT_DOUBLE_EQ(Node("n3")->GetCamera()->OrthoZoom.GetDouble(), 10.0);
    EXPECT_TRUE(HasDetail("Unknown camera type: fisheye. Camera type will be set to Perspective."));
    EXPECT_TRUE(HasDetail("No <optics> element found for camera element with ID \"bad\"."));
    EXPECT_TRUE(HasDetail("No <camera> element with ID \"absent\" exists."));
    // The node itself is still imported; it just carries no camera.
    EXPECT_EQ(Node("nb")->GetCamera(), nullptr);
}

// Checks what a <lookat> on the node gives the camera and the node's rotation. Each node has its
// own camera, since focus distance and up vector are stored on the camera and not on the node, so
// a shared one could mix the values of both nodes.
TEST_F(ColladaTest, ReadsTheCameraLookAt)
{
    ASSERT_TRUE(ImportText(Document("<library_cameras>" + Camera("c", "<perspective><yfov>45</yfov></perspective>") +
                                        Camera("c2", "<perspective><yfov>45</yfov></perspective>") + "</library_cameras>",
                                    "<node id='n'><lookat>0 0 10  0 0 0  0 1 0</lookat><instance_camera url='#c'/></node>"
                                    "<node id='d'><rotate>0 1 0 15</rotate><lookat>0 0 10  0 0 0  0 0 1</lookat>"
                                    "<instance_camera url='#c2'/></node>")));
    VykNode* node = Node("n");
    VykCamera* camera = node->GetCamera();
    ASSERT_NE(camera, nullptr);
    // The distance from the eye 0 0 10 to the target 0 0 0.
    EXPECT_DOUBLE_EQ(camera->FocusDistance.GetDouble(), 10.0);
    EXPECT_DOUBLE_EQ(camera->UpVector.GetDouble3()[1], 1.0);
    // From 0 0 10 to the origin the view runs along -Z with Y up, which is how a COLLADA camera
    // looks without any transform. The rotation is thus zero, within rounding.
    const VykDouble3 rotation = node->FindProperty("Lcl Rotation").GetDouble3();
    EXPECT_NEAR(rotation[0], 0.0, 1e-9);
    EXPECT_NEAR(rotation[1], 0.0, 1e-9);
    // Up along the view: the rotation stays as the transform set it.
    EXPECT_NEAR(Node("d")->FindProperty("Lcl Rotation").GetDouble3()[1], 15.0, 1e-9);
}

// One document holds a light of each kind. Unknown types and parameters must be reported by name
// without failing the import.
TEST_F(ColladaTest, ReadsLightsAndTheAmbientColour)
{
    ASSERT_TRUE(ImportText(Document(
        "<library_lights>"
        "<light id='s' name='Spot'><technique_common><spot><color>1 0.5 0</color><falloff_angle>40</falloff_angle>"
        "<falloff_exponent>1</falloff_exponent></spot></technique_common>"
        "<technique profile='ORUN'><intensity>1.5</intensity><glow/></technique></light>"
        "<light id='p'><technique_common><point><color>1 1 1</color></point></technique_common></light>"
        "<light id='a'><technique_common><ambient><color>0.1 0.2 0.3</color></ambient></technique_common></light>"
        "<light id='a2'><technique_common><ambient><color>0.1 0.1 0.1</color></ambient></technique_common></light>"
        "<light id='x'><technique_common><laser/></technique_common></light>"
        "</library_lights>",
        "<node id='ns'><rotate sid='rotateAxisX'>1 0 0 -10</rotate><instance_light url='#s'/></node>"
        "<node id='np'><instance_light url='#p'/></node><node id='na'><instance_light url='#a'/></node>"
        "<node id='na2'><instance_light url='#a2'/></node><node id='nx'><instance_light url='#x'/></node>")));
    VykLight* spot = Node("ns")->GetLight();
    ASSERT_NE(spot, nullptr);
    EXPECT_STREQ(spot->GetName(), "Spot");
    // Type 2 is what a <spot> becomes; the outer angle below takes <falloff_angle> unscaled.
    EXPECT_EQ(spot->LightType.GetInt(), 2);
    EXPECT_DOUBLE_EQ(spot->OuterAngle.GetDouble(), 40.0);
    // The ORUN intensity is multiplied by 100: 1.5 becomes 150.
    EXPECT_DOUBLE_EQ(spot->Intensity.GetDouble(), 150.0);
    EXPECT_DOUBLE_EQ(spot->FindProperty("Color").GetDouble3()[1], 0.5);
    // The instance's turn adds to the stack's post-rotation.
    EXPECT_DOUBLE_EQ(Node("ns")->GetPostRotation(0)[0], -80.0);
    // A point light shines in all directions, so its node gets no turn, unlike the spot's.
    EXPECT_DOUBLE_EQ(Node("np")->GetPostRotation(0)[0], 0.0);
    // An ambient light becomes no light on its node; its colour goes to the scene's global
    // settings instead.
    EXPECT_EQ(Node("na")->GetLight(), nullptr);
    // The two ambient lights add up: 0.1 + 0.1 = 0.2 in the first component and 0.3 + 0.1 = 0.4 in
    // the third. A reader that kept just the last one would give 0.1 in both.
    const VykColor ambient = mScene->GetGlobalSettings()->GetAmbientColor();
    EXPECT_NEAR(ambient[0], 0.2, 1e-12);
    EXPECT_NEAR(ambient[2], 0.4, 1e-12);
    EXPECT_TRUE(HasDetail("Unsupported light attribute <falloff_exponent> on light \"s\""));
    EXPECT_TRUE(HasDetail("Unsupported light parameter (ORUN technique): <glow> on light element \"s\""));
    EXPECT_TRUE(HasDetail("Unknown light type: laser"));
}

} // namespace vyk_collada_camera_light_test

namespace vyk_collada_camera_light_test {

using namespace vyk_collada_test;

TEST_F(ColladaTest, LooksIdsUpInTheirOwnLibraryOnly)
{
    // One id in two libraries: each instance finds the element of its own library.
    ASSERT_TRUE(ImportText(Document(
        "<library_cameras>" + Camera("x", "<perspective><yfov>30</yfov></perspective>") + "</library_cameras>"
        "<library_lights><light id='x'><technique_common><point/></technique_common></light></library_lights>",
        "<node id='c'><instance_camera url='#x'/></node><node id='l'><instance_light url='#x'/></node>"
        "<node id='g'><instance_light url='#only-camera'/></node>")));
    // The yfov of 30 below shows that this is the camera "x", and the light under the same id has
    // to be found as well, so neither may hide the other.
    ASSERT_NE(Node("c")->GetCamera(), nullptr);
    EXPECT_DOUBLE_EQ(Node("c")->GetCamera()->FieldOfView.GetDouble(), 30.0);
    ASSERT_NE(Node("l")->GetLight(), nullptr);
    EXPECT_TRUE(HasDetail("No <light> element with ID \"only-camera\" exists."));
}

} // namespace vyk_collada_camera_light_test
