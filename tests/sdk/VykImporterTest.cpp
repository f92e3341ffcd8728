/*
 * Drives VykImporter against scripted fake formats and checks what it asks of a reader, what it
 * reports and what it leaves in the scene. The shared mScript works both ways: its fields decide
 * whether opening, options and reading succeed, and its call log shows the order in which the
 * reader was used. Most tests run Initialize, which picks and opens a reader, and then Import,
 * which reads into a scene. The thread tests hold the worker at a gate in the script, so that they
 * can query the importer while a run is surely unfinished.
 */
#include "vyksdk/io/VykImporter.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/iocore/base/VykEmbeddedFileCallback.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include "tests/support/VykFakeFormats.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace vyk_importer_test {

using vyk_fake_formats::FakeFormatTest;

// Gives a test an importer, an empty scene and a temp folder on top of the manager, script and
// test reader of the base fixture.
class Importer : public FakeFormatTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the two Create calls below need the manager that the base sets up.
        FakeFormatTest::SetUp();
        mImporter = VykImporter::Create(mManager, "importer");
        mScene = VykScene::Create(mManager, "scene");
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // in a folder that was not made.
        ASSERT_TRUE(mTemp.IsValid());
    }

    std::string Path(const char* name) const { return mTemp.PathOf(name); }

    VykTestTempFolder mTemp;
    VykImporter* mImporter = nullptr;
    VykScene* mScene = nullptr;
};

} // namespace vyk_importer_test

using vyk_importer_test::Importer;

TEST_F(Importer, OpensAtInitializeAndReadsWithTheSameReader)
{
    const std::string path = Path("scene.tst");
    ASSERT_TRUE(mImporter->Initialize(path.c_str()));
    EXPECT_EQ(mImporter->GetFileFormat(), mTestReader);
    // Neither parse setting was touched, and 2 is the value for statistics without global
    // settings, so this also pins the defaults.
    EXPECT_EQ(mScript.calls, std::vector<std::string>{"open " + path + " flags 2"});
    // Starts at a value other than the expected 6, so a call that returned true without writing
    // the mode would show.
    VykTimeMode mode = static_cast<VykTimeMode>(0);
    EXPECT_TRUE(mImporter->GetFrameRate(mode));
    EXPECT_EQ(static_cast<int>(mode), 6);
    VykCollectingStatistics statistics;
    ASSERT_TRUE(mImporter->GetStatistics(&statistics));
    EXPECT_EQ(statistics.GetNbItems(), 2);
    EXPECT_FALSE(mImporter->GetStatistics(nullptr));
    VykAxisSystem axis;
    VykSystemUnit unit;
    EXPECT_TRUE(mImporter->GetAxisInfo(&axis, &unit));
    // Both outputs are required: with the unit missing the call fails, even though the axis could
    // be filled.
    EXPECT_FALSE(mImporter->GetAxisInfo(&axis, nullptr));
    // A foreign format keeps no render resolution.
    VykString camera;
    VykString resolution;
    double width = 0;
    double height = 0;
    EXPECT_FALSE(mImporter->GetDefaultRenderResolution(camera, resolution, width, height));

    mImporter->SetEmbeddingExtractionFolder(Path("media").c_str());
    ASSERT_TRUE(mImporter->Import(mScene));
    // The second import adds "progress", "folder" and "read" to the log but no second "open": the
    // reader opened by Initialize serves both runs, and the extraction folder is handed over again
    // for each.
    ASSERT_TRUE(mImporter->Import(mScene));
    const std::vector<std::string> expected = {"open " + path + " flags 2", "progress", "folder " + Path("media"),
                                               "read", "progress", "folder " + Path("media"), "read"};
    EXPECT_EQ(mScript.calls, expected);
    EXPECT_EQ(mScript.liveReaders.load(), 1);  // open until the next Initialize
    // The statistics' sum (3 + 2) is the progress total: the reader's 2 steps were 40 percent.
    mImporter->GetProgressTracker().Start();
    mImporter->GetProgressTracker().Advance(2.0f, "");
    EXPECT_FLOAT_EQ(mImporter->GetProgress(), 40.0f);
    ASSERT_NE(mScene->GetDocumentInfo(), nullptr);
    EXPECT_STREQ(mScene->GetDocumentInfo()->SrcDocumentUrl.GetString(), path.c_str());
    mImporter->SetEmbeddingExtractionFolder(nullptr);
    // A null folder is stored as an empty string, so the getter still returns a string that can be
    // compared.
    EXPECT_STREQ(mImporter->GetEmbeddingExtractionFolder(), "");
}

TEST_F(Importer, TheOpenFlagsComeFromTheTwoParseSettings)
{
    struct Case {
        bool globalSettings;
        bool statistics;
        int flags;
    };
    // The flags are two bits, global settings 1 and statistics 2, so both together give 3.
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const Case& c : cases) {
        // The log grows over the passes, and the comparison below is with the whole log.
        mScript.calls.clear();
        // Both settings go in before Initialize, since that is where the reader is opened with the
        // flags.
        mImporter->SetParseForGlobalSettings(c.globalSettings);
        mImporter->SetParseForStatistics(c.statistics);
        ASSERT_TRUE(mImporter->Initialize("a.tst"));
        EXPECT_EQ(mScript.calls, std::vector<std::string>{"open a.tst flags " + std::to_string(c.flags)});
    }
}

TEST_F(Importer, ReportsEachFailureWithItsText)
{
    vyk_fake_formats::IdStream stream;
    struct Case {
        const char* what;
        const char* name;  // null: initialise on the stream
        int format;        // -2: the test reader
        int version;
        bool openOk;
        bool readerStreams;
        int code;
        const char* message;
    };
    // The major version is the thousands of the number: 8000 gives 8 and 12345 gives 12, and both
    // are refused with code 6. One of these rows finds the native reader by the file name, the
    // other asks for it by index 0.
    const Case cases[] = {
        {"no file name", "", -1, 7700, true, true, 1, "Uninitialized filename"},
        {"no stream", nullptr, -2, 7700, true, true, 1, "Uninitialized filename"},
        {"no reader at the index", "a.tst", 999, 7700, true, true, 1, "File not opened: a.tst: No such file or directory"},
        {"a reader that refuses streams", nullptr, -2, 7700, true, false, 1, "Reader doesn't support streams"},
        {"the input cannot be opened", "a.tst", -1, 7700, false, true, 7, "Cannot open: a.tst"},
        {"a native file of major version 8", "a.vyk", -1, 8000, true, true, 6,
         "VYK File version 8 is not supported in this product: a.vyk"},
        {"a native file of major version 12", "a.vyk", 0, 12345, true, true, 6,
         "VYK File version 12 is not supported in this product: a.vyk"},
    };
    for (const Case& c : cases) {
        // All three switches are set anew for each row, so a row does not depend on what the one
        // before it left behind.
        mScript.version = c.version;
        mScript.openOk = c.openOk;
        mScript.readerStreams = c.readerStreams;
        const int format = c.format == -2 ? mTestReader : c.format;
        // Two rows have a null name, and the one that passes a null stream is told apart by its
        // text "no stream" alone. Rewording that text would make it pass the real stream instead.
        const bool opened = c.name ? mImporter->Initialize(c.name, format)
                                   : mImporter->Initialize(c.format == -2 && std::string(c.what) == "no stream"
                                                               ? nullptr
                                                               : &stream,
                                                           nullptr, format);
        EXPECT_FALSE(opened) << c.what;
        EXPECT_EQ(mImporter->GetStatus().GetCode(), c.code) << c.what;
        EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), c.message) << c.what;
        // A refused Initialize must not keep a reader alive, which includes the rows where the
        // file's version is the reason.
        EXPECT_EQ(mScript.liveReaders.load(), 0) << c.what;
    }
    // A failed Initialize leaves the importer usable.
    mScript.version = 7700;
    mScript.openOk = true;
    EXPECT_TRUE(mImporter->Initialize("a.vyk"));
    EXPECT_TRUE(mImporter->IsNativeFormat());
}

TEST_F(Importer, AFailedReadKeepsTheReadersStatusAndFailedOptionsGoOn)
{
    mScript.readOk = false;
    ASSERT_TRUE(mImporter->Initialize("a.tst"));
    EXPECT_FALSE(mImporter->Import(mScene));
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 8);
    // The text is expected as the reader worded it, with the file name, and not replaced by a
    // general message of the importer.
    EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Read failed: a.tst");

    // Native format: failing read options set code 1 but the read still runs.
    mScript.readOk = true;
    mScript.readOptionsOk = false;
    ASSERT_TRUE(mImporter->Initialize("a.vyk"));
    // Drops what Initialize logged, so the comparison below starts with the first call made by
    // Import.
    mScript.calls.clear();
    EXPECT_TRUE(mImporter->Import(mScene));
    EXPECT_EQ(mScript.calls, (std::vector<std::string>{"progress", "options parse", "read"}));
    // A true result from Import does not imply code 0: the failure of the options stays in the
    // status after a read that worked.
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 1);
}

TEST_F(Importer, ReadsTakesSceneInfoAndHeaderOfTheNativeFormat)
{
    for (const char* name : {"Take 001", "Take 002"}) {
        auto* take = new VykTakeInfo();
        take->name = name;
        mScript.takes.Add(take);
    }
    VykDocumentInfo* fileInfo = VykDocumentInfo::Create(mManager, "file info");
    fileInfo->mTitle = "From the file";
    mScript.sceneInfo = fileInfo;

    ASSERT_TRUE(mImporter->Initialize("scene.vyk"));
    ASSERT_NE(mImporter->GetSettings(), nullptr);
    // Initialize got no settings, yet the importer has some by now. The take name is set in those,
    // before the first take query.
    mImporter->GetSettings()->SetString("Import|AdvOptGrp|FileFormat|Vyk|Current_Take_Name", "Take 002");
    VykString camera;
    VykString resolution;
    double width = 0;
    double height = 0;
    // The same query returns false for the foreign test format; here the native reader's header
    // supplies the values.
    ASSERT_TRUE(mImporter->GetDefaultRenderResolution(camera, resolution, width, height));
    EXPECT_STREQ(camera, "Producer Perspective");
    EXPECT_EQ(width, 640.0);
    EXPECT_TRUE(mImporter->GetHeaderInfo()->resolution.valid);

    ASSERT_EQ(mImporter->GetTakeCount(), 2);
    EXPECT_STREQ(mImporter->GetTakeInfo(1)->name, "Take 002");
    EXPECT_NE(mImporter->GetTakeInfo(1), mScript.takes[1]);  // a copy
    // Valid indexes run from 0 to the count less one. With two takes, 2 is just past the end and
    // gives null, as -1 does.
    EXPECT_EQ(mImporter->GetTakeInfo(2), nullptr);
    EXPECT_EQ(mImporter->GetTakeInfo(-1), nullptr);
    // The name comes from the option set above, not from the order of the takes: the first one in
    // the list is "Take 001".
    EXPECT_STREQ(mImporter->GetActiveAnimStackName(), "Take 002");
    ASSERT_NE(mImporter->GetSceneInfo(), nullptr);
    EXPECT_STREQ(mImporter->GetSceneInfo()->mTitle, "From the file");
    // Built once per open.
    EXPECT_EQ(std::count(mScript.calls.begin(), mScript.calls.end(), "options parse"), 1);

    // The import copies the scene info and keeps the document's embedded-media folder.
    VykDocumentInfo* own = VykDocumentInfo::Create(mManager, "own");
    // Gives the document's own info a value that differs from the file's, so that overwriting it
    // would show after the import.
    own->EmbeddedUrl.Set("media.vym");
    mScene->SetDocumentInfo(own);
    ASSERT_TRUE(mImporter->Import(mScene));
    // Checked through own, the object given to the scene before the import: the values were copied
    // into it, so a caller's pointer to it still shows the result.
    EXPECT_STREQ(own->mTitle, "From the file");
    EXPECT_STREQ(own->EmbeddedUrl.GetString(), "media.vym");
    EXPECT_STREQ(own->SrcDocumentUrl.GetString(), "scene.vyk");
}

TEST_F(Importer, TakeQueriesAnswerEmptyWhenTheOptionsFail)
{
    mScript.readOptionsOk = false;
    ASSERT_TRUE(mImporter->Initialize("scene.vyk"));
    // The failure reaches the caller as an empty answer, so only the status tells a file without
    // takes from options that could not be read.
    EXPECT_EQ(mImporter->GetTakeCount(), 0);
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 1);
    EXPECT_EQ(mImporter->GetSceneInfo(), nullptr);
    // The flag asks the reader not to parse the file as needed.
    mImporter->GetStatus().Clear();
    // With the flag set a failure returns false but leaves the status at 0, cleared just above.
    // Without it, as in the next call, the same failure sets code 1.
    EXPECT_FALSE(mImporter->GetImportOptions(true));
    EXPECT_EQ(mScript.calls.back(), "options no-parse");
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 0);
    EXPECT_FALSE(mImporter->GetImportOptions(false));
    EXPECT_EQ(mScript.calls.back(), "options parse");
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 1);
    mScript.readOptionsOk = true;
    // The earlier failures are not remembered: the reader is asked again and can succeed without
    // another Initialize.
    EXPECT_TRUE(mImporter->GetImportOptions(false));
}

TEST_F(Importer, ReportsOldVersionsAsFive)
{
    struct Case {
        int version;
        int major, minor, revision;
    };
    // A number below 5000 is reported as 5.0.0 with its own digits dropped, so 4512 does not
    // become 5.5.12. From 5000 on the digits count: 5800 gives 5.8.0 and 7503 gives 7.5.3.
    const Case cases[] = {{3000, 5, 0, 0}, {4512, 5, 0, 0}, {5800, 5, 8, 0}, {7503, 7, 5, 3}};
    for (const Case& c : cases) {
        mScript.version = c.version;
        ASSERT_TRUE(mImporter->Initialize("a.vyk"));
        // The outputs start at -1, which no row expects, so one that was left unwritten fails the
        // check.
        int major = -1;
        int minor = -1;
        int revision = -1;
        mImporter->GetFileVersion(major, minor, revision);
        EXPECT_EQ(major, c.major) << c.version;
        EXPECT_EQ(minor, c.minor) << c.version;
        EXPECT_EQ(revision, c.revision) << c.version;
    }
}

TEST_F(Importer, ChoosesTheReaderAndKnowsTheNativeExtension)
{
    struct Case {
        const char* name;
        int reader;  // -1: the test reader
        bool nativeExtension;
    };
    // A name with an unknown extension or none falls back to reader 0, but IsNativeExtension stays
    // false for it: it judges the name, not the chosen reader. Case is ignored, and the ".vyk" of
    // a folder does not count, as "dir.vyk/a" shows.
    const Case cases[] = {{"a.tst", -1, false}, {"a.vyk", 0, true}, {"dir.vyk/a.VYK", 0, true},
                          {"dir.vyk/a", 0, false}, {"a.xyz", 0, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(mImporter->Initialize(c.name));
        EXPECT_EQ(mImporter->GetFileFormat(), c.reader < 0 ? mTestReader : c.reader) << c.name;
        EXPECT_EQ(mImporter->IsNativeExtension(), c.nativeExtension) << c.name;
    }
}

TEST_F(Importer, HandsTheCallbackAndAStreamToTheReader)
{
    vyk_fake_formats::IdStream stream;
    // Initialize gets neither a format index nor a file name below, so this id is all that points
    // to the test reader.
    stream.id = mTestReader;
    VykEmbeddedFileCallback* callback = VykEmbeddedFileCallback::Create(mManager, "callback");
    mImporter->SetEmbeddedFileCallback(callback);
    ASSERT_TRUE(mImporter->Initialize(&stream, nullptr));
    EXPECT_EQ(mImporter->GetEmbeddedFileCallback(), nullptr);  // forgotten by Initialize
    EXPECT_EQ(mImporter->GetStream(), &stream);
    EXPECT_STREQ(mImporter->GetFileName(), "");
    // Has to be set again between Initialize, which dropped it, and Import, which passes it to the
    // reader just before the read.
    mImporter->SetEmbeddedFileCallback(callback);
    ASSERT_TRUE(mImporter->Import(mScene));
    EXPECT_EQ(mScript.calls, (std::vector<std::string>{"open stream", "progress", "callback", "read"}));
}

TEST_F(Importer, AFileObjectIsHandedToTheReaderOnce)
{
    const std::string path = mTemp.WriteFile("scene.vyk", "bytes");
    auto* file = new VykFile();
    ASSERT_TRUE(file->Open(path.c_str(), VykFile::kModeRead, true));
    // Ownership of the file object passes on here, so the test neither closes nor deletes it
    // afterwards.
    ASSERT_TRUE(mImporter->Initialize(file));
    EXPECT_EQ(mImporter->GetFileFormat(), 0);
    EXPECT_EQ(mImporter->GetFileObject(), nullptr);  // the reader took it over
    // The one entry in the log shows a single open with the path of the file object, and without
    // the flags that an open by name logs.
    EXPECT_EQ(mScript.calls, std::vector<std::string>{"open " + path});
}

TEST_F(Importer, TheOpenFileFormsNeedAFieldIO)
{
    EXPECT_FALSE(mImporter->ImportFromOpenFile(mScene, nullptr));
    EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "File not created");
    // The cast selects the overload for an open file rather than the one that takes the no-parse
    // flag.
    EXPECT_FALSE(mImporter->GetImportOptions(static_cast<VykFieldIO*>(nullptr)));
    EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "File not created");
    EXPECT_FALSE(mImporter->GetObjectFlags(eVykObjectSavable));
}

// What a read that empties the scene connects to a producer camera's node,
// at its root or on a property below it in either direction, reaches the
// importing scene's own producer node.
TEST_F(Importer, WhatTheReadConnectsToAProducerNodeReachesTheScenesOwn)
{
    // The names tell the part the producer's property plays, while the texts in the table tell
    // that of the other node. In kBelowAsDestination the other node's translation is the source.
    enum Link { kBelowAsDestination, kBelowAsSource, kRootOnly };
    const struct {
        const char* name;
        Link link;
    } cases[] = {
        {"a source of a property below the root", kBelowAsDestination},
        {"a destination of a property below the root", kBelowAsSource},
        {"a source of the root alone", kRootOnly},
    };
    const auto translation = [](VykNode* node) { return node->GetNodeProperties()[VykNodeProperty::LclTranslation]; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied so that the function stored in the script holds its own value and no reference to
        // the row.
        const Link link = c.link;
        mScript.onRead = [link, translation](VykDocument* document) {
            auto* scene = static_cast<VykScene*>(document);
            // Clearing comes first: the nodes connected below must be those the scene has after it
            // was emptied.
            scene->Clear();
            VykNode* producer = scene->GetGlobalCameraSettings().GetCameraProducerTop()->GetNode(0);
            VykNode* other = VykNode::Create(scene, "other");
            // In a.ConnectSrc(b) the value flows from b to a. The first branch thus feeds the
            // producer from the other node and the second does the reverse, while the third links
            // the node itself and touches no property below the root.
            if (link == kBelowAsDestination)
                translation(producer).ConnectSrc(translation(other));
            else if (link == kBelowAsSource)
                translation(other).ConnectSrc(translation(producer));
            else
                producer->GetRootProperty().ConnectSrcObject(other);
        };
        VykScene* scene = VykScene::Create(mManager, "importing");
        // A native read goes through a staging scene first.
        ASSERT_TRUE(mImporter->Initialize("scene.vyk"));
        ASSERT_TRUE(mImporter->Import(scene));

        // Both nodes are looked up again in the importing scene. Those used in onRead belonged to
        // the staging scene, so pointers to them would be of no use here.
        VykNode* producer = scene->GetGlobalCameraSettings().GetCameraProducerTop()->GetNode(0);
        VykNode* other = scene->FindNodeByName("other");
        ASSERT_NE(producer, nullptr);
        ASSERT_NE(other, nullptr);
        // Each of the three checks compares with the row's link, so a row also proves that the two
        // other connections are absent.
        EXPECT_EQ(translation(producer).IsConnectedSrc(translation(other)), link == kBelowAsDestination);
        EXPECT_EQ(translation(producer).IsConnectedDst(translation(other)), link == kBelowAsSource);
        EXPECT_EQ(producer->GetRootProperty().IsConnectedSrcObject(other), link == kRootOnly);
        // The other producer nodes gained nothing below their roots.
        const VykNode* front = scene->GetGlobalCameraSettings().GetCameraProducerFront()->GetNode(0);
        ASSERT_NE(front, nullptr);
        // Guards against a connection being carried over to the wrong camera: the read touched the
        // top camera's node alone.
        EXPECT_FALSE(front->GetRootProperty().GetHandle().GetPage()->HoldsConnectionsBelowRoot());
        scene->Destroy();
    }
}

// The importing scene's producer cameras show what the read left in them,
// or their set-up, whether or not either scene had made them: a read that
// never asks for them makes none, in the staging scene or the target.
TEST_F(Importer, TheImportingScenesProducerCamerasShowWhatTheReadLeft)
{
    const struct {
        const char* name;
        bool targetMade; // and its top camera changed before the import
        bool readSets;   // the read sets the top camera's field of view
        // What the top camera shows in the end. Where the target alone made the cameras it goes
        // from 90 to 40, because the read clears its scene and so leaves the set-up value, not the
        // caller's.
        double fieldOfView;
    } cases[] = {
        {"neither makes them", false, false, 40.0},
        {"the target made them", true, false, 40.0},
        {"the read makes them", false, true, 20.0},
        {"both make them", true, true, 20.0},
    };
    // Counts over the whole manager, which takes in cameras left by a staging scene. Asking a
    // scene for its camera instead would make the very object that is being counted.
    const auto producerTops = [this] {
        int count = 0;
        for (int i = 0; i < mManager->GetObjectCount(); ++i)
            count += std::string(mManager->GetObject(i)->GetName()) == "Producer Top" ? 1 : 0;
        return count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool readSets = c.readSets;
        mScript.onRead = [readSets](VykDocument* document) {
            auto* scene = static_cast<VykScene*>(document);
            scene->Clear();
            if (readSets)
                scene->GetGlobalCameraSettings().GetCameraProducerTop()->FieldOfView.Set(20.0);
        };
        VykScene* scene = VykScene::Create(mManager, "importing");
        if (c.targetMade)
            scene->GetGlobalCameraSettings().GetCameraProducerTop()->FieldOfView.Set(90.0);
        // Taken after the target's own cameras were made, so a rise can come only from the import.
        const int before = producerTops();
        ASSERT_TRUE(mImporter->Initialize("scene.vyk"));
        ASSERT_TRUE(mImporter->Import(scene));

        const VykGlobalCameraSettings& settings = scene->GetGlobalCameraSettings();
        // Must be asked before GetCameraProducerTop below, which makes the cameras when there are
        // none and would turn the answer to true.
        EXPECT_EQ(settings.ProducerCamerasMade(), c.targetMade || c.readSets);
        if (!c.targetMade && !c.readSets) {
            EXPECT_EQ(producerTops(), before);
        }
        VykCamera* top = settings.GetCameraProducerTop();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->FieldOfView.GetDouble(), c.fieldOfView);
        // Index 1 is the Y value. The set-up position has to hold in all four rows, also where the
        // read changed the field of view.
        EXPECT_EQ(top->GetNode(0)->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3()[1], 10000.0);
        scene->Destroy();
    }
}

// The read sees the values the importing scene's root node holds, and the
// root node keeps them, or takes what the read set, inherited where neither
// held one of its own.
TEST_F(Importer, TheRootNodesValuesReachTheReadAndComeBack)
{
    const struct {
        const char* name;
        bool held;    // the importing root node holds a translation of its own
        bool readSets; // the read sets the translation
        VykDouble3 seen;
        VykDouble3 after;
    } cases[] = {
        {"neither holds one", false, false, {0, 0, 0}, {0, 0, 0}},
        {"the importing node holds one", true, false, {1, 2, 3}, {1, 2, 3}},
        {"the read sets one", false, true, {0, 0, 0}, {4, 5, 6}},
        {"both", true, true, {1, 2, 3}, {4, 5, 6}},
    };
    const auto translation = [](VykNode* node) { return node->GetNodeProperties()[VykNodeProperty::LclTranslation]; };
    // An untouched root node supplies the inherit type to compare with, so the test does not have
    // to assume which one a new scene starts with.
    const VykNode* fresh = VykScene::Create(mManager, "fresh")->GetRootNode();
    const int inherited = fresh->GetNodeProperties()[VykNodeProperty::LclTranslation].GetValueInheritType();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VykDouble3 seen;
        const bool readSets = c.readSets;
        // Unlike the reads in the tests above, this one does not clear the scene, so the values
        // handed to it are still there. It holds seen by reference and may therefore run only
        // during its own pass; the next pass installs a new function before it imports.
        mScript.onRead = [&seen, readSets, translation](VykDocument* document) {
            VykNode* root = static_cast<VykScene*>(document)->GetRootNode();
            // Read before the value is set, or the row "both" would see 4, 5, 6 instead of the
            // importing node's 1, 2, 3.
            seen = translation(root).GetDouble3();
            if (readSets)
                translation(root).Set(VykDouble3(4, 5, 6));
        };
        VykScene* scene = VykScene::Create(mManager, "importing");
        if (c.held)
            translation(scene->GetRootNode()).Set(VykDouble3(1, 2, 3));
        ASSERT_TRUE(mImporter->Initialize("scene.vyk"));
        ASSERT_TRUE(mImporter->Import(scene));
        const VykProperty after = translation(scene->GetRootNode());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(seen[i], c.seen[i]);
            EXPECT_EQ(after.GetDouble3()[i], c.after[i]);
        }
        // The numbers cannot tell an inherited 0, 0, 0 from one that was set, so the inherit type
        // is compared too. It must match the untouched node in the first row and differ in the
        // other three.
        EXPECT_EQ(after.GetValueInheritType() == inherited, !c.held && !c.readSets);
        scene->Destroy();
    }
}

// A reader's own animation switch, given to its registry entry, leaves the
// read's animation out as the import's switch does; a native reader that
// took the VYK row's place keeps the VYK switch, and a switch reaches no
// other format.
TEST_F(Importer, AReadersOwnAnimationSwitchLeavesItsAnimationOut)
{
    constexpr const char* kTestAnimation = "Import|AdvOptGrp|FileFormat|Test|Animation";
    const struct {
        const char* name;
        const char* file;
        const char* off; // the switch turned off, or null
        bool kept;       // the read's animation stack
    } cases[] = {
        {"the format's own switch off", "a.tst", kTestAnimation, false},
        {"every switch on", "a.tst", nullptr, true},
        {"the VYK switch off, for another format", "a.tst", kVykImportVykAnimation, true},
        {"the VYK switch off, for the native reader", "a.vyk", kVykImportVykAnimation, false},
        {"the format's switch off, for the native reader", "a.vyk", kTestAnimation, true},
    };
    VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
    ASSERT_TRUE(registry->SetReaderAnimationOption(mTestReader, kTestAnimation));
    // An index equal to the count is one past the last reader and is refused.
    EXPECT_FALSE(registry->SetReaderAnimationOption(registry->GetReaderFormatCount(), kTestAnimation));
    // The fake read makes the stack whatever the switches say, so where it is missing afterwards
    // the importer has left it out.
    mScript.onRead = [](VykDocument* document) { VykAnimStack::Create(document, "Read take"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New settings for each row, so a switch turned off in one does not stay off in the next.
        VykIOSettings* settings = VykIOSettings::Create(mManager, "settings");
        // The Test group and its option are added under this node because their names must add up
        // to the path in kTestAnimation, which the registry entry refers to.
        const VykProperty fileFormats = settings->FindProperty("Import|AdvOptGrp|FileFormat");
        const VykProperty group =
            settings->AddGroup(fileFormats, "Test", VykGetStandardDataType(VykStandardDataType::KString), "Test");
        const bool on = true;
        settings->AddOption(group, "Animation", VykGetStandardDataType(VykStandardDataType::Bool), "Animation", &on);
        if (c.off) {
            // Asserted, because a row whose switch was never turned off would prove nothing.
            ASSERT_TRUE(settings->SetBool(c.off, false));
        }
        VykScene* scene = VykScene::Create(mManager, "importing");
        ASSERT_TRUE(mImporter->Initialize(c.file, -1, settings));
        ASSERT_TRUE(mImporter->Import(scene));
        EXPECT_EQ(scene->HasAnimStackNamed("Read take"), c.kept);
        scene->Destroy();
        // The importer lets go of the settings before they are destroyed, since it is used again
        // in the next pass.
        mImporter->SetSettings(nullptr);
        settings->Destroy();
    }
}

// The importer's current take name comes from the option that the registry
// entry of the reader in use names; a format without one, like a native
// reader that took the VYK row's place, reads the VYK option.
TEST_F(Importer, TheCurrentTakeComesFromTheOptionOfTheReaderInUse)
{
    constexpr const char* kTestTake = "Import|AdvOptGrp|FileFormat|Test|Current_Take_Name";
    const struct {
        const char* name;
        const char* file;
        bool ownOption; // the foreign reader's entry names kTestTake
        const char* expected;
    } cases[] = {
        {"a format without the option", "a.tst", false, "VYK take"},
        {"a format naming its own", "a.tst", true, "own take"},
        {"the native reader", "a.vyk", true, "VYK take"},
    };
    VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
    EXPECT_FALSE(registry->SetReaderCurrentTakeOption(registry->GetReaderFormatCount(), kTestTake));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry entry outlasts a pass, so each row sets it. Null takes the option away
        // again, and the rows do not depend on their order.
        ASSERT_TRUE(registry->SetReaderCurrentTakeOption(mTestReader, c.ownOption ? kTestTake : nullptr));
        VykIOSettings* settings = VykIOSettings::Create(mManager, "settings");
        const VykProperty fileFormats = settings->FindProperty("Import|AdvOptGrp|FileFormat");
        const VykProperty group =
            settings->AddGroup(fileFormats, "Test", VykGetStandardDataType(VykStandardDataType::KString), "Test");
        settings->AddOption(group, "Current_Take_Name", VykGetStandardDataType(VykStandardDataType::KString),
                            "Current Take Name");
        settings->SetString(kTestTake, "own take");
        // The two options hold different texts, so the name returned below tells which of them was
        // read.
        settings->SetString(kVykImportVykCurrentTakeName, "VYK take");
        // Makes sure that the added option really holds its value; otherwise a wrong name below
        // could come from the set-up.
        ASSERT_STREQ(settings->GetString(kTestTake, ""), "own take");
        ASSERT_TRUE(mImporter->Initialize(c.file, -1, settings));
        EXPECT_STREQ(mImporter->GetActiveAnimStackName(), c.expected);
        mImporter->SetSettings(nullptr);
        settings->Destroy();
    }
}

// Non-blocking imports; run under ThreadSanitizer.
using ImporterThread = Importer;

TEST_F(ImporterThread, PollingGivesTrueThenTheResultOnceThenNothing)
{
    for (const bool readOk : {true, false}) {
        mScript.readOk = readOk;
        // The gate is closed before the import starts, so the worker cannot finish before the
        // first poll below.
        mScript.gateOpen = false;
        ASSERT_TRUE(mImporter->Initialize("a.tst"));
        ASSERT_TRUE(mImporter->Import(mScene, true));
        // Starts as the opposite of the expected outcome. Polling a run in progress must leave it
        // alone, which the check after the poll confirms.
        bool result = !readOk;
        EXPECT_TRUE(mImporter->IsImporting(result));
        EXPECT_EQ(result, !readOk);
        // The value does not matter: the call is there to read the progress while the worker runs,
        // for ThreadSanitizer to watch.
        mImporter->GetProgress();
        mScript.gateOpen = true;
        // The call that returns false and ends the loop is the one that delivers the result, so a
        // caller has to keep the value from that call.
        while (mImporter->IsImporting(result)) {
        }
        EXPECT_EQ(result, readOk);
        // Set to the wrong value again: a further poll returns false and must not write, as the
        // result was already handed out.
        result = !readOk;
        EXPECT_FALSE(mImporter->IsImporting(result));
        EXPECT_EQ(result, !readOk);
        EXPECT_EQ(mImporter->GetStatus().GetCode(), readOk ? 0 : 8);
    }
}

// A second import while the worker reads would share its reader: it is
// refused at once, and the worker's run ends as it would alone.
TEST_F(ImporterThread, AnImportWhileTheWorkerRunsIsRefused)
{
    mScript.gateOpen = false;
    ASSERT_TRUE(mImporter->Initialize("a.tst"));
    ASSERT_TRUE(mImporter->Import(mScene, true));
    // Both forms have to return without waiting. The gate is still closed, so a call that waited
    // for the worker would hang the test here.
    for (const bool nonBlocking : {false, true})
        EXPECT_FALSE(mImporter->Import(mScene, nonBlocking)) << nonBlocking;
    mScript.gateOpen = true;
    bool result = false;
    while (mImporter->IsImporting(result)) {
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 0);
    // Counted after polling has ended, because the worker writes to the log while it runs. One
    // read shows that neither refused call got to the reader.
    EXPECT_EQ(std::count(mScript.calls.begin(), mScript.calls.end(), "read"), 1);
}

// The reader and its take list are the worker's while it runs: option and
// take queries are refused and reach the reader only once the run has ended.
TEST_F(ImporterThread, ReaderQueriesWhileTheWorkerRunsAreRefused)
{
    mScript.gateOpen = false;
    ASSERT_TRUE(mImporter->Initialize("a.tst"));
    // Read before the worker starts: it logs its calls as it runs.
    const size_t callsBefore = mScript.calls.size();
    ASSERT_TRUE(mImporter->Import(mScene, true));
    EXPECT_FALSE(mImporter->GetImportOptions());
    // While the worker runs, a count of 0 does not mean that the file has no takes; the answer is
    // the same as for a refused query.
    EXPECT_EQ(mImporter->GetTakeCount(), 0);
    EXPECT_EQ(mImporter->GetTakeInfo(0), nullptr);
    mScript.gateOpen = true;
    bool result = false;
    while (mImporter->IsImporting(result)) {
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 0);
    // The run itself asks the reader for no options, nor did the refused calls.
    for (size_t i = callsBefore; i < mScript.calls.size(); ++i)
        EXPECT_NE(mScript.calls[i].rfind("options", 0), 0u) << mScript.calls[i];
}

TEST_F(ImporterThread, AWorkerThatMustOpenTheReaderNeverWaitsForItself)
{
    mScript.openOk = false;
    // Leaves the importer with the file name but no open reader, so the import below has to do the
    // opening itself, on the worker's thread.
    EXPECT_FALSE(mImporter->Initialize("a.tst"));
    mScript.openOk = true;
    // No reader yet: the worker opens it, which closes first.
    ASSERT_TRUE(mImporter->Import(mScene, true));
    bool result = false;
    while (mImporter->IsImporting(result)) {
    }
    EXPECT_TRUE(result);
    ASSERT_TRUE(mImporter->Import(mScene, true));
    // Called without polling first, so the run may still be going on. The member is then set to
    // null so that it does not point to a destroyed importer.
    mImporter->Destroy();  // joins the running worker
    mImporter = nullptr;
}

// Each run reports its own outcome: a run that succeeds after a failed one
// shows no error of the earlier run.
TEST_F(Importer, ASuccessAfterAFailureShowsNoEarlierError)
{
    struct Case {
        const char* what;
        bool openFails;  // else the read fails
        bool initializeAgain;
        bool nonBlocking;
    };
    const Case cases[] = {
        {"Initialize after a failed Initialize", true, true, false},
        {"an Import that opens after a failed Initialize", true, false, false},
        {"an Import after a failed Import", false, false, false},
        {"a non-blocking Import after a failed Import", false, false, true},
    };
    for (const Case& c : cases) {
        mScript.openOk = !c.openFails;
        // Exactly one of the two steps fails in the first phase: with openFails true the open
        // fails and the read would work, and the other way round.
        mScript.readOk = c.openFails;
        const bool opened = mImporter->Initialize("a.tst");
        EXPECT_EQ(opened, !c.openFails) << c.what;
        if (opened) {
            EXPECT_FALSE(mImporter->Import(mScene)) << c.what;
        }
        // Without an error in the status at this point, the checks for code 0 at the end would
        // hold trivially.
        ASSERT_NE(mImporter->GetStatus().GetCode(), 0) << c.what;

        mScript.openOk = true;
        mScript.readOk = true;
        // Three ways to a successful run: opening again, a worker's import, or a blocking import.
        // In the second row the last of these must open the file itself, using the name kept from
        // the failed Initialize.
        if (c.initializeAgain) {
            EXPECT_TRUE(mImporter->Initialize("a.tst")) << c.what;
        } else if (c.nonBlocking) {
            ASSERT_TRUE(mImporter->Import(mScene, true)) << c.what;
            bool result = false;
            while (mImporter->IsImporting(result)) {
            }
            EXPECT_TRUE(result) << c.what;
        } else {
            EXPECT_TRUE(mImporter->Import(mScene)) << c.what;
        }
        EXPECT_EQ(mImporter->GetStatus().GetCode(), 0) << c.what;
        // The text is checked along with the code, since an old message left beside code 0 would
        // still mislead a caller who shows it.
        EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "") << c.what;
    }
}
