// Readers of the scene-wide settings that VYK 5 documents, and VYK 6 files
// inside "Version5", keep outside objects: the ambient light, fog and shadow
// planes, and the time settings of "Settings". Each reads from the block
// that is current in the field IO.
#pragma once

class VykFieldIO;
class VykScene;

// "AmbientRenderSettings", "FogOptions" and "ShadowPlanes"; the light
// settings take their defaults first and lose every shadow plane.
void VykReadAmbientFogShadows(VykFieldIO& io, VykScene* scene);
// "Settings": time mode, time format, snapping, timeline span and markers.
void VykReadTimeSettings(VykFieldIO& io, VykScene* scene);
