// Keyframer nodes of a 3DS export: each written object, dummy, light and
// camera gets a node whose tracks sample the exported animation layer once
// per frame at 30 frames per second, from frame 0 to the node's last frame.
#pragma once

#include <cstdint>
#include <string>

class VykNode;
struct Tk3dsCameraMotion;
struct Tk3dsMeshMotion;
struct Tk3dsOmniMotion;
struct Tk3dsSpotMotion;
struct Vyk3dsExportContext;

// Keys per track of the node: 1 without animation (or with the animation
// switch off unless always is set), else its last frame at 30 fps plus 1.
uint32_t Vyk3dsFrameCount(Vyk3dsExportContext& context, VykNode* node, bool always = false);

// The keyframer name of the node's parent when that parent was written
// before ("" otherwise), cut to 20 characters.
std::string Vyk3dsParentName(const Vyk3dsExportContext& context, const VykNode* node);

// The records (the caller stores and frees them). Names are the node's name
// cut to 10 characters.
Tk3dsMeshMotion* Vyk3dsBuildObjectMotion(Vyk3dsExportContext& context, VykNode* node);
Tk3dsOmniMotion* Vyk3dsBuildOmniMotion(Vyk3dsExportContext& context, VykNode* node);
Tk3dsSpotMotion* Vyk3dsBuildSpotMotion(Vyk3dsExportContext& context, VykNode* node);
Tk3dsCameraMotion* Vyk3dsBuildCameraMotion(Vyk3dsExportContext& context, VykNode* node);

// A vertical field of view as the horizontal one of the aperture.
double Vyk3dsHorizontalFieldOfView(double vertical, double apertureWidth, double apertureHeight, double squeeze);
