// The curve filters' options as the import and export settings hold them:
// these read the options and hand them to the filters' setters.
#pragma once

class VykAnimCurveFilterConstantKeyReducer;
class VykAnimCurveFilterScaleCompensate;
class VykIOSettings;

// The four channel precisions from the import or export options, their
// defaults without settings; on import the reducer keeps one key.
void VykReadConstantKeyReducerSettings(VykAnimCurveFilterConstantKeyReducer& reducer, bool forExport,
                                       VykIOSettings* settings);

// The import sampling rate (30 without settings).
void VykReadScaleCompensateSettings(VykAnimCurveFilterScaleCompensate& filter, VykIOSettings* settings);
