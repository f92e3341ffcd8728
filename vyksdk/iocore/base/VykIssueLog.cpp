/*
 * Collects notices: entries hold a class, a name, a description and detail texts, and postings
 * record in order which entry was hit and with which text. Initialize adds the standard entries
 * and opens the log; AddDetail then unmutes an entry and appends a posting, the Output methods
 * notify and write lines to the output string and the sinks, and Close frees the contents.
 * Postings point at entries without owning them and refer to details by index. A VykIssueList
 * holds filtered copies of entries and walks them with a cursor.
 */
#include "vyksdk/iocore/base/VykIssueLog.h"

#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <new>

namespace vyk_issue_log_detail {

struct StandardEntry
{
    // The key that GetEntry searches for, not the place in the table: 7 stands before 6 there.
    int id;
    int issueClass;
    const char* name;
    const char* description;
};

// Added at initialisation in this order.
constexpr StandardEntry kStandardEntries[] = {
    {0, eVykIssueError, "BindPose - Invalid BindPose", "This object is not a BindPose."},
    {1, eVykIssueError, "BindPose - Invalid Argument", "The pRoot pointer is NULL."},
    {2, eVykIssueWarning, "BindPose - Incomplete BindPose [nodes parents]",
     "The following parent and/or ancestor node(s) is/are not part of the BindPose definition."},
    {3, eVykIssueWarning, "BindPose - Incomplete BindPose [link nodes]",
     "The following Link node(s) is/are not part of the BindPose definition."},
    {4, eVykIssueWarning, "BindPose - Incomplete BindPose [link nodes parents]",
     "The following parent and/or ancestor node of the Link(s) is/are not part of the BindPose definition."},
    {5, eVykIssueWarning, "BindPose - Mismatched Matrices",
     "The relative matrix of the following link(s) do not match the one stored in the BindPose definition."},
    {7, eVykIssueWarning, "Reading or writing file.",
     "While reading or writing a file the following notifications have been raised."},
    {6, eVykIssueWarning, "Embed Media:",
     "The following texture(s) will not be embedded in your scene, as the plug-in cannot locate them:"},
    {8, eVykIssueError, "File not opened", "The following file(s) could not be opened:"},
    {9, eVykIssueWarning, "Unsupported NURBS",
     "The VYK plug-in does not support NURBS in DXF format. The following NURBS object(s) will not be exported: "},
    {10, eVykIssueError, "File not written", "The following file(s) could not be created or written:"},
    {11, eVykIssueError, "File not read",
     "The following file(s) were opened but could not be read; they may be damaged, cut off or of another format:"},
    {12, eVykIssueError, "Scene not exported",
     "The following export(s) were refused before anything was written:"},
    {13, eVykIssueWarning, "Conversion limit",
     "The file's format cannot hold all of the scene; the following was changed or left out:"},
    {14, eVykIssueInfo, "Cancelled", "The following import(s) or export(s) were cancelled:"},
};

// Tests bits with the gravest first, so a class with both the error and the warning bit is tagged
// as an error, as is one with no known bit. The tags are padded to seven characters to keep the
// brackets aligned.
const char* TagOf(int issueClass)
{
    if (issueClass & eVykIssueError)
        return "ERROR  ";
    if (issueClass & eVykIssueWarning)
        return "WARNING";
    if (issueClass & eVykIssueInfo)
        return "INFO   ";
    return "ERROR  ";
}

// Compares the whole value, not bits: whatever is not exactly warning or info becomes an error
// message.
VykLogMsg* MessageFor(int issueClass, const char* text)
{
    if (issueClass == eVykIssueWarning)
        return VykCreateLogMsgWarning(text, nullptr);
    if (issueClass == eVykIssueInfo)
        return VykCreateLogMsgInfo(text, nullptr);
    return VykCreateLogMsgError(text, nullptr);
}

} // namespace vyk_issue_log_detail

VykIssueEntry::VykIssueEntry(int issueClass, const char* name, const char* description)
    : mName(name), mDescription(description), mClass(issueClass)
{
}

VykIssueEntry::VykIssueEntry(const VykIssueEntry& other, bool withoutDetails)
    : mName(other.mName), mDescription(other.mDescription), mClass(other.mClass), mMuted(other.mMuted)
{
    if (withoutDetails)
        return;
    // Each detail becomes a new string, because every entry frees its own details in its
    // destructor.
    for (int i = 0; i < other.mDetails.GetCount(); ++i)
        AddDetail(*other.mDetails[i], other.mDetailClasses[i]);
}

VykIssueEntry::~VykIssueEntry()
{
    for (VykString* detail : mDetails) {
        // The string was built by placement new in VykMalloc memory, so it needs an explicit
        // destructor call and VykFree; delete would not match the allocation.
        detail->~VykString();
        VykFree(detail);
    }
}

const VykString* VykIssueEntry::GetDetail(int index) const
{
    return index >= 0 && index < mDetails.GetCount() ? mDetails[index] : nullptr;
}

int VykIssueEntry::GetDetailClass(int index) const
{
    return index >= 0 && index < mDetailClasses.GetCount() ? mDetailClasses[index] : 0;
}

// Compares the whole text with each detail in turn; a null or empty text is never found.
int VykIssueEntry::FindDetail(const char* text) const
{
    if (!text || !text[0])
        return -1;
    for (int i = 0; i < mDetails.GetCount(); ++i) {
        if (mDetails[i]->Compare(text) == 0)
            return i;
    }
    return -1;
}

// Keeps each text once per entry: null, empty and repeated texts give -1, otherwise the new index
// is returned. An issueClass of 0 takes the entry's own class.
int VykIssueEntry::AddDetail(const char* text, int issueClass)
{
    if (!text || !text[0] || FindDetail(text) >= 0)
        return -1;
    VykString* detail = new (VykMalloc(sizeof(VykString))) VykString(text);
    try {
        mDetailClasses.Add(issueClass != 0 ? issueClass : mClass);
        return mDetails.Add(detail);
    } catch (...) {
        // If the class went in and the detail did not, the class is taken out again: mDetails and
        // mDetailClasses are read with the same index and must stay equally long.
        if (mDetailClasses.GetCount() > mDetails.GetCount())
            mDetailClasses.RemoveLast();
        detail->~VykString();
        VykFree(detail);
        throw;
    }
}

VykIssueLog* VykIssueLog::Create(VykManager* manager, const VykString& logFileName, const VykString& description)
{
    if (!manager)
        return nullptr;
    // An existing log is returned as it is; the file name and description given here are then
    // ignored.
    if (VykIssueLog* existing = manager->GetUserNotification())
        return existing;
    VykIssueLog* log = new VykIssueLog(manager);
    // The log is initialised before the manager gets it, so what the manager hands out is already
    // open.
    log->Initialize(logFileName, description);
    manager->SetUserNotification(log);
    return log;
}

void VykIssueLog::Destroy(VykManager* manager)
{
    if (!manager)
        return;
    VykIssueLog* log = manager->GetUserNotification();
    if (!log)
        return;
    // Closing has to come before the delete, because Close calls the hooks and the destructor does
    // not.
    if (log->IsOpen())
        log->Close();
    delete log;
    manager->SetUserNotification(nullptr);
}

VykIssueLog::VykIssueLog(VykManager* manager) : mManager(manager) {}

VykIssueLog::~VykIssueLog()
{
    // Covers a log deleted without Close. After a Close this finds empty arrays and null pointers
    // and does nothing more.
    FreeContents();
    if (mFileSink) {
        // The sink leaves the list before it is deleted; otherwise the list would keep a pointer
        // to freed memory.
        if (mSinkList)
            mSinkList->Remove(mFileSink);
        delete mFileSink;
        mFileSink = nullptr;
    }
}

void VykIssueLog::GetLogFileFolder(VykString& folder)
{
    folder = VykPathUtils::GetTempFolder();
}

bool VykIssueLog::OnClose()
{
    return true;
}

void VykIssueLog::OnOpen() {}

void VykIssueLog::OnCloseBegin() {}

void VykIssueLog::OnOpenEnd() {}

bool VykIssueLog::Notify(bool, VykIssueEntry*, int)
{
    return true;
}

bool VykIssueLog::NotifyPostings(bool send, const VykArray<VykIssuePosting*>& postings)
{
    if (!send)
        return true;
    bool result = true;
    // Notify stands on the left of && so that it runs for every posting even after one has
    // answered false; the result is true only if all did.
    for (const VykIssuePosting* posting : postings)
        result = Notify(send, posting->entry, posting->detailIndex) && result;
    return result;
}

bool VykIssueLog::NotifyEntries(bool send, const VykArray<VykIssueEntry*>& entries)
{
    if (!send)
        return true;
    bool result = true;
    // A detail index of -1 stands for the entry as a whole.
    for (VykIssueEntry* entry : entries)
        result = Notify(send, entry, -1) && result;
    return result;
}

void VykIssueLog::OnCloseArgs(int, int, int) {}

void VykIssueLog::Initialize(const VykString& logFileName, const VykString& description)
{
    if (mOpen)
        return;
    mLogFileName = logFileName;
    mDescription = description;
    mOutput = new (VykMalloc(sizeof(VykString))) VykString();

    VykString folder;
    GetLogFileFolder(folder);
    if (!mLogFileName.IsEmpty()) {
        const VykString path = VykPathUtils::Bind(folder, mLogFileName, true);
        // The folder is made first so that the log file can be opened in it.
        VykPathUtils::Create(VykPathUtils::GetFolderName(path));
        mFileSink = new VykFileLogSink();
        // A log file that cannot be opened leaves the log working without one.
        if (!mFileSink->Open(path, true)) {
            delete mFileSink;
            mFileSink = nullptr;
        }
        if (mFileSink && mManager) {
            // Without a sink list the open sink is still kept in mFileSink, but no message is sent
            // to it from here.
            mSinkList = mManager->GetLogSinkList();
            if (mSinkList) {
                mSinkList->Add(mFileSink);
                mSinkList->PostAndDestroy(VykCreateLogMsgInfo(mDescription, nullptr));
            }
        }
    }

    for (const auto& standard : vyk_issue_log_detail::kStandardEntries)
        AddEntry(standard.id, standard.name, standard.description, standard.issueClass);
    // Entries are added muted; open the log before the hooks run.
    mOpen = true;
    OnOpen();
    OnOpenEnd();
}

void VykIssueLog::FreeContents()
{
    // Postings go first, as they point at the entries deleted below. They are plain structs from
    // VykMalloc, so VykFree alone releases them.
    for (VykIssuePosting* posting : mPostings)
        VykFree(posting);
    mPostings.Clear();
    for (VykIssueEntry* entry : mEntries)
        delete entry;
    mEntries.Clear();
    mEntryIds.Clear();
    // The run start is an index into mPostings and means nothing once that is cleared.
    mRunStart = -1;
    if (mOutput) {
        mOutput->~VykString();
        VykFree(mOutput);
        mOutput = nullptr;
    }
}

void VykIssueLog::Close(int first, int second, int third)
{
    if (!mOpen)
        return;
    // These two hooks run while entries, postings and output can still be read.
    OnCloseArgs(first, second, third);
    OnCloseBegin();
    FreeContents();
    // The file sink is always released here, also when no sink list holds it.
    if (mFileSink) {
        if (mSinkList)
            mSinkList->Remove(mFileSink);
        delete mFileSink;
        mFileSink = nullptr;
    }
    // By now the contents are gone but mOpen is still true, so inside OnClose GetEntryCount gives
    // 0, not -1.
    mCloseResult = OnClose();
    mOpen = false;
}

// Returns id whether the entry is new or already there; a known id keeps its first name,
// description and class. It does not ask for an open log, since Initialize adds the standard
// entries before it sets mOpen.
int VykIssueLog::AddEntry(int id, const VykString& name, const VykString& description, int issueClass)
{
    if (mEntryIds.Find(id) >= 0)
        return id;
    VykIssueEntry* entry = new VykIssueEntry(issueClass, name, description);
    try {
        mEntries.Add(entry);
        mEntryIds.Add(id);
    } catch (...) {
        // mEntries and mEntryIds are parallel, so an entry whose id could not be added is taken
        // out again before it is deleted.
        if (mEntries.GetCount() > mEntryIds.GetCount())
            mEntries.RemoveLast();
        delete entry;
        throw;
    }
    return id;
}

int VykIssueLog::AddDetail(int id, const VykString& text)
{
    return AddDetail(id, text, 0);
}

// Returns the index of a posting, not of a detail, or -1 when the log is closed or the id is
// unknown. Within a run, a text already posted under the same entry since the run's start gives
// that earlier posting, and nothing is added.
int VykIssueLog::AddDetail(int id, const VykString& given, int issueClass)
{
    VykIssueEntry* entry = id >= 0 ? GetEntry(id) : nullptr;
    if (!entry)
        return -1;
    // A detail is one line of the output: no line break ends it.
    VykString text = given;
    while (!text.IsEmpty() && (text[text.GetLen() - 1] == '\n' || text[text.GetLen() - 1] == '\r'))
        text = text.Left(static_cast<int>(text.GetLen()) - 1);
    // Looked up after the trimming, so "a.png\n" and "a.png" count as the same text.
    const int known = entry->FindDetail(text);
    if (const int earlier = FindRunPosting(entry, known); earlier >= 0)
        return earlier;
    if (issueClass == 0)
        issueClass = entry->GetClass();
    // From here on the entry is written by WriteLine and picked up by the lists, both of which
    // pass over muted entries.
    entry->SetMuted(false);
    // A text the entry already holds is posted again under its first index.
    const int detailIndex = known >= 0 ? -1 : entry->AddDetail(text, issueClass);
    VykIssuePosting* posting = static_cast<VykIssuePosting*>(VykMalloc(sizeof(VykIssuePosting)));
    posting->entry = entry;
    // Is -1 for a repeated or an empty text. If "a.png" is detail 0 and is posted again outside a
    // run, the new posting gets detailIndex -1 and textIndex 0; an empty text gets -1 in both.
    posting->detailIndex = detailIndex;
    posting->issueClass = issueClass;
    posting->textIndex = detailIndex >= 0 ? detailIndex : known;
    try {
        return mPostings.Add(posting);
    } catch (...) {
        VykFree(posting);
        throw;
    }
}

int VykIssueLog::AddDetail(int id)
{
    // An empty text is never matched to an earlier posting, so each such call adds one.
    return AddDetail(id, VykString());
}

int VykIssueLog::AddDetail(int id, const VykObject* object)
{
    return AddDetail(id, object ? VykString(object->GetName()) : VykString());
}

// Gives -1 for a closed log, to tell it from an open one without entries.
int VykIssueLog::GetEntryCount() const
{
    return mOpen ? mEntries.GetCount() : -1;
}

VykIssueEntry* VykIssueLog::GetEntry(int id) const
{
    if (!mOpen)
        return nullptr;
    const int index = mEntryIds.Find(id);
    return index >= 0 ? mEntries[index] : nullptr;
}

// Takes a position, not an id: after the standard entries are added to an empty log, position 6
// holds id 7.
VykIssueEntry* VykIssueLog::GetEntryAt(int index) const
{
    if (!mOpen || index < 0 || index >= mEntries.GetCount())
        return nullptr;
    return mEntries[index];
}

int VykIssueLog::GetPostingCount() const
{
    return mOpen ? mPostings.GetCount() : -1;
}

// The result is the posting's detail index, which may be -1, or -2 for an index outside the
// postings. A closed log gives 0, the same as a first detail, so check that entry is not null.
int VykIssueLog::GetPosting(int index, VykIssueEntry*& entry) const
{
    entry = nullptr;
    if (!mOpen)
        return 0;
    if (index < 0 || index >= mPostings.GetCount())
        return -2;
    entry = mPostings[index]->entry;
    return mPostings[index]->detailIndex;
}

const VykIssuePosting* VykIssueLog::GetPostingAt(int index) const
{
    if (!mOpen || index < 0 || index >= mPostings.GetCount())
        return nullptr;
    return mPostings[index];
}

// Makes postings from first onwards count as one run for FindRunPosting; a negative value ends the
// merging. The previous start is returned so that a caller can put it back after a nested run.
int VykIssueLog::SetRunStart(int first)
{
    const int previous = mRunStart;
    mRunStart = first;
    return previous;
}

// Matches on textIndex rather than detailIndex, so a repeated text is found although its
// detailIndex is -1.
int VykIssueLog::FindRunPosting(const VykIssueEntry* entry, int textIndex) const
{
    if (mRunStart < 0 || textIndex < 0)
        return -1;
    for (int i = mRunStart; i < mPostings.GetCount(); ++i) {
        if (mPostings[i]->entry == entry && mPostings[i]->textIndex == textIndex)
            return i;
    }
    return -1;
}

// The result indexes GetSeverityName's table, so the two must keep the same order. With several
// bits set, error comes before warning and warning before info; no known bit counts as an error.
int VykIssueLog::GetClassIndex(int issueClass)
{
    if (issueClass & eVykIssueError)
        return 0;
    if (issueClass & eVykIssueWarning)
        return 1;
    if (issueClass & eVykIssueInfo)
        return 2;
    return 0;
}

const char* VykIssueLog::GetSeverityName(int issueClass)
{
    static const char* const kNames[] = {"error", "warning", "info"};
    return kNames[GetClassIndex(issueClass)];
}

// With class warning, name "N", description "D" and details "a" and "b", detailIndex -1 gives
// "[WARNING] N - D a b" and detailIndex 1 gives "[WARNING] N - D b". A detailIndex past the end
// adds no detail.
VykString VykIssueLog::BuildLine(const VykIssueEntry& entry, int detailIndex, int issueClass)
{
    VykString line = "[";
    line += vyk_issue_log_detail::TagOf(issueClass != 0 ? issueClass : entry.GetClass());
    line += "] ";
    line += entry.GetName();
    line += " - ";
    line += entry.GetDescription();
    for (int i = 0; i < entry.GetDetailCount(); ++i) {
        if (detailIndex == -1 || detailIndex == i) {
            line += " ";
            line += *entry.GetDetail(i);
        }
    }
    return line;
}

void VykIssueLog::WriteLine(const VykIssueEntry* entry, int detailIndex, int issueClass)
{
    // A muted entry reaches neither the output string nor the sinks.
    if (!mOpen || !mOutput || !entry || entry->IsMuted())
        return;
    const VykString line = BuildLine(*entry, detailIndex, issueClass);
    *mOutput += line;
    if (mSinkList)
        mSinkList->PostAndDestroy(
            vyk_issue_log_detail::MessageFor(issueClass != 0 ? issueClass : entry->GetClass(), line));
}

// Kind 0 goes through the entries and kind 1 through the postings; an index of -1 takes all of
// them. Notify is called in either case, while silent only holds back the written lines. Any other
// kind, or an index out of range, gives false.
bool VykIssueLog::Output(int kind, int index, bool silent)
{
    if (!mOpen || index < -1)
        return false;
    if (kind == 0) {
        if (index >= mEntries.GetCount())
            return false;
        if (index >= 0) {
            const bool result = Notify(true, mEntries[index], -1);
            if (!silent)
                WriteLine(mEntries[index], -1);
            return result;
        }
        const bool result = NotifyEntries(true, mEntries);
        if (!silent) {
            for (const VykIssueEntry* entry : mEntries)
                WriteLine(entry, -1);
        }
        return result;
    }
    if (kind == 1) {
        if (index >= mPostings.GetCount())
            return false;
        if (index >= 0) {
            const VykIssuePosting* posting = mPostings[index];
            // A detailIndex of -1 passes this test; BuildLine then writes all the details of the
            // entry.
            if (posting->detailIndex >= posting->entry->GetDetailCount())
                return false;
            const bool result = Notify(true, posting->entry, posting->detailIndex);
            if (!silent)
                WriteLine(posting->entry, posting->detailIndex, posting->issueClass);
            return result;
        }
        const bool result = NotifyPostings(true, mPostings);
        if (!silent) {
            for (const VykIssuePosting* posting : mPostings)
                WriteLine(posting->entry, posting->detailIndex, posting->issueClass);
        }
        return result;
    }
    return false;
}

// Kind 0 notifies once for the entry, kind 1 once for each of its postings, and true is the answer
// when there are none. Either way a single line with all details is written.
bool VykIssueLog::OutputEntry(int id, int kind, bool silent)
{
    VykIssueEntry* entry = GetEntry(id);
    if (!entry || kind < 0 || kind > 1)
        return false;
    bool result = true;
    if (kind == 0) {
        result = Notify(true, entry, -1);
    } else {
        for (const VykIssuePosting* posting : mPostings) {
            if (posting->entry == entry)
                result = Notify(true, entry, posting->detailIndex) && result;
        }
    }
    if (!silent)
        WriteLine(entry, -1);
    return result;
}

bool VykIssueLog::OutputMessage(const VykString& name, const VykString& description, int issueClass, bool silent)
{
    if (!mOpen)
        return false;
    // This entry lives on the stack and never joins mEntries, so the pointer Notify receives is
    // good only during the call.
    VykIssueEntry entry(issueClass, name, description);
    entry.SetMuted(false);
    const bool result = Notify(true, &entry, -1);
    if (!silent)
        WriteLine(&entry, -1);
    return result;
}

bool VykIssueLog::OutputList(VykIssueList& list, bool silent)
{
    if (!mOpen)
        return false;
    bool result = false;
    for (const VykIssueEntry* entry = list.First(); entry; entry = list.Next()) {
        VykIssueEntry* item = const_cast<VykIssueEntry*>(entry);
        // Unlike the other outputs, one true answer is enough here, and an empty list gives false.
        result = Notify(true, item, -1) || result;
        if (!silent)
            WriteLine(item, -1);
    }
    // The loop has moved the list's own cursor, so a caller's earlier position in the list is
    // lost.
    list.Reset();
    return result;
}

VykString VykIssueLog::GetOutput() const
{
    return mOpen && mOutput ? *mOutput : VykString();
}

VykIssueList::VykIssueList(const VykIssueLog& log, int classMask, int mode, bool withoutDetails)
{
    if (mode == eByEntry) {
        // A closed log gives -1 here, so the loop does not run and the list stays empty.
        const int count = log.GetEntryCount();
        for (int i = 0; i < count; ++i) {
            const VykIssueEntry* entry = log.GetEntryAt(i);
            // The list owns copies and stays usable after the log has freed its entries.
            if (entry && !entry->IsMuted() && (entry->GetClass() & classMask) != 0)
                Append(new VykIssueEntry(*entry, withoutDetails));
        }
    } else if (mode == eByPosting) {
        // With repeatedTexts false, a posting that repeats an earlier text becomes an item without
        // a detail.
        AddPostings(log, classMask, VykIssueRange(), false);
    }
}

VykIssueList::VykIssueList(const VykIssueLog& log, int classMask, int mode, bool withoutDetails, VykIssueRange range)
{
    if (mode == eByEntry) {
        const int postingCount = log.GetPostingCount();
        // Each matching entry once, with the details posted to it in the range.
        const int entryCount = log.GetEntryCount();
        for (int e = 0; e < entryCount; ++e) {
            const VykIssueEntry* entry = log.GetEntryAt(e);
            // By entry, the mask is tested against the entry's class; AddPostings tests the class
            // of each posting instead.
            if (!entry || entry->IsMuted() || (entry->GetClass() & classMask) == 0)
                continue;
            VykIssueEntry* item = nullptr;
            for (int i = 0; i < postingCount; ++i) {
                const VykIssuePosting* posting = log.GetPostingAt(i);
                if (!posting || posting->entry != entry || !range.Contains(i))
                    continue;
                // The item is made at the first posting in range, so an entry with none is left
                // out of the list.
                if (!item) {
                    item = new VykIssueEntry(*entry, true);
                    Append(item);
                }
                // textIndex also finds a text that was first posted before the range and repeated
                // in it. A text posted twice within the range appears once, because AddDetail
                // refuses repeats.
                if (const VykString* detail = entry->GetDetail(posting->textIndex); detail && !withoutDetails)
                    item->AddDetail(detail->Buffer(), posting->issueClass);
            }
        }
    } else if (mode == eByPosting) {
        AddPostings(log, classMask, range, true);
    }
}

// Makes one item per posting, in posting order, with the posting's class in place of the entry's.
// Postings are not merged, so an entry posted three times can appear three times.
void VykIssueList::AddPostings(const VykIssueLog& log, int classMask, VykIssueRange range, bool repeatedTexts)
{
    const int postingCount = log.GetPostingCount();
    for (int i = 0; i < postingCount; ++i) {
        const VykIssuePosting* posting = log.GetPostingAt(i);
        const VykIssueEntry* entry = posting ? posting->entry : nullptr;
        if (!range.Contains(i) || !entry || entry->IsMuted() || (posting->issueClass & classMask) == 0)
            continue;
        auto* item = new VykIssueEntry(posting->issueClass, entry->GetName().Buffer(),
                                       entry->GetDescription().Buffer());
        item->SetMuted(false);
        Append(item);
        // For a second posting of detail 0, textIndex is 0 and detailIndex is -1: the first choice
        // shows the text again, the second shows none.
        const int shown = repeatedTexts ? posting->textIndex : posting->detailIndex;
        if (const VykString* detail = entry->GetDetail(shown))
            item->AddDetail(detail->Buffer());
    }
}

// Takes ownership of item in every case: it is deleted here if the array cannot take it.
void VykIssueList::Append(VykIssueEntry* item)
{
    try {
        mItems.Add(item);
    } catch (...) {
        delete item;
        throw;
    }
}

VykIssueList::~VykIssueList()
{
    for (VykIssueEntry* item : mItems)
        delete item;
}

const VykIssueEntry* VykIssueList::GetAt(int index) const
{
    return index >= 0 && index < mItems.GetCount() ? mItems[index] : nullptr;
}

const VykIssueEntry* VykIssueList::First()
{
    mCursor = 0;
    return GetAt(mCursor);
}

const VykIssueEntry* VykIssueList::Next()
{
    // The cursor stops one past the last item. With three items it rests at 3 however often Next
    // is called, and Previous then gives item 2.
    if (mCursor < mItems.GetCount())
        ++mCursor;
    return GetAt(mCursor);
}

const VykIssueEntry* VykIssueList::Previous()
{
    // It stops at -1 at the other end, from where Next gives the first item again.
    if (mCursor >= 0)
        --mCursor;
    return GetAt(mCursor);
}
