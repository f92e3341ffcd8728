/*
 * Opens an archive from a file or from memory and reports the kind of storage through coreType.
 * Each overload ends in one shared Open function, which looks for the HDF5 signature first and
 * only then hands the bytes to the Ogawa reader. Failure shows as an IArchive that is not valid.
 */
#include "components/alembic/abc/VykAbcFactory.h"

#include "components/alembic/coreogawa/VykAbcOgawaReaders.h"
#include "components/alembic/ogawa/VykOgawaByteSource.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstring>

namespace vykabc {

namespace vyk_abc_factory_detail {

constexpr unsigned char kHdf5Signature[8] = {0x89, 0x48, 0x44, 0x46, 0x0D, 0x0A, 0x1A, 0x0A};

IArchive Open(std::unique_ptr<VykOgawaByteSource> source, const std::string& name, IFactory::CoreType& coreType)
{
    // Set first, so the early returns below report kUnknown unless they choose a more exact value.
    coreType = IFactory::kUnknown;
    if (!source)
        return IArchive();
    unsigned char signature[8];
    // The comparison runs only after a successful read, since signature is uninitialised until
    // then. If the read fails, the Ogawa open decides the result.
    if (source->Read(0, signature, 8) && std::memcmp(signature, kHdf5Signature, 8) == 0) {
        coreType = IFactory::kHDF5;
        return IArchive();
    }
    VykStatus status;
    // The source is given away here and must not be used afterwards.
    std::shared_ptr<VykAbcArchiveReader> reader = VykAbcOgawaOpenArchive(std::move(source), name, &status);
    if (!reader)
        return IArchive();
    coreType = IFactory::kOgawa;
    return IArchive(std::move(reader));
}

} // namespace vyk_abc_factory_detail

IArchive IFactory::getArchive(const std::string& fileName, CoreType& coreType) const
{
    return vyk_abc_factory_detail::Open(VykOgawaFileSource::Open(fileName.c_str(), nullptr), fileName, coreType);
}

IArchive IFactory::getArchive(const std::string& fileName) const
{
    CoreType coreType;
    return getArchive(fileName, coreType);
}

IArchive IFactory::getArchive(const void* data, size_t size, CoreType& coreType) const
{
    // Memory has no file name, so the reader is opened with an empty one.
    return vyk_abc_factory_detail::Open(std::make_unique<VykOgawaMemorySource>(data, size), std::string(), coreType);
}

} // namespace vykabc
