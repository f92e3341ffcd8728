// A handle that owns one transport and refuses operations that need a closed
// file while the file is open. A resource without a transport (no factory
// took the path) answers every operation with code 1.
#pragma once

#include "components/qx/base/utility/qxTransport.h"

#include <memory>

class qxPath;

// Remove flags: only the resource itself; an entry of a recursive removal.
constexpr int kQxRemoveSelfOnly = 64;
constexpr int kQxRemoveFromRecursion = 128;

class qxResource : public qxStream
{
public:
    // The transport the registry finds for the path.
    explicit qxResource(const qxString& path);
    // Adopts the transport (null allowed).
    explicit qxResource(qxTransport* transport);
    ~qxResource() override;
    qxResource(const qxResource&) = delete;
    qxResource& operator=(const qxResource&) = delete;

    bool isValid() const { return mTransport != nullptr; }
    qxTransport* transport() const { return mTransport.get(); }

    qxStatus& read(qxStatus& status, void* buffer, uint64_t size, uint64_t* count = nullptr) override;
    qxStatus& write(qxStatus& status, const void* data, uint64_t size, uint64_t* count = nullptr) override;

    // Code 9 "File is open" while the file is open, else the transport's.
    qxStatus& open(qxStatus& status, int flags);
    qxStatus& openTemporary(qxStatus& status, int flags);
    qxStatus& makeDirectory(qxStatus& status);
    qxStatus& makeUniqueDirectory(qxStatus& status);
    qxStatus& makeDirectories(qxStatus& status);
    // Code 8 "File is not open" unless the file is open.
    qxStatus& close(qxStatus& status);
    // Code 10 "Resource is not a directory" unless it is one.
    qxStatus& list(qxStatus& status, std::vector<qxString>& names, bool fullPaths);
    qxStatus& copyTo(qxStatus& status, qxResource& destination);
    qxStatus& moveTo(qxStatus& status, qxResource& destination);
    // A directory is removed with its entries unless flags hold kQxRemoveSelfOnly.
    qxStatus& remove(qxStatus& status, int flags = 0);
    bool isDirectory();
    bool isOpen();
    qxString path();
    qxString directory();
    qxString fileName();
    char16_t separator();
    qxString name();
    // Resets the record and fills it; owner and group too when asked.
    qxStatus& info(qxStatus& status, qxResourceInfo& record, bool withOwnerAndGroup = false);

    // The facts of a path through a transport the registry finds for it;
    // code 1 when none does.
    static qxStatus queryInfo(const qxString& path, qxResourceInfo& record);
    static qxStatus queryInfo(const qxPath& path, qxResourceInfo& record);

private:
    // Code 1 without a transport.
    bool Refuse(qxStatus& status);
    // Also code 9 while the file is open.
    bool RefuseWhileOpen(qxStatus& status);

    std::unique_ptr<qxTransport> mTransport;
};
