// The OBJ format as the built-in format list registers it: its reader and
// writer with their option groups, "<side>|AdvOptGrp|FileFormat|Obj". The
// paths of the options are in VykObjOptionPaths.h.
#pragma once

class VykIOSettings;
struct VykFormatPlugins;

extern const VykFormatPlugins kVykObjFormat;

// The option fillers (reader 2, writer 7); each adds nothing when
// "<side>|AdvOptGrp|FileFormat" is missing.
bool VykFillObjImportOptions(VykIOSettings* settings);
bool VykFillObjExportOptions(VykIOSettings* settings);
