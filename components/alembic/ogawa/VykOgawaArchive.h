// An open Ogawa file: its header, its root group, and the checked way down to
// every other group and data block. The file is hostile: every reference is
// checked before it is followed, a group is opened at most once (valid files
// never share groups, so a second visit means a cycle or a shared tree), and
// the bytes of all opened group records together never exceed the file size,
// so the work of a walk is bounded by the file, whatever it describes.
// Callers keep the groups they open. Safe to use from several threads.
#pragma once

#include "components/alembic/ogawa/VykOgawaByteSource.h"
#include "components/alembic/ogawa/VykOgawaData.h"
#include "components/alembic/ogawa/VykOgawaGroup.h"
#include "components/alembic/ogawa/VykOgawaHeader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

class VykStatus;

class VykOgawaArchive
{
public:
    // Takes the source, checks the header and opens the root group, which
    // must be a stored group. Null with the status set on any damage.
    static std::unique_ptr<VykOgawaArchive> Open(std::unique_ptr<VykOgawaByteSource> source, VykStatus* status);
    static std::unique_ptr<VykOgawaArchive> OpenFile(const char* path, VykStatus* status);
    // Reads the caller's block, which must outlive the archive.
    static std::unique_ptr<VykOgawaArchive> OpenMemory(const void* data, size_t size, VykStatus* status);

    VykOgawaArchive(const VykOgawaArchive&) = delete;
    VykOgawaArchive& operator=(const VykOgawaArchive&) = delete;

    const VykOgawaHeader& Header() const { return mHeader; }
    const VykOgawaGroup& Root() const { return mRoot; }
    const VykOgawaByteSource& Source() const { return *mSource; }
    uint64_t Size() const { return mSource->Size(); }

    // Opens the parent's child group at index into out (an empty reference
    // gives an empty group). Fails with InvalidFile when the child is a data
    // block, its record is out of the file or too long for it, it was opened
    // before, or the group budget is spent; with IndexOutOfRange for a
    // missing child. out is empty on failure.
    bool OpenGroup(const VykOgawaGroup& parent, size_t index, VykOgawaGroup& out, VykStatus* status);

    // Locates the parent's child data block at index (an empty reference
    // gives the empty block). Fails with InvalidFile when the child is a
    // group or its record does not end inside the file; with
    // IndexOutOfRange for a missing child. out is empty on failure.
    bool OpenData(const VykOgawaGroup& parent, size_t index, VykOgawaData& out, VykStatus* status) const;

private:
    explicit VykOgawaArchive(std::unique_ptr<VykOgawaByteSource> source) : mSource(std::move(source)) {}
    // The parent's child at index when it exists and is a data block (data)
    // or a group (!data).
    bool ChildOfKind(const VykOgawaGroup& parent, size_t index, bool data, VykOgawaReference& out,
                     VykStatus* status) const;
    bool LoadGroup(uint64_t offset, VykOgawaGroup& out, VykStatus* status);
    // True when a record of an 8-byte count or length may start at offset.
    bool IsRecordOffset(uint64_t offset) const;

    std::unique_ptr<VykOgawaByteSource> mSource;
    VykOgawaHeader mHeader;
    VykOgawaGroup mRoot;

    std::mutex mLock;
    std::unordered_set<uint64_t> mOpenedGroups;
    uint64_t mGroupBytes = 0;
};
