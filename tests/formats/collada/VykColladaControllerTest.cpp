// Controllers: skins with their clusters, weights and bind poses, morphs with
// their channels, and the checks on every <v> index.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/document/VykPose.h"

namespace vyk_collada_controller_test {

using namespace vyk_collada_test;

// A triangle "g" of three points, and a second one "g2" for morph targets.
std::string Geometry(const char* id, const char* points)
{
    // All inner ids derive from the given one (-p, -pa, -v), so several geometries can share a
    // document without clashing. The count is fixed at 9, so points must hold exactly nine
    // numbers. The name equals the id, which lets tests recognise meshes and shapes by it.
    return std::string("<geometry id='") + id + "' name='" + id + "'><mesh><source id='" + id +
           "-p'><float_array id='" + id + "-pa' count='9'>" + points +
           "</float_array><technique_common><accessor source='#" + id + "-pa' count='3' stride='3'/>"
           "</technique_common></source><vertices id='" + id + "-v'><input semantic='POSITION' source='#" + id +
           "-p'/></vertices><triangles count='1'><input semantic='VERTEX' source='#" + id +
           "-v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>";
}

// The three triangles differ only in z, which is 0 for "g", 1 for "g2" and 2 for "g3". All have
// three points in the same order, as morph targets need to match their base.
const std::string kGeometries = "<library_geometries>" + Geometry("g", "0 0 0 1 0 0 0 1 0") +
                                Geometry("g2", "0 0 1 1 0 1 0 1 1") + Geometry("g3", "0 0 2 1 0 2 0 1 2") +
                                "</library_geometries>";

// Two joints "a" and "b" (by sid, or by id with ids), weights 0.25 0.5 0.75,
// the vertex_weights given.
std::string Skin(const std::string& weights, bool ids = false, const std::string& source = "#g")
{
    // A <Name_array> lists joints by sid and an <IDREF_array> by id; the rest of the skin stays
    // the same, so tests can compare both kinds of lookup.
    const std::string array = ids ? "<IDREF_array id='j-a' count='2'>ja jb</IDREF_array>"
                                  : "<Name_array id='j-a' count='2'>a b</Name_array>";
    // COLLADA writes matrices row by row, so the translation stands in every fourth number: the
    // bind shape moves by 5 in x, and the inverse bind matrices move by -1 in x for the first
    // joint and by -2 in y for the second.
    return "<controller id='c' name='Skinned'><skin source='" + source +
           "'><bind_shape_matrix>1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>"
           "<source id='j'>" + array + "<technique_common><accessor source='#j-a' count='2'/></technique_common></source>"
           "<source id='m'><float_array id='m-a' count='32'>1 0 0 -1 0 1 0 0 0 0 1 0 0 0 0 1 "
           "1 0 0 0 0 1 0 -2 0 0 1 0 0 0 0 1</float_array><technique_common><accessor source='#m-a' count='2' "
           "stride='16'/></technique_common></source>"
           "<source id='w'><float_array id='w-a' count='3'>0.25 0.5 0.75</float_array><technique_common>"
           "<accessor source='#w-a' count='3'/></technique_common></source>"
           "<joints><input semantic='JOINT' source='#j'/><input semantic='INV_BIND_MATRIX' source='#m'/></joints>" +
           weights + "</skin></controller>";
}

// Counts and indices are passed as text, so tests can give values that contradict each other. The
// offsets string is read at characters 0 and 2, so it has to be two single digits with one
// character between them: "1 0" puts the weight before the joint in each pair.
std::string Weights(const char* count, const char* vcount, const char* v, const char* offsets = "0 1")
{
    return std::string("<vertex_weights count='") + count + "'><input semantic='JOINT' source='#j' offset='" +
           offsets[0] + "'/><input semantic='WEIGHT' source='#w' offset='" + offsets[2] + "'/><vcount>" + vcount +
           "</vcount><v>" + v + "</v></vertex_weights>";
}

// Id, sid and name differ for each joint, so a lookup by the wrong one finds nothing. "B" is a
// child of "A", hence tests search for it through the whole tree.
const std::string kJoints = "<node id='ja' sid='a' name='A' type='JOINT'><translate>1 0 0</translate>"
                            "<node id='jb' sid='b' name='B' type='JOINT'><translate>0 2 0</translate></node></node>";

// Puts the joints in the scene ahead of the given nodes. Tests that need the joints elsewhere,
// such as in <library_nodes>, have to build their own document.
std::string SkinnedScene(const std::string& controllers, const std::string& nodes = "<node id='s' name='S'>"
                                                                                   "<instance_controller url='#c'/></node>")
{
    return Document(kGeometries + "<library_controllers>" + controllers + "</library_controllers>", kJoints + nodes);
}

// The cluster's (point, weight) pairs in order.
std::vector<std::pair<int, double>> Points(VykCluster* cluster)
{
    // The order is kept and not sorted, so comparing with an expected list also checks the order
    // in which points were added.
    std::vector<std::pair<int, double>> points;
    for (int i = 0; i < cluster->GetControlPointIndicesCount(); ++i)
        points.emplace_back(cluster->GetControlPointIndices()[i], cluster->GetControlPointWeights()[i]);
    return points;
}

using Pairs = std::vector<std::pair<int, double>>;

// Checks how <vcount> and <v> are shared out among the clusters. The expected lists belong to
// joint "a" first and joint "b" second.
TEST_F(ColladaTest, ReadsSkinWeightsByTheirOffsets)
{
    struct Case
    {
        const char* what;
        std::string weights;
        Pairs first;
        Pairs second;
    };
    // In the first case <vcount> "2 1" gives point 0 the pairs (0,0) and (1,1), and point 1 the
    // pair (0,2). Joint 0 thus gets weight 0.25 at point 0 and 0.75 at point 1, and joint 1 gets
    // 0.5 at point 0. A pair with joint -1 is still consumed, or the later pairs would shift to
    // the wrong points.
    const Case cases[] = {
        {"pairs in order", Weights("2", "2 1", "0 0 1 1 0 2"), {{0, 0.25}, {1, 0.75}}, {{0, 0.5}}},
        {"the bind shape's joint -1 adds nothing", Weights("2", "2 1", "-1 0 1 1 0 2"), {{1, 0.75}}, {{0, 0.5}}},
        {"weight before joint", Weights("2", "2 1", "0 0 1 1 2 0", "1 0"), {{0, 0.25}, {1, 0.75}}, {{0, 0.5}}},
        {"short vcount: no more pairs", Weights("3", "1", "1 2"), {}, {{0, 0.75}}},
    };
    for (const Case& c : cases) {
        // All cases import into the same scene, and Member searches that scene, so a skin left
        // from the case before could be checked by mistake.
        mScene->Clear();
        ASSERT_TRUE(ImportText(SkinnedScene(Skin(c.weights)))) << c.what << ": " << mStatus.GetErrorString();
        VykSkin* skin = Member<VykSkin>(mScene);
        ASSERT_NE(skin, nullptr) << c.what;
        ASSERT_EQ(skin->GetClusterCount(), 2) << c.what;
        EXPECT_EQ(Points(skin->GetCluster(0)), c.first) << c.what;
        EXPECT_EQ(Points(skin->GetCluster(1)), c.second) << c.what;
    }
}

TEST_F(ColladaTest, LinksSkinJointsAndMakesABindPosePerNode)
{
    // Runs once with joints named by sid and once by id; only the cluster names may differ.
    for (const bool ids : {false, true}) {
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(SkinnedScene(Skin(Weights("1", "1", "0 0"), ids),
                                            "<node id='s' name='S'><instance_controller url='#c'/></node>"
                                            "<node id='t' name='T'><translate>0 0 3</translate>"
                                            "<instance_controller url='#c'/></node>")));
        VykSkin* skin = Member<VykSkin>(mScene);
        ASSERT_NE(skin, nullptr);
        EXPECT_STREQ(skin->GetName(), "Skinned");
        EXPECT_EQ(skin->GetGeometry(), Member<VykMesh>(mScene));
        ASSERT_EQ(skin->GetClusterCount(), 2);
        VykCluster* a = skin->GetCluster(0);
        VykCluster* b = skin->GetCluster(1);
        // The cluster takes its name from the joint array's entry, not from the linked node, which
        // is called "A" in both runs.
        EXPECT_STREQ(a->GetName(), ids ? "ja" : "a");
        EXPECT_EQ(a->GetLink(), Node("A"));
        EXPECT_EQ(b->GetLink(), mScene->GetRootNode()->FindChild("B", true));
        // The link matrices are the inverses of the inverse bind matrices.
        EXPECT_DOUBLE_EQ(a->GetTransformLinkMatrix().GetT()[0], 1.0);
        // The inverse of a move by -2 in y is a move by 2.
        EXPECT_DOUBLE_EQ(b->GetTransformLinkMatrix().GetT()[1], 2.0);
        // The transform matrix holds the bind shape, whose move in x is 5.
        EXPECT_DOUBLE_EQ(a->GetTransformMatrix().GetT()[0], 5.0);
        // The controller's geometry is imported once, and both nodes hold it.
        EXPECT_EQ(Member<VykMesh>(mScene)->GetNodeCount(), 2);
        // Both nodes share one skin, yet each gets its own pose, since a pose records where its
        // node stands.
        ASSERT_EQ(mScene->GetPoseCount(), 2);
        for (int p = 0; p < 2; ++p) {
            VykPose* pose = mScene->GetPose(p);
            EXPECT_TRUE(pose->IsBindPose());
            EXPECT_STREQ(pose->GetName(), p == 0 ? "S" : "T");
            // One entry for the node itself and one for each of the two joints.
            ASSERT_EQ(pose->GetCount(), 3);
            // The node's entry is the bind-shape matrix times its global transform.
            EXPECT_DOUBLE_EQ(pose->GetMatrix(0).Get(3, 0), 5.0);
            // "T" stands at z = 3 and "S" at 0, so the same skin gives two different node
            // matrices.
            EXPECT_DOUBLE_EQ(pose->GetMatrix(0).Get(3, 2), p == 0 ? 0.0 : 3.0);
        }
    }
    // A joint that is not there keeps its place, without a link.
    mScene->Clear();
    NewLog();
    // The single pair uses joint 1, the one renamed below, so the weight check shows that a
    // missing joint keeps its points.
    std::string skin = Skin(Weights("1", "1", "1 0"));
    skin.replace(skin.find(">a b<"), 5, ">a x<");
    ASSERT_TRUE(ImportText(SkinnedScene(skin)));
    // Dropping the missing joint would shift the indices after it, and <v> refers to joints by
    // position.
    ASSERT_EQ(Member<VykSkin>(mScene)->GetClusterCount(), 2);
    EXPECT_EQ(Member<VykSkin>(mScene)->GetCluster(1)->GetLink(), nullptr);
    EXPECT_EQ(Points(Member<VykSkin>(mScene)->GetCluster(1)), (Pairs{{0, 0.25}}));
    EXPECT_TRUE(HasDetail("There is no joint element with SID \"x\""));

    // The bind poses of one import stop short of a million entries.
    mScene->Clear();
    NewLog();
    // The array ends up with 1002 names and the scene with 1000 instances, so the joints alone
    // would need 1,002,000 entries. The names themselves have to be counted: the count attributes
    // still say 2, and just two of the names have a node.
    std::string many = Skin(Weights("1", "1", "0 0"));
    std::string names;
    std::string nodes;
    for (int i = 0; i < 1000; ++i) {
        names += " j" + std::to_string(i);
        nodes += "<node><instance_controller url='#c'/></node>";
    }
    many.replace(many.find(">a b<"), 5, ">a b" + names + "<");
    ASSERT_TRUE(ImportText(SkinnedScene(many, nodes)));
    EXPECT_TRUE(HasDetail("The bind poses of the <controller> element with ID \"c\" would hold more than "
                          "1000000 entries; they are not made."));
    // It is all or nothing: no poses are made up to the limit and then cut off.
    EXPECT_EQ(mScene->GetPoseCount(), 0);
}

// Covers a morph below a skin, a target that does not exist, and weights in an interleaved array.
// Each part changes the same morph text by replacing a piece of it, so these pieces must stay
// identical to what is searched for.
TEST_F(ColladaTest, ReadsMorphsAsBlendShapeChannels)
{
    const std::string targets = "<source id='t'><IDREF_array id='t-a' count='3'>g2 g3 g2</IDREF_array></source>"
                                "<source id='tw'><float_array id='tw-a' count='2'>0.5 1</float_array>"
                                "<technique_common><accessor source='#tw-a' count='2'/></technique_common></source>";
    // The skin built below names "#mo" as its source, so the importer has to go from the skin
    // through the morph to geometry "g".
    const std::string morph = "<controller id='mo'><morph source='#g'>" + targets +
                              "<targets><input semantic='MORPH_TARGET' source='#t'/>"
                              "<input semantic='MORPH_WEIGHT' source='#tw'/></targets></morph></controller>";
    // A skin over the morph deforms the morph's base as well.
    ASSERT_TRUE(ImportText(SkinnedScene(morph + Skin(Weights("1", "1", "0 0"), false, "#mo"))))
        << mStatus.GetErrorString();
    VykMesh* base = Member<VykMesh>(mScene);
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->GetName(), "g");
    // The blend shape and the skin both sit on the base mesh.
    ASSERT_EQ(base->GetDeformerCount(), 2);
    VykBlendShape* blendShape = Member<VykBlendShape>(mScene);
    ASSERT_NE(blendShape, nullptr);
    EXPECT_EQ(blendShape->GetGeometry(), base);
    // Three targets, two weights: two channels.
    ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 2);
    VykBlendShapeChannel* first = blendShape->GetBlendShapeChannel(0);
    // Weights from 0 to 1 become percentages: 0.5 gives 50 and 1 gives 100.
    EXPECT_DOUBLE_EQ(first->DeformPercent.GetDouble(), 50.0);
    EXPECT_DOUBLE_EQ(blendShape->GetBlendShapeChannel(1)->DeformPercent.GetDouble(), 100.0);
    ASSERT_EQ(first->GetTargetShapeCount(), 1);
    // A target with a channel of its own is fully reached at 100.
    EXPECT_DOUBLE_EQ(first->GetTargetShapeFullWeights()[0], 100.0);
    VykShape* shape = first->GetTargetShape(0);
    EXPECT_STREQ(shape->GetName(), "g2");
    ASSERT_EQ(shape->GetControlPointsCount(), 3);
    // The z of point 1 tells the triangles apart: it is 1 in "g2", 0 in "g" and 2 in "g3".
    EXPECT_DOUBLE_EQ(shape->GetControlPoints()[1][2], 1.0);
    EXPECT_EQ(Member<VykSkin>(mScene)->GetGeometry(), base);

    // A target naming no geometry is skipped with a warning.
    mScene->Clear();
    NewLog();
    // Targets and weights are paired by position: "zz" uses up 0.5, "g3" takes 1, and the third
    // target has no weight. One channel is left; the last target does not move up into the free
    // place.
    std::string missing = morph;
    missing.replace(missing.find("g2 g3 g2"), 8, "zz g3 g2");
    ASSERT_TRUE(ImportText(SkinnedScene(missing, "<node id='s'><instance_controller url='#mo'/></node>")));
    ASSERT_NE(Member<VykBlendShape>(mScene), nullptr);
    EXPECT_EQ(Member<VykBlendShape>(mScene)->GetBlendShapeChannelCount(), 1);
    EXPECT_TRUE(HasDetail("The morph target \"zz\" names no geometry; it is skipped."));

    // Weights read by an accessor at its offset and stride in an interleaved array.
    mScene->Clear();
    NewLog();
    std::string interleaved = morph;
    // The accessor reads element 1 + 2 * i, so it gets 0.25 at index 1 and 0.75 at index 3. The
    // nines are filler: reading one of them would show up as 900 percent.
    interleaved.replace(interleaved.find("<float_array id='tw-a' count='2'>0.5 1</float_array>"),
                        std::string("<float_array id='tw-a' count='2'>0.5 1</float_array>").size(),
                        "<float_array id='tw-a' count='5'>9 0.25 9 0.75 9</float_array>");
    interleaved.replace(interleaved.find("<accessor source='#tw-a' count='2'/>"),
                        std::string("<accessor source='#tw-a' count='2'/>").size(),
                        "<accessor source='#tw-a' count='2' offset='1' stride='2'/>");
    ASSERT_TRUE(ImportText(SkinnedScene(interleaved, "<node id='s'><instance_controller url='#mo'/></node>")));
    VykBlendShape* read = Member<VykBlendShape>(mScene);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetBlendShapeChannelCount(), 2);
    EXPECT_DOUBLE_EQ(read->GetBlendShapeChannel(0)->DeformPercent.GetDouble(), 25.0);
    EXPECT_DOUBLE_EQ(read->GetBlendShapeChannel(1)->DeformPercent.GetDouble(), 75.0);
}

// The morph's extra gives the blend shapes and in-between channels back; an
// extra that does not place every target one full weight leaves one channel
// per target, with a warning.
TEST_F(ColladaTest, ReadsInBetweensOnlyWhereTheirDescriptionHoldsTheTargets)
{
    // Three targets with three weights, so a description has to place exactly three, and the
    // fallback always gives three channels.
    const std::string targets = "<source id='t'><IDREF_array id='t-a' count='3'>g2 g3 g2</IDREF_array></source>"
                                "<source id='tw'><float_array id='tw-a' count='3'>0.5 0.5 1</float_array>"
                                "<technique_common><accessor source='#tw-a' count='3'/></technique_common></source>";
    const auto morph = [&](const std::string& extra) {
        return "<controller id='mo'><morph source='#g'>" + targets +
               "<targets><input semantic='MORPH_TARGET' source='#t'/><input semantic='MORPH_WEIGHT' "
               "source='#tw'/></targets>" + extra + "</morph></controller>";
    };
    // The second argument lands after the first <blend_shape> but inside the same technique, which
    // is how a case adds another blend shape.
    const auto extra = [](const std::string& channels, const std::string& more = "") {
        return "<extra><technique profile='VYK'><blend_shape name='Face'>" + channels + "</blend_shape>" + more +
               "</technique></extra>";
    };
    // Takes the first two targets, "g2" at 50 and "g3" at 100, as in-betweens of one channel.
    const std::string lift = "<blend_channel name='Lift' percent='75' count='2'>50 100</blend_channel>";
    // Always starts with the valid "Lift", so one target is left for "Blink" and a fault in
    // "Blink" has to undo the whole description, "Lift" included.
    const auto blink = [&lift](const std::string& attributes, const std::string& weights) {
        return lift + "<blend_channel name='Blink' " + attributes + ">" + weights + "</blend_channel>";
    };
    const char* const kWarning = "The blend shape description of the morph of \"g\" does not match its "
                                 "targets; each target is read as a channel of its own.";
    struct Case
    {
        const char* what;
        std::string extra;
        // Full weights per channel, "|" between channels.
        const char* channels;
        bool warned;
    };
    // A description holds when its counts add up to the three targets, here 2 + 1. A second
    // channel with count 2 asks for 4, and "Lift" alone places just 2. The huge count would
    // overflow a 32-bit sum when added to 2. A missing description, or one for another profile, is
    // normal and gives no warning.
    const Case cases[] = {
        {"a whole description", extra(blink("percent='100' count='1'", "100")), "50 100|100", false},
        {"two blend shapes",
         extra(lift, "<blend_shape name='Eyes'><blend_channel name='Blink' percent='100' count='1'>100</blend_channel>"
                     "</blend_shape>"),
         "50 100|100", false},
        {"no extra", "", "100|100|100", false},
        {"another profile's extra", "<extra><technique profile='OTHER'><x/></technique></extra>", "100|100|100",
         false},
        {"a channel without count", extra(blink("percent='100'", "100")), "100|100|100", true},
        {"a count past the targets", extra(blink("percent='100' count='2'", "100 100")), "100|100|100", true},
        {"fewer weights than the count", extra(blink("percent='100' count='2'", "100")), "100|100|100", true},
        {"more weights than the count", extra(blink("percent='100' count='1'", "1 2")), "100|100|100", true},
        {"a target left out", extra(lift), "100|100|100", true},
        {"a weight that is no number", extra(blink("percent='100' count='1'", "1x")), "100|100|100", true},
        {"an endless weight", extra(blink("percent='100' count='1'", "INF")), "100|100|100", true},
        {"no percent", extra(blink("count='1'", "100")), "100|100|100", true},
        {"a huge count", extra(blink("percent='1' count='2147483647'", "1")), "100|100|100", true},
        {"a negative count", extra("<blend_channel name='Lift' percent='75' count='-1'>50 100</blend_channel>"),
         "100|100|100", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(SkinnedScene(morph(c.extra), "<node id='s'><instance_controller url='#mo'/></node>")))
            << mStatus.GetErrorString();
        // The mesh is taken from the instancing node, with a guard so that a missing node fails
        // the assertion below instead of crashing.
        VykMesh* base = Node("s") ? Node("s")->GetMesh() : nullptr;
        ASSERT_NE(base, nullptr);
        std::string channels;
        // Deformer type 2 selects the blend shapes, which makes the cast below valid.
        for (int b = 0; b < base->GetDeformerCount(2); ++b) {
            auto* blend = static_cast<VykBlendShape*>(base->GetDeformer(b, 2));
            for (int ch = 0; ch < blend->GetBlendShapeChannelCount(); ++ch) {
                VykBlendShapeChannel* channel = blend->GetBlendShapeChannel(ch);
                // Has to hold before the loop below, which reads the weights with an index bounded
                // by the number of shapes.
                ASSERT_EQ(channel->GetFullWeightCount(), channel->GetTargetShapeCount());
                channels += channels.empty() ? "" : "|";
                // The expected weights are whole numbers, so the cast to int loses nothing and
                // gives short text to compare.
                for (int t = 0; t < channel->GetTargetShapeCount(); ++t)
                    channels += (t ? " " : "") + std::to_string(int(channel->GetTargetShapeFullWeights()[t]));
            }
        }
        EXPECT_EQ(channels, c.channels);
        // The channel text runs on across blend shapes, so "50 100|100" looks the same for one or
        // two of them; this count tells the two cases apart.
        EXPECT_EQ(base->GetDeformerCount(2), std::string(c.what) == "two blend shapes" ? 2 : 1);
        EXPECT_EQ(HasDetail(kWarning), c.warned);
        // Names and percent come from the description, so they are checked only where one was
        // accepted.
        if (!c.warned && c.extra.find("Lift") != std::string::npos) {
            auto* blend = static_cast<VykBlendShape*>(base->GetDeformer(0, 2));
            EXPECT_STREQ(blend->GetName(), "Face");
            EXPECT_STREQ(blend->GetBlendShapeChannel(0)->GetName(), "Lift");
            EXPECT_DOUBLE_EQ(blend->GetBlendShapeChannel(0)->DeformPercent.GetDouble(), 75.0);
            // Targets are handed out in the order of the source, so the second shape of "Lift" is
            // "g3".
            EXPECT_STREQ(blend->GetBlendShapeChannel(0)->GetTargetShape(1)->GetName(), "g3");
        }
    }
}

// Each case breaks one limit of a skin with two joints, three weights and three points. The
// importer has to name the controller in its message and leave no half-filled skin behind.
TEST_F(ColladaTest, RefusesSkinsWithIndicesOutOfRange)
{
    struct Case
    {
        const char* what;
        std::string controllers;
        const char* error;
    };
    const char* const kRefused =
        "The <controller> element with ID \"c\" holds a count or an index out of range; it is not imported.";
    // Valid joint indices run from -1 to 1 and weight indices from 0 to 2, so 2, -2 and 3 are the
    // first values outside. The values of 2147483647 are the largest 32-bit int: multiplying one
    // by the two numbers per pair would overflow. In the last case "c" deforms "d" and "d" deforms
    // "c", so following the sources would never end.
    const Case cases[] = {
        {"joint index past the joints", Skin(Weights("1", "1", "2 0")), kRefused},
        {"joint index below -1", Skin(Weights("1", "1", "-2 0")), kRefused},
        {"weight index past the weights", Skin(Weights("1", "1", "0 3")), kRefused},
        {"more vertices than points", Skin(Weights("4", "1 1 1 1", "0 0 0 0 0 0 0 0")), kRefused},
        {"count 2^31-1", Skin(Weights("2147483647", "1", "0 0")), kRefused},
        {"vcount past v", Skin(Weights("1", "2147483647", "0 0")), kRefused},
        {"negative vcount", Skin(Weights("1", "-1", "0 0")), kRefused},
        {"controllers deforming each other",
         "<controller id='c'><skin source='#d'/></controller><controller id='d'><morph source='#c'/></controller>",
         "The <controller> element with ID \"c\" deforms itself; it is not imported."},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        NewLog();
        // The result is kept rather than asserted, because it is judged only when a skin object
        // exists in the scene.
        const bool read = ImportText(SkinnedScene(c.controllers));
        EXPECT_TRUE(HasDetail(c.error)) << c.what;
        VykSkin* skin = Member<VykSkin>(mScene);
        // If a skin is there, it must be empty and unattached, and the import must have failed as
        // corrupted data.
        if (skin) {
            EXPECT_FALSE(read) << c.what;
            EXPECT_STREQ(mStatus.GetErrorString(), "Corrupted data structure") << c.what;
            EXPECT_EQ(skin->GetClusterCount(), 0) << c.what;
            EXPECT_EQ(skin->GetGeometry(), nullptr) << c.what;
        }
    }
}

// Reads a file from the fixtures instead of built text, and compares the skin, the mesh, the bind
// pose and the joint's animation with fixed figures. A change to the fixture means changing these
// numbers too.
TEST_F(ColladaTest, ReadsTheNestedAnimationsSkinWithThePeersFigures)
{
    ASSERT_TRUE(ImportFile(kFixtures + "box_nested_animation.dae")) << mStatus.GetErrorString();
    // One skin, one cluster, eight weights.
    VykSkin* skin = Member<VykSkin>(mScene);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->GetClusterCount(), 1);
    VykCluster* cluster = skin->GetCluster(0);
    EXPECT_EQ(cluster->GetControlPointIndicesCount(), 8);
    VykNode* bone = mScene->GetRootNode()->FindChild("Bone", true);
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(cluster->GetLink(), bone);
    VykMesh* mesh = Member<VykMesh>(mScene);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(skin->GetGeometry(), mesh);
    EXPECT_EQ(mesh->GetControlPointsCount(), 8);
    // Counts polygon corners, not points: the 36 corners share the 8 control points.
    EXPECT_EQ(mesh->GetPolygonVertexCount(), 36);
    EXPECT_EQ(mScene->GetPoseCount(), 1);
    // Nine curves of 40 keys on the joint.
    VykAnimStack* stack = Member<VykAnimStack>(mScene);
    ASSERT_NE(stack, nullptr);
    VykAnimLayer* layer = stack->GetLayer(0);
    int curves = 0;
    // Three properties with three channels each make the nine curves.
    for (const char* name : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"}) {
        VykProperty property = bone->FindProperty(name);
        for (const char* channel : {"X", "Y", "Z"}) {
            VykAnimCurve* curve = property.GetCurve(layer, name, channel);
            ASSERT_NE(curve, nullptr) << name << channel;
            EXPECT_EQ(curve->GetKeyCount(), 40) << name << channel;
            ++curves;
        }
    }
    EXPECT_EQ(curves, 9);
}

// Joints that the scene reaches through an <instance_node> of a library node
// link the skin's clusters, by sid and by id; among several copies of one
// library skeleton and beside a scene node of the same sid, the joints below
// the node the instance names in <skeleton>.
TEST_F(ColladaTest, LinksJointsInstancedFromTheNodeLibrary)
{
    // Each case moves the joints to <library_nodes> and lets the scene reach them in a different
    // way; the expected links stay "A" and "B".
    struct Case
    {
        const char* what;
        std::string library;
        std::string nodes;
        // The top node that holds both links, when it matters.
        const char* rig = nullptr;
    };
    // The <skeleton> tells the importer below which node to look for the joints, which matters
    // once a library node is instanced more than once.
    const auto skinnedUnder = [](const std::string& skeleton) {
        return "<node id='s' name='S'><instance_controller url='#c'><skeleton>" + skeleton +
               "</skeleton></instance_controller></node>";
    };
    const std::string skinned = skinnedUnder("#ja");
    const std::string library = "<node id='lib' name='Lib'>" + kJoints + "</node>";
    // With two instances of "lib" every joint exists twice, so its id or sid alone no longer
    // decides. The decoy comes first and has the sid "a" too, so a search by sid through the whole
    // scene would link to it.
    const std::string rigs = "<node id='decoy' sid='a' name='Decoy'/>"
                             "<node id='rig1' name='Rig1'><instance_node url='#lib'/></node>"
                             "<node id='rig2' name='Rig2'><translate>5 0 0</translate>"
                             "<instance_node url='#lib'/></node>";
    // The second case places the skin before the joints, so links cannot depend on the order of
    // the nodes. In the last three cases the skeleton picks the copy: "#rig1" and "#rig2" name a
    // scene node, whereas "#lib" names the library node itself and resolves to its first copy.
    const Case cases[] = {
        {"the joints' root instanced", kJoints,
         "<node id='rig' name='Rig'><instance_node url='#ja'/></node>" + skinned},
        {"instanced after the skin", kJoints, skinned + "<node id='rig' name='Rig'><instance_node url='#ja'/></node>"},
        {"a library node holding the joints", "<node id='lib' name='Lib'>" + kJoints + "</node>",
         "<node id='rig' name='Rig'><instance_node url='#lib'/></node>" + skinned},
        {"the skin in the library too", "<node id='lib' name='Lib'>" + kJoints + skinned + "</node>",
         "<node id='rig' name='Rig'><instance_node url='#lib'/></node>"},
        {"a joint nested in a library node", "<node id='lib' name='Lib'>" + kJoints + "</node>",
         "<node id='rig' name='Rig'><instance_node url='#ja'/></node>" + skinned},
        {"instanced through a second library node",
         kJoints + "<node id='lib' name='Lib'><instance_node url='#ja'/></node>",
         "<node id='rig' name='Rig'><instance_node url='#lib'/></node>" + skinned},
        {"the first of two rigs as skeleton", library, rigs + skinnedUnder("#rig1"), "Rig1"},
        {"the second of two rigs as skeleton", library, rigs + skinnedUnder("#rig2"), "Rig2"},
        {"the library node as skeleton: its first copy", library, rigs + skinnedUnder("#lib"), "Rig1"},
    };
    for (const Case& c : cases) {
        for (const bool ids : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (ids ? ", by id" : ", by sid"));
            mScene->Clear();
            NewLog();
            // Built without SkinnedScene, which would also put the joints straight into the scene
            // and let the links succeed without any instancing.
            const std::string text =
                Document(kGeometries + "<library_nodes>" + c.library + "</library_nodes><library_controllers>" +
                             Skin(Weights("3", "1 1 1", "0 0 1 1 0 2"), ids) + "</library_controllers>",
                         c.nodes);
            ASSERT_TRUE(ImportText(text)) << mStatus.GetErrorString();
            // A joint that was not found is reported in the details, so no message may mention
            // one.
            for (const std::string& detail : Details())
                EXPECT_EQ(detail.find("joint"), std::string::npos) << detail;
            VykSkin* skin = Member<VykSkin>(mScene);
            ASSERT_NE(skin, nullptr);
            ASSERT_EQ(skin->GetClusterCount(), 2);
            for (int i = 0; i < 2; ++i) {
                // Cluster 0 belongs to the first joint in the array and cluster 1 to the second,
                // so the order of the links is checked as well.
                VykNode* link = skin->GetCluster(i)->GetLink();
                ASSERT_NE(link, nullptr) << i;
                EXPECT_STREQ(link->GetName(), i == 0 ? "A" : "B") << i;
                VykNode* top = link;
                // Climbs to the node directly below the root. Both copies of a joint have the same
                // name, so only this top node shows which rig the link belongs to.
                while (top->GetParent() && top->GetParent() != mScene->GetRootNode())
                    top = top->GetParent();
                if (c.rig) {
                    EXPECT_STREQ(top->GetName(), c.rig) << i;
                }
            }
        }
    }
}

} // namespace vyk_collada_controller_test
