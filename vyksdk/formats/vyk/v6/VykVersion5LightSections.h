// The light sections that VYK 5 documents and the "Version5" block of VYK 6
// files share: "AmbientRenderSettings", "FogOptions" and, with at least one
// shadow plane, "ShadowPlanes".
#pragma once

class VykFieldIO;
class VykScene;

// Writes the three sections into the open block.
void VykWriteVersion5LightSections(VykFieldIO& io, VykScene& scene);
