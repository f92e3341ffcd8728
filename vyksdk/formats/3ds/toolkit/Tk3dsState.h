// The 3DS toolkit's state: its error stack, status sink, open-file table and
// keyframer hierarchy list.
// One record per thread, so imports and exports on different threads never
// share files or errors; every toolkit call uses the record of its thread.
#pragma once

#include <cstdint>

class VykStatus;
struct Tk3dsFile;
struct Tk3dsHierarchyNode;

// One slot of the error stack; code 0 marks a free slot and ends the list.
struct Tk3dsErrorEntry
{
    int32_t code;
    const char* message; // static text of the code, never freed
};

// Slots of the error stack: the first 19 take errors, the 20th only ends a full list.
constexpr int kTk3dsErrorSlots = 20;
// Files the open-file table holds at most (index 255 means "no slot").
constexpr int kTk3dsMaxFiles = 252;
constexpr uint8_t kTk3dsNoFile = 255;

struct Tk3dsState
{
    Tk3dsErrorEntry errors[kTk3dsErrorSlots] = {};
    Tk3dsErrorEntry overflow = {};
    bool errorPending = false;
    int32_t lastError = 0;
    VykStatus* statusSink = nullptr;

    Tk3dsFile** slots = nullptr; // kTk3dsMaxFiles entries once created
    uint8_t count = 0;           // one past the highest slot used since the table was created
    Tk3dsFile* currentFile = nullptr;
    uint8_t currentIndex = 0;

    Tk3dsHierarchyNode* hierarchy = nullptr; // keyframer hierarchy list, alive within one call
    Tk3dsHierarchyNode* hierarchyTail = nullptr; // its last entry (null with the list)
};

// The calling thread's record.
Tk3dsState& Tk3dsThreadState();
