/*
 * Answers simple file requests by handing each path to the transport registry and folding the
 * outcome into a count, a flag or a 0/1 code. The narrow and char16_t overloads convert their text
 * to qxString and share one helper per task, so behaviour is changed in the helper. The qxFsPath
 * functions go through qxResource::queryInfo() instead. No state is kept between calls: resources
 * and transports obtained from the registry are owned by the call and deleted when it returns.
 */
#include "components/qx/base/utility/qxFileSystem.h"

#include "components/qx/base/utility/qxResource.h"
#include "components/qx/base/utility/qxTransportRegistry.h"

#include <memory>

namespace qx_file_system_detail {

int32_t ReadFile(const qxString& path, void* buffer, int32_t size)
{
    if (!buffer || size < 0)
        return -1;
    if (size == 0)
        return 0;
    std::unique_ptr<qxResource> resource(qxTransportRegistry::instance().open(path));
    if (!resource)
        return -1;
    qxStatus status;
    if (resource->open(status, kQxOpenRead).code() != 0)
        return -1;
    uint64_t count = 0;
    // A non-zero code fails the call even if some bytes arrived. With the local transport, asking
    // a 10-byte file for 16 bytes ends in an end-of-file status and gives -1, while asking for
    // exactly 10 returns 10.
    if (resource->read(status, buffer, static_cast<uint64_t>(size), &count).code() != 0)
        return -1;
    return static_cast<int32_t>(count);
}

int32_t Copy(const qxString& source, const qxString& destination)
{
    std::unique_ptr<qxResource> from(qxTransportRegistry::instance().open(source));
    std::unique_ptr<qxResource> to(qxTransportRegistry::instance().open(destination));
    // A path no transport serves is a failure.
    if (!from || !to)
        return 1;
    qxStatus status;
    from->copyTo(status, *to);
    return status.code() != 0 ? 1 : 0;
}

bool Info(const qxString& path, qxResourceInfo& record)
{
    std::unique_ptr<qxTransport> transport(qxTransportRegistry::instance().find(path));
    if (!transport)
        return false;
    // The local transport reports success for a missing path and leaves the record untouched, so
    // old contents must be cleared first and callers have to test the record's fields as well as
    // the result.
    record.reset();
    qxStatus status;
    return transport->info(status, record).code() == 0;
}

bool Exists(const qxString& path)
{
    qxResourceInfo record;
    return Info(path, record) && record.exists;
}

bool IsWritable(const qxString& path)
{
    qxResourceInfo record;
    return Info(path, record) && record.writable;
}

} // namespace qx_file_system_detail

using namespace qx_file_system_detail;

int32_t qxFsReadFile(const char* path, void* buffer, int32_t size)
{
    return ReadFile(qxString(path), buffer, size);
}

int32_t qxFsReadFile(const char16_t* path, void* buffer, int32_t size)
{
    return ReadFile(qxString(path), buffer, size);
}

int32_t qxFsCopy(const char* source, const char* destination)
{
    return Copy(qxString(source), qxString(destination));
}

int32_t qxFsCopy(const char16_t* source, const char16_t* destination)
{
    return Copy(qxString(source), qxString(destination));
}

bool qxFsExists(const char* path)
{
    return Exists(qxString(path));
}

bool qxFsExists(const char16_t* path)
{
    return Exists(qxString(path));
}

bool qxFsIsWritable(const char* path)
{
    return IsWritable(qxString(path));
}

bool qxFsIsWritable(const char16_t* path)
{
    return IsWritable(qxString(path));
}

bool qxFsPathExists(const char* path)
{
    qxResourceInfo record;
    qxResource::queryInfo(qxPath(qxString(path)), record);
    return record.exists;
}

bool qxFsPathExists(const qxPath& path)
{
    qxResourceInfo record;
    return qxResource::queryInfo(path, record).code() == 0 && record.exists;
}

bool qxFsPathIsWritable(const qxPath& path)
{
    qxResourceInfo record;
    return qxResource::queryInfo(path, record).code() == 0 && record.writable;
}

bool qxFsIsReservedDeviceName(const qxPath& path)
{
    qxString base = path.GetBaseName();
    base.ToUpper();
    const std::u16string& name = base.Wide();
    if (name.size() == 3)
        return name == u"CON" || name == u"PRN" || name == u"AUX" || name == u"NUL";
    // The length test guarantees that name[3] exists and keeps longer names out: com7 becomes COM7
    // and is reserved, COM0 fails the digit range, and COM10 has five units and is not reserved.
    if (name.size() == 4 && (name.compare(0, 3, u"COM") == 0 || name.compare(0, 3, u"LPT") == 0))
        return name[3] >= u'1' && name[3] <= u'9';
    return false;
}
