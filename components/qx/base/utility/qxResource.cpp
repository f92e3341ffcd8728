/*
 * Forwards stream, file and directory operations to one owned transport, which is either looked up
 * for a path in the transport registry or adopted from the caller. Member operations that report a
 * status pass a guard first: Refuse answers when there is no transport, RefuseWhileOpen also when
 * the file is open. The guards fill the caller's status and the method returns that same
 * reference, so a refused call never reaches the transport. Queries without a status, such as
 * path(), fall back to a default value instead.
 */
#include "components/qx/base/utility/qxResource.h"

#include "components/qx/base/utility/qxPath.h"
#include "components/qx/base/utility/qxTransportRegistry.h"

qxResource::qxResource(const qxString& path) : mTransport(qxTransportRegistry::instance().find(path)) {}

qxResource::qxResource(qxTransport* transport) : mTransport(transport) {}

qxResource::~qxResource() = default;

// True means the call is refused and status holds the reason. On false the status is left as it
// came and mTransport may be dereferenced.
bool qxResource::Refuse(qxStatus& status)
{
    if (mTransport)
        return false;
    status = qxStatus::fromCode(qxStatusNotImplemented);
    return true;
}

qxStatus& qxResource::read(qxStatus& status, void* buffer, uint64_t size, uint64_t* count)
{
    return Refuse(status) ? status : mTransport->read(status, buffer, size, count);
}

qxStatus& qxResource::write(qxStatus& status, const void* data, uint64_t size, uint64_t* count)
{
    return Refuse(status) ? status : mTransport->write(status, data, size, count);
}

// The transport test comes first because isOpen() is called through the transport.
bool qxResource::RefuseWhileOpen(qxStatus& status)
{
    if (Refuse(status))
        return true;
    if (!mTransport->isOpen())
        return false;
    status = qxStatus::fromCode(qxStatusFileOpen);
    return true;
}

qxStatus& qxResource::open(qxStatus& status, int flags)
{
    return RefuseWhileOpen(status) ? status : mTransport->open(status, flags);
}

qxStatus& qxResource::openTemporary(qxStatus& status, int flags)
{
    return RefuseWhileOpen(status) ? status : mTransport->openTemporary(status, flags);
}

qxStatus& qxResource::makeDirectory(qxStatus& status)
{
    return RefuseWhileOpen(status) ? status : mTransport->makeDirectory(status);
}

qxStatus& qxResource::makeUniqueDirectory(qxStatus& status)
{
    return RefuseWhileOpen(status) ? status : mTransport->makeUniqueDirectory(status);
}

qxStatus& qxResource::makeDirectories(qxStatus& status)
{
    return RefuseWhileOpen(status) ? status : mTransport->makeDirectories(status);
}

qxStatus& qxResource::copyTo(qxStatus& status, qxResource& destination)
{
    // The destination is tested for a transport because it is dereferenced below; its open state
    // is not looked at here.
    if (RefuseWhileOpen(status) || destination.Refuse(status))
        return status;
    return mTransport->copyTo(status, *destination.mTransport);
}

qxStatus& qxResource::moveTo(qxStatus& status, qxResource& destination)
{
    if (RefuseWhileOpen(status) || destination.Refuse(status))
        return status;
    return mTransport->moveTo(status, *destination.mTransport);
}

qxStatus& qxResource::close(qxStatus& status)
{
    if (Refuse(status))
        return status;
    if (!mTransport->isOpen()) {
        status = qxStatus::fromCode(qxStatusFileNotOpen);
        return status;
    }
    return mTransport->close(status);
}

qxStatus& qxResource::list(qxStatus& status, std::vector<qxString>& names, bool fullPaths)
{
    if (Refuse(status))
        return status;
    if (!mTransport->isDirectory()) {
        status = qxStatus::fromCode(qxStatusNotADirectory);
        return status;
    }
    // Cleared after both tests, so a refused call leaves the caller's names as they were.
    names.clear();
    return mTransport->list(status, names, fullPaths);
}

qxStatus& qxResource::remove(qxStatus& status, int flags)
{
    if (RefuseWhileOpen(status))
        return status;
    // Files take the single removal as well. The flag is tested as a bit, so flags 192 (64 + 128)
    // still remove the directory alone, while 0 or 128 take its entries too.
    if (!mTransport->isDirectory() || (flags & kQxRemoveSelfOnly))
        return mTransport->remove(status);
    return mTransport->removeRecursively(status);
}

bool qxResource::isDirectory()
{
    return mTransport && mTransport->isDirectory();
}

bool qxResource::isOpen()
{
    return mTransport && mTransport->isOpen();
}

qxString qxResource::path()
{
    return mTransport ? mTransport->path() : qxString();
}

qxString qxResource::directory()
{
    return mTransport ? mTransport->directory() : qxString();
}

qxString qxResource::fileName()
{
    return mTransport ? mTransport->fileName() : qxString();
}

char16_t qxResource::separator()
{
    return mTransport ? mTransport->separator() : qxPath::GetSeparator();
}

qxString qxResource::name()
{
    return mTransport ? mTransport->name() : qxString();
}

qxStatus& qxResource::info(qxStatus& status, qxResourceInfo& record, bool withOwnerAndGroup)
{
    // Reset before the guard, so a refused call leaves a reset record and not the facts of an
    // earlier one.
    record.reset();
    if (Refuse(status))
        return status;
    // Owner and group are read only after the basic facts came back with code 0, and they report
    // into the same status.
    if (mTransport->info(status, record).code() == 0 && withOwnerAndGroup)
        mTransport->ownerAndGroup(status, record);
    return status;
}

qxStatus qxResource::queryInfo(const qxString& path, qxResourceInfo& record)
{
    // The transport found is owned by this call and released when it returns.
    std::unique_ptr<qxTransport> transport(qxTransportRegistry::instance().find(path));
    if (!transport)
        return qxStatus::fromCode(qxStatusNotImplemented);
    // Unlike in info(), the reset follows the transport test, so code 1 leaves the caller's record
    // untouched.
    record.reset();
    qxStatus status;
    return transport->info(status, record);
}

qxStatus qxResource::queryInfo(const qxPath& path, qxResourceInfo& record)
{
    return queryInfo(path.GetText(), record);
}
