// Feeds arbitrary bytes to the IFF chunk layer: the first byte chooses the
// width (bit 0: 64-bit) and the source (bit 1: a file, else a memory image);
// the rest is the chunk file. Runs the walker, whole-chunk reads and group
// leave and skip. Shared by the fuzz target and the seed tests.
#pragma once

#include "components/iff/qxIffFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qx_iff_fuzz {

inline int CountChunk(qxIffFile* file, qxIffTag*, int32_t size)
{
    // Read a little of every chunk through the file, as a reader would.
    char head[16];
    file->readChunkData(head, size < 16 ? size : 16);
    return 0;
}

inline int CountGroup(qxIffFile*, qxIffTag*, qxIffTag*)
{
    return 0;
}

template <class File>
void Exercise(const std::string& name, bool plain)
{
    auto open = [&](File& file) { return plain ? file.openPlain(name.c_str(), "r") : file.open(name.c_str(), "r"); };
    {
        File file;
        if (!open(file))
            return;
        file.setCallbacks(CountGroup, CountGroup, CountChunk);
        file.walk();
    }
    {
        File file;
        if (!open(file))
            return;
        for (int guard = 0; guard < 64; ++guard) {
            qxIffTag tag;
            qxIffTag type;
            if (file.readGroupHeader(&tag, &type) != 0)
                break;
            for (int chunk = 0; chunk < 64; ++chunk) {
                int32_t size = 0;
                void* data = (chunk & 1) ? file.readChunkAlloc(&tag, &size) : file.readChunk(&tag, &size);
                if (!data) {
                    if (file.readGroupHeader(&tag, &type) == 0)
                        continue;
                    break;
                }
                if (chunk & 1)
                    std::free(data);
            }
            file.leaveGroup();
        }
    }
    {
        File file;
        if (!open(file))
            return;
        for (int guard = 0; guard < 64 && file.skipGroup() == 0; ++guard) {
        }
    }
}

inline void Run(const uint8_t* bytes, size_t size)
{
    if (size < 1)
        return;
    const bool wide = bytes[0] & 1;
    const bool asFile = bytes[0] & 2;
    std::string image(reinterpret_cast<const char*>(bytes + 1), size - 1);
    if (image.empty())
        return;
    std::string name;
    if (asFile) {
        // One scratch file per process, removed at exit.
        static const struct Scratch {
            std::string path = qxIffTempName("iffz");
            ~Scratch() { std::remove(path.c_str()); }
        } scratch;
        const std::string& path = scratch.path;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return;
        std::fwrite(image.data(), 1, image.size(), out);
        std::fclose(out);
        name = path;
    } else {
        name = "mem:" + std::to_string(reinterpret_cast<uintptr_t>(image.data())) + "," + std::to_string(image.size());
    }
    // Probing could hand a memory image to an outside program; the fuzzer
    // stays in the layer.
    const int probe = qxIffSetOption(4, 0);
    if (wide)
        Exercise<qxIffFile8>(name, asFile);
    else
        Exercise<qxIffFile4>(name, asFile);
    qxIffSetOption(4, probe);
}

} // namespace qx_iff_fuzz
