#include "vyksdk/foundation/platform/VykPlatformLibrary.h"

#include <dlfcn.h>

void* VykPlatformLoadLibrary(const char* path)
{
    if (!path || !path[0])
        return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* VykPlatformGetLibrarySymbol(void* library, const char* name)
{
    if (!library || !name || !name[0])
        return nullptr;
    return dlsym(library, name);
}

bool VykPlatformFreeLibrary(void* library)
{
    return library && dlclose(library) == 0;
}
