// The record the motion-capture readers and writers share: the time mode in
// use, the side (import or export) whose motion options it reads and writes,
// and an object (the ASF skeleton) a plug-in may hold between calls.
#pragma once

#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

class VykIOSettings;

// The options the records read and write, indexed by side (0 import, 1
// export), as the format that defines them gives them to the format
// registry (VykFormatRegistry::SetMotionFileOptions). A null path, or a
// registry without the list, is an option the record goes without.
struct VykMotionFileOptionPaths
{
    // The frame rate in use.
    const char* frameRate[2] = {};
    // Whether the held object is the record's to destroy.
    const char* sceneOwned[2] = {};
};

// What a motion-file settings record may hold between calls. The record
// releases an owned object through Destroy, never by deleting it itself.
class VykMotionHeldObject
{
public:
    virtual ~VykMotionHeldObject() = default;
    virtual void Destroy() { delete this; }
};

struct VykMotionFileSettings
{
    // 0 stands for the process-wide default mode.
    int32_t timeMode = 0;
    VykMotionHeldObject* asfScene = nullptr;
    // 0 reads and writes the import side's options, 1 the export side's.
    int32_t isExport = 0;
    // Holds the options, found through its manager's format registry.
    VykIOSettings* settings = nullptr;
    // Set by a caller that wants the skeleton-motion readers (BVH, HTR, AMC)
    // to run the constant-key reducer on the curves they make. Off, the keys
    // hold the file's values as read; the reducer moves values within its
    // band. Init leaves it as the caller set it.
    bool reduceConstantKeys = false;
    // Whether a caller chose the rate through SetFrameRate since the last
    // Init: an export then samples at that rate instead of the take's own.
    bool rateChosen = false;

    // Takes the default time mode, stores its rate in the frame rate option,
    // forgets a chosen rate and releases the held object unless the
    // ownership option exists and is false.
    void Init(int32_t exportSide);
    // Mode 0 picks the mode of the rate (0 when none is within 0.001), or with
    // rate 0.0 the default mode and its rate; mode 14 keeps the given rate.
    // True when the frame rate option was stored.
    bool SetFrameRate(int32_t mode, double rate);
    // One frame of the time mode; for modes 0 and 14 one second divided by
    // the frame rate option (0 when that is missing or 0.0).
    void GetFramePeriod(VykTime& out) const;
    // Whether a reader runs the constant-key reducer: the caller asked for it
    // and the process-wide reducer switch is on.
    bool ReducesConstantKeys() const;
    // Keeps the object (the previous one is neither released nor destroyed)
    // and stores owned in the ownership option when that exists.
    void SetASFScene(VykMotionHeldObject* scene, bool owned);
    // Destroys the held object and forgets it, unless the ownership option
    // exists and is false (then the object belongs to someone else and is kept).
    void ReleaseScene();
};
