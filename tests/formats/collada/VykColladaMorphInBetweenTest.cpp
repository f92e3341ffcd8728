// Blend shapes through the writer and the reader: channels with in-between
// targets and several blend shapes on one mesh keep their deformed points
// over three rounds, both as this reader rebuilds them and as a reader that
// sees the plain targets and weights alone; an animated in-between channel
// says what its document leaves out.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"

#include <regex>

namespace vyk_collada_morph_in_between_test {

using namespace vyk_collada_test;

// A channel of the blend shape named blend: per target its full weight and
// how far it lifts the points.
struct ChannelSpec
{
    // Also the key by which AddFace groups: channels with the same blend name share one blend
    // shape.
    const char* blend;
    const char* name;
    double percent;
    // Pairs of full weight and lift. The weights are on the same scale as percent, so {50, 2} is a
    // target fully reached at 50.
    std::vector<std::pair<double, double>> targets;
    // Targets that hold points 1 and 3 alone, by their indices.
    bool partial = false;
};

// The mesh's points once every channel has acted at its percent.
std::vector<VykVector4> Deformed(const VykMesh& mesh)
{
    // Starts from a copy of the undeformed points and lets the evaluator add each channel's
    // offsets to it. The mesh itself is not changed, so the result can be taken before an export.
    const int count = mesh.GetControlPointsCount();
    std::vector<VykVector4> points(mesh.GetControlPoints(), mesh.GetControlPoints() + count);
    VykDeformedGeometryEvaluator::AddShapeOffsets(mesh, mesh.GetControlPoints(), points.data(), count,
                                                  [](VykBlendShapeChannel& channel, double& percent) {
                                                      // The percent comes from the channel's static value;
                                                      // no curve or time takes part.
                                                      percent = channel.DeformPercent.GetDouble();
                                                      return true;
                                                  });
    return points;
}

// Each channel's blend shape, name and full weights: "blend/channel:w w;".
std::string Layout(const VykMesh& mesh)
{
    // Puts the structure into one string, so a lost channel, a changed order or a merged blend
    // shape shows as a difference in text. A channel Lift of the blend shape Face with two targets
    // gives "Face/Lift: 50 100;". Fractions of a weight are cut off, which is harmless for the
    // whole numbers used here.
    std::string text;
    for (int b = 0; b < mesh.GetDeformerCount(2); ++b) {
        const auto* blend = static_cast<const VykBlendShape*>(mesh.GetDeformer(b, 2));
        for (int c = 0; c < blend->GetBlendShapeChannelCount(); ++c) {
            const VykBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            text += std::string(blend->GetName()) + "/" + channel->GetName() + ":";
            for (int t = 0; t < channel->GetFullWeightCount(); ++t)
                text += " " + std::to_string(static_cast<int>(channel->GetTargetShapeFullWeights()[t]));
            text += ";";
        }
    }
    return text;
}

// Builds a mesh from channel descriptions and compares deformed points, so that the tests below
// can state their cases as plain data.
class ColladaMorphInBetween : public ColladaWriterTest
{
protected:
    // A quad "Face" with the channels; target t of a channel lifts point i
    // by its lift and moves it by i * 0.25 along X.
    VykMesh* AddFace(const std::vector<ChannelSpec>& channels)
    {
        VykMesh* mesh = AddQuad(AddNode("Face"));
        // The blend shapes made so far, by name. A new one is attached to the mesh as soon as its
        // first channel comes up, so the deformers follow the order of the specs.
        std::vector<std::pair<std::string, VykBlendShape*>> blends;
        for (const ChannelSpec& spec : channels) {
            VykBlendShape* blend = nullptr;
            for (const auto& [name, known] : blends)
                blend = name == spec.blend ? known : blend;
            if (!blend) {
                blend = VykBlendShape::Create(mScene, spec.blend);
                mesh->AddDeformer(blend);
                blends.emplace_back(spec.blend, blend);
            }
            VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mScene, spec.name);
            channel->DeformPercent.Set(spec.percent);
            for (const auto& [fullWeight, lift] : spec.targets) {
                // The weight is part of the name, as in "Lift50" and "Lift100", which keeps the
                // targets of one channel apart.
                VykShape* shape =
                    VykShape::Create(mScene, (std::string(spec.name) + std::to_string(int(fullWeight))).c_str());
                // A partial shape has two slots for points 1 and 3, a full one has four; k below
                // counts the slots and i is the mesh's point.
                const std::vector<int> points = spec.partial ? std::vector<int>{1, 3} : std::vector<int>{0, 1, 2, 3};
                shape->InitControlPoints(static_cast<int>(points.size()));
                for (size_t k = 0; k < points.size(); ++k) {
                    const int i = points[k];
                    // A shape stores positions, not offsets, so the mesh's own point is added in.
                    // With a lift of 2, point 3 is stored 0.75 further along X and 2 higher.
                    shape->SetControlPointAt(mesh->GetControlPointAt(i) + VykVector4(0.25 * i, lift, 0.0, 0.0),
                                             static_cast<int>(k));
                    // The indices are added in the order of the slots, so that index k belongs to
                    // slot k.
                    if (spec.partial)
                        shape->AddControlPointIndex(i);
                }
                channel->AddTargetShape(shape, fullWeight);
            }
            blend->AddBlendShapeChannel(channel);
        }
        return mesh;
    }

    // A failed ASSERT leaves this function alone and not the test, so callers that go on to use
    // the mesh have to check it for null themselves.
    static void ExpectSamePoints(const std::vector<VykVector4>& expected, const VykMesh* mesh, const std::string& what)
    {
        ASSERT_NE(mesh, nullptr) << what;
        const std::vector<VykVector4> points = Deformed(*mesh);
        ASSERT_EQ(points.size(), expected.size()) << what;
        for (size_t i = 0; i < points.size(); ++i) {
            for (int e = 0; e < 3; ++e)
                EXPECT_NEAR(points[i][e], expected[i][e], 1e-9) << what << ": point " << i << "[" << e << "]";
        }
    }
    VykMesh* FaceOf(VykScene* scene)
    {
        // Gives null when the scene is null or has no such node, and leaves it to the caller to
        // report that.
        VykNode* face = scene ? scene->GetRootNode()->FindChild("Face", true) : nullptr;
        return face ? face->GetMesh() : nullptr;
    }
};

// Writes and reads each mesh three times in a row and compares with the first mesh each time. The
// first document is also read with the writer's own <extra> taken out.
TEST_F(ColladaMorphInBetween, KeepsTheChannelsShapeOverThreeRounds)
{
    // In-betweens at 50 and 100 that lift by 2 and 10: at 100 % a point
    // stands 10 higher, not 2.
    const std::vector<std::pair<double, double>> inBetweens = {{50.0, 2.0}, {100.0, 10.0}};
    struct Case
    {
        const char* what;
        std::vector<ChannelSpec> channels;
    };
    // The percents lie below, on, between and at the full weights of the two targets. Further
    // cases have a full weight other than 100, with 40 being half of 80, shapes that hold points 1
    // and 3 alone, and two blend shapes whose channels act together.
    const Case cases[] = {
        {"in-betweens at 0 %", {{"Face", "Lift", 0.0, inBetweens}}},
        {"in-betweens at 25 %", {{"Face", "Lift", 25.0, inBetweens}}},
        {"in-betweens at 50 %", {{"Face", "Lift", 50.0, inBetweens}}},
        {"in-betweens at 75 %", {{"Face", "Lift", 75.0, inBetweens}}},
        {"in-betweens at 100 %", {{"Face", "Lift", 100.0, inBetweens}}},
        {"one target of full weight 80 at 40 %", {{"Face", "Lift", 40.0, {{80.0, 4.0}}}}},
        {"in-betweens holding some points", {{"Face", "Lift", 75.0, inBetweens, true}}},
        {"two blend shapes on one mesh",
         {{"Brows", "Raise", 40.0, {{100.0, 1.0}}}, {"Mouth", "Open", 65.0, {{30.0, -3.0}, {100.0, 5.0}}}}},
    };
    std::vector<std::string> written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        NewLog();
        // The index of the case, taken from its place in the array, keeps the file names apart:
        // "face0-1.dae" is the first round of the first case.
        const std::string name = "face" + std::to_string(&c - cases);
        VykMesh* mesh = AddFace(c.channels);
        // Taken from the mesh as built, before any export. Later rounds are compared with this and
        // not with the round before, so small errors cannot add up unnoticed.
        const std::vector<VykVector4> expected = Deformed(*mesh);
        const std::string layout = Layout(*mesh);
        // The first round writes the test's own scene; from then on each round writes what the
        // previous one read back.
        VykScene* scene = mScene;
        for (int round = 1; round <= 3; ++round) {
            const std::string path = Export(name + "-" + std::to_string(round) + ".dae", true, scene);
            if (round == 1) {
                written.push_back(path);
                // Another reader sees the targets and weights alone.
                const std::string plain = std::regex_replace(ReadText(path), std::regex("<extra>\\s*<technique "
                                                                                        "profile=\"VYK\">\\s*<blend_"
                                                                                        "shape[^]*?</extra>"),
                                                             "");
                // Without this check, a change in the written markup could make the pattern match
                // nothing, and the plain reading would pass with the help of the <extra> it is
                // meant to do without.
                ASSERT_EQ(plain.find("blend_shape"), std::string::npos);
                VykMesh* seen = FaceOf(ReadBack(mFolder.WriteFile("plain.dae", plain), "plain"));
                ExpectSamePoints(expected, seen, "plain targets");
                ASSERT_NE(seen, nullptr);
                // With the <extra> gone the targets arrive as a single blend shape, even for the
                // mesh that had two. The points must agree all the same, but the layout is not
                // compared here.
                EXPECT_EQ(seen->GetDeformerCount(2), 1);
            }
            scene = ReadBack(path, "back" + std::to_string(round));
            VykMesh* back = FaceOf(scene);
            ExpectSamePoints(expected, back, "round " + std::to_string(round));
            ASSERT_NE(back, nullptr);
            // Equal points alone would also pass if the targets had been merged or renamed; the
            // layout shows that blend shapes, channels and full weights came back too.
            EXPECT_EQ(Layout(*back), layout) << "round " << round;
        }
        // The log covers all rounds of the case, and a single warning from any of them fails it.
        for (const std::string& detail : Details(eVykIssueWarning))
            ADD_FAILURE() << detail;
    }
    ExpectPeersAccept(written);
}

// Both channels get the same curve, so the number of their targets is what decides whether it can
// be written.
TEST_F(ColladaMorphInBetween, SaysWhichAnimatedChannelsLoseTheirCurve)
{
    VykMesh* mesh = AddFace({{"Face", "Lift", 75.0, {{50.0, 2.0}, {100.0, 10.0}}},
                             {"Face", "Blink", 20.0, {{100.0, 1.0}}}});
    VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
    VykAnimLayer* layer = VykAnimLayer::Create(mScene, "Base");
    stack->AddMember(layer);
    for (int c = 0; c < 2; ++c) {
        // Both specs name the blend shape "Face", so there is one, at index 0, and c picks Lift
        // and then Blink.
        VykAnimCurve* curve = mesh->GetShapeChannel(0, c, layer, true);
        ASSERT_NE(curve, nullptr);
        curve->SetKeyFields(0, VykTime(0), 0.0f, eVykKeyLinear);
        VykTime second;
        second.SetSecondDouble(1.0);
        curve->SetKeyFields(1, second, 100.0f, eVykKeyLinear);
    }
    const std::string path = Export("animated.dae");
    const std::string text = ReadText(path);
    // The plain channel's curve drives its target's weight; the in-between
    // channel's shape stands as at its percent.
    EXPECT_NE(text.find("target=\"Face-lib-morph-weights(2)\""), std::string::npos);
    // The weights are numbered by target across the channels: Lift's targets are 0 and 1, Blink's
    // single target is 2. An animation on either of the first two would mean that Lift's curve was
    // written after all.
    EXPECT_EQ(text.find("weights(0)"), std::string::npos);
    EXPECT_EQ(text.find("weights(1)"), std::string::npos);
    // The 75 is the channel's static percent from the spec, not a value of the curve, which runs
    // from 0 to 100.
    EXPECT_TRUE(HasDetail("The animation of blend shape channel Lift of mesh Face is not exported: the "
                          "weights of its targets do not follow its percent alone. The document holds its shape at 75 "
                          "percent."));
    // The channel whose curve was written must not be mentioned in any message.
    for (const std::string& detail : Details())
        EXPECT_EQ(detail.find("Blink"), std::string::npos) << detail;
    ExpectPeersAccept(path);
}

} // namespace vyk_collada_morph_in_between_test
