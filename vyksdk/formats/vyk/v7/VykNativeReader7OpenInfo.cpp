// The "Switcher" of a scene.
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"

#include <cstring>

// Fills a camera switcher from the fields at the reader's current position: first the default
// camera index, then the camera names in file order, with the old list cleared beforehand. A null
// switcher is no error.
bool VykNativeReader7Impl::ReadSwitcher(VykCameraSwitcher* switcher)
{
    VykFieldIO& io = *fieldIO;
    if (!switcher)
        return true;
    switcher->SetDefaultCameraIndex(io.ReadIntField("CameraId", 0));
    switcher->ClearCameraNames();
    if (io.BeginReadField("CameraIndexName")) {
        while (io.GetRemainingValueCount() > 0) {
            const VykString name = io.ReadString();
            const char* cut = std::strstr(name.Buffer(), "::");
            // Names are stored without the part up to the first "::".
            switcher->AddCameraName(cut ? cut + 2 : name.Buffer());
        }
        io.EndReadField();
    }
    return true;
}
