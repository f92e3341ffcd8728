// What the motion-file plug-ins share: the take a read adds to the scene,
// option paths, failures, and opening and closing their file.
#pragma once

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"

class VykIOSettings;
class VykManager;
class VykMotionFile;
class VykScene;
class VykStatus;
class VykString;

// A take named name from "MotionStart" over "MotionFrameCount" frames of the
// import motion settings' period, made the scene's active stack name; the
// scene's time mode becomes the file's rate (VykMotionSetSceneRate).
void VykMotionAddTake(VykScene* scene, VykIOSettings* settings, const VykString& name);
// Sets the scene's time mode to the rate the import motion settings hold:
// its standard mode, or the custom mode at "MotionFrameRate" when the rate
// is none of them. Nothing without a positive rate.
void VykMotionSetSceneRate(VykScene* scene, VykIOSettings* settings);
// "<side>|AdvOptGrp|FileFormat|<group>|<option>", side "Import" or "Export".
VykString VykMotionOptionPath(const char* side, const char* group, const char* option);
// Sets the status (a null message gives the code's standard text); false.
bool VykMotionFail(VykStatus* status, int code, const char* message);

// The status text of a refused motion file; it says that the file ends early
// when the read failed on meeting its end.
const char* VykMotionCorruptedText(bool endedEarly);

// The status text of a read of file that stopped: "Import cancelled" when
// the progress was cancelled, else the corrupted-file text.
const char* VykMotionRefusedText(VykMotionFile& file);

// Posts to the manager's issue log, when it has one, that the file read ends
// inside its last line (no line end after it), whose last value may
// therefore have been cut; the read itself succeeds.
void VykMotionNoticeUnendedFile(VykManager* manager, const char* fileName);

// The status for a file that could not be opened in mode, naming it and the
// cause (VykFileOpenFailure.h): looked up from the path, for a write with
// error, the system's error the open left (0: none), where the path does not
// tell; false.
bool VykMotionOpenFailed(VykStatus* status, const char* fileName, const char* mode, int error);

// A new File of the plug-in's settings opened in mode, replacing the one held;
// null and the status set when it cannot be opened.
template <typename File>
bool VykMotionOpenFile(File*& file, const char* fileName, const char* mode, VykIOSettings* settings,
                       VykStatus* status)
{
    delete file;
    file = new File;
    file->SetSettings(settings);
    if (fileName && file->Open(fileName, mode))
        return true;
    const int error = VykPlatformLastError();
    delete file;
    file = nullptr;
    return VykMotionOpenFailed(status, fileName, mode, error);
}

// Closes the file held; false with "File not opened" when none is.
template <typename File>
bool VykMotionCloseFile(File*& file, VykStatus* status)
{
    if (!file)
        return VykFailWithoutFile(status);
    delete file;
    file = nullptr;
    return true;
}
