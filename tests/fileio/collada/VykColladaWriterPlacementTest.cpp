// Where another reader places the written nodes: post- and pre-rotations,
// pivots and offsets, rotation orders, the rotation space switched off and
// geometric transforms, under a parent of its own, written as a transform
// stack and as single matrices, against the scene's own evaluation.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/geometry/VykDeformedGeometryEvaluator.h"
#include "vyksdk/nodes/VykCamera.h"
#include "vyksdk/nodes/VykNodeProperties.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace vyk_collada_writer_placement_test {

using namespace vyk_collada_test;

using Matrix = std::array<double, 16>;  // row after row, column vectors (the document's form)

struct PlacementCase
{
    const char* name;
    std::function<void(VykNode*)> setup;
};

void Set(VykNode* node, VykNodeProperty which, double x, double y, double z)
{
    node->GetNodeProperties()[which].Set(VykDouble3(x, y, z));
}

// A translation, rotation and scaling that no two axes share.
void Place(VykNode* node)
{
    Set(node, VykNodeProperty::LclTranslation, 3.0, -2.0, 5.0);
    Set(node, VykNodeProperty::LclRotation, 15.0, 25.0, 35.0);
    Set(node, VykNodeProperty::LclScaling, 1.5, 0.5, 2.0);
}

const std::vector<PlacementCase>& Cases()
{
    static const std::vector<PlacementCase> cases = {
        {"PostRotation",
         [](VykNode* n) {
             n->SetPostRotation(0, VykVector4(30.0, -45.0, 60.0, 0.0));
             n->SetRotationActive(true);
         }},
        {"PostRotationOneAxis",
         [](VykNode* n) {
             n->SetPostRotation(0, VykVector4(0.0, 0.0, 90.0, 0.0));
             n->SetRotationActive(true);
         }},
        {"PreRotation",
         [](VykNode* n) {
             n->SetPreRotation(0, VykVector4(-20.0, 50.0, 10.0, 0.0));
             n->SetRotationActive(true);
         }},
        {"Pivots",
         [](VykNode* n) {
             n->SetRotationPivot(0, VykVector4(1.0, 2.0, -1.0, 0.0));
             n->SetScalingPivot(0, VykVector4(-0.5, 1.0, 2.0, 0.0));
             n->SetRotationOffset(0, VykVector4(0.25, -3.0, 1.0, 0.0));
             n->SetScalingOffset(0, VykVector4(2.0, 0.5, -1.5, 0.0));
         }},
        {"OrderZXY",
         [](VykNode* n) {
             n->SetRotationOrder(0, eVykEulerZXY);
             n->SetRotationActive(true);
         }},
        {"OrderYZX",
         [](VykNode* n) {
             n->SetRotationOrder(0, eVykEulerYZX);
             n->SetRotationActive(true);
         }},
        {"All",
         [](VykNode* n) {
             n->SetPreRotation(0, VykVector4(-20.0, 50.0, 10.0, 0.0));
             n->SetPostRotation(0, VykVector4(30.0, -45.0, 60.0, 0.0));
             n->SetRotationPivot(0, VykVector4(1.0, 2.0, -1.0, 0.0));
             n->SetScalingPivot(0, VykVector4(-0.5, 1.0, 2.0, 0.0));
             n->SetRotationOffset(0, VykVector4(0.25, -3.0, 1.0, 0.0));
             n->SetScalingOffset(0, VykVector4(2.0, 0.5, -1.5, 0.0));
             n->SetRotationOrder(0, eVykEulerYXZ);
             n->SetRotationActive(true);
         }},
        // The rotation space is off: the evaluation uses none of its parts.
        {"SpaceOff",
         [](VykNode* n) {
             n->SetPreRotation(0, VykVector4(-20.0, 50.0, 10.0, 0.0));
             n->SetPostRotation(0, VykVector4(30.0, -45.0, 60.0, 0.0));
             n->SetRotationOrder(0, eVykEulerZYX);
             n->SetRotationActive(false);
         }},
        {"Geometric",
         [](VykNode* n) {
             n->SetPostRotation(0, VykVector4(30.0, -45.0, 60.0, 0.0));
             n->SetRotationActive(true);
             n->SetGeometricTranslation(0, VykVector4(1.0, -1.0, 2.0, 0.0));
             n->SetGeometricRotation(0, VykVector4(40.0, 0.0, -30.0, 0.0));
             n->SetGeometricScaling(0, VykVector4(2.0, 1.0, 0.5, 0.0));
         }},
    };
    return cases;
}

// Each written node's world matrix by the Python loader: "id m00 m01 ... m33".
const char* const kWorldQuery = " def walk(n,m):\n"
                                "  for c in n.children:\n"
                                "   if isinstance(c,collada.scene.Node):\n"
                                "    w=m.dot(c.matrix)\n"
                                "    print(c.id,' '.join(repr(float(x)) for x in w.flatten()))\n"
                                "    walk(c,w)\n"
                                " import numpy\n"
                                " for n in d.scene.nodes:\n"
                                "  print(n.id,' '.join(repr(float(x)) for x in n.matrix.flatten()))\n"
                                "  walk(n,n.matrix)\n";

// Per document, the world matrix of each node id.
std::vector<std::map<std::string, Matrix>> ParseWorlds(const std::string& output)
{
    std::vector<std::map<std::string, Matrix>> documents;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '@') {
            documents.emplace_back();
            continue;
        }
        std::istringstream fields(line);
        std::string id;
        Matrix m{};
        if (documents.empty() || !(fields >> id))
            continue;
        bool complete = true;
        for (double& value : m)
            complete = complete && static_cast<bool>(fields >> value);
        if (complete)
            documents.back()[id] = m;
    }
    return documents;
}

VykVector4 Apply(const Matrix& m, const VykVector4& p)
{
    VykVector4 result(0.0, 0.0, 0.0, 1.0);
    for (int r = 0; r < 3; ++r)
        result[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3];
    return result;
}

// Within 1e-4 of the expected value, relative to it past 1.
void ExpectClose(double actual, double expected, const std::string& what)
{
    EXPECT_NEAR(actual, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << what;
}

void ExpectSameMatrix(const Matrix& actual, const Matrix& expected, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        ExpectClose(actual[i], expected[i], what + " element " + std::to_string(i));
}

// The scene's global transform in the document's form.
Matrix DocumentForm(const VykAffineMatrix& m)
{
    Matrix result{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r * 4 + c] = m.Get(c, r);
    }
    return result;
}

class ColladaWriterPlacement : public ColladaWriterTest
{
protected:
    // The parent "P" with a transform of its own, a node per case below it
    // with a mesh whose points span all three axes, and a turned camera.
    void BuildScene()
    {
        VykNode* parent = AddNode("P");
        Set(parent, VykNodeProperty::LclTranslation, 10.0, 20.0, -5.0);
        Set(parent, VykNodeProperty::LclRotation, -30.0, 45.0, 20.0);
        Set(parent, VykNodeProperty::LclScaling, 2.0, 2.0, 2.0);
        for (const PlacementCase& test : Cases()) {
            VykNode* node = AddNode(test.name, parent);
            Place(node);
            test.setup(node);
            AddQuad(node, true)->SetControlPointAt(VykVector4(0.0, 1.0, 1.0, 1.0), 3);
        }
        // A post-rotation of its own; pivots that the turn must not move.
        VykNode* camera = AddNode("Cam", parent);
        Place(camera);
        camera->SetPostRotation(0, VykVector4(0.0, 0.0, 20.0, 0.0));
        camera->SetRotationActive(true);
        camera->SetNodeAttribute(VykCamera::Create(mScene, "lens"));
        VykNode* pivoted = AddNode("CamPivoted", parent);
        Set(pivoted, VykNodeProperty::LclTranslation, 3.0, -2.0, 5.0);
        Set(pivoted, VykNodeProperty::LclRotation, 15.0, 25.0, 35.0);
        Set(pivoted, VykNodeProperty::LclScaling, 1.5, 1.5, 1.5);
        pivoted->SetRotationPivot(0, VykVector4(1.0, 2.0, -1.0, 0.0));
        pivoted->SetScalingPivot(0, VykVector4(-0.5, 1.0, 2.0, 0.0));
        pivoted->SetScalingOffset(0, VykVector4(2.0, 0.5, -1.5, 0.0));
        pivoted->SetNodeAttribute(VykCamera::Create(mScene, "lens2"));
    }
};

TEST_F(ColladaWriterPlacement, AnotherReaderPlacesEveryNodeWhereTheSceneHasIt)
{
    std::vector<std::string> paths;
    for (bool singleMatrix : {false, true}) {
        TearDown();
        SetUp();
        SetOption("SingleMatrix", singleMatrix);
        BuildScene();
        paths.push_back(Export(singleMatrix ? "matrix.dae" : "stack.dae"));
    }
    const PeerResult placed = PythonQuery(paths, kWorldQuery);
    if (!placed.ran)
        GTEST_SKIP() << "the Python loader is missing";
    ASSERT_TRUE(placed.passed) << placed.output;
    const std::vector<std::map<std::string, Matrix>> worlds = ParseWorlds(placed.output);
    ASSERT_EQ(worlds.size(), 2u) << placed.output;

    // The scene of the last export is the one evaluated.
    std::vector<std::string> names = {"P"};
    for (const PlacementCase& test : Cases())
        names.push_back(test.name);
    for (size_t document = 0; document < worlds.size(); ++document) {
        const std::string form = document == 0 ? "stack " : "matrix ";
        for (const std::string& name : names) {
            VykNode* node = mScene->FindNodeByName(name.c_str());
            ASSERT_NE(node, nullptr) << name;
            const auto world = worlds[document].find(name);
            ASSERT_NE(world, worlds[document].end()) << form << name << "\n" << placed.output;
            ExpectSameMatrix(world->second, DocumentForm(node->EvaluateGlobalTransform()), form + name);

            VykMesh* mesh = node->GetMesh();
            if (!mesh)
                continue;
            // The mesh hangs below "-Pivot" when the node has a geometric transform.
            auto meshWorld = worlds[document].find(name + "-Pivot");
            if (meshWorld == worlds[document].end())
                meshWorld = world;
            const VykAffineMatrix geometric = VykDeformedGeometryEvaluator::NodeGeometricMatrix(node);
            const VykAffineMatrix& global = node->EvaluateGlobalTransform();
            for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
                const VykVector4 p = mesh->GetControlPointAt(i);
                const VykVector4 expected = global.MultT(geometric.MultT(p));
                const VykVector4 actual = Apply(meshWorld->second, p);
                for (int axis = 0; axis < 3; ++axis)
                    ExpectClose(actual[axis], expected[axis], form + name + " point " + std::to_string(i));
            }
        }
    }
    // A camera turns to the document's view direction, on its node or on a
    // child node of its own: both forms view from the same frame.
    for (const char* camera : {"Cam", "CamPivoted"}) {
        std::vector<Matrix> views;
        for (const auto& world : worlds) {
            auto view = world.find(std::string(camera) + "-Pivot");
            if (view == world.end())
                view = world.find(camera);
            ASSERT_NE(view, world.end()) << camera << "\n" << placed.output;
            views.push_back(view->second);
        }
        ExpectSameMatrix(views[0], views[1], camera);
    }
}

} // namespace vyk_collada_writer_placement_test
