// What the VYK 7 reader tells before a read: the object statistics of
// "Definitions"; and the "Switcher" of a scene.
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/document/VykStatistics.h"

#include <cstring>

void VykNativeReader7Impl::ReadStatistics()
{
    VykFieldIO& io = *fieldIO;
    if (!statistics)
        statistics = new VykCollectingStatistics();
    if (!io.OpenMainSection())
        return;
    if (io.BeginReadField("Definitions")) {
        if (io.BeginReadBlock()) {
            io.ReadIntField("Version", 100);
            const int32_t types = io.GetFieldInstanceCount("ObjectType");
            for (int32_t i = 0; i < types; ++i) {
                if (!io.BeginReadFieldInstance("ObjectType", i))
                    continue;
                const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                if (io.BeginReadBlock()) {
                    statistics->AddItem(name.Buffer(), io.ReadIntField("Count", 0));
                    io.EndReadBlock();
                }
                io.EndReadField();
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    io.RewindFields();
    io.CloseSection();
}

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
            switcher->AddCameraName(cut ? cut + 2 : name.Buffer());
        }
        io.EndReadField();
    }
    return true;
}

bool VykNativeReader7Impl::CopyStatistics(VykStatistics* target) const
{
    if (!target)
        return false;
    if (!statistics) {
        target->Reset();
        return false;
    }
    *target = *statistics;
    return true;
}
