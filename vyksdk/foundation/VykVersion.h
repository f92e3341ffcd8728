// The SDK's release version, known at compile time. The build reads the three
// numbers from here: the CMake package, the pkg-config file and the shared
// libraries' SONAME carry the same version.
//
// VYK_SDK_CREATOR_VERSION is a second, separate version: the one
// VykManager::GetVersion() reports and the VYK writers store in every file as
// its creator ("VYK SDK/VYK Plugins version 2020.1"). Files already written
// carry it, so it does not follow the release version.
#pragma once

#define VYK_SDK_VERSION_MAJOR 1
#define VYK_SDK_VERSION_MINOR 0
#define VYK_SDK_VERSION_PATCH 0

#define VYK_SDK_VERSION_TEXT_(x) #x
#define VYK_SDK_VERSION_TEXT(x) VYK_SDK_VERSION_TEXT_(x)
// "1.0.0"
#define VYK_SDK_VERSION_STRING                                                                                        \
    VYK_SDK_VERSION_TEXT(VYK_SDK_VERSION_MAJOR)                                                                       \
    "." VYK_SDK_VERSION_TEXT(VYK_SDK_VERSION_MINOR) "." VYK_SDK_VERSION_TEXT(VYK_SDK_VERSION_PATCH)
// One number that grows with each release: 10000 * major + 100 * minor + patch.
#define VYK_SDK_VERSION_NUMBER (VYK_SDK_VERSION_MAJOR * 10000 + VYK_SDK_VERSION_MINOR * 100 + VYK_SDK_VERSION_PATCH)

#define VYK_SDK_CREATOR_VERSION "2020.1"
