// The notices that readers and writers raise about a scene while reading or
// writing it: problem kinds (entries) with a class, a name and a description,
// and the details posted against them. A manager holds at most one log.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"

#include <cstddef>

class VykFileLogSink;
class VykLogSinkList;
class VykManager;
class VykObject;

// Entry class bits.
enum VykIssueClass : int {
    eVykIssueError = 1,
    eVykIssueWarning = 2,
    eVykIssueInfo = 4,
};

// One problem kind and the distinct details posted to it, in posting order.
class VykIssueEntry
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    VykIssueEntry(int issueClass, const char* name, const char* description);
    // Copies class, name, description and muted flag; the details too unless withoutDetails.
    VykIssueEntry(const VykIssueEntry& other, bool withoutDetails = false);
    ~VykIssueEntry();
    VykIssueEntry& operator=(const VykIssueEntry&) = delete;

    int GetClass() const { return mClass; }
    const VykString& GetName() const { return mName; }
    const VykString& GetDescription() const { return mDescription; }
    int GetDetailCount() const { return mDetails.GetCount(); }
    // Null out of range.
    const VykString* GetDetail(int index) const;
    bool IsMuted() const { return mMuted; }
    void SetMuted(bool muted) { mMuted = muted; }

    // The detail's index; -1 (nothing added) for an empty text or one already held.
    int AddDetail(const char* text);

private:
    VykArray<VykString*> mDetails;
    VykString mName;
    VykString mDescription;
    int mClass;
    bool mMuted = true;
};

// One AddDetail call: the entry and the detail index it produced (-1 for none).
struct VykIssuePosting
{
    VykIssueEntry* entry = nullptr;
    int detailIndex = -1;
};

class VykIssueList;

class VykIssueLog
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // Entries added at initialisation.
    enum StandardEntry : int {
        eInvalidBindPose = 0,
        eInvalidArgument = 1,
        eIncompleteNodesParents = 2,
        eIncompleteLinkNodes = 3,
        eIncompleteLinkNodesParents = 4,
        eMismatchedMatrices = 5,
        eEmbedMedia = 6,
        eReadingOrWriting = 7,
    };

    // The manager's log when it has one (the arguments are then ignored);
    // otherwise a new open log registered with the manager. With a file name,
    // the log also writes its lines to that file in its log folder. Null for a
    // null manager.
    static VykIssueLog* Create(VykManager* manager, const VykString& logFileName, const VykString& description);
    // Closes, deletes and forgets the manager's log; nothing when it has none.
    static void Destroy(VykManager* manager);

    explicit VykIssueLog(VykManager* manager);
    virtual ~VykIssueLog();
    VykIssueLog(const VykIssueLog&) = delete;
    VykIssueLog& operator=(const VykIssueLog&) = delete;

    // Hooks for derived logs; the base does nothing or succeeds.
    virtual void GetLogFileFolder(VykString& folder);
    virtual bool OnClose();
    virtual void OnOpen();
    virtual void OnCloseBegin();
    virtual void OnOpenEnd();
    virtual bool Notify(bool send, VykIssueEntry* entry, int detailIndex);
    virtual bool NotifyPostings(bool send, const VykArray<VykIssuePosting*>& postings);
    virtual bool NotifyEntries(bool send, const VykArray<VykIssueEntry*>& entries);
    virtual void OnCloseArgs(int first, int second, int third);

    // Opens the log: the file sink when a file name is given, then the
    // standard entries. Used by Create.
    void Initialize(const VykString& logFileName, const VykString& description);
    // When open: frees entries and postings, removes and deletes the file
    // sink, stores OnClose's result and marks the log closed.
    void Close(int first = 0, int second = 0, int third = 0);
    bool IsOpen() const { return mOpen; }
    bool GetCloseResult() const { return mCloseResult; }

    // Adds a muted entry when none has the id; returns the id either way.
    int AddEntry(int id, const VykString& name, const VykString& description, int issueClass);
    // Posts text to the entry with the id: the posting's index, or -1 (text
    // dropped) for an unknown id or a closed log.
    int AddDetail(int id, const VykString& text);
    int AddDetail(int id);
    int AddDetail(int id, const VykObject* object);

    // -1, null or 0 while closed.
    int GetEntryCount() const;
    VykIssueEntry* GetEntry(int id) const;
    VykIssueEntry* GetEntryAt(int index) const;
    int GetPostingCount() const;
    // The posting's detail index and entry; -2 out of range; 0 and null while closed.
    int GetPosting(int index, VykIssueEntry*& entry) const;

    // Kind 0 entries, 1 postings; index -1 for all. Notifies and, unless
    // silent, writes the lines. False while closed or for a bad kind or index.
    bool Output(int kind, int index, bool silent);
    bool OutputEntry(int id, int kind, bool silent);
    bool OutputMessage(const VykString& name, const VykString& description, int issueClass, bool silent);
    // Notifies, and unless silent writes, every entry of the list from its
    // first; the OR of the notifications. False while closed. The list's
    // cursor is reset afterwards.
    bool OutputList(VykIssueList& list, bool silent);

    // The accumulated output lines; empty while closed.
    VykString GetOutput() const;
    const VykString& GetLogFileName() const { return mLogFileName; }
    const VykString& GetDescription() const { return mDescription; }

    // Stores the pointer only (the manager's list, not owned).
    void SetLogSinkList(VykLogSinkList* list) { mSinkList = list; }
    VykLogSinkList* GetLogSinkList() const { return mSinkList; }

    // 0 for a class with the error bit, else 1 for warning, else 2 for info, else 0.
    static int GetClassIndex(int issueClass);
    // "[" tag "] " name " - " description, then " " and each selected detail
    // (detailIndex -1: all; out of range: none).
    static VykString BuildLine(const VykIssueEntry& entry, int detailIndex);

private:
    // Appends the entry's line to the output and posts it to the sinks.
    void WriteLine(const VykIssueEntry* entry, int detailIndex);
    void FreeContents();

    VykString mLogFileName;
    VykString mDescription;
    VykString* mOutput = nullptr;
    VykFileLogSink* mFileSink = nullptr;
    VykLogSinkList* mSinkList = nullptr;
    VykManager* mManager;
    VykArray<VykIssueEntry*> mEntries;   // in the order added; ids kept by position
    VykArray<int> mEntryIds;
    VykArray<VykIssuePosting*> mPostings;
    bool mOpen = false;
    bool mCloseResult = false;
};

// A filtered copy of a log's notices, walked with a cursor.
class VykIssueList
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    enum Mode : int {
        eByEntry = 0,    // a copy of each matching entry, in entry order
        eByPosting = 1,  // one single-detail entry per matching posting, in posting order
    };

    // Takes the unmuted entries whose class shares a bit with classMask. A
    // closed log or an unknown mode gives an empty list.
    VykIssueList(const VykIssueLog& log, int classMask, int mode, bool withoutDetails);
    ~VykIssueList();
    VykIssueList(const VykIssueList&) = delete;
    VykIssueList& operator=(const VykIssueList&) = delete;

    int GetCount() const { return mItems.GetCount(); }
    // Null out of range.
    const VykIssueEntry* GetAt(int index) const;

    // The cursor before the first item.
    void Reset() { mCursor = -1; }
    // Move the cursor; the item there, or null when it left the list.
    const VykIssueEntry* First();
    const VykIssueEntry* Next();
    const VykIssueEntry* Previous();

private:
    VykArray<VykIssueEntry*> mItems;
    int mCursor = -1;
};
