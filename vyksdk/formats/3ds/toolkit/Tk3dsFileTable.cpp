/*
 * Keeps a thread's open files in a slot array, so that a one-byte index can stand for a file, and
 * directs reads and writes to one current file. Opening makes a record, gives it a stream,
 * registers it and settles any clash with a file already open under the same name; closing undoes
 * this in reverse. The slot array, count and current file live in the thread's state, so a record
 * belongs to the thread that opened it. Failures go to the sticky error stack, which callers check
 * afterwards.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Vyk3dsBufferedWriteFile.h"
#include "vyksdk/formats/3ds/toolkit/Vyk3dsMemoryFile.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"

#include <cstring>

#include <new>

void InitFileTable3ds()
{
    Tk3dsState& state = Tk3dsThreadState();
    // An array that already exists is reused without being cleared: lookups stop at the count, so
    // resetting that to 0 is enough to hide old entries.
    if (!state.slots)
        state.slots = static_cast<Tk3dsFile**>(AllocArray3ds("3dsfile", 1, kTk3dsMaxFiles, sizeof(Tk3dsFile*)));
    state.count = 0;
    state.currentIndex = 0;
}

void ReleaseFileTable3ds()
{
    Tk3dsState& state = Tk3dsThreadState();
    Free3ds(state.slots);
    state.slots = nullptr;
    state.count = 0;
    state.currentIndex = 0;
}

void AddFile3ds(Tk3dsFile* file)
{
    if (!file) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Tk3dsState& state = Tk3dsThreadState();
    if (!state.slots)
        InitFileTable3ds();
    int index = 0;
    // The count is a high-water mark, not the number of open files. With a count of 3 and slot 1
    // empty, the file takes index 1 and the count stays 3; with all three occupied it takes index
    // 3 and the count becomes 4.
    while (index < state.count && state.slots[index])
        ++index;
    if (index >= kTk3dsMaxFiles) {
        RaiseError3ds(kTk3dsErrTooManyFiles);
        return;
    }
    state.slots[index] = file;
    file->index = static_cast<uint8_t>(index);
    if (index == state.count)
        ++state.count;
}

void RemoveFile3ds(Tk3dsFile* file)
{
    Tk3dsState& state = Tk3dsThreadState();
    // The slot must hold this very record, so one that was never registered (its index is 255,
    // beyond any count) cannot empty another file's slot.
    if (!file || !state.slots || file->index >= state.count || state.slots[file->index] != file)
        return;
    // The slot is emptied but the count stays, because the files behind it must keep their
    // indexes.
    state.slots[file->index] = nullptr;
    file->index = kTk3dsNoFile;
}

bool IsFileIndexValid3ds(uint8_t index)
{
    const Tk3dsState& state = Tk3dsThreadState();
    return index != kTk3dsNoFile && state.slots && index < state.count && state.slots[index];
}

Tk3dsFile* GetFileByIndex3ds(uint8_t index)
{
    const Tk3dsState& state = Tk3dsThreadState();
    return state.slots && index < state.count ? state.slots[index] : nullptr;
}

void SetCurrentFileByIndex3ds(uint8_t index)
{
    if (!IsFileIndexValid3ds(index))
        return;
    SetCurrentFile3ds(Tk3dsThreadState().slots[index]);
}

void SetCurrentFile3ds(Tk3dsFile* file)
{
    Tk3dsState& state = Tk3dsThreadState();
    state.currentFile = file;
    // A file that is not registered can still be current; its index then reads as kTk3dsNoFile.
    state.currentIndex = file ? file->index : kTk3dsNoFile;
}

Tk3dsFile* GetCurrentFile3ds()
{
    return Tk3dsThreadState().currentFile;
}

uint8_t GetCurrentFileIndex3ds()
{
    return Tk3dsThreadState().currentIndex;
}

void SetCurrentFileName3ds(const char* name)
{
    Tk3dsFile* file = GetCurrentFile3ds();
    if (!file || !name) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    Free3ds(file->name);
    file->name = nullptr;
    // A name over 512 characters leaves an empty one.
    file->name = DupString3ds(BoundedLength3ds(name, 512) > 0 ? name : "");
}

const char* GetCurrentFileName3ds()
{
    const Tk3dsFile* file = GetCurrentFile3ds();
    return file ? file->name : nullptr;
}

void SetCurrentStream3ds(VykFile* stream)
{
    Tk3dsFile* file = GetCurrentFile3ds();
    if (!file || !stream) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Handing over the stream the file already has must not delete it.
    if (file->stream != stream)
        delete file->stream;
    file->stream = stream;
    // Both fields described the former stream. A caller with a memory stream therefore sets memory
    // after this call, not before.
    file->memory = nullptr;
    file->readSize = -1;
}

VykFile* GetCurrentStream3ds()
{
    const Tk3dsFile* file = GetCurrentFile3ds();
    return file ? file->stream : nullptr;
}

uint32_t TellCurrentFile3ds()
{
    const Tk3dsFile* file = GetCurrentFile3ds();
    if (file && file->memory)
        return static_cast<uint32_t>(file->memory->Position());
    VykFile* stream = file ? file->stream : nullptr;
    const int64_t position = stream ? stream->Tell() : 0;
    // A negative position from the stream reads as 0, the same as having no current file.
    return position > 0 ? static_cast<uint32_t>(position) : 0;
}

void SeekCurrentFile3ds(uint32_t position)
{
    const Tk3dsFile* file = GetCurrentFile3ds();
    if (file && file->memory)
        file->memory->MoveTo(position);
    else if (VykFile* stream = file ? file->stream : nullptr)
        stream->Seek(position, 0);
}

Tk3dsFile* InitFile3ds()
{
    // The record is constructed in toolkit memory, so it is released by an explicit destructor
    // call and Free3ds, as Tk3dsDiscardFile does, not by delete.
    return new (Alloc3ds("3dsfile", 2, sizeof(Tk3dsFile))) Tk3dsFile();
}

uint64_t RemainingBytes3ds()
{
    Tk3dsFile* file = GetCurrentFile3ds();
    if (file && file->memory)
        return static_cast<uint64_t>(file->memory->Left());
    if (!file || !file->stream)
        return 0;
    // A file being written grows, so only a reading file keeps its size.
    int64_t size = file->readSize;
    if (size < 0) {
        size = file->stream->GetSize();
        // The lowest bit marks reading, so mode 3 counts as well as mode 1.
        if (file->mode & 1)
            file->readSize = size;
    }
    const int64_t position = file->stream->Tell();
    // At position 40 of 100 bytes this gives 60; at or past the end it gives 0 instead of wrapping
    // round.
    return position >= 0 && position < size ? static_cast<uint64_t>(size - position) : 0;
}

Tk3dsFile* FindOpenFile3ds(const char* name)
{
    const Tk3dsState& state = Tk3dsThreadState();
    if (!name || !state.slots)
        return nullptr;
    // The comparison is exact, so names differing only in case count as different files. Records
    // that have no name yet are skipped.
    for (int i = 0; i < state.count; ++i)
        if (state.slots[i] && state.slots[i]->name && std::strcmp(state.slots[i]->name, name) == 0)
            return state.slots[i];
    return nullptr;
}

namespace {

// 1 read, 2 write from the first 'r' or 'w' of the mode text; 0 when neither.
int32_t Tk3dsScanMode(const char* mode)
{
    // A null text or one over 30 characters also raises an error here, while an empty one just
    // gives 0.
    if (BoundedLength3ds(mode, 30) == 0)
        return 0;
    // "rb" gives 1, "wb" gives 2, "r+w" gives 1 since the 'r' comes first, and "ab" gives 0.
    for (const char* c = mode; *c; ++c) {
        if (*c == 'r')
            return 1;
        if (*c == 'w')
            return 2;
    }
    return 0;
}

// Needs a non-null record. The slot is emptied first, so the table does not point at freed memory.
// The current file is not reset here; CloseFile3ds does that beforehand.
void Tk3dsDiscardFile(Tk3dsFile* file)
{
    RemoveFile3ds(file);
    delete file->stream;
    Free3ds(file->name);
    file->~Tk3dsFile();
    Free3ds(file);
}

} // namespace

Tk3dsFile* OpenFile3ds(const char* name, const char* mode)
{
    if (!name || !mode) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return nullptr;
    }
    // Searched before the new record gets its name, so the search cannot find that record itself.
    Tk3dsFile* earlier = FindOpenFile3ds(name);
    Tk3dsFile* file = InitFile3ds();
    // An error left pending from before the call also ends the opening here.
    if (ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInitFailed);
        Tk3dsDiscardFile(file);
        return nullptr;
    }
    // A file written goes through memory: the writer patches sizes behind it.
    file->stream = Tk3dsScanMode(mode) == 2 ? new Vyk3dsBufferedWriteFile() : new VykFile();
    AddFile3ds(file);
    file->name = DupString3ds(name);
    file->mode = Tk3dsScanMode(mode);
    if (file->mode == 0) {
        RaiseError3ds(kTk3dsErrInitFailed);
        Tk3dsDiscardFile(file);
        return nullptr;
    }
    if (earlier) {
        const bool earlierReads = (earlier->mode & 1) != 0;
        // True when both read or both write: an earlier mode 2 and a new "wb" compare false with
        // false, so the new record is dropped and the earlier one returned.
        if (earlierReads == (file->mode == 1)) {
            Tk3dsDiscardFile(file);
            return earlier;
        }
        if (earlierReads) {
            MoveFileAside3ds(earlier);
            if (ErrorPending3ds()) {
                Tk3dsDiscardFile(file);
                return nullptr;
            }
        } else {
            CloseFile3ds(earlier);
        }
    }
    file->stream->Open(name, file->mode == 1 ? VykFile::kModeRead : VykFile::kModeWrite, true);
    if (!file->stream->IsOpen()) {
        RaiseError3ds(kTk3dsErrOpeningFile);
        return nullptr;
    }
    return file;
}

void MoveFileAside3ds(Tk3dsFile* file)
{
    if (!file || !file->stream || !file->name) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // Taken before closing, since the reopened stream has to be put back at this place.
    const int64_t position = file->stream->Tell();
    if (!file->stream->Close())
        RaiseError3ds(kTk3dsErrClosingFile);
    // A fresh name beside the file, so the rename stays within its folder.
    VykString folder = VykPathUtils::GetFolderName(file->name);
    if (folder.GetLen() == 0)
        folder = ".";
    const VykString aside = VykPathUtils::GetTempFileName(folder.Buffer(), "tk3ds");
    if (aside.GetLen() == 0 || !VykFileUtils::Rename(file->name, aside.Buffer())) {
        if (aside.GetLen() != 0)
            VykFileUtils::Delete(aside.Buffer());
        RaiseError3ds(kTk3dsErrOpeningFile);
        return;
    }
    // Set only once the rename has succeeded; otherwise closing would delete the file under its
    // own name.
    file->temporary = true;
    Free3ds(file->name);
    // From here FindOpenFile3ds no longer matches the old name, and closing deletes the renamed
    // file, not the one a new writer creates under the old name.
    file->name = DupString3ds(aside.Buffer());
    if (!file->stream->Open(file->name, VykFile::kModeRead, true)) {
        RaiseError3ds(kTk3dsErrOpeningFile);
        return;
    }
    file->stream->Seek(position > 0 ? position : 0, 0);
}

void CloseFile3ds(Tk3dsFile* file)
{
    if (!file)
        return;
    if (file->stream && file->stream->IsOpen()) {
        // A written file's bytes reach the disk only now.
        if (!file->stream->Close() && file->mode == 2)
            RaiseError3ds(kTk3dsErrWritingFile);
        if (file->temporary && file->name)
            VykFileUtils::Delete(file->name);
    }
    Tk3dsState& state = Tk3dsThreadState();
    // Cleared before the record is freed, so the thread's state keeps no pointer to it.
    if (state.currentFile == file) {
        state.currentFile = nullptr;
        state.currentIndex = kTk3dsNoFile;
    }
    Tk3dsDiscardFile(file);
}

void CloseAllFiles3ds()
{
    Tk3dsState& state = Tk3dsThreadState();
    if (state.slots) {
        for (int i = 0; i < state.count; ++i) {
            if (state.slots && state.slots[i])
                CloseFile3ds(state.slots[i]);
            // Checked after each slot, so an older pending error also stops the loop, after the
            // first slot. The remaining files and the table then stay, and a call after
            // ResetErrors3ds can go on with them.
            if (ErrorPending3ds())
                return;
        }
    }
    ReleaseFileTable3ds();
}
