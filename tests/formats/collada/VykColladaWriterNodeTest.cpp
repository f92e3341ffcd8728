// Nodes: the transform stack and its conditions, the single matrix, the
// "-Pivot" child of a geometric transform, joints, the attribute warnings,
// the extra that closes a node after its children, the children of turned
// cameras and lights in place, and the caller's scene left as it was.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"

#include <functional>

namespace vyk_collada_writer_node_test {

using namespace vyk_collada_test;

// One row of the table: a setup applied to a bare node, and what the written document must and
// must not contain. The name also becomes the file name, so it has to differ between rows.
struct TransformCase
{
    const char* name;
    bool singleMatrix;
    std::function<void(VykScene*, VykNode*)> setup;
    // Texts that appear, in this order, and texts that do not.
    std::vector<std::string> present;
    // Searched in the whole document, so these texts may not occur in any other element either.
    std::vector<std::string> absent;
};

// Gives a curve a place to live: the layer has to be a member of a stack in the same scene for its
// curves to count as animation.
VykAnimLayer* NewLayer(VykScene* scene)
{
    VykAnimStack* stack = VykAnimStack::Create(scene, "Take");
    VykAnimLayer* layer = VykAnimLayer::Create(scene, "Base");
    stack->AddMember(layer);
    return layer;
}

TEST_F(ColladaWriterTest, WritesTheTransformStackByItsConditions)
{
    const std::vector<TransformCase> cases = {
        {"origin", false, [](VykScene*, VykNode*) {}, {"<node name=\"N\" id=\"N\" sid=\"N\">\n        <extra>"},
         {"<translate", "<rotate", "<scale", "<matrix"}},
        {"zyx", false,
         [](VykScene*, VykNode* node) {
             node->SetRotationOrder(0, 5);
             // With the rotation space on, all three rotations are expected although their angles
             // are 0. COLLADA applies the last one written first, so X, Y, Z in the document turns
             // about Z first. The next row leaves this call out and expects no rotation.
             node->SetRotationActive(true);
         },
         {"<rotate sid=\"rotateX\">1 0 0 0</rotate>", "<rotate sid=\"rotateY\">0 1 0 0</rotate>",
          "<rotate sid=\"rotateZ\">0 0 1 0</rotate>"},
         {}},
        // The order turns nothing while the rotation space is off.
        {"zyx inactive", false, [](VykScene*, VykNode* node) { node->SetRotationOrder(0, 5); }, {}, {"<rotate"}},
        {"xyz", false,
         [](VykScene*, VykNode* node) {
             // Only the Y angle differs from 0, so only that rotation may be written.
             node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 30.0, 0.0));
         },
         {"<rotate sid=\"rotateY\">0 1 0 30</rotate>"}, {"rotateX", "rotateZ"}},
        {"keyed", false,
         [](VykScene* scene, VykNode* node) {
             VykAnimLayer* layer = NewLayer(scene);
             // The curve alone must bring rotateZ into the document: its resting angle is 0, and
             // without the element the animation would have no target.
             VykAnimCurve* curve =
                 node->GetNodeProperties()[VykNodeProperty::LclRotation].GetCurve(layer, "Lcl Rotation", "Z", true);
             curve->SetKeyFields(0, VykTime(0), 0.0f);
             curve->SetKeyFields(1, VykTime(46186158000), 90.0f);
         },
         {"<rotate sid=\"rotateZ\">0 0 1 0</rotate>"}, {"rotateX", "rotateY"}},
        {"pivot", false,
         [](VykScene*, VykNode* node) {
             // The pivot is written as a translation and its inverse. Negating the zeros gives -0,
             // and the expected text keeps that sign.
             node->SetRotationPivot(0, VykVector4(1, 0, 0, 0));
         },
         {"<translate sid=\"rotatePivot\">1 0 0</translate>",
          "<translate sid=\"rotatePivotInverse\">-1 -0 -0</translate>"},
         {}},
        {"matrix", true,
         [](VykScene*, VykNode* node) {
             // The matrix is written row by row, so the translation 1, 2, 3 ends the first three
             // rows instead of filling the last one.
             node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1.0, 2.0, 3.0));
         },
         {"<matrix sid=\"matrix\">1 0 0 1 0 1 0 2 0 "
          "0 1 3 0 0 0 1</matrix>"},
         {"<translate"}},
        {"geometric", false,
         [](VykScene*, VykNode* node) {
             // The offset may not move the node's children, so it goes into a child node of its
             // own together with the attribute. That is why the JOINT type is expected on N-Pivot.
             // Its rotation is written even at 0, while the unit scale is left out.
             node->SetGeometricTranslation(0, VykVector4(0, 5, 0, 0));
             node->SetNodeAttribute(VykSkeleton::Create(node->GetScene(), "bone"));
         },
         {"<node id=\"N-Pivot\" name=\"N-Pivot\" type=\"JOINT\">",
          "<translate>0 5 0</translate>", "<rotate>1 0 0 0</rotate>",
          "</node>\n        <extra>"},
         {"<scale"}},
    };
    std::vector<std::string> paths;
    for (const TransformCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The framework has already run SetUp once, so each row first takes that fixture down and
        // builds a new one. Options and nodes must be set after this, or they would be lost; the
        // last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        SetOption("SingleMatrix", test.singleMatrix);
        VykNode* node = AddNode("N");
        test.setup(mScene, node);
        const std::string path = Export(std::string(test.name) + ".dae");
        const std::string text = ReadText(path);
        size_t at = 0;
        for (const std::string& piece : test.present) {
            const size_t found = text.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << "\n" << text;
            // The next search starts where this text was found, which enforces the order. After a
            // miss the position stays, so the remaining texts are still checked.
            at = found == std::string::npos ? at : found;
        }
        for (const std::string& piece : test.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << piece;
        paths.push_back(path);
    }
    // The documents are checked in one call after the loop, so the files of earlier rows have to
    // outlast the TearDown of later ones.
    ExpectPeersAccept(paths);
}

TEST_F(ColladaWriterTest, WarnsOfAttributesWithoutCounterpartAndClosesNodesWithTheirExtra)
{
    VykNode* parent = AddNode("Box01");
    parent->SetNodeAttribute(VykNull::Create(mScene, ""));
    AddNode("Child", parent);
    const std::string path = Export("null.dae");
    ExpectPeersAccept(path);
    const std::string text = ReadText(path);
    EXPECT_TRUE(HasDetail("'Null' type not supported by COLLADA. Only the transform data of node: 'Box01' "
                          "will be saved."));
    // The child node comes before the parent's extra, as the schema orders them.
    const size_t child = text.find("<node name=\"Child\"");
    const size_t extra = text.find("<extra>");
    // A child that was not found gives npos, the largest size_t, so this comparison fails for it
    // as well.
    EXPECT_LT(child, extra);
}

} // namespace vyk_collada_writer_node_test

namespace vyk_collada_writer_node_test {

// A box under a camera, a spot and a directional light, each parent moved
// and turned; the world position of each box as the scene has it.
struct UnderAttribute
{
    // Also the prefix of the box's name, by which its geometry is found again in the query's
    // output.
    const char* parent;
    int lightType; // -1: a camera
};

// COLLADA cameras and lights look along negative Z. If a parent node is turned to suit that, its
// children swing along unless the turn is undone for them, so the boxes' world positions are
// compared.
TEST_F(ColladaWriterTest, ChildrenOfCamerasAndLightsStayWhereTheSceneHasThem)
{
    const UnderAttribute rows[] = {{"Cam", -1}, {"Spot", 2}, {"Sun", 1}};
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, VykVector4>> boxes;
    for (bool singleMatrix : {true, false}) {
        TearDown();
        SetUp();
        SetOption("SingleMatrix", singleMatrix);
        // Both passes build the same scene, so the positions kept from the last one serve for both
        // documents.
        boxes.clear();
        for (const UnderAttribute& row : rows) {
            VykNode* parent = AddNode(row.parent);
            if (row.lightType < 0) {
                parent->SetNodeAttribute(VykCamera::Create(mScene, ""));
            } else {
                VykLight* light = VykLight::Create(mScene, "");
                light->LightType.Set(int32_t(row.lightType));
                parent->SetNodeAttribute(light);
            }
            parent->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(10.0, 20.0, 30.0));
            parent->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0.0, 30.0, 0.0));
            VykNode* box = AddNode((std::string(row.parent) + "Box").c_str(), parent);
            // The long offset makes a wrong turn of the parent far larger than the tolerance.
            // Turned by 30 degrees about Y, the box lies at x = 10 + 240 sin 30 = 130, y = 20 and
            // z = 30 + 240 cos 30, about 237.85.
            box->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0.0, 0.0, 240.0));
            AddQuad(box, true);
            // The position is stored by value before the export, since the scene is gone once the
            // next pass calls TearDown.
            boxes.emplace_back(std::string(row.parent) + "BoxMesh", box->EvaluateGlobalTransform().GetT());
        }
        paths.push_back(Export(singleMatrix ? "matrix.dae" : "stack.dae"));
    }
    // The query loads the documents strictly; both hold the same scene.
    ExpectPeersAccept(paths, false);
    const PeerResult placed = PythonQuery(paths, " for g in d.scene.objects('geometry'):\n"
                                                 "  m=g.matrix\n"
                                                 "  print(g.original.name, m[0][3], m[1][3], m[2][3])\n");
    if (!placed.ran)
        return;
    ASSERT_TRUE(placed.passed) << placed.output;
    for (const auto& [name, position] : boxes) {
        std::istringstream lines(placed.output);
        std::string line;
        int found = 0;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string geometry;
            double x = 0.0, y = 0.0, z = 0.0;
            // Lines that are not a name followed by three numbers are passed over, as are those of
            // the other boxes.
            if (!(fields >> geometry >> x >> y >> z) || geometry != name)
                continue;
            ++found;
            EXPECT_NEAR(x, position[0], 1e-3) << line;
            EXPECT_NEAR(y, position[1], 1e-3) << line;
            EXPECT_NEAR(z, position[2], 1e-3) << line;
        }
        // One hit is due from the single matrix document and one from the transform stack. A count
        // of 0 would mean that no position was compared at all.
        EXPECT_EQ(found, 2) << name << "\n" << placed.output;
    }
}

TEST_F(ColladaWriterTest, TheExportLeavesTheCallersSceneAsItWas)
{
    SetOption("SingleMatrix", true);
    // The blanks in this name and in the camera's cannot stand in an XML id. The writer has to
    // alter them for the document without renaming the objects.
    VykNode* cam = AddNode("my cam");
    cam->SetNodeAttribute(VykCamera::Create(mScene, "lens 1"));
    cam->SetRotationPivot(0, VykVector4(1.0, 2.0, 3.0, 0.0));
    AddNode("Child", cam);
    VykNode* spot = AddNode("Spot");
    VykLight* light = VykLight::Create(mScene, "");
    light->LightType.Set(int32_t(2));
    spot->SetNodeAttribute(light);
    mScene->SetName("");
    // Taken before the export, as the later comparison needs the state the caller handed over.
    const VykAffineMatrix camBefore = cam->EvaluateGlobalTransform();
    const bool activeBefore = cam->GetRotationActive();

    ExpectPeersAccept(Export("unchanged.dae"));
    for (VykNode* node : {cam, spot}) {
        // A turn made for the camera's or light's viewing direction would remain here as a
        // post-rotation if the export did not undo it or work on a copy.
        const VykVector4 post = node->GetPostRotation(0);
        EXPECT_EQ(post[0], 0.0) << node->GetName();
        EXPECT_EQ(post[1], 0.0) << node->GetName();
    }
    EXPECT_EQ(cam->GetRotationActive(), activeBefore);
    EXPECT_EQ(cam->GetRotationPivot(0)[2], 3.0);
    const VykAffineMatrix camAfter = cam->EvaluateGlobalTransform();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(camAfter[r][c], camBefore[r][c], 1e-12) << r << " " << c;
    }
    EXPECT_STREQ(cam->GetName(), "my cam");
    EXPECT_STREQ(cam->GetCamera()->GetName(), "lens 1");
    EXPECT_STREQ(mScene->GetName(), "");
    // The scene had no animation stack before, so a helper stack of this name may not be left
    // behind.
    EXPECT_EQ(mScene->FindAnimStack("dummy"), nullptr);
}

} // namespace vyk_collada_writer_node_test
