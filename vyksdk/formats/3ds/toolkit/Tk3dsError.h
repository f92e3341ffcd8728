// The 3DS toolkit's sticky error stack. A failure raises a code; every later
// toolkit operation returns early while ErrorPending3ds() holds, until the
// caller calls ResetErrors3ds().
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsState.h"

#include <cstdint>
#include <cstdio>

class VykStatus;

enum Tk3dsError : int32_t {
    kTk3dsNoErrors = 0,
    kTk3dsErrNoMem = 1,
    kTk3dsErrInvalidArg = 2,
    kTk3dsErrInvalidData = 3,
    kTk3dsErrInvalidChunk = 4,
    kTk3dsErrInvalidDatabase = 5,
    kTk3dsErrWrongDatabase = 6,
    kTk3dsErrUnfoundChunk = 7,
    kTk3dsErrWrongObject = 8,
    kTk3dsErrNoSuchFile = 9,
    kTk3dsErrInitFailed = 10,
    kTk3dsErrOpeningFile = 11,
    kTk3dsErrClosingFile = 12,
    kTk3dsErrReadingFile = 13,
    kTk3dsErrCreatingDatabase = 14,
    kTk3dsErrReadingDatabase = 15,
    kTk3dsErrWritingDatabase = 16,
    kTk3dsErrWritingFile = 17,
    kTk3dsErrStringTooLong = 18,
    kTk3dsErrTooManyFiles = 19,
    kTk3dsNErrors = 22, // the overflow entry once more errors came than it holds
};

// Records the code: LastError3ds takes it; a non-zero code sets the pending
// flag, takes the first free of the first 19 slots (else the overflow entry)
// and goes to the status sink, when set, as VykStatus code 1.
void RaiseError3ds(int32_t code);

bool ErrorPending3ds();
int32_t LastError3ds();

// The code's message; "Unknown error code was encountered" outside the table.
const char* ErrorText3ds(int32_t code);
const char* LastErrorText3ds();

// Prints the occupied slots, newest first, one "%s\n" each (not the overflow entry).
void PrintErrorStack3ds(FILE* stream);
void ResetErrors3ds();

// The slot array (kTk3dsErrorSlots entries) and the overflow entry behind it.
const Tk3dsErrorEntry* ErrorStack3ds();
const Tk3dsErrorEntry& ErrorOverflow3ds();

// The status that raised errors are reported to; null reports nowhere.
void SetStatusSink3ds(VykStatus* status);
VykStatus* GetStatusSink3ds();

// Called by the per-tag data operations with the tag's name; hooks for tracing.
void TraceEnter3ds(const char* name);
void TraceLeave3ds();
// Whether the hooks trace: they do nothing in this build, so the per-tag
// operations skip looking up the tag's name for them.
constexpr bool kTk3dsTracing = false;

// The text's length when a NUL stands within its first maximum + 1
// characters; a null text raises 2, a longer one 18, and both yield 0.
uint32_t BoundedLength3ds(const char* text, uint32_t maximum);
