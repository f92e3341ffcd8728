/*
 * Keeps the toolkit's error state separately for each thread and turns error codes into messages.
 * RaiseError3ds records a code in the thread's stack, or in one overflow entry when the stack is
 * full, and passes the text to a status sink if one is set. The pending flag then stays up until
 * ResetErrors3ds, and toolkit operations test it through ErrorPending3ds to stop early. The same
 * thread record also owns the file table and hierarchy data, which are released when the thread
 * ends.
 */
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsHierarchy.h"

#include "vyksdk/foundation/VykStatus.h"

#include <cstring>

namespace {

struct Tk3dsMessage
{
    int32_t code;
    const char* text;
};

// The messages are stored in files' logs and callers' statuses: keep them verbatim.
constexpr Tk3dsMessage kTk3dsMessages[] = {
    {0, "3DS-NO_FTK_ERRORS: No errors are pending"},
    {1, "3DS-ERR_NO_MEM: Not enough memory to complete operation"},
    {2, "3DS-ERR_INVALID_ARG: The argument passed to the function is invalid.  Usually caused by a NULL pointer or an out of range numeric argument."},
    {3, "3DS-ERR_INVALID_DATA: The structure passed as an argument to the function has invalid or out of range data in its fields."},
    {4, "3DS-ERR_INVALID_CHUNK: An invalid chunk structure was encountered while reading the database. Usually caused by a corrupt database or file"},
    {5, "3DS-ERR_INVALID_DATABASE: The database passed as an argument has not be created yet."},
    {6, "3DS-ERR_WRONG_DATABASE: The database passed as an argument is the wrong kind of database for this function."},
    {7, "3DS-ERR_UNFOUND_CHUNK: The database is missing important file chunks needed to fill out the requested structure.  Usually caused by a corrupt database or file"},
    {8, "3DS-ERR_WRONG_OBJECT: The name passed to the functions exists, but is not the type of object asked for.  For example, asking for a mesh object with the GetCameraByName3ds function."},
    {9, "3DS-ERR_NO_SUCH_FILE: The filename passed as an argument for reading does not exist"},
    {10, "3DS-ERR_INIT_FAILED: Failed to initialize structure passed as an argument"},
    {11, "3DS-ERR_OPENING_FILE: Could not open requested file"},
    {12, "3DS-ERR_CLOSING_FILE: Could not close requested file"},
    {13, "3DS-ERR_READING_FILE: Error occurred while reading file"},
    {14, "3DS-ERR_CREATING_DATABASE: Error occurred while creating database"},
    {15, "3DS-ERR_READING_DATABASE: Error occurred while reading database"},
    {16, "3DS-ERR_WRITING_DATABASE: Error occurred while writing database"},
    {17, "3DS-ERR_WRITING_FILE: Error occurred while writing file"},
    {18, "3DS-ERR_STRING_TOO_LONG: String encountered in file, structure, or as an argument was longer than expected.  Possibly caused by an uninitialized pointer, corrupt file or database"},
    {19, "3DS-ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files."},
    {22, "3DS-N_ERRORS: More errors were reported then could be recorded."},
};

// Given for codes that are not in the table, such as 20 and 21.
constexpr const char* kTk3dsUnknownMessage = "Unknown error code was encountered";

} // namespace

namespace {

// A thread's record; files the thread leaves open are closed when it ends
// (moved-aside copies deleted), so nothing outlives the thread.
struct Tk3dsThreadRecord
{
    Tk3dsState state;
    ~Tk3dsThreadRecord()
    {
        // Files are closed before the table is released, because the loop reads its slots; empty
        // slots are skipped.
        for (int i = 0; state.slots && i < state.count; ++i)
            if (state.slots[i])
                CloseFile3ds(state.slots[i]);
        ReleaseFileTable3ds();
        FreeHierarchy3ds();
    }
};

} // namespace

Tk3dsState& Tk3dsThreadState()
{
    // Built at a thread's first call, so no lock is needed and one thread's errors do not show in
    // another. The returned reference must not be used after its thread has ended.
    thread_local Tk3dsThreadRecord record;
    return record.state;
}

const char* ErrorText3ds(int32_t code)
{
    for (const Tk3dsMessage& entry : kTk3dsMessages)
        if (entry.code == code)
            return entry.text;
    return kTk3dsUnknownMessage;
}

const char* LastErrorText3ds()
{
    return ErrorText3ds(Tk3dsThreadState().lastError);
}

void RaiseError3ds(int32_t code)
{
    Tk3dsState& state = Tk3dsThreadState();
    // Code 0 changes just the last error: the pending flag and the recorded errors stay.
    state.lastError = code;
    if (code == 0)
        return;
    state.errorPending = true;
    const char* message = ErrorText3ds(code);
    int slot = 0;
    // Finds the first free slot, where code 0 means free. The last slot is never filled, so that
    // the list always ends in a 0. With 4 slots, three errors would go into slots 0 to 2, a fourth
    // into the overflow entry, and a fifth would replace that entry with kTk3dsNErrors.
    while (slot < kTk3dsErrorSlots - 1 && state.errors[slot].code != 0)
        ++slot;
    if (slot < kTk3dsErrorSlots - 1) {
        state.errors[slot] = {code, message};
        state.errors[slot + 1].code = 0;
    } else if (state.overflow.code == 0) {
        state.overflow = {code, message};
    } else {
        state.overflow = {kTk3dsNErrors, ErrorText3ds(kTk3dsNErrors)};
    }
    // The messages hold no '%', yet pass them as an argument all the same.
    if (state.statusSink)
        state.statusSink->SetCodeMessage(1, "%s", message);
}

bool ErrorPending3ds()
{
    return Tk3dsThreadState().errorPending;
}

int32_t LastError3ds()
{
    return Tk3dsThreadState().lastError;
}

void PrintErrorStack3ds(FILE* stream)
{
    if (!stream)
        return;
    const Tk3dsState& state = Tk3dsThreadState();
    // Slots fill upwards, so walking down prints the newest error first.
    for (int slot = kTk3dsErrorSlots - 1; slot >= 0; --slot)
        if (state.errors[slot].code != 0)
            std::fprintf(stream, "%s\n", state.errors[slot].message);
}

void ResetErrors3ds()
{
    Tk3dsState& state = Tk3dsThreadState();
    state.errorPending = false;
    state.lastError = 0;
    // Clearing the code is enough to free a slot; the old message stays but is not read while the
    // code is 0.
    for (Tk3dsErrorEntry& entry : state.errors)
        entry.code = 0;
}

const Tk3dsErrorEntry* ErrorStack3ds()
{
    // Points into the calling thread's own record, so later raises and resets change what the
    // caller sees. Entries end at the first code 0.
    return Tk3dsThreadState().errors;
}

const Tk3dsErrorEntry& ErrorOverflow3ds()
{
    return Tk3dsThreadState().overflow;
}

// The pointer is kept, not the status, so the status must live until another is set. Null turns
// the reporting off. The setting holds for the calling thread alone.
void SetStatusSink3ds(VykStatus* status)
{
    Tk3dsThreadState().statusSink = status;
}

VykStatus* GetStatusSink3ds()
{
    return Tk3dsThreadState().statusSink;
}

void TraceEnter3ds(const char*) {}

void TraceLeave3ds() {}

// Returns 0 on failure as well as for an empty text, so a caller tells them apart by the error
// raised.
uint32_t BoundedLength3ds(const char* text, uint32_t maximum)
{
    if (!text) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return 0;
    }
    // Looking one character past the maximum separates a text that just fits from a longer one:
    // with a maximum of 10, ten characters give 10, while eleven or more give 11 and raise the
    // error. A text without a terminator is not read beyond that.
    const size_t length = strnlen(text, static_cast<size_t>(maximum) + 1);
    if (length > maximum) {
        RaiseError3ds(kTk3dsErrStringTooLong);
        return 0;
    }
    return static_cast<uint32_t>(length);
}
