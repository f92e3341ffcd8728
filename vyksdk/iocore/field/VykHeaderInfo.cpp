/*
 * Returns the header record and its camera resolution to their empty state, and supplies the
 * default extension hook, which reads nothing and lets the read succeed.
 */
#include "vyksdk/iocore/field/VykHeaderInfo.h"

void VykRenderResolution::Reset()
{
    valid = false;
    cameraName.Clear();
    resolutionMode.Clear();
    width = 0.0;
    height = 0.0;
}

VykHeaderInfo::~VykHeaderInfo() = default;

void VykHeaderInfo::Reset()
{
    resolution.Reset();
    fileVersion = 0;
    timeStampPresent = false;
    year = month = day = hour = minute = second = millisecond = 0;
    creator.Clear();
    flagIOPlugin = false;
    flagPLE = false;
}

bool VykHeaderInfo::OnReadExtension(VykFieldIO*)
{
    return true;
}
