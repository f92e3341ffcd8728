// What a reader adds to a scene that already holds the caller's content,
// taken away again when the read is refused: the objects made since the
// rollback was set up are destroyed, newest first, so that a refused file
// leaves the scene's objects and its node tree as they were; the scene-wide
// settings readers set (ambient colour, unit, axes, time mode and span, the
// active take's name, the take records, the producer cameras' background)
// are put back as they were recorded.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include <unordered_set>
#include <vector>

class VykObject;
class VykScene;

class VykReadRollback
{
public:
    explicit VykReadRollback(VykScene* scene);

    // Destroys every object the scene gained since construction and restores
    // the settings recorded then. Take records the read added stay listed
    // (a scene cannot drop one); their stacks are gone.
    void Undo();

private:
    void RecordSettings();
    void RestoreSettings();

    VykScene* mScene = nullptr;
    std::unordered_set<VykObject*> mMembers;

    bool mHasGlobalSettings = false;
    VykColor mAmbient;
    VykSystemUnit mUnit;
    VykAxisSystem mAxes;
    int mTimeMode = 0;
    VykTimeSpan mTimeline;
    VykString mActiveStackName;
    std::vector<VykTakeInfo> mTakes;
    bool mCamerasMade = false;
    std::vector<VykDouble3> mBackgrounds;
};
