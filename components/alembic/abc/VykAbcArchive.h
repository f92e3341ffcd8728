// Archive handles under the names archive callers use, and the standard
// archive information stored in the archive's metadata.
#pragma once

#include "components/alembic/abc/VykAbcObject.h"
#include "components/alembic/abc/VykAbcSampleSelector.h"
#include "components/alembic/core/VykAbcReaders.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vykabc {

class IArchive
{
public:
    IArchive() = default;
    explicit IArchive(std::shared_ptr<VykAbcArchiveReader> reader) : mReader(std::move(reader)) {}

    bool valid() const { return mReader != nullptr; }
    explicit operator bool() const { return valid(); }

    // The empty text when not valid.
    const std::string& getName() const;
    // The top object "/"; not valid when the archive is not.
    IObject getTop() const;
    // The version of the library that wrote the archive (10600 for 1.6.0).
    int32_t getArchiveVersion() const { return mReader ? mReader->GetLibraryVersion() : 0; }
    uint32_t getNumTimeSamplings() const;
    // Null for an index out of range.
    TimeSamplingPtr getTimeSampling(uint32_t index) const;
    // The largest sample count of the properties using sampling index; false
    // when the archive or the index is not valid.
    bool getMaxNumSamplesForTimeSamplingIndex(uint32_t index, uint64_t& out) const;

    VykAbcArchiveReader* getPtr() const { return mReader.get(); }
    const std::shared_ptr<VykAbcArchiveReader>& getSharedPtr() const { return mReader; }

private:
    std::shared_ptr<VykAbcArchiveReader> mReader;
};

// The archive metadata's standard keys: the application that wrote it, the
// library's version text and number, the date, the user's description and
// the application's frames per second (0 when not stored or not a number).
void GetArchiveInfo(const IArchive& archive, std::string& applicationWriter, std::string& alembicVersion,
                    uint32_t& apiVersion, std::string& dateWritten, std::string& userDescription, double& dccFps);
void GetArchiveInfo(const IArchive& archive, std::string& applicationWriter, std::string& alembicVersion,
                    uint32_t& apiVersion, std::string& dateWritten, std::string& userDescription);

} // namespace vykabc
