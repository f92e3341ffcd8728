// Random scenes through the COLLADA writer and reader, three rounds: every
// point where the scene places it at several times of every stack, the
// attributes and materials on their nodes, the stacks by name and span; the
// second and third rounds give what the first gave.
#include "VykColladaWriterTestSupport.h"

#include "tests/support/VykRandomTestScene.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

namespace vyk_collada_random_round_trip_test {

using namespace vyk_collada_test;

// What a round trip must keep of one node: its attributes' types, the
// number of polygons of each of its materials (by name), and its points in
// the world, sorted, for each stack at each time.
struct NodeState
{
    std::vector<int> attributes;
    std::map<std::string, int> materials;
    std::vector<std::vector<VykVector4>> points;
};

struct SceneState
{
    std::vector<std::string> stacks; // name and span of each
    std::map<std::string, NodeState> nodes;
};

// The index in the node's materials of each polygon of the mesh; -1 without one.
int PolygonMaterial(const VykMesh& mesh, int polygon)
{
    const VykLayer* layer = mesh.GetLayer(0);
    const VykLayerElementMaterial* slots = layer ? layer->GetMaterials() : nullptr;
    if (!slots || slots->GetIndexArray().GetCount() == 0)
        return -1;
    const int at = slots->GetMappingMode() == eVykAllSame ? 0 : polygon;
    return at < slots->GetIndexArray().GetCount() ? slots->GetIndexArray().GetAt(at) : -1;
}

// The node's mesh points, moved by its blend shapes at their percents, and
// its lines' points, in the node's space (before the geometric transform).
std::vector<VykVector4> LocalPoints(VykNode* node)
{
    std::vector<VykVector4> points;
    for (int a = 0; a < node->GetNodeAttributeCount(); ++a) {
        auto* geometry = dynamic_cast<VykGeometry*>(node->GetNodeAttributeByIndex(a));
        if (!geometry)
            continue;
        const int count = geometry->GetControlPointsCount();
        std::vector<VykVector4> base(geometry->GetControlPoints(), geometry->GetControlPoints() + count);
        std::vector<VykVector4> moved = base;
        VykDeformedGeometryEvaluator::AddShapeOffsets(*geometry, base.data(), moved.data(), count,
                                                      [](VykBlendShapeChannel& channel, double& percent) {
                                                          percent = channel.DeformPercent.GetDouble();
                                                          return true;
                                                      });
        points.insert(points.end(), moved.begin(), moved.end());
    }
    return points;
}

std::vector<VykAnimStack*> Stacks(VykScene* scene)
{
    std::vector<VykAnimStack*> stacks;
    for (int s = 0; s < scene->GetMemberCount<VykAnimStack>(); ++s)
        stacks.push_back(scene->GetMember<VykAnimStack>(s));
    return stacks;
}

// The state of the scene at the times of each of its stacks, the first
// stackCount of them in their order.
SceneState StateOf(VykScene* scene, size_t stackCount)
{
    SceneState state;
    const std::vector<VykAnimStack*> stacks = Stacks(scene);
    for (VykAnimStack* stack : stacks) {
        const VykTimeSpan span = stack->GetLocalTimeSpan();
        std::ostringstream text;
        text << stack->GetName() << " " << span.GetStart().GetSecondDouble() << ".."
             << span.GetStop().GetSecondDouble();
        state.stacks.push_back(text.str());
    }
    std::vector<VykNode*> nodes;
    const std::function<void(VykNode*)> walk = [&](VykNode* node) {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            nodes.push_back(node->GetChild(i));
            walk(node->GetChild(i));
        }
    };
    walk(scene->GetRootNode());
    VykAnimStack* current = scene->GetCurrentAnimationStack();
    for (VykNode* node : nodes) {
        NodeState& held = state.nodes[node->GetName()];
        // A null attribute is none: the reader gives one to an empty node.
        for (int a = 0; a < node->GetNodeAttributeCount(); ++a) {
            const int type = node->GetNodeAttributeByIndex(a)->GetAttributeType();
            if (type != static_cast<int>(VykAttributeType::Null))
                held.attributes.push_back(type);
        }
        std::sort(held.attributes.begin(), held.attributes.end());
        for (int m = 0; m < node->GetMaterialCount(); ++m)
            held.materials[node->GetMaterial(m)->GetName()] += 0;
        if (VykMesh* mesh = node->GetMesh()) {
            for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
                const int m = PolygonMaterial(*mesh, p);
                if (m >= 0 && m < node->GetMaterialCount())
                    ++held.materials[node->GetMaterial(m)->GetName()];
            }
        }
    }
    for (size_t s = 0; s < std::min(stackCount, stacks.size()); ++s) {
        scene->SetCurrentAnimationStack(stacks[s]);
        for (double fraction : {0.0, 0.3, 0.7, 1.0}) {
            VykTime time;
            time.SetSecondDouble(fraction * VykRandomTestScene::StackSeconds(static_cast<int>(s)));
            for (VykNode* node : nodes) {
                const VykAffineMatrix geometric(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                                node->GetGeometricScaling(0));
                const VykAffineMatrix world = node->EvaluateGlobalTransform(time, 0, false, true) * geometric;
                std::vector<VykVector4> points;
                for (const VykVector4& p : LocalPoints(node))
                    points.push_back(world.MultT(VykVector4(p[0], p[1], p[2], 1.0)));
                std::sort(points.begin(), points.end(), [](const VykVector4& a, const VykVector4& b) {
                    return std::lexicographical_compare(&a[0], &a[0] + 3, &b[0], &b[0] + 3);
                });
                state.nodes[node->GetName()].points.push_back(std::move(points));
            }
        }
    }
    scene->SetCurrentAnimationStack(current);
    return state;
}

// Failures where got departs from expected beyond tolerance (a length).
void ExpectSame(const SceneState& expected, const SceneState& got, double tolerance, const std::string& what)
{
    EXPECT_EQ(got.stacks, expected.stacks) << what;
    std::vector<std::string> expectedNames, gotNames;
    for (const auto& [name, node] : expected.nodes)
        expectedNames.push_back(name);
    for (const auto& [name, node] : got.nodes)
        gotNames.push_back(name);
    EXPECT_EQ(gotNames, expectedNames) << what;
    int reported = 0;
    for (const auto& [name, node] : expected.nodes) {
        const auto found = got.nodes.find(name);
        if (found == got.nodes.end())
            continue;
        const NodeState& back = found->second;
        EXPECT_EQ(back.attributes, node.attributes) << what << ": attributes of " << name;
        EXPECT_EQ(back.materials, node.materials) << what << ": materials of " << name;
        if (back.points.size() != node.points.size()) {
            ADD_FAILURE() << what << ": the times of " << name;
            continue;
        }
        for (size_t t = 0; t < node.points.size(); ++t) {
            if (back.points[t].size() != node.points[t].size()) {
                ADD_FAILURE() << what << ": " << back.points[t].size() << " points of " << name << " instead of "
                              << node.points[t].size();
                break;
            }
            for (size_t i = 0; i < node.points[t].size() && reported < 3; ++i) {
                for (int axis = 0; axis < 3; ++axis) {
                    const double a = node.points[t][i][axis], b = back.points[t][i][axis];
                    if (!(std::fabs(a - b) <= tolerance)) {
                        ADD_FAILURE() << what << ": point " << i << " of " << name << " at time " << t << " axis "
                                      << axis << ": " << b << " instead of " << a;
                        ++reported;
                        break;
                    }
                }
            }
        }
    }
}

struct Row
{
    const char* name;
    VykRandomSceneOptions options;
};

// The base: uniform scales, no pivots or geometric transforms, meshes with
// two materials, one stack; each row adds one thing, the last all of them.
VykRandomSceneOptions Base()
{
    VykRandomSceneOptions options;
    options.unevenScales = false;
    options.pivots = false;
    options.geometric = false;
    options.materials = true;
    return options;
}

template <class Change>
VykRandomSceneOptions With(Change change)
{
    VykRandomSceneOptions options = Base();
    change(options);
    return options;
}

std::vector<Row> Rows()
{
    return {
        {"plain", Base()},
        {"uneven scales", With([](auto& o) { o.unevenScales = true; })},
        {"pivots and offsets", With([](auto& o) { o.pivots = true; })},
        {"geometric transforms", With([](auto& o) { o.geometric = true; })},
        {"cameras and lights on parents", With([](auto& o) { o.attributesOnParents = true; })},
        {"blend shapes with in-betweens", With([](auto& o) { o.blendShapes = true; })},
        {"several stacks", With([](auto& o) { o.stacks = 3; })},
        {"lines with materials", With([](auto& o) { o.lines = true; })},
        {"tiny", With([](auto& o) { o.size = 1e-6; })},
        {"huge", With([](auto& o) { o.size = 1e6; })},
        {"everything", With([](auto& o) {
             o.unevenScales = o.pivots = o.geometric = o.attributesOnParents = o.blendShapes = o.lines = true;
             o.stacks = 2;
             o.size = 1e3;
         })},
    };
}

class ColladaRandomRoundTrip : public ColladaWriterTest
{
};

TEST_F(ColladaRandomRoundTrip, EveryRowOfRandomScenesComesBackAsWrittenRoundAfterRound)
{
    for (const Row& row : Rows()) {
        for (unsigned seed : {3u, 17u, 29u}) {
            const std::string what = std::string(row.name) + ", seed " + std::to_string(seed);
            SCOPED_TRACE(what);
            VykRandomTestScene random(seed, 7, row.options, mManager);
            const size_t stacks = Stacks(random.Scene()).size();
            const SceneState original = StateOf(random.Scene(), stacks);
            // Lengths of the scene reach some hundred times its size.
            const double size = row.options.size * 100.0;
            std::vector<SceneState> rounds;
            VykScene* current = random.Scene();
            for (int round = 1; round <= 3; ++round) {
                const std::string name = "r" + std::to_string(round) + ".dae";
                const std::string path = Export(name, true, current);
                VykScene* back = ReadBack(path, "back" + std::to_string(round));
                if (!back)
                    break;
                rounds.push_back(StateOf(back, stacks));
                current = back;
            }
            ASSERT_EQ(rounds.size(), 3u);
            // Animation curves hold their keys in single precision.
            ExpectSame(original, rounds[0], 1e-7 * size, what + ", first round");
            ExpectSame(rounds[0], rounds[1], 1e-9 * size, what + ", second round");
            ExpectSame(rounds[0], rounds[2], 1e-9 * size, what + ", third round");
        }
    }
}

} // namespace vyk_collada_random_round_trip_test
