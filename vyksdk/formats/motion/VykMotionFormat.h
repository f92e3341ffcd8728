// The motion-file formats as the built-in format list registers them: the
// BVH, HTR, TRC, ASF, AMC, C3D, AOA and MCD readers and writers, in that
// order, with their option groups. Each side's "Motion_Base" group below
// "<side>|AdvOptGrp|FileFormat" is shared: the whole filler of C3D, AOA and
// MCD and the first step of the others', which then add their own group
// beside it. The paths of the options are in VykMotionFileOptionPaths.h; the
// frame rate and ownership options of each side are the ones the IO
// settings' motion-file records read and write.
#pragma once

class VykIOSettings;
struct VykFormatPlugins;

extern const VykFormatPlugins kVykMotionFormat;

// The registry runs a filler once per entry: the motion base fillers return
// at once when their group exists.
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
