/*
 * Serves local files and folders through the transport interface, using C streams for contents and
 * the platform layer for everything else. An object holds a path, at most one open stream, which
 * it owns, and a cached answer to whether the path is a folder. open() or openTemporary() must
 * succeed before read() and write() can work. The temporary and unique-name calls replace the
 * stored path with the one they created. Failures come from the platform's last error, which is
 * therefore cleared before many of the calls it is read after.
 */
#include "components/qx/base/utility/qxLocalFileTransport.h"

#include "components/qx/base/utility/qxPath.h"
#include "components/qx/base/utility/qxTempFiles.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <climits>
#include <cstdlib>

namespace qx_local_transport_detail {

constexpr int kTemporaryAttempts = 10;
constexpr int kDirectoryAttempts = 3;
constexpr uint32_t kMaxPath = 260;

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// Position of the last separator, or kNotFound.
uint32_t LastSeparator(const qxString& text)
{
    return text.FindLastOf([](char16_t c) { return IsSeparator(c); });
}

// Letters 'a' to 'y' from the run time's generator.
std::u16string RandomLetters(int count)
{
    std::u16string letters;
    // The remainder runs from 0 to 24, so 'z' does not occur.
    for (int i = 0; i < count; ++i)
        letters += static_cast<char16_t>(u'a' + std::rand() % 25);
    return letters;
}

// Code 2 for an entry that exists, 18 for a missing one, 4 otherwise.
qxStatus OpenFailure(int error)
{
    if (error == kVykErrorNotFound)
        return qxStatus::fromCode(qxStatusFileDoesNotExist);
    if (error == kVykErrorExists)
        return qxStatus::fromCode(qxStatusFileExists);
    return qxStatus::fromCode(qxStatusIOError);
}

// The path without one trailing separator, unless it is a root.
std::string TypeQueryPath(const qxString& path)
{
    std::u16string text = path.Wide();
    // Roots such as "/" and "C:/" keep their separator, since "C:" alone means something else;
    // "dir/" becomes "dir". On POSIX systems a trailing separator resolves a link to its target,
    // which would hide the link from isDirectory().
    const bool root = (text.size() == 1 && IsSeparator(text[0]))
                      || (text.size() == 3 && text[1] == u':' && IsSeparator(text[2]));
    if (!root && !text.empty() && IsSeparator(text.back()))
        text.pop_back();
    return qxString(text).GetUtf8();
}

} // namespace qx_local_transport_detail

using namespace qx_local_transport_detail;

LocalFileTransport::LocalFileTransport(const qxString& path) : mPath(path) {}

LocalFileTransport::~LocalFileTransport()
{
    if (mFile)
        std::fclose(mFile);
}

qxStatus& LocalFileTransport::read(qxStatus& status, void* buffer, uint64_t size, uint64_t* count)
{
    status = qxStatus();
    if (count)
        *count = 0;
    if (!mFile || (!buffer && size > 0)) {
        status = qxStatus::fromCode(qxStatusIOError);
        return status;
    }
    // The end of the file is noticed once a read asks for more than is left. On a 10-byte file,
    // reading 16 sets count to 10 with an end-of-file status; reading exactly 10 succeeds, and the
    // next read reports the end with count 0.
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), mFile);
    if (count)
        *count = got;
    // An error other than the end of the file is not a short success.
    if (std::ferror(mFile))
        status = qxStatus::fromCode(qxStatusIOError);
    else if (std::feof(mFile))
        status = qxStatus::fromCode(qxStatusEndOfFile);
    return status;
}

qxStatus& LocalFileTransport::write(qxStatus& status, const void* data, uint64_t size, uint64_t* count)
{
    status = qxStatus();
    if (count)
        *count = 0;
    if (!mFile || (!data && size > 0)) {
        status = qxStatus::fromCode(qxStatusIOError);
        return status;
    }
    const size_t written = std::fwrite(data, 1, static_cast<size_t>(size), mFile);
    if (count)
        *count = written;
    // A short write is a failure, but count still tells how many bytes the stream accepted.
    if (written != size)
        status = qxStatus::fromCode(qxStatusIOError);
    return status;
}

std::string LocalFileTransport::openMode(int flags)
{
    std::string mode;
    if (flags & kQxOpenRead)
        mode += 'r';
    if (flags & kQxOpenWrite)
        mode += 'w';
    // Append replaces the letters collected so far. Read alone gives "rb", append gives "a+b"
    // whatever else is set, and read with write gives "rwb", which OpenWithMode() refuses. With no
    // access flag the mode is just "b", refused too.
    if (flags & kQxOpenAppend)
        mode = "a+";
    mode += (flags & kQxOpenText) ? 't' : 'b';
    return mode;
}

namespace qx_local_transport_detail {

// Opens with a mode built from the flags; modes with both or neither of 'r'
// and 'w' are refused, as the run time refuses them.
std::FILE* OpenWithMode(const char* path, const std::string& mode)
{
    const bool read = mode.find('r') != std::string::npos;
    const bool write = mode.find('w') != std::string::npos;
    const bool append = mode[0] == 'a';
    if (!append && read == write) {
        // The error is set by hand because the system is not called. OpenFailure() then maps it to
        // an I/O error.
        VykPlatformSetLastError(kVykErrorInvalid);
        return nullptr;
    }
    // The system knows no text mode.
    std::string native = mode;
    if (native.back() == 't')
        native.back() = 'b';
    return VykPlatformOpenFile(path, native.c_str());
}

} // namespace qx_local_transport_detail

qxStatus& LocalFileTransport::open(qxStatus& status, int flags)
{
    status = qxStatus();
    const std::string mode = openMode(flags);
    // The old stream is closed before the new one is tried, so a failed open leaves the object
    // with no file.
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    VykPlatformSetLastError(0);
    mFile = OpenWithMode(mPath.GetUtf8(), mode);
    if (!mFile)
        status = OpenFailure(VykPlatformLastError());
    return status;
}

qxString LocalFileTransport::temporaryPrefix(const qxString& path)
{
    const qxPath parsed(path);
    qxString prefix = parsed.GetFileName();
    prefix.Append(parsed.GetExtension());
    // Without a usable name the prefix falls back to a fixed one. Otherwise its first three
    // characters are used, so a file named "report" gives "rep".
    if (prefix.IsEmpty() || prefix == qxString(u"."))
        return qxString(u"AST");
    // The system takes at most three characters of a prefix.
    return prefix.SubString(0, 3);
}

qxString LocalFileTransport::temporaryDirectory(const qxString& path)
{
    const qxPath parsed(path);
    const qxString& directory = parsed.GetDirectory();
    // The result is returned by value because the directory text belongs to parsed, which ends
    // with this call.
    return directory.IsEmpty() ? qxTempDirectory().GetText() : directory;
}

std::FILE* LocalFileTransport::openTemporaryFile(const std::string& mode, qxString& name)
{
    const qxString directory = temporaryDirectory(mPath);
    qxString prefix = temporaryPrefix(mPath);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        char* created = nullptr;
        VykPlatformSetLastError(0);
        // The platform call both picks a free name and creates the file, which reserves the name.
        // That stream is closed at once and the file opened again by name, so that it gets the
        // caller's mode.
        std::FILE* unique = VykPlatformCreateTempFile(directory.GetUtf8(), prefix.GetUtf8(), &created);
        std::FILE* file = nullptr;
        name = qxString();
        if (unique) {
            std::fclose(unique);
            name = qxString(created, qxString::kUtf8);
            file = OpenWithMode(created, mode);
        }
        VykFree(created);
        // Just the "exists" error is worth another attempt with a new prefix. Other errors end the
        // loop at once, and the caller reads the last error to build its status.
        if (file || VykPlatformLastError() != kVykErrorExists)
            return file;
        prefix = temporaryPrefix(qxString(RandomLetters(5)));
    }
    return nullptr;
}

qxStatus& LocalFileTransport::openTemporary(qxStatus& status, int flags)
{
    status = qxStatus();
    const std::string mode = openMode(flags);
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    qxString name;
    mFile = openTemporaryFile(mode, name);
    if (!mFile) {
        status = OpenFailure(VykPlatformLastError());
        return status;
    }
    // From here on the object stands for the created file, so path queries and remove() act on it
    // and not on the path it was made with.
    mPath = qxPath(name).GetText();
    return status;
}

qxStatus& LocalFileTransport::close(qxStatus& status)
{
    status = qxStatus();
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    return status;
}

qxStatus& LocalFileTransport::makeDirectory(qxStatus& status)
{
    status = qxStatus();
    VykPlatformSetLastError(0);
    // Just the last level is created; makeDirectories() builds the parents first.
    if (!VykPlatformMakeFolder(mPath.GetUtf8()))
        status = qxStatus::fromCode(VykPlatformLastError() == kVykErrorExists ? qxStatusFileExists : qxStatusIOError);
    return status;
}

qxStatus& LocalFileTransport::makeUniqueDirectory(qxStatus& status)
{
    status = qxStatus();
    qxString base = temporaryDirectory(mPath);
    // Another name is tried after any error, not just a clash. When all attempts fail, the status
    // of the last one is returned and mPath keeps the last candidate.
    for (int attempt = 0; attempt < kDirectoryAttempts; ++attempt) {
        qxString candidate = base;
        candidate.Append(u'/').Append(qxString(RandomLetters(10)));
        mPath = candidate;
        // The cached folder answer belonged to the previous path and would be wrong for the new
        // one.
        mTypeKnown = false;
        VykPlatformSetLastError(0);
        if (VykPlatformMakeFolder(candidate.GetUtf8())) {
            status = qxStatus();
            return status;
        }
        status = qxStatus::fromCode(VykPlatformLastError() == kVykErrorExists ? qxStatusFileExists : qxStatusIOError);
    }
    return status;
}

qxStatus& LocalFileTransport::makeDirectories(qxStatus& status)
{
    status = qxStatus();
    if (isDirectory())
        return status;
    const uint32_t last = LastSeparator(mPath);
    // A single relative name, or an entry directly below the root, has no parent to create, which
    // ends the recursion.
    if (last == qxString::kNotFound || last == 0)
        return makeDirectory(status);
    LocalFileTransport parent(mPath.SubString(0, last));
    // Parents are made from the top down. For /a/b/c with just /a present, the calls recurse to
    // /a, find a folder, then create /a/b and /a/b/c. A failing parent stops the chain with its
    // own status.
    if (parent.makeDirectories(status).code() != 0)
        return status;
    return makeDirectory(status);
}

qxStatus& LocalFileTransport::list(qxStatus& status, std::vector<qxString>& names, bool fullPaths)
{
    status = qxStatus();
    names.clear();
    qxString prefix = mPath;
    // The separator is added before the length check and so counts towards the limit. The same
    // prefix is put before the names when full paths are wanted: "/tmp" and "a.txt" give
    // "/tmp/a.txt".
    if (prefix.IsEmpty() || !IsSeparator(prefix.GetAt(prefix.GetLength() - 1)))
        prefix.Append(u'/');
    if (prefix.GetLength() > kMaxPath) {
        status = qxStatus::fromCode(qxStatusPathTooLong);
        return status;
    }
    VykPlatformFolderListing* listing = VykPlatformOpenFolder(prefix.GetUtf8());
    if (!listing) {
        status = qxStatus::fromCode(qxStatusIOError);
        return status;
    }
    VykPlatformFolderEntry entry;
    while (VykPlatformReadFolder(listing, entry)) {
        const qxString name(entry.name, qxString::kUtf8);
        names.push_back(fullPaths ? prefix + name : name);
    }
    VykPlatformCloseFolder(listing);
    return status;
}

qxStatus& LocalFileTransport::moveTo(qxStatus& status, qxTransport& destination)
{
    qxResourceInfo mine;
    qxResourceInfo theirs;
    if (info(status, mine).code() != 0)
        return status;
    // A failed query of the destination does not stop the move. It goes into a separate status so
    // that it cannot replace the result for the source.
    qxStatus ignored;
    destination.info(ignored, theirs);
    if (!mine.exists) {
        // Nothing to move.
        status = qxStatus::fromCode(qxStatusFileDoesNotExist);
        return status;
    }
    const bool sameKind = mine.isDirectory == theirs.isDirectory;
    // A rename is tried when both sides have the same transport name and the destination is
    // missing or of the same kind. In other cases, and when the rename fails, the general moveTo()
    // of the base class takes over.
    if (name() == destination.name() && (sameKind || !theirs.exists)) {
        if (VykPlatformRenameFile(mPath.GetUtf8(), destination.path().GetUtf8())) {
            status = qxStatus();
            return status;
        }
    }
    return qxTransport::moveTo(status, destination);
}

qxStatus& LocalFileTransport::remove(qxStatus& status)
{
    status = qxStatus();
    VykPlatformSetLastError(0);
    // Folders and files need different platform calls. A link to a folder counts as no folder here
    // and takes the file branch. A folder that still has entries gets its own status code.
    if (isDirectory()) {
        if (!VykPlatformRemoveFolder(mPath.GetUtf8()))
            status = qxStatus::fromCode(VykPlatformLastError() == kVykErrorNotEmpty ? qxStatusDirectoryNotEmpty
                                                                                    : qxStatusIOError);
        return status;
    }
    if (!VykPlatformDeleteFile(mPath.GetUtf8()))
        status = qxStatus::fromCode(qxStatusIOError);
    return status;
}

bool LocalFileTransport::isDirectory()
{
    if (mTypeKnown)
        return mIsDirectory;
    const std::string path = TypeQueryPath(mPath);
    // The link test comes before the status query, so that a link to a folder is answered with
    // false.
    if (VykPlatformIsSymbolicLink(path.c_str())) {
        // Walks that recurse on this answer never follow links.
        mIsDirectory = false;
        mTypeKnown = true;
        return false;
    }
    VykFileStatus found;
    // A failed query is not cached. makeDirectories() asks before the folder exists, and a
    // remembered "no" would be wrong once it has been created.
    if (!VykPlatformStatPath(path.c_str(), found))
        return false;
    mIsDirectory = (found.mode & kVykFileTypeMask) == kVykFileTypeFolder;
    mTypeKnown = true;
    return mIsDirectory;
}

qxString LocalFileTransport::directory()
{
    const uint32_t last = LastSeparator(mPath);
    // The separator is kept, so directory() followed by fileName() gives the path back: "a/b.txt"
    // splits into "a/" and "b.txt".
    return last == qxString::kNotFound ? qxString() : mPath.SubString(0, last + 1);
}

qxString LocalFileTransport::fileName()
{
    const uint32_t last = LastSeparator(mPath);
    return last == qxString::kNotFound ? qxString() : mPath.SubString(last + 1);
}

char16_t LocalFileTransport::separator()
{
    return qxPath::GetSeparator();
}

qxStatus& LocalFileTransport::info(qxStatus& status, qxResourceInfo& record)
{
    status = qxStatus();
    qxString normalized = mPath;
    if (!normalized.IsEmpty())
        qxPath::Normalize(mPath, qxPath::GetSeparator(), normalized);
    // This pointer comes from normalized, which must stay alive and unchanged until the access
    // checks below are done.
    const char* path = normalized.GetUtf8();
    VykFileStatus found;
    VykPlatformSetLastError(0);
    if (!VykPlatformStatPath(path, found)) {
        const int error = VykPlatformLastError();
        // A path that does not exist leaves the record as it was.
        if (error != kVykErrorNotFound && error != kVykErrorNotADirectory && !normalized.IsEmpty())
            status = qxStatus(qxStatusIOError, qxSystemErrorText());
        return status;
    }
    const uint32_t type = found.mode & kVykFileTypeMask;
    record.isDirectory = type == kVykFileTypeFolder;
    record.isFile = type == kVykFileTypeRegular;
    // Just folders and regular files count as existing. A device or a socket is found by the query
    // but reported as absent.
    record.exists = record.isDirectory || record.isFile;
    // The record's size is 32 bits wide, so larger files are clamped: a 3 GB file reports
    // 2147483647.
    record.size = found.size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(found.size);
    record.modificationTime = found.modificationTime;
    // The system keeps no creation time; the status change time stands in.
    record.creationTime = found.changeTime;
    record.reserved1 = false;
    // For other kinds of entry the two access fields keep whatever the caller's record held.
    if (record.exists) {
        record.readable = VykPlatformCheckAccess(path, kVykAccessRead);
        record.writable = VykPlatformCheckAccess(path, kVykAccessWrite);
    }
    return status;
}

qxStatus& LocalFileTransport::ownerAndGroup(qxStatus& status, qxResourceInfo& record)
{
    // The defaults are set first so that each early return leaves both fields filled.
    record.owner = "Unknown";
    record.group = "Unknown";
    const qxStatus failure(-1, "Failed to query Owner/Group of %s", mPath.GetUtf8());
    qxString longPath;
    qxStatus longStatus;
    qxLongPathName(longStatus, mPath, longPath);
    VykFileStatus found;
    if (!VykPlatformStatPath(longPath.GetUtf8(), found)) {
        status = failure;
        return status;
    }
    // An account without a name keeps "Unknown".
    if (char* owner = VykPlatformGetFileOwner(longPath.GetUtf8())) {
        record.owner = owner;
        VykFree(owner);
    }
    if (char* group = VykPlatformGetFileGroup(longPath.GetUtf8())) {
        record.group = group;
        VykFree(group);
    }
    // If the current folder could not be read, the relative path was queried instead. Owner and
    // group may then be filled in although the status reports a failure.
    status = longStatus;
    return status;
}

qxTransport* LocalFileTransportFactory::create(const qxString& text)
{
    const uint32_t colon = text.Find(u':');
    // A colon alone does not make a scheme. "C:/x" has "C" before it, so the whole text is taken
    // as a path. The caller owns the returned object.
    if (colon == qxString::kNotFound || text.SubString(0, colon) != qxString(u"file"))
        return new LocalFileTransport(text);
    std::u16string rest = text.SubString(colon + 1).Wide();
    // The number of slashes matters just as zero or more: all are removed and one is put back.
    // "file:name" has none and stays the relative path "name".
    size_t slashes = 0;
    while (slashes < rest.size() && rest[slashes] == u'/')
        ++slashes;
    rest.erase(0, slashes);
    // file:///C:/x names C:/x; file:///tmp/x names the absolute /tmp/x.
    const bool drivePath = rest.size() >= 2 && rest[1] == u':';
    if (slashes > 0 && !drivePath)
        rest.insert(rest.begin(), u'/');
    return new LocalFileTransport(qxString(rest));
}

qxString qxSystemErrorText()
{
    const int error = VykPlatformLastError();
    char* text = VykPlatformErrorText(error);
    qxString result;
    if (text)
        result = qxString(text, qxString::kUtf8);
    else
        result.Format("An unknown WIN32 error occurred: %d", error);
    VykFree(text);
    // The error code is read first and restored last, because the calls in between may change it
    // and a caller may still want to test it.
    VykPlatformSetLastError(error);
    return result;
}

qxStatus& qxLongPathName(qxStatus& status, const qxString& path, qxString& out)
{
    status = qxStatus();
    const qxPath normalized(path);
    // The result is set before anything can fail, so on an error out still holds the normalized
    // relative path.
    out = normalized.GetText();
    if (normalized.IsAbsolute())
        return status;
    char* current = VykPlatformGetCurrentFolder();
    if (!current) {
        status = qxStatus(qxStatusSyscall, qxSystemErrorText());
        return status;
    }
    out = qxPath(qxString(current, qxString::kUtf8), normalized.GetText()).GetText();
    VykFree(current);
    return status;
}

int64_t qxFileTimeToSeconds(uint32_t low, uint32_t high)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const int64_t ticks = static_cast<int64_t>((uint64_t(high) << 32) | low);
    // A tick count equal to the constant gives 0, and 10000000 more gives 1. Division truncates
    // toward zero, so a count 5000000 below the constant also gives 0, while earlier times become
    // negative.
    return (ticks - 116444736000000000LL) / 10000000;
}
