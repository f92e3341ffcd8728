// The mistakes a new user makes first (a missing file, a folder, a file the
// user may not read, a file of another format or an empty or cut-off one, an
// output folder that does not exist or may not be written, a motion export of
// a scene without a skeleton) each fail with a message that says the cause,
// and names the file where the system refused it. The issue log receives that very text once, under an entry named
// after what happened, and none of the run's details repeats its severity or
// ends in a line break.
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"

#include "tests/support/VykWriterScene.h"
#include "tests/support/VykChildProcess.h"
#include "vyksdk/iocore/base/VykIssueLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vyk_common_mistakes_test {

namespace fs = std::filesystem;

struct Posting
{
    std::string entry;
    int issueClass = 0;
    std::string detail;
};

struct Outcome
{
    bool done = false;
    int code = 0;
    std::string message;
    std::vector<Posting> postings;  // the run's, in posting order
};

// The postings the log received during the run of io.
std::vector<Posting> RunPostings(const VykManager* manager, const VykIOBase& io)
{
    std::vector<Posting> postings;
    const VykIssueLog* log = manager->GetUserNotification();
    const VykIssueRange range = io.GetIssueRange();
    for (int i = 0; log && i < log->GetPostingCount(); ++i) {
        const VykIssuePosting* posting = log->GetPostingAt(i);
        if (!posting || !range.Contains(i))
            continue;
        const VykString* text = posting->entry->GetDetail(posting->textIndex);
        postings.push_back({posting->entry->GetName().Buffer(), posting->issueClass, text ? text->Buffer() : ""});
    }
    return postings;
}

Outcome Import(VykManager* manager, const std::string& path, int format)
{
    Outcome outcome;
    VykImporter* importer = VykImporter::Create(manager, "importer");
    VykScene* scene = VykScene::Create(manager, "read");
    outcome.done = importer->Initialize(path.c_str(), format) && importer->Import(scene);
    outcome.code = importer->GetStatus().GetCode();
    outcome.message = importer->GetStatus().GetErrorString();
    outcome.postings = RunPostings(manager, *importer);
    scene->Destroy();
    importer->Destroy();
    return outcome;
}

Outcome Export(VykManager* manager, VykScene* scene, VykIOSettings* settings, const std::string& path, int format)
{
    Outcome outcome;
    VykExporter* exporter = VykExporter::Create(manager, "exporter");
    outcome.done = exporter->Initialize(path.c_str(), format, settings) && exporter->Export(scene);
    outcome.code = exporter->GetStatus().GetCode();
    outcome.message = exporter->GetStatus().GetErrorString();
    outcome.postings = RunPostings(manager, *exporter);
    exporter->Destroy();
    return outcome;
}

// What failed to hold, empty when the outcome is a failure whose message
// names path and holds cause, and the log has that message once, as an error
// of the entry named entry.
std::string Check(const Outcome& outcome, const std::string& path, const std::string& cause, const std::string& entry)
{
    if (outcome.done || outcome.code == 0)
        return "succeeded";
    std::string failed;
    if (outcome.message.find(path) == std::string::npos)
        failed += " the message does not name the file;";
    if (outcome.message.find(cause) == std::string::npos)
        failed += " the message does not say \"" + cause + "\";";
    int posted = 0;
    for (const Posting& posting : outcome.postings) {
        const std::string& detail = posting.detail;
        if (!detail.empty() && detail.back() == '\n')
            failed += " a detail ends in a line break: " + detail + ";";
        for (const char* severity : {"ERROR", "Error:", "Warning:", "WARNING", "Info:"}) {
            if (detail.rfind(severity, 0) == 0)
                failed += " a detail repeats its severity: " + detail + ";";
        }
        if (detail != outcome.message)
            continue;
        ++posted;
        if (posting.entry != entry)
            failed += " posted under \"" + posting.entry + "\";";
        if (posting.issueClass != eVykIssueError)
            failed += " posted as class " + std::to_string(posting.issueClass) + ";";
    }
    if (posted != 1)
        failed += " posted " + std::to_string(posted) + " times;";
    return failed.empty() ? failed : "\"" + outcome.message + "\":" + failed;
}

std::string WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scene of one mesh node and no skeleton.
VykScene* MeshOnlyScene(VykManager* manager, const char* name)
{
    VykScene* scene = VykScene::Create(manager, name);
    VykNode* node = VykNode::Create(scene, "box");
    node->SetNodeAttribute(VykMesh::Create(scene, "boxMesh"));
    scene->GetRootNode()->AddChild(node);
    return scene;
}

// Runs check(manager, path) for each path in a child that dropped to another
// user, with a manager and an issue log of its own: the failures, one a line.
std::string CheckAsOtherUser(const std::vector<std::string>& paths,
                             const std::function<std::string(VykManager*, const std::string&)>& check)
{
    return VykRunInChild(
        [&]() {
            std::string failed;
            VykManager* manager = VykManager::Create();
            VykIssueLog::Create(manager, VykString(), VykString());
            for (const std::string& path : paths) {
                if (const std::string text = check(manager, path); !text.empty())
                    failed += path + ": " + text + "\n";
            }
            manager->Destroy();
            return failed;
        },
        true);
}

bool IsVykOr3ds(const std::string& extension)
{
    return extension == "vyk" || extension == "3ds";
}

constexpr const char* kNotOpened = "File not opened";
constexpr const char* kNotRead = "File not read";
constexpr const char* kNotWritten = "File not written";
constexpr const char* kNotExported = "Scene not exported";

// The readers a user meets first, with the writer that makes a whole file.
const char* const kReadExtensions[] = {"vyk", "3ds", "dae", "obj", "bvh"};

class CommonMistakes : public VykWriterSceneTest
{
protected:
    int ReaderOf(const std::string& extension) const
    {
        int format = -1;
        EXPECT_TRUE(mManager->GetIOPluginRegistry()->DetectReaderFileFormat(("x." + extension).c_str(), format));
        return format;
    }
    int WriterOf(const std::string& extension) const
    {
        int format = -1;
        EXPECT_TRUE(mManager->GetIOPluginRegistry()->DetectWriterFileFormat(("x." + extension).c_str(), format));
        return format;
    }

    // A whole file of the format, written from the test scene (a skeleton
    // alone for motion files).
    std::string WholeFile(const std::string& extension)
    {
        const std::string path = mFolder.PathOf("whole." + extension);
        if (extension == "bvh")
            return WriteBytes(path, kWriterSceneSkeletonBvh);
        const Outcome written = Export(mManager, mScene, mSettings, path, WriterOf(extension));
        EXPECT_TRUE(written.done) << extension << ": " << written.message;
        return path;
    }
};

} // namespace vyk_common_mistakes_test

namespace cmt = vyk_common_mistakes_test;
namespace fs = std::filesystem;
using cmt::CommonMistakes;
using cmt::IsVykOr3ds;

TEST_F(CommonMistakes, AnInputThatCannotBeOpenedIsNamedWithTheSystemsCause)
{
    for (const char* extension : cmt::kReadExtensions) {
        const std::string missing = mFolder.PathOf(std::string("missing.") + extension);
        const std::string folder = mFolder.PathOf(std::string("folder.") + extension);
        fs::create_directory(folder);
        struct Case
        {
            std::string path;
            int format;
            const char* cause;
        };
        const Case cases[] = {
            {missing, -1, "No such file or directory"},
            {missing, ReaderOf(extension), "No such file or directory"},
            {folder, -1, "Is a directory"},
            {folder, ReaderOf(extension), "Is a directory"},
        };
        for (const Case& c : cases) {
            const cmt::Outcome outcome = cmt::Import(mManager, c.path, c.format);
            EXPECT_EQ(cmt::Check(outcome, c.path, c.cause, cmt::kNotOpened), "") << c.path << " format " << c.format;
        }
    }
}

TEST_F(CommonMistakes, AnInputTheUserMayNotReadSaysPermissionDenied)
{
    if (const std::string why = VykOtherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    fs::permissions(mFolder.PathOf(""), fs::perms::all, fs::perm_options::add);
    std::vector<std::string> paths;
    for (const char* extension : cmt::kReadExtensions) {
        paths.push_back(WholeFile(extension));
        fs::permissions(paths.back(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }
    EXPECT_EQ(cmt::CheckAsOtherUser(paths,
                                    [](VykManager* manager, const std::string& path) {
                                        return cmt::Check(cmt::Import(manager, path, -1), path, "Permission denied",
                                                          cmt::kNotOpened);
                                    }),
              "");
}

TEST_F(CommonMistakes, AnInputOfAnotherFormatEmptyOrCutOffIsNamedAndRefused)
{
    const std::string other = "solid cube\nfacet normal 0 0 1\nendsolid\n";
    for (const char* extension : cmt::kReadExtensions) {
        const std::string whole = cmt::ReadBytes(WholeFile(extension));
        ASSERT_GT(whole.size(), 16u) << extension;
        struct Case
        {
            const char* name;
            std::string bytes;
        };
        const Case cases[] = {
            {"other.", other},
            {"empty.", ""},
            {"cut.", whole.substr(0, whole.size() / 2)},
            {"header.", whole.substr(0, 12)},
        };
        for (const Case& c : cases) {
            const std::string path = cmt::WriteBytes(mFolder.PathOf(c.name + std::string(extension)), c.bytes);
            const cmt::Outcome outcome = cmt::Import(mManager, path, ReaderOf(extension));
            // A reader that takes a damaged text file as far as it goes may
            // succeed; one that refuses it says why (a reader's own cause is
            // its text; one that gives none gets the file's name).
            if (outcome.done && std::string(extension) == "obj")
                continue;
            EXPECT_EQ(cmt::Check(outcome, path, "", cmt::kNotRead), "") << path;
            EXPECT_GT(outcome.message.size(), 20u) << path << ": says no cause: " << outcome.message;
        }
    }
}

TEST_F(CommonMistakes, AReadersOwnCauseIsGivenWithTheFilesName)
{
    const std::string whole = cmt::ReadBytes(WholeFile("vyk"));
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* cause;
    };
    const Case cases[] = {
        {"damaged.dae", "<COLLADA", "Unable to parse xml/dae file"},
        {"damaged.vyk", whole.substr(0, whole.size() - whole.size() / 3), "corrupted"},
    };
    for (const Case& c : cases) {
        const std::string path = cmt::WriteBytes(mFolder.PathOf(c.name), c.bytes);
        const cmt::Outcome outcome = cmt::Import(mManager, path, -1);
        EXPECT_EQ(cmt::Check(outcome, path, c.cause, cmt::kNotRead), "") << path;
    }
}

TEST_F(CommonMistakes, AnOutputThatCannotBeCreatedIsNamedWithTheSystemsCause)
{
    const std::string file = cmt::WriteBytes(mFolder.PathOf("plain.dat"), "a file");
    fs::create_directory(mFolder.PathOf("taken.obj"));
    fs::create_directory(mFolder.PathOf("taken.vyk"));
    fs::create_directory(mFolder.PathOf("taken.dae"));
    fs::create_directory(mFolder.PathOf("taken.3ds"));
    struct Case
    {
        std::string path;
        const char* cause;
    };
    for (const char* extension : {"vyk", "3ds", "dae", "obj"}) {
        const Case cases[] = {
            {mFolder.PathOf("absent/scene.") + extension, "No such file or directory"},
            {file + "/scene." + extension, "Not a directory"},
            {mFolder.PathOf("taken.") + extension, "Is a directory"},
        };
        for (const Case& c : cases) {
            // The COLLADA and OBJ writers make the folder they write into.
            if (fs::path(c.path).parent_path() == mFolder.PathOf("absent") && !IsVykOr3ds(extension))
                continue;
            const cmt::Outcome outcome = cmt::Export(mManager, mScene, mSettings, c.path, WriterOf(extension));
            EXPECT_EQ(cmt::Check(outcome, c.path, c.cause, cmt::kNotWritten), "") << c.path;
        }
    }
}

TEST_F(CommonMistakes, AnOutputFolderTheUserMayNotWriteSaysPermissionDenied)
{
    if (const std::string why = VykOtherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::string locked = mFolder.PathOf("locked");
    fs::create_directory(locked);
    fs::permissions(mFolder.PathOf(""), fs::perms::all, fs::perm_options::add);
    fs::permissions(locked, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    std::vector<std::string> paths;
    for (const char* extension : {"vyk", "3ds", "dae", "obj"})
        paths.push_back(locked + "/scene." + extension);
    EXPECT_EQ(cmt::CheckAsOtherUser(paths,
                                    [](VykManager* manager, const std::string& path) {
                                        VykScene* scene = cmt::MeshOnlyScene(manager, "scene");
                                        return cmt::Check(cmt::Export(manager, scene, nullptr, path, -1), path,
                                                          "Permission denied", cmt::kNotWritten);
                                    }),
              "");
}

TEST_F(CommonMistakes, AMotionExportOfASceneWithoutSkeletonSaysWhatIsMissing)
{
    VykScene* meshOnly = cmt::MeshOnlyScene(mManager, "meshOnly");
    for (const char* extension : {"bvh", "htr"}) {
        const std::string path = mFolder.PathOf(std::string("motion.") + extension);
        const cmt::Outcome outcome = cmt::Export(mManager, meshOnly, mSettings, path, WriterOf(extension));
        EXPECT_EQ(cmt::Check(outcome, path, "no skeleton", cmt::kNotExported), "") << path;
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}
