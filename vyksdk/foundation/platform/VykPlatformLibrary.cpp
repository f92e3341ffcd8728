/*
 * Thin layer over dlopen, dlsym and dlclose that turns away empty paths, empty names and null
 * handles before they reach the loader.
 */
#include "vyksdk/foundation/platform/VykPlatformLibrary.h"

#include "vyksdk/foundation/platform/VykPlatformPath.h"

#include <dlfcn.h>

void* VykPlatformLoadLibrary(const char* path)
{
    const VykPlatformPath native(path);
    if (native.IsEmpty())
        return nullptr;
    // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded later.
    return dlopen(native.Get(), RTLD_NOW | RTLD_LOCAL);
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
