// Transports: one path under one access scheme, with reading, writing,
// directory operations, copying, moving and queries. Every status-returning
// operation writes its result into the caller's status and returns it.
#pragma once

#include "components/qx/base/utility/qxStatus.h"
#include "components/qx/base/utility/qxString.h"

#include <cstdint>
#include <string>
#include <vector>

// Open flags, combined with |.
constexpr int kQxOpenText = 1;
constexpr int kQxOpenShare = 2;
constexpr int kQxOpenRead = 4;
constexpr int kQxOpenWrite = 8;
constexpr int kQxOpenAppend = 16;
constexpr int kQxOpenCreate = 32;

// What a transport tells about its path.
struct qxResourceInfo {
    bool exists = false;     // a directory or a regular file
    bool readable = false;   // set only when exists
    bool writable = false;   // set only when exists
    bool isDirectory = false;
    bool isFile = false;     // a regular file
    bool reserved1 = false;
    bool reserved2 = false;
    int32_t size = 0;        // bytes (at most INT32_MAX)
    int64_t creationTime = 0;     // seconds since 1970-01-01 UTC
    int64_t modificationTime = 0; // seconds since 1970-01-01 UTC
    std::string owner;
    std::string group;

    void reset() { *this = qxResourceInfo(); }
};

// What can be read and written.
class qxStream
{
public:
    virtual ~qxStream() = default;
    // Reads up to size bytes; count (when given) receives the number read.
    virtual qxStatus& read(qxStatus& status, void* buffer, uint64_t size, uint64_t* count = nullptr) = 0;
    virtual qxStatus& write(qxStatus& status, const void* data, uint64_t size, uint64_t* count = nullptr) = 0;
};

class qxTransport : public qxStream
{
public:
    virtual qxStatus& open(qxStatus& status, int flags) = 0;
    // Code -1 "This function is not implemented." unless a transport has it.
    virtual qxStatus& openTemporary(qxStatus& status, int flags);
    virtual qxStatus& close(qxStatus& status) = 0;
    virtual qxStatus& makeDirectory(qxStatus& status) = 0;
    virtual qxStatus& makeUniqueDirectory(qxStatus& status);
    virtual qxStatus& makeDirectories(qxStatus& status);
    // Fills names with the directory's entries ("." and ".." included), as
    // full paths when fullPaths is set.
    virtual qxStatus& list(qxStatus& status, std::vector<qxString>& names, bool fullPaths) = 0;
    // The generic copy: a directory recursively, a file in 4096-byte blocks.
    virtual qxStatus& copyTo(qxStatus& status, qxTransport& destination);
    // The generic move: a copy, then removal of this resource.
    virtual qxStatus& moveTo(qxStatus& status, qxTransport& destination);
    virtual qxStatus& remove(qxStatus& status) = 0;
    virtual bool isDirectory() = 0;
    virtual bool isOpen() = 0;
    virtual qxString path() = 0;
    virtual qxString directory() = 0;
    virtual qxString fileName() = 0;
    virtual char16_t separator() = 0;
    // The transport's kind.
    virtual qxString name() = 0;
    virtual qxStatus& info(qxStatus& status, qxResourceInfo& record) = 0;
    // Owner and group "Unknown" and code -1 unless a transport has them.
    virtual qxStatus& ownerAndGroup(qxStatus& status, qxResourceInfo& record);

    // Removes the directory's entries (each through its own resource), then
    // the directory itself.
    qxStatus& removeRecursively(qxStatus& status);
    // Copies every entry into the directory destination, going on after a
    // failure; the result is the first failure. removeSources removes each
    // entry copied.
    qxStatus& copyDirectoryContents(qxStatus& status, qxTransport& destination, bool removeSources);
};

// path + separator (unless path already ends with one) + name.
qxString qxTransportChildPath(qxTransport& transport, const qxString& name);
