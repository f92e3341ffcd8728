// Inside the platform layer only: the system's stat record as the layer's
// file status.
#pragma once

#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <sys/stat.h>

void VykPlatformFromStat(const struct stat& s, VykFileStatus& out);
