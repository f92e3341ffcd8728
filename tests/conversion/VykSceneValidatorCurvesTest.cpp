// The scene checker's animation-curve check: keys in time order, known
// interpolation and tangent modes, curves of several keys spanning time.
#include "vyksdk/conversion/VykSceneValidator.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row's key as SetKeyFields takes it. The interpolation and tangent mode are plain integers,
// so a row can hold values the checker calls unknown, such as 0x1 or 0x1000.
struct CurveKey
{
    int64_t time;
    int32_t interpolation;
    int32_t tangentMode;
};

TEST(SceneValidatorCurves, ReportsTheFirstBadKeyOfEachCurve)
{
    // "one key" spans no time and still passes, so the duration finding concerns curves of several
    // keys. The equal times 7 and 7 get the duration text, not the order text: only a step back
    // such as 10 to 5 counts as not incremental.
    const struct {
        const char* name;
        std::vector<CurveKey> keys;
        const char* detail; // null: the curve passes
    } cases[] = {
        {"ordered", {{0, eVykKeyCubic, eVykKeyTangentAuto}, {10, eVykKeyLinear, 0}}, nullptr},
        {"one key", {{5, eVykKeyConstant, 0}}, nullptr},
        {"backwards", {{0, eVykKeyLinear, 0}, {10, eVykKeyLinear, 0}, {5, eVykKeyLinear, 0}},
         "[Animation Curve (0)]: Time value of key is not incremental"},
        {"no interpolation", {{0, 0x1, 0}}, "[Animation Curve (0)]: Unknown Interpolation flag"},
        {"cubic without tangent", {{0, eVykKeyCubic, 0x1000}},
         "[Animation Curve (0)]: Unknown TangentMode flag"},
        {"no duration", {{7, eVykKeyLinear, 0}, {7, eVykKeyLinear, 0}}, "[Animation Curve (0)]: Duration is zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VykManager* manager = VykManager::Create(VykSceneKernelRoles());
        VykScene* scene = VykScene::Create(manager, "scene");
        VykAnimCurve* curve = VykAnimCurve::Create(scene, "curve");
        ASSERT_NE(curve, nullptr);
        curve->ReserveKeys(static_cast<int>(c.keys.size()));
        // Keys are first added at 0, 1000, 2000 and so on, so each gets its own index whatever
        // times the row holds. The row's fields are then written by index, which leaves
        // "backwards" stored as 0, 10, 5.
        for (size_t k = 0; k < c.keys.size(); ++k) {
            curve->AddDefaultKey(VykTime(static_cast<int64_t>(k) * 1000));
        }
        ASSERT_EQ(curve->GetKeyCount(), static_cast<int>(c.keys.size()));
        for (size_t k = 0; k < c.keys.size(); ++k) {
            const CurveKey& key = c.keys[k];
            curve->SetKeyFields(static_cast<int>(k), VykTime(key.time), 1.0f, key.interpolation, key.tangentMode);
        }
        VykStatus status;
        VykArray<VykString*> details;
        VykSceneValidator validator(scene, &status, &details);
        // Bit 0x4 selects the curve check, and false asks for no repair.
        EXPECT_EQ(validator.Validate(0x4, false), c.detail == nullptr);
        if (c.detail) {
            ASSERT_EQ(details.GetCount(), 1);
            EXPECT_STREQ(details[0]->Buffer(), c.detail);
            EXPECT_EQ(status.GetCode(), VykStatus::MalformedScene);
        } else {
            EXPECT_EQ(details.GetCount(), 0);
        }
        // The array holds pointers, so the texts are released before it goes out of scope.
        VykStatus::DeleteHistoryCopies(details);
        manager->Destroy();
    }
}

} // namespace
