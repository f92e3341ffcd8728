#include "vyksdk/formats/zip/VykZipExtraction.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykContainedFile.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/foundation/platform/VykPlatformFolderHandle.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vyk_zip_extraction_detail {

constexpr size_t kNameSize = 256;
constexpr size_t kBufferSize = 8192;

// A descriptor closed when it goes out of scope.
struct ZipFd
{
    int fd = -1;
    explicit ZipFd(int value = -1) : fd(value) {}
    ~ZipFd()
    {
        if (fd >= 0)
            VykPlatformCloseDescriptor(fd);
    }
    ZipFd(const ZipFd&) = delete;
    ZipFd& operator=(const ZipFd&) = delete;
    // Closes now: false when the close fails (data of a write may be lost).
    bool Close()
    {
        const int closing = fd;
        fd = -1;
        return closing < 0 || VykPlatformCloseDescriptor(closing);
    }
};

// Paths that a failed extraction removes again.
struct ZipCreated
{
    std::vector<std::string> files;
    std::vector<std::string> folders;
    void Remove() const
    {
        for (const std::string& file : files)
            VykPlatformDeleteFile(file.c_str());
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            VykPlatformRemoveFolder(it->c_str());
    }
};

// Opens into folder the folder of the first count parts below root, made
// where missing; false when a part is a link or not a folder.
bool ZipOpenFolder(const VykPlatformFolderHandle& root, const std::string& rootPath,
                   const std::vector<std::string>& parts, size_t count, ZipCreated& created,
                   VykPlatformFolderHandle& folder)
{
    return VykOpenContainedFolder(root, parts, count, true, folder, [&](size_t made) {
        created.folders.push_back(
            VykZipJoin(rootPath, std::vector<std::string>(parts.begin(), parts.begin() + static_cast<long>(made))));
    });
}

// An entry's file, written under a temporary name in its folder and moved
// over its name only once the whole archive is extracted: an extraction that
// fails leaves the files already in the folder as they were.
struct ZipPending
{
    std::vector<std::string> parts;
    std::string temporary;
};

// A new temporary file in the folder for the entry numbered serial, named
// name; -1 when name exists as anything but a regular file (a link or a
// folder is left alone) or no file can be created.
int ZipCreateFile(const VykPlatformFolderHandle& folder, const std::string& name, uint64_t serial,
                  std::string& temporary)
{
    const VykPlatformFolderHandle::EntryKind kind = folder.GetKind(name.c_str());
    if (kind != VykPlatformFolderHandle::EntryKind::Missing && kind != VykPlatformFolderHandle::EntryKind::File)
        return -1;
    return folder.CreateNewFile((".vykzip-" + std::to_string(serial) + "-").c_str(), temporary);
}

// Moves every pending file over its name, in archive order (a later entry
// of the same name wins). A file that cannot take its name (a later entry
// made it a folder) is removed: the entries returned were not written.
std::vector<ZipPending> ZipReplaceTargets(const VykPlatformFolderHandle& root, const std::string& rootPath,
                                          const std::vector<ZipPending>& pending, ZipCreated& created)
{
    std::vector<ZipPending> failed;
    for (const ZipPending& entry : pending) {
        VykPlatformFolderHandle dir;
        const bool opened = ZipOpenFolder(root, rootPath, entry.parts, entry.parts.size() - 1, created, dir);
        if (opened && dir.RenameEntry(entry.temporary.c_str(), entry.parts.back().c_str()))
            continue;
        if (opened)
            dir.RemoveFile(entry.temporary.c_str());
        failed.push_back(entry);
    }
    return failed;
}

bool ZipWriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const int64_t n = VykPlatformWriteDescriptor(fd, data, static_cast<int64_t>(size));
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The archive opened as a regular file only, never waiting: a pipe or a
// device would block the open or never end. The reads are the stdio ones.
unzFile ZipOpenArchive(const char* archive)
{
    zlib_filefunc64_def functions{};
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = [](voidpf, const void* name, int) -> voidpf {
        return name ? VykPlatformOpenRegularFile(static_cast<const char*>(name), nullptr) : nullptr;
    };
    return archive ? unzOpen2_64(archive, &functions) : nullptr;
}

} // namespace vyk_zip_extraction_detail

bool VykZipEntryParts(const char* name, std::vector<std::string>& parts, bool& folderEntry)
{
    std::string text(name ? name : "");
    for (char& c : text)
        if (c == '\\')
            c = '/';
    parts.clear();
    folderEntry = !text.empty() && text.back() == '/';
    if (text.empty() || text[0] == '/')
        return false;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':')
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return true;
}

std::string VykZipJoin(const std::string& folder, const std::vector<std::string>& parts)
{
    std::string path = folder;
    for (const std::string& part : parts)
        path += "/" + part;
    return path;
}

VykZipLimits& VykZipExtractionLimits()
{
    static VykZipLimits limits;
    return limits;
}

bool VykZipExtraction::Extract(const char* archive, const Notice& notice)
{
    using namespace vyk_zip_extraction_detail;
    const VykZipLimits limits = VykZipExtractionLimits();
    files.clear();
    error.clear();
    auto say = [&](const std::string& text) {
        if (notice)
            notice(text);
    };
    unzFile zip = ZipOpenArchive(archive);
    if (!zip) {
        // A file that opens but is no archive is left for the caller to name.
        const int cause = VykReadOpenError(archive, 0);
        VykStatus refusal;
        if (cause != 0)
            VykFailOpenForRead(&refusal, archive, cause);
        error = cause != 0 ? refusal.GetErrorString() : "File not opened";
        return false;
    }
    ZipCreated created;
    bool madeFolder = false;
    if (folder.empty()) {
        char* made = VykPlatformMakePrivateFolder(VykPathUtils::GetTempFolder().Buffer(), "vykzip-");
        if (!made) {
            unzClose(zip);
            error = "File not opened";
            return false;
        }
        folder = made;
        VykFree(made);
        madeFolder = true;
    } else if (!VykPathUtils::FolderExists(folder.c_str())) {
        VykPathUtils::Create(folder.c_str());
    }
    VykPlatformFolderHandle root;

    bool ok = root.Open(folder.c_str());
    unz_global_info64 global{};
    if (ok && unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        ok = false;
    if (ok && global.number_entry > limits.maxEntries) {
        say("Archive holds too many entries");
        ok = false;
    }
    uint64_t total = 0;
    uint64_t entries = 0;
    std::vector<char> buffer(kBufferSize);
    std::vector<std::string> parts;
    std::vector<ZipPending> pending;
    int step = ok && global.number_entry > 0 ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE;
    if (ok && global.number_entry > 0 && step != UNZ_OK)
        ok = false;
    while (ok && step == UNZ_OK) {
        if (++entries > limits.maxEntries) {
            say("Archive holds too many entries");
            ok = false;
            break;
        }
        unz_file_info64 info{};
        char name[kNameSize] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        bool folderEntry = false;
        if (!VykZipEntryParts(name, parts, folderEntry)) {
            say(std::string("Archive entry outside the extraction folder skipped: ") + name);
        } else if (folderEntry || parts.empty()) {
            VykPlatformFolderHandle made;
            if (!ZipOpenFolder(root, folder, parts, parts.size(), created, made))
                say(std::string("Archive folder not created: ") + name);
        } else if (info.flag & 1) {
            say(std::string("Encrypted archive entry not supported: ") + name);
            ok = false;
        } else {
            VykPlatformFolderHandle dir;
            std::string temporary;
            ZipFd out(ZipOpenFolder(root, folder, parts, parts.size() - 1, created, dir)
                          ? ZipCreateFile(dir, parts.back(), entries, temporary)
                          : -1);
            if (out.fd < 0) {
                say(std::string("Archive entry not written: ") + name);
            } else {
                const std::string path = VykZipJoin(folder, parts);
                std::vector<std::string> folderParts(parts.begin(), parts.end() - 1);
                folderParts.push_back(temporary);
                created.files.push_back(VykZipJoin(folder, folderParts));
                if (unzOpenCurrentFilePassword(zip, nullptr) != UNZ_OK) {
                    ok = false;
                    break;
                }
                uint64_t inflated = 0;
                for (;;) {
                    const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
                    if (n == 0)
                        break;
                    if (n < 0) {
                        ok = false;
                        break;
                    }
                    inflated += static_cast<uint64_t>(n);
                    total += static_cast<uint64_t>(n);
                    if (total > limits.maxTotalBytes) {
                        say("Archive inflates past the size limit");
                        ok = false;
                        break;
                    }
                    if (inflated > limits.ratioFreeBytes && inflated / std::max<uint64_t>(limits.maxRatio, 1) > info.compressed_size) {
                        say(std::string("Archive entry inflates past the ratio limit: ") + name);
                        ok = false;
                        break;
                    }
                    if (!ZipWriteAll(out.fd, buffer.data(), static_cast<size_t>(n))) {
                        ok = false;
                        break;
                    }
                }
                // A CRC that does not match shows at the close.
                const int closed = unzCloseCurrentFile(zip);
                if (ok && closed != UNZ_OK)
                    ok = false;
                if (!out.Close())
                    ok = false;
                if (ok) {
                    files.push_back(path);
                    pending.push_back({parts, temporary});
                }
            }
        }
        if (ok)
            step = unzGoToNextFile(zip);
    }
    if (ok && step != UNZ_END_OF_LIST_OF_FILE && step != UNZ_OK)
        ok = false;
    unzClose(zip);
    if (ok) {
        for (const ZipPending& entry : ZipReplaceTargets(root, folder, pending, created)) {
            const std::string path = VykZipJoin(folder, entry.parts);
            say("Archive entry not written: " + path.substr(folder.size() + 1));
            files.erase(std::remove(files.begin(), files.end(), path), files.end());
        }
    }
    if (!ok) {
        created.Remove();
        if (madeFolder)
            VykPlatformRemoveTree(folder.c_str());
        files.clear();
        if (error.empty())
            error = "File is corrupted (or invalid)";
    }
    return ok;
}
