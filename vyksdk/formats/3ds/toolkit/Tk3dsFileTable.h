// The 3DS toolkit's open-file table: at most 252 files, each known by its
// one-byte slot index, and the current file that every primitive read and
// write goes to. The table is the calling thread's (Tk3dsState).
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsState.h"

#include <cstdint>

class VykFile;
class Vyk3dsMemoryFile;

struct Tk3dsFile
{
    VykFile* stream = nullptr; // owned
    char* name = nullptr;      // owned
    int32_t mode = 0;          // 1 read, 2 write, 3 taken as read; 0 only while opening
    uint8_t index = kTk3dsNoFile;
    bool temporary = false;    // moved aside; deleted when closed
    int64_t readSize = -1;     // the file's size as read once, -1 until then
    // The stream when it is a file held in memory, which the primitives then
    // read in place; null otherwise. Set by whoever hands such a stream over.
    Vyk3dsMemoryFile* memory = nullptr;
};

void InitFileTable3ds();
// Frees the slot array only, not the files.
void ReleaseFileTable3ds();
// Registers the file in the first free slot; a full table raises 19 and leaves it unregistered.
void AddFile3ds(Tk3dsFile* file);
void RemoveFile3ds(Tk3dsFile* file);
bool IsFileIndexValid3ds(uint8_t index);
Tk3dsFile* GetFileByIndex3ds(uint8_t index);
// Selects the file of an occupied slot below the count; any other index changes nothing.
void SetCurrentFileByIndex3ds(uint8_t index);
void SetCurrentFile3ds(Tk3dsFile* file);
Tk3dsFile* GetCurrentFile3ds();
uint8_t GetCurrentFileIndex3ds();
void SetCurrentFileName3ds(const char* name);
const char* GetCurrentFileName3ds();
// A null stream raises 2. The file takes ownership.
void SetCurrentStream3ds(VykFile* stream);
VykFile* GetCurrentStream3ds();
// Positions are 32-bit, like the format's chunk sizes.
uint32_t TellCurrentFile3ds();
void SeekCurrentFile3ds(uint32_t position);

// A record with no stream, no name, mode 0, index 255, not temporary.
Tk3dsFile* InitFile3ds();

// Bytes between the current position and the end of the current file; 0
// without a current stream. Readers check counts against it before allocating.
uint64_t RemainingBytes3ds();

// Opens name with a mode text whose first 'r' or 'w' decides reading or
// writing. A file of the same name and mode already open is returned as it
// is; one open for reading is moved aside for a new writer, one open for
// writing is closed for a new reader. Null on failure (the record of a stream
// that did not open stays registered until CloseAllFiles3ds).
Tk3dsFile* OpenFile3ds(const char* name, const char* mode);
// Renames a reading file to a fresh temporary name in its folder, reopens it
// there at the same position and marks it to be deleted when closed.
void MoveFileAside3ds(Tk3dsFile* file);
// Closes, unregisters and frees the file (a moved-aside file is deleted); a
// closed current file stops being current. Null does nothing.
void CloseFile3ds(Tk3dsFile* file);
// Closes every registered file and releases the table; stops at the first pending error.
void CloseAllFiles3ds();
// The first registered file, in slot order, of exactly this name.
Tk3dsFile* FindOpenFile3ds(const char* name);
