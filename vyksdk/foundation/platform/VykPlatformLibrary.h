// Shared libraries loaded at run time: the system's loader behind the SDK's
// plug-in libraries. Handles are opaque; null stands for no library.
#pragma once

// Loads the library at path, resolving all its symbols now; null on failure.
void* VykPlatformLoadLibrary(const char* path);

// The address of the exported symbol name; null when absent.
void* VykPlatformGetLibrarySymbol(void* library, const char* name);

// Releases a handle from VykPlatformLoadLibrary; true on success.
bool VykPlatformFreeLibrary(void* library);
