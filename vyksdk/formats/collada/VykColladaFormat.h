// The COLLADA format as the built-in format list registers it: its reader,
// which has no options, and its writer with the option group
// "Export|AdvOptGrp|Collada", hidden once its options exist. The paths of the
// options are in VykColladaOptionPaths.h.
#pragma once

class VykIOSettings;
struct VykFormatPlugins;

extern const VykFormatPlugins kVykColladaFormat;

// The writer's option filler (writer 8); adds nothing when "Export|AdvOptGrp" is missing.
bool VykFillColladaExportOptions(VykIOSettings* settings);
