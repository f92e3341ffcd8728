#include "tests/support/VykRandomTestScene.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vyk_system_unit_scene_property_test {

// The predefined units and a micrometre, whose conversions into the large
// units shrink a scene by up to 1e-9.
std::vector<VykSystemUnit> KnownUnits()
{
    std::vector<VykSystemUnit> units(std::begin(VykSystemUnit::PredefinedUnits),
                                     std::end(VykSystemUnit::PredefinedUnits));
    units.push_back(VykSystemUnit(1e-4, 1.0));
    return units;
}

// Every point p of the scene in the source unit lies at k p afterwards, k
// the ratio of the units' centimetres, to a tolerance relative to k and to
// the scene's extent (keys hold single-precision values).
void ExpectScaledWorld(unsigned seed, const VykSystemUnit& source, const VykSystemUnit& target, bool wrapper)
{
    VykRandomTestScene random(seed);
    VykScene* scene = random.Scene();
    scene->GetGlobalSettings()->SetSystemUnit(source);
    const std::vector<VykVector4> before = random.WorldPoints();
    if (wrapper) {
        VykNode* root = scene->GetRootNode();
        VykNode* vykRoot = VykNode::Create(scene, "Vyk_Root");
        while (root->GetChildCount() > 0)
            vykRoot->AddChild(root->GetChild(0));
        root->AddChild(vykRoot);
        target.ConvertSceneWithRoot(scene, vykRoot);
    } else {
        target.ConvertScene(scene);
    }
    const std::vector<VykVector4> after = random.WorldPoints();
    const double k = source.GetScaleFactor() / target.GetScaleFactor();
    double extent = 1.0;
    for (const VykVector4& p : before)
        extent = std::max({extent, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(after[i][c], k * before[i][c], 1e-5 * k * extent)
                << "point " << i << " axis " << c << " seed " << seed << " from " << source.GetScaleFactor()
                << " cm to " << target.GetScaleFactor() << " cm" << (wrapper ? " through a wrapper" : "");
    }
}

TEST(SystemUnitSceneProperty, EveryWorldPositionScalesByTheUnitRatioForEveryPairOfUnits)
{
    const std::vector<VykSystemUnit> units = KnownUnits();
    for (unsigned seed : {1u, 2u}) {
        for (const VykSystemUnit& source : units) {
            for (const VykSystemUnit& target : units) {
                ExpectScaledWorld(seed, source, target, false);
                ExpectScaledWorld(seed, source, target, true);
            }
        }
    }
}

} // namespace vyk_system_unit_scene_property_test
