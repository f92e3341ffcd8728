// The commit of a write set: every target is checked before the first is
// replaced, each replaced one keeps its old file until the last has taken its
// place, and a failure on the way puts every old file back.
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSetEntry.h"
#include "vyksdk/foundation/platform/VykPlatformWriteTemporary.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vyk_write_set_detail {

constexpr size_t kCopyBuffer = 1 << 20;

// Copies every byte of from over to, from their starts, and gives to the same
// size; with sync, to's data is on the disk afterwards. 0 or the system's
// error number.
int CopyBytes(int from, int to, bool sync)
{
    std::vector<char> buffer(kCopyBuffer);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        size_t done = 0;
        while (done < static_cast<size_t>(got)) {
            const ssize_t put = pwrite(to, buffer.data() + done, static_cast<size_t>(got) - done,
                                       offset + static_cast<off_t>(done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return put < 0 ? errno : ENOSPC;
            done += static_cast<size_t>(put);
        }
        offset += got;
    }
    if (ftruncate(to, offset) != 0)
        return errno;
    return sync ? VykPlatformSyncDescriptor(to, true) : 0;
}

int SettleTemporary(Entry& entry)
{
    if (!entry.synced && entry.fd >= 0) {
        if (const int error = VykPlatformSyncDescriptor(entry.fd, true); error != 0)
            return error;
        entry.synced = true;
    }
    if (!entry.temporary.empty())
        return 0;
    if (entry.fd < 0)
        return ENOENT;
    return VykNameWriteTemporary(entry.fd, entry.folder->fd, entry.name, entry.temporary);
}

// Before anything is replaced: the new file is complete, on the disk and
// still there, its folder takes it, and the target is no folder.
int Check(Entry& entry)
{
    const int dir = entry.folder->fd;
    if (entry.kind == Kind::CopyOver)
        return entry.fd >= 0 ? 0 : EBADF;
    if (const int error = SettleTemporary(entry); error != 0)
        return error;
    struct stat status = {};
    if (fstatat(dir, entry.temporary.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return errno;
    entry.exists = fstatat(dir, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    return entry.exists && S_ISDIR(status.st_mode) ? EISDIR : 0;
}

// Copies the new bytes over the target, its old ones kept aside first (when
// the target can be read) and put back when the copy fails.
int CopyOver(Entry& entry)
{
    int source = entry.fd;
    if (source < 0)
        source = openat(entry.folder->fd, entry.temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0)
        return errno;
    int error = 0;
    if ((fcntl(entry.targetFd, F_GETFL) & O_ACCMODE) == O_RDWR) {
        entry.aside = VykPlatformCreateAnonymousFile(nullptr, ".vyk-old-");
        error = entry.aside < 0 ? errno : CopyBytes(entry.targetFd, entry.aside, false);
    }
    if (error == 0) {
        error = CopyBytes(source, entry.targetFd, true);
        if (error != 0 && entry.aside >= 0)
            (void)CopyBytes(entry.aside, entry.targetFd, true);
    }
    if (source != entry.fd)
        close(source);
    if (error == 0)
        entry.swap = Swap::CopiedOver;
    return error;
}

// Puts the new file in the target's place. Unless last, the old file stays
// (under a hidden name) until the commit ends, so that it can come back.
int Apply(Entry& entry, bool last)
{
    if (entry.kind == Kind::CopyOver)
        return CopyOver(entry);
    const int dir = entry.folder->fd;
    const char* temporary = entry.temporary.c_str();
    const char* name = entry.name.c_str();
    const bool exists = entry.exists;
    if (!exists || last) {
        if (renameat(dir, temporary, dir, name) == 0) {
            entry.swap = exists ? Swap::Replaced : Swap::Created;
            entry.temporary.clear();
            return 0;
        }
    } else if (renameat2(dir, temporary, dir, name, RENAME_EXCHANGE) == 0) {
        entry.swap = Swap::Exchanged;
        return 0;
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // No exchange on this file system: the old file is linked aside.
        std::string aside;
        errno = VykLinkWriteAside(dir, entry.name, aside);
        if (errno == 0 && renameat(dir, temporary, dir, name) == 0) {
            entry.swap = Swap::LinkedAside;
            entry.oldName = std::move(aside);
            entry.temporary.clear();
            return 0;
        }
        const int error = errno;
        if (!aside.empty())
            unlinkat(dir, aside.c_str(), 0);
        errno = error;
    }
    // A target mounted on its own cannot be replaced by a rename: the new
    // bytes are copied over it.
    if (errno != EBUSY)
        return errno;
    entry.kind = Kind::CopyOver;
    entry.targetFd = openat(dir, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    return entry.targetFd >= 0 ? CopyOver(entry) : errno;
}

// Puts the old file back in the place of a new one.
void Undo(Entry& entry)
{
    const int dir = entry.folder->fd;
    switch (entry.swap) {
    case Swap::Exchanged:
        (void)renameat2(dir, entry.temporary.c_str(), dir, entry.name.c_str(), RENAME_EXCHANGE);
        break;
    case Swap::LinkedAside:
        if (renameat(dir, entry.oldName.c_str(), dir, entry.name.c_str()) == 0)
            entry.oldName.clear();
        break;
    case Swap::Created:
        (void)unlinkat(dir, entry.name.c_str(), 0);
        break;
    case Swap::CopiedOver:
        if (entry.aside >= 0)
            (void)CopyBytes(entry.aside, entry.targetFd, true);
        break;
    case Swap::None:
    case Swap::Replaced:
        break;
    }
    entry.swap = Swap::None;
}

void CloseHeld(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void Discard(VykPlatformWriteSet::Shared& shared, const std::vector<std::shared_ptr<Entry>>& entries)
{
    std::lock_guard<std::mutex> lock(shared.mutex);
    for (const auto& entry : entries) {
        if (entry->folder) {
            if (!entry->temporary.empty())
                unlinkat(entry->folder->fd, entry->temporary.c_str(), 0);
            if (!entry->oldName.empty())
                unlinkat(entry->folder->fd, entry->oldName.c_str(), 0);
        }
        entry->temporary.clear();
        entry->oldName.clear();
        CloseHeld(entry->aside);
        CloseHeld(entry->targetFd);
        // A stream still open keeps its descriptor until it closes.
        if (entry->stream)
            entry->detached = true;
        else
            CloseHeld(entry->fd);
    }
}

// Makes the renames in each folder durable, then removes what killed writers
// left there of the same targets.
void FinishFolders(const std::vector<Entry*>& replaced)
{
    std::map<Folder*, std::vector<std::string>> folders;
    for (const Entry* entry : replaced)
        folders[entry->folder.get()].push_back(entry->name);
    for (const auto& [folder, names] : folders) {
        const int dir = openat(folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            continue;
        (void)VykPlatformSyncDescriptor(dir, false);
        VykRemoveStaleWriteTemporaries(dir, {folder->path, folder->device, folder->inode}, names);
    }
}

} // namespace vyk_write_set_detail

bool VykPlatformWriteSet::Commit()
{
    using namespace vyk_write_set_detail;
    std::vector<std::shared_ptr<Entry>> entries;
    std::vector<FILE*> open;
    std::vector<std::string> removals;
    {
        std::lock_guard<std::mutex> lock(mShared->mutex);
        entries.swap(mShared->entries);
        removals.swap(mShared->removals);
        mShared->held = 0;
        for (const auto& entry : entries) {
            if (entry->stream)
                open.push_back(entry->stream);
        }
    }
    // A stream its writer left open still holds bytes the file must get.
    for (FILE* stream : open)
        std::fflush(stream);

    // Renames first: they can be undone cheaply; copies over last.
    std::vector<Entry*> order;
    for (const Kind kind : {Kind::Replace, Kind::CopyOver}) {
        for (const auto& entry : entries) {
            if (entry->kind == kind)
                order.push_back(entry.get());
        }
    }
    std::vector<Entry*> replaced;
    int error = 0;
    const Entry* failed = nullptr;
    if (!HasFailed()) {
        for (Entry* entry : order) {
            error = Check(*entry);
            if (error != 0) {
                failed = entry;
                break;
            }
        }
        for (size_t i = 0; error == 0 && i < order.size(); ++i) {
            const bool renamed = order[i]->kind == Kind::Replace;
            error = Apply(*order[i], i + 1 == order.size());
            if (error == 0) {
                if (renamed)
                    replaced.push_back(order[i]);
                continue;
            }
            failed = order[i];
            for (size_t j = i; j-- > 0;)
                Undo(*order[j]);
        }
    }
    if (failed)
        mShared->Fail(failed->named, error);
    const bool committed = !HasFailed();
    Discard(*mShared, entries);
    if (!committed)
        return false;
    FinishFolders(replaced);
    // What belonged to the replaced files goes only now that they are replaced.
    for (const std::string& folder : removals)
        (void)VykPlatformRemoveTree(folder.c_str());
    return true;
}
