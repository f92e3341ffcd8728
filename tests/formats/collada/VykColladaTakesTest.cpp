// Takes: every animation stack written as an animation clip and read back as
// a stack with its name, span and curves, the current one current again,
// over several rounds; a document without clips; a second document read
// into a scene that already plays a take; damaged clips.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <cmath>
#include <map>

namespace vyk_collada_takes_test {

using namespace vyk_collada_test;

VykTime Seconds(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// One animated channel of a stack: a linear curve through (time, value) pairs.
struct Channel
{
    const char* node;
    VykNodeProperty property;
    const char* axis;
    // Build uses the position in this list as the key index, so the pairs are listed by rising
    // time.
    std::vector<std::pair<double, float>> keys;
};

// Holds both what to build and what to expect. Build uses the name, the span and the channels;
// readStart and readStop matter just to the test over three rounds, and the others fill them with
// 0.
struct Take
{
    const char* name;
    // The stack's local span; a stop not after the start sets none.
    double start;
    double stop;
    std::vector<Channel> channels;
    // The span the stack has once read back.
    double readStart;
    double readStop;
};

// An <animation> of a float output on target, keys at times with values.
std::string AnimationText(const std::string& id, const std::string& target, const std::string& times,
                          const std::string& values)
{
    // The key count is the number of spaces plus one, so times needs single spaces between numbers
    // and none at the ends: "0.5 1 2" gives 3. The same count is written for the values, which
    // must therefore be as many as the times.
    const int count = static_cast<int>(std::count(times.begin(), times.end(), ' ')) + 1;
    const std::string n = std::to_string(count);
    // The ids inside are made from id by adding suffixes, so each call within one document needs
    // an id of its own. The single param of the value accessor has no name, and its values are
    // still expected to be read.
    return "<animation id='" + id + "'><source id='" + id + "-t'><float_array id='" + id + "-ta' count='" + n + "'>" +
           times + "</float_array><technique_common><accessor source='#" + id + "-ta' count='" + n +
           "'><param name='TIME' type='float'/></accessor></technique_common></source><source id='" + id +
           "-v'><float_array id='" + id + "-va' count='" + n + "'>" + values +
           "</float_array><technique_common><accessor source='#" + id + "-va' count='" + n +
           "'><param type='float'/></accessor></technique_common></source><sampler id='" + id +
           "-s'><input semantic='INPUT' source='#" + id + "-t'/><input semantic='OUTPUT' source='#" + id +
           "-v'/></sampler><channel source='#" + id + "-s' target='" + target + "'/></animation>";
}

// The static helpers take the scene as an argument because the tests also look into scenes that
// were read back, while Build always fills mScene.
class ColladaTakes : public ColladaWriterTest
{
protected:
    static std::vector<VykAnimStack*> Stacks(VykScene* scene)
    {
        std::vector<VykAnimStack*> stacks;
        // Member gives null for the first index past the end, which ends the loop. The stacks come
        // in the order the scene lists them, and the tests compare names in that order.
        for (int i = 0; VykAnimStack* stack = Member<VykAnimStack>(scene, i); ++i)
            stacks.push_back(stack);
        return stacks;
    }
    static std::vector<std::string> StackNames(VykScene* scene)
    {
        std::vector<std::string> names;
        for (VykAnimStack* stack : Stacks(scene))
            names.push_back(stack->GetName());
        return names;
    }

    // Adds the takes to mScene in list order, each with one layer. Nodes are shared by name
    // between takes, so "A" can turn in one stack and move in another. Which stack is current is
    // not set here; a test that depends on it sets ActiveAnimStackName itself.
    void Build(const std::vector<Take>& takes)
    {
        for (const Take& take : takes) {
            VykAnimStack* stack = VykAnimStack::Create(mScene, take.name);
            VykAnimLayer* layer = VykAnimLayer::Create(mScene, "Base");
            stack->AddMember(layer);
            if (take.start < take.stop)
                stack->SetLocalTimeSpan(VykTimeSpan(Seconds(take.start), Seconds(take.stop)));
            for (const Channel& channel : take.channels) {
                VykNode* node = Node(channel.node);
                if (!node)
                    node = AddNode(channel.node);
                VykProperty property = node->GetNodeProperties()[channel.property];
                // The layer is new and holds no curves yet, so the last argument asks for the
                // curve to be made.
                VykAnimCurve* curve = property.GetCurve(layer, property.GetName(), channel.axis, true);
                for (size_t k = 0; k < channel.keys.size(); ++k)
                    curve->SetKeyFields(static_cast<int>(k), Seconds(channel.keys[k].first), channel.keys[k].second,
                                        eVykKeyLinear);
            }
        }
    }

    // The global transform of every node at the times, for each stack by
    // name, the scene evaluating that stack; the current stack is kept.
    using Samples = std::map<std::string, std::map<std::string, std::vector<VykAffineMatrix>>>;
    // Visits the direct children of the root, not deeper nodes. Matrices are filed by stack name
    // and node name in the order of times, so two stacks or two siblings with the same name would
    // run together in one list.
    static Samples Sample(VykScene* scene, const std::vector<double>& times)
    {
        Samples samples;
        VykAnimStack* current = scene->GetActiveAnimStack();
        for (VykAnimStack* stack : Stacks(scene)) {
            scene->SetActiveAnimStack(stack);
            for (int i = 0; i < scene->GetRootNode()->GetChildCount(); ++i) {
                VykNode* node = scene->GetRootNode()->GetChild(i);
                for (double t : times)
                    samples[stack->GetName()][node->GetName()].push_back(node->EvaluateGlobalTransform(Seconds(t)));
            }
        }
        // Without this the last stack would stay current. In the case with three stacks that is
        // "Grow", and the export that follows would then not be made with "Walk" as the current
        // take.
        scene->SetActiveAnimStack(current);
        return samples;
    }
    // Walks through the expected samples, so a stack or node found just in actual is not reported
    // here; the test compares the stack names separately. The presence checks come before at(),
    // which throws on a missing key.
    static void ExpectSameSamples(const Samples& expected, const Samples& actual)
    {
        for (const auto& [stack, nodes] : expected) {
            ASSERT_TRUE(actual.count(stack)) << stack;
            for (const auto& [node, matrices] : nodes) {
                ASSERT_TRUE(actual.at(stack).count(node)) << stack << " " << node;
                const std::vector<VykAffineMatrix>& back = actual.at(stack).at(node);
                ASSERT_EQ(back.size(), matrices.size());
                for (size_t i = 0; i < matrices.size(); ++i) {
                    // k runs over the matrix row by row: k = 13 is row 3, column 1, the
                    // translation along Y.
                    for (int k = 0; k < 16; ++k)
                        EXPECT_NEAR(back[i][k / 4][k % 4], matrices[i][k / 4][k % 4], 1e-4)
                            << stack << " " << node << " sample " << i;
                }
            }
        }
    }
    static bool HasDetailStarting(const std::vector<std::string>& details, const std::string& start)
    {
        for (const std::string& detail : details) {
            // A detail shorter than start compares as unequal, so no length check is needed.
            if (detail.compare(0, start.size(), start) == 0)
                return true;
        }
        return false;
    }
};

TEST_F(ColladaTakes, EveryStackComesBackWithItsNameSpanCurvesAndTheCurrentOneOverThreeRounds)
{
    const VykNodeProperty T = VykNodeProperty::LclTranslation;
    const VykNodeProperty R = VykNodeProperty::LclRotation;
    const VykNodeProperty S = VykNodeProperty::LclScaling;
    struct Case
    {
        const char* label;
        bool singleMatrix;
        std::vector<Take> takes;
        // Has to be the name of one of the takes, since it is both set on the scene and expected
        // back after each round.
        const char* current;
    };
    // In the first case "Walk" spans 0 to 3 although its last key is at 2, so a reader that took
    // the span from the keys would be caught. In the second case the span of "Walk" starts at 0.5,
    // after the first key of "A" at 0. "Grow" has equal start and stop, so Build sets no span and
    // the keys at 0.25 and 1.25 have to supply it.
    const Case cases[] = {
        {"two stacks, channel curves",
         false,
         {{"Spin", 0.0, 2.0, {{"A", R, "Z", {{0.0, 0.0f}, {2.0, 270.0f}}}}, 0.0, 2.0},
          {"Walk", 0.0, 3.0,
           {{"B", T, "X", {{0.5, 0.0f}, {1.5, 5.0f}}}, {"A", T, "Y", {{0.0, 1.0f}, {1.0, -2.0f}, {2.0, 4.0f}}}},
           0.0, 3.0}},
         "Walk"},
        {"three stacks, baked matrices",
         true,
         {{"Spin", 0.0, 2.0, {{"A", R, "Z", {{0.0, 0.0f}, {2.0, 270.0f}}}}, 0.0, 2.0},
          {"Walk", 0.5, 1.5, {{"B", T, "X", {{0.5, 0.0f}, {1.5, 5.0f}}}, {"A", T, "Y", {{0.0, 1.0f}, {1.0, -2.0f}}}},
           0.5, 1.5},
          // No span of its own: it comes back spanning its keys.
          {"Grow", 0.0, 0.0, {{"A", S, "X", {{0.25, 1.0f}, {1.25, 3.0f}}}, {"C", S, "Y", {{0.25, 2.0f}, {1.25, 0.5f}}}},
           0.25, 1.25}},
         "Walk"},
    };
    // Times on the frames of the export period, where baked matrices are exact.
    const std::vector<double> times = {0.0, 1.0 / 3.0, 0.5, 1.0, 1.25, 1.5, 2.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The test framework runs these once per test, but each case needs an empty scene.
        // TearDown destroys the manager, so no pointer from the case before may be used after it,
        // and SetUp leaves a new manager for the final TearDown.
        TearDown();
        SetUp();
        Build(c.takes);
        mScene->ActiveAnimStackName.Set(c.current);
        SetOption("SingleMatrix", c.singleMatrix);
        // Sampled once, before anything is written. Every round is compared with these first
        // samples, so small losses that add up from round to round count against the same
        // tolerance.
        const Samples expected = Sample(mScene, times);
        VykScene* scene = mScene;
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::string path = Export("takes" + std::to_string(round) + ".dae", true, scene);
            if (round == 1)
                ExpectPeersAccept(path);
            // The next round writes the scene that was just read, not the one that was built, so
            // whatever a round loses is missing from the next file too.
            scene = ReadBack(path, "back" + std::to_string(round));
            ASSERT_NE(scene, nullptr);
            std::vector<std::string> names;
            for (const Take& take : c.takes)
                names.push_back(take.name);
            EXPECT_EQ(StackNames(scene), names);
            ASSERT_NE(scene->GetActiveAnimStack(), nullptr);
            EXPECT_STREQ(scene->GetActiveAnimStack()->GetName(), c.current);
            for (const Take& take : c.takes) {
                VykAnimStack* stack = scene->FindAnimStack(take.name);
                ASSERT_NE(stack, nullptr) << take.name;
                EXPECT_EQ(stack->GetLocalTimeSpan(), VykTimeSpan(Seconds(take.readStart), Seconds(take.readStop)))
                    << take.name;
            }
            // Comparing matrices and not keys lets one check serve both cases, since baked
            // matrices need not come back with the keys that were built.
            ExpectSameSamples(expected, Sample(scene, times));
        }
    }
}

TEST_F(ColladaTakes, AStackThatAnimatesNothingIsLeftOutWithAWarning)
{
    // "Rest" has a span of 5 seconds but no channels, and it is made the current stack below, so
    // the test also covers a current stack that is left out.
    Build({{"Rest", 0.0, 5.0, {}, 0.0, 0.0},
           {"Spin", 0.0, 2.0, {{"A", VykNodeProperty::LclRotation, "Z", {{0.0, 0.0f}, {2.0, 90.0f}}}}, 0.0, 0.0}});
    mScene->ActiveAnimStackName.Set("Rest");
    // Baked matrices would hold A still in "Rest": channel curves leave it nothing to write.
    SetOption("SingleMatrix", false);
    // The file's text is searched instead of reading it back, because what matters is that the
    // clip was not written at all.
    const std::string text = ReadText(Export("rest.dae"));
    EXPECT_EQ(text.find("name=\"Rest\""), std::string::npos) << text;
    EXPECT_NE(text.find("<animation_clip id=\"Spin\" name=\"Spin\" start=\"0\" end=\"2\">"), std::string::npos);
    EXPECT_TRUE(
        HasDetail("The animation stack 'Rest' animates nothing the document holds: it is not written."));
}

TEST_F(ColladaTakes, ADocumentWithoutClipsGivesOneCurrentTakeSpanningItsKeys)
{
    // The X keys run from 0.5 to 2 and the Y keys from 0.25 to 1.5. The expected span, 0.25 to 2,
    // takes its start from one curve and its end from the other, so neither alone would give it.
    ASSERT_TRUE(ImportText(Document(
        "<library_animations>" + AnimationText("ax", "Box/translate.X", "0.5 1 2", "0 4 1") +
            AnimationText("ay", "Box/translate.Y", "0.25 1.5", "1 2") + "</library_animations>",
        "<node id='Box' name='Box'><translate sid='translate'>0 0 0</translate></node>")));
    EXPECT_EQ(StackNames(mScene), std::vector<std::string>{"Take 001"});
    VykAnimStack* stack = mScene->GetActiveAnimStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetLocalTimeSpan(), VykTimeSpan(Seconds(0.25), Seconds(2.0)));
    // Row 3 of the matrix holds the translation, and at 1 second the X curve is on its key of
    // value 4.
    EXPECT_NEAR(Node("Box")->EvaluateGlobalTransform(Seconds(1.0))[3][0], 4.0, 1e-6);
}

TEST_F(ColladaTakes, ASecondDocumentReadIntoAnAnimatedScenePlaysInItsCurrentTake)
{
    // A rotation of 90 degrees a second; the second copy of a node turns
    // like the first, in the take the scene plays.
    const std::string clipless = mFolder.WriteFile(
        "clipless.dae",
        Document("<library_animations>" + AnimationText("ar", "Box/rotateZ.ANGLE", "0 2", "0 180") +
                     "</library_animations>",
                 "<node id='Box' name='Box'><rotate sid='rotateZ'>0 0 1 0</rotate></node>"));
    // "Spin" turns the box at the same rate as the document without clips, 180 degrees in 2
    // seconds, so both cases can share the rotation check below.
    Build({{"Spin", 0.0, 2.0, {{"Box", VykNodeProperty::LclRotation, "Z", {{0.0, 0.0f}, {2.0, 180.0f}}}}, 0.0, 0.0},
           {"Walk", 0.0, 1.0, {{"Box", VykNodeProperty::LclTranslation, "X", {{0.0, 0.0f}, {1.0, 3.0f}}}}, 0.0, 0.0}});
    const std::string clipped = Export("clipped.dae");
    struct Case
    {
        const char* label;
        // Refers to one of the two path strings above, which outlive the table.
        const std::string& path;
        // The scene's stacks after the second read, and where its takes went.
        std::vector<std::string> stacks;
        std::vector<std::string> messages;
    };
    const std::string added = "The animation of take ";
    const Case cases[] = {
        {"without clips",
         clipless,
         {"Take 001"},
         {added + "\"Take 001\" is added to the stack \"Take 001\" the scene held, its current stack."}},
        {"with clips",
         clipped,
         {"Spin", "Walk"},
         {added + "\"Spin\" is added to the stack \"Spin\" the scene held, its current stack.",
          added + "\"Walk\" is added to the stack \"Walk\" the scene held."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VykScene* scene = VykScene::Create(mManager, "twice");
        // The first read creates the stacks and the second finds them by name, so the list of
        // stacks is expected not to grow. The log is renewed before each read, which leaves just
        // the messages of the second read for the checks after the loop.
        for (int read = 0; read < 2; ++read) {
            NewLog();
            VykColladaReader reader(mManager, 0);
            ASSERT_TRUE(reader.FileOpen(c.path.c_str()) && reader.Read(scene));
        }
        EXPECT_EQ(StackNames(scene), c.stacks);
        for (const std::string& message : c.messages)
            EXPECT_TRUE(HasDetail(message)) << message;
        // Both copies turn in the current take, and so they do once written
        // and read again.
        ASSERT_EQ(scene->GetRootNode()->GetChildCount(), 2);
        const std::string path = Export(std::string("twice-") + c.label + ".dae", true, scene);
        for (VykScene* played : {scene, ReadBack(path, "again")}) {
            ASSERT_NE(played, nullptr);
            for (int i = 0; i < 2; ++i) {
                VykNode* copy = played->GetRootNode()->GetChild(i);
                // Row 0 of the matrix is where the X axis goes, and its second element is the sine
                // of the turn about Z. At 1 second the turn is 90 degrees, so it is 1, while a
                // copy that stood still would give 0.
                EXPECT_NEAR(copy->EvaluateGlobalTransform(Seconds(1.0))[0][1], 1.0, 1e-5) << i;
            }
        }
    }

    // Into a scene whose current stack has another name, the document's
    // current take joins it; its other take gets a stack of its own.
    VykScene* scene = VykScene::Create(mManager, "other");
    VykAnimStack* main = VykAnimStack::Create(scene, "Main");
    // "Main" gets a layer but neither curves nor a span, so the span and the motion checked below
    // can come just from the document.
    main->AddMember(VykAnimLayer::Create(scene, "Base"));
    NewLog();
    VykColladaReader reader(mManager, 0);
    ASSERT_TRUE(reader.FileOpen(clipped.c_str()) && reader.Read(scene));
    // "Spin" is missing from the list because it went into "Main", which keeps its name and takes
    // on the span of "Spin", 0 to 2.
    EXPECT_EQ(StackNames(scene), (std::vector<std::string>{"Main", "Walk"}));
    EXPECT_EQ(scene->GetActiveAnimStack(), main);
    EXPECT_EQ(main->GetLocalTimeSpan(), VykTimeSpan(Seconds(0.0), Seconds(2.0)));
    EXPECT_TRUE(HasDetail("The animation of take \"Spin\" is added to the stack \"Main\" the scene held, "
                          "its current stack."));
    EXPECT_TRUE(HasDetail("The animation of take \"Walk\" is in the new stack \"Walk\", which is not the "
                          "scene's current stack."));
    EXPECT_NEAR(scene->GetRootNode()->GetChild(0)->EvaluateGlobalTransform(Seconds(1.0))[0][1], 1.0, 1e-5);
}

TEST_F(ColladaTakes, DamagedClipsAreReadAsFarAsTheyMakeSenseAndSaySo)
{
    // The clips are damaged in different ways: "ghost" and "empty" reach no animation, "back" ends
    // before it starts, and "odd" has a start that is no number. "d1" and "d2" share a name and
    // also the animation "ay"; the missing reference in "d2" does not cost it its take. "odd"
    // names a parent animation, whose child "az" holds the curve.
    const std::string clips =
        "<library_animation_clips>"
        "<animation_clip id='ghost'><instance_animation url='#missing'/></animation_clip>"
        "<animation_clip id='empty' start='0' end='1'/>"
        "<animation_clip id='back' start='2' end='1'><instance_animation url='#ax'/></animation_clip>"
        "<animation_clip id='d1' name='Dup' start='0' end='4'><instance_animation url='#ay'/></animation_clip>"
        "<animation_clip id='d2' name='Dup' start='1' end='2'><instance_animation url='#ay'/>"
        "<instance_animation url='#missing'/></animation_clip>"
        "<animation_clip id='odd' start='x' end='3'><instance_animation url='#group'/></animation_clip>"
        "</library_animation_clips>";
    // No clip refers to "aw", so it is the one left for the default take.
    const std::string animations =
        "<library_animations>" + AnimationText("ax", "Box/translate.X", "0 1", "0 4") +
        AnimationText("ay", "Box/translate.Y", "0 1", "0 2") + "<animation id='group'>" +
        AnimationText("az", "Box/translate.Z", "0.5 3", "1 2") + "</animation>" +
        AnimationText("aw", "Box/scale.X", "1 5", "1 2") + "</library_animations>";
    ASSERT_TRUE(ImportText(Document(clips + animations,
                                    "<node id='Box' name='Box'><translate sid='translate'>0 0 0</translate>"
                                    "<scale sid='scale'>1 1 1</scale></node>")))
        << mStatus.GetErrorString();
    struct Expected
    {
        const char* stack;
        double start;
        double stop;
        // Null stands for the curve on scaling X, the property that "aw" animates; otherwise this
        // is the translation axis.
        const char* channel;
    };
    // The animation no clip instances is in the default take, after the clips.
    const Expected expected[] = {
        {"back", 0.0, 1.0, "X"}, {"Dup", 0.0, 4.0, "Y"}, {"Dup_2", 1.0, 2.0, "Y"},
        {"odd", 0.5, 3.0, "Z"},  {"Take 001", 1.0, 5.0, nullptr},
    };
    std::vector<std::string> names;
    for (const Expected& e : expected)
        names.push_back(e.stack);
    EXPECT_EQ(StackNames(mScene), names);
    ASSERT_NE(mScene->GetActiveAnimStack(), nullptr);
    // The first two clips give no take, so "back" is the first stack made, and it is expected to
    // be current.
    EXPECT_STREQ(mScene->GetActiveAnimStack()->GetName(), "back");
    VykNode* box = Node("Box");
    ASSERT_NE(box, nullptr);
    for (const Expected& e : expected) {
        VykAnimStack* stack = mScene->FindAnimStack(e.stack);
        ASSERT_NE(stack, nullptr) << e.stack;
        EXPECT_EQ(stack->GetLocalTimeSpan(), VykTimeSpan(Seconds(e.start), Seconds(e.stop))) << e.stack;
        const VykProperty property =
            box->GetNodeProperties()[e.channel ? VykNodeProperty::LclTranslation : VykNodeProperty::LclScaling];
        // Nothing asks for a curve to be made here, unlike in Build, so a channel that was not
        // read shows as null.
        VykAnimCurve* curve = property.GetCurve(stack->GetLayer(0), property.GetName(), e.channel ? e.channel : "X");
        ASSERT_NE(curve, nullptr) << e.stack;
        // Keys are not cut to the span: "Dup_2" runs from 1 to 2 and still has the key at 0.
        EXPECT_EQ(curve->GetKeyCount(), 2) << e.stack;
    }
    const std::vector<std::string> details = Details();
    // These are beginnings of messages, matched by prefix, so text after them is left open.
    // "ghost" has two entries, one for the reference that leads nowhere and one for the take that
    // is therefore not made.
    for (const char* warning :
         {"The animation clip \"ghost\" instances \"#missing\", which names no animation of the document",
          "The animation clip \"ghost\" instances no animation of the document: no take is made for it.",
          "The animation clip \"empty\" instances no animation of the document: no take is made for it.",
          "The animation clip \"back\" has no usable start and end: its take spans its keys.",
          "The animation clip \"odd\" has no usable start and end: its take spans its keys.",
          "Several animation clips are named \"Dup\": the take of clip \"d2\" is named \"Dup_2\".",
          "Animations that no animation clip instances are in the stack \"Take 001\""})
        EXPECT_TRUE(HasDetailStarting(details, warning)) << warning;
}

} // namespace vyk_collada_takes_test
