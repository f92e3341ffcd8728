// Destinations of log messages (standard error, a log file, a caller's
// callback) and the list that hands each posted message to every sink.
// Sinks belong to whoever created them; the list only refers to them.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykLocalization.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <cstddef>
#include <cstdio>

class VykLogMsg;
class VykMessage;

// The clock that stamps log lines; the local time unless tests set another.
using VykLogClock = bool (*)(VykCalendarTime& out);

class VykLogSink
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // Gives the sink a localisation manager for the "VYKLOG" tables of the
    // current folder.
    VykLogSink();
    virtual ~VykLogSink();
    VykLogSink(const VykLogSink&) = delete;
    VykLogSink& operator=(const VykLogSink&) = delete;

    virtual void Handle(VykMessage* message) = 0;

    // Test seam: replaces the clock of every sink and returns the previous one;
    // null restores the local time.
    static VykLogClock SetClock(VykLogClock clock);

protected:
    // "<local time>: <display name>: <text>" and a line feed.
    static VykString BuildLine(const VykLogMsg& message, const char* text);

    VykLocalizationManager mLocalization;
};

// Writes each log message as one line to standard error, translated through the
// current "VYKLOG" table. Messages that are not log messages, or that have no
// text, write nothing.
class VykConsoleLogSink : public VykLogSink
{
public:
    void Handle(VykMessage* message) override;
};

using VykLogCallback = void (*)(VykMessage* message, void* user);

// Hands every message, whatever its class, to the caller's callback.
class VykCallbackLogSink : public VykLogSink
{
public:
    void SetCallback(VykLogCallback callback, void* user);
    void Handle(VykMessage* message) override;

private:
    VykLogCallback mCallback = nullptr;
    void* mUser = nullptr;
};

// Writes each log message as one untranslated line to a file, with CR LF line
// ends; an escaped line break ("\n" as two characters) starts a new line. A
// file that cannot be opened leaves the sink inert.
class VykFileLogSink : public VykLogSink
{
public:
    ~VykFileLogSink() override;

    // Closes any open file and opens fileName, emptied when truncate is true and
    // appended to otherwise. False when the file cannot be opened.
    bool Open(const char* fileName, bool truncate);
    void Close();
    bool IsOpen() const { return mFile != nullptr; }
    const VykString& GetFileName() const { return mFileName; }

    void Handle(VykMessage* message) override;

private:
    VykString mFileName;
    std::FILE* mFile = nullptr;
};

// The sinks a manager posts to, in the order added.
class VykLogSinkList
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    VykLogSinkList() = default;
    // Releases the list only; the sinks are not destroyed.
    virtual ~VykLogSinkList();
    VykLogSinkList(const VykLogSinkList&) = delete;
    VykLogSinkList& operator=(const VykLogSinkList&) = delete;

    // Appends the sink (also one present already); returns its index, -1 for null.
    virtual int Add(VykLogSink* sink);
    // Removes the first entry of the sink; nothing when it is absent.
    virtual void Remove(VykLogSink* sink);
    virtual int GetCount() const;
    // Null for an index outside the list.
    virtual VykLogSink* Get(int index) const;
    // Post, then destroys the message; the usual way to log.
    virtual void PostAndDestroy(VykMessage* message);
    // Hands the message to every sink in index order.
    virtual void Post(VykMessage* message);

private:
    VykArray<VykLogSink*> mSinks;
};
