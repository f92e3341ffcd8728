// The DXF format as the built-in format list registers it: its reader and
// writer with their option groups, "<side>|AdvOptGrp|Dxf", hidden. The paths
// of the options are in VykDxfOptionPaths.h.
#pragma once

class VykIOSettings;
struct VykFormatPlugins;

extern const VykFormatPlugins kVykDxfFormat;

// The option fillers (reader 1, writer 6); each adds its group below
// "<side>|AdvOptGrp" and nothing when that is missing.
bool VykFillDxfImportOptions(VykIOSettings* settings);
bool VykFillDxfExportOptions(VykIOSettings* settings);
