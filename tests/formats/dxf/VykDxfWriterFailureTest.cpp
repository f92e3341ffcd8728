// A DXF drawing the disk does not take whole fails: the export returns false,
// names the file and the cause in the status and once in the issue log, and
// the earlier file at the target keeps its bytes; driven directly, the writer
// reports the failed write or close the same way and replaces its target only
// at a close after a whole write. A drawing that cannot be opened for reading
// names the file and the cause too.
#include "tests/formats/dxf/VykDxfTestSupport.h"
#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "vyksdk/formats/dxf/VykDxfWriter.h"

#include <filesystem>
#include <set>
#include <string>

namespace vyk_dxf_test {
namespace {

constexpr const char* kEarlier = "the earlier drawing";

class VykDxfWriterFailureTest : public VykDxfTest
{
protected:
    // One mesh node whose drawing takes about 60 bytes per point.
    void AddPoints(int count)
    {
        VykNode* node = VykNode::Create(mScene, "Points");
        mScene->GetRootNode()->AddChild(node);
        VykMesh* mesh = VykMesh::Create(mScene, "");
        mesh->InitControlPoints(count);
        for (int i = 0; i < count; ++i)
            mesh->GetControlPoints()[i] = VykVector4(i * 0.125, i * 0.5, i * 0.25, 1.0);
        for (int i = 0; i + 2 < count; i += 3) {
            mesh->BeginPolygon();
            for (int corner : {i, i + 1, i + 2})
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        node->SetNodeAttribute(mesh);
    }

    // How many details of the file-not-written entry are text.
    int Postings(const std::string& text) const
    {
        const VykIssueEntry* entry = mManager->GetUserNotification()->GetEntry(VykIssueLog::eFileNotWritten);
        int count = 0;
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i)
            count += text == entry->GetDetail(i)->Buffer() ? 1 : 0;
        return count;
    }
};

TEST_F(VykDxfWriterFailureTest, AnExportPastTheSizeLimitFailsNamingTheFileOnceAndKeepsTheEarlierFile)
{
    struct Case
    {
        const char* what;
        int points;
    };
    // A small drawing fails when its last buffer reaches the disk; a large
    // one (several of the writer's flushes) while it is written.
    const Case cases[] = {{"a drawing that fails at the close", 200}, {"a drawing that fails while written", 60000}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        AddPoints(c.points);
        const std::string folder = "case" + std::to_string(n++);
        std::filesystem::create_directories(mFolder.PathOf(folder));
        const std::string target = mFolder.WriteFile(folder + "/scene.dxf", kEarlier);
        const std::set<std::string> listed = VykFolderNames(mFolder.PathOf(folder));
        bool written = true;
        {
            VykFileSizeLimit limit(1024);
            ASSERT_TRUE(limit.IsSet());
            written = Export(target);
        }
        const std::string message = "File not written: " + target + ": File too large";
        EXPECT_FALSE(written);
        EXPECT_EQ(mStatus.GetCode(), 1);
        EXPECT_EQ(std::string(mStatus.GetErrorString()), message);
        EXPECT_EQ(Postings(message), 1);
        EXPECT_EQ(VykTestTempFolder::ReadFile(target), kEarlier);
        EXPECT_EQ(VykFolderNames(mFolder.PathOf(folder)), listed);
    }
}

TEST_F(VykDxfWriterFailureTest, AnExportThatCannotCreateItsFileNamesTheFileAndTheCause)
{
    AddPoints(3);
    const std::string blocker = mFolder.WriteFile("blocker", "x");
    const std::string target = blocker + "/inside.dxf";
    EXPECT_FALSE(Export(target));
    const std::string message = "File not created: " + target + ": Not a directory";
    EXPECT_EQ(mStatus.GetCode(), 1);
    EXPECT_EQ(std::string(mStatus.GetErrorString()), message);
    EXPECT_EQ(Postings(message), 1);

    VykStatus status;
    VykDxfWriter writer(mManager, 6, &status);
    EXPECT_FALSE(writer.FileCreate(target.c_str()));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_EQ(std::string(status.GetErrorString()), message);
}

TEST_F(VykDxfWriterFailureTest, DrivenDirectlyAFullDeviceFailsTheWriteOrTheClose)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no full device";
    const std::string message = "File not written: /dev/full: No space left on device";
    struct Case
    {
        const char* what;
        int points;
        bool writeSucceeds; // the text fits the file's buffer until the close
    };
    const Case cases[] = {{"a small drawing", 3, true}, {"a large drawing", 60000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        AddPoints(c.points);
        VykStatus status;
        VykDxfWriter writer(mManager, 6, &status);
        ASSERT_TRUE(writer.FileCreate("/dev/full"));
        EXPECT_EQ(writer.Write(mScene), c.writeSucceeds);
        EXPECT_FALSE(writer.FileClose());
        EXPECT_EQ(status.GetCode(), 1);
        EXPECT_EQ(std::string(status.GetErrorString()), message);
        EXPECT_EQ(Postings(message), 1);
    }
}

TEST_F(VykDxfWriterFailureTest, DrivenDirectlyTheTargetIsReplacedOnlyAtACloseAfterAWholeWrite)
{
    AddPoints(3);
    struct Case
    {
        const char* what;
        bool write;
        bool close;
        bool replaced;
        const char* message;
    };
    const Case cases[] = {
        {"closed after a whole write", true, true, true, ""},
        {"destroyed before its close", true, false, false, ""},
        {"closed without a write", false, true, false, ": no document was written"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = mFolder.WriteFile("direct" + std::to_string(n++) + ".dxf", kEarlier);
        VykStatus status;
        bool closed = false;
        {
            VykDxfWriter writer(mManager, 6, &status);
            ASSERT_TRUE(writer.FileCreate(target.c_str()));
            if (c.write) {
                EXPECT_TRUE(writer.Write(mScene));
            }
            EXPECT_EQ(VykTestTempFolder::ReadFile(target), kEarlier);
            if (c.close)
                closed = writer.FileClose();
        }
        EXPECT_EQ(closed, c.replaced);
        const std::string text = VykTestTempFolder::ReadFile(target);
        if (c.replaced) {
            EXPECT_EQ(text.rfind("999\nVYK Draftix (*.DXF) exporter\n", 0), 0u);
            EXPECT_NE(text.find("  0\nEOF\n"), std::string::npos);
            EXPECT_EQ(status.GetCode(), 0);
        } else {
            EXPECT_EQ(text, kEarlier);
        }
        if (*c.message) {
            EXPECT_EQ(std::string(status.GetErrorString()), "File not written: " + target + c.message);
        }
    }
}

TEST_F(VykDxfWriterFailureTest, ADrawingThatCannotBeOpenedNamesTheFileAndTheCause)
{
    struct Case
    {
        const char* what;
        std::string path;
        const char* cause;
    };
    std::filesystem::create_directories(mFolder.PathOf("folder.dxf"));
    const Case cases[] = {
        {"a missing file", mFolder.PathOf("missing.dxf"), "No such file or directory"},
        {"a folder", mFolder.PathOf("folder.dxf"), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Import(c.path));
        EXPECT_EQ(mStatus.GetCode(), 1);
        EXPECT_EQ(std::string(mStatus.GetErrorString()), "File not opened: " + c.path + ": " + c.cause);
    }
}

} // namespace
} // namespace vyk_dxf_test
