// Two small helpers of the reader: producer camera names and name lookup.
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include <cstring>

// The prefix is compared first, so name + 7 lies inside the text. The rest must match in full:
// "Model::Producer Top" gives "Producer Top", but "Model::Producer Top2" keeps its prefix. A null
// name gives an empty string.
VykString VykNativeReader7Impl::ProducerCameraNameFromModelName(const char* name)
{
    static constexpr const char* kCameras[] = {"Producer Perspective", "Producer Top",   "Producer Bottom",
                                               "Producer Front",       "Producer Back",  "Producer Right",
                                               "Producer Left",        "Camera Switcher"};
    if (!name)
        return VykString();
    if (std::strncmp(name, "Model::", 7) == 0) {
        for (const char* camera : kCameras) {
            if (std::strcmp(name + 7, camera) == 0)
                return VykString(camera);
        }
    }
    return VykString(name);
}

int VykNativeReader7Impl::FindNameIndex(const char* name, const VykArray<VykString*>& names)
{
    if (!name)
        return -1;
    for (int i = 0; i < names.GetCount(); ++i) {
        // Null entries are skipped but still count as positions; the comparison is case-sensitive.
        if (names[i] && std::strcmp(names[i]->Buffer(), name) == 0)
            return i;
    }
    return -1;
}
