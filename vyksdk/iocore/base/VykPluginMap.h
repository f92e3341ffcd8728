// The process-wide ordered map of plug-in names. The first manager creates it
// and the last one releases it.
#pragma once

#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/foundation/VykString.h"

using VykPluginNameMap = VykMap<VykString, void*>;

// Creates the map; nothing when it exists.
void VykCreatePluginMap();
// Clears and frees the map; nothing when there is none.
void VykReleasePluginMap();
// The map, or null while none exists.
VykPluginNameMap* VykGetPluginMap();
