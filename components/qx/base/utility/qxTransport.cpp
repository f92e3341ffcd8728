/*
 * Supplies the default copy, move and recursive removal, built on a transport's own open, read,
 * write, list and remove. Copying a directory creates the target and then calls copyTo on a new
 * resource for each entry, so nested directories recurse the same way. A move is a copy followed
 * by removal of the source. Local statuses hold the single steps, and the caller's status receives
 * the outcome.
 */
#include "components/qx/base/utility/qxTransport.h"

#include "components/qx/base/utility/qxResource.h"

#include <memory>

namespace qx_transport_detail {

constexpr uint64_t kCopyBlock = 4096;

bool IsDotEntry(const qxString& name)
{
    return name == qxString(u".") || name == qxString(u"..");
}

// The generic copy of a file: blocks of 4096 bytes until the read reports the
// end of the file, whose bytes are written too.
qxStatus& CopyFile(qxStatus& status, qxTransport& source, qxTransport& destination)
{
    qxStatus step;
    // A destination that cannot be opened is reported as an I/O error whatever its own code, while
    // a source that cannot be opened passes its own status on.
    if (destination.open(step, kQxOpenWrite | kQxOpenCreate).code() != 0) {
        status = qxStatus::fromCode(qxStatusIOError);
        return status;
    }
    if (source.open(step, kQxOpenRead | kQxOpenShare).code() != 0) {
        // The destination is already open here and has to be closed; the result of that close is
        // dropped so that the open failure is reported.
        qxStatus ignored;
        destination.close(ignored);
        status = step;
        return status;
    }
    qxStatus result;
    unsigned char block[kCopyBlock];
    for (;;) {
        uint64_t got = 0;
        qxStatus readStatus;
        source.read(readStatus, block, kCopyBlock, &got);
        const int32_t code = readStatus.code();
        if (code != 0 && code != qxStatusEndOfFile) {
            result = readStatus;
            break;
        }
        // The last bytes can arrive together with the end-of-file code, so they are written before
        // that code ends the loop. With full reads, a file of 10000 bytes goes as 4096, 4096 and
        // 1808.
        if (got > 0) {
            qxStatus writeStatus;
            if (destination.write(writeStatus, block, got).code() != 0) {
                result = writeStatus;
                break;
            }
        }
        if (code == qxStatusEndOfFile)
            break;
    }
    // Both sides are closed even after a failed read or write, and a close error counts only when
    // nothing failed before it.
    qxStatus closeStatus;
    source.close(closeStatus);
    if (result.code() == 0 && closeStatus.code() != 0)
        result = closeStatus;
    destination.close(closeStatus);
    if (result.code() == 0 && closeStatus.code() != 0)
        result = closeStatus;
    status = result;
    return status;
}

} // namespace qx_transport_detail

qxStatus& qxTransport::openTemporary(qxStatus& status, int)
{
    status = qxStatus(-1, "This function is not implemented.");
    return status;
}

qxStatus& qxTransport::makeUniqueDirectory(qxStatus& status)
{
    status = qxStatus(-1, "This function is not implemented.");
    return status;
}

qxStatus& qxTransport::makeDirectories(qxStatus& status)
{
    status = qxStatus(-1, "This function is not implemented.");
    return status;
}

qxStatus& qxTransport::ownerAndGroup(qxStatus& status, qxResourceInfo& record)
{
    record.owner = "Unknown";
    record.group = "Unknown";
    status = qxStatus(-1, "This function still not supported.");
    return status;
}

qxStatus& qxTransport::copyTo(qxStatus& status, qxTransport& destination)
{
    // CopyFile opens and closes both sides itself, so neither may be open already.
    if (isOpen() || destination.isOpen()) {
        status = qxStatus::fromCode(qxStatusFileOpen);
        return status;
    }
    if (path() == destination.path()) {
        status = qxStatus::fromCode(qxStatusNoOverwritePermission);
        return status;
    }
    if (isDirectory()) {
        qxStatus made;
        destination.makeDirectory(made);
        // An existing directory is accepted, so the copy merges into it.
        if (made.code() == 0 || made.code() == qxStatusFileExists)
            return copyDirectoryContents(status, destination, false);
        status = made;
        return status;
    }
    return qx_transport_detail::CopyFile(status, *this, destination);
}

qxStatus& qxTransport::moveTo(qxStatus& status, qxTransport& destination)
{
    if (isOpen()) {
        status = qxStatus::fromCode(qxStatusFileOpen);
        return status;
    }
    if (path() == destination.path()) {
        status = qxStatus::fromCode(qxStatusNoOverwritePermission);
        return status;
    }
    // The source is removed only after the whole copy reports success; with the generic copy, one
    // failed entry in a directory keeps the source.
    if (copyTo(status, destination).code() != 0)
        return status;
    return remove(status);
}

qxString qxTransportChildPath(qxTransport& transport, const qxString& name)
{
    qxString child = transport.path();
    const char16_t separator = transport.separator();
    // The empty test comes first because length 0 minus 1 would wrap. Both /tmp and /tmp/ with the
    // name a give /tmp/a.
    if (child.IsEmpty() || child.GetAt(child.GetLength() - 1) != separator)
        child.Append(separator);
    return child.Append(name);
}

qxStatus& qxTransport::removeRecursively(qxStatus& status)
{
    std::vector<qxString> names;
    if (list(status, names, false).code() != 0)
        return status;
    for (const qxString& name : names) {
        // Following these two would lead back to this directory or up to its parent.
        if (qx_transport_detail::IsDotEntry(name))
            continue;
        qxResource entry(qxTransportChildPath(*this, name));
        // Failures of single entries are dropped; after a successful listing, the caller gets the
        // status of the final remove.
        qxStatus ignored;
        if (entry.isValid())
            entry.remove(ignored, kQxRemoveFromRecursion);
    }
    return remove(status);
}

qxStatus& qxTransport::copyDirectoryContents(qxStatus& status, qxTransport& destination, bool removeSources)
{
    if (!isDirectory() || !destination.isDirectory()) {
        status = qxStatus::fromCode(qxStatusNotADirectory);
        return status;
    }
    std::vector<qxString> names;
    if (list(status, names, false).code() != 0)
        return status;
    qxStatus result;
    for (const qxString& name : names) {
        if (qx_transport_detail::IsDotEntry(name))
            continue;
        qxResource source(qxTransportChildPath(*this, name));
        qxResource target(qxTransportChildPath(destination, name));
        qxStatus copied;
        if (!source.isValid() || !target.isValid())
            copied = qxStatus::fromCode(qxStatusNotImplemented);
        else
            source.copyTo(copied, target);
        if (copied.code() == 0 && removeSources) {
            qxStatus ignored;
            source.remove(ignored, kQxRemoveSelfOnly);
        }
        // If the second of three entries fails, the third is still tried and the second's status
        // is the one kept.
        if (copied.code() != 0 && result.code() == 0)
            result = copied;
    }
    status = result;
    return status;
}
