// The field IO object: construction, the ways of opening and creating a file,
// closing, and the replacement of a file by its temporary twin.
#include "vyksdk/iocore/field/VykFieldIO.h"

#include "vyksdk/iocore/base/VykOpenFailure.h"
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <cstdio>
#include <new>

namespace vyk_field_io_detail {

// The project folder beside path: path with the extension ".vyd" and a
// trailing '/'.
VykString ProjectFolderOf(const char* path)
{
    VykString folder = VykPathUtils::ChangeExtension(path, ".vyd");
    const size_t length = folder.GetLen();
    // An ending separator of either kind is kept, so a second one is never added: "a/part.vyk"
    // gives "a/part.vyd/".
    if (length == 0 || (folder[length - 1] != '/' && folder[length - 1] != '\\'))
        folder += '/';
    return folder;
}

// path with ".vyk" appended unless its extension is "vyk" (or, when
// alsoTmp is set, "tmp"), compared without regard to case.
VykString WithVykExtension(const char* path, bool alsoTmp)
{
    // The extension is added, not exchanged, so "part.v2" becomes "part.v2.vyk" and keeps its own
    // dot. "part.tmp" stays as it is with alsoTmp set and becomes "part.tmp.vyk" without it.
    VykString result(path);
    const VykString extension = VykPathUtils::GetExtensionName(path);
    if (extension.CompareNoCase("vyk") == 0 || (alsoTmp && extension.CompareNoCase("tmp") == 0))
        return result;
    result += ".vyk";
    return result;
}

// Writes a formatted message into the caller's buffer: at most size bytes,
// 260 when size is 0; nothing for a null buffer or a negative size.
void WriteReplaceMessage(char* message, int size, const char* format, const char* a, const char* b = nullptr,
                         const char* c = nullptr)
{
    if (!message || size < 0)
        return;
    const size_t capacity = size == 0 ? 260 : static_cast<size_t>(size);
    // Text that is too long is cut and still ends in a null. Arguments the format has no place for
    // are ignored, which lets the one-name messages leave b and c null.
    std::snprintf(message, capacity, format, a, b, c);
}

// The status of a file that did not open, named with the cause the open left
// (the readers' one open failure).
void RefuseOpen(VykStatus& status, const VykString& path)
{
    // The cause is read before anything else here can overwrite it. An empty path was not tried at
    // all, so whatever error is pending belongs to some earlier call and kVykErrorInvalid takes
    // its place.
    const int error = VykPlatformLastError();
    VykSetOpenFailure(status, path.Buffer(), error != 0 && !path.IsEmpty() ? error : kVykErrorInvalid);
}

} // namespace vyk_field_io_detail

void* VykFieldIO::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykFieldIO::operator delete(void* block)
{
    VykFree(block);
}

VykFieldIO::VykFieldIO(bool is64BitOffsets, VykStatus* status)
    : mStatus(status ? status : &mOwnStatus)
{
    mStatus->Clear();
    // The core is built by placement into a VykMalloc block, so the destructor must undo it in two
    // steps, an explicit destructor call and then VykFree. A plain delete would hand the block to
    // the wrong allocator.
    if (is64BitOffsets)
        mCore = new (VykMalloc(sizeof(VykFieldIOCore64))) VykFieldIOCore64();
    else
        mCore = new (VykMalloc(sizeof(VykFieldIOCore32))) VykFieldIOCore32();
    // Core and handle report into the same status. When the caller supplied it, it has to outlive
    // this object, because each later open clears it and writes to it.
    mCore->status = mStatus;
    Reset();
}

VykFieldIO::~VykFieldIO()
{
    // A file still being written gets its closing records here, before Reset deletes the chain. A
    // memory block the handle owns is freed on this path, as no caller is asking for it.
    if (IsOpen())
        FinishOpenFile(nullptr, nullptr);
    Reset();
    mCore->~VykFieldIOCore();
    VykFree(mCore);
    mCore = nullptr;
}

bool VykFieldIO::IsOpen() const
{
    return mCore->file && mCore->file->IsOpen();
}

// Brings the handle back to having no file. An open file must go through FinishOpenFile first,
// since this only deletes the chain and writes no footer. The status is not cleared here, so a
// failing open can set its message and then call this.
void VykFieldIO::Reset()
{
    VykFieldIOCore& core = *mCore;
    core.version2OrLater = false;
    core.binary = false;
    core.bigEndian = false;
    core.encrypted = false;
    core.fileVersion = 7700;
    core.openKind = 0;
    delete core.file;
    core.file = nullptr;
    // After PrepareOpen both pointers name the same object, so only file is deleted; rawFile is
    // just cleared to keep it from dangling.
    core.rawFile = nullptr;
    core.ownsMemoryBlock = false;
    core.folder.Clear();
    core.fullPath.Clear();
    core.fileName.Clear();
    core.openedPath.Clear();
    core.staleProjectFolder.Clear();
    core.scratchPath.Clear();
    core.mediaFolder.Clear();
    core.mediaRoot.Clear();
    core.privateFolder.Clear();
    core.sectionStarts.Clear();
    core.sectionVersions.Clear();
    core.embeddedNames.Clear();
    ResetFieldState();
    DestroyFieldList(core.section0Fields);
    core.section0Fields = nullptr;
    core.section0Cached = false;
    core.extractCalled = false;
    core.extractionUnplaced = false;
    core.extractionRefusal.Clear();
    core.corruptValue = false;
}

// Every way of opening or creating starts here. The order matters: an earlier file is finished
// while its fields still describe it, then Reset wipes them, and only then is a fresh, unopened
// chain put in place. Anything a caller stores in the core before this call may be wiped, so paths
// and flags are set afterwards.
void VykFieldIO::PrepareOpen()
{
    mStatus->Clear();
    if (IsOpen())
        FinishOpenFile(nullptr, nullptr);
    Reset();
    mCore->rawFile = new VykChainedFile();
    mCore->file = mCore->rawFile;
    mCore->extractCalled = false;
}

void VykFieldIO::FinishOpenFile(void** buffer, int64_t* size)
{
    VykFieldIOCore& core = *mCore;
    // A binary file with a section still open lacks its end. The null record and the footer are
    // written before the field state is reset and before the memory block is looked up, so the
    // block handed out already contains them.
    if (core.writeState == 1 && core.binary && core.currentSection >= 0) {
        WriteNullRecord();
        WriteFooter();
    }
    ResetFieldState();
    void* ownedBlock = nullptr;
    // Both pointers are needed to take the memory block over. ownedBlock then stays null and the
    // block, now the caller's, is not freed below.
    if (buffer && size) {
        core.file->GetMemoryBuffer(buffer, size);
    } else if (core.ownsMemoryBlock) {
        int64_t ignored = 0;
        core.file->GetMemoryBuffer(&ownedBlock, &ignored);
    }
    // The block is freed only after this, because the file still lies over it until it is closed.
    const bool closed = core.file->Close();
    core.ownsMemoryBlock = false;
    VykFree(ownedBlock);
    // If the close fails, the old project folder stays on disk, as it may be the only good copy
    // left. Its path is forgotten either way, so a later close cannot delete it.
    if (closed && !core.staleProjectFolder.IsEmpty())
        VykPathUtils::Delete(core.staleProjectFolder);
    core.staleProjectFolder.Clear();
}

// Last step of the Open methods that read. When the header is refused, the file is closed and the
// handle returns to having no file, so a false result leaves nothing for the caller to close. The
// reason has to be taken from the status, since the paths are gone.
bool VykFieldIO::ReadHeaderOrClose(bool reportCorrupt, bool checkCrc, bool parseSections, VykHeaderInfo* info)
{
    if (ReadHeader(reportCorrupt, checkCrc, parseSections, info))
        return true;
    FinishOpenFile(nullptr, nullptr);
    Reset();
    return false;
}

bool VykFieldIO::OpenFile(const char* path, void* data, bool checkCrc, bool parseSections, VykHeaderInfo* info)
{
    PrepareOpen();
    VykFieldIOCore& core = *mCore;
    core.fullPath = path;
    core.folder = VykPathUtils::GetFolderName(core.fullPath);
    core.fileName = VykPathUtils::GetFileName(core.fullPath, true);
    core.openedPath = VykPathUtils::Bind(core.folder, core.fileName, true);
    core.callerData = data;
    core.writer = nullptr;
    core.openKind = 0;
    if (core.fileName.IsEmpty() ||
        !core.rawFile->Open(core.openedPath, VykFile::kModeRead, true, static_cast<uint32_t>(core.cacheKB))) {
        // Must come before Reset, which clears openedPath and deletes the file whose failed open
        // left the error.
        vyk_field_io_detail::RefuseOpen(*mStatus, core.openedPath);
        Reset();
        return false;
    }
    // The other opening methods here pass true for reportCorrupt; this one passes false.
    return ReadHeaderOrClose(false, checkCrc, parseSections, info);
}

bool VykFieldIO::OpenProject(const char* path, void* data, bool checkCrc, bool parseSections, VykHeaderInfo* info)
{
    PrepareOpen();
    VykFieldIOCore& core = *mCore;
    core.fullPath = path;
    core.callerData = data;
    core.writer = nullptr;
    core.openKind = 0;
    const VykString projectFolder = vyk_field_io_detail::ProjectFolderOf(core.fullPath);
    const uint32_t cacheKB = static_cast<uint32_t>(core.cacheKB);
    bool opened = false;
    // An existing project folder wins over the file of the same name. For "a/part.vyk" with a
    // folder "a/part.vyd", "Project.txt" is tried first and then "Project.bin" in that folder. If
    // neither opens, the call fails without trying "a/part.vyk" itself, and the error names the
    // ".bin" path, the last one tried.
    if (!core.fullPath.IsEmpty() && VykPathUtils::FolderExists(projectFolder)) {
        core.folder = projectFolder;
        core.fileName = "Project";
        const VykString base = VykPathUtils::Bind(core.folder, "Project", true);
        core.openedPath = base + ".txt";
        opened = core.rawFile->Open(core.openedPath, VykFile::kModeRead, true, cacheKB);
        if (!opened) {
            core.openedPath = base + ".bin";
            opened = core.rawFile->Open(core.openedPath, VykFile::kModeRead, true, cacheKB);
        }
    } else {
        core.openedPath = core.fullPath;
        core.folder = VykPathUtils::GetFolderName(core.openedPath);
        core.fileName = VykPathUtils::GetFileName(core.openedPath, true);
        opened = !core.openedPath.IsEmpty() && core.rawFile->Open(core.openedPath, VykFile::kModeRead, true, cacheKB);
    }
    if (!opened) {
        vyk_field_io_detail::RefuseOpen(*mStatus, core.openedPath);
        Reset();
        return false;
    }
    return ReadHeaderOrClose(true, checkCrc, parseSections, info);
}

bool VykFieldIO::OpenStream(VykIOStream* stream, void* streamData, void* data, bool checkCrc, bool parseSections,
                            VykHeaderInfo* info)
{
    PrepareOpen();
    VykFieldIOCore& core = *mCore;
    core.callerData = data;
    core.writer = nullptr;
    core.openKind = 0;
    // A stream has no name, so folder, fileName and openedPath stay empty after this open and the
    // failure message identifies it by its two pointers.
    if (!stream || !core.rawFile->OpenStream(stream, streamData, "rb")) {
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Unable to open stream %llx with data %llx",
                                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(stream)),
                                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(streamData)));
        Reset();
        return false;
    }
    return ReadHeaderOrClose(true, checkCrc, parseSections, info);
}

bool VykFieldIO::OpenMemory(void* block, uint64_t size, void* data, bool checkCrc, bool parseSections,
                            VykHeaderInfo* info)
{
    PrepareOpen();
    VykFieldIOCore& core = *mCore;
    core.callerData = data;
    core.writer = nullptr;
    // The same kind OpenFileObject gives a file open for update, while the opens by path use 0.
    // ownsMemoryBlock stays false, so closing leaves the caller's block alone.
    core.openKind = 2;
    if (!block || !core.rawFile->OpenMemory(block, size)) {
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Unable to open file %s", core.openedPath.Buffer());
        Reset();
        return false;
    }
    return ReadHeaderOrClose(true, checkCrc, parseSections, info);
}

bool VykFieldIO::OpenFileObject(VykFile* file, void* data, bool checkCrc, bool parseSections, VykHeaderInfo* info)
{
    PrepareOpen();
    VykFieldIOCore& core = *mCore;
    if (file)
        core.fullPath = file->GetFilePathName();
    core.callerData = data;
    core.writer = nullptr;
    const int32_t mode = file ? file->GetFileMode() : 0;
    // The kind follows from how the caller opened the file: 0 for reading, 1 for writing or
    // appending, 2 for update. A null or closed file skips this choice and is refused below, where
    // the message can name its path.
    if (file && file->IsOpen()) {
        if (mode == VykFile::kModeRead) {
            core.openKind = 0;
        } else if (mode == VykFile::kModeWrite || mode == VykFile::kModeAppend) {
            core.openKind = 1;
        } else if (mode == VykFile::kModeReadWrite || mode == VykFile::kModeWriteRead) {
            // Open for update: its sections can be read and appended to. A
            // file opened "w+" is only readable when the caller wrote its
            // content through the same object first.
            core.openKind = 2;
        } else {
            mStatus->SetCode(VykStatus::UnknownError);
            Reset();
            return false;
        }
    }
    core.openedPath = core.fullPath;
    core.folder = VykPathUtils::GetFolderName(core.openedPath);
    core.fileName = VykPathUtils::GetFileName(core.openedPath, true);
    if (!file || !file->IsOpen() || !core.rawFile->Attach(file)) {
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Unable to open file %s", core.openedPath.Buffer());
        Reset();
        return false;
    }
    return ReadHeaderOrClose(true, checkCrc, parseSections, info);
}

// The seven values run from year down to millisecond, in the order BeginCreate fills them. A null
// pointer sets them all to 0.
void VykFieldIO::SetCreationTime(const int32_t* fields)
{
    for (int i = 0; i < 7; ++i)
        mCore->creationTime[i] = fields ? fields[i] : 0;
}

// Sets up the core for writing. It belongs between PrepareOpen, whose Reset would wipe these
// fields, and the opening of the file, whose cache size depends on encrypted. With refreshTime
// false, the time stored earlier by SetCreationTime is kept.
bool VykFieldIO::BeginCreate(VykWriterOrigin* writer, bool binary, bool encrypted, int32_t version, bool refreshTime)
{
    VykFieldIOCore& core = *mCore;
    if (refreshTime) {
        VykCalendarTime now;
        VykPlatformGetLocalTime(now);
        const int32_t fields[7] = {now.year, now.month, now.day, now.hour, now.minute, now.second, now.millisecond};
        SetCreationTime(fields);
    }
    core.binary = binary;
    // Only binary files are encrypted; for a text file the request is dropped without an error.
    core.encrypted = binary && encrypted;
    // The mapped version, not the requested one, decides everything below. Callers without header
    // info pass 0 and leave the choice to the mapping.
    core.fileVersion = MapWriteVersion(version);
    core.version2OrLater = core.fileVersion >= 2000;
    core.writer = writer;
    core.callerData = nullptr;
    core.openKind = 1;
    // A binary file's record words must suit its version, or no reader could
    // read it back: 32-bit words below 7500, 64-bit words from 7500 on.
    if (binary && (core.fileVersion >= 7500) != (core.is64 != 0)) {
        // For example, 7400 in a handle with 64-bit offsets is refused, and so is 7500 in one with
        // 32-bit offsets. Text files pass with either. The fields set above remain, so the caller
        // has to call Reset after a false result.
        mStatus->SetCodeMessage(VykStatus::InvalidParameter,
                                "VYK file version %d cannot be written with %d-bit record offsets", core.fileVersion,
                                core.is64 ? 64 : 32);
        return false;
    }
    return true;
}

uint32_t VykFieldIO::WriteCacheKB() const
{
    // The cipher layer reads blocks back while writing: an encrypted file gets
    // no buffered backend, whatever cache size the object keeps for others.
    return mCore->encrypted ? 0 : static_cast<uint32_t>(mCore->cacheKB);
}

bool VykFieldIO::OpenFileForWriting(const char* path, VykWriterOrigin* writer, int32_t version, bool binary,
                                    bool encrypted)
{
    PrepareOpen();
    VykFieldIOCore& core = *mCore;
    if (!BeginCreate(writer, binary, encrypted, version, true)) {
        Reset();
        return false;
    }
    // A ".tmp" name is kept, so the path from GetTemporaryFileName can be written as it stands and
    // later moved into place by ReplaceWithTemporaryFile.
    const VykString target = vyk_field_io_detail::WithVykExtension(path, true);
    core.fullPath = target;
    core.openedPath = target;
    core.folder = VykPathUtils::GetFolderName(target);
    core.fileName = VykPathUtils::GetFileName(target, true);
    // Opening with "w+" replaces the old content only once the new file is
    // known to open; a failed open leaves the old file and its folder alone.
    core.createError = 0;
    core.createFailedPath.Clear();
    if (!path || !*path ||
        !core.rawFile->Open(core.openedPath, VykFile::kModeWriteRead, binary, WriteCacheKB())) {
        // The test is on path because an empty one has already become ".vyk" in target. The error
        // is read before the status call can disturb it, and the path is copied before Reset
        // clears openedPath.
        core.createError = path && *path ? VykPlatformLastError() : kVykErrorInvalid;
        core.createFailedPath = core.openedPath;
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Unable to create file %s", core.openedPath.Buffer());
        Reset();
        return false;
    }
    // A project folder left by an earlier save of the same name would be
    // opened in place of the new file, so it goes, but only with the earlier
    // file: when the unit the new file is written in replaces it, or, for a
    // file written in place, once the new file is closed.
    if (VykPathUtils::GetExtensionName(target).CompareNoCase("vyk") == 0) {
        // A ".tmp" target does not get here. Its project folder is dealt with by
        // ReplaceWithTemporaryFile, after the rename.
        const VykString projectFolder = VykPathUtils::ChangeExtension(target, ".vyd");
        if (VykPathUtils::FolderExists(projectFolder)) {
            // With a write unit current, the folder is left to the unit and staleProjectFolder
            // stays empty. Otherwise FinishOpenFile would delete the folder at close, before the
            // unit has put the new file in place.
            if (VykPlatformWriteSet* unit = VykPlatformWriteSet::Current())
                unit->RemoveFolderAtCommit(VykPathUtils::Clean(projectFolder).Buffer());
            else
                core.staleProjectFolder = projectFolder;
        }
    }
    return true;
}

bool VykFieldIO::CreateFile(const char* path, VykWriterOrigin* writer, bool binary, bool encrypted, VykHeaderInfo* info)
{
    if (!OpenFileForWriting(path, writer, info ? info->fileVersion : 0, binary, encrypted))
        return false;
    return WriteHeader(info);
}

bool VykFieldIO::OpenStreamForWriting(VykIOStream* stream, void* streamData, VykWriterOrigin* writer, int32_t version,
                                      bool binary, bool encrypted)
{
    PrepareOpen();
    VykFieldIOCore& core = *mCore;
    if (!BeginCreate(writer, binary, encrypted, version, true)) {
        Reset();
        return false;
    }
    // The "+" asks for reading as well as writing, matching the kModeWriteRead used for files
    // opened by path.
    if (!stream || !core.rawFile->OpenStream(stream, streamData, binary ? "w+b" : "w+t")) {
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Unable to create file %s", core.openedPath.Buffer());
        Reset();
        return false;
    }
    return true;
}

bool VykFieldIO::CreateStream(VykIOStream* stream, void* streamData, VykWriterOrigin* writer, bool binary,
                              bool encrypted, VykHeaderInfo* info)
{
    if (!OpenStreamForWriting(stream, streamData, writer, info ? info->fileVersion : 0, binary, encrypted))
        return false;
    return WriteHeader(info);
}

bool VykFieldIO::CreateMemory(void* block, uint64_t size, VykWriterOrigin* writer, bool binary, bool encrypted,
                              VykHeaderInfo* info)
{
    PrepareOpen();
    VykFieldIOCore& core = *mCore;
    // The mapped version goes back into info even when BeginCreate refuses, so the caller can see
    // which version was turned down.
    const bool begun = BeginCreate(writer, binary, encrypted, info ? info->fileVersion : 0, true);
    if (info)
        info->fileVersion = core.fileVersion;
    if (!begun) {
        Reset();
        return false;
    }
    // Without a block the file starts empty. One byte is allocated so that there is a real pointer
    // to open, and size 0 keeps that byte out of the content.
    if (!block) {
        block = VykMalloc(1);
        size = 0;
    }
    if (!core.rawFile->OpenMemory(block, size)) {
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Unable to create file %s", core.openedPath.Buffer());
        Reset();
        return false;
    }
    // From here on the handle frees the block with VykFree, so a block passed in must come from
    // VykMalloc. To keep the result, the caller passes both pointers to Close, which hands the
    // block over instead.
    core.ownsMemoryBlock = true;
    return WriteHeader(info);
}

// Differs from CreateFile in using the path exactly as given, with no extension added, in leaving
// any project folder beside it alone, and in keeping the creation time set earlier.
bool VykFieldIO::CreateFileInPlace(const char* path, VykWriterOrigin* writer, bool binary, bool encrypted,
                                   VykHeaderInfo* info)
{
    PrepareOpen();
    VykFieldIOCore& core = *mCore;
    const bool begun = BeginCreate(writer, binary, encrypted, info ? info->fileVersion : 0, false);
    if (info)
        info->fileVersion = core.fileVersion;
    if (!begun) {
        Reset();
        return false;
    }
    core.fullPath = path;
    core.openedPath = core.fullPath;
    core.folder = VykPathUtils::GetFolderName(core.fullPath);
    core.fileName = VykPathUtils::GetFileName(core.fullPath, true);
    if (!core.fullPath.IsEmpty())
        core.rawFile->Open(core.openedPath, VykFile::kModeWriteRead, binary, WriteCacheKB());
    // The header writer reports a file that did not open.
    return WriteHeader(info);
}

// Gives true also when no file was open. In that case buffer and size are not touched, so the
// caller should set them beforehand to be able to tell.
bool VykFieldIO::Close(void** buffer, int64_t* size)
{
    if (IsOpen())
        FinishOpenFile(buffer, size);
    Reset();
    return true;
}

// Looks at the block without closing the file. For a binary file still being written, the footer
// is not in it yet, and a block the handle owns is still freed at close unless it is taken there.
void VykFieldIO::GetMemoryBuffer(void** buffer, int64_t* size)
{
    if (mCore->file)
        mCore->file->GetMemoryBuffer(buffer, size);
}

// Adding ".vyk" first protects a dot in the name: "part.v2" becomes "part.v2.vyk" and then
// "part.v2.tmp", not "part.tmp". The result points into scratchPath, so it holds only until the
// next call or the next Reset.
const char* VykFieldIO::GetTemporaryFileName(const char* path)
{
    const VykString withExtension = vyk_field_io_detail::WithVykExtension(path, false);
    mCore->scratchPath = VykPathUtils::ChangeExtension(withExtension, ".tmp");
    return mCore->scratchPath.Buffer();
}

bool VykFieldIO::ReplaceWithTemporaryFile(const char* path, char* message, int messageSize)
{
    const VykString target = vyk_field_io_detail::WithVykExtension(path, false);
    const VykString temp = VykString(GetTemporaryFileName(path));
    // Noted before the rename, after which the target exists in either case. It later decides
    // which message is given and whether a project folder is looked for.
    const bool targetExists = VykFileUtils::Exist(target);
    if (targetExists && VykFileUtils::IsReadOnly(target)) {
        vyk_field_io_detail::WriteReplaceMessage(message, messageSize, "Can't overwrite %s. File is read-only.",
                                                 target.Buffer());
        return false;
    }
    // Without the new file the old one stays untouched.
    if (!VykFileUtils::Exist(temp)) {
        vyk_field_io_detail::WriteReplaceMessage(
            message, messageSize, "Failed at renaming the new saved %s file to %s   Current saved file will be named %s",
            temp.Buffer(), target.Buffer(), temp.Buffer());
        return false;
    }
    // The rename replaces the old file in one step, so it is never gone
    // before the new one has taken its place.
    if (!VykFileUtils::Rename(temp, target)) {
        if (targetExists) {
            vyk_field_io_detail::WriteReplaceMessage(message, messageSize, "Can't overwrite %s. File is read-only.",
                                                     target.Buffer());
        } else {
            vyk_field_io_detail::WriteReplaceMessage(
                message, messageSize,
                "Failed at renaming the new saved %s file to %s   Current saved file will be named %s", temp.Buffer(),
                target.Buffer(), temp.Buffer());
        }
        return false;
    }
    if (!targetExists)
        return true;
    // OpenProject prefers this folder to the file, so if it stayed, the older content would be
    // opened in place of the file just renamed.
    const VykString projectFolder = VykPathUtils::ChangeExtension(target, ".vyd");
    if (VykPathUtils::FolderExists(projectFolder) && !VykPathUtils::Delete(projectFolder)) {
        vyk_field_io_detail::WriteReplaceMessage(
            message, messageSize, "Failed at remove the older version of the file %s. File will remain on disk",
            projectFolder.Buffer());
        // False here does not mean the old state was kept: the new file is already in place and
        // the temporary one is gone. Only the folder is left over, so calling again would fail for
        // want of the temporary file.
        return false;
    }
    return true;
}

// Measures through the top layer of the chain. The position is put back on the failing path as
// well, so it can be called in the middle of reading or writing; -1 means no open file or a failed
// seek.
int64_t VykFieldIO::FindFileEnd()
{
    VykChainedFile* file = mCore->file;
    if (!file || !file->IsOpen())
        return -1;
    const int64_t position = file->Tell();
    if (!file->Seek(0, 2)) {
        file->Seek(position, 0);
        return -1;
    }
    const int64_t end = file->Tell();
    file->Seek(position, 0);
    return end;
}

void VykFieldIO::SetVersion7Mode(bool on)
{
    mCore->version7Mode = on;
    // The width follows the mode, 256 when on and 120 when off, so a width set by other means is
    // lost with this call.
    mCore->lineWidth = on ? 256 : 120;
}
