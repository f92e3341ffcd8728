#include "tests/support/VykRandomTestScene.h"
#include "vyksdk/conversion/VykRootNodeUtility.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vyk_axis_scene_property_test {

// Two top-level nodes, one with a child and a grandchild.
constexpr int kNodeCount = 4;

// All 48 axis systems: every up axis and direction, every front axis and
// direction, both handednesses.
std::vector<VykAxisSystem> EveryAxisSystem()
{
    std::vector<VykAxisSystem> systems;
    for (int up : {1, -1, 2, -2, 3, -3}) {
        for (int front : {1, -1, 2, -2}) {
            for (int left : {0, 1})
                systems.push_back(VykAxisSystem(up, front, left));
        }
    }
    return systems;
}

std::string Name(const VykAxisSystem& a)
{
    return "up " + std::to_string(a.GetUpSign() * (a.GetUpAxis() + 1)) + " front " +
           std::to_string(a.GetFrontSign() * (a.GetFrontAxis() + 1)) + " coord " +
           std::to_string(a.GetCoordSign() * (a.GetCoordAxis() + 1));
}

// The signed permutation that takes a point of the source system to the
// target system, built from the axes' roles: the component along the
// source's up axis lands on the target's up axis, and so on.
VykMatrix Mapping(const VykAxisSystem& source, const VykAxisSystem& target)
{
    VykMatrix m;
    for (int r = 0; r < 3; ++r)
        m[r][r] = 0.0;
    m[source.GetUpAxis()][target.GetUpAxis()] = source.GetUpSign() * target.GetUpSign();
    m[source.GetFrontAxis()][target.GetFrontAxis()] = source.GetFrontSign() * target.GetFrontSign();
    m[source.GetCoordAxis()][target.GetCoordAxis()] = source.GetCoordSign() * target.GetCoordSign();
    return m;
}

void ExpectMapped(const std::vector<VykVector4>& before, const std::vector<VykVector4>& after, const VykMatrix& m,
                  const std::string& what)
{
    ASSERT_EQ(before.size(), after.size()) << what;
    double extent = 1.0;
    for (const VykVector4& p : before)
        extent = std::max({extent, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
    for (size_t i = 0; i < before.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            const double expected = before[i][0] * m[0][c] + before[i][1] * m[1][c] + before[i][2] * m[2][c];
            // Keys hold single-precision values.
            ASSERT_NEAR(after[i][c], expected, 1e-5 * extent) << what << ": point " << i << " axis " << c;
        }
    }
}

enum class Form { Classic, Wrapper, Deep };

// Converts the scene into target in the form: false when the form refused.
bool Convert(VykScene* scene, const VykAxisSystem& target, Form form)
{
    switch (form) {
    case Form::Classic: return target.ConvertSceneAxes(scene);
    case Form::Wrapper: return InsertVykRootNode(scene, target, scene->GetGlobalSettings()->GetSystemUnit());
    case Form::Deep: target.ConvertSceneAxesDeep(scene); return true;
    }
    return false;
}

class AxisSceneProperty : public ::testing::TestWithParam<Form>
{
};

// One scene per source system goes into every system and back. A classic
// or wrapper conversion across a change of handedness must refuse and
// leave the scene as it was.
TEST_P(AxisSceneProperty, EveryWorldPositionFollowsTheAxisChangeForEveryPairOfSystems)
{
    const Form form = GetParam();
    const std::vector<VykAxisSystem> systems = EveryAxisSystem();
    for (const VykAxisSystem& source : systems) {
        VykRandomTestScene random(7, kNodeCount);
        VykScene* scene = random.Scene();
        VykGlobalSettings* settings = scene->GetGlobalSettings();
        settings->SetAxisSystem(source);
        const std::vector<VykVector4> before = random.WorldPoints();
        for (const VykAxisSystem& target : systems) {
            const bool refuse = source.GetHandedness() != target.GetHandedness() && form != Form::Deep;
            const std::string what = "from " + Name(source) + " to " + Name(target);
            EXPECT_EQ(Convert(scene, target, form), !refuse) << what;
            EXPECT_EQ(settings->GetAxisSystem(), refuse ? source : target) << what;
            ExpectMapped(before, random.WorldPoints(), refuse ? VykMatrix() : Mapping(source, target), what);
            EXPECT_TRUE(Convert(scene, source, form)) << what << " and back";
            ExpectMapped(before, random.WorldPoints(), VykMatrix(), what + " and back");
        }
    }
}

std::string FormName(const ::testing::TestParamInfo<Form>& info)
{
    const char* const names[] = {"Classic", "Wrapper", "Deep"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Forms, AxisSceneProperty, ::testing::Values(Form::Classic, Form::Wrapper, Form::Deep),
                         FormName);

// A wrapper inserted into any system of the scene's handedness and removed
// again leaves every point where the wrapper put it, and a second round
// back into the scene's first system gives the original scene.
TEST(AxisSceneProperty, RemovingAWrapperKeepsTheSceneForEveryPairOfSystems)
{
    const std::vector<VykAxisSystem> systems = EveryAxisSystem();
    for (const VykAxisSystem& source : systems) {
        VykRandomTestScene random(11, kNodeCount);
        VykScene* scene = random.Scene();
        VykGlobalSettings* settings = scene->GetGlobalSettings();
        settings->SetAxisSystem(source);
        const std::vector<VykVector4> before = random.WorldPoints();
        for (const VykAxisSystem& target : systems) {
            if (source.GetHandedness() != target.GetHandedness())
                continue;
            const std::string what = "from " + Name(source) + " to " + Name(target);
            ASSERT_TRUE(InsertVykRootNode(scene, target, VykSystemUnit::m)) << what;
            ASSERT_TRUE(RemoveVykRootNodes(scene)) << what;
            EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 2) << what;
            VykMatrix mapping = Mapping(source, target);
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    mapping[r][c] *= 0.01;
            }
            ExpectMapped(before, random.WorldPoints(), mapping, what);
            ASSERT_TRUE(InsertVykRootNode(scene, source, VykSystemUnit::cm)) << what;
            ASSERT_TRUE(RemoveVykRootNodes(scene)) << what;
            ExpectMapped(before, random.WorldPoints(), VykMatrix(), what + " and back");
            EXPECT_EQ(settings->GetAxisSystem(), source) << what;
        }
    }
}

} // namespace vyk_axis_scene_property_test
