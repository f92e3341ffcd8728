/*
 * Drives an exporter over a scripted fake writer and compares the result, the status and the
 * writer's recorded calls with what each setup should give. The fixture makes the exporter, a
 * scene and its document info in one manager, and a test then sets the script, initialises,
 * exports and reads back. The script both steers the writer, by letting creation or the write
 * fail, and records what reached it. The threaded tests mostly close the script's gate before a
 * non-blocking export, act while the worker is held, then open the gate and poll until the run
 * ends.
 */
#include "vyksdk/io/VykExporter.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/iocore/base/VykEmbeddedFileCallback.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykOldFileTicks.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"

#include "tests/support/VykFakeFormats.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vyk_exporter_test {

using vyk_fake_formats::FakeFormatTest;

// Holds the objects of one test. A test that destroys the exporter sets mExporter to null, so that
// no dangling pointer stays in the fixture.
class Exporter : public FakeFormatTest
{
protected:
    // The base runs first because the objects below are created in mManager. The document info is
    // attached to the scene so that tests can read through mInfo the URLs an export stores. A
    // fatal failure here makes gtest skip the test body, so no test runs without its temporary
    // folder.
    void SetUp() override
    {
        FakeFormatTest::SetUp();
        mExporter = VykExporter::Create(mManager, "exporter");
        mScene = VykScene::Create(mManager, "scene");
        mInfo = VykDocumentInfo::Create(mManager, "info");
        mScene->SetDocumentInfo(mInfo);
        ASSERT_TRUE(mTemp.IsValid());
    }

    // The string is a temporary at the call: Path("a.tst").c_str() lasts only to the end of the
    // full expression. A test that needs the pointer for longer keeps the string in a local first.
    std::string Path(const char* name) const { return mTemp.PathOf(name); }

    VykTestTempFolder mTemp;
    VykExporter* mExporter = nullptr;
    VykScene* mScene = nullptr;
    VykDocumentInfo* mInfo = nullptr;
};

} // namespace vyk_exporter_test

using vyk_exporter_test::Exporter;
namespace ext = vyk_exporter_test;

// The version is set before any writer exists, so the exporter has to store it and hand it on
// during the export. The exact call list fixes the order: create the output, pass the progress,
// pass the embedded file callback (null here, as none was set), then write.
TEST_F(Exporter, WritesThroughTheWriterInItsCallingOrder)
{
    const std::string path = Path("scene.tst");
    ASSERT_TRUE(mExporter->Initialize(path.c_str()));
    EXPECT_EQ(mExporter->GetFileFormat(), mTestWriter);
    EXPECT_FALSE(mExporter->IsNativeFormat());
    mExporter->SetFileExportVersion("V2", 4);
    ASSERT_TRUE(mExporter->Export(mScene));
    EXPECT_EQ(mScript.calls, (std::vector<std::string>{"create " + path, "progress", "callback null", "write"}));
    EXPECT_EQ(mScript.lastVersion, "V2");
    EXPECT_EQ(mScript.lastOptionInt, 4);
    EXPECT_EQ(mScript.lastOptionDouble, 0.0);
    // The count is read with load() because in the threaded tests the writer lives on a worker's
    // run.
    EXPECT_EQ(mScript.liveWriters.load(), 0);  // the writer lives for one export
    EXPECT_STREQ(mInfo->DocumentUrl.GetString(), path.c_str());
    EXPECT_STREQ(mInfo->SrcDocumentUrl.GetString(), path.c_str());
    EXPECT_FLOAT_EQ(mExporter->GetProgress(), 100.0f);
    EXPECT_EQ(mExporter->GetStatus().GetCode(), 0);
}

// Initialize succeeds in every row, even with an empty name or an index no writer has, so these
// faults come to light only in Export. The calls column shows how far each run got: a null
// document is refused after the callback is passed but before the write.
TEST_F(Exporter, ReportsEachFailureWithItsText)
{
    vyk_fake_formats::IdStream stream;
    struct Case {
        const char* what;
        const char* name;  // null: initialise on the stream
        int format;
        bool createOk;
        bool writeOk;
        bool writerStreams;
        bool document;
        int code;
        std::string message;
        std::vector<std::string> calls;
    };
    // Kept in a local because the rows below store its c_str() and read it throughout the loop.
    const std::string path = Path("out.tst");
    // Each text names the file when there is one.
    const Case cases[] = {
        {"no file name", "", -1, true, true, true, true, 1, "File not created", {}},
        {"no writer at the index", path.c_str(), 999, true, true, true, true, 1, "File not created: " + path, {}},
        {"a writer that refuses streams", nullptr, 1, true, true, false, true, 1, "File not created", {}},
        {"the output cannot be created", path.c_str(), 1, false, true, true, true, 1, "File not created: " + path,
         {"create " + path}},
        {"the write fails", path.c_str(), 1, true, false, true, true, 8, "Write failed: " + path,
         {"create " + path, "progress", "callback null", "write"}},
        {"no document", path.c_str(), 1, true, true, true, false, 3, "Invalid parameter: " + path,
         {"create " + path, "progress", "callback null"}},
    };
    // The script outlives a row, so its calls are cleared and all its switches set again each
    // time; otherwise one row's failure would leak into the next.
    for (const Case& c : cases) {
        mScript.calls.clear();
        mScript.createOk = c.createOk;
        mScript.writeOk = c.writeOk;
        mScript.writerStreams = c.writerStreams;
        // A 1 in the table stands for the test writer, whose index is known only at run time. The
        // values -1 and 999 go through as they are.
        const int format = c.format == 1 ? mTestWriter : c.format;
        // Only a null name selects the stream form. The empty name of the first row is not null,
        // so it goes through the file name form.
        if (c.name)
            ASSERT_TRUE(mExporter->Initialize(c.name, format));
        else
            ASSERT_TRUE(mExporter->Initialize(&stream, nullptr, format));
        EXPECT_FALSE(mExporter->Export(c.document ? mScene : nullptr)) << c.what;
        EXPECT_EQ(mExporter->GetStatus().GetCode(), c.code) << c.what;
        EXPECT_EQ(mExporter->GetStatus().GetErrorString(), c.message) << c.what;
        EXPECT_EQ(mScript.calls, c.calls) << c.what;
        EXPECT_EQ(mScript.liveWriters.load(), 0) << c.what;
    }
}

// With no format given, the stream's own id picks the writer. The second Initialize leaves the
// earlier file name in place, yet the output is created on the stream, as the recorded "create
// stream" shows.
TEST_F(Exporter, AStreamTakesItsWriterIdAndKeepsTheFileName)
{
    vyk_fake_formats::IdStream stream;
    stream.id = mTestWriter;
    ASSERT_TRUE(mExporter->Initialize(Path("first.tst").c_str()));
    ASSERT_TRUE(mExporter->Initialize(&stream, nullptr));
    EXPECT_EQ(mExporter->GetFileFormat(), mTestWriter);
    EXPECT_STREQ(mExporter->GetFileName(), Path("first.tst").c_str());
    ASSERT_TRUE(mExporter->Export(mScene));
    EXPECT_EQ(mScript.calls.front(), "create stream");
}

// An extension is matched without regard to case, and a name without one falls to the native
// writer at index 0. An unknown extension is different from none: "scene.xyz" makes Initialize
// return false and leaves the format at -1.
TEST_F(Exporter, ChoosesTheWriterByTheFileNameOrTheNativeOne)
{
    struct Case {
        const char* name;
        int writer;  // -1: the test writer
    };
    // -2: refused, an extension no writer has.
    const Case cases[] = {{"scene.tst", -1}, {"SCENE.TST", -1}, {"scene.vyk", 0}, {"scene.xyz", -2}, {"scene", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(mExporter->Initialize(c.name), c.writer != -2) << c.name;
        EXPECT_EQ(mExporter->GetFileFormat(), c.writer == -1 ? mTestWriter : c.writer == -2 ? -1 : c.writer) << c.name;
    }
    mExporter->Initialize("scene.tst", 42);
    EXPECT_EQ(mExporter->GetFileFormat(), 42);  // stored without a check
}

TEST_F(Exporter, AnExtensionNoWriterHasIsRefusedUnlessTheCallerChoseTheWriter)
{
    // Created before the first Initialize, so that the refusal has a log to go to.
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    mScript.writeFile = true;
    const std::string given = Path("scene.xyz");
    // A file already stands under the given name. Its content must survive both the refused export
    // and the later native one, which writes beside it to scene.xyz.vyk.
    std::ofstream(given) << "keep";
    EXPECT_FALSE(mExporter->Initialize(given.c_str()));
    EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "No writer for the extension .xyz");
    // An export after a refused Initialize fails with the same specific text, not with the general
    // "File not created".
    EXPECT_FALSE(mExporter->Export(mScene));
    EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "No writer for the extension .xyz");
    EXPECT_FALSE(std::filesystem::exists(given + ".vyk"));
    EXPECT_EQ(VykTestTempFolder::ReadFile(given), "keep");
    const VykIssueEntry* refused = log->GetEntry(VykIssueLog::eSceneNotExported);
    ASSERT_NE(refused, nullptr);
    // One detail, although both Initialize and Export failed for this reason: the refusal is
    // posted once.
    ASSERT_EQ(refused->GetDetailCount(), 1);
    EXPECT_STREQ(*refused->GetDetail(0), "No writer for the extension .xyz");
    // This entry is kept for the whole test and its count followed: 0 after the refusal, 1 after
    // the export that extended the name, and still 1 after the export of other.VYK.
    const VykIssueEntry* entry = log->GetEntry(VykIssueLog::eReadingOrWriting);
    EXPECT_EQ(entry->GetDetailCount(), 0);

    // With the native writer chosen by index, the name gets its extension
    // and the log says so.
    ASSERT_TRUE(mExporter->Initialize(given.c_str(), 0));
    EXPECT_TRUE(mExporter->IsNativeFormat());
    ASSERT_TRUE(mExporter->Export(mScene));
    const std::string written = given + ".vyk";
    EXPECT_STREQ(mExporter->GetWrittenFileName(), written.c_str());
    EXPECT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(VykTestTempFolder::ReadFile(given), "keep");
    EXPECT_STREQ(mInfo->DocumentUrl.GetString(), written.c_str());
    EXPECT_STREQ(mInfo->SrcDocumentUrl.GetString(), written.c_str());
    ASSERT_EQ(entry->GetDetailCount(), 1);
    EXPECT_NE(std::string(entry->GetDetail(0)->Buffer()).find(written), std::string::npos);

    // A name that already has the extension is written as it is, silently.
    mExporter->Initialize(Path("other.VYK").c_str());
    // The upper-case .VYK counts as the native extension, so nothing is appended and the URL is
    // the name as given.
    ASSERT_TRUE(mExporter->Export(mScene));
    EXPECT_STREQ(mInfo->DocumentUrl.GetString(), Path("other.VYK").c_str());
    EXPECT_EQ(entry->GetDetailCount(), 1);
}

// Because Initialize drops the callback, a caller has to set it after Initialize and before
// Export. Index 2 of the calls is the callback step, after the creation and the progress; it reads
// "callback" here and would read "callback null" if none had been passed.
TEST_F(Exporter, InitializeForgetsTheEmbeddedFileCallback)
{
    VykEmbeddedFileCallback* callback = VykEmbeddedFileCallback::Create(mManager, "callback");
    mExporter->SetEmbeddedFileCallback(callback);
    mExporter->Initialize(Path("a.tst").c_str());
    EXPECT_EQ(mExporter->GetEmbeddedFileCallback(), nullptr);
    mExporter->SetEmbeddedFileCallback(callback);
    ASSERT_TRUE(mExporter->Export(mScene));
    EXPECT_EQ(mScript.calls[2], "callback");
}

// CreateOutput makes the writer without exporting, which lets the test look at the values the
// writer holds. The limit applies to the magnitude: -1e-17 arrives as 0.0, while -2.0 is handed on
// unchanged.
TEST_F(Exporter, HandsTheDoubleOptionOnOnlyWhenItIsNotNegligible)
{
    struct Case {
        double value;
        double handed;
    };
    const Case cases[] = {{0.0, 0.0}, {1e-17, 0.0}, {-1e-17, 0.0}, {0.5, 0.5}, {-2.0, -2.0}};
    for (const Case& c : cases) {
        mExporter->Initialize(Path("a.tst").c_str());
        mExporter->SetExportOptionDouble(c.value);
        ASSERT_TRUE(mExporter->CreateOutput());
        ASSERT_NE(mScript.lastWriter, nullptr);
        EXPECT_TRUE(mExporter->SetFileExportVersion("V9", 3));
        EXPECT_EQ(mScript.lastWriter->GetExportOptionDouble(), c.handed) << c.value;
        EXPECT_EQ(mScript.lastWriter->GetExportOptionInt(), 3);
        EXPECT_STREQ(mScript.lastWriter->GetFileExportVersion(), "V9");
        // Reset has to destroy the writer, which the null lastWriter confirms. The calls after the
        // loop rely on this, as they test an exporter that has no writer.
        mExporter->Reset();
        EXPECT_EQ(mScript.lastWriter, nullptr);
    }
    // Without a writer the version is only stored.
    EXPECT_TRUE(mExporter->SetFileExportVersion("V1", 1));
    EXPECT_STREQ(mExporter->GetFileExportVersion(), "V1");
}

// All three conditions must hold: an empty mode is dropped even with 640 by 480, and a width of 0
// or a height of -1 is dropped even with the mode "Fixed".
TEST_F(Exporter, KeepsARenderResolutionOnlyWithAModeAndPositiveSizes)
{
    struct Case {
        const char* mode;
        double width;
        double height;
        bool kept;
    };
    const Case cases[] = {{"", 640, 480, false}, {"Fixed", 0, 480, false}, {"Fixed", 640, -1, false},
                          {"Fixed", 640, 480, true}};
    for (const Case& c : cases) {
        mExporter->Initialize(Path("a.tst").c_str());
        mExporter->SetDefaultRenderResolution("Camera", c.mode, c.width, c.height);
        EXPECT_EQ(mExporter->GetHeaderInfo()->resolution.valid, c.kept) << c.mode << c.width << c.height;
    }
    // The last row left a valid resolution behind, so this shows that Initialize clears it.
    mExporter->Initialize(Path("a.tst").c_str());
    EXPECT_FALSE(mExporter->GetHeaderInfo()->resolution.valid);
}

// A cancel that the writer misses still fails the export: its files are
// dropped, so success would name a file that was never written. A callback
// that throws cancels as well, on the caller's thread and on a worker.
TEST_F(Exporter, ACancelledExportFailsEvenWhenTheWriterFinishes)
{
    const VykProgressCallback cancels[] = {
        [](void*, float, const char*) { return false; },
        [](void*, float, const char*) -> bool { throw std::runtime_error("the caller's"); },
    };
    for (const VykProgressCallback cancel : cancels) {
        for (const bool nonBlocking : {false, true}) {
            // Set once before Initialize and still in force during the export: unlike the embedded
            // file callback, the progress callback survives Initialize.
            mExporter->SetProgressCallback(cancel, nullptr);
            ASSERT_TRUE(mExporter->Initialize(Path("a.tst").c_str()));
            // Starts as true so that the check for false cannot pass on an untouched value. In the
            // non-blocking run Export only says whether the worker started, and the polling loop
            // then replaces the value with the outcome.
            bool result = true;
            EXPECT_NO_THROW(result = mExporter->Export(mScene, nonBlocking)) << nonBlocking;
            while (nonBlocking && mExporter->IsExporting(result)) {
            }
            EXPECT_FALSE(result) << nonBlocking;
            EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), kVykExportCancelledText) << nonBlocking;
        }
    }
}

// Each run reports its own outcome: an export that succeeds after a failed
// one, without a new Initialize, shows no error of the earlier one.
TEST_F(Exporter, ASuccessAfterAFailureShowsNoEarlierError)
{
    enum class Run { Blocking, NonBlocking, CreateOutput };
    struct Case {
        const char* what;
        bool createFails;  // else the write fails
        Run run;
    };
    const Case cases[] = {
        {"an export after a failed write", false, Run::Blocking},
        {"an export after a failed creation", true, Run::Blocking},
        {"a non-blocking export after a failed write", false, Run::NonBlocking},
        {"an output creation after a failed one", true, Run::CreateOutput},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mExporter->Initialize(Path("a.tst").c_str()));
        // Exactly one step fails in each row: with createFails the creation fails and the write
        // would succeed, otherwise the reverse.
        mScript.createOk = !c.createFails;
        mScript.writeOk = c.createFails;
        EXPECT_FALSE(c.run == Run::CreateOutput ? mExporter->CreateOutput() : mExporter->Export(mScene)) << c.what;
        ASSERT_NE(mExporter->GetStatus().GetCode(), 0) << c.what;

        mScript.createOk = true;
        mScript.writeOk = true;
        // The second run follows without another Initialize, so a cleared status can only come
        // from the run itself.
        bool result = false;
        if (c.run == Run::NonBlocking) {
            ASSERT_TRUE(mExporter->Export(mScene, true)) << c.what;
            while (mExporter->IsExporting(result)) {
            }
        } else {
            result = c.run == Run::CreateOutput ? mExporter->CreateOutput() : mExporter->Export(mScene);
        }
        EXPECT_TRUE(result) << c.what;
        EXPECT_EQ(mExporter->GetStatus().GetCode(), 0) << c.what;
        EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "") << c.what;
        // The CreateOutput row ends with an output that was never exported, so the writer is
        // dropped before the next row begins.
        mExporter->Reset();
    }
}

// The index 999 is stored without complaint, and the lack of a writer shows only when the options
// are asked for. With a real writer the sole recorded call is "write options": asking for options
// creates no output.
TEST_F(Exporter, GetExportOptionsNeedsAWriter)
{
    mExporter->Initialize(Path("a.tst").c_str(), 999);
    EXPECT_FALSE(mExporter->GetExportOptions());
    EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "File not created");
    mExporter->Initialize(Path("a.tst").c_str());
    EXPECT_TRUE(mExporter->GetExportOptions());
    EXPECT_EQ(mScript.calls, std::vector<std::string>{"write options"});
}

// Neither call follows an Initialize. Both fail with a status instead of reaching a writer, and
// code 1 is the one that goes with "File not created".
TEST_F(Exporter, TheOpenFileFormsNeedAFieldIO)
{
    EXPECT_FALSE(mExporter->ExportToOpenFile(mScene, nullptr));
    EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "File not created");
    EXPECT_FALSE(mExporter->ExportToOpenFile(nullptr));
    EXPECT_EQ(mExporter->GetStatus().GetCode(), 1);
}

// The definition is set through a static call, so it is shared and not held by one exporter. A
// value of 5 is not kept and reads back as 127, which is also what destruction restores.
TEST_F(Exporter, DestroyingAnExporterResetsTheTimeCodeDefinition)
{
    VykExporter::SetTimeCodeDefinition(0);
    EXPECT_EQ(VykGetTimeCodeDefinition(), 0);
    VykExporter::SetTimeCodeDefinition(5);
    EXPECT_EQ(VykGetTimeCodeDefinition(), 127);
    // Moves the definition away from 127 again; without this the check after Destroy would hold
    // even if destruction changed nothing.
    VykExporter::SetTimeCodeDefinition(0);
    mExporter->Destroy();
    mExporter = nullptr;
    EXPECT_EQ(VykGetTimeCodeDefinition(), 127);
}

// The savable flag has to be off on a freshly created exporter, before any Initialize or Export.
TEST_F(Exporter, IsNeverSavedIntoFiles)
{
    EXPECT_FALSE(mExporter->GetObjectFlags(eVykObjectSavable));
}

// Counts live settings objects to tell a destroyed tree from one merely forgotten. The caller's
// object is subtracted, so ownCount() - afterCaller is the number of trees the exporter made
// itself.
TEST_F(Exporter, SettingsFollowTheOwnershipRules)
{
    const int before = VykIOSettings::ClassId.GetInstanceCount();
    auto ownCount = [&] { return VykIOSettings::ClassId.GetInstanceCount() - before; };
    VykIOSettings* caller = VykIOSettings::Create(mManager, "caller");
    const int afterCaller = ownCount();

    struct Step {
        const char* what;
        VykIOSettings* settings;
        bool release;
        int own;         // own trees alive afterwards
        bool isCaller;   // the current settings are the caller's
        bool none;       // no current settings
    };
    // The rows form a chain, each starting from the state the last one left, so they can't be
    // reordered. The exporter's own trees go 1, 1, 0, 0, 1, 0, 0. In the sixth row the release
    // flag is false and the own tree is still destroyed, because the caller's settings take its
    // place.
    const Step steps[] = {
        {"null, keep on nothing: own tree", nullptr, false, 1, false, false},
        {"null, keep on own: own survives", nullptr, false, 1, false, false},
        {"null, release on own: destroyed", nullptr, true, 0, false, true},
        {"caller's", caller, true, 0, true, false},
        {"null, keep on caller's: forgotten, own made", nullptr, false, 1, false, false},
        {"caller's over own: own destroyed", caller, false, 0, true, false},
        {"null, release on caller's: forgotten", nullptr, true, 0, false, true},
    };
    // Puts the exporter in the state the first row expects, with no current settings.
    mExporter->SetSettings(nullptr, true);
    for (const Step& s : steps) {
        mExporter->SetSettings(s.settings, s.release);
        EXPECT_EQ(ownCount() - afterCaller, s.own) << s.what;
        EXPECT_EQ(mExporter->GetSettings() == caller, s.isCaller) << s.what;
        EXPECT_EQ(mExporter->GetSettings() == nullptr, s.none) << s.what;
        // A tree the exporter made is recognised by its name, which also proves that it is not the
        // caller's.
        if (mExporter->GetSettings() && !s.isCaller) {
            EXPECT_STREQ(mExporter->GetSettings()->GetName(), "IOSRoot") << s.what;
        }
    }
    EXPECT_STREQ(caller->GetName(), "caller");  // never destroyed by the exporter
}

// An exporter and an importer holding their own settings are left for the
// manager to destroy, in either order of creation.
TEST_F(Exporter, OwnSettingsLeftAliveGoWithTheManager)
{
    // Order 0 creates a settings object before the exporter and the importer, and order 1 creates
    // none. In order 0 the importer also swaps its own tree for the early one, while the exporter
    // keeps its own.
    for (int order = 0; order < 2; ++order) {
        VykManager* manager = VykManager::Create();
        VykIOSettings* early = order == 0 ? VykIOSettings::Create(manager, "early") : nullptr;
        VykExporter* exporter = VykExporter::Create(manager, "exporter");
        VykImporter* importer = VykImporter::Create(manager, "importer");
        exporter->SetSettings(nullptr, false);
        importer->SetSettings(nullptr, false);
        ASSERT_NE(exporter->GetSettings(), nullptr);
        ASSERT_NE(importer->GetSettings(), nullptr);
        if (early)
            importer->SetSettings(early);
        // Nothing is checked afterwards: the test is that the manager can destroy all of these
        // objects, with the settings still attached, without a crash.
        manager->Destroy();
    }
}

// Non-blocking exports; run under ThreadSanitizer.
using ExporterThread = Exporter;

// The result starts as the opposite of the expected one, so any write to it shows. With writeOk
// true it starts false, stays false while the gate holds the worker, and turns true on the poll
// that returns false. It is then set back to false, and one more poll leaves it alone, since the
// outcome is handed out once.
TEST_F(ExporterThread, PollingGivesTrueThenTheResultOnceThenNothing)
{
    for (const bool writeOk : {true, false}) {
        mScript.writeOk = writeOk;
        mScript.gateOpen = false;
        ASSERT_TRUE(mExporter->Initialize(Path("a.tst").c_str()));
        ASSERT_TRUE(mExporter->Export(mScene, true));
        bool result = !writeOk;
        EXPECT_TRUE(mExporter->IsExporting(result));
        EXPECT_EQ(result, !writeOk);  // unchanged while busy
        // The value is ignored; the call is here so that a progress read overlaps the worker's
        // run.
        mExporter->GetProgress();
        // The gate has to open before the loop below, which would otherwise poll for ever.
        mScript.gateOpen = true;
        while (mExporter->IsExporting(result)) {
        }
        EXPECT_EQ(result, writeOk);
        result = !writeOk;
        EXPECT_FALSE(mExporter->IsExporting(result));
        EXPECT_EQ(result, !writeOk);  // collected already
        EXPECT_EQ(mScript.calls.back(), "write");
        EXPECT_EQ(mExporter->GetStatus().GetCode(), writeOk ? 0 : 8);
    }
}

// A second export while the worker writes would share its writer: it is
// refused at once, and the worker's run ends as it would alone.
TEST_F(ExporterThread, AnExportWhileTheWorkerRunsIsRefused)
{
    mScript.gateOpen = false;
    ASSERT_TRUE(mExporter->Initialize(Path("a.tst").c_str()));
    ASSERT_TRUE(mExporter->Export(mScene, true));
    // Both forms are refused while the gate holds the worker, so the refusal cannot depend on how
    // the second export was asked for.
    for (const bool nonBlocking : {false, true})
        EXPECT_FALSE(mExporter->Export(mScene, nonBlocking)) << nonBlocking;
    mScript.gateOpen = true;
    bool result = false;
    while (mExporter->IsExporting(result)) {
    }
    EXPECT_TRUE(result);
    // The two refusals must leave no error in the status, which belongs to the worker's run.
    EXPECT_EQ(mExporter->GetStatus().GetCode(), 0);
    EXPECT_EQ(std::count(mScript.calls.begin(), mScript.calls.end(), "write"), 1);
}

// The writer is the worker's while it runs: option calls are refused and
// reach it only once the run has ended.
TEST_F(ExporterThread, WriterCallsWhileTheWorkerRunsAreRefused)
{
    mScript.gateOpen = false;
    ASSERT_TRUE(mExporter->Initialize(Path("a.tst").c_str()));
    ASSERT_TRUE(mExporter->Export(mScene, true));
    EXPECT_FALSE(mExporter->GetExportOptions());
    EXPECT_FALSE(mExporter->SetFileExportVersion(VykString("other")));
    EXPECT_FALSE(mExporter->CreateOutput());
    mScript.gateOpen = true;
    bool result = false;
    while (mExporter->IsExporting(result)) {
    }
    EXPECT_TRUE(result);
    // Still no options call after the run: a refused call is dropped, not saved up for later. The
    // same call made again below does reach the writer, once.
    EXPECT_EQ(std::count(mScript.calls.begin(), mScript.calls.end(), "write options"), 0);
    EXPECT_EQ(mExporter->GetStatus().GetCode(), 0);
    EXPECT_TRUE(mExporter->GetExportOptions());
    EXPECT_EQ(std::count(mScript.calls.begin(), mScript.calls.end(), "write options"), 1);
}

// The worker's writer reads the settings: while it runs they are neither
// destroyed nor replaced.
TEST_F(ExporterThread, SettingsStayWhileTheWorkerRuns)
{
    VykIOSettings* other = VykIOSettings::Create(mManager, "other");
    mScript.gateOpen = false;
    ASSERT_TRUE(mExporter->Initialize(Path("a.tst").c_str()));
    // No settings were given, so this is the tree the exporter holds by itself after Initialize.
    VykIOSettings* own = mExporter->GetSettings();
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(mExporter->Export(mScene, true));
    // Tries both ways of losing the current settings, by replacement and by release with null. The
    // check after the run shows that neither was merely put off, and the same replacement then
    // works once the worker is done.
    mExporter->SetSettings(other);
    mExporter->SetSettings(nullptr, true);
    EXPECT_EQ(mExporter->GetSettings(), own);
    mScript.gateOpen = true;
    bool result = false;
    while (mExporter->IsExporting(result)) {
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(mExporter->GetSettings(), own);
    mExporter->SetSettings(other);
    EXPECT_EQ(mExporter->GetSettings(), other);
}

// The gate is left alone here, since both Initialize and Destroy wait for the worker and a held
// one would block them. The first run's outcome is lost with its worker, so the poll returns false
// and leaves the result as it was.
TEST_F(ExporterThread, InitializeAndDestructionJoinAnUnpolledWorker)
{
    ASSERT_TRUE(mExporter->Initialize(Path("a.tst").c_str()));
    ASSERT_TRUE(mExporter->Export(mScene, true));
    ASSERT_TRUE(mExporter->Initialize(Path("b.tst").c_str()));
    bool result = false;
    EXPECT_FALSE(mExporter->IsExporting(result));  // the worker was joined and dropped
    EXPECT_FALSE(result);
    ASSERT_TRUE(mExporter->Export(mScene, true));
    mExporter->Destroy();
    mExporter = nullptr;
    // Readable after the exporter is gone because the script belongs to the fixture. Zero shows
    // that destruction waited for the run and dropped its writer.
    EXPECT_EQ(mScript.liveWriters.load(), 0);
}

// The callback returns true to let the export go on, as false would cancel it. The worker appends
// to the list without a lock, so the test reads it only after polling has ended. The whole list is
// compared, so a missing, extra or reordered report fails.
TEST_F(ExporterThread, TheProgressCallbackRunsOnTheWorker)
{
    struct Seen {
        std::vector<float> percents;
    } seen;
    mExporter->SetProgressCallback(
        [](void* userData, float percent, const char*) {
            static_cast<Seen*>(userData)->percents.push_back(percent);
            return true;
        },
        &seen);
    ASSERT_TRUE(mExporter->Initialize(Path("a.tst").c_str()));
    ASSERT_TRUE(mExporter->Export(mScene, true));
    bool result = false;
    while (mExporter->IsExporting(result)) {
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(seen.percents, (std::vector<float>{50.0f, 100.0f}));
}
