// The "Switcher" record: the default camera and the switcher's camera names.
#include "vyksdk/formats/vyk/v7/VykSwitcherRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"

#include <cstring>

bool VykSwitcherRecordReader::ReadSwitcher(VykCameraSwitcher* switcher)
{
    VykFieldIO& io = *mRecords.fieldIO;
    // No switcher is no error: nothing is read and the caller goes on.
    if (!switcher)
        return true;
    switcher->SetDefaultCameraIndex(io.ReadIntField("CameraId", 0));
    // Cleared even when "CameraIndexName" is missing, so the list is then empty.
    switcher->ClearCameraNames();
    if (io.BeginReadField("CameraIndexName")) {
        while (io.GetRemainingValueCount() > 0) {
            const VykString name = io.ReadString();
            // The first "::" counts: "A::B::C" gives "B::C", and a name without one is kept whole.
            const char* cut = std::strstr(name.Buffer(), "::");
            switcher->AddCameraName(cut ? cut + 2 : name.Buffer());
        }
        io.EndReadField();
    }
    return true;
}
