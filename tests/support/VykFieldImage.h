// Field-IO images for storage tests: a memory file written by a callback,
// and a reader opened on a copy of such an image.
#pragma once

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using VykFieldImageBytes = std::vector<uint8_t>;

// A version-7 memory file (binary or ASCII) holding what fill writes.
inline VykFieldImageBytes VykWriteFieldImage(bool binary, const std::function<void(VykFieldIO&)>& fill)
{
    VykStatus status;
    VykFieldIO io(false, &status);
    io.SetVersion7Mode(true);
    VykHeaderInfo info;
    info.fileVersion = 7400;
    EXPECT_TRUE(io.CreateMemory(nullptr, 0, nullptr, binary, false, &info)) << status.GetErrorString();
    fill(io);
    EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();
    void* block = nullptr;
    int64_t size = 0;
    io.Close(&block, &size);
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    VykFieldImageBytes image(bytes, bytes + (bytes ? size : 0));
    VykFree(block);
    return image;
}

// A reader over its own copy of an image.
class VykFieldImageReader
{
public:
    explicit VykFieldImageReader(const VykFieldImageBytes& image) : data(image), io(false, &status)
    {
        io.SetVersion7Mode(true);
        if (data.empty())
            data.push_back(0);
        opened = io.OpenMemory(data.data(), image.size());
    }
    VykFieldImageBytes data;
    VykStatus status;
    VykFieldIO io;
    bool opened = false;
};
