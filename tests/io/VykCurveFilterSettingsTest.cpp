/*
 * Checks that options stored in the settings tree reach the animation curve filters, and which
 * values apply when the tree or the option is missing. Each test stores values by their full path,
 * lets a read function set up a filter, and compares what the filter's getters return.
 */
#include "vyksdk/io/VykCurveFilterSettings.h"

#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterScaleCompensate.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_curve_filter_settings_test {

class VykCurveFilterSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykIOKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

TEST_F(VykCurveFilterSettingsTest, ConstantKeyReducerReadsItsPrecisionsFromTheSettings)
{
    VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
    ASSERT_NE(settings, nullptr);
    // Ends with the separator, so an option's name can be added directly.
    const std::string group = "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|";
    struct Setting
    {
        const char* name;
        double value;
        double fallback; // exact doubles, not widened floats
        double (*get)(const VykAnimCurveFilterConstantKeyReducer&);
    };
    using Reducer = VykAnimCurveFilterConstantKeyReducer;
    // The four stored values differ from each other and from the fallbacks, so a precision read
    // from the wrong option shows. They are powers of two, which a double holds exactly.
    const Setting table[] = {
        {"CurveFilterCstKeyRedOPrec", 0.5, 0.009, [](const Reducer& r) { return r.GetOtherPrecision(); }},
        {"CurveFilterCstKeyRedTPrec", 0.25, 0.00009, [](const Reducer& r) { return r.GetTranslationPrecision(); }},
        {"CurveFilterCstKeyRedRPrec", 0.125, 0.009, [](const Reducer& r) { return r.GetRotationPrecision(); }},
        {"CurveFilterCstKeyRedSPrec", 2.0, 0.004, [](const Reducer& r) { return r.GetScalingPrecision(); }},
    };
    for (const Setting& s : table)
        ASSERT_TRUE(settings->SetDouble((group + s.name).c_str(), s.value)) << s.name;
    for (bool forExport : {true, false}) {
        SCOPED_TRACE(forExport);
        VykAnimCurveFilterConstantKeyReducer reducer;
        // The read function must leave this precision alone, so it is set first and compared
        // afterwards.
        reducer.SetValuePrecision(0.75);
        VykReadConstantKeyReducerSettings(reducer, forExport, settings);
        // The import tree holds no reducer options: the defaults.
        for (const Setting& s : table)
            EXPECT_EQ(s.get(reducer), forExport ? s.value : s.fallback) << s.name;
        // Keeping one key is off after an export read and on after an import read.
        EXPECT_EQ(reducer.GetKeepOneKey(), !forExport);
        EXPECT_EQ(reducer.GetValuePrecision(), 0.75);
    }
    VykAnimCurveFilterConstantKeyReducer reducer;
    EXPECT_EQ(reducer.GetOtherPrecision(), double(0.009f)); // the constructor's widened float
    // Null settings still set the defaults. The widened float 0.009f differs from the double
    // 0.009, which shows that the constructor's value was replaced.
    VykReadConstantKeyReducerSettings(reducer, false, nullptr);
    EXPECT_EQ(reducer.GetOtherPrecision(), 0.009);
    EXPECT_TRUE(reducer.GetKeepOneKey());
}

TEST_F(VykCurveFilterSettingsTest, ScaleCompensationTakesTheImportSamplingRate)
{
    VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->SetDouble("Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 12.5));
    VykAnimCurveFilterScaleCompensate filter;
    VykReadScaleCompensateSettings(filter, settings);
    EXPECT_EQ(filter.GetSamplingRate(), 12.5);
    // The filter still holds 12.5 from the read before, so 30.0 shows that null settings set the
    // default rate and do not keep the old one.
    VykReadScaleCompensateSettings(filter, nullptr);
    EXPECT_EQ(filter.GetSamplingRate(), 30.0);
}

} // namespace vyk_curve_filter_settings_test
