// What the motion-file plug-ins share: the take a read adds to the scene,
// option paths and failures.
#pragma once

class VykIOSettings;
class VykManager;
class VykScene;
class VykStatus;
class VykString;

// A take named name from "MotionStart" over "MotionFrameCount" frames of the
// import motion settings' period, made the scene's active stack name.
void VykMotionAddTake(VykScene* scene, VykIOSettings* settings, const VykString& name);
// "<side>|AdvOptGrp|FileFormat|<group>|<option>", side "Import" or "Export".
VykString VykMotionOptionPath(const char* side, const char* group, const char* option);
// Sets the status (a null message gives the code's standard text); false.
bool VykMotionFail(VykStatus* status, int code, const char* message);

