// The notices that readers and writers raise about a scene while reading or
// writing it: problem kinds (entries) with a class, a name and a description,
// and the details posted against them, each with its own severity. A manager
// holds at most one log, and only once a caller has created it: readers and
// writers post nothing while it is missing. An importer or exporter gives the
// range of the postings of its last run (VykIOBase::GetIssueRange), which a
// VykIssueList takes to show that run's messages alone.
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
    eVykIssueAnyClass = eVykIssueError | eVykIssueWarning | eVykIssueInfo,
};

// A run of postings by index: [first, end); end -1 runs to the last posting.
struct VykIssueRange
{
    int first = 0;
    int end = -1;

    bool Contains(int index) const { return index >= first && (end < 0 || index < end); }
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
    // The severity the detail was posted with (a VykIssueClass bit); 0 out of range.
    int GetDetailClass(int index) const;
    bool IsMuted() const { return mMuted; }
    void SetMuted(bool muted) { mMuted = muted; }

    // The detail's index; -1 (nothing added) for an empty text or one already
    // held. issueClass 0 gives the detail the entry's class.
    int AddDetail(const char* text, int issueClass = 0);
    // The index of the detail equal to text; -1 when none.
    int FindDetail(const char* text) const;

private:
    VykArray<VykString*> mDetails;
    VykArray<int> mDetailClasses;  // one per detail
    VykString mName;
    VykString mDescription;
    int mClass;
    bool mMuted = true;
};

// One AddDetail call: the entry, the detail index it produced (-1 for none),
// the severity it was posted with, and the entry's detail holding its text
// (also when that detail was posted before; -1 for an empty text).
struct VykIssuePosting
{
    VykIssueEntry* entry = nullptr;
    int detailIndex = -1;
    int issueClass = 0;
    int textIndex = -1;
};

class VykIssueList;

class VykIssueLog
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // Entries added at initialisation; ids are kept once given (stored
    // presets and callers name them).
    enum StandardEntry : int {
        eInvalidBindPose = 0,
        eInvalidArgument = 1,
        eIncompleteNodesParents = 2,
        eIncompleteLinkNodes = 3,
        eIncompleteLinkNodesParents = 4,
        eMismatchedMatrices = 5,
        eEmbedMedia = 6,
        eReadingOrWriting = 7,  // general notices of a reader or writer
        eFileNotOpened = 8,
        eUnsupportedNurbs = 9,
        eFileNotWritten = 10,   // not created, or a write or close failed
        eFileNotRead = 11,      // opened, but its content refused
        eSceneNotExported = 12, // refused before the output was written
        eConversionLimit = 13,  // what the format cannot hold
        eCancelled = 14,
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
    // dropped) for an unknown id or a closed log. Trailing line breaks are
    // dropped from text. During a run, a text the entry received in that
    // run already gives the index of that posting and adds none.
    int AddDetail(int id, const VykString& text);
    // The same with the detail's own severity (a VykIssueClass bit; 0 for the
    // entry's class), e.g. an error posted under a warning entry.
    int AddDetail(int id, const VykString& text, int issueClass);
    int AddDetail(int id);
    int AddDetail(int id, const VykObject* object);

    // -1, null or 0 while closed.
    int GetEntryCount() const;
    VykIssueEntry* GetEntry(int id) const;
    VykIssueEntry* GetEntryAt(int index) const;
    int GetPostingCount() const;
    // The posting's detail index and entry; -2 out of range; 0 and null while closed.
    int GetPosting(int index, VykIssueEntry*& entry) const;
    // The whole posting; null out of range or while closed.
    const VykIssuePosting* GetPostingAt(int index) const;

    // Starts a run (an import or export) at the posting index first: within
    // it, a text posted to an entry that received it since first adds no
    // posting. -1 ends the run; every text is then posted. Returns the
    // previous start, for nested runs to restore.
    int SetRunStart(int first);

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
    // "error", "warning" or "info", by GetClassIndex.
    static const char* GetSeverityName(int issueClass);
    // "[" tag "] " name " - " description, then " " and each selected detail
    // (detailIndex -1: all; out of range: none). The tag is that of
    // issueClass, or of the entry's class when issueClass is 0.
    static VykString BuildLine(const VykIssueEntry& entry, int detailIndex, int issueClass = 0);

private:
    // Appends the entry's line to the output and posts it to the sinks.
    void WriteLine(const VykIssueEntry* entry, int detailIndex, int issueClass = 0);
    void FreeContents();
    // The run's posting of the entry's detail textIndex; -1 when none or no run.
    int FindRunPosting(const VykIssueEntry* entry, int textIndex) const;

    VykString mLogFileName;
    VykString mDescription;
    VykString* mOutput = nullptr;
    VykFileLogSink* mFileSink = nullptr;
    VykLogSinkList* mSinkList = nullptr;
    VykManager* mManager;
    VykArray<VykIssueEntry*> mEntries;   // in the order added; ids kept by position
    VykArray<int> mEntryIds;
    VykArray<VykIssuePosting*> mPostings;
    int mRunStart = -1;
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

    // By entry: the unmuted entries whose class shares a bit with classMask.
    // By posting: one entry per posting of an unmuted entry whose severity
    // shares a bit with classMask, holding that severity as its class. A
    // closed log or an unknown mode gives an empty list.
    VykIssueList(const VykIssueLog& log, int classMask, int mode, bool withoutDetails);
    // The same for the postings in range only (e.g. one import's): by entry,
    // the matching entries posted to in the range, each with the details
    // posted there; by posting, each posting with its text, also a text that
    // an earlier run posted already.
    VykIssueList(const VykIssueLog& log, int classMask, int mode, bool withoutDetails, VykIssueRange range);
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
    void Append(VykIssueEntry* item);
    // One entry per matching posting in the range, with its detail; a text
    // posted before gives no detail unless repeatedTexts.
    void AddPostings(const VykIssueLog& log, int classMask, VykIssueRange range, bool repeatedTexts);

    VykArray<VykIssueEntry*> mItems;
    int mCursor = -1;
};
