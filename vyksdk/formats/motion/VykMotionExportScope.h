// What a motion export writes when its options leave it open: the scene's
// one skeleton when no root is chosen, and the active take's frames at the
// take's own rate unless the caller chose a rate.
#pragma once

#include "vyksdk/foundation/VykTime.h"

#include <cstdint>
#include <string>

class VykIOSettings;
class VykManager;
class VykNode;
class VykScene;

// The frames an export samples: count frames from start, period apart.
struct VykMotionExportFrames
{
    VykTime start;
    VykTime period; // always positive
    int32_t count = 0;
    // The take's own frame period, and whether the export samples at another
    // one (a rate the caller chose).
    VykTime takePeriod;
    bool resampled = false;
};

// The topmost node with a skeleton attribute when the scene holds exactly
// one such node (depth first); null for none or several.
VykNode* VykMotionSkeletonRoot(VykScene& scene);

// Why no skeleton root is found in the scene, and what to do, for a writer of
// the format named by kind ("a BVH", "an HTR"): the scene holds no skeleton,
// or several and none is selected.
std::string VykMotionNoRootText(VykScene& scene, const char* kind);

// One frame of the take: the scene's time mode when one is stored, else the
// spacing of the keys below root (when it is a rate from 1 to 1000 frames
// per second), else one frame of the default mode.
VykTime VykMotionTakePeriod(VykScene& scene, VykNode* root);

// The frames an export writes. The period is the rate the caller chose on the
// export motion settings, else the take's own. The start and count are the
// export options' when they set a frame count; otherwise the active take
// (its take record, else the keys below root, else the stack's span) at that
// period; count 0 when the scene has no such span. With the export
// animation option off, one frame: the first of those.
VykMotionExportFrames VykMotionExportFrameRange(VykIOSettings* settings, VykScene& scene, VykNode* root);

// The frames per second of the period the export samples at.
inline double VykMotionSampleRate(const VykMotionExportFrames& frames)
{
    return static_cast<double>(VykTime::kTicksPerSecond) / static_cast<double>(frames.period.Get());
}

// Posts one notice to the issue log when frames are resampled, naming the
// file, the rate written and the take's rate; nothing otherwise.
void VykMotionNoticeResampling(VykManager* manager, const char* fileName, const VykMotionExportFrames& frames);

// The status message of an export that has no frame to write.
inline constexpr const char* kVykMotionNoFrames =
    "No frame to write: the frame count is not set and the scene has no animation to take it from";
