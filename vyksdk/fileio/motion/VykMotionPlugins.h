// What the motion-file plug-ins share: the answer of their info callbacks
// and the take a read adds to the scene.
#pragma once

class VykIOSettings;
class VykScene;
class VykString;

// The extension and description lists for requests 0 and 1; null otherwise.
void* VykMotionFormatInfo(int request, const char* const* extensions, const char* const* descriptions);
// A take named name from "MotionStart" over "MotionFrameCount" frames of the
// import motion settings' period, made the scene's active stack name.
void VykMotionAddTake(VykScene* scene, VykIOSettings* settings, const VykString& name);
