/*
 * Exercises the issue log: a fixed set of entries, each collecting distinct detail texts, plus a
 * chronological list of postings that refer to them. AddDetail feeds both; Output and OutputEntry
 * turn them into tagged lines for an output buffer and the log sinks, asking Notify on the way;
 * VykIssueList gives a filtered view by entry or by posting. A log must be initialized, by Create
 * or directly, before it is used, and once closed it answers with failure values. Logs built on
 * the stack are closed by their test, while those made on the manager are released by the fixture.
 */
#include "vyksdk/iocore/base/VykIssueLog.h"

#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/foundation/VykMessage.h"
#include "vyksdk/foundation/VykPathUtils.h"

#include "tests/iocore/VykIOCoreTestManager.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_issue_log_test {

// Collects the texts of the log messages it receives.
class CollectingSink : public VykLogSink
{
public:
    // Puts the severity's display name before the text, as in "INFO: Import of scene", so that one
    // comparison covers both. The cast relies on the sink receiving log messages only; a message
    // that cannot be formatted is dropped.
    void Handle(VykMessage* message) override
    {
        char text[512];
        auto* log = static_cast<VykLogMsg*>(message);
        if (log->FormatText(text, sizeof(text)))
            lines.push_back(std::string(log->GetDisplayName()) + ": " + text);
    }
    std::vector<std::string> lines;
};

// A log that counts its notifications and vetoes those of one entry.
class CountingLog : public VykIssueLog
{
public:
    using VykIssueLog::VykIssueLog;
    // Returning false is the veto, and only the entry named "Embed Media:" (id 6) gets one. A null
    // entry is recorded under an empty name and accepted.
    bool Notify(bool, VykIssueEntry* entry, int detailIndex) override
    {
        notified.push_back({entry ? entry->GetName().Buffer() : "", detailIndex});
        return !(entry && entry->GetName() == "Embed Media:");
    }
    std::vector<std::pair<std::string, int>> notified;
};

class IssueLog : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykCreateIOCoreManager(); }
    // Some tests have already destroyed their log by now, so Destroy must accept a manager that
    // has none. The log goes before the manager, which it is looked up through.
    void TearDown() override
    {
        // A manager of the IO core alone has no service set to release the log.
        VykIssueLog::Destroy(mManager);
        mManager->Destroy();
    }

    VykManager* mManager = nullptr;
};

// The line of entry 7 without a detail; a detail follows it after one space.
const char* const kReadingLine =
    "[WARNING] Reading or writing file. - While reading or writing a file the following notifications have been raised.";

} // namespace vyk_issue_log_test

using vyk_issue_log_test::IssueLog;
namespace ilt = vyk_issue_log_test;

TEST_F(IssueLog, CreatesOneLogPerManagerWithTheStandardEntries)
{
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "first");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(mManager->GetUserNotification(), log);
    // A second Create on the same manager returns the existing log and ignores the new file name
    // and description.
    EXPECT_EQ(VykIssueLog::Create(mManager, "other.log", "second"), log);
    EXPECT_STREQ(log->GetDescription(), "first");
    EXPECT_EQ(VykIssueLog::Create(nullptr, "", ""), nullptr);

    // The eight first entries keep their ids and order; the entries named
    // after what happened follow them.
    ASSERT_EQ(log->GetEntryCount(), 15);
    // Position and id are different things: position 6 holds id 7 and position 7 holds id 6. Code
    // that walks entries with GetEntryAt must not take the index for an id.
    const int order[] = {0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(log->GetEntryAt(i), log->GetEntry(order[i])) << i;
    const struct
    {
        int id;
        const char* name;
        int issueClass;
    } named[] = {
        {VykIssueLog::eFileNotOpened, "File not opened", eVykIssueError},
        {VykIssueLog::eUnsupportedNurbs, "Unsupported NURBS", eVykIssueWarning},
        {VykIssueLog::eFileNotWritten, "File not written", eVykIssueError},
        {VykIssueLog::eFileNotRead, "File not read", eVykIssueError},
        {VykIssueLog::eSceneNotExported, "Scene not exported", eVykIssueError},
        {VykIssueLog::eConversionLimit, "Conversion limit", eVykIssueWarning},
        {VykIssueLog::eCancelled, "Cancelled", eVykIssueInfo},
    };
    for (const auto& entry : named) {
        EXPECT_STREQ(log->GetEntry(entry.id)->GetName(), entry.name);
        EXPECT_EQ(log->GetEntry(entry.id)->GetClass(), entry.issueClass) << entry.name;
        // Entries start muted and stay so until something is posted to them.
        EXPECT_TRUE(log->GetEntry(entry.id)->IsMuted()) << entry.name;
    }
    EXPECT_STREQ(log->GetEntry(0)->GetName(), "BindPose - Invalid BindPose");
    EXPECT_EQ(log->GetEntry(1)->GetClass(), eVykIssueError);
    EXPECT_STREQ(log->GetEntry(6)->GetDescription(),
                 "The following texture(s) will not be embedded in your scene, as the plug-in cannot locate them:");
    EXPECT_TRUE(log->GetEntry(7)->IsMuted());

    // An id that exists keeps its entry as it was.
    EXPECT_EQ(log->AddEntry(7, "Other", "Other text", eVykIssueError), 7);
    EXPECT_STREQ(log->GetEntry(7)->GetName(), "Reading or writing file.");
    EXPECT_EQ(log->GetEntry(7)->GetClass(), eVykIssueWarning);
    // Ids need not be consecutive: 42 is accepted after 14, and the count goes from 15 to 16.
    EXPECT_EQ(log->AddEntry(42, "New", "Added", eVykIssueInfo), 42);
    EXPECT_EQ(log->GetEntryCount(), 16);

    VykIssueLog::Destroy(mManager);
    EXPECT_EQ(mManager->GetUserNotification(), nullptr);
}

// A posting is made for each accepted call, while a detail is stored only when its text is new to
// the entry.
TEST_F(IssueLog, PostsDetailsOnceAndCountsEveryPosting)
{
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    // The posting field is the index AddDetail returns; the detail field is what GetPosting then
    // answers, with -1 for a posting that stored no new text.
    struct Case
    {
        int id;
        const char* text;
        int posting;
        int detail;
    };
    // The first "a" is posting 0 and detail 0. Repeating it makes posting 1, and the empty text
    // posting 2, both without a detail. "b" becomes posting 3 and detail 1. Unknown ids such as 99
    // and -1 are refused.
    const Case cases[] = {
        {7, "a", 0, 0},
        {7, "a", 1, -1},
        {7, "", 2, -1},
        {7, "b", 3, 1},
        {99, "lost", -1, 0},
        {-1, "lost", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log->AddDetail(c.id, VykString(c.text)), c.posting) << c.id << c.text;
        // A refused call left no posting to look up.
        if (c.posting < 0)
            continue;
        VykIssueEntry* entry = nullptr;
        EXPECT_EQ(log->GetPosting(c.posting, entry), c.detail);
        EXPECT_EQ(entry, log->GetEntry(c.id));
    }
    // The refused calls added nothing: four postings, of which only "a" and "b" left a detail.
    EXPECT_EQ(log->GetPostingCount(), 4);
    EXPECT_EQ(log->GetEntry(7)->GetDetailCount(), 2);
    EXPECT_FALSE(log->GetEntry(7)->IsMuted());
    EXPECT_EQ(log->GetEntry(7)->GetDetail(2), nullptr);
    VykIssueEntry* entry = nullptr;
    // An index out of range answers -2, which keeps it apart from the -1 of a posting without a
    // detail.
    EXPECT_EQ(log->GetPosting(4, entry), -2);
    EXPECT_EQ(log->GetPosting(-1, entry), -2);
}

TEST_F(IssueLog, PostsEachTextOncePerRunAndNoDetailEndsInALineBreak)
{
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    // Outside a run every posting counts.
    EXPECT_EQ(log->AddDetail(7, VykString("a\n")), 0);
    // The line break was stripped before the text was stored, so this is the same detail, yet
    // still a posting of its own.
    EXPECT_EQ(log->AddDetail(7, VykString("a")), 1);
    EXPECT_STREQ(*log->GetEntry(7)->GetDetail(0), "a");
    EXPECT_EQ(log->GetEntry(7)->GetDetailCount(), 1);

    // Within a run a text the entry received in the run gives that posting.
    EXPECT_EQ(log->SetRunStart(log->GetPostingCount()), -1);
    // Postings 0 and 1 hold the same text but lie before the run start, so they do not count as
    // duplicates and posting 2 is made.
    EXPECT_EQ(log->AddDetail(7, VykString("a\r\n")), 2);
    EXPECT_EQ(log->AddDetail(7, VykString("a")), 2);
    EXPECT_EQ(log->AddDetail(7, VykString("b")), 3);
    EXPECT_EQ(log->AddDetail(7, VykString("b\n\n")), 3);
    // Duplicates are looked for per entry: "b" is new to entry 10 although entry 7 has it.
    EXPECT_EQ(log->AddDetail(10, VykString("b")), 4);
    EXPECT_EQ(log->GetPostingCount(), 5);

    // A nested run ends by restoring the one around it.
    EXPECT_EQ(log->SetRunStart(log->GetPostingCount()), 2);
    // The outer run's "a" is posting 2, before the inner start of 5, so it is posted anew.
    EXPECT_EQ(log->AddDetail(7, VykString("a")), 5);
    EXPECT_EQ(log->SetRunStart(2), 5);
    // With the start back at 2, posting 3 is in the run again and is reused.
    EXPECT_EQ(log->AddDetail(7, VykString("b")), 3);
    EXPECT_EQ(log->SetRunStart(-1), 2);
    // With no run active the text is posted again, as number 6 after postings 0 to 5.
    EXPECT_EQ(log->AddDetail(7, VykString("b")), 6);
}

TEST_F(IssueLog, WritesLinesOfUnmutedEntriesOnly)
{
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    // Three postings come out of these calls but only one detail, so writing entry 7 gives a
    // single "a".
    log->AddDetail(7, VykString("a"));
    log->AddDetail(7, VykString("a"));
    log->AddDetail(7);

    EXPECT_TRUE(log->OutputEntry(7, 0, false));
    EXPECT_EQ(std::string(log->GetOutput()), std::string(ilt::kReadingLine) + " a");

    // Muted entries are never written, even when named.
    EXPECT_TRUE(log->Output(0, 0, false));
    EXPECT_TRUE(log->Output(0, -1, false));
    // Lines are appended to the buffer with no separator, so the second begins right after the
    // first one's detail.
    EXPECT_EQ(std::string(log->GetOutput()), std::string(ilt::kReadingLine) + " a" + ilt::kReadingLine + " a");

    // Postings: one line per posting with its one detail (none for -1).
    log->AddDetail(0, VykString("node"));
    const std::string before(log->GetOutput());
    // Entry 7 took postings 0 to 2, which makes "node" number 3.
    EXPECT_TRUE(log->Output(1, 3, false));
    EXPECT_EQ(std::string(log->GetOutput()), before + "[ERROR  ] BindPose - Invalid BindPose - This object is not a BindPose. node");

    // An unknown mode, an item below -1, a posting past the end and a detail past the end each
    // fail.
    EXPECT_FALSE(log->Output(2, -1, false));
    EXPECT_FALSE(log->Output(0, -2, false));
    EXPECT_FALSE(log->Output(1, 4, false));
    EXPECT_FALSE(log->OutputEntry(7, 2, false));

    EXPECT_TRUE(log->OutputMessage("Note", "Something", eVykIssueInfo, false));
    EXPECT_TRUE(std::string(log->GetOutput()).ends_with("[INFO   ] Note - Something"));
    const std::string all(log->GetOutput());
    // With the last argument true the message is only notified, so the buffer stays as it was.
    EXPECT_TRUE(log->OutputMessage("Quiet", "Nothing", 0, true));
    EXPECT_EQ(std::string(log->GetOutput()), all);
}

// The lowest set bit decides: 3 is error plus warning and gives error, 6 is warning plus info and
// gives warning. A class of 0 has no bit and falls back to error.
TEST_F(IssueLog, TagsFollowTheFirstClassBit)
{
    struct Case
    {
        int issueClass;
        const char* tag;
        int index;
    };
    const Case cases[] = {{1, "[ERROR  ]", 0}, {2, "[WARNING]", 1}, {4, "[INFO   ]", 2},
                          {3, "[ERROR  ]", 0}, {6, "[WARNING]", 1}, {0, "[ERROR  ]", 0}};
    for (const Case& c : cases) {
        // An entry needs no log to be formatted; the -1 asks for the line without a detail.
        const VykIssueEntry entry(c.issueClass, "n", "d");
        EXPECT_TRUE(std::string(VykIssueLog::BuildLine(entry, -1)).starts_with(c.tag)) << c.issueClass;
        EXPECT_EQ(VykIssueLog::GetClassIndex(c.issueClass), c.index) << c.issueClass;
    }
}

TEST_F(IssueLog, NotifiesEveryItemAndAnswersTheCombinedResult)
{
    // Built directly rather than through Create, because the test needs its own subclass to
    // override Notify. Initialize and Close are then up to the test.
    ilt::CountingLog log(mManager);
    log.Initialize("", "");
    log.AddDetail(7, VykString("x"));
    log.AddDetail(6, VykString("y"));
    // Entry 6 vetoes: the whole notification of the postings fails.
    EXPECT_FALSE(log.Output(1, -1, true));
    ASSERT_EQ(log.notified.size(), 2u);
    EXPECT_EQ(log.notified[0], std::make_pair(std::string("Reading or writing file."), 0));
    EXPECT_TRUE(log.Output(1, 0, true));
    // Notify-only calls write nothing to the buffer.
    EXPECT_EQ(log.GetOutput().GetLen(), 0u);
    log.notified.clear();
    EXPECT_FALSE(log.Output(0, -1, true));
    // Unlike writing, notifying does not skip muted entries: all 15 are reported, and the veto of
    // entry 6 makes the result false.
    EXPECT_EQ(log.notified.size(), 15u);
    log.Close();
}

TEST_F(IssueLog, AClosedLogAnswersNothingAndReleasesItsFileSink)
{
    VykTestTempFolder temp("vykissues");
    ASSERT_TRUE(temp.IsValid());
    // The relative log file name is resolved against this folder. The setting is global, so it is
    // put back right after Create; details posted later still reach the file.
    ASSERT_TRUE(VykPathUtils::SetTempFolder(temp.Path().c_str()));
    ilt::CollectingSink* collector = new ilt::CollectingSink();
    mManager->GetLogSinkList()->Add(collector);

    VykIssueLog* log = VykIssueLog::Create(mManager, "logs/import.log", "Import of scene");
    VykPathUtils::SetTempFolder(nullptr);
    // The collector and the file sink that Create added because a file name was given.
    EXPECT_EQ(mManager->GetLogSinkList()->GetCount(), 2);
    log->AddDetail(7, VykString("detail"));
    log->OutputEntry(7, 0, false);

    log->Close();
    EXPECT_FALSE(log->IsOpen());
    EXPECT_TRUE(log->GetCloseResult());
    EXPECT_EQ(log->GetEntryCount(), -1);
    EXPECT_EQ(log->GetPostingCount(), -1);
    EXPECT_EQ(log->GetEntry(7), nullptr);
    EXPECT_EQ(log->AddDetail(7, VykString("late")), -1);
    EXPECT_FALSE(log->Output(0, -1, false));
    EXPECT_FALSE(log->OutputMessage("n", "d", 1, false));
    // A non-null start value, never dereferenced, proves that GetPosting clears the pointer. This
    // matters because a closed log answers 0, which would otherwise read as detail 0.
    VykIssueEntry* entry = reinterpret_cast<VykIssueEntry*>(1);
    EXPECT_EQ(log->GetPosting(0, entry), 0);
    EXPECT_EQ(entry, nullptr);
    // The file sink left the manager's list; the caller's sink stayed.
    EXPECT_EQ(mManager->GetLogSinkList()->GetCount(), 1);
    VykIssueLog::Destroy(mManager);

    // The description and the line went to every sink and into the file.
    ASSERT_EQ(collector->lines.size(), 2u);
    // The description is sent as plain text at info level, whereas an entry's line has its own tag
    // and goes out at the entry's severity.
    EXPECT_EQ(collector->lines[0], "INFO: Import of scene");
    EXPECT_EQ(collector->lines[1], "WARNING: " + std::string(ilt::kReadingLine) + " detail");
    const std::string file = VykTestTempFolder::ReadFile(temp.PathOf("logs/import.log"));
    EXPECT_NE(file.find("Import of scene"), std::string::npos);
    EXPECT_NE(file.find("detail"), std::string::npos);
    // The test deletes the collector itself, so it must leave the list first or the manager would
    // keep a dangling pointer.
    mManager->GetLogSinkList()->Remove(collector);
    delete collector;
}

TEST_F(IssueLog, AFileSinkIsReleasedAlsoWithoutASinkList)
{
    // A log made without a manager has no sink list; closing must still free
    // its file sink (the sanitizer build sees a leak otherwise).
    VykTestTempFolder temp("vykissues");
    ASSERT_TRUE(temp.IsValid());
    ASSERT_TRUE(VykPathUtils::SetTempFolder(temp.Path().c_str()));
    // With no manager to register on, Create would return null, so the log is built and deleted by
    // hand.
    VykIssueLog* log = new VykIssueLog(nullptr);
    log->Initialize("own.log", "Own");
    VykPathUtils::SetTempFolder(nullptr);
    EXPECT_EQ(log->GetLogSinkList(), nullptr);
    log->Close();
    delete log;
    // Nothing was posted to an entry; initializing the log with a file name is enough to create
    // the file.
    EXPECT_TRUE(std::filesystem::exists(temp.PathOf("own.log")));
}

TEST_F(IssueLog, AListByEntryKeepsTheUnmutedEntriesOfTheMask)
{
    VykIssueLog log(mManager);
    log.Initialize("", "");
    log.AddDetail(0, VykString("not a pose"));
    log.AddDetail(7, VykString("a"));
    log.AddDetail(7, VykString("b"));

    // The last field is the detail count of the first item in the list, and is not checked when
    // the list is empty.
    struct Case {
        int mask;
        bool withoutDetails;
        std::vector<std::string> names;
        int firstDetails;
    };
    // Only entries 0 (an error, one detail) and 7 (a warning, two details) were posted to. The
    // info mask matches the "Cancelled" entry by class, but that one is still muted, so the list
    // is empty.
    const Case cases[] = {
        {eVykIssueError, false, {"BindPose - Invalid BindPose"}, 1},
        {eVykIssueWarning, false, {"Reading or writing file."}, 2},
        {eVykIssueWarning, true, {"Reading or writing file."}, 0},
        {eVykIssueError | eVykIssueWarning, false, {"BindPose - Invalid BindPose", "Reading or writing file."}, 1},
        {eVykIssueInfo, false, {}, 0},
    };
    for (const Case& c : cases) {
        VykIssueList list(log, c.mask, VykIssueList::eByEntry, c.withoutDetails);
        ASSERT_EQ(list.GetCount(), static_cast<int>(c.names.size())) << c.mask;
        std::vector<std::string> names;
        for (const VykIssueEntry* entry = list.First(); entry; entry = list.Next())
            names.push_back(entry->GetName().Buffer());
        EXPECT_EQ(names, c.names);
        if (!c.names.empty()) {
            EXPECT_EQ(list.GetAt(0)->GetDetailCount(), c.firstDetails);
        }
    }
    log.Close();
}

TEST_F(IssueLog, AListByPostingHoldsOneEntryPerPostingWithItsDetail)
{
    VykIssueLog log(mManager);
    log.Initialize("", "");
    log.AddDetail(7, VykString("a"));
    log.AddDetail(6, VykString("texture.png"));
    log.AddDetail(7, VykString("a"));  // repeated: a posting without detail
    log.AddDetail(7, VykString("c"));

    // Four postings give four items, although entry 7 accounts for three of them.
    VykIssueList list(log, eVykIssueWarning, VykIssueList::eByPosting, false);
    ASSERT_EQ(list.GetCount(), 4);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Reading or writing file.", "a"}, {"Embed Media:", "texture.png"}, {"Reading or writing file.", ""},
        {"Reading or writing file.", "c"}};
    for (int i = 0; i < list.GetCount(); ++i) {
        const VykIssueEntry* entry = list.GetAt(i);
        // An item is unmuted even when its posting has no detail, as the third one shows.
        EXPECT_FALSE(entry->IsMuted());
        EXPECT_EQ(entry->GetName().Buffer(), expected[i].first);
        const VykString* detail = entry->GetDetail(0);
        EXPECT_EQ(detail ? detail->Buffer() : "", expected[i].second);
        // An item carries its own posting's text only, not all the details entry 7 has gathered.
        EXPECT_LE(entry->GetDetailCount(), 1);
    }
    log.Close();
}

TEST_F(IssueLog, EachPostingKeepsTheSeverityItWasPostedWith)
{
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    ilt::CollectingSink* collector = new ilt::CollectingSink();
    mManager->GetLogSinkList()->Add(collector);
    // The log writes to the list it is given here, so it is detached again before the collector is
    // deleted.
    log->SetLogSinkList(mManager->GetLogSinkList());

    struct Case
    {
        int id;
        const char* text;
        int issueClass;  // as posted
        int expected;    // as kept: 0 takes the entry's class
        const char* sinkLine;
    };
    // Entry 7 is a warning by default. "bad" and "fyi" override that with error and info, "odd"
    // passes 0 and takes the warning, and "node" takes the error class of entry 0.
    const Case cases[] = {
        {7, "bad", eVykIssueError, eVykIssueError, "ERROR: [ERROR  ] Reading or writing file."},
        {7, "odd", 0, eVykIssueWarning, "WARNING: [WARNING] Reading or writing file."},
        {7, "fyi", eVykIssueInfo, eVykIssueInfo, "INFO: [INFO   ] Reading or writing file."},
        {0, "node", 0, eVykIssueError, "ERROR: [ERROR  ] BindPose - Invalid BindPose"},
    };
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        // Each text is new, so the posting index follows the loop counter.
        ASSERT_EQ(log->AddDetail(c.id, VykString(c.text), c.issueClass), i);
        ASSERT_NE(log->GetPostingAt(i), nullptr);
        EXPECT_EQ(log->GetPostingAt(i)->issueClass, c.expected) << c.text;
        const VykIssueEntry* entry = log->GetEntry(c.id);
        EXPECT_EQ(entry->GetDetailClass(entry->FindDetail(c.text)), c.expected) << c.text;
        // The posting's line carries its own tag, and the sink hears it at that level.
        EXPECT_TRUE(log->Output(1, i, false));
        ASSERT_EQ(collector->lines.size(), static_cast<size_t>(i + 1));
        EXPECT_TRUE(collector->lines[i].starts_with(c.sinkLine)) << collector->lines[i];
        EXPECT_TRUE(collector->lines[i].ends_with(std::string(" ") + c.text)) << collector->lines[i];
    }
    // The entry keeps its own class; a copy keeps each detail's.
    EXPECT_EQ(log->GetEntry(7)->GetClass(), eVykIssueWarning);
    const VykIssueEntry copy(*log->GetEntry(7));
    EXPECT_EQ(copy.GetDetailClass(0), eVykIssueError);
    EXPECT_EQ(copy.GetDetailClass(2), eVykIssueInfo);
    // Three details occupy indices 0 to 2; asking beyond them answers class 0.
    EXPECT_EQ(copy.GetDetailClass(3), 0);

    // A list by posting filters by the posting's severity.
    VykIssueList errors(*log, eVykIssueError, VykIssueList::eByPosting, false);
    // "bad" is found although entry 7 is itself a warning, and "node" through the class it took
    // from entry 0.
    ASSERT_EQ(errors.GetCount(), 2);
    EXPECT_STREQ(*errors.GetAt(0)->GetDetail(0), "bad");
    EXPECT_STREQ(*errors.GetAt(1)->GetDetail(0), "node");
    VykIssueList infos(*log, eVykIssueInfo, VykIssueList::eByPosting, false);
    ASSERT_EQ(infos.GetCount(), 1);
    // The item reports the posting's class, not the one of the entry it came from.
    EXPECT_EQ(infos.GetAt(0)->GetClass(), eVykIssueInfo);
    EXPECT_STREQ(VykIssueLog::GetSeverityName(infos.GetAt(0)->GetClass()), "info");

    log->SetLogSinkList(nullptr);
    mManager->GetLogSinkList()->Remove(collector);
    delete collector;
}

TEST_F(IssueLog, AListOfARangeHoldsThePostingsOfThatRangeOnly)
{
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    log->AddDetail(7, VykString("before"));
    log->AddDetail(6, VykString("texture.png"));
    // The end is exclusive: postings 2 and 3 belong to the range, 0, 1 and 4 do not. It holds
    // plain indices, so it can be set up before those postings exist.
    const VykIssueRange range{2, 4};
    log->AddDetail(7, VykString("before"));  // the same text again, in the range
    log->AddDetail(7, VykString("during"), eVykIssueError);
    log->AddDetail(7, VykString("after"));

    VykIssueList byPosting(*log, eVykIssueAnyClass, VykIssueList::eByPosting, false, range);
    ASSERT_EQ(byPosting.GetCount(), 2);
    // The text was first stored by posting 0, outside the range, yet the item still shows it. In a
    // list of the whole log a repeated text appears without a detail.
    EXPECT_STREQ(*byPosting.GetAt(0)->GetDetail(0), "before");
    EXPECT_EQ(byPosting.GetAt(0)->GetClass(), eVykIssueWarning);
    EXPECT_STREQ(*byPosting.GetAt(1)->GetDetail(0), "during");
    EXPECT_EQ(byPosting.GetAt(1)->GetClass(), eVykIssueError);

    // By entry: entry 7 alone (entry 6 had nothing in the range), with the range's details.
    VykIssueList byEntry(*log, eVykIssueAnyClass, VykIssueList::eByEntry, false, range);
    ASSERT_EQ(byEntry.GetCount(), 1);
    const VykIssueEntry* entry = byEntry.GetAt(0);
    // "after" also belongs to entry 7 but was posted as number 4, past the end, so it is left out.
    ASSERT_EQ(entry->GetDetailCount(), 2);
    EXPECT_STREQ(*entry->GetDetail(0), "before");
    EXPECT_STREQ(*entry->GetDetail(1), "during");
    EXPECT_EQ(entry->GetDetailClass(1), eVykIssueError);
    VykIssueList bare(*log, eVykIssueAnyClass, VykIssueList::eByEntry, true, range);
    ASSERT_EQ(bare.GetCount(), 1);
    EXPECT_EQ(bare.GetAt(0)->GetDetailCount(), 0);

    // An open-ended range runs to the last posting; an empty one holds nothing.
    EXPECT_EQ(VykIssueList(*log, eVykIssueAnyClass, VykIssueList::eByPosting, false, {4, -1}).GetCount(), 1);
    EXPECT_EQ(VykIssueList(*log, eVykIssueAnyClass, VykIssueList::eByPosting, false, {5, 5}).GetCount(), 0);
}

TEST_F(IssueLog, TheListCursorStopsAtBothEnds)
{
    VykIssueLog log(mManager);
    log.Initialize("", "");
    log.AddDetail(7, VykString("a"));
    log.AddDetail(6, VykString("b"));
    VykIssueList list(log, eVykIssueWarning, VykIssueList::eByEntry, false);
    ASSERT_EQ(list.GetCount(), 2);
    // A new list stands before its first item, so there is nothing to step back to.
    EXPECT_EQ(list.Previous(), nullptr);  // before the start
    ASSERT_NE(list.First(), nullptr);
    ASSERT_NE(list.Next(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    // Stepping on past the end does not move the cursor further, which is why a single Previous
    // gets back to the last item.
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Previous(), list.GetAt(1));
    EXPECT_EQ(list.Previous(), list.GetAt(0));
    EXPECT_EQ(list.Previous(), nullptr);
    list.Reset();
    EXPECT_EQ(list.Next(), list.GetAt(0));
    log.Close();
    // A closed log yields an empty list rather than an error.
    VykIssueList closed(log, eVykIssueWarning, VykIssueList::eByEntry, false);
    EXPECT_EQ(closed.GetCount(), 0);
    EXPECT_EQ(closed.First(), nullptr);
}

TEST_F(IssueLog, OutputListWritesEveryItemAndResetsTheCursor)
{
    ilt::CountingLog log(mManager);
    log.Initialize("", "");
    log.AddDetail(7, VykString("a"));
    log.AddDetail(6, VykString("b"));
    VykIssueList list(log, eVykIssueWarning, VykIssueList::eByEntry, false);
    // Moves the cursor off its start, so that the reset done by OutputList can be seen below.
    list.First();
    // Entry 6 vetoes, entry 7 does not: the OR of the two is true.
    EXPECT_TRUE(log.OutputList(list, false));
    EXPECT_EQ(log.notified.size(), 2u);
    // The veto does not hold back the text: the line of entry 6 is written as well.
    EXPECT_EQ(std::string(log.GetOutput().Buffer()),
              std::string(ilt::kReadingLine) + " a" +
                  "[WARNING] Embed Media: - The following texture(s) will not be embedded in your scene, as the "
                  "plug-in cannot locate them: b");
    EXPECT_EQ(list.Previous(), nullptr);  // the cursor was reset to -1
    VykIssueList again(log, eVykIssueWarning, VykIssueList::eByEntry, false);
    log.notified.clear();
    EXPECT_TRUE(log.OutputList(again, true));
    log.Close();
    // The list still has its two items; the call fails because the log is closed.
    EXPECT_FALSE(log.OutputList(again, true));
}
