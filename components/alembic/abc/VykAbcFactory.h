// Opens archives and reports which storage back end a file uses. Only the
// Ogawa back end is read; files of the older HDF5 back end are recognised by
// their signature and reported, never opened. Errors never throw: the
// policy is kept for callers that set it, and every policy is quiet here.
#pragma once

#include "components/alembic/abc/VykAbcArchive.h"

#include <cstddef>
#include <string>

namespace vykabc {

struct ErrorHandler {
    enum Policy { kThrowPolicy, kNoisyNoopPolicy, kQuietNoopPolicy };
};

class IFactory
{
public:
    enum CoreType { kHDF5 = 0, kOgawa = 1, kLayer = 2, kUnknown = 3 };

    void setPolicy(ErrorHandler::Policy policy) { mPolicy = policy; }
    ErrorHandler::Policy getPolicy() const { return mPolicy; }
    // Kept for callers; positional reads let any number of threads share
    // one open file, so the count changes nothing.
    void setOgawaNumStreams(size_t count) { mStreams = count; }
    size_t getOgawaNumStreams() const { return mStreams; }

    // The archive of fileName: valid with kOgawa when it opened; not valid
    // with kHDF5 for the HDF5 signature and kUnknown for anything else (a
    // damaged Ogawa file included).
    IArchive getArchive(const std::string& fileName, CoreType& coreType) const;
    IArchive getArchive(const std::string& fileName) const;
    // The same for an archive held in memory, which must outlive the archive.
    IArchive getArchive(const void* data, size_t size, CoreType& coreType) const;

private:
    ErrorHandler::Policy mPolicy = ErrorHandler::kThrowPolicy;
    size_t mStreams = 4;
};

} // namespace vykabc
