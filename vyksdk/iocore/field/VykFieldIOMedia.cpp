// The folders that belong to an open VYK file (project, media and templates
// folders), paths relative to the file, and media files embedded in the file:
// written as raw values once per name, extracted into the media folder.
#include "vyksdk/iocore/base/VykEmbeddedFileCallback.h"
#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/iocore/field/VykAsciiRecord.h"
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykContainedFile.h"
#include "vyksdk/foundation/VykTemporaryFolders.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace vyk_field_io_media_detail {

// Media files are copied through a buffer of this size, one raw value (or,
// in ASCII files, one base64 value) per chunk in ASCII files.
constexpr size_t kChunkSize = 524288;
// A raw value's length is a signed 32-bit word.
constexpr int64_t kMaxEmbeddedSize = 2147483647;

bool EndsWithSeparator(const VykString& text)
{
    const size_t length = text.GetLen();
    return length > 0 && (text.Buffer()[length - 1] == '/' || text.Buffer()[length - 1] == '\\');
}

// A name taken from a file may only name something inside its target folder.
bool IsPlainName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

bool IsFile(const char* path)
{
    return path && *path && VykFileUtils::Exist(path) && !VykPathUtils::FolderExists(path);
}

// Sets an embedded name's state, adding the name when it is new.
void RecordName(VykCharPtrSet& names, const char* name, intptr_t state)
{
    int index = -1;
    if (names.Find(name, &index) != 0 && index >= 0)
        names[index] = state;
    else
        names.Add(name, state);
}

void SetFlag(bool* flag, bool value)
{
    if (flag)
        *flag = value;
}

// The folder a side folder of path goes in: path's own folder.
VykString SideRoot(const VykString& path)
{
    return VykPathUtils::GetFolderName(path.Buffer());
}

// The file name of path with the extension ".vym".
VykString MediaName(const VykString& path)
{
    return VykPathUtils::ChangeExtension(VykPathUtils::GetFileName(path.Buffer()).Buffer(), ".vym");
}

} // namespace vyk_field_io_media_detail

using namespace vyk_field_io_media_detail;

VykString VykPathHashName(const char* path)
{
    const size_t length = path ? std::strlen(path) : 0;
    const unsigned long sum = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(path ? path : ""),
                                      static_cast<uInt>(length));
    char text[24];
    std::snprintf(text, sizeof(text), "%lX", sum);
    return VykString(text);
}

void VykAppendSeparator(VykString& text)
{
    if (!text.IsEmpty() && !EndsWithSeparator(text))
        text += '/';
}

// ---- Folders ----

VykString VykFieldIO::GetSideFolder(bool create, const char* extension)
{
    if (mCore->fullPath.IsEmpty())
        return VykString();
    VykString path = VykPathUtils::ChangeExtension(mCore->fullPath.Buffer(), extension ? extension : "");
    VykAppendSeparator(path);
    if (VykPathUtils::FolderExists(path.Buffer()))
        return path;
    if (!create)
        return VykString();
    // The folder is made in the file's folder by name: a link of that name is
    // not followed.
    const VykString name = VykPathUtils::GetFileName(
        VykPathUtils::ChangeExtension(mCore->fullPath.Buffer(), extension ? extension : "").Buffer());
    if (!VykMakeContainedFolder(SideRoot(mCore->fullPath).Buffer(), name.Buffer()) && mStatus)
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Unable to create directory %s", path.Buffer());
    return path;
}

VykString VykFieldIO::GetMediaFolder(bool create, const char* preferredFolder)
{
    if (create && mCore->mediaFolder.IsEmpty()) {
        VykString out;
        if (!mCore->xrefResolver || !GetProjectMediaFolder(mCore->xrefResolver, out, preferredFolder)) {
            mCore->mediaFolder = GetSideFolder(true, ".vym");
            mCore->mediaRoot = SideRoot(mCore->fullPath);
        }
    }
    return mCore->mediaFolder;
}

bool VykFieldIO::GetProjectMediaFolder(VykXRefResolver* resolver, VykString& out, const char* preferredFolder)
{
    if (!mCore->mediaFolder.IsEmpty()) {
        out = mCore->mediaFolder;
        return true;
    }
    const VykString name = MediaName(mCore->fullPath);
    if (preferredFolder && *preferredFolder && !mCore->fullPath.IsEmpty()) {
        const VykString folder = VykPathUtils::Clean(preferredFolder);
        if (!folder.IsEmpty() && TakeMediaFolder(folder, VykPathUtils::Clean(name.Buffer()), out))
            return true;
    }
    const auto projectFolder = [resolver](const char* project) {
        const char* urls = resolver ? resolver->GetProjectUrl(project) : nullptr;
        return urls ? VykXRefResolver::GetUrl(urls, 0) : VykString();
    };
    if (MakeProjectMediaFolder(projectFolder("EmbeddedFileProject"), out) || MakeDefaultMediaFolder(out) ||
        MakeProjectMediaFolder(projectFolder("TemporaryFileProject"), out))
        return true;
    if (mCore->fullPath.IsEmpty())
        return false;
    // The last resort is a folder of its own, never a name known beforehand.
    VykString fallback = GetPrivateFolder();
    if (fallback.IsEmpty())
        return false;
    return TakeMediaFolder(fallback.Left(static_cast<int>(fallback.GetLen()) - 1), name, out);
}

bool VykFieldIO::MakeProjectMediaFolder(const VykString& projectFolder, VykString& out)
{
    if (projectFolder.IsEmpty() || !VykPathUtils::Create(projectFolder.Buffer()))
        return false;
    if (mCore->fullPath.IsEmpty())
        return TakeMediaFolder(projectFolder, VykString(), out);
    VykString relative = VykPathHashName(mCore->fullPath.Lower().Buffer());
    relative += '/';
    relative += VykPathUtils::Clean(MediaName(mCore->fileName).Buffer());
    return TakeMediaFolder(projectFolder, relative, out);
}

bool VykFieldIO::UseMediaFolder(const VykString& path, VykString& out)
{
    return !path.IsEmpty() && TakeMediaFolder(path, VykString(), out);
}

bool VykFieldIO::MakeDefaultMediaFolder(VykString& out)
{
    if (mCore->fullPath.IsEmpty())
        return false;
    return TakeMediaFolder(SideRoot(mCore->fullPath), MediaName(mCore->fullPath), out);
}

bool VykFieldIO::TakeMediaFolder(const VykString& root, const VykString& relative, VykString& out)
{
    int error = 0;
    if (root.IsEmpty() || (!VykMakeContainedFolder(root.Buffer(), relative.Buffer(), &error) && error != kVykErrorLink))
        return false;
    out = relative.IsEmpty() ? root : VykPathUtils::Bind(root.Buffer(), relative.Buffer());
    VykAppendSeparator(out);
    mCore->mediaFolder = out;
    mCore->mediaRoot = root;
    return true;
}

VykString VykFieldIO::GetPrivateFolder()
{
    if (mCore->privateFolder.IsEmpty()) {
        VykTemporaryFolders& folders = mCore->temporaryFolders ? *mCore->temporaryFolders : mCore->ownTemporaryFolders;
        mCore->privateFolder = folders.Make("vykmedia-");
        VykAppendSeparator(mCore->privateFolder);
    }
    return mCore->privateFolder;
}

void VykFieldIO::GetContainedRoot(const VykString& folder, VykString& root, VykString& relative) const
{
    VykString mediaRoot = mCore->mediaRoot;
    while (EndsWithSeparator(mediaRoot) && mediaRoot.GetLen() > 1)
        mediaRoot = mediaRoot.Left(static_cast<int>(mediaRoot.GetLen()) - 1);
    const size_t length = mediaRoot.GetLen();
    const char* text = folder.Buffer();
    if (length > 0 && folder.GetLen() >= length && std::strncmp(text, mediaRoot.Buffer(), length) == 0 &&
        (text[length] == '\0' || text[length] == '/' || text[length] == '\\' || EndsWithSeparator(mediaRoot))) {
        root = mediaRoot;
        const char* rest = text + length;
        while (*rest == '/' || *rest == '\\')
            ++rest;
        relative = VykString(rest);
        return;
    }
    // A folder of the caller's own is its own root.
    root = folder;
    relative.Clear();
}

bool VykFieldIO::OpenContainedFile(const VykString& folder, const VykString& name, VykContainedFile& file)
{
    VykString root;
    VykString relative;
    GetContainedRoot(folder, root, relative);
    VykAppendSeparator(relative);
    relative += name;
    if (file.Open(root.Buffer(), relative.Buffer()))
        return true;
    if (file.GetError() == kVykErrorLink) {
        mCore->extractionRefusal = VykPathUtils::Bind(folder.Buffer(), name.Buffer());
        mCore->extractionRefusal += ": a symbolic link stands in the way";
    }
    return false;
}

VykString VykFieldIO::GetTemplatesFolder(const char* name, bool create)
{
    // Every dotted part but the last names a folder; each must be a plain
    // name, checked before anything is made.
    const char* text = name ? name : "";
    for (const char* part = text; const char* dot = std::strchr(part, '.'); part = dot + 1) {
        if (!IsPlainName(VykString(part, static_cast<size_t>(dot - part)).Buffer()))
            return VykString();
    }

    if (create && mCore->mediaFolder.IsEmpty())
        GetMediaFolder(true);
    if (mCore->mediaFolder.IsEmpty())
        return VykString();
    VykString folder = mCore->mediaFolder;
    if (EndsWithSeparator(folder))
        folder = folder.Left(static_cast<int>(folder.GetLen()) - 1);
    folder = VykPathUtils::Bind(folder.Buffer(), "templates", true);
    // The parts are plain names, so they are joined as they are and the
    // folders made in one walk: a name of many parts costs time in proportion
    // to its length.
    const char* lastDot = std::strrchr(text, '.');
    if (lastDot) {
        VykString parts(text, static_cast<size_t>(lastDot - text));
        parts.ReplaceChar('.', '/');
        folder += '/';
        folder += parts;
    }
    // Made below the media folder's root without following a link; a link in
    // the way refuses the template's file when it is extracted.
    VykString root;
    VykString relative;
    GetContainedRoot(folder, root, relative);
    VykMakeContainedFolder(root.Buffer(), relative.Buffer());
    return folder;
}

// ---- Paths against the file's folder ----

const char* VykFieldIO::GetRelativeFilePath(const char* path)
{
    VykString base = mCore->folder;
    base += '/';
    mCore->scratchPath = VykPathUtils::GetRelativeFilePath(base.Buffer(), path);
    return mCore->scratchPath.Buffer();
}

const char* VykFieldIO::GetRelativeFolderPath(const char* path)
{
    VykString base = mCore->folder;
    base += '/';
    mCore->scratchPath = VykPathUtils::GetRelativePath(base.Buffer(), path);
    return mCore->scratchPath.Buffer();
}

const char* VykFieldIO::GetFullFilePath(const char* name)
{
    mCore->scratchPath = VykPathUtils::Bind(mCore->folder.Buffer(), name ? name : "", true);
    return mCore->scratchPath.Buffer();
}

// ---- Embedding ----

bool VykFieldIO::WriteEmbeddedFile(const VykString& path, const VykString& fallbackPath, const VykClassId& classId)
{
    if (path.IsEmpty())
        return false;
    if (mCore->embeddedNames.Find(path.Buffer()) != 0)
        return true;

    int answer = eVykEmbeddedFileDefault;
    void* supplied = nullptr;
    size_t suppliedSize = 0;
    if (VykEmbeddedFileCallback* callback = mCore->embeddedFileCallback) {
        callback->SetClassId(classId);
        answer = callback->CallWriteCallback(path.Buffer(), &supplied, &suppliedSize);
        if (answer == eVykEmbeddedFileStop)
            return false;
        if (answer != eVykEmbeddedFileHandled)
            answer = eVykEmbeddedFileDefault;
    }

    FILE* source = nullptr;
    int64_t size = 0;
    if (answer == eVykEmbeddedFileHandled) {
        if (suppliedSize > 0 && !supplied)
            return false;
        size = static_cast<int64_t>(suppliedSize);
    } else {
        if (VykPathUtils::FolderExists(path.Buffer()))
            return false;
        // Only a regular file has bytes to embed: a device or a pipe is refused.
        source = VykPlatformOpenRegularFile(path.Buffer(), nullptr);
        if (!source)
            source = OpenFallbackSource(fallbackPath);
        if (!source)
            return false;
        if (std::fseek(source, 0, SEEK_END) != 0 || (size = std::ftell(source)) < 0 ||
            std::fseek(source, 0, SEEK_SET) != 0) {
            std::fclose(source);
            return false;
        }
    }
    if (size > kMaxEmbeddedSize || !CanEncode()) {
        if (source)
            std::fclose(source);
        return false;
    }

    const int32_t length = static_cast<int32_t>(size);
    const bool began = mCore->binary ? VykBinaryRecordWriter(*mCore).BeginRawValue(length)
                                     : VykAsciiRecordWriter(*mCore).BeginRawValue(length);
    if (!began) {
        if (source)
            std::fclose(source);
        return false;
    }

    const auto put = [this](const void* bytes, size_t count) {
        const int32_t n = static_cast<int32_t>(count);
        return mCore->binary ? VykBinaryRecordWriter(*mCore).WriteRawBytes(bytes, n)
                             : VykAsciiRecordWriter(*mCore).WriteRawBase64(bytes, n);
    };
    bool ok = true;
    bool shrank = false;
    if (!source) {
        const char* bytes = static_cast<const char*>(supplied);
        for (int64_t done = 0; ok && done < size;) {
            const size_t count = static_cast<size_t>(size - done) < kChunkSize ? static_cast<size_t>(size - done)
                                                                               : kChunkSize;
            ok = put(bytes + done, count);
            done += static_cast<int64_t>(count);
        }
    } else {
        char* buffer = static_cast<char*>(VykMalloc(kChunkSize));
        ok = buffer != nullptr;
        for (int64_t done = 0; ok && done < size;) {
            const size_t count = static_cast<size_t>(size - done) < kChunkSize ? static_cast<size_t>(size - done)
                                                                               : kChunkSize;
            const size_t got = shrank ? 0 : std::fread(buffer, 1, count, source);
            if (got < count) {
                // The file shrank since its size was taken: the value keeps
                // the length it announced, padded with zero bytes.
                shrank = true;
                std::memset(buffer + got, 0, count - got);
            }
            ok = put(buffer, count);
            done += static_cast<int64_t>(count);
        }
        VykFree(buffer);
        std::fclose(source);
    }
    if (shrank && mStatus && mStatus->GetCode() == 0)
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Embedded file %s changed while it was read", path.Buffer());
    if (!ok || shrank)
        return false;
    RecordName(mCore->embeddedNames, path.Buffer(), answer == eVykEmbeddedFileHandled ? 2 : 1);
    return true;
}

FILE* VykFieldIO::OpenFallbackSource(const VykString& fallbackPath)
{
    const auto open = [](const char* candidate) -> FILE* {
        return IsFile(candidate) ? VykPlatformOpenRegularFile(candidate, nullptr) : nullptr;
    };
    FILE* source = open(fallbackPath.Buffer());
    // A relative name is relative to the file being written, as the writers
    // take it when they look for the media; the current folder comes first.
    if (!source && !fallbackPath.IsEmpty() && VykPathUtils::IsRelative(fallbackPath.Buffer()))
        source = open(GetFullFilePath(fallbackPath.Buffer()));
    return source;
}

void VykFieldIO::MakeUniqueTargetPath(const char* baseFolder, const char* name, VykString& target, bool create)
{
    const VykString base(baseFolder ? baseFolder : "");
    target = base + (name ? name : "");
    for (int number = 1; mCore->embeddedNames.Find(target.Buffer()) != 0; ++number) {
        char folder[24];
        std::snprintf(folder, sizeof(folder), "%d", number);
        target = base + folder + "/" + (name ? name : "");
        if (create) {
            VykString root;
            VykString relative;
            GetContainedRoot(base, root, relative);
            VykAppendSeparator(relative);
            VykMakeContainedFolder(root.Buffer(), (relative + folder).Buffer());
        }
    }
}

bool VykFieldIO::WriteFieldValuesTo(VykContainedFile& file)
{
    if (!CurrentReadInstance())
        return false;
    bool written = true;
    int32_t values = 0;
    int32_t lastSize = 0;
    while (GetRemainingValueCount() > 0) {
        int32_t size = 0;
        const void* bytes = ReadRaw(&size);
        if (!bytes || size < 0)
            size = 0;
        if (size > 0 && !file.Write(bytes, static_cast<size_t>(size)))
            written = false;
        lastSize = size;
        ++values;
    }
    return written && values > 0 && lastSize > 0;
}

bool VykFieldIO::FinishExtraction(VykContainedFile* out, const VykString& target, VykString& fileName,
                                  VykString& relativeName, bool* extracted)
{
    if (out) {
        // A file not written whole, or one that cannot take its name, is
        // discarded; the names stay unknown.
        const bool complete = WriteFieldValuesTo(*out);
        if (!complete)
            out->Abandon();
        if (!complete || !out->Commit()) {
            SetFlag(extracted, false);
            return false;
        }
        RecordName(mCore->embeddedNames, fileName.Buffer(), 1);
        RecordName(mCore->embeddedNames, target.Buffer(), 1);
    }
    fileName = target;
    relativeName = GetRelativeFilePath(target.Buffer());
    SetFlag(extracted, out != nullptr);
    return true;
}

bool VykFieldIO::ExtractEmbeddedFile(VykString& fileName, VykString& relativeName, const char* folder,
                                     bool* extracted, const VykClassId& classId)
{
    mCore->extractCalled = true;
    mCore->extractionUnplaced = false;
    mCore->extractionRefusal.Clear();
    const intptr_t state = mCore->embeddedNames.Find(fileName.Buffer());
    if (state != 0)
        SetFlag(extracted, false);
    if (state == 2)
        return true;

    VykFieldInstance* instance = CurrentReadInstance();
    if (mCore->embeddedFileCallback && state == 0) {
        // The callback sees the whole content as one block.
        char* block = nullptr;
        size_t blockSize = 0;
        bool gathered = true;
        if (instance) {
            instance->SetValueCursor(0);
            while (gathered && GetRemainingValueCount() > 0) {
                int32_t size = 0;
                const void* bytes = ReadRaw(&size);
                if (!bytes || size <= 0)
                    continue;
                char* grown = static_cast<char*>(VykRealloc(block, blockSize + static_cast<size_t>(size)));
                if (!grown) {
                    gathered = false;
                    break;
                }
                block = grown;
                std::memcpy(block + blockSize, bytes, static_cast<size_t>(size));
                blockSize += static_cast<size_t>(size);
            }
        }
        int answer = eVykEmbeddedFileStop;
        if (gathered) {
            mCore->embeddedFileCallback->SetClassId(classId);
            answer = mCore->embeddedFileCallback->CallReadCallback(fileName.Buffer(), block, blockSize);
        }
        VykFree(block);
        if (answer == eVykEmbeddedFileHandled) {
            RecordName(mCore->embeddedNames, fileName.Buffer(), 2);
            SetFlag(extracted, true);
            return true;
        }
        if (answer == eVykEmbeddedFileStop) {
            SetFlag(extracted, false);
            return false;
        }
        if (instance)
            instance->SetValueCursor(0);
    }

    const VykString name = VykPathUtils::GetFileName(fileName.Buffer());
    if (!IsPlainName(name.Buffer())) {
        SetFlag(extracted, false);
        return false;
    }

    // The bytes go into the caller's folder, the media folder, or the
    // private folder for a file without a path.
    VykString base;
    if (folder && *folder)
        base = folder;
    else if (!mCore->fullPath.IsEmpty())
        base = GetMediaFolder(true);
    if (base.IsEmpty())
        base = GetPrivateFolder();
    VykAppendSeparator(base);

    VykString target = base + name;
    VykContainedFile out;
    bool opened = false;
    if (state == 0 && !base.IsEmpty()) {
        if (mCore->embeddedNames.Find(target.Buffer()) != 0)
            MakeUniqueTargetPath(base.Buffer(), name.Buffer(), target, false);
        // A failed open is not an error of the file being read: the status
        // is left as it was.
        opened = OpenContainedFile(base, VykString(target.Buffer() + base.GetLen()), out);
        if (!opened && !mCore->extractionRefusal.IsEmpty()) {
            // A link planted where the file goes: nothing is written, and
            // nothing elsewhere in its place.
            SetFlag(extracted, false);
            return false;
        }
    }
    if (opened || (state == 0 && !base.IsEmpty() && VykFileUtils::Exist(target.Buffer())) ||
        (state != 0 && (VykFileUtils::Exist(target.Buffer()) || IsFile(fileName.Buffer()))))
        return FinishExtraction(opened ? &out : nullptr, target, fileName, relativeName, extracted);
    if (state != 0) {
        // Extracted earlier, and its files are gone since.
        VykString temporary = mCore->privateFolder.IsEmpty() ? VykPathUtils::GetTempFolder() : mCore->privateFolder;
        VykAppendSeparator(temporary);
        fileName = temporary + name;
        relativeName = GetRelativeFilePath(target.Buffer());
        SetFlag(extracted, false);
        return true;
    }

    // The target cannot be written: try the private folder, then files that
    // already exist under the name.
    mCore->extractionUnplaced = true;
    const VykString temporary = GetPrivateFolder();
    if (!temporary.IsEmpty() && temporary != base) {
        VykString fallback = temporary + name;
        if (mCore->embeddedNames.Find(fallback.Buffer()) != 0)
            MakeUniqueTargetPath(temporary.Buffer(), name.Buffer(), fallback, false);
        if (OpenContainedFile(temporary, VykString(fallback.Buffer() + temporary.GetLen()), out) ||
            VykFileUtils::Exist(fallback.Buffer()))
            return FinishExtraction(out.IsOpen() ? &out : nullptr, fallback, fileName, relativeName, extracted);
    }
    if (IsFile(fileName.Buffer())) {
        relativeName = GetRelativeFilePath(fileName.Buffer());
        return true;
    }
    const VykString local =
        VykPathUtils::Bind(VykPathUtils::GetCurrentFolder().Buffer(), relativeName.Buffer(), true);
    if (!relativeName.IsEmpty() && IsFile(local.Buffer())) {
        fileName = local;
        return true;
    }
    SetFlag(extracted, false);
    return false;
}
