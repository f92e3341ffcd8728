/*
 * Checks the processors that copy the files a document refers to into an output folder and rewrite
 * the references to match. ProcessCollection goes through the document's objects, resolves each
 * entry of a reference list, copies the file where needed and stores its path relative to the
 * output folder; ProcessObject does the same for one object. Results are read from the property
 * text, from the files under out and from the messages and missing URLs collected by two small
 * helpers. The user library variant adds ValidPropertyForXRefCopy, which decides by its settings
 * which references qualify.
 */
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/scene/materials/VykProcessorXRefCopy.h"
#include "vyksdk/scene/materials/VykProcessorXRefCopyUserLibrary.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"

#include "VykMaterialsTest.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vyk_processor_test {

// Keeps the formatted text of every message.
class TextSink : public VykLogSink
{
public:
    void Handle(VykMessage* message) override
    {
        char buffer[1024];
        // The cast holds only for VykLogMsg objects, so this sink belongs on the manager's log
        // sink list. A message that FormatText cannot render is left out of texts.
        if (static_cast<VykLogMsg*>(message)->FormatText(buffer, sizeof(buffer)))
            texts.emplace_back(buffer);
    }
    std::vector<std::string> texts;
};

// Collects the reported URLs in order and with repeats, so a test can check how often each was
// reported as well as which ones.
class Missing : public VykMissingUrlHandler
{
public:
    void HandleMissingUrl(const char* url, const VykProperty&) override { urls.emplace_back(url); }
    std::vector<std::string> urls;
};

// A document in src/ of a temporary folder holding a video whose "Path" is
// the reference list under test; copies go to out/.
class VykProcessorTest : public VykMaterialsTest
{
protected:
    void SetUp() override
    {
        VykMaterialsTest::SetUp();
        ASSERT_TRUE(mFolder.IsValid());
        std::filesystem::create_directories(mFolder.PathOf("src/tex"));
        mWood = mFolder.WriteFile("src/wood.png", "wood");
        mFolder.WriteFile("src/tex/stone.png", "stone");
        // This file stands above src, where a relative entry reaches it only by climbing with
        // "..".
        mFolder.WriteFile("x.png", "outside");
        mDocument = VykDocument::Create(mManager, "scene");
        // The URL only gives src as the base for relative references; scene.vyk itself is never
        // written.
        mDocument->GetDocumentInfo()->DocumentUrl.Set(mFolder.PathOf("src/scene.vyk").c_str());
        mVideo = VykVideo::Create(mManager, "clip");
        mDocument->GetRootProperty().ConnectSrcObject(mVideo);
        mCopy = VykProcessorXRefCopy::Create(mManager, "copy");
        // The folder is only named here and not created, so the processor has to make it before
        // the first copy.
        mCopy->OutputDirectory.Set(Out("").c_str());
    }

    std::string Out(const std::string& name) const { return mFolder.PathOf("out/" + name); }

    VykTestTempFolder mFolder{"vykproc"};
    std::string mWood;
    VykDocument* mDocument = nullptr;
    VykVideo* mVideo = nullptr;
    VykProcessorXRefCopy* mCopy = nullptr;
};

TEST_F(VykProcessorTest, CopiesEachEntryAndRewritesTheList)
{
    mVideo->Path.Set((mWood + "|tex/stone.png").c_str());
    Missing missing;
    mCopy->SetMissingUrlHandler(&missing);
    mVideo->RelPath.Set("gone.png");
    VykProperty text = VykProperty::CreateOnObject(mVideo, VykGetStandardDataType(VykStandardDataType::KString),
                                                   "Note", "");
    text.Set("tex/stone.png");
    // The run succeeds although gone.png does not exist: a missing file goes to the handler and is
    // no failure.
    ASSERT_TRUE(mCopy->ProcessCollection(mDocument));
    // Both entries end up relative to the output folder. The absolute path lies directly in the
    // document's folder and shrinks to "wood.png", while the other keeps its tex subfolder.
    EXPECT_STREQ(mVideo->Path.GetString().Buffer(), "wood.png|tex/stone.png");
    EXPECT_TRUE(std::filesystem::exists(Out("wood.png")));
    EXPECT_TRUE(std::filesystem::exists(Out("tex/stone.png")));
    // The copy carries the source's modification time and not the time at which it was made.
    EXPECT_EQ(VykFileUtils::GetModificationTime(Out("wood.png").c_str()),
              VykFileUtils::GetModificationTime(mWood.c_str()));
    // The unresolved entry stays as written and is reported once.
    EXPECT_STREQ(mVideo->RelPath.GetString().Buffer(), "gone.png");
    EXPECT_EQ(missing.urls, std::vector<std::string>{"gone.png"});
    EXPECT_STREQ(text.GetString().Buffer(), "tex/stone.png");
}

TEST_F(VykProcessorTest, AnEntryClimbingOutOfTheFolderIsCopiedInsideIt)
{
    mVideo->Path.Set("../x.png");
    ASSERT_TRUE(mCopy->ProcessCollection(mDocument));
    // The climb is dropped from the stored name, so the copy goes to out/x.png and not to
    // out/../x.png.
    EXPECT_STREQ(mVideo->Path.GetString().Buffer(), "x.png");
    EXPECT_TRUE(std::filesystem::exists(Out("x.png")));
    // Nothing was written beside out/.
    EXPECT_EQ(VykFileUtils::Size(mFolder.PathOf("x.png").c_str()), 7);
}

TEST_F(VykProcessorTest, RerunsCopyAgainOnlyWhenForced)
{
    mVideo->Path.Set(mWood.c_str());
    ASSERT_TRUE(mCopy->ProcessCollection(mDocument));
    ASSERT_TRUE(std::filesystem::exists(Out("wood.png")));
    // A marker in the copy shows whether a later run copies over it.
    struct Case {
        bool force;
        bool copied;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        // "mark" is as long as "wood", and the next line gives it the source's time, so by size
        // and time the copy looks current and only ForceCopy replaces it.
        mFolder.WriteFile("out/wood.png", "mark");
        VykFileUtils::SetFileTime(Out("wood.png").c_str(), VykFileUtils::GetModificationTime(mWood.c_str()));
        // The run before rewrote Path to the copy's relative name, so the absolute source is set
        // again for each case.
        mVideo->Path.Set(mWood.c_str());
        mCopy->ForceCopy.Set(c.force);
        ASSERT_TRUE(mCopy->ProcessCollection(mDocument));
        std::ifstream in(Out("wood.png"));
        std::string content;
        std::getline(in, content);
        EXPECT_EQ(content, c.copied ? "wood" : "mark") << c.force;
    }
    // Unforced, a destination of another size is copied.
    mFolder.WriteFile("out/wood.png", "other size");
    mCopy->ForceCopy.Set(false);
    mVideo->Path.Set(mWood.c_str());
    // The destination comes first and the source second; 10 bytes against 4 is enough to ask for a
    // copy.
    EXPECT_TRUE(mCopy->NeedsCopy(Out("wood.png").c_str(), mWood.c_str()));
}

TEST_F(VykProcessorTest, TrackedPropertiesRevertToTheirFirstValue)
{
    // Tracking has to be on before the first run, because the value recorded is the one the
    // property held before that run rewrote it.
    mCopy->TrackUpdatedProperties.Set(true);
    mVideo->Path.Set(mWood.c_str());
    mCopy->ProcessObject(mVideo);
    mVideo->Path.Set("tex/stone.png");
    mCopy->ProcessObject(mVideo);
    EXPECT_STREQ(mVideo->Path.GetString().Buffer(), "tex/stone.png");
    auto* record = mCopy->GetUpdatedProperties().Find(mVideo);
    ASSERT_NE(record, nullptr);
    // The second run finds the property already recorded and adds nothing. The single record still
    // holds the absolute path, so the revert goes back to that and not to "tex/stone.png".
    EXPECT_EQ(record->value.GetCount(), 1);
    mCopy->RevertUpdatedProperties();
    EXPECT_STREQ(mVideo->Path.GetString().Buffer(), mWood.c_str());

    // Without updates nothing is rewritten or recorded.
    VykProcessorXRefCopy* still = VykProcessorXRefCopy::Create(mManager, "still");
    still->OutputDirectory.Set(Out("").c_str());
    still->UpdateProperties.Set(false);
    still->TrackUpdatedProperties.Set(true);
    still->ProcessObject(mVideo);
    EXPECT_STREQ(mVideo->Path.GetString().Buffer(), mWood.c_str());
    EXPECT_EQ(still->GetUpdatedProperties().GetCount(), 0);
}

TEST_F(VykProcessorTest, AFailedCopyIsReportedAndTheNameStillRewritten)
{
    TextSink* sink = new TextSink;
    mManager->GetLogSinkList()->Add(sink);
    // A file stands where the copy's folder should be made.
    std::filesystem::create_directories(Out(""));
    mFolder.WriteFile("out/tex", "blocking file");
    mVideo->Path.Set("tex/stone.png");
    ASSERT_TRUE(mCopy->ProcessCollection(mDocument));
    EXPECT_STREQ(mVideo->Path.GetString().Buffer(), "tex/stone.png");
    // Exactly one message is expected, and the check is an ASSERT because texts[0] is read right
    // after it.
    ASSERT_EQ(sink->texts.size(), 1u);
    // The message names the property as object and property, "clip.Path", and then gives the full
    // source and destination paths.
    const std::string expected = "clip.Path: Unable to copy copy \"" + mFolder.PathOf("src/tex/stone.png") +
                                 "\" to \"" + Out("tex/stone.png") + "\".";
    EXPECT_EQ(sink->texts[0], expected);
    // The test deletes the sink itself, so it must come off the list first; otherwise the manager
    // would be left with a dangling pointer.
    mManager->GetLogSinkList()->Remove(sink);
    delete sink;
}

TEST_F(VykProcessorTest, BaseProcessorVisitsButProcessesNothing)
{
    VykProcessor* base = VykProcessor::Create(mManager, "base");
    EXPECT_FALSE(base->ProcessObject(mVideo));
    // The document contains mVideo, for which ProcessObject has just returned false, yet the
    // collection succeeds: an object left unprocessed does not fail the walk.
    EXPECT_TRUE(base->ProcessCollection(mDocument));
    // An output folder that cannot be made stops the collection.
    mFolder.WriteFile("blocked", "file");
    mCopy->OutputDirectory.Set(mFolder.PathOf("blocked/out").c_str());
    // A plain file named "blocked" keeps the folder from being made. Unlike a single failed copy,
    // which is only logged, this makes the whole run return false.
    EXPECT_FALSE(mCopy->ProcessCollection(mDocument));
}

TEST_F(VykProcessorTest, UserLibraryCopyNarrowsTheReferences)
{
    VykProcessorXRefCopyUserLibrary* copy = VykProcessorXRefCopyUserLibrary::Create(mManager, "user");
    mVideo->Path.Set(mWood.c_str());
    mVideo->RelPath.Set("tex/stone.png");
    struct Case {
        bool all, external, absolute;
        bool path, relPath;
    };
    // Path holds an absolute reference and RelPath a relative one. In these rows Path qualifies
    // through the first setting alone or through external and absolute together, while RelPath
    // qualifies in each row because its file exists beside the document.
    const Case cases[] = {
        {false, true, false, false, true},  // relative, not from a system library
        {false, true, true, true, true},
        {false, false, false, false, true}, // relative and resolving beside the document
        {true, false, false, true, true},
    };
    for (const Case& c : cases) {
        copy->CopyAllAssets.Set(c.all);
        copy->CopyExternalAssets.Set(c.external);
        copy->CopyAbsoluteUrlAssets.Set(c.absolute);
        EXPECT_EQ(copy->ValidPropertyForXRefCopy(mVideo, mVideo->Path), c.path);
        EXPECT_EQ(copy->ValidPropertyForXRefCopy(mVideo, mVideo->RelPath), c.relPath);
    }
    mVideo->RelPath.Set("nowhere.png");
    // With all the settings off, a reference qualifies only if it resolves beside the document,
    // and nowhere.png does not.
    copy->CopyAllAssets.Set(false);
    copy->CopyExternalAssets.Set(false);
    EXPECT_FALSE(copy->ValidPropertyForXRefCopy(mVideo, mVideo->RelPath));
}

} // namespace vyk_processor_test
