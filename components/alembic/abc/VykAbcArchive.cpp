/*
 * Answers questions about a whole archive by forwarding them to the reader that an IArchive
 * shares. A handle without a reader still answers, with an empty name, an invalid top object, zero
 * counts and null samplings. GetArchiveInfo works the same way on the reader's metadata, turning
 * stored text into separate outputs.
 */
#include "components/alembic/abc/VykAbcArchive.h"

#include <charconv>

namespace vykabc {

const std::string& IArchive::getName() const
{
    // The name is returned by reference, so the fallback needs static storage; a local string
    // would be gone before the caller reads it.
    static const std::string kEmpty;
    return mReader ? mReader->GetName() : kEmpty;
}

IObject IArchive::getTop() const
{
    return mReader ? IObject(mReader, mReader->GetTop()) : IObject();
}

uint32_t IArchive::getNumTimeSamplings() const
{
    return mReader ? static_cast<uint32_t>(mReader->GetTimeSamplingCount()) : 0;
}

TimeSamplingPtr IArchive::getTimeSampling(uint32_t index) const
{
    const VykAbcTimeSampling* sampling = mReader ? mReader->GetTimeSampling(index) : nullptr;
    // Builds a new object on each call, so two calls for one index give different pointers.
    // Compare samplings by content, not by pointer.
    return sampling ? std::make_shared<TimeSampling>(*sampling) : nullptr;
}

bool IArchive::getMaxNumSamplesForTimeSamplingIndex(uint32_t index, uint64_t& out) const
{
    out = 0;
    // The range is tested here so that false can be told from a largest count of 0. With 3
    // samplings, indices 0 to 2 pass and 3 returns false.
    if (!mReader || index >= mReader->GetTimeSamplingCount())
        return false;
    out = mReader->GetMaxSamples(index);
    return true;
}

void GetArchiveInfo(const IArchive& archive, std::string& applicationWriter, std::string& alembicVersion,
                    uint32_t& apiVersion, std::string& dateWritten, std::string& userDescription, double& dccFps)
{
    // Reset before the reader is tested, so an invalid archive cannot leave values from an earlier
    // call.
    applicationWriter.clear();
    alembicVersion.clear();
    apiVersion = 0;
    dateWritten.clear();
    userDescription.clear();
    dccFps = 0.0;
    const VykAbcArchiveReader* reader = archive.getPtr();
    if (!reader)
        return;
    const VykAbcMetadata& metadata = reader->GetMetadata();
    applicationWriter = metadata.Get("_ai_Application");
    alembicVersion = metadata.Get("_ai_AlembicVersion");
    apiVersion = static_cast<uint32_t>(reader->GetLibraryVersion());
    dateWritten = metadata.Get("_ai_DateWritten");
    userDescription = metadata.Get("_ai_Description");
    // Parsing stops at the first character that does not fit: "24 fps" gives 24, while empty text
    // or "fps 24" fails and leaves dccFps at 0.
    const std::string& fps = metadata.Get("_ai_DCC_FPS");
    double value = 0.0;
    // A locale-free parse: the text is written with a '.' whatever the locale.
    if (std::from_chars(fps.data(), fps.data() + fps.size(), value).ec == std::errc())
        dccFps = value;
}

void GetArchiveInfo(const IArchive& archive, std::string& applicationWriter, std::string& alembicVersion,
                    uint32_t& apiVersion, std::string& dateWritten, std::string& userDescription)
{
    double fps = 0.0;
    GetArchiveInfo(archive, applicationWriter, alembicVersion, apiVersion, dateWritten, userDescription, fps);
}

} // namespace vykabc
