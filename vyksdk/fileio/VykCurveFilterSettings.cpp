/*
 * Copies curve filter options from the IO settings into the key reducer and the scale-compensate
 * filter. Without settings, the fallback values written here are used instead.
 */
#include "vyksdk/fileio/VykCurveFilterSettings.h"

#include "vyksdk/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "vyksdk/animation/filters/VykAnimCurveFilterScaleCompensate.h"
#include "vyksdk/fileio/VykIOSettings.h"

#include <string>

void VykReadConstantKeyReducerSettings(VykAnimCurveFilterConstantKeyReducer& reducer, bool forExport,
                                       VykIOSettings* settings)
{
    using Reducer = VykAnimCurveFilterConstantKeyReducer;
    struct Setting
    {
        const char* name;
        double fallback;
        void (Reducer::*set)(double);
    };
    // Each row ties an option name to its fallback and to the setter that receives the value, so a
    // further precision needs only a row.
    const Setting table[] = {
        {"CurveFilterCstKeyRedOPrec", 0.009, &Reducer::SetOtherPrecision},
        {"CurveFilterCstKeyRedTPrec", 0.00009, &Reducer::SetTranslationPrecision},
        {"CurveFilterCstKeyRedRPrec", 0.009, &Reducer::SetRotationPrecision},
        {"CurveFilterCstKeyRedSPrec", 0.004, &Reducer::SetScalingPrecision},
    };
    for (const Setting& s : table) {
        // For import and the second row this gives
        // "Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec".
        const std::string path = std::string(forExport ? "Export" : "Import") +
                                 "|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|" + s.name;
        (reducer.*s.set)(settings ? settings->GetDouble(path.c_str(), s.fallback) : s.fallback);
    }
    // On export the reducer's keep-one-key setting stays as the caller left it.
    if (!forExport)
        reducer.SetKeepOneKey(true);
}

void VykReadScaleCompensateSettings(VykAnimCurveFilterScaleCompensate& filter, VykIOSettings* settings)
{
    filter.SetSamplingRate(
        settings ? settings->GetDouble("Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 30.0)
                 : 30.0);
}
