/*
 * Carries curve filter options from the import and export settings into the filters' setters, with
 * a fixed default standing in for each value when no settings object is given.
 */
#include "vyksdk/io/VykCurveFilterSettings.h"

#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterScaleCompensate.h"
#include "vyksdk/io/VykIOSettings.h"

#include <string>

void VykReadConstantKeyReducerSettings(VykAnimCurveFilterConstantKeyReducer& reducer, bool forExport,
                                       VykIOSettings* settings)
{
    const auto read = [&](const char* name, double fallback) {
        // Import and export options differ only in the first path part: with forExport false and
        // CurveFilterCstKeyRedTPrec the path is
        // Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec.
        const std::string path = std::string(forExport ? "Export" : "Import") +
                                 "|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|" + name;
        return settings ? settings->GetDouble(path.c_str(), fallback) : fallback;
    };
    reducer.SetOtherPrecision(read("CurveFilterCstKeyRedOPrec", 0.009));
    reducer.SetTranslationPrecision(read("CurveFilterCstKeyRedTPrec", 0.00009));
    reducer.SetRotationPrecision(read("CurveFilterCstKeyRedRPrec", 0.009));
    reducer.SetScalingPrecision(read("CurveFilterCstKeyRedSPrec", 0.004));
    // On export the reducer's keep-one-key setting is not touched, so it stays as the caller left
    // it.
    if (!forExport)
        reducer.SetKeepOneKey(true);
}

void VykReadScaleCompensateSettings(VykAnimCurveFilterScaleCompensate& filter, VykIOSettings* settings)
{
    filter.SetSamplingRate(
        settings ? settings->GetDouble("Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 30.0)
                 : 30.0);
}
