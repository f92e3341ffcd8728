// Field groups that the VYK 5, VYK 6 and VYK 7 record writers write alike.
#pragma once

class VykCluster;
class VykFieldIO;
class VykGlobalSettings;
class VykPatch;
class VykTexture;

// "FrameRate", "TimeFormat", "SnapOnFrames", "ReferenceTimeIndex" and a
// "TimeMarker" record per time marker of the older "Settings" blocks.
void VykWriteTimeSettingFields(VykFieldIO& io, const VykGlobalSettings& settings);
// The "Mode" field of an additive or normalised cluster, and its "UserData".
void VykWriteClusterModeFields(VykFieldIO& io, const VykCluster& cluster);
// "PatchVersion" and "SurfaceDisplay": the surface mode and the U and V steps.
void VykWritePatchDisplayFields(VykFieldIO& io, const VykPatch& patch);
// "Dimensions", "Step", "Closed", "UCapped" and "VCapped": a U and a V value each.
void VykWritePatchExtentFields(VykFieldIO& io, const VykPatch& patch);
// "Cropping": left, right, top and bottom.
void VykWriteCroppingField(VykFieldIO& io, const VykTexture& texture);
