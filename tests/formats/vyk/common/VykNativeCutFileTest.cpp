// A VYK 7 or VYK 6 file cut short is never read as a complete one: every cut
// of a written file, in each of its forms, is refused as a damaged file, with
// a note in the issue log and the target scene left as it was, or reads the
// whole scene.
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "tests/support/VykSceneDump.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// One form of a file as the registry's writer entries write it.
struct Form
{
    const char* name;
    int format;
    // The export version; null for the entry's own.
    const char* version;
    bool ascii;
    bool encrypted;
    // Cuts between the dense runs at both ends are this far apart.
    size_t stride;
};

// Text files are cut every 20 bytes; binary ones at a stride prime to the
// record sizes.
const Form kForms[] = {
    {"vyk7Binary", 0, nullptr, false, false, 97},    {"vyk7Ascii", 1, nullptr, true, false, 20},
    {"vyk7Encrypted", 2, nullptr, false, true, 97}, {"vyk6Binary", 3, "VYK201000", false, false, 97},
    {"vyk6Ascii", 4, "VYK201000", true, false, 20},  {"vyk6Encrypted", 5, "VYK201000", false, true, 97},
};

// The text form has no end mark: a text file cut right after the line that
// closes a top-level block (trailing space aside) is a well-formed file that
// just ends with fewer sections. Only the definitions tell that the objects
// section is missing; a cut after any other section (the header, the global
// settings, documents, references, objects, connections) leaves a file that
// no reader can tell from a complete one, since each may be absent.
bool EndsAfterTopLevelBlock(const Form& form, const std::string& bytes, size_t length)
{
    if (!form.ascii)
        return false;
    const size_t last = bytes.find_last_not_of(" \t\r\n", length == 0 ? 0 : length - 1);
    if (last == std::string::npos || last >= length || last < 1 || bytes.compare(last - 1, 2, "\n}") != 0)
        return false;
    // The block's opening line is the last one before it that starts with a name.
    size_t start = bytes.rfind('\n', last - 1);
    while (start != std::string::npos && start > 0) {
        const size_t line = start + 1;
        if (line < last && bytes[line] != '\t' && bytes[line] != ';' && bytes[line] != '}' && bytes[line] != '\n')
            return bytes.compare(line, 12, "Definitions:") != 0;
        start = bytes.rfind('\n', start - 1);
    }
    return true;
}

// Every cut within the header's and the end's reach, cuts at the form's
// stride in between, and in a text file every cut from the "}" that closes a
// top-level block through the blank line after it.
std::set<size_t> CutLengths(const Form& form, const std::string& bytes)
{
    constexpr size_t kEnds = 256;
    std::set<size_t> lengths;
    for (size_t length = 0; length < bytes.size();
         length += (length < kEnds || length + kEnds >= bytes.size()) ? 1 : form.stride)
        lengths.insert(length);
    if (!form.ascii)
        return lengths;
    for (size_t at = bytes.find("\n}"); at != std::string::npos; at = bytes.find("\n}", at + 1)) {
        for (size_t length = at + 2; length <= at + 4 && length < bytes.size(); ++length)
            lengths.insert(length);
    }
    return lengths;
}

// The bytes that tell a VYK file and its version: the binary file header, or
// the banner and the header extension's block of a text file.
size_t HeaderLength(const Form& form, const std::string& bytes)
{
    if (!form.ascii)
        return 27;
    const size_t end = bytes.find("\n}\n");
    return end == std::string::npos ? bytes.size() : end + 3;
}

class NativeCutFile : public vyk7_test::NativeVyk7
{
protected:
    // Two nodes with a small mesh each, so that a cut can fall between an
    // object and the data it needs.
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "cutScene");
        for (const char* name : {"First", "Second"}) {
            VykNode* node = VykNode::Create(scene, name);
            scene->GetRootNode()->AddChild(node);
            VykMesh* mesh = VykMesh::Create(scene, (std::string(name) + "Mesh").c_str());
            mesh->InitControlPoints(3);
            for (int i = 0; i < 3; ++i)
                mesh->SetControlPointAt(VykVector4(i, i % 2, 0, 1), i);
            mesh->BeginPolygon(0, -1, -1, false);
            for (int i = 0; i < 3; ++i)
                mesh->AddPolygon(i);
            mesh->EndPolygon();
            node->SetNodeAttribute(mesh);
        }
        return scene;
    }

    struct Outcome
    {
        bool imported = false;
        int code = 0;
        std::string message;
        // The target's dump after the import.
        std::string dump;
        // The target's dump before it.
        std::string before;
    };

    // Imports path into a scene that already holds a node of its own.
    Outcome ReadBack(const std::string& path)
    {
        Outcome outcome;
        VykScene* target = VykScene::Create(mManager, "target");
        target->GetRootNode()->AddChild(VykNode::Create(target, "Kept"));
        outcome.before = vyk_scene_dump::DumpScene(target, "");
        VykImporter* importer = VykImporter::Create(mManager, "");
        outcome.imported = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(target, false);
        outcome.code = importer->GetStatus().GetCode();
        outcome.message = importer->GetStatus().GetErrorString();
        importer->Destroy();
        outcome.dump = vyk_scene_dump::DumpScene(target, "");
        target->Destroy();
        return outcome;
    }
};

TEST_F(NativeCutFile, ACutFileIsRefusedAsDamagedOrReadWhole)
{
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    ASSERT_NE(log, nullptr);
    VykScene* scene = BuildScene();
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string path = PathOf("whole.vyk");
        ASSERT_TRUE(Export(scene, path, form.format, form.version));
        const std::string bytes = ReadAll(path);
        const Outcome whole = ReadBack(path);
        ASSERT_TRUE(whole.imported) << whole.message;
        const size_t header = HeaderLength(form, bytes);
        for (const size_t length : CutLengths(form, bytes)) {
            SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(bytes.size()));
            const int notes = log->GetPostingCount();
            const Outcome cut = ReadBack(MakeFile("cut.vyk", bytes.substr(0, length)));
            // A cut that reads must read everything: only trailing space, or
            // the end of a section that holds nothing for this scene, is gone.
            if (cut.imported) {
                if (!EndsAfterTopLevelBlock(form, bytes, length)) {
                    EXPECT_EQ(cut.dump, whole.dump) << "a cut file read short";
                }
                continue;
            }
            EXPECT_EQ(cut.dump, cut.before) << "a refused file changed the scene";
            // Without its whole header no reader takes the file; with it the
            // reader refuses it as damaged. A cut encrypted file's deciphered
            // rest may also keep every reader from opening it.
            if ((length < header || form.encrypted) && cut.code == VykStatus::UnknownError) {
                EXPECT_EQ(cut.message.rfind("Unexpected file type: ", 0), 0u) << cut.message;
                continue;
            }
            EXPECT_EQ(cut.code, VykStatus::InvalidFile) << cut.message;
            EXPECT_NE(cut.message.find("File is corrupted"), std::string::npos) << cut.message;
            EXPECT_GT(log->GetPostingCount(), notes) << "no note in the issue log";
        }
    }
    scene->Destroy();
}

// A hand-written file: the definitions (when given) declare these types with
// their counts, and an objects section (when wanted) follows them empty.
struct Declared
{
    const char* name;
    bool definitions;
    std::vector<std::pair<const char*, int>> types;
    bool objects;
    bool refused;
};

const Declared kDeclared[] = {
    {"objects declared, no objects section", true, {{"Model", 2}, {"Geometry", 1}}, false, true},
    {"only settings and plug-ins declared", true, {{"GlobalSettings", 1}, {"PluginParameters", 2}}, false, false},
    {"a type declared with no objects", true, {{"Model", 0}}, false, false},
    {"fewer records than declared", true, {{"Model", 3}}, true, false},
    {"no definitions", false, {}, false, false},
};

void WriteDeclared(const Declared& file, bool version7, bool binary, const std::string& path)
{
    VykStatus status;
    VykFieldIO io(version7, &status);
    io.SetVersion7Mode(version7);
    VykHeaderInfo info;
    info.fileVersion = version7 ? 7700 : 6100;
    ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, info.fileVersion, binary, false));
    ASSERT_TRUE(io.WriteHeader(&info));
    if (file.definitions) {
        io.BeginWriteField("Definitions");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 100);
        for (const auto& [type, count] : file.types) {
            io.BeginWriteField("ObjectType");
            io.WriteString(type);
            io.BeginWriteBlock();
            io.WriteIntField("Count", count);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
    }
    if (file.objects) {
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        io.EndWriteBlockAndField();
    }
    io.CloseSection();
    io.Close();
    ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
}

TEST_F(NativeCutFile, DefinitionsThatDeclareObjectsWithoutTheirSectionAreRefused)
{
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    ASSERT_NE(log, nullptr);
    for (const bool version7 : {true, false}) {
        for (const bool binary : {false, true}) {
            for (const Declared& file : kDeclared) {
                SCOPED_TRACE(std::string(file.name) + (version7 ? ", VYK 7" : ", VYK 6") +
                             (binary ? ", binary" : ", text"));
                const std::string path = PathOf("declared.vyk");
                WriteDeclared(file, version7, binary, path);
                const int notes = log->GetPostingCount();
                const Outcome outcome = ReadBack(path);
                EXPECT_EQ(outcome.imported, !file.refused) << outcome.message;
                if (!file.refused)
                    continue;
                EXPECT_EQ(outcome.code, VykStatus::InvalidFile);
                EXPECT_EQ(outcome.message, "File is corrupted: " + path + ": it is cut off or damaged");
                EXPECT_EQ(outcome.dump, outcome.before) << "a refused file changed the scene";
                EXPECT_GT(log->GetPostingCount(), notes) << "no note in the issue log";
            }
        }
    }
}

} // namespace
