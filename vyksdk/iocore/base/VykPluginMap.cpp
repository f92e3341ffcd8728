/*
 * Holds one process-wide map behind a plain pointer; create and release are a pair, and the getter
 * gives null outside them.
 */
#include "vyksdk/iocore/base/VykPluginMap.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <new>

namespace vyk_plugin_map_detail {

VykPluginNameMap* gPluginMap = nullptr;

} // namespace vyk_plugin_map_detail

void VykCreatePluginMap()
{
    using vyk_plugin_map_detail::gPluginMap;
    if (gPluginMap)
        return;
    gPluginMap = new (VykMalloc(sizeof(VykPluginNameMap))) VykPluginNameMap();
}

void VykReleasePluginMap()
{
    using vyk_plugin_map_detail::gPluginMap;
    if (!gPluginMap)
        return;
    // Placement new on VykMalloc memory rules out delete: destroy first, then free.
    gPluginMap->~VykPluginNameMap();
    VykFree(gPluginMap);
    // Lets a later VykCreatePluginMap build a fresh map.
    gPluginMap = nullptr;
}

VykPluginNameMap* VykGetPluginMap()
{
    return vyk_plugin_map_detail::gPluginMap;
}
