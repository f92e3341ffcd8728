// An OBJ file and its material file are one set: an export whose material
// file cannot be created (a folder in its place, a read-only file of another
// user) or written whole (a file-size limit) returns false, names the
// material file and the cause in the status and the issue log, and keeps
// both earlier files byte for byte, leaving no temporary file; driven
// directly, the writer replaces both files only at a close after a whole
// write.
#include "tests/formats/obj/VykObjTestSupport.h"
#include "tests/support/VykFileSizeLimit.h"
#include "tests/support/VykFolderListing.h"
#include "vyksdk/formats/obj/VykObjWriter.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace vyk_obj_test {
namespace {

constexpr const char* kEarlierObj = "the earlier OBJ file";
constexpr const char* kEarlierMtl = "the earlier material file";
// An account other than root that owns nothing here.
constexpr uid_t kOtherUser = 65534;

class VykObjWriterFileSetTest : public VykObjTest
{
protected:
    // One triangle per material: the material file is many times the size
    // of the OBJ file.
    void BuildManyMaterials(int count)
    {
        VykNode* node = VykNode::Create(mScene, "Many");
        mScene->GetRootNode()->AddChild(node);
        VykMesh* mesh = VykMesh::Create(mScene, "ManyMesh");
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(3);
        for (int i = 0; i < 3; ++i)
            mesh->SetControlPointAt(VykVector4(i & 1, i >> 1, 0.0, 1.0), i);
        mesh->InitMaterialIndices(eVykByPolygon);
        for (int m = 0; m < count; ++m) {
            node->AddMaterial(VykSurfacePhong::Create(mScene, ("m" + std::to_string(m)).c_str()));
            mesh->BeginPolygon(m);
            for (int corner : {0, 1, 2})
                mesh->AddPolygon(corner);
        }
    }

    // A folder holding an earlier OBJ file and, unless mtlFolder, an earlier
    // material file; a folder with one file in place of the latter otherwise.
    void PrepareFolder(const std::string& name, bool mtlFolder)
    {
        mDir = mFolder.PathOf(name);
        std::filesystem::create_directories(mDir);
        mObj = mFolder.WriteFile(name + "/scene.obj", kEarlierObj);
        mMtl = mDir + "/scene.mtl";
        if (mtlFolder) {
            std::filesystem::create_directory(mMtl);
            mFolder.WriteFile(name + "/scene.mtl/kept.dat", kEarlierMtl);
        } else {
            mFolder.WriteFile(name + "/scene.mtl", kEarlierMtl);
        }
        mListed = VykFolderNames(mDir);
    }

    // Both earlier files (or the folder in the material file's place) are
    // as they were and nothing was left beside them.
    void ExpectEarlierFilesKept(bool mtlFolder) const
    {
        EXPECT_EQ(VykTestTempFolder::ReadFile(mObj), kEarlierObj);
        if (mtlFolder)
            EXPECT_EQ(VykTestTempFolder::ReadFile(mMtl + "/kept.dat"), kEarlierMtl);
        else
            EXPECT_EQ(VykTestTempFolder::ReadFile(mMtl), kEarlierMtl);
        EXPECT_EQ(VykFolderNames(mDir), mListed);
    }

    std::string mDir;
    std::string mObj;
    std::string mMtl;
    std::set<std::string> mListed;
};

TEST_F(VykObjWriterFileSetTest, AMaterialFileThatCannotBeWrittenFailsTheExportAndKeepsBothFiles)
{
    BuildManyMaterials(300);
    ASSERT_TRUE(Export(mFolder.PathOf("reference.obj")));
    const auto objSize = std::filesystem::file_size(mFolder.PathOf("reference.obj"));
    const auto mtlSize = std::filesystem::file_size(mFolder.PathOf("reference.mtl"));
    ASSERT_LT(2 * objSize, mtlSize);

    struct Case
    {
        const char* what;
        bool mtlFolder;
        rlim_t sizeLimit; // 0: none
        const char* message; // after "<lead> <material file>"
        const char* lead;
    };
    const Case cases[] = {
        {"a folder in the material file's place", true, 0, ": Is a directory", "File not created: "},
        {"a size limit only the OBJ file passes", false, static_cast<rlim_t>((objSize + mtlSize) / 2),
         ": File too large", "File not written: "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrepareFolder("case" + std::to_string(n++), c.mtlFolder);
        bool written = true;
        {
            std::unique_ptr<VykFileSizeLimit> limit;
            if (c.sizeLimit != 0) {
                limit = std::make_unique<VykFileSizeLimit>(c.sizeLimit);
                ASSERT_TRUE(limit->IsSet());
            }
            written = Export(mObj);
        }
        const std::string message = c.lead + mMtl + c.message;
        EXPECT_FALSE(written);
        EXPECT_EQ(mStatus.GetCode(), 1);
        EXPECT_EQ(std::string(mStatus.GetErrorString()), message);
        const VykIssueEntry* notWritten = mManager->GetUserNotification()->GetEntry(VykIssueLog::eFileNotWritten);
        EXPECT_GE(notWritten->FindDetail(message.c_str()), 0) << message;
        ExpectEarlierFilesKept(c.mtlFolder);
    }
}

TEST_F(VykObjWriterFileSetTest, AReadOnlyMaterialFileOfAnotherUserFailsTheExportAndKeepsBothFiles)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    BuildManyMaterials(3);
    PrepareFolder("shared", false);
    // The other user may write the folder and the OBJ file, not the
    // material file, which stays root's and read-only to others.
    chmod(mFolder.Path().c_str(), 0755);
    chmod(mDir.c_str(), 0777);
    ASSERT_EQ(chown(mObj.c_str(), kOtherUser, kOtherUser), 0);
    chmod(mMtl.c_str(), 0644);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ends[0]);
        std::string report;
        if (setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 || setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
            report = "skip:the other user cannot be taken on";
        } else if (access(mDir.c_str(), W_OK | X_OK) != 0) {
            report = "skip:the other user cannot reach the temporary folder";
        } else {
            const bool written = Export(mObj);
            report = std::string(written ? "1" : "0") + std::to_string(mStatus.GetCode()) + ":" +
                     mStatus.GetErrorString();
        }
        const bool sent = write(ends[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(sent ? 0 : 1);
    }
    close(ends[1]);
    std::string report;
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(ends[0], buffer, sizeof(buffer))) > 0)
        report.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    int childStatus = 0;
    ASSERT_EQ(waitpid(child, &childStatus, 0), child);
    ASSERT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << report;
    if (report.rfind("skip:", 0) == 0)
        GTEST_SKIP() << report.substr(5);
    EXPECT_EQ(report, "01:File not created: " + mMtl + ": Permission denied");
    ExpectEarlierFilesKept(false);
}

TEST_F(VykObjWriterFileSetTest, DrivenDirectlyBothFilesAreReplacedOnlyAtACloseAfterAWholeWrite)
{
    BuildManyMaterials(3);
    struct Case
    {
        const char* what;
        bool mtlFolder;
        bool close;
        bool replaced;
    };
    const Case cases[] = {
        {"a folder in the material file's place", true, true, false},
        {"destroyed before its close", false, false, false},
        {"closed after a whole write", false, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrepareFolder("direct" + std::to_string(n++), c.mtlFolder);
        VykStatus status;
        bool result = false;
        {
            VykObjWriter writer(mManager, 0, &status);
            ASSERT_TRUE(writer.FileCreate(mObj.c_str()));
            const bool written = writer.Write(mScene);
            EXPECT_EQ(written, !c.mtlFolder);
            // Nothing is replaced before the close.
            EXPECT_EQ(VykTestTempFolder::ReadFile(mObj), kEarlierObj);
            if (c.close)
                result = writer.FileClose() && written;
        }
        EXPECT_EQ(result, c.replaced);
        if (c.mtlFolder) {
            EXPECT_EQ(std::string(status.GetErrorString()), "File not created: " + mMtl + ": Is a directory");
        }
        if (!c.replaced) {
            ExpectEarlierFilesKept(c.mtlFolder);
            continue;
        }
        EXPECT_EQ(VykTestTempFolder::ReadFile(mObj).rfind("# \n# Wavefront OBJ file\n", 0), 0u);
        EXPECT_NE(VykTestTempFolder::ReadFile(mObj).find("mtllib scene.mtl\n"), std::string::npos);
        EXPECT_NE(VykTestTempFolder::ReadFile(mMtl).find("newmtl m2\n"), std::string::npos);
        EXPECT_EQ(VykFolderNames(mDir), mListed);
    }
}

} // namespace
} // namespace vyk_obj_test
