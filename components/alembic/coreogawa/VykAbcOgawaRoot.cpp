/*
 * Turns the fixed children of an archive's root group into one VykAbcOgawaRoot.
 * VykAbcOgawaReadRoot fetches each child as a whole block through ReadRootBlock, hands the bytes
 * to the parser for that record, and stops at the first failure. The versions come first, so later
 * blocks are interpreted only once the layout is known to be readable. Results gather in a local
 * root and reach the caller only when every step has succeeded.
 */
#include "components/alembic/coreogawa/VykAbcOgawaRoot.h"

#include "components/alembic/coreogawa/VykAbcOgawaBlocks.h"
#include "components/alembic/ogawa/VykOgawaArchive.h"
#include "vyksdk/foundation/VykStatus.h"

namespace vyk_abc_ogawa_root_detail {

enum RootChild : size_t {
    LayoutVersion = 0,
    LibraryVersion = 1,
    TopObject = 2,
    ArchiveMetadata = 3,
    TimeSamplings = 4,
    IndexedMetadata = 5,
    ChildCount = 6,
};

bool Fail(VykStatus* status, const char* message)
{
    // Callers may pass a null status. The result is false in either case, so a check can return
    // this call directly.
    if (status)
        status->SetCodeMessage(VykStatus::InvalidFile, "%s", message);
    return false;
}

bool ReadRootBlock(VykOgawaArchive& archive, size_t index, std::string& out, VykStatus* status)
{
    VykOgawaData data;
    if (!archive.OpenData(archive.Root(), index, data, status))
        return false;
    // A block that cannot be opened leaves the status to OpenData; only a failed read is reported
    // here.
    return VykAbcOgawaReadBlock(data, out) || Fail(status, "Cannot read an archive record");
}

bool ReadVersion(VykOgawaArchive& archive, size_t index, int32_t& out, VykStatus* status)
{
    std::string block;
    if (!ReadRootBlock(archive, index, block, status))
        return false;
    if (block.size() != 4)
        return Fail(status, "An archive version is not 4 bytes long");
    uint32_t value = 0;
    // The bytes are stored lowest first, so the loop starts at the last one. The bytes 0F 27 00 00
    // give 0, 0, 0x27 and then 0x270F, which is 9999.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(block[i]);
    out = static_cast<int32_t>(value);
    return true;
}

} // namespace vyk_abc_ogawa_root_detail

bool VykAbcOgawaReadBlock(const VykOgawaData& data, std::string& out)
{
    // The block's size was checked against the file when it was located.
    out.assign(static_cast<size_t>(data.Size()), '\0');
    if (data.ReadAll(out.data()))
        return true;
    // A failed read may have filled part of the buffer, so the caller gets an empty string
    // instead.
    out.clear();
    return false;
}

bool VykAbcOgawaReadRoot(VykOgawaArchive& archive, VykAbcOgawaRoot& out, VykStatus* status)
{
    using namespace vyk_abc_ogawa_root_detail;
    // Resetting out first means a failed call leaves default values, not the records of an earlier
    // archive.
    out = VykAbcOgawaRoot();
    if (status)
        status->Clear();
    VykAbcOgawaRoot root;
    // Further children are accepted and ignored. This check must come before the reads below,
    // which use fixed child positions.
    if (archive.Root().ChildCount() < ChildCount)
        return Fail(status, "The archive's root has fewer than six children");
    if (!ReadVersion(archive, LayoutVersion, root.layoutVersion, status)
        || !ReadVersion(archive, LibraryVersion, root.libraryVersion, status))
        return false;
    if (root.layoutVersion != 0)
        return Fail(status, "Unknown archive layout version");
    if (root.libraryVersion < VykAbcOgawaRoot::kMinLibraryVersion)
        return Fail(status, "The archive was written by a library too old to read");
    std::string block;
    if (!ReadRootBlock(archive, ArchiveMetadata, block, status))
        return false;
    root.archiveMetadata = VykAbcMetadata::Parse(block);
    if (!ReadRootBlock(archive, TimeSamplings, block, status))
        return false;
    if (!VykAbcOgawaParseTimeSamplings(block, root.samplings, root.maxSamples))
        return Fail(status, "The archive's time samplings are damaged");
    // The default sampling needs its own entry in maxSamples, because the two lists are indexed
    // alike.
    if (root.samplings.empty()) {
        root.samplings.emplace_back();
        root.maxSamples.push_back(0);
    }
    if (!ReadRootBlock(archive, IndexedMetadata, block, status))
        return false;
    if (!VykAbcOgawaParseIndexedMetadata(block, root.indexedMetadata))
        return Fail(status, "The archive's metadata table is damaged");
    root.metadataTable = VykAbcOgawaMetadataTable(root.indexedMetadata);
    if (!archive.OpenGroup(archive.Root(), TopObject, root.topObject, status))
        return false;
    out = std::move(root);
    return true;
}
