/*
 * Turns away null and empty arguments before the platform layer sees them, so a null handle from a
 * failed Load can go on to GetSymbol or Free.
 */
#include "vyksdk/foundation/VykDynamicLibrary.h"

#include "vyksdk/foundation/platform/VykPlatformLibrary.h"

void* VykDynamicLibrary::Load(const char* path)
{
    if (!path || !path[0])
        return nullptr;
    return VykPlatformLoadLibrary(path);
}

void* VykDynamicLibrary::GetSymbol(void* handle, const char* name)
{
    if (!handle || !name || !name[0])
        return nullptr;
    return VykPlatformGetLibrarySymbol(handle, name);
}

bool VykDynamicLibrary::Free(void* handle)
{
    if (!handle)
        return false;
    return VykPlatformFreeLibrary(handle);
}
