// The option fillers of the built-in formats: each adds its format's group to
// an option tree whose standard groups exist, and adds nothing when the
// group's parent is missing. The registry runs a format's filler once per
// entry; the VYK and motion-base fillers therefore return at once when their
// group exists already. The result tells whether anything was added; the
// registry does not read it.
#pragma once

class VykIOSettings;

// "Import|AdvOptGrp|FileFormat|Vyk" (reader 0).
bool VykFillVykImportOptions(VykIOSettings* settings);
// "Export|AdvOptGrp|Vyk" (writers 0 to 5).
bool VykFillVykExportOptions(VykIOSettings* settings);
// "<side>|AdvOptGrp|FileFormat|Motion_Base": the whole filler of C3D, AOA and
// MCD, the first step of the other motion formats'.
bool VykFillMotionBaseImportOptions(VykIOSettings* settings);
bool VykFillMotionBaseExportOptions(VykIOSettings* settings);
// Motion base, then the format's group below "<side>|AdvOptGrp|FileFormat".
bool VykFillBvhImportOptions(VykIOSettings* settings);
bool VykFillBvhExportOptions(VykIOSettings* settings);
bool VykFillHtrImportOptions(VykIOSettings* settings);
bool VykFillHtrExportOptions(VykIOSettings* settings);
bool VykFillTrcImportOptions(VykIOSettings* settings);
bool VykFillTrcExportOptions(VykIOSettings* settings);
bool VykFillAsfImportOptions(VykIOSettings* settings);
bool VykFillAsfExportOptions(VykIOSettings* settings);
bool VykFillAmcImportOptions(VykIOSettings* settings);
bool VykFillAmcExportOptions(VykIOSettings* settings);
// "Import|AdvOptGrp|FileFormat|Ketra_3ds" (reader 3).
bool VykFill3dsImportOptions(VykIOSettings* settings);
// "Export|AdvOptGrp|FileFormat|Ketra_3ds": the 3DS writer's twelve switches.
bool VykFill3dsExportOptions(VykIOSettings* settings);
// "<side>|AdvOptGrp|FileFormat|Obj".
bool VykFillObjImportOptions(VykIOSettings* settings);
bool VykFillObjExportOptions(VykIOSettings* settings);
// "<side>|AdvOptGrp|Dxf", hidden.
bool VykFillDxfImportOptions(VykIOSettings* settings);
bool VykFillDxfExportOptions(VykIOSettings* settings);
// "Export|AdvOptGrp|Collada", hidden.
bool VykFillColladaExportOptions(VykIOSettings* settings);
