// Keyframer nodes of a 3DS export: each written object, dummy, light and
// camera gets a node whose tracks sample its placement (Vyk3dsLocalAt) and
// the exported animation layer's other channels at 30 frames per second, at
// frame 0, at the keys of its curves and at the frames between them as far
// as the bound below allows.
#pragma once

#include "vyksdk/foundation/VykTime.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

class VykAnimCurve;
class VykCamera;
class VykNode;
struct Vyk3dsKeyframerNode;
struct Tk3dsCameraMotion;
struct Tk3dsMeshMotion;
struct Tk3dsOmniMotion;
struct Tk3dsSpotMotion;
struct Vyk3dsExportContext;

// The keyframer name of the node's parent when that parent was written
// before ("" otherwise), cut to 20 characters.
std::string Vyk3dsParentName(const Vyk3dsExportContext& context, const VykNode* node);

// The records of the placed node (the caller stores and frees them). Names
// are the node's name cut to 10 characters; positions, rotations and scales
// are the node's local keyframer transform (Vyk3dsLocalAt) at each frame.
Tk3dsMeshMotion* Vyk3dsBuildObjectMotion(Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry);
Tk3dsOmniMotion* Vyk3dsBuildOmniMotion(Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry);
Tk3dsSpotMotion* Vyk3dsBuildSpotMotion(Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry);
Tk3dsCameraMotion* Vyk3dsBuildCameraMotion(Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry);

// The times an object or dummy node's placement is sampled at (those of its
// keyframer node's tracks, two for a node that holds still), for evaluating
// the scene ahead of the writing.
std::vector<VykTime> Vyk3dsPlacementTimes(const Vyk3dsExportContext& context, VykNode* node);

// The camera's horizontal field of view at the time, whatever its aperture mode.
double Vyk3dsCameraFieldOfView(const Vyk3dsExportContext& context, VykCamera* camera, const VykTime& time);

// The frames a keyframer node is written at. 3DS tracks hold keys at any
// frame, so the curves' own keys are always written; the frames between them
// are sampled too (the file then interpolates as the scene does) while the
// node's samples stay within a bound. A longer span keeps its two end keys
// only: a damaged key time far out must not make a file of gigabytes.

// The most frames sampled between the keys of one keyframer node: ten minutes
// at 30 frames per second.
constexpr int64_t kVyk3dsMaxSampledFrames = 18000;
// The last frame a track holds: readers take frame numbers as signed 32-bit values.
constexpr int64_t kVyk3dsLastFrame = INT32_MAX;

struct Vyk3dsFrames
{
    // Ascending and distinct, from frame 0.
    std::vector<uint32_t> frames;
    // The spans written as their end keys only (keys beyond the last frame
    // count too, as a span to the farthest of them), and the first of them.
    int cutCount = 0;
    int64_t firstCutFrom = 0;
    int64_t firstCutTo = 0;
};

// The frames of the keys of the curve at 30 frames per second, rounded to
// the nearest frame, appended to keyFrames.
void Vyk3dsAppendKeyFrames(VykAnimCurve* curve, std::vector<int64_t>& keyFrames);

// Frame 0, the key frames and the node's last frame (both in any order, with
// repeats), with the frames between them as far as the bound allows. Key
// frames below 0 are left out: the sample at frame 0 stands for them.
Vyk3dsFrames Vyk3dsChooseFrames(std::vector<int64_t> keyFrames, int64_t lastFrame);
