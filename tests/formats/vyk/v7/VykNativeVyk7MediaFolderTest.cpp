// Where a VYK 7 import puts embedded media: the folder the import options
// ask for, the project folders of the manager's external-reference
// resolver, beside the document, else a private folder of the manager;
// media that cannot be placed in the media folder, and media refused for a
// link planted where they would go, are reported.
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/document/VykContainerTemplate.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vyk7_media_folder_test {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file below folder, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class NativeVyk7MediaFolder : public vyk7_test::NativeVyk7
{
protected:
    void SetUp() override
    {
        NativeVyk7::SetUp();
        mTemporary = PathOf("temporary");
        fs::create_directories(mTemporary);
        VykPathUtils::SetTempFolder((mTemporary + "/").c_str());
        // A document with one embedded video, written once for every test.
        WriteFile(PathOf("sources/tex.png"), "image bytes");
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykVideo::Create(scene, "video")->SetFileName(PathOf("sources/tex.png").c_str());
        fs::create_directories(PathOf("doc"));
        mDocument = PathOf("doc/scene.vyk");
        mSettings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", true);
        ASSERT_TRUE(Export(scene, mDocument, 0));
        mSettings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", false);
        scene->Destroy();
        fs::remove_all(PathOf("sources"));
    }
    void TearDown() override
    {
        VykPathUtils::SetTempFolder(nullptr);
        NativeVyk7::TearDown();
    }

    // Imports the document; the video's file name after it, the status in
    // code and message.
    std::string ImportVideo(int* code = nullptr, std::string* message = nullptr)
    {
        VykImporter* importer = VykImporter::Create(mManager, "");
        EXPECT_TRUE(importer->Initialize(mDocument.c_str(), -1, mSettings));
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_TRUE(importer->Import(read, false)) << importer->GetStatus().GetErrorString();
        if (code)
            *code = importer->GetStatus().GetCode();
        if (message)
            *message = importer->GetStatus().GetErrorString();
        importer->Destroy();
        std::string fileName;
        const VykProperty root = read->GetRootProperty();
        for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
            if (std::strcmp(root.GetSrcObject(i)->GetName(), "video") == 0)
                fileName = static_cast<VykVideo*>(root.GetSrcObject(i))->GetFileName().Buffer();
        }
        return fileName;
    }

    std::string mTemporary;
    std::string mDocument;
};

TEST_F(NativeVyk7MediaFolder, TheRequestedExtractFolderTakesTheMedia)
{
    const std::string chosen = PathOf("chosen");
    mSettings->SetString("Import|IncludeGrp|EmbedTexture|ExtractFolder", chosen.c_str());
    const std::string fileName = ImportVideo();
    EXPECT_EQ(fileName, chosen + "/scene.vym/tex.png");
    EXPECT_EQ(Bytes(chosen + "/scene.vym/tex.png"), "image bytes");
    EXPECT_EQ(FilesBelow(PathOf("doc")), (std::vector<std::string>{"scene.vyk"}));
}

TEST_F(NativeVyk7MediaFolder, TheResolversEmbeddedFileProjectTakesTheMedia)
{
    const std::string project = PathOf("project");
    ASSERT_TRUE(mManager->GetXRefManager()->AddProject("EmbeddedFileProject", project.c_str()));
    const std::string fileName = ImportVideo();
    // The project folder, a folder named after the document's path, its media folder.
    const std::vector<std::string> files = FilesBelow(project);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).filename(), "tex.png");
    EXPECT_EQ(fs::path(files[0]).parent_path().filename(), "scene.vym");
    EXPECT_EQ(fileName, project + "/" + files[0]);
    EXPECT_EQ(FilesBelow(PathOf("doc")), (std::vector<std::string>{"scene.vyk"}));
}

TEST_F(NativeVyk7MediaFolder, WithoutTheFolderBesideTheDocumentTheMediaGoToAPrivateFolderOfTheManager)
{
    // A file where the folder beside the document would go; another user has
    // made the folder that a shared temporary name would give, with a link in it.
    WriteFile(PathOf("doc/scene.vym"), "in the way");
    WriteFile(PathOf("victim/a.txt"), "victim bytes");
    fs::create_directories(mTemporary + "/scene.vym");
    fs::create_symlink(PathOf("victim/a.txt"), mTemporary + "/scene.vym/tex.png");
    int code = -1;
    const std::string fileName = ImportVideo(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Bytes(fileName), "image bytes");
    EXPECT_EQ(Bytes(PathOf("victim/a.txt")), "victim bytes");
    const fs::path media = fs::path(fileName).parent_path();
    EXPECT_EQ(media.filename(), "scene.vym");
    const fs::path folder = media.parent_path();
    EXPECT_EQ(folder.parent_path(), fs::path(mTemporary));
    EXPECT_EQ(folder.filename().string().rfind("vykmedia-", 0), 0u) << folder;
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // The media outlive the import and go with the manager.
    EXPECT_TRUE(fs::exists(fileName));
    mManager->Destroy();
    mManager = VykManager::Create(VykFormatsKernelRoles());
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(NativeVyk7MediaFolder, MediaThatCannotBePlacedInAMediaFolderAreReported)
{
    // Neither beside the document nor in the temporary folder can a media
    // folder be made: the media stay where the document names them, and the
    // import warns.
    WriteFile(PathOf("doc/scene.vym"), "in the way");
    WriteFile(PathOf("blocked"), "in the way too");
    VykPathUtils::SetTempFolder(PathOf("blocked/sub/").c_str());
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    ASSERT_NE(log, nullptr);
    int code = -1;
    std::string message;
    const std::string fileName = ImportVideo(&code, &message);
    EXPECT_FALSE(fs::exists(fileName)) << fileName;
    EXPECT_EQ(code, VykStatus::UnknownError);
    EXPECT_EQ(message.rfind("Unable to create ", 0), 0u) << message;
    const VykIssueEntry* entry = log->GetEntry(VykIssueLog::eReadingOrWriting);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetDetailCount(), 1);
    EXPECT_NE(std::string(entry->GetDetail(0)->Buffer()).find("tex.png"), std::string::npos);
    VykIssueLog::Destroy(mManager);
}

TEST_F(NativeVyk7MediaFolder, LinksPlantedBesideTheDocumentAreRefusedAndReported)
{
    WriteFile(PathOf("victim/a.txt"), "victim bytes");
    const struct {
        const char* label;
        const char* link;
        const char* target;
    } cases[] = {
        {"the media file", "doc/scene.vym/tex.png", "victim/a.txt"},
        {"the media folder", "doc/scene.vym", "victim"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(PathOf("doc/scene.vym"));
        fs::create_directories(fs::path(PathOf(c.link)).parent_path());
        fs::create_symlink(PathOf(c.target), PathOf(c.link));
        VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
        ASSERT_NE(log, nullptr);
        int code = -1;
        ImportVideo(&code);
        // The import goes on without the medium.
        EXPECT_EQ(code, 0);
        EXPECT_EQ(Bytes(PathOf("victim/a.txt")), "victim bytes");
        EXPECT_EQ(FilesBelow(PathOf("victim")), std::vector<std::string>{"a.txt"});
        EXPECT_TRUE(FilesBelow(mTemporary).empty());
        const VykIssueEntry* entry = log->GetEntry(VykIssueLog::eReadingOrWriting);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->GetDetailCount(), 1);
        const std::string detail = entry->GetDetail(0)->Buffer();
        EXPECT_NE(detail.find("tex.png"), std::string::npos) << detail;
        EXPECT_NE(detail.find("symbolic link"), std::string::npos) << detail;
        EXPECT_EQ(entry->GetDetailClass(0), eVykIssueWarning);
        VykIssueLog::Destroy(mManager);
    }
}

} // namespace vyk7_media_folder_test
