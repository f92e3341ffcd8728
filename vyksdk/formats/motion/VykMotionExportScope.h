// What a motion export writes when its options leave it open: the scene's
// one skeleton when no root is chosen, and the active take's frames at the
// scene's frame rate when no frame count is set.
#pragma once

#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

class VykIOSettings;
class VykNode;
class VykScene;

// The frames an export samples: count frames from start, period apart.
struct VykMotionExportFrames
{
    VykTime start;
    VykTime period; // always positive
    int32_t count = 0;
};

// The topmost node with a skeleton attribute when the scene holds exactly
// one such node (depth first); null for none or several.
VykNode* VykMotionSkeletonRoot(VykScene& scene);

// The export options' start, period and count when they set a frame count.
// Otherwise the scene's active take (its take record, else the keys below
// root, else the stack's span) sampled at the scene's frame rate; count 0
// when the scene has no such span.
VykMotionExportFrames VykMotionExportFrameRange(VykIOSettings* settings, VykScene& scene, VykNode* root);

// The status message of an export that has no frame to write.
inline constexpr const char* kVykMotionNoFrames =
    "No frame to write: the frame count is not set and the scene has no animation to take it from";
