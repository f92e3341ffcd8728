// Visual scenes, nodes and their transform stacks.
#include "VykColladaTestScene.h"
#include "VykColladaWriterTestSupport.h"

#include "tests/support/VykSceneDump.h"

#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykDisplayLayer.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace vyk_collada_node_test {

using namespace vyk_collada_test;

// Imports small COLLADA documents, mostly built as strings, and checks the scene that results:
// node transforms, attributes, instancing, layers, global settings and the messages logged on the
// way. A test usually wraps its node markup with Document, reads it with ImportText into the
// fixture's mScene, finds nodes with Node, and compares properties through Value and ExpectNear.
// HasDetail then tells whether a given message was logged, so both a wrong result and a missing or
// stray message fail. Tests that import more than once reset mScene between the reads, because
// nodes and layers are counted over the whole scene.
VykDouble3 Value(VykNode* node, const char* property)
{
    return node->FindProperty(property).GetDouble3();
}

// The tolerance is absolute, 1e-4 on each axis, since angles and positions may come out of a
// matrix decomposition. The checks are EXPECT, not ASSERT, so one bad axis still lets the other
// two report.
void ExpectNear(const VykDouble3& value, double x, double y, double z, const std::string& what)
{
    EXPECT_NEAR(value[0], x, 1e-4) << what;
    EXPECT_NEAR(value[1], y, 1e-4) << what;
    EXPECT_NEAR(value[2], z, 1e-4) << what;
}

TEST_F(ColladaTest, MapsOrBakesTransformStacks)
{
    // One transform stack with the local values it must give. Rotations are in degrees.
    struct Case
    {
        const char* what;
        const char* stack;
        VykDouble3 translation, rotation, scaling;
        // Rotation order as GetRotationOrder reports it: rotations written Z, Y, X give 0, and the
        // reverse, X, Y, Z, gives 5.
        int order;
        // Whether the "baked into TRS" message is expected, not whether a matrix was decomposed:
        // the plain matrix case is decomposed and still has false here.
        bool baked;
    };
    // The sid decides much of this table. A rotate without a sid is taken as a plain Z rotation of
    // 45 with no message, while a rotate with the sid "spin" gives the right angle, 90, but is
    // reported as baked. Where an axis is absent, as Z in "two rotations", its angle is 0 and the
    // order stays 0. Two translations in a row add up: (1, 0, 0) and (0, 2, 0) give (1, 2, 0).
    const Case cases[] = {
        {"usual stack", "<translate sid='translate'>1 2 3</translate><rotate sid='rotateZ'>0 0 1 30</rotate>"
                        "<rotate sid='rotateY'>0 1 0 20</rotate><rotate sid='rotateX'>1 0 0 10</rotate>"
                        "<scale sid='scale'>2 2 2</scale>",
         {1, 2, 3}, {10, 20, 30}, {2, 2, 2}, 0, false},
        {"X before Z", "<rotate sid='rotateX'>1 0 0 10</rotate><rotate sid='rotateY'>0 1 0 20</rotate>"
                       "<rotate sid='rotateZ'>0 0 1 30</rotate>",
         {0, 0, 0}, {10, 20, 30}, {1, 1, 1}, 5, false},
        {"two rotations", "<rotate sid='rotateY'>0 1 0 20</rotate><rotate sid='rotateX'>1 0 0 10</rotate>",
         {0, 0, 0}, {10, 20, 0}, {1, 1, 1}, 0, false},
        {"two translations add", "<translate sid='origin'>1 0 0</translate><translate sid='translate'>0 2 0</translate>",
         {1, 2, 0}, {0, 0, 0}, {1, 1, 1}, 0, false},
        // A matrix the three properties hold whole is baked without a message.
        {"matrix baked", "<matrix>1 0 0 4  0 1 0 5  0 0 1 6  0 0 0 1</matrix>", {4, 5, 6}, {0, 0, 0}, {1, 1, 1}, 0, false},
        {"baked order: translate, then scale", "<translate>1 2 3</translate><scale sid='s'>2 2 2</scale><rotate sid='spin'>0 0 1 0</rotate>",
         {1, 2, 3}, {0, 0, 0}, {2, 2, 2}, 0, true},
        {"unknown rotate sid bakes", "<rotate sid='spin'>0 0 1 90</rotate>", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, 0, true},
        {"single axis rotation", "<rotate>0 0 1 45</rotate>", {0, 0, 0}, {0, 0, 45}, {1, 1, 1}, 0, false},
    };
    std::string nodes;
    // The index in the table becomes the node id, n0 onwards, which ties each node and its message
    // back to its case after a single import of all of them.
    for (size_t i = 0; i < std::size(cases); ++i)
        nodes += "<node id='n" + std::to_string(i) + "'>" + cases[i].stack + "</node>";
    ASSERT_TRUE(ImportText(Document("", nodes)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string id = "n" + std::to_string(i);
        VykNode* node = Node(id.c_str());
        ASSERT_NE(node, nullptr) << c.what;
        ExpectNear(Value(node, "Lcl Translation"), c.translation[0], c.translation[1], c.translation[2], c.what);
        ExpectNear(Value(node, "Lcl Rotation"), c.rotation[0], c.rotation[1], c.rotation[2], c.what);
        ExpectNear(Value(node, "Lcl Scaling"), c.scaling[0], c.scaling[1], c.scaling[2], c.what);
        // Starts at a value no case expects, so a call that leaves it unset fails the comparison.
        int32_t order = -1;
        node->GetRotationOrder(0, order);
        EXPECT_EQ(order, c.order) << c.what;
        // Compared with EXPECT_EQ rather than only looked for, so a message logged for a stack
        // that fits fails too. The id in the text keeps the cases apart in the one log they share.
        EXPECT_EQ(HasDetail("The transform of node \"" + id +
                            "\" is not compatible with VYK, so it is baked into TRS."),
                  c.baked)
            << c.what;
    }
}

TEST_F(ColladaTest, ReadsJointOrientsRotateAxesAndPivots)
{
    // A joint's stack in one node: pivot, orient, a free rotation, rotate axis, the inverse pivot,
    // then two elements that are reported and not imported.
    ASSERT_TRUE(ImportText(Document(
        "", "<node id='j'><translate sid='rotatePivot'>1 1 1</translate><rotate sid='jointOrientX'>1 0 0 90</rotate>"
            "<rotate>0.70710678118654757 0.70710678118654757 0 90</rotate><rotate sid='rotateAxisY'>0 1 0 30</rotate>"
            "<translate sid='rotatePivotInverse'>-1 -1 -1</translate><scale sid='s'>1 1 1</scale>"
            "<skew>0 1 0 0 0 0 1</skew></node>")));
    VykNode* node = Node("j");
    ASSERT_NE(node, nullptr);
    EXPECT_DOUBLE_EQ(node->GetPreRotation(0)[0], 90.0);
    // The rotate axis is stored with its sign turned: rotateAxisY of 30 is read back as a
    // post-rotation of -30 about Y, whereas the joint orient above keeps its sign.
    EXPECT_DOUBLE_EQ(node->GetPostRotation(0)[1], -30.0);
    // The pivot comes from the rotatePivot translate. The matching rotatePivotInverse closes the
    // pair and must not trigger baking, which the message check below confirms.
    EXPECT_EQ(node->GetRotationPivot(0)[2], 1.0);
    ExpectNear(Value(node, "Lcl Scaling"), 1, 1, 1, "a scale with another sid is not applied");
    EXPECT_FALSE(HasDetail("The transform of node \"j\" is not compatible with VYK, so it is baked into TRS."));
    EXPECT_TRUE(HasDetail("Unknown <scale> element with SID \"s\""));
    EXPECT_TRUE(HasDetail("<skew> is not supported."));
    // An axis off the three: the whole rotation becomes its Euler angles.
    const VykDouble3 rotation = Value(node, "Lcl Rotation");
    // The exact angles are left open. A sum above one degree is enough to show that the 90 degree
    // turn about the diagonal axis was not dropped.
    EXPECT_GT(std::fabs(rotation[0]) + std::fabs(rotation[1]) + std::fabs(rotation[2]), 1.0);
}

TEST_F(ColladaTest, BuildsNodesWithTheirAttributes)
{
    // One document covers many node features, so the counts below depend on all of it: adding a
    // top-level node here changes the root's child count.
    ASSERT_TRUE(ImportText(Document(
        "<library_nodes><node id='lib' name='Lib'><node id='libchild'/></node></library_nodes>",
        "<node id='a' name='A'><node id='b' sid='bs' type='JOINT'/><node id='c' name='C' layer='L1'/></node>"
        "<node id='persp'/><node id='i1'><instance_node url='#lib'/><instance_node url='#lib'/>"
        "<instance_node url='other.dae#x'/></node><node id='d'><asset/></node>"
        "<extra><technique profile='KETRA3D'><frame_rate>12.5</frame_rate></technique>"
        "<technique profile='FCOLLADA'><start_time>1.5</start_time></technique>"
        "<technique profile='ORUN'><layer name='Front'>a b absent</layer></technique>"
        "<technique profile='OTHER'/></extra>")));
    VykNode* root = mScene->GetRootNode();
    EXPECT_STREQ(mScene->GetName(), "Scene");
    EXPECT_STREQ(mScene->FindProperty("COLLADA_ID").GetString().Buffer(), "Scene");
    // The three are A, i1 and d. The node in library_nodes is not a child of the root by itself;
    // it appears only where it is instanced.
    ASSERT_EQ(root->GetChildCount(), 3);  // "persp" is skipped
    EXPECT_TRUE(HasDetail("Camera persp will not be imported."));
    VykNode* a = Node("A");
    ASSERT_NE(a, nullptr);
    // Contrast with C below: A has children and nothing else and gets no attribute, while C is an
    // empty leaf and gets a null.
    EXPECT_EQ(a->GetNodeAttribute(), nullptr);  // children only: no attribute
    VykNode* b = Node("b");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->GetSkeleton(), nullptr);
    // The type='JOINT' on the node is what makes it a skeleton limb. It has no name, so it is
    // found by its id.
    EXPECT_EQ(b->GetSkeleton()->GetSkeletonType(), VykSkeleton::eLimbNode);
    EXPECT_NE(Node("C")->GetNull(), nullptr);
    // Each instance of a library node is its own tree.
    VykNode* i1 = Node("i1");
    // Three instance_node elements give two children, as the one pointing into another file is
    // reported and skipped.
    ASSERT_EQ(i1->GetChildCount(), 2);
    EXPECT_NE(i1->GetChild(0), i1->GetChild(1));
    // The second copy must bring libchild along too, not just the top node of the library tree.
    EXPECT_EQ(i1->GetChild(1)->GetChildCount(), 1);
    EXPECT_TRUE(HasDetail("External file reference is not supported: \"other.dae#x\""));
    // A node may hold an <asset>.
    EXPECT_FALSE(HasDetail("Structure asset unknown"));
    EXPECT_FALSE(HasDetail("Structure asset unknown\n"));
    EXPECT_TRUE(HasDetail("The unsupported technique element with profile \"OTHER\" in visual_scene element "
                          "\"Scene\""));
    // The settings are gathered from several profiles in the same extra: the frame rate from
    // KETRA3D, the start time from FCOLLADA. The rate of 12.5 is expected as a custom time mode
    // with that value.
    VykGlobalSettings* settings = mScene->GetGlobalSettings();
    EXPECT_EQ(settings->GetTimeMode(), static_cast<int>(VykTimeMode::Custom));
    EXPECT_DOUBLE_EQ(settings->GetCustomFrameRate(), 12.5);
    VykTimeSpan span;
    settings->GetTimelineDefaultTimeSpan(span);
    EXPECT_DOUBLE_EQ(span.GetStart().GetSecondDouble(), 1.5);
    // The criteria select display layers only, which the static_cast below relies on.
    const VykCriteria layers = VykCriteria::ObjectType(VykDisplayLayer::ClassId);
    // Stays 0 if no layer is called Front, so a missing layer fails the count after the loop.
    int front = 0;
    for (int i = 0; i < mScene->GetMemberCount(layers); ++i) {
        VykDisplayLayer* layer = static_cast<VykDisplayLayer*>(mScene->GetMember(layers, i));
        if (std::strcmp(layer->GetName(), "Front") == 0)
            front = layer->GetMemberCount();
    }
    // The layer lists "a b absent". The first two match node ids, a being the id of the node named
    // A; the third matches no node and adds no member.
    EXPECT_EQ(front, 2);
}

TEST_F(ColladaTest, EndsCyclicAndExplosiveInstancing)
{
    // Each level instances the one below ten times: 10^7 nodes.
    std::string library = "<library_nodes><node id='l0'/>";
    // Seventy instance elements are enough: a level holds 1 + 10 times the nodes of the level
    // below, so l1 has 11, l2 has 111, l3 has 1,111 and l7 has 11,111,111.
    for (int level = 1; level <= 7; ++level) {
        library += "<node id='l" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i)
            library += "<instance_node url='#l" + std::to_string(level - 1) + "'/>";
        library += "</node>";
    }
    // Two shapes of cycle: self is reached again from its own child, and ping and pong instance
    // each other.
    library += "<node id='self'><node id='inner'><instance_node url='#self'/></node></node>"
               "<node id='ping'><instance_node url='#pong'/></node><node id='pong'><instance_node url='#ping'/></node>"
               "</library_nodes>";
    ASSERT_TRUE(ImportText(Document(library, "<node id='big'><instance_node url='#l7'/><instance_node url='#l3'/></node>"
                                             "<node id='cyc'><instance_node url='#self'/><instance_node url='#ping'/></node>")));
    // The limit must be applied without building the nodes first, or this import would cost
    // millions of them. The refused instance is left out whole, not cut off at the limit.
    EXPECT_TRUE(HasDetail("Instancing the <node> element with ID \"l7\" would make more than 1000000 nodes; the "
                          "instance is not imported."));
    EXPECT_TRUE(HasDetail("The <node> element with ID \"self\" instances itself; the instance is not imported."));
    EXPECT_TRUE(HasDetail("The <node> element with ID \"ping\" instances itself; the instance is not imported."));
    // The refusal of l7 must not stop its sibling: the l3 instance still arrives, with its own top
    // node counted among the 1,111.
    EXPECT_EQ(Node("big")->GetChildCount(true), 1111);  // l3 alone
    // A cyclic library tree is dropped from its top, so neither inner nor pong is left behind
    // under cyc.
    EXPECT_EQ(Node("cyc")->GetChildCount(), 0);
}

// <instance_node> may name a node of the visual scene, not only one of
// <library_nodes>; the copy keeps the transforms and attributes below it, the
// scene's own node keeps its id (a layer lists it), and a node instancing
// itself or an ancestor is refused rather than followed for ever.
TEST_F(ColladaTest, InstancesNodesOfTheVisualScene)
{
    const std::string triangle =
        "<library_geometries><geometry id='tri'><mesh><source id='tri-p'><float_array id='tri-a' count='9'>"
        "0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source='#tri-a' count='3' stride='3'>"
        "<param name='X' type='float'/><param name='Y' type='float'/><param name='Z' type='float'/></accessor>"
        "</technique_common></source><vertices id='tri-v'><input semantic='POSITION' source='#tri-p'/></vertices>"
        "<triangles count='1'><input semantic='VERTEX' source='#tri-v' offset='0'/><p>0 1 2</p></triangles></mesh>"
        "</geometry></library_geometries>";
    const std::string nodes =
        "<node id='a' name='a'><translate>1 2 3</translate>"
        "<node id='b' name='b'><translate>10 0 0</translate><instance_geometry url='#tri'/></node></node>"
        "<node id='c' name='c'><translate>0 0 50</translate><instance_node url='#b'/></node>";
    const std::string layer = "<extra><technique profile='ORUN'><layer name='Front'>b</layer></technique></extra>";
    // The nine characters replaced are "<COLLADA " with its blank, so Document must write the root
    // element that way. If it did not, find would return npos and replace would throw.
    std::string document = Document(triangle, nodes + layer);
    // The peer reads the namespaced form.
    document.replace(document.find("<COLLADA "), 9, "<COLLADA xmlns='http://www.collada.org/2005/11/COLLADASchema' ");
    // Written to disk, not read from memory, because the peer further down has to open the very
    // same document.
    const std::string path = mFolder.WriteFile("instances.dae", document);
    ASSERT_TRUE(ImportFile(path)) << mStatus.GetErrorString();
    EXPECT_FALSE(HasDetail("No <node> element with ID \"b\" exists."));
    VykNode* root = mScene->GetRootNode();
    const int nodeCount = root->GetChildCount(true) + 1;
    EXPECT_EQ(nodeCount, 5);  // the root, a, b, c and the copy of b
    VykNode* c = Node("c");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetChildCount(), 1);
    VykNode* copy = c->GetChild(0);
    EXPECT_STREQ(copy->GetName(), "b");
    EXPECT_NE(copy->GetMesh(), nullptr);
    // The layer names the scene's own b, under a.
    const VykCriteria layers = VykCriteria::ObjectType(VykDisplayLayer::ClassId);
    ASSERT_EQ(mScene->GetMemberCount(layers), 1);
    VykDisplayLayer* front = static_cast<VykDisplayLayer*>(mScene->GetMember(layers, 0));
    ASSERT_EQ(front->GetMemberCount(), 1);
    ASSERT_NE(Node("a"), nullptr);
    // After the import two nodes are called b, so the original is reached as the child of a, not
    // by name.
    ASSERT_EQ(Node("a")->GetChildCount(), 1);
    EXPECT_EQ(front->GetMember(0), Node("a")->GetChild(0));

    // The world box of both triangles.
    VykVector4 low(DBL_MAX, DBL_MAX, DBL_MAX, 1.0), high(-DBL_MAX, -DBL_MAX, -DBL_MAX, 1.0);
    for (int i = 0; VykNode* node = Member<VykNode>(mScene, i); ++i) {
        VykVector4 min, max, centre;
        // Nodes that yield no box are passed over, so their unset corners never enter the minimum
        // and maximum.
        if (!node->EvaluateBoundingBox(min, max, centre))
            continue;
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], min[k]);
            high[k] = std::max(high[k], max[k]);
        }
    }
    // The original b lies at (1, 2, 3) + (10, 0, 0) = (11, 2, 3) and the copy at (0, 0, 50) + (10,
    // 0, 0) = (10, 0, 50). The triangle adds up to 1 in X and Y, so the lowest corner is (10, 0,
    // 3) and the highest (12, 3, 50). A copy that also took the transform of a would move both.
    ExpectNear(VykDouble3(low[0], low[1], low[2]), 10, 0, 3, "lowest corner");
    ExpectNear(VykDouble3(high[0], high[1], high[2]), 12, 3, 50, "highest corner");

    const PeerResult assimp = AssimpInfo(path);
    // The comparison with the peer is made only where it could be run; otherwise the test rests on
    // the numbers worked out above.
    if (assimp.ran) {
        ASSERT_TRUE(assimp.passed) << assimp.output;
        EXPECT_EQ(CountAfter(assimp.output, "Nodes:"), nodeCount) << assimp.output;
        double peerLow[3] = {}, peerHigh[3] = {};
        const size_t lowAt = assimp.output.find("Minimum point");
        const size_t highAt = assimp.output.find("Maximum point");
        // Both positions are checked before they are added to the text pointer, since npos would
        // point far outside the output.
        ASSERT_NE(lowAt, std::string::npos) << assimp.output;
        ASSERT_NE(highAt, std::string::npos) << assimp.output;
        ASSERT_EQ(std::sscanf(assimp.output.c_str() + lowAt, "Minimum point (%lf %lf %lf)", &peerLow[0], &peerLow[1],
                              &peerLow[2]),
                  3);
        ASSERT_EQ(std::sscanf(assimp.output.c_str() + highAt, "Maximum point (%lf %lf %lf)", &peerHigh[0],
                              &peerHigh[1], &peerHigh[2]),
                  3);
        ExpectNear(VykDouble3(low[0], low[1], low[2]), peerLow[0], peerLow[1], peerLow[2], "the peer's lowest corner");
        ExpectNear(VykDouble3(high[0], high[1], high[2]), peerHigh[0], peerHigh[1], peerHigh[2],
                   "the peer's highest corner");
    }

    // Cycles through the scene's own nodes (the peer is not asked: it follows them).
    mScene->Clear();
    NewLog();
    // Here d instances itself directly and f instances its parent e. Unlike the library cycles,
    // only the instance is refused: d, e and f are nodes of the scene and stay in it, without
    // children.
    ASSERT_TRUE(ImportText(Document("", "<node id='d'><instance_node url='#d'/></node>"
                                        "<node id='e'><node id='f'><instance_node url='#e'/></node></node>")));
    EXPECT_TRUE(HasDetail("The <node> element with ID \"d\" instances itself; the instance is not imported."));
    EXPECT_TRUE(HasDetail("The <node> element with ID \"e\" instances itself; the instance is not imported."));
    ASSERT_NE(Node("d"), nullptr);
    EXPECT_EQ(Node("d")->GetChildCount(), 0);
    ASSERT_NE(Node("f"), nullptr);
    EXPECT_EQ(Node("f")->GetChildCount(), 0);
}

TEST_F(ColladaTest, NodesLeavingTheTreeOnceReadChangeNothingInTheScene)
{
    // Nested nodes read before what looks back at them: a geometry first
    // instanced late, a light after a child node (which gets a node of its
    // own), a look-at target, and layers naming nodes read long before.
    const std::string libraries =
        "<library_geometries><geometry id='g'><mesh><source id='p'><float_array id='pa' count='9'>0 0 0 1 0 0 0 1 0"
        "</float_array><technique_common><accessor source='#pa' count='3' stride='3'><param name='X' type='float'/>"
        "<param name='Y' type='float'/><param name='Z' type='float'/></accessor></technique_common></source>"
        "<vertices id='v'><input semantic='POSITION' source='#p'/></vertices><triangles count='1'>"
        "<input semantic='VERTEX' source='#v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>"
        "</library_geometries><library_lights><light id='s'><technique_common><spot><color>1 1 1</color></spot>"
        "</technique_common></light></library_lights>";
    // Each round adds three nested nodes, 900 in all, with the index in the translation and
    // rotation, so that values ending up on the wrong node show in the dump.
    std::string nodes;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        nodes += "<node id='n" + n + "' name='n" + n + "'><translate sid='location'>" + n + " 1 2</translate>"
                 "<rotate sid='rotationZ'>0 0 1 " + n + "</rotate><node id='c" + n + "' sid='s" + n + "'>"
                 "<scale sid='scale'>2 2 2</scale><node id='d" + n + "'/></node></node>";
    }
    // These come last on purpose: each refers to something read earlier or adds to a node whose
    // children were already read.
    nodes += "<node id='late'><instance_geometry url='#g'/></node>"
             "<node id='lit'><node id='under'/><instance_light url='#s'/></node>"
             "<node id='eye'><extra><technique profile='VYK'><target>#n3</target></technique></extra></node>";
    // The extra element is left open here, so that the KEEP technique can be added to it; the
    // import below closes it.
    const std::string layers = "<extra><technique profile='ORUN'><layer name='L'>n0 c1 d2 late</layer></technique>";
    // An array in the visual scene keeps every node in the tree.
    const std::string keeping = "<technique profile='KEEP'><float_array id='k' count='0'/></technique>";
    std::string dumps[2];
    // The same document is read twice, the second time with the array added, and the two dumps
    // must match.
    for (int keep = 0; keep < 2; ++keep) {
        // A new scene for each pass keeps the nodes of the first read out of the second dump.
        mScene->Destroy();
        mScene = VykScene::Create(mManager, "scene");
        ASSERT_TRUE(ImportText(Document(libraries, nodes + layers + (keep ? keeping : "") + "</extra>")));
        dumps[keep] = vyk_scene_dump::DumpScene(mScene, "");
        ASSERT_NE(Node("d299"), nullptr);
        ASSERT_NE(Node("late"), nullptr);
        EXPECT_NE(Node("late")->GetMesh(), nullptr);
        // One child is the node called under, the other the node made for the light.
        EXPECT_EQ(Node("lit")->GetChildCount(), 2);
        EXPECT_EQ(Node("eye")->GetTarget(), Node("n3"));
        ASSERT_NE(Member<VykDisplayLayer>(mScene), nullptr);
        EXPECT_EQ(Member<VykDisplayLayer>(mScene)->GetMemberCount(), 4);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
}

// The id properties of the objects a read makes are each the object's own:
// editing one's definition leaves the others as read.
TEST_F(ColladaTest, EditingOneIdPropertyLeavesTheOthers)
{
    // The joint matters: a has a skeleton as well, and both objects carry an id property with the
    // value "a".
    ASSERT_TRUE(ImportText(Document("", "<node id='a' type='JOINT'/><node id='b'/><node id='c'/>")));
    VykNode* a = Node("a");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetSkeleton(), nullptr);
    VykProperty edited = a->FindProperty("COLLADA_ID");
    ASSERT_TRUE(edited.SetLabel("Edited"));
    ASSERT_TRUE(edited.SetUserTag(3));
    EXPECT_EQ(edited.GetLabel(false), VykString("Edited"));
    // The skeleton comes first as the likeliest to share with the edited property: it was made
    // from the same element and has the same value.
    const VykProperty others[] = {a->GetSkeleton()->FindProperty("COLLADA_ID"), Node("b")->FindProperty("COLLADA_ID"),
                                  Node("c")->FindProperty("COLLADA_ID")};
    // In step with the array above; the first "a" is the skeleton's, not the node's.
    const char* const ids[] = {"a", "b", "c"};
    for (size_t i = 0; i < std::size(others); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(others[i].GetString().Buffer(), ids[i]);
        EXPECT_EQ(others[i].GetLabel(false), VykString(""));
        EXPECT_EQ(others[i].GetUserTag(), 0);
    }
    // Changing the label and the user tag must leave the value of the edited property itself
    // alone.
    EXPECT_STREQ(edited.GetString().Buffer(), "a");
}

} // namespace vyk_collada_node_test
