// Opens arbitrary bytes from memory as an Alembic archive and reads every
// object, property, sample and schema value it holds.
#include "tests/support/VykAbcReadEverything.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vykabc::IFactory factory;
    factory.setPolicy(vykabc::ErrorHandler::kQuietNoopPolicy);
    vykabc::IFactory::CoreType coreType = vykabc::IFactory::kUnknown;
    vykabc::IArchive archive = factory.getArchive(data, size, coreType);
    if (!archive.valid())
        return 0;
    std::string application, version, date, description;
    uint32_t api = 0;
    vykabc::GetArchiveInfo(archive, application, version, api, date, description);
    VykAbcReadCounts counts;
    VykAbcReadObject(archive.getTop(), counts);
    return 0;
}
