// An in-memory swap stream for the geometry tests.
#pragma once

#include "vyksdk/foundation/VykIOStream.h"

#include <cstring>
#include <limits>
#include <string>

namespace geometry_swap_stream {

// A swap stream over one in-memory byte string; reads stop at its end.
class MemoryStream : public VykIOStream
{
public:
    std::string bytes;
    size_t readAt = 0;
    // Bytes that Write will still accept, lowered by each call. With 10 left, a write of 8 is
    // taken whole and the next one of 8 stores and returns 2.
    int writeLimit = std::numeric_limits<int>::max();

    int GetState() override { return 0; }
    bool Open(void*) override { return true; }
    bool Close() override { return true; }
    bool Release() override { return true; }
    // Appends at the end wherever readAt stands, so SetPosition affects reads only.
    int Write(const void* data, int size) override
    {
        const int n = size < writeLimit ? size : writeLimit;
        writeLimit -= n;
        bytes.append(static_cast<const char*>(data), size_t(n));
        return n;
    }
    // Returns fewer bytes than asked near the end: with 3 left, a read of 8 gives 3 and the next
    // gives 0. This relies on readAt not lying past the end of bytes.
    int Read(void* buffer, int size) override
    {
        const size_t left = bytes.size() - readAt;
        const size_t n = size_t(size) < left ? size_t(size) : left;
        std::memcpy(buffer, bytes.data() + readAt, n);
        readAt += n;
        return int(n);
    }
    int GetReaderID() override { return -1; }
    int GetWriterID() override { return -1; }
    void Seek(const int64_t&, const int&) override {}
    int64_t GetPosition() override { return int64_t(readAt); }
    void SetPosition(int64_t position) override { readAt = size_t(position); }
    int GetError() override { return 0; }
    void ClearError() override {}
};

} // namespace geometry_swap_stream
