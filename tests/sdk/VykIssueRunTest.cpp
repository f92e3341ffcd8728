// What an import or export reported: the issue-log messages of one run, each
// with the severity it was posted with, apart from those of earlier runs.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vyk_issue_run_test {

// "severity: detail" for every posting of the range, in posting order.
std::vector<std::string> Messages(const VykIssueLog& log, VykIssueRange range)
{
    std::vector<std::string> messages;
    VykIssueList list(log, eVykIssueAnyClass, VykIssueList::eByPosting, false, range);
    for (const VykIssueEntry* item = list.First(); item; item = list.Next()) {
        std::string text = VykIssueLog::GetSeverityName(item->GetClass());
        text += ": ";
        text += item->GetDetailCount() > 0 ? item->GetDetail(0)->Buffer() : "";
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        messages.push_back(text);
    }
    return messages;
}

class IssueRun : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create();
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        mManager->SetIOSettings(mSettings);
        mLog = VykIssueLog::Create(mManager, "", "");
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    VykImporter* Import(const std::string& path, bool expected)
    {
        VykImporter* importer = VykImporter::Create(mManager, "");
        const bool read = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(mScene);
        EXPECT_EQ(read, expected) << path << ": " << importer->GetStatus().GetErrorString();
        return importer;
    }

    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykIssueLog* mLog = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(IssueRun, AnExportAfterAnImportShowsOnlyItsOwnMessages)
{
    VykImporter* importer = Import(MakeFile("warned.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nzz odd\nf 1 2 3\n"), true);
    const std::vector<std::string> imported = {"warning: Object not supported : zz"};
    EXPECT_EQ(Messages(*mLog, importer->GetIssueRange()), imported);

    // The VYK writer notes the extension it adds to a name without one.
    VykExporter* exporter = VykExporter::Create(mManager, "");
    const std::string path = PathOf("out.dat");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), 0, mSettings));
    ASSERT_TRUE(exporter->Export(mScene)) << exporter->GetStatus().GetErrorString();
    const std::vector<std::string> exported = {"warning: The file name " + path +
                                               " has no VYK extension; the file is written as " + path + ".vyk"};
    EXPECT_EQ(Messages(*mLog, exporter->GetIssueRange()), exported);
    // The import's run ended before the export began.
    EXPECT_EQ(Messages(*mLog, importer->GetIssueRange()), imported);
    // The whole log holds both.
    EXPECT_EQ(mLog->GetPostingCount(), 2);
}

TEST_F(IssueRun, ARepeatedImportReportsItsMessagesAgain)
{
    // The log keeps a repeated text once; each run still shows what it posted.
    const std::string path = MakeFile("warned.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nzz odd\nf 1 2 3\n");
    VykImporter* first = Import(path, true);
    const VykIssueRange firstRun = first->GetIssueRange();
    VykImporter* second = Import(path, true);
    const std::vector<std::string> expected = {"warning: Object not supported : zz"};
    EXPECT_EQ(Messages(*mLog, firstRun), expected);
    EXPECT_EQ(Messages(*mLog, second->GetIssueRange()), expected);

    // By entry: the one entry, with the run's detail.
    VykIssueList byEntry(*mLog, eVykIssueAnyClass, VykIssueList::eByEntry, false, second->GetIssueRange());
    ASSERT_EQ(byEntry.GetCount(), 1);
    EXPECT_STREQ(byEntry.GetAt(0)->GetName(), "Reading or writing file.");
    ASSERT_EQ(byEntry.GetAt(0)->GetDetailCount(), 1);
    EXPECT_EQ(byEntry.GetAt(0)->GetDetailClass(0), eVykIssueWarning);
}

TEST_F(IssueRun, AReadersErrorsAndWarningsKeepTheirSeverities)
{
    // An unknown up axis is a warning; a scene instancing a visual scene the
    // document lacks an error (the reader still reads it, as an empty scene).
    const std::string path = MakeFile("noscene.dae", R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>W_UP</up_axis></asset>
  <scene><instance_visual_scene url="#missing"/></scene>
</COLLADA>
)");
    VykImporter* importer = Import(path, true);
    const std::vector<std::string> messages = Messages(*mLog, importer->GetIssueRange());
    const std::vector<std::string> expected = {
        "warning: Unrecognized up_axis value: W_UP",
        "error: There is no <library_visual_scene> element in this COLLADA file."};
    EXPECT_EQ(messages, expected);

    VykIssueList errors(*mLog, eVykIssueError, VykIssueList::eByPosting, false, importer->GetIssueRange());
    ASSERT_EQ(errors.GetCount(), 1);
    EXPECT_EQ(errors.GetAt(0)->GetClass(), eVykIssueError);
}

TEST_F(IssueRun, ARefusedOpenKeepsItsMessagesInTheRun)
{
    // The run starts with Initialize, so the open's refusal is part of it.
    VykImporter* importer = VykImporter::Create(mManager, "");
    const std::string path = MakeFile("broken.dae", "<COLLADA");
    EXPECT_FALSE(importer->Initialize(path.c_str(), -1, mSettings));
    const std::vector<std::string> expected = {"error: Unable to parse xml/dae file: " + path};
    EXPECT_EQ(Messages(*mLog, importer->GetIssueRange()), expected);
    // An import after the refused open goes on with the same run.
    EXPECT_FALSE(importer->Import(mScene));
    const VykIssueRange run = importer->GetIssueRange();
    EXPECT_EQ(run.first, 0);
    EXPECT_EQ(run.end, mLog->GetPostingCount());
}

TEST_F(IssueRun, ANonBlockingExportClosesItsRunWhenItEnds)
{
    const std::string path = PathOf("late.dat");
    VykExporter* exporter = VykExporter::Create(mManager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), 0, mSettings));
    ASSERT_TRUE(exporter->Export(mScene, true));
    bool written = false;
    while (exporter->IsExporting(written))
        std::this_thread::yield();
    EXPECT_TRUE(written);
    const VykIssueRange run = exporter->GetIssueRange();
    EXPECT_EQ(run.first, 0);
    EXPECT_EQ(run.end, 1);
    EXPECT_EQ(Messages(*mLog, run).size(), 1u);
}

TEST_F(IssueRun, AnImportWithoutALogHasAnEmptyRun)
{
    VykIssueLog::Destroy(mManager);
    mLog = nullptr;
    VykImporter* importer = Import(MakeFile("warned.obj", "v 0 0 0\nzz odd\n"), true);
    EXPECT_EQ(importer->GetIssueRange().first, 0);
    EXPECT_EQ(importer->GetIssueRange().end, 0);
}

} // namespace vyk_issue_run_test
