// Plug-in libraries loaded by UTF-8 path, and their entry points.
#pragma once

class VykDynamicLibrary
{
public:
    VykDynamicLibrary() = delete;

    // The library's handle; null for a null or empty path or when it cannot be loaded.
    static void* Load(const char* path);
    // The entry point name of the library; null for a null handle, an empty
    // name or a name the library does not export.
    static void* GetSymbol(void* handle, const char* name);
    // Releases the library; false for null or when the system refuses.
    static bool Free(void* handle);
};
