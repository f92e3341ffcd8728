// Nodes that go through our writer and reader three times come back as the
// scene had them: the same nodes by name, each attribute on the node that
// held it, every node and every mesh point where the scene placed it, and no
// message about placement; for children of unevenly scaled parents under
// each inheritance, pivots and offsets, pre- and post-rotations, geometric
// transforms (a joint's too), and cameras and lights on nodes with children.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"

#include <cmath>
#include <functional>
#include <map>

namespace vyk_collada_node_round_trip_test {

using namespace vyk_collada_test;

// Writes the value straight into the node's property table, so one helper serves translation,
// rotation and scaling alike; rotations are in degrees.
void Set(VykNode* node, VykNodeProperty which, double x, double y, double z)
{
    node->GetNodeProperties()[which].Set(VykDouble3(x, y, z));
}

// What the scene holds of one node.
struct Held
{
    // Belongs to the scene it was found in, so a Held is good only while that scene and the node
    // live.
    VykNode* node = nullptr;
    // ExpectSamePlacement reads -1 as nothing to compare, not as a type that the read node must
    // match.
    int attributeType = -1;  // -1 without an attribute
};

// Every node below the root by name.
std::map<std::string, Held> NodesOf(VykScene* scene)
{
    // Keyed by name alone: a second node of the same name replaces the first, so the nodes of a
    // case need names of their own, and two maps of equal size mean equal numbers of distinct
    // names. The root is walked but not entered.
    std::map<std::string, Held> nodes;
    std::vector<VykNode*> pending = {scene->GetRootNode()};
    while (!pending.empty()) {
        VykNode* node = pending.back();
        // Taken off before the children go on; popped after the loop, it would drop the last child
        // instead and leave that subtree unvisited.
        pending.pop_back();
        for (int i = 0; i < node->GetChildCount(); ++i) {
            VykNode* child = node->GetChild(i);
            VykNodeAttribute* attribute = child->GetNodeAttribute();
            // The attribute is tested before its type is asked for, since a plain grouping node
            // has none.
            nodes[child->GetName()] = {child, attribute ? attribute->GetAttributeType() : -1};
            pending.push_back(child);
        }
    }
    return nodes;
}

struct RoundTripCase
{
    // Goes into every failure message of the case, joined with the form and the round.
    const char* name;
    // Builds the scene's nodes through add (name, parent: null for the root).
    std::function<void(const std::function<VykNode*(const char*, VykNode*)>& add,
                       const std::function<void(VykNode*)>& mesh, VykScene* scene)>
        build;
};

// A parent scaled (1, 3, 1) with a child turned 45 degrees about Z.
VykNode* UnevenParent(const std::function<VykNode*(const char*, VykNode*)>& add, const char* name)
{
    // Makes only the parent, directly below the root; the caller hangs the turned child on the
    // returned node and picks its turn.
    VykNode* parent = add(name, nullptr);
    Set(parent, VykNodeProperty::LclScaling, 1.0, 3.0, 1.0);
    return parent;
}

// The list is built on the first call and shared afterwards. The builders capture nothing and take
// the scene as an argument, so the test can run each one again for the second output form.
const std::vector<RoundTripCase>& Cases()
{
    using Add = std::function<VykNode*(const char*, VykNode*)>;
    using Mesh = std::function<void(VykNode*)>;
    static const std::vector<RoundTripCase> cases = {
        {"child turned under an unevenly scaled parent, each inheritance",
         [](const Add& add, const Mesh& mesh, VykScene*) {
             // Paired by index with the names below, so a type added here needs its name at the
             // same place, or the nodes are mislabelled.
             const int32_t types[] = {eVykInheritRrSs, eVykInheritRSrs, eVykInheritRrs};
             const char* const names[] = {"RrSs", "RSrs", "Rrs"};
             for (int k = 0; k < 3; ++k) {
                 VykNode* parent = UnevenParent(add, (std::string("P") + names[k]).c_str());
                 mesh(parent);
                 VykNode* child = add((std::string("C") + names[k]).c_str(), parent);
                 // The turn is what makes the order matter. Scaling (1, 3, 1) outside it sends X
                 // to (0.7071, 2.1213) and Y to (-0.7071, 2.1213), no longer perpendicular, which
                 // one rotation and scaling cannot express; inside it, Y goes to (-2.1213, 2.1213)
                 // and stays perpendicular to X.
                 Set(child, VykNodeProperty::LclRotation, 0.0, 0.0, 45.0);
                 child->SetInheritType(types[k]);
                 mesh(child);
             }
         }},
        {"chain under turned, unevenly scaled parents",
         [](const Add& add, const Mesh& mesh, VykScene*) {
             VykNode* top = add("Top", nullptr);
             Set(top, VykNodeProperty::LclTranslation, 1.0, -2.0, 3.0);
             Set(top, VykNodeProperty::LclRotation, 10.0, -35.0, 50.0);
             Set(top, VykNodeProperty::LclScaling, 1.0, 3.0, 0.5);
             VykNode* middle = add("Middle", top);
             Set(middle, VykNodeProperty::LclTranslation, 2.0, 1.0, -1.0);
             Set(middle, VykNodeProperty::LclRotation, 30.0, 20.0, -60.0);
             Set(middle, VykNodeProperty::LclScaling, 2.0, 0.5, 1.5);
             mesh(middle);
             VykNode* leaf = add("Leaf", middle);
             Set(leaf, VykNodeProperty::LclTranslation, 0.5, 0.0, 2.0);
             Set(leaf, VykNodeProperty::LclRotation, -15.0, 70.0, 5.0);
             mesh(leaf);
             VykNode* mirrored = add("Mirrored", top);
             Set(mirrored, VykNodeProperty::LclRotation, 0.0, 45.0, 0.0);
             // The factors multiply to -2, a mirroring. A reader that splits a matrix may put the
             // minus sign on another axis with a different turn, which is still right, as the test
             // compares world matrices and not these three values.
             Set(mirrored, VykNodeProperty::LclScaling, -1.0, 1.0, 2.0);
             mesh(mirrored);
         }},
        {"pivots, offsets, pre- and post-rotation, evenly and unevenly placed",
         [](const Add& add, const Mesh& mesh, VykScene*) {
             VykNode* even = add("Even", nullptr);
             Set(even, VykNodeProperty::LclScaling, 2.0, 2.0, 2.0);
             VykNode* uneven = UnevenParent(add, "Uneven");
             // The same node goes under both parents: even scaling commutes with any turn and adds
             // no shear, uneven scaling does not. A failure under Uneven alone therefore points to
             // the shear, one under both to the pivots and offsets.
             for (VykNode* parent : {even, uneven}) {
                 // Yields EvenPivoted and UnevenPivoted, keeping the names distinct for NodesOf.
                 VykNode* node = add((std::string(parent->GetName()) + "Pivoted").c_str(), parent);
                 Set(node, VykNodeProperty::LclTranslation, 3.0, -2.0, 5.0);
                 Set(node, VykNodeProperty::LclRotation, 15.0, 25.0, 35.0);
                 Set(node, VykNodeProperty::LclScaling, 1.5, 0.5, 2.0);
                 node->SetRotationPivot(0, VykVector4(1.0, 2.0, -1.0, 0.0));
                 node->SetRotationOffset(0, VykVector4(0.5, -1.0, 0.25, 0.0));
                 node->SetScalingPivot(0, VykVector4(-0.5, 1.0, 2.0, 0.0));
                 node->SetScalingOffset(0, VykVector4(2.0, 0.5, -1.5, 0.0));
                 node->SetPreRotation(0, VykVector4(0.0, 30.0, 10.0, 0.0));
                 node->SetPostRotation(0, VykVector4(30.0, -45.0, 60.0, 0.0));
                 node->SetRotationActive(true);
                 mesh(node);
             }
         }},
        {"geometric transforms on a mesh node with and without children, and on a joint",
         [](const Add& add, const Mesh& mesh, VykScene* scene) {
             VykNode* alone = add("Alone", nullptr);
             Set(alone, VykNodeProperty::LclTranslation, 1.0, 2.0, 3.0);
             alone->SetGeometricTranslation(0, VykVector4(0.0, 5.0, 0.0, 0.0));
             alone->SetGeometricRotation(0, VykVector4(20.0, -40.0, 75.0, 0.0));
             alone->SetGeometricScaling(0, VykVector4(2.0, 0.5, 3.0, 0.0));
             mesh(alone);
             VykNode* holder = add("Holder", nullptr);
             Set(holder, VykNodeProperty::LclRotation, 0.0, 90.0, 0.0);
             holder->SetGeometricRotation(0, VykVector4(0.0, 0.0, 30.0, 0.0));
             mesh(holder);
             // Holder's geometric turn is for its own mesh and must not reach this child. Holder's
             // 90 degrees about Y take (4, 0, 0) to (0, 0, -4); with the geometric 30 degrees
             // about Z leaking in, the child would land at (0, 2, -3.4641).
             VykNode* child = add("HolderChild", holder);
             Set(child, VykNodeProperty::LclTranslation, 4.0, 0.0, 0.0);
             mesh(child);
             // Below an unevenly scaled parent, whose shear the node's matrix holds.
             VykNode* below = add("Below", UnevenParent(add, "Scaled"));
             Set(below, VykNodeProperty::LclRotation, 0.0, 0.0, 45.0);
             below->SetGeometricTranslation(0, VykVector4(1.0, 0.0, -1.0, 0.0));
             mesh(below);
             // A joint: its child node carries the joint type, no instance.
             VykNode* bone = add("Bone", nullptr);
             // The offset must stay with the bone: BoneChild has no translation and belongs at the
             // world origin, and would appear at (0, 0, 2) if it inherited this.
             bone->SetGeometricTranslation(0, VykVector4(0.0, 0.0, 2.0, 0.0));
             bone->SetNodeAttribute(VykSkeleton::Create(scene, "joint"));
             mesh(add("BoneChild", bone));
         }},
        {"cameras and lights on nodes with children, and below an uneven parent",
         [](const Add& add, const Mesh& mesh, VykScene* scene) {
             VykNode* camera = add("Camera", nullptr);
             Set(camera, VykNodeProperty::LclTranslation, 0.0, 2.0, 10.0);
             Set(camera, VykNodeProperty::LclRotation, 0.0, -90.0, 10.0);
             camera->SetNodeAttribute(VykCamera::Create(scene, "lens"));
             // The child is there to catch a turn meant to aim the camera alone: written on the
             // camera's node itself, it would swing the child's mesh along. SunChild does the same
             // for the light.
             mesh(add("CameraChild", camera));
             VykNode* sun = add("Sun", nullptr);
             Set(sun, VykNodeProperty::LclRotation, -45.0, 30.0, 0.0);
             VykLight* light = VykLight::Create(scene, "sunlight");
             light->LightType.Set(int32_t(1));
             sun->SetNodeAttribute(light);
             mesh(add("SunChild", sun));
             VykNode* spot = add("Spot", UnevenParent(add, "Stretched"));
             Set(spot, VykNodeProperty::LclRotation, 0.0, 0.0, 45.0);
             VykLight* spotLight = VykLight::Create(scene, "spotlight");
             spotLight->LightType.Set(int32_t(2));
             spot->SetNodeAttribute(spotLight);
             // The call that made Stretched did not keep its pointer, so it is looked up by name;
             // this has to come after the spot's parent is created.
             VykNode* viewer = add("Viewer", scene->FindNodeByName("Stretched"));
             Set(viewer, VykNodeProperty::LclRotation, 20.0, 0.0, 45.0);
             viewer->SetNodeAttribute(VykCamera::Create(scene, "lens2"));
         }},
    };
    return cases;
}

// Build fills the fixture's scene from a case, and ExpectSamePlacement then holds each scene read
// back against it.
class ColladaNodeRoundTrip : public ColladaWriterTest
{
protected:
    void Build(const RoundTripCase& test)
    {
        const auto add = [this](const char* name, VykNode* parent) { return AddNode(name, parent); };
        const auto mesh = [this](VykNode* node) {
            // Moves the fourth corner to Z = 1: a scaling lost along the mesh's own Z shows at
            // such a point, but never at one with Z = 0.
            AddQuad(node, true)->SetControlPointAt(VykVector4(0.0, 1.0, 1.0, 1.0), 3);
        };
        test.build(add, mesh, mScene);
    }

    // The fatal checks in here leave only this function; the calling test is marked failed but
    // goes on with its next round.
    void ExpectSamePlacement(VykScene* original, VykScene* back, const std::string& where)
    {
        const std::map<std::string, Held> had = NodesOf(original);
        const std::map<std::string, Held> got = NodesOf(back);
        // With equal counts and each original name found below, the two sets of names are the
        // same. Any helper node added on writing must thus be folded away again on reading.
        ASSERT_EQ(got.size(), had.size()) << where;
        for (const auto& [name, held] : had) {
            const auto read = got.find(name);
            ASSERT_NE(read, got.end()) << where << ": node " << name;
            VykNode* node = read->second.node;
            // A node that held nothing may come back with a null attribute.
            if (held.attributeType >= 0) {
                EXPECT_EQ(read->second.attributeType, held.attributeType) << where << ": attribute of " << name;
            }
            // World matrices are compared, not local values: a matrix read back may be split into
            // other translations, turns and scalings that place the node identically.
            const VykAffineMatrix& want = held.node->EvaluateGlobalTransform();
            const VykAffineMatrix& have = node->EvaluateGlobalTransform();
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(have.Get(r, c), want.Get(r, c), 1e-9) << where << ": world of " << name;
            }
            VykMesh* mesh = held.node->GetMesh();
            VykMesh* readMesh = node->GetMesh();
            // Cameras, lights, joints and plain nodes end here; the lines below need a mesh on the
            // original.
            if (!mesh)
                continue;
            ASSERT_NE(readMesh, nullptr) << where << ": mesh of " << name;
            ASSERT_EQ(readMesh->GetControlPointsCount(), mesh->GetControlPointsCount()) << where << ": " << name;
            // The geometric matrix acts on a point first, then the node's world matrix. Comparing
            // the product lets the file divide the two differently, as long as the points end up
            // in the same place.
            const VykAffineMatrix wantFrame = want * VykDeformedGeometryEvaluator::NodeGeometricMatrix(held.node);
            const VykAffineMatrix haveFrame = have * VykDeformedGeometryEvaluator::NodeGeometricMatrix(node);
            for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
                // Points are matched by index, so their order has to survive the trip as well.
                const VykVector4 expected = wantFrame.MultT(mesh->GetControlPointAt(i));
                const VykVector4 actual = haveFrame.MultT(readMesh->GetControlPointAt(i));
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(actual[axis], expected[axis], 1e-9)
                        << where << ": point " << i << " of " << name << " axis " << axis;
            }
        }
    }
};

TEST_F(ColladaNodeRoundTrip, ThreeRoundsKeepNodesAttributesAndWorldPlacement)
{
    for (const RoundTripCase& test : Cases()) {
        for (bool singleMatrix : {false, true}) {
            // The framework has already called SetUp once and calls TearDown after the body, so
            // this order keeps the calls paired while giving each case and form a fresh fixture.
            TearDown();
            SetUp();
            // Set after SetUp, so the restart cannot undo it, and before the first Export.
            SetOption("SingleMatrix", singleMatrix);
            Build(test);
            const std::string form = std::string(test.name) + (singleMatrix ? " (matrices)" : " (stack)");
            // Starts at the built scene and then moves on to each scene read back, so every round
            // writes what the previous one produced.
            VykScene* current = mScene;
            for (int round = 1; round <= 3; ++round) {
                const std::string where = form + ", round " + std::to_string(round);
                // Starts the messages afresh, so those checked below belong to this round only.
                NewLog();
                const std::string path = Export("round" + std::to_string(round) + ".dae", true, current);
                // The child nodes we mark stay valid for the peers.
                if (round == 1)
                    ExpectPeersAccept(path);
                current = ReadBack(path, "round" + std::to_string(round));
                // Fatal in the test body itself, so it ends the whole test; the next round could
                // not export a null scene.
                ASSERT_NE(current, nullptr) << where;
                // Our own placement is no loss to report.
                for (const std::string& detail : Details()) {
                    EXPECT_EQ(detail.find("shear"), std::string::npos) << where << ": " << detail;
                    EXPECT_EQ(detail.find("baked into TRS"), std::string::npos) << where << ": " << detail;
                }
                // Measured against the built scene, not the previous round, so small drifts add
                // up: an error of 0.6e-9 per round passes the first time, but reaches 1.2e-9 in
                // the second and exceeds the 1e-9 tolerance.
                ExpectSamePlacement(mScene, current, where);
            }
        }
    }
}

// Below a parent scaled (1, 3, 1): a child matrix that is the parent's
// scaling inside the child's turn (as a node of the default inheritance
// has it) places the child without loss or message; a shear no inheritance
// explains is still baked and reported.
TEST_F(ColladaTest, ReadsTheShearOfAParentsUnevenScalingWithoutLoss)
{
    struct Case
    {
        const char* what;
        const char* matrix;
        VykVector4 corner;  // where the child places (0, 1, 0)
        bool reported;
    };
    // In the first matrix the parent's 3 multiplies the second row: 0.2357 becomes 0.7071 and
    // 0.7071 becomes 2.1213. The world axes are then (0.7071, 0.7071) and (-2.1213, 2.1213),
    // perpendicular, so a turn with the scaling inside it explains them. In the second, neither
    // the child's own axes (1, 0) and (1, 1) nor the world ones (1, 0) and (1, 3) are
    // perpendicular.
    const Case cases[] = {
        {"the parent's scaling inside a turn of 45 degrees",
         "0.7071067811865476 -2.1213203435596424 0 0 0.23570226039551584 0.7071067811865476 0 0 0 0 1 0 0 0 0 1",
         {-2.1213203435596424, 2.1213203435596424, 0.0, 1.0}, false},
        {"a shear of its own", "1 1 0 0 0 1 0 0 0 0 1 0 0 0 0 1", {1.0, 3.0, 0.0, 1.0}, true},
    };
    for (const Case& c : cases) {
        // Both cases name their nodes p and c, so the look-up by name below needs the earlier ones
        // gone.
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(Document("", std::string("<node id='p'><scale>1 3 1</scale><node id='c'><matrix>") +
                                                c.matrix + "</matrix></node></node>")))
            << c.what;
        VykNode* child = mScene->FindNodeByName("c");
        ASSERT_NE(child, nullptr) << c.what;
        bool reported = false;
        for (const std::string& detail : Details())
            reported = reported || detail.find("node \"c\" holds a shear") != std::string::npos;
        EXPECT_EQ(reported, c.reported) << c.what;
        // A baked shear only approximates the matrix, so the corner is not checked for a case that
        // expects the report.
        if (c.reported)
            continue;
        const VykVector4 placed = child->EvaluateGlobalTransform().MultT(VykVector4(0.0, 1.0, 0.0, 1.0));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(placed[i], c.corner[i], 1e-12) << c.what << " [" << i << "]";
    }
}

} // namespace vyk_collada_node_round_trip_test
