/*
 * Checks that a curve's default value survives each way of duplicating it, and that copying from
 * an unsuitable source leaves the curve as it was. The fixture builds a manager and a scene for
 * each test and destroys only the manager at the end. The duplication test runs one set of checks
 * over a table of functions, each taking a curve and returning its duplicate.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/document/VykCloneManager.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <functional>

namespace vyk_anim_curve_test {

class VykAnimCurveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
        mScene = VykScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(VykAnimCurveTest, ClonesAndCopiesKeepTheDefaultValue)
{
    struct Way {
        const char* name;
        std::function<VykObject*(VykAnimCurve*)> duplicate;
    };
    const Way ways[] = {
        {"copy clone", [](VykAnimCurve* curve) { return curve->Clone(0); }},
        {"reference clone", [](VykAnimCurve* curve) { return curve->Clone(1); }},
        {"clone manager", [](VykAnimCurve* curve) { return VykCloneManager::CloneObject(curve, nullptr); }},
        {"copy",
         [this](VykAnimCurve* curve) -> VykObject* {
             // Copy needs an existing target, which is made without setting a default, so the 4
             // checked later can only come from the source.
             VykAnimCurve* target = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "target");
             target->Copy(*curve);
             return target;
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "curve");
        ASSERT_NE(curve, nullptr);
        curve->SetDefaultValue(4.0f);
        VykObject* duplicate = way.duplicate(curve);
        ASSERT_NE(duplicate, nullptr);
        ASSERT_NE(duplicate, curve);
        // The class is confirmed before the static_cast below, which checks nothing at run time.
        ASSERT_TRUE(duplicate->IsRuntime(VykAnimCurve::ClassId));
        auto* result = static_cast<VykAnimCurve*>(duplicate);
        EXPECT_FLOAT_EQ(result->GetDefaultValue(), 4.0f);
        // No keys were added, so evaluation at any time falls back on the default.
        EXPECT_FLOAT_EQ(result->Evaluate(VykTime(0)), 4.0f);
        EXPECT_FLOAT_EQ(curve->Evaluate(VykTime(0)), 4.0f);
    }
}

TEST_F(VykAnimCurveTest, CopyFromItselfOrAnotherClassChangesNothing)
{
    VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "curve");
    curve->SetDefaultValue(2.5f);
    curve->Copy(*curve);
    EXPECT_FLOAT_EQ(curve->GetDefaultValue(), 2.5f);
    // The source is a plain object without a curve's default; neither the value nor the name may
    // change.
    curve->Copy(*VykObject::Create(mManager, "plain"));
    EXPECT_FLOAT_EQ(curve->GetDefaultValue(), 2.5f);
    EXPECT_STREQ(curve->GetName(), "curve");
}

} // namespace vyk_anim_curve_test
