// A skinned mesh whose node has a transform of its own: the node keeps it
// and the skinned points keep their places, through the evaluator, round
// after round through our reader; another reader shows the bind shape where
// the scene binds it.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"

#include <functional>

namespace vyk_collada_writer_skin_placement_test {

using namespace vyk_collada_test;

void Set(VykNode* node, VykNodeProperty which, double x, double y, double z)
{
    node->GetNodeProperties()[which].Set(VykDouble3(x, y, z));
}

// The node holding the skinned mesh: the node itself, or the child our
// writer gives a geometric transform.
VykNode* SkinnedNode(VykScene* scene)
{
    VykNode* body = scene->FindNodeByName("Body");
    if (body && !body->GetMesh())
        body = scene->FindNodeByName("Body-Pivot");
    // Null stands for a missing node as well as for a node without a mesh, so callers need only
    // one check.
    return body && body->GetMesh() ? body : nullptr;
}

// The mesh's points once its skin has acted, in world space.
std::vector<VykVector4> SkinnedPoints(VykNode* node)
{
    VykMesh* mesh = node->GetMesh();
    // The deformer works in place, so it is given a copy and the mesh keeps its own control points
    // for later calls.
    std::vector<VykVector4> points(mesh->GetControlPoints(), mesh->GetControlPoints() + mesh->GetControlPointsCount());
    VykDeformedGeometryEvaluator evaluator;
    // Prepare ties the evaluator to this node and mesh and has to come before the points are
    // deformed.
    EXPECT_TRUE(evaluator.Prepare(node, mesh));
    EXPECT_TRUE(evaluator.DeformBySkins(points.data(), VykTime(0)));
    return points;
}

void ExpectSamePoints(const std::vector<VykVector4>& actual, const std::vector<VykVector4>& expected,
                      const std::string& what)
{
    // Stops this helper on a size mismatch, before the loop would index past the shorter list.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        // Only x, y and z are compared; the fourth component is not part of a position.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(actual[i][axis], expected[i][axis], 1e-5) << what << " point " << i << " axis " << axis;
    }
}

void ExpectSameMatrix(const VykAffineMatrix& actual, const VykAffineMatrix& expected, const std::string& what)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], 1e-5) << what << " [" << r << "][" << c << "]";
    }
}

// The vertices of every instanced skin's bind shape, as the Python loader
// places them: "x y z" per line.
const char* const kBindShapeQuery = " for c in d.scene.objects('controller'):\n"
                                    "  for p in c.primitives():\n"
                                    "   for v in p.primitive.vertex:\n"
                                    "    print(' '.join(repr(float(x)) for x in v))\n";

struct SkinCase
{
    // The first four letters also name the case's kept document (tran, scal, with), so they must
    // differ between cases.
    const char* name;
    // Called once Body, its parent P and the mesh exist, but before the skin is bound and the
    // reference values are taken.
    std::function<void(VykNode* body, VykNode* parent)> place;
};

// Each case builds a two-bone skin, records where node and skinned points lie, and then sends the
// scene through three trips, always comparing with the recorded values. The bind shapes of the
// first documents are checked at the end with another loader.
TEST_F(ColladaWriterTest, ASkinnedNodeKeepsItsTransformAndItsSkinnedPlaceRoundAfterRound)
{
    const SkinCase cases[] = {
        {"translated", [](VykNode* body, VykNode*) { Set(body, VykNodeProperty::LclTranslation, 10.0, 0.0, 0.0); }},
        {"scaled and turned under a parent",
         [](VykNode* body, VykNode* parent) {
             // The parent is moved and turned too, so the body's global transform differs from its
             // local one and a mix-up of the two becomes visible.
             Set(parent, VykNodeProperty::LclTranslation, 1.0, 2.0, 3.0);
             Set(parent, VykNodeProperty::LclRotation, 0.0, 30.0, 0.0);
             Set(body, VykNodeProperty::LclTranslation, 0.0, 1.0, 0.0);
             Set(body, VykNodeProperty::LclRotation, 0.0, 0.0, 45.0);
             Set(body, VykNodeProperty::LclScaling, 2.0, 2.0, 2.0);
         }},
        {"with a geometric transform",
         [](VykNode* body, VykNode*) {
             Set(body, VykNodeProperty::LclTranslation, 10.0, 0.0, 0.0);
             // A geometric transform moves the mesh but not the node: the bind shape shifts by 3
             // along z while the body's global transform stays at x = 10.
             body->SetGeometricTranslation(0, VykVector4(0.0, 0.0, 3.0, 0.0));
         }},
    };
    std::vector<std::string> firstDocuments;
    std::vector<std::vector<VykVector4>> bindShapes;
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is restarted by hand to give each case a new scene inside one test. The
        // documents kept from earlier cases are still read after the loop, so their folder has to
        // outlast this.
        TearDown();
        SetUp();
        VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
        stack->AddMember(VykAnimLayer::Create(mScene, "Base"));
        VykNode* hip = AddNode("Hip");
        hip->SetNodeAttribute(VykSkeleton::Create(mScene, "hipBone"));
        Set(hip, VykNodeProperty::LclTranslation, 0.0, 2.0, 0.0);
        Set(hip, VykNodeProperty::LclRotation, 0.0, 0.0, 30.0);
        VykNode* knee = AddNode("Knee", hip);
        knee->SetNodeAttribute(VykSkeleton::Create(mScene, "kneeBone"));
        // With the hip at (0, 2, 0) turned by 30 degrees, the knee stands at about (-1, 3.73, 0).
        // It is bound further down at (0.5, 3, 0) with a turn of 10, so the skin really deforms
        // the mesh.
        Set(knee, VykNodeProperty::LclTranslation, 0.0, 2.0, 0.0);
        VykNode* parent = AddNode("P");
        VykNode* body = AddNode("Body", parent);
        VykMesh* mesh = AddQuad(body, true);
        c.place(body, parent);

        // The mesh bound with its bind shape at identity; the hip bound where
        // it stands, the knee since moved.
        VykSkin* skin = VykSkin::Create(mScene, "");
        mesh->AddDeformer(skin);
        // One row for each joint, one column for each control point. Every column adds up to 1,
        // for example 0.25 + 0.75 for the last point.
        const double weights[2][4] = {{1.0, 0.5, 0.0, 0.25}, {0.0, 0.5, 1.0, 0.75}};
        for (int j = 0; j < 2; ++j) {
            VykNode* link = j == 0 ? hip : knee;
            VykCluster* cluster = VykCluster::Create(mScene, "");
            cluster->SetLink(link);
            VykAffineMatrix bind = link->EvaluateGlobalTransform(VykTime(0));
            if (j == 1)
                bind = VykAffineMatrix(VykVector4(0.5, 3.0, 0.0, 0.0), VykVector4(0.0, 0.0, 10.0, 0.0),
                                       VykVector4(1.0, 1.0, 1.0, 0.0));
            cluster->SetTransformLinkMatrix(bind);
            for (int p = 0; p < 4; ++p) {
                // Zero weights are left out, so the hip's cluster lists points 0, 1 and 3 and the
                // knee's 1, 2 and 3.
                if (weights[j][p] > 0.0)
                    cluster->AddControlPointIndex(p, weights[j][p]);
            }
            skin->AddCluster(cluster);
        }
        // Both references are taken from the scene as built, before any export.
        const VykAffineMatrix bodyGlobal = body->EvaluateGlobalTransform(VykTime(0));
        const std::vector<VykVector4> skinned = SkinnedPoints(body);
        // Where the bind shape lies: the mesh's bind matrix after its geometric transform.
        std::vector<VykVector4> bindShape;
        // The node's own transform is left out here. In the first two cases the geometric matrix
        // is identity and the points stay as they are; in the third they move by 3 along z.
        for (int p = 0; p < 4; ++p)
            bindShape.push_back(VykDeformedGeometryEvaluator::NodeGeometricMatrix(body).MultT(mesh->GetControlPointAt(p)));
        bindShapes.push_back(bindShape);

        VykScene* current = mScene;
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // Each round exports the scene that the previous round read, so an offset added on
            // every trip would pile up.
            const std::string path = Export("round" + std::to_string(round) + ".dae", true, current);
            // Every case writes to round1.dae again, so the first document is copied under a name
            // of its own.
            if (round == 1)
                firstDocuments.push_back(mFolder.WriteFile(std::string(c.name).substr(0, 4) + ".dae", ReadText(path)));
            VykScene* back = VykScene::Create(mManager, ("back" + std::to_string(round)).c_str());
            VykColladaReader reader(mManager, 0);
            ASSERT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(back));
            VykNode* bodyBack = back->FindNodeByName("Body");
            ASSERT_NE(bodyBack, nullptr);
            // Compared with the original scene and not with the previous round, so that small
            // steps cannot hide a drift.
            ExpectSameMatrix(bodyBack->EvaluateGlobalTransform(VykTime(0)), bodyGlobal, "the node's transform");
            VykNode* holder = SkinnedNode(back);
            ASSERT_NE(holder, nullptr);
            ExpectSamePoints(SkinnedPoints(holder), skinned, "skinned points");
            current = back;
        }
    }
    ExpectPeersAccept(firstDocuments);
    const PeerResult placed = PythonQuery(firstDocuments, kBindShapeQuery);
    // The trips through our own reader have been checked by now; only the comparison with the
    // other loader is skipped.
    if (!placed.ran)
        GTEST_SKIP() << "the Python loader is missing";
    ASSERT_TRUE(placed.passed) << placed.output;
    std::istringstream lines(placed.output);
    std::string line;
    std::vector<std::vector<VykVector4>> loaded;
    while (std::getline(lines, line)) {
        // A line starting with @ opens the list for the next document. Vertices printed ahead of
        // the first such line are dropped below.
        if (!line.empty() && line[0] == '@') {
            loaded.emplace_back();
            continue;
        }
        std::istringstream fields(line);
        VykVector4 v(0.0, 0.0, 0.0, 1.0);
        // A line that does not start with three numbers is ignored, and the fourth component keeps
        // its 1.
        if (!loaded.empty() && fields >> v[0] >> v[1] >> v[2])
            loaded.back().push_back(v);
    }
    // The loop below uses one index for loaded, bindShapes and cases, so there must be one list
    // for each document, in the order the cases ran.
    ASSERT_EQ(loaded.size(), bindShapes.size()) << placed.output;
    for (size_t i = 0; i < loaded.size(); ++i)
        ExpectSamePoints(loaded[i], bindShapes[i], std::string("bind shape of ") + cases[i].name);
}

} // namespace vyk_collada_writer_skin_placement_test
