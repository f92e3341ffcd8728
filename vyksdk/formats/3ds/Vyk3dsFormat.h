// The 3DS format as the built-in format list registers it: its reader and
// writer with their option groups, "<side>|AdvOptGrp|FileFormat|Ketra_3ds".
// The paths of the options are in Vyk3dsOptionPaths.h.
#pragma once

class VykIOSettings;
struct VykFormatPlugins;

extern const VykFormatPlugins kVyk3dsFormat;

// The option fillers (reader 3, writer 17): the reader's eleven switches and
// the writer's twelve; each adds nothing when "<side>|AdvOptGrp|FileFormat"
// is missing.
bool VykFill3dsImportOptions(VykIOSettings* settings);
bool VykFill3dsExportOptions(VykIOSettings* settings);
