/*
 * Opens an Ogawa file as a tree of groups and data blocks, checking each offset and size against
 * the source before using it. Open reads the header and loads the root group; from there callers
 * descend with OpenGroup and fetch blocks with OpenData, naming children by parent and index. The
 * archive owns the byte source and keeps, under a lock, a record of the groups loaded so far,
 * which bounds the total work a file can ask for.
 */
#include "components/alembic/ogawa/VykOgawaArchive.h"

#include "vyksdk/foundation/VykStatus.h"

#include <cinttypes>

namespace vyk_ogawa_archive_detail {

// Returns false in every case, so callers can report and leave in a single statement; a null
// status just loses the message.
bool Fail(VykStatus* status, int code, const char* message, uint64_t offset)
{
    if (status)
        status->SetCodeMessage(code, "%s (offset %" PRIu64 ")", message, offset);
    return false;
}

} // namespace vyk_ogawa_archive_detail

using vyk_ogawa_archive_detail::Fail;

std::unique_ptr<VykOgawaArchive> VykOgawaArchive::Open(std::unique_ptr<VykOgawaByteSource> source, VykStatus* status)
{
    if (status)
        status->Clear();
    if (!source) {
        if (status)
            status->SetCode(VykStatus::InvalidParameter);
        return nullptr;
    }
    std::unique_ptr<VykOgawaArchive> archive(new VykOgawaArchive(std::move(source)));
    if (!VykOgawaReadHeader(*archive->mSource, archive->mHeader, status))
        return nullptr;
    const uint64_t root = archive->mHeader.rootOffset;
    // LoadGroup does not test its offset itself, so this must come first, as it does in OpenGroup.
    if (!archive->IsRecordOffset(root)) {
        Fail(status, VykStatus::InvalidFile, "The Ogawa root group lies outside the file", root);
        return nullptr;
    }
    if (!archive->LoadGroup(root, archive->mRoot, status))
        return nullptr;
    return archive;
}

std::unique_ptr<VykOgawaArchive> VykOgawaArchive::OpenFile(const char* path, VykStatus* status)
{
    if (status)
        status->Clear();
    std::unique_ptr<VykOgawaFileSource> source = VykOgawaFileSource::Open(path, status);
    if (!source)
        return nullptr;
    return Open(std::move(source), status);
}

std::unique_ptr<VykOgawaArchive> VykOgawaArchive::OpenMemory(const void* data, size_t size, VykStatus* status)
{
    return Open(std::make_unique<VykOgawaMemorySource>(data, size), status);
}

bool VykOgawaArchive::IsRecordOffset(uint64_t offset) const
{
    // Groups and data blocks both begin with an eight-byte number, so at least that much must lie
    // within the source, and past the header.
    return offset >= VykOgawaHeader::kSize && mSource->Contains(offset, 8);
}

bool VykOgawaArchive::ChildOfKind(const VykOgawaGroup& parent, size_t index, bool data, VykOgawaReference& out,
                                  VykStatus* status) const
{
    if (status)
        status->Clear();
    if (index >= parent.ChildCount())
        return Fail(status, VykStatus::IndexOutOfRange, "No such Ogawa child", parent.Position());
    out = parent.Child(index);
    // The kind is compared before emptiness, so an empty data block is still refused where a group
    // is wanted.
    if (out.IsData() != data)
        return Fail(status, VykStatus::InvalidFile,
                    data ? "An Ogawa group stands where a data block belongs"
                         : "An Ogawa data block stands where a group belongs",
                    parent.Position());
    return true;
}

bool VykOgawaArchive::OpenGroup(const VykOgawaGroup& parent, size_t index, VykOgawaGroup& out, VykStatus* status)
{
    out = VykOgawaGroup();
    VykOgawaReference child;
    if (!ChildOfKind(parent, index, false, child, status))
        return false;
    // An empty group has no record to load: it succeeds with the fresh out and is not entered in
    // mOpenedGroups.
    if (child.IsEmpty())
        return true;
    if (!IsRecordOffset(child.Offset()))
        return Fail(status, VykStatus::InvalidFile, "An Ogawa group lies outside the file", child.Offset());
    return LoadGroup(child.Offset(), out, status);
}

bool VykOgawaArchive::LoadGroup(uint64_t offset, VykOgawaGroup& out, VykStatus* status)
{
    uint64_t count = 0;
    if (!mSource->ReadU64(offset, count))
        return Fail(status, VykStatus::InvalidFile, "Cannot read an Ogawa group", offset);
    // The count must fit in the bytes after it before anything is allocated.
    const uint64_t room = (mSource->Size() - offset - 8) / 8;
    // With a size of 100 and an offset of 40, room is 52 / 8 = 6, so a count of 7 is refused.
    // Dividing the room, rather than multiplying the count, means a huge count cannot overflow,
    // and count * 8 below is then bounded too.
    if (count > room)
        return Fail(status, VykStatus::InvalidFile, "An Ogawa group has more children than the file holds", offset);
    const uint64_t recordBytes = 8 + count * 8;
    {
        // The lookup and both updates share one lock; otherwise two threads could each find the
        // same offset absent and load it twice.
        std::lock_guard<std::mutex> hold(mLock);
        // Stops cycles and shared groups. LoadGroup never takes an offset out again, even if the
        // read below fails, so opening the same child a second time fails too: callers must keep
        // the group they were given.
        if (mOpenedGroups.count(offset) != 0)
            return Fail(status, VykStatus::InvalidFile, "An Ogawa group is reached twice", offset);
        // mGroupBytes never grows past the size, so the subtraction cannot wrap. With size 100 and
        // 80 bytes used, a group of two children needs 24 and is refused.
        if (recordBytes > mSource->Size() - mGroupBytes)
            return Fail(status, VykStatus::InvalidFile, "The Ogawa groups describe more than the file holds", offset);
        mOpenedGroups.insert(offset);
        mGroupBytes += recordBytes;
    }
    std::vector<VykOgawaReference> children(static_cast<size_t>(count));
    static_assert(sizeof(VykOgawaReference) == 8);
    // The references are read straight into the vector, which works only while each is exactly
    // eight bytes, hence the assertion.
    if (count > 0 && !mSource->Read(offset + 8, children.data(), count * 8))
        return Fail(status, VykStatus::InvalidFile, "Cannot read an Ogawa group", offset);
    // Rebuilds each reference in place from its stored bytes as a host integer.
    for (VykOgawaReference& child : children)
        child.raw = VykOgawaLoadU64(reinterpret_cast<const unsigned char*>(&child.raw));
    // out is filled only after every check and read has passed, so a failure here leaves it as it
    // came in.
    out.mPosition = offset;
    out.mChildren = std::move(children);
    return true;
}

bool VykOgawaArchive::OpenData(const VykOgawaGroup& parent, size_t index, VykOgawaData& out, VykStatus* status) const
{
    out = VykOgawaData();
    VykOgawaReference child;
    if (!ChildOfKind(parent, index, true, child, status))
        return false;
    // An empty block is a success with a default out, not an error.
    if (child.IsEmpty())
        return true;
    const uint64_t offset = child.Offset();
    uint64_t length = 0;
    if (!IsRecordOffset(offset) || !mSource->ReadU64(offset, length))
        return Fail(status, VykStatus::InvalidFile, "An Ogawa data block lies outside the file", offset);
    // The length comes from the file, so the whole block is tested against the source before it is
    // handed out.
    if (!mSource->Contains(offset + 8, length))
        return Fail(status, VykStatus::InvalidFile, "An Ogawa data block runs past the end of the file", offset);
    // The block gets a bare pointer to the source the archive owns, so it should be used only
    // while the archive lives. Unlike groups, blocks are not recorded and may be opened
    // repeatedly.
    out = VykOgawaData(mSource.get(), offset + 8, length);
    return true;
}
