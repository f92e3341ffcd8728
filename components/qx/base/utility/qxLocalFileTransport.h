// The transport of the local file system, the default of the transport
// registry, and the helpers of its unit: the system's error text, the
// absolute form of a path and the conversion of file times.
#pragma once

#include "components/qx/base/utility/qxTransport.h"
#include "components/qx/base/utility/qxTransportRegistry.h"

#include <cstdio>

class LocalFileTransport : public qxTransport
{
public:
    // path: the file or directory, '/' or '\' separated.
    explicit LocalFileTransport(const qxString& path);
    ~LocalFileTransport() override;

    // Code 4 without an open file or on a read error; code 3 "End Of File"
    // when the read reached the end (its bytes are valid).
    qxStatus& read(qxStatus& status, void* buffer, uint64_t size, uint64_t* count = nullptr) override;
    // Code 4 without an open file or for a short write.
    qxStatus& write(qxStatus& status, const void* data, uint64_t size, uint64_t* count = nullptr) override;
    // Flags 4 "rb", 8 "wb", 16 "a+b" (1 for text mode). Code 18 for a missing
    // file, 2 for an existing one, 4 otherwise (a mode with both or neither of
    // read and write included).
    qxStatus& open(qxStatus& status, int flags) override;
    // Creates and opens a new file in the path's directory (else the
    // temporary directory) named after the first three characters of its
    // file name; the path becomes the new file's.
    qxStatus& openTemporary(qxStatus& status, int flags) override;
    qxStatus& close(qxStatus& status) override;
    qxStatus& makeDirectory(qxStatus& status) override;
    qxStatus& makeUniqueDirectory(qxStatus& status) override;
    qxStatus& makeDirectories(qxStatus& status) override;
    // Code 12 when the directory text with its separator is longer than 260
    // characters, code 4 when it cannot be listed.
    qxStatus& list(qxStatus& status, std::vector<qxString>& names, bool fullPaths) override;
    // A rename where it can, else the generic move.
    qxStatus& moveTo(qxStatus& status, qxTransport& destination) override;
    qxStatus& remove(qxStatus& status) override;
    // The first successful answer is kept for the transport's life. A
    // symbolic link is never a directory.
    bool isDirectory() override;
    bool isOpen() override { return mFile != nullptr; }
    qxString path() override { return mPath; }
    qxString directory() override;
    qxString fileName() override;
    char16_t separator() override;
    qxString name() override { return qxString(u"LocalFileTransport"); }
    qxStatus& info(qxStatus& status, qxResourceInfo& record) override;
    qxStatus& ownerAndGroup(qxStatus& status, qxResourceInfo& record) override;

    // The mode text for open flags.
    static std::string openMode(int flags);
    // The prefix and directory of temporary files made from path.
    static qxString temporaryPrefix(const qxString& path);
    static qxString temporaryDirectory(const qxString& path);

private:
    std::FILE* openTemporaryFile(const std::string& mode, qxString& name);

    qxString mPath;
    std::FILE* mFile = nullptr;
    bool mTypeKnown = false;
    bool mIsDirectory = false;
};

class LocalFileTransportFactory : public qxTransportFactory
{
public:
    // Never declines: "file:" URLs lose the scheme and their leading slashes
    // (one stays before a path that is not a drive path); any other text is
    // the path itself.
    qxTransport* create(const qxString& path) override;
};

// The system's text for the calling thread's last error, or "An unknown WIN32
// error occurred: %d" with the error number when it has none.
qxString qxSystemErrorText();
// The absolute normalised form of path; code 14 (with the system's text) and
// the normalised path when the working directory cannot be read.
qxStatus& qxLongPathName(qxStatus& status, const qxString& path, qxString& out);
// A file time (100-nanosecond units since 1601-01-01, as two 32-bit halves)
// in seconds since 1970-01-01.
int64_t qxFileTimeToSeconds(uint32_t low, uint32_t high);
