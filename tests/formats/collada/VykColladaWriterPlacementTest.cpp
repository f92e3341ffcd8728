// Where another reader places the written nodes: post- and pre-rotations,
// pivots and offsets, rotation orders, the rotation space switched off,
// geometric transforms and inheritances other than the default, under a
// parent of its own, written as a transform stack and as single matrices,
// against the scene's own evaluation; and keyed nodes of the stack form at
// their keys.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace vyk_collada_writer_placement_test {

using namespace vyk_collada_test;

using Matrix = std::array<double, 16>;  // row after row, column vectors (the document's form)

// One row of the placement table. The name does three jobs: it is the node's name in the scene,
// the id looked up in the loader's output (alone and with "-Pivot" appended) and the label of a
// failure. Two rows with the same name would be looked up as one node, so each row needs its own.
struct PlacementCase
{
    const char* name;
    // Runs after Place(), on a node that already has the shared translation, rotation and scaling,
    // so a row sets only what makes it special.
    std::function<void(VykNode*)> setup;
    // Rows that leave this out hang below "P". BuildScene() tests for "Q" alone, so any other text
    // also means "P".
    const char* parent = "P";  // "Q" scales unevenly
};

void Set(VykNode* node, VykNodeProperty which, double x, double y, double z)
{
    node->GetNodeProperties()[which].Set(VykDouble3(x, y, z));
}

// A translation, rotation and scaling that no two axes share.
void Place(VykNode* node)
{
    // Values that differ in size and sign from axis to axis: a swapped axis, a lost sign or a
    // wrong rotation order changes the matrix instead of cancelling out.
    Set(node, VykNodeProperty::LclTranslation, 3.0, -2.0, 5.0);
    Set(node, VykNodeProperty::LclRotation, 15.0, 25.0, 35.0);
    Set(node, VykNodeProperty::LclScaling, 1.5, 0.5, 2.0);
}

// The table is built once, at the first call, and both tests read it. The keyed test takes its row
// by position: counted from 0, "All" is row 6, and a row inserted above it shifts that index. The
// name check in that test then stops it, so new rows are best added below "All" or the index
// changed along with them.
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
             // A quarter turn about one axis, next to the three-axis row above. If only the row
             // above fails, the order in which the three angles are combined is the first suspect;
             // if this one fails too, it is how the post-rotation itself is applied.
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
             // Four different vectors, so that taking a pivot for an offset, or the rotation pair
             // for the scaling pair, moves the node. This row leaves the rotation space switch
             // untouched, unlike the rows that set pre- or post-rotations or an order.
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
             // An order other than those of the two rows above, here combined with pre- and
             // post-rotation, so it also shows whether the order is applied to the node's own
             // rotation where the other parts are present.
             n->SetRotationOrder(0, eVykEulerYXZ);
             n->SetRotationActive(true);
         }},
        // The rotation space is off: the evaluation uses none of its parts.
        {"SpaceOff",
         [](VykNode* n) {
             // The angles are those of "All" and far from zero: a writer that put them into the
             // document in spite of the switch would place the node visibly elsewhere than the
             // evaluation does.
             n->SetPreRotation(0, VykVector4(-20.0, 50.0, 10.0, 0.0));
             n->SetPostRotation(0, VykVector4(30.0, -45.0, 60.0, 0.0));
             n->SetRotationOrder(0, eVykEulerZYX);
             n->SetRotationActive(false);
         }},
        {"Geometric",
         [](VykNode* n) {
             n->SetPostRotation(0, VykVector4(30.0, -45.0, 60.0, 0.0));
             n->SetRotationActive(true);
             // The geometric transform moves the mesh but not the node. The test therefore sees
             // this row twice: the node's matrix has to match without it, and the mesh points have
             // to match with it.
             n->SetGeometricTranslation(0, VykVector4(1.0, -1.0, 2.0, 0.0));
             n->SetGeometricRotation(0, VykVector4(40.0, 0.0, -30.0, 0.0));
             n->SetGeometricScaling(0, VykVector4(2.0, 1.0, 0.5, 0.0));
         }},
        // Inheritances under a scaled parent, evenly ("P") and unevenly ("Q").
        {"InheritRrs", [](VykNode* n) { n->SetInheritType(eVykInheritRrs); }},
        {"InheritRSrs", [](VykNode* n) { n->SetInheritType(eVykInheritRSrs); }, "Q"},
        {"InheritRrSs", [](VykNode*) {}, "Q"},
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
    // Gets a new entry at each line that starts with '@', so an index here is the position of the
    // document in the output. Lines before the first marker belong to no document and are dropped.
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
        // Turns false at the first field that is missing or not a number and stays so. A line is
        // kept only with an id and 16 numbers, which drops stray messages among the output. Should
        // an id come twice in a document, the later matrix replaces the earlier one.
        bool complete = true;
        for (double& value : m)
            complete = complete && static_cast<bool>(fields >> value);
        if (complete)
            documents.back()[id] = m;
    }
    return documents;
}

// Transforms a point, not a direction: the translation in m[3], m[7] and m[11] is added in full
// whatever p[3] holds, and the bottom row is not used. With an identity rotation and m[3] = 10, a
// point with x = 1 lands at x = 11.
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
    // The max keeps the tolerance from shrinking to nothing near zero. An expected 20 may be off
    // by 0.002, an expected 0.3 by 0.0001.
    EXPECT_NEAR(actual, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << what;
}

// The element number in a failure is row times 4 plus column: element 7 is row 1, column 3, the Y
// translation.
void ExpectSameMatrix(const Matrix& actual, const Matrix& expected, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        ExpectClose(actual[i], expected[i], what + " element " + std::to_string(i));
}

// The scene's global transform in the document's form.
Matrix DocumentForm(const VykAffineMatrix& m)
{
    // The swapped indices in the loop transpose the matrix. The scene's matrices keep the
    // translation in their last row, the document's in the last column, so without the swap even a
    // correct document would fail at elements 3, 7 and 11.
    Matrix result{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r * 4 + c] = m.Get(c, r);
    }
    return result;
}

// Only the first test calls BuildScene(). The keyed test uses the same fixture but builds a small
// scene of its own.
class ColladaWriterPlacement : public ColladaWriterTest
{
protected:
    // The parent "P" with a transform of its own, a node per case below it
    // with a mesh whose points span all three axes, and turned cameras.
    void BuildScene()
    {
        VykNode* parent = AddNode("P");
        Set(parent, VykNodeProperty::LclTranslation, 10.0, 20.0, -5.0);
        Set(parent, VykNodeProperty::LclRotation, -30.0, 45.0, 20.0);
        Set(parent, VykNodeProperty::LclScaling, 2.0, 2.0, 2.0);
        VykNode* uneven = AddNode("Q");
        Set(uneven, VykNodeProperty::LclTranslation, -4.0, 1.0, 6.0);
        Set(uneven, VykNodeProperty::LclRotation, 10.0, -35.0, 50.0);
        // Three different factors. An even scaling such as that of "P" commutes with a child's
        // rotation, so there it does not matter which of the two comes first; here it does, and
        // the inheritance types that differ in this order give different matrices.
        Set(uneven, VykNodeProperty::LclScaling, 1.0, 3.0, 0.5);
        for (const PlacementCase& test : Cases()) {
            // The parent is compared as a std::string because comparing two char pointers would
            // compare addresses, not text.
            VykNode* node = AddNode(test.name, std::string(test.parent) == "Q" ? uneven : parent);
            // Place() has to come before the row's setup, so that a row could also replace one of
            // the shared values.
            Place(node);
            test.setup(node);
            // Gives point 3 a Z of 1. The point check in the test then also depends on the third
            // column of the matrices.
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
        // Scaled evenly, to test the pivots under the camera's turn by themselves; the next camera
        // adds the uneven scaling.
        Set(pivoted, VykNodeProperty::LclScaling, 1.5, 1.5, 1.5);
        pivoted->SetRotationPivot(0, VykVector4(1.0, 2.0, -1.0, 0.0));
        pivoted->SetScalingPivot(0, VykVector4(-0.5, 1.0, 2.0, 0.0));
        pivoted->SetScalingOffset(0, VykVector4(2.0, 0.5, -1.5, 0.0));
        pivoted->SetNodeAttribute(VykCamera::Create(mScene, "lens2"));
        // Scaled unevenly: the turn must not skew the view.
        VykNode* skewable = AddNode("CamPivotedUneven", parent);
        Place(skewable);
        skewable->SetRotationPivot(0, VykVector4(1.0, 2.0, -1.0, 0.0));
        skewable->SetScalingPivot(0, VykVector4(-0.5, 1.0, 2.0, 0.0));
        skewable->SetNodeAttribute(VykCamera::Create(mScene, "lens3"));
    }
};

TEST_F(ColladaWriterPlacement, AnotherReaderPlacesEveryNodeWhereTheSceneHasIt)
{
    std::vector<std::string> paths;
    // The order matters twice. The stack form comes first, so paths[0] and document 0 are the
    // stack; and the scene left in mScene is the one of the matrix export, built by the same
    // calls. The framework has already run SetUp() once, so each pass first tears down and then
    // sets up, and the framework's own TearDown() closes the last one. Both files are read after
    // the loop, so the first must outlive the second pass.
    for (bool singleMatrix : {false, true}) {
        TearDown();
        SetUp();
        SetOption("SingleMatrix", singleMatrix);
        BuildScene();
        paths.push_back(Export(singleMatrix ? "matrix.dae" : "stack.dae"));
    }
    // One run reads both files. A loader that is not installed skips the rest of the test, while
    // one that ran and rejected a file fails it.
    const PeerResult placed = PythonQuery(paths, kWorldQuery);
    if (!placed.ran)
        GTEST_SKIP() << "the Python loader is missing";
    ASSERT_TRUE(placed.passed) << placed.output;
    const std::vector<std::map<std::string, Matrix>> worlds = ParseWorlds(placed.output);
    // Fatal, because the camera check at the end takes views[0] and views[1] without looking at
    // the count.
    ASSERT_EQ(worlds.size(), 2u) << placed.output;

    // The scene of the last export is the one evaluated.
    std::vector<std::string> names = {"P", "Q"};
    for (const PlacementCase& test : Cases())
        names.push_back(test.name);
    for (size_t document = 0; document < worlds.size(); ++document) {
        const std::string form = document == 0 ? "stack " : "matrix ";
        for (const std::string& name : names) {
            VykNode* node = mScene->FindNodeByName(name.c_str());
            ASSERT_NE(node, nullptr) << name;
            const auto world = worlds[document].find(name);
            // Fatal, because the iterator is dereferenced next. The message carries the whole
            // output, which shows whether the node is missing or has another id.
            ASSERT_NE(world, worlds[document].end()) << form << name << "\n" << placed.output;
            // Compares the node alone, without its geometric transform, which does not belong to
            // the node's global transform.
            ExpectSameMatrix(world->second, DocumentForm(node->EvaluateGlobalTransform()), form + name);

            VykMesh* mesh = node->GetMesh();
            if (!mesh)
                continue;
            // The mesh hangs below "-Pivot" when the node has a geometric transform.
            auto meshWorld = worlds[document].find(name + "-Pivot");
            // Without such a child the mesh hangs on the node itself, and the node's own matrix
            // places it.
            if (meshWorld == worlds[document].end())
                meshWorld = world;
            const VykAffineMatrix geometric = VykDeformedGeometryEvaluator::NodeGeometricMatrix(node);
            const VykAffineMatrix& global = node->EvaluateGlobalTransform();
            for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
                const VykVector4 p = mesh->GetControlPointAt(i);
                // The geometric transform acts first, then the node's global one. On the
                // document's side the raw control point is used, so the geometric part has to be
                // contained in the matrix found above.
                const VykVector4 expected = global.MultT(geometric.MultT(p));
                const VykVector4 actual = Apply(meshWorld->second, p);
                for (int axis = 0; axis < 3; ++axis)
                    ExpectClose(actual[axis], expected[axis], form + name + " point " + std::to_string(i));
            }
        }
    }
    // The reader takes the stack back to the same places.
    VykScene* back = VykScene::Create(mManager, "back");
    VykColladaReader reader(mManager, 0);
    ASSERT_TRUE(reader.FileOpen(paths[0].c_str()) && reader.Read(back));
    // The cameras are not among these names. Their nodes may carry the extra turn, so they are
    // checked separately below.
    for (const std::string& name : names) {
        VykNode* node = back->FindNodeByName(name.c_str());
        ASSERT_NE(node, nullptr) << name;
        ExpectSameMatrix(DocumentForm(node->EvaluateGlobalTransform()),
                         DocumentForm(mScene->FindNodeByName(name.c_str())->EvaluateGlobalTransform()),
                         "read back " + name);
    }
    // The reader takes the camera's turn back out of the post-rotation it
    // composed with: the rotation the scene had, to well under 1e-6 degrees.
    {
        VykNode* camera = back->FindNodeByName("Cam");
        ASSERT_NE(camera, nullptr);
        // Compares rotations as matrices, since different triples of angles can describe the same
        // rotation. The tolerance of 1e-8 per element corresponds to a turn of about 1e-8 radians,
        // or 5.7e-7 degrees.
        VykAffineMatrix read;
        read.SetRotationEulerXYZ(camera->GetPostRotation(0));
        VykAffineMatrix had;
        had.SetRotationEulerXYZ(mScene->FindNodeByName("Cam")->GetPostRotation(0));
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(read.Get(r, c), had.Get(r, c), 1e-8) << "post-rotation read back, element " << r << c;
        }
    }
    // A camera turns to the document's view direction, on its node or on a
    // child node of its own: both forms view from the same frame.
    for (const char* camera : {"Cam", "CamPivoted", "CamPivotedUneven"}) {
        // The views are compared with each other and not with the scene, whose cameras do not have
        // the document's extra turn in their global transforms.
        std::vector<Matrix> views;
        for (const auto& world : worlds) {
            // The child node comes first: where it exists it holds the turned camera, and the node
            // above it is still unturned.
            auto view = world.find(std::string(camera) + "-Pivot");
            if (view == world.end())
                view = world.find(camera);
            ASSERT_NE(view, world.end()) << camera << "\n" << placed.output;
            views.push_back(view->second);
        }
        ExpectSameMatrix(views[0], views[1], camera);
    }
}

// The world matrix of each node at each time, with the element curves of
// the stack applied at the time (their values at a key time are the keys):
// "@document", then "id time m00 ... m33". Only the standard library and
// numpy: the Python loader leaves channels aside.
const char* const kKeyedWorldScript =
    "import sys,numpy,xml.etree.ElementTree as E\n"
    "ns='{http://www.collada.org/2005/11/COLLADASchema}'\n"
    "def values(e): return [float(x) for x in e.text.split()]\n"
    "def sample(keys,out,t):\n"
    " for i in range(len(keys)-1):\n"
    "  if keys[i]<=t<=keys[i+1]:\n"
    "   f=(t-keys[i])/(keys[i+1]-keys[i]); return out[i]+f*(out[i+1]-out[i])\n"
    " return out[0] if t<keys[0] else out[-1]\n"
    "def element(e,v):\n"
    " m=numpy.identity(4); tag=e.tag[len(ns):]\n"
    " if tag=='translate': m[:3,3]=v\n"
    " elif tag=='scale': m[0,0],m[1,1],m[2,2]=v\n"
    " elif tag=='matrix': m=numpy.array(v).reshape(4,4)\n"
    " elif tag=='rotate':\n"
    "  a=numpy.array(v[:3])/numpy.linalg.norm(v[:3]); r=numpy.radians(v[3]); c,s=numpy.cos(r),numpy.sin(r)\n"
    "  k=numpy.array([[0,-a[2],a[1]],[a[2],0,-a[0]],[-a[1],a[0],0]])\n"
    "  m[:3,:3]=numpy.identity(3)+s*k+(1-c)*k.dot(k)\n"
    " return m\n"
    "for i,p in enumerate(sys.argv[2:]):\n"
    " print('@'+str(i)); root=E.parse(p).getroot()\n"
    " arrays={s.get('id'):values(s.find(ns+'float_array')) for s in root.iter(ns+'source') if s.find(ns+'float_array') is not None}\n"
    " samplers={s.get('id'):{n.get('semantic'):n.get('source')[1:] for n in s.findall(ns+'input')} for s in root.iter(ns+'sampler')}\n"
    " channels={c.get('target'):samplers[c.get('source')[1:]] for c in root.iter(ns+'channel')}\n"
    " slots={'X':0,'Y':1,'Z':2,'ANGLE':3}\n"
    " for t in [float(x) for x in sys.argv[1].split(',')]:\n"
    "  def walk(n,w):\n"
    "   for c in n.findall(ns+'node'):\n"
    "    m=w\n"
    "    for e in c:\n"
    "     if e.tag[len(ns):] not in ('translate','rotate','scale','matrix'): continue\n"
    "     v=values(e)\n"
    "     for target,used in channels.items():\n"
    "      node,_,rest=target.partition('/'); sid,_,slot=rest.partition('.')\n"
    "      if node==c.get('id') and sid==e.get('sid') and slot in slots:\n"
    "       v[slots[slot]]=sample(arrays[used['INPUT']],arrays[used['OUTPUT']],t)\n"
    "      elif node==c.get('id') and sid==e.get('sid') and not slot and len(v)==16:\n"
    "       v=[sample(arrays[used['INPUT']],arrays[used['OUTPUT']][j::16],t) for j in range(16)]\n"
    "     m=m.dot(element(e,v))\n"
    "    print(c.get('id'),t,' '.join(repr(float(x)) for x in m.flatten()))\n"
    "    walk(c,m)\n"
    "  walk(root.find(ns+'library_visual_scenes').find(ns+'visual_scene'),numpy.identity(4))\n";

// Exports two keyed nodes, lets the script apply the curves and multiply the transform elements in
// document order, and compares the result with the scene's evaluation at the same times. The scene
// stays alive throughout, so the node pointers taken at the start remain usable in the last loop.
TEST_F(ColladaWriterPlacement, AKeyedStackPlacesItsNodesWhereTheSceneHasThemAtTheKeys)
{
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy is missing";
    VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
    VykAnimLayer* layer = VykAnimLayer::Create(mScene, "Base");
    stack->AddMember(layer);
    VykNode* parent = AddNode("P");
    Set(parent, VykNodeProperty::LclTranslation, 10.0, 20.0, -5.0);
    Set(parent, VykNodeProperty::LclRotation, -30.0, 45.0, 20.0);
    Set(parent, VykNodeProperty::LclScaling, 2.0, 2.0, 2.0);
    VykNode* keyed = AddNode("Keyed", parent);
    Place(keyed);
    Cases()[6].setup(keyed);  // every part of the stack at once
    ASSERT_STREQ(Cases()[6].name, "All");
    // Written as baked matrices: the stack cannot compose its inheritance.
    VykNode* inheriting = AddNode("KeyedRrs", parent);
    Place(inheriting);
    inheriting->SetInheritType(eVykInheritRrs);
    // One curve: the property, its axis and a value for each of the three key times.
    struct Keys
    {
        VykNodeProperty property;
        const char* channel;
        float values[3];
    };
    // The first value of each row is the one Place() sets, so at time 0 the curves change nothing
    // and a failure there points to the unkeyed transform. Axes without a curve must keep their
    // plain value throughout, such as the rotation about X with its 15 degrees.
    const Keys keys[] = {{VykNodeProperty::LclTranslation, "X", {3.0f, -1.0f, 4.0f}},
                         {VykNodeProperty::LclRotation, "Y", {25.0f, 110.0f, -40.0f}},
                         {VykNodeProperty::LclRotation, "Z", {35.0f, 0.0f, 70.0f}},
                         {VykNodeProperty::LclScaling, "Z", {2.0f, 0.5f, 1.0f}}};
    // Must agree with the times in the script's command line. Only at the keys do the written
    // curves have to give exactly the scene's values: between them the script interpolates a baked
    // matrix element by element, which is not how a rotation moves. All three times are exact in
    // binary, so no rounding puts them beside a key.
    const double times[] = {0.0, 0.5, 1.0};
    for (VykNode* node : {keyed, inheriting}) {
        for (const Keys& row : keys) {
            VykProperty property = node->GetNodeProperties()[row.property];
            // Two rows share the rotation property but name different channels, so each gets a
            // curve of its own.
            VykAnimCurve* curve = property.GetCurve(layer, property.GetName(), row.channel, true);
            for (int k = 0; k < 3; ++k) {
                VykTime time;
                time.SetSecondDouble(times[k]);
                curve->SetKeyFields(k, time, row.values[k], eVykKeyLinear);
            }
        }
    }
    SetOption("SingleMatrix", false);
    const std::string path = Export("keyed.dae");
    // Proves that this node was written as a stack with a curve on a single angle. Had it been
    // baked into matrices, the comparison below could pass without testing the stack at all.
    EXPECT_NE(ReadText(path).find("Keyed/rotateY.ANGLE"), std::string::npos);
    const std::string script = mFolder.WriteFile("keyed.py", kKeyedWorldScript);
    const PeerResult placed = RunCommand("/usr/bin/python3 '" + script + "' 0,0.5,1 '" + path + "'");
    ASSERT_TRUE(placed.passed) << placed.output;

    std::istringstream lines(placed.output);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id;
        double t = 0.0;
        Matrix m{};
        // A marker line such as "@0" yields an id but no time and is skipped here, as are the
        // lines of the parent.
        if (!(fields >> id >> t) || (id != "Keyed" && id != "KeyedRrs"))
            continue;
        // A line that breaks off leaves the remaining elements at zero. The comparison then fails
        // at the last element, which has to be 1.
        for (double& value : m)
            fields >> value;
        VykTime time;
        time.SetSecondDouble(t);
        VykNode* node = id == "Keyed" ? keyed : inheriting;
        ExpectSameMatrix(m, DocumentForm(node->EvaluateGlobalTransform(time)), id + " at " + std::to_string(t));
        ++checked;
    }
    // Two nodes at three times. Without this count, a script that printed neither node would let
    // the test pass with nothing compared.
    EXPECT_EQ(checked, 6) << placed.output;
}

} // namespace vyk_collada_writer_placement_test
