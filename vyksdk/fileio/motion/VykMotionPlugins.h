// What the motion-file plug-ins share: the answer of their info callbacks
// and the take a read adds to the scene.
#pragma once

class VykIOSettings;
class VykManager;
class VykScene;
class VykStatus;
class VykString;

// The extension and description lists for requests 0 and 1; null otherwise.
void* VykMotionFormatInfo(int request, const char* const* extensions, const char* const* descriptions);
// A take named name from "MotionStart" over "MotionFrameCount" frames of the
// import motion settings' period, made the scene's active stack name.
void VykMotionAddTake(VykScene* scene, VykIOSettings* settings, const VykString& name);
// "<side>|AdvOptGrp|FileFormat|<group>|<option>", side "Import" or "Export".
VykString VykMotionOptionPath(const char* side, const char* group, const char* option);
// Sets the status (a null message gives the code's standard text); false.
bool VykMotionFail(VykStatus* status, int code, const char* message);

// A plug-in made for an importer or exporter: it reports into the host's
// status and reads the host's IO settings.
template <typename Plugin, typename Host>
Plugin* VykCreateMotionPlugin(VykManager* manager, Host* host, int id)
{
    Plugin* plugin = new Plugin(manager, id, host ? &host->GetStatus() : nullptr);
    if (host)
        plugin->SetSettings(host->GetSettings());
    return plugin;
}
