// Counts of a 3DS file as a second, independent reader sees them; the
// toolkit's tests compare what it writes against them.
#pragma once

#include <cstdint>
#include <string>

struct Tk3dsPeerCounts
{
    uint32_t meshes = 0, points = 0, faces = 0, texels = 0;
    uint32_t materials = 0, cameras = 0, lights = 0, nodes = 0;
    uint32_t frames = 0;
    // Keys of the tracks the SDK's reader imports.
    uint32_t keys = 0;
    bool operator==(const Tk3dsPeerCounts&) const = default;
};

// Whether the second reader is built in.
bool Tk3dsPeerAvailable();
// False when the reader is missing or refuses the file.
bool Tk3dsPeerCount(const std::string& path, Tk3dsPeerCounts* counts);
