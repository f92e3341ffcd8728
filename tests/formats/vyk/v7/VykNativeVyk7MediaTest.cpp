// Embedded media in VYK 7 files: videos and audio clips with and without
// embedding, one copy per file, extraction into the media folder with
// numbered sub-folders, containers with their template files, and the
// "Embedding" section, whose names never lead outside the media folder.
#include "vyksdk/iocore/base/VykEmbeddedFileCallback.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/document/VykContainerTemplate.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include "tests/formats/vyk/v7/VykNativeVyk7CraftedFile.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vyk7_media_test {

namespace fs = std::filesystem;
using vyk7_test::CraftedFile;

// Only the document's direct source objects are searched, and the first exact name match wins;
// without one the result is null. The class is not checked, so a caller's static_cast must fit the
// object created under that name.
VykObject* FindMediaObject(VykDocument* document, const char* name)
{
    const VykProperty root = document->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        if (std::strcmp(root.GetSrcObject(i)->GetName(), name) == 0)
            return root.GetSrcObject(i);
    }
    return nullptr;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a missing
// extraction shows up as a mismatch against bytes that are not empty. Binary mode keeps line
// endings as they are on disk.
std::string MediaBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The stream is a temporary that closes at the end of its statement, so the bytes are on disk when
// this returns. An existing file is replaced, and parent folders that already exist are no error.
void WriteMediaFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// One "File" of an "Embedding" section: its name, the byte count its
// content announces and the chunks that hold the bytes.
void WriteEmbeddingFile(VykFieldIO& io, const char* name, int32_t count, const std::vector<std::string>& chunks)
{
    io.BeginWriteField("File");
    io.BeginWriteBlock();
    io.WriteStringField("Filename", name);
    io.BeginWriteField("Content");
    // The announced count is independent of the chunks, which lets a caller announce 10 bytes and
    // supply 8, or announce a negative number.
    io.WriteInt(count);
    io.BeginWriteBlock();
    io.BeginWriteField("BinaryData");
    for (const std::string& chunk : chunks)
        io.WriteRaw(chunk.data(), static_cast<int32_t>(chunk.size()));
    io.EndWriteField();
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
}

// An "Embedding" section whose files the function writes.
std::function<void(VykFieldIO&)> EmbeddingSection(std::function<void(VykFieldIO&)> files)
{
    // The returned function holds its own copy of files, so it can run long after this call.
    // Whatever files itself captured by reference must still be alive when the section is written.
    return [files](VykFieldIO& io) {
        io.BeginWriteField("Embedding");
        io.BeginWriteBlock();
        files(io);
        io.EndWriteBlockAndField();
    };
}

// Adds the steps the media tests share: switching embedding in the common settings, importing with
// the status code as the result, and listing what an import left on disk.
class NativeVyk7Media : public vyk7_test::NativeVyk7
{
protected:
    // The switch stays in mSettings until it is changed again, so the tests turn it off right
    // after each export.
    void SetEmbedding(bool on) { mSettings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", on); }

    // Every regular file below the test folder, relative to it.
    std::vector<std::string> FilesBelow(const std::string& folder)
    {
        // Folders are skipped, so an empty media folder does not appear in the list. The generic
        // form uses forward slashes on every platform, which the expected lists rely on.
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), folder).generic_string());
        }
        // Directory iteration has no fixed order, so the names are sorted and an expected list
        // must be in sorted order too: "crafted.vyk" comes before "crafted.vym/sub/f.bin" because
        // 'k' sorts before 'm'.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Returns the status code instead of the result of Import, so a test can expect a refusal as
    // well as a success. The code and the message belong to the importer and are taken before it
    // is destroyed.
    int ImportInto(VykScene* scene, const std::string& path, std::string* message = nullptr)
    {
        VykImporter* importer = VykImporter::Create(mManager, "");
        EXPECT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        importer->Import(scene, false);
        const int code = importer->GetStatus().GetCode();
        if (message)
            *message = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return code;
    }
};

// Three videos and a sound refer to three files. "first" and "again" share one file and must end
// up on one extracted copy, while "second" has the same base name from another folder and must
// land in sub-folder 1 instead of overwriting it.
TEST_F(NativeVyk7Media, EmbeddedMediaIsStoredOnceAndExtractedBesideTheDocument)
{
    const std::string sources = PathOf("sources");
    const std::string a = sources + "/a/tex.png";
    const std::string b = sources + "/b/tex.png";
    const std::string sound = sources + "/sound.wav";
    // 11 characters plus 3000 make 3011 bytes. The two files named tex.png differ in content, so
    // mixing them up fails the byte comparisons below.
    WriteMediaFile(a, std::string("first image") + std::string(3000, 'x'));
    WriteMediaFile(b, "second image");
    WriteMediaFile(sound, "sound bytes");
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "scene");
        for (const auto& [name, file] : {std::pair{"first", a}, {"again", a}, {"second", b}})
            VykVideo::Create(scene, name)->SetFileName(file.c_str());
        VykAudio::Create(scene, "sound")->SetFileName(sound.c_str());
        // Each format gets its own folder, so files extracted in one round cannot affect the
        // numbering in the next.
        const std::string folder = PathOf("out" + std::to_string(format));
        fs::create_directories(folder);
        const std::string path = folder + "/scene.vyk";
        SetEmbedding(true);
        ASSERT_TRUE(Export(scene, path, format));
        SetEmbedding(false);
        // Read without the sources: the bytes come from the document.
        fs::rename(sources, PathOf("away"));
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(ImportInto(read, path), 0);
        // The sources must be back before the comparisons below, which read a and b from there,
        // and before the next round exports them again.
        fs::rename(PathOf("away"), sources);
        const std::string media = folder + "/scene.vym/";
        EXPECT_EQ(MediaBytes(media + "tex.png"), MediaBytes(a));
        EXPECT_EQ(MediaBytes(media + "1/tex.png"), MediaBytes(b));
        EXPECT_EQ(MediaBytes(media + "sound.wav"), "sound bytes");
        const auto fileOf = [&](const char* name) {
            return std::string(static_cast<VykMediaClip*>(FindMediaObject(read, name))->GetFileName().Buffer());
        };
        // File names now lead to the extracted copies, and the relative name counts from the
        // document's folder. The original name still holds the source path, although that path did
        // not exist during the import.
        EXPECT_EQ(fileOf("first"), media + "tex.png");
        EXPECT_EQ(fileOf("again"), media + "tex.png");
        EXPECT_EQ(fileOf("second"), media + "1/tex.png");
        EXPECT_EQ(fileOf("sound"), media + "sound.wav");
        EXPECT_EQ(static_cast<VykMediaClip*>(FindMediaObject(read, "sound"))->GetRelativeFileName(),
                  VykString("scene.vym/sound.wav"));
        EXPECT_STREQ(static_cast<VykMediaClip*>(FindMediaObject(read, "first"))->GetOriginalFilename(), a.c_str());
        scene->Destroy();
        read->Destroy();
    }
}

// Each case turns off one half of the work: the first has nothing embedded to extract, the second
// embeds but does not extract. Both must leave no media folder, and the clips must keep the source
// path they were exported with.
TEST_F(NativeVyk7Media, WithoutEmbeddingOrExtractionOnlyTheNamesTravel)
{
    const std::string file = PathOf("sources/clip.png");
    WriteMediaFile(file, "pixels");
    struct Case
    {
        bool embed;
        bool extract;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.embed);
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykVideo::Create(scene, "clip")->SetFileName(file.c_str());
        VykAudio::Create(scene, "sound")->SetFileName(file.c_str());
        const std::string folder = PathOf(c.embed ? "embedded" : "plain");
        fs::create_directories(folder);
        SetEmbedding(c.embed);
        ASSERT_TRUE(Export(scene, folder + "/scene.vyk", 0));
        SetEmbedding(false);
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", c.extract);
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(ImportInto(read, folder + "/scene.vyk"), 0);
        // The settings object outlives this round, so extraction is turned on again as soon as the
        // import is done.
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", true);
        EXPECT_FALSE(fs::exists(folder + "/scene.vym"));
        EXPECT_EQ(static_cast<VykVideo*>(FindMediaObject(read, "clip"))->GetFileName(), VykString(file.c_str()));
        EXPECT_EQ(static_cast<VykAudio*>(FindMediaObject(read, "sound"))->GetFileName(), VykString(file.c_str()));
        scene->Destroy();
        read->Destroy();
    }
}

// Four clips cover the rule: an image sequence and a plain video on the same file, a sound whose
// file does not exist, and a sound after it that shows the export carries on past the missing one.
TEST_F(NativeVyk7Media, MissingFilesAndImageSequencesAreNotEmbedded)
{
    // The log is created before the export because the missing file is reported while the export
    // runs.
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    ASSERT_NE(log, nullptr);
    const std::string file = PathOf("sources/frame.png");
    WriteMediaFile(file, "frame");
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykVideo* sequence = VykVideo::Create(scene, "sequence");
    sequence->SetFileName(file.c_str());
    sequence->SetImageSequence(true);
    VykVideo::Create(scene, "plain")->SetFileName(file.c_str());
    VykAudio::Create(scene, "lost")->SetFileName(PathOf("sources/lost.wav").c_str());
    VykAudio::Create(scene, "after")->SetFileName(file.c_str());
    SetEmbedding(true);
    const std::string path = PathOf("scene.vyk");
    // The missing sound file must not make the export fail. Format 1 is the ASCII form, which is
    // why the fields can be counted by searching the text.
    ASSERT_TRUE(Export(scene, path, 1));
    SetEmbedding(false);
    // The sequence gets no content; the plain video carries the bytes once.
    const std::string text = MediaBytes(path);
    size_t contents = 0;
    // Searching again from at + 1 moves past the last hit. The total covers the whole file,
    // whichever objects the fields belong to.
    for (size_t at = text.find("Content: "); at != std::string::npos; at = text.find("Content: ", at + 1))
        ++contents;
    EXPECT_EQ(contents, 2u);
    VykIssueEntry* entry = log->GetEntry(VykIssueLog::eEmbedMedia);
    ASSERT_NE(entry, nullptr);
    // Exactly one detail is expected, the path of the lost sound. A sequence left without content
    // is therefore not reported as a file that could not be embedded.
    ASSERT_EQ(entry->GetDetailCount(), 1);
    EXPECT_EQ(*entry->GetDetail(0), VykString(PathOf("sources/lost.wav").c_str()));
    VykScene* read = VykScene::Create(mManager, "read");
    EXPECT_EQ(ImportInto(read, path), 0);
    EXPECT_NE(FindMediaObject(read, "after"), nullptr);
    EXPECT_EQ(static_cast<VykVideo*>(FindMediaObject(read, "sequence"))->GetFileName(), VykString(file.c_str()));
}

TEST_F(NativeVyk7Media, ContainersCarryTheirTemplatesIntoTheTemplatesFolder)
{
    const std::string main = PathOf("sources/main.template");
    const std::string base = PathOf("sources/base.template");
    WriteMediaFile(main, "<templates><template name=\"a.b.c\"><extends template=\"lib.base\"/></template></templates>");
    WriteMediaFile(base, "<templates><template name=\"lib.base\"/></templates>");
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykContainer* container = VykContainer::Create(scene, "box");
        container->TemplateName.Set("a.b.c");
        container->TemplatePath.Set(main.c_str());
        container->ViewName.Set("front");
        // The extended template's file is listed here explicitly, in addition to the extends
        // element inside main.template that refers to it by name.
        container->GetContainerTemplate()->AddExtendTemplatePath(base.c_str());
        const std::string folder = PathOf("out" + std::to_string(format));
        fs::create_directories(folder);
        SetEmbedding(true);
        ASSERT_TRUE(Export(scene, folder + "/scene.vyk", format));
        SetEmbedding(false);
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(ImportInto(read, folder + "/scene.vyk"), 0);
        const std::string templates = folder + "/scene.vym/templates/";
        EXPECT_EQ(MediaBytes(templates + "a/b/c.template"), MediaBytes(main));
        EXPECT_EQ(MediaBytes(templates + "lib/base.template"), MediaBytes(base));
        VykContainer* copy = static_cast<VykContainer*>(FindMediaObject(read, "box"));
        ASSERT_NE(copy, nullptr);
        vyk7_test::ExpectSameProperties(container, copy);
        ASSERT_NE(copy->GetContainerTemplate(), nullptr);
        // The template object of the imported container must point to the extracted copy under
        // scene.vym, not to the file in the sources folder.
        EXPECT_EQ(copy->GetContainerTemplate()->ContainerTemplatePath.GetString(),
                  VykString((templates + "a/b/c.template").c_str()));
        scene->Destroy();
        read->Destroy();
    }
}

// Crafted "Embedding" sections and container records: what each extracts,
// the code it reports, and that nothing lands outside the media folder.
TEST_F(NativeVyk7Media, TheEmbeddingSectionStaysInsideTheMediaFolder)
{
    using F = VykFieldIO;
    // These pointers give the table below short names. The case lambdas capture them, and
    // absolute, by reference, which works because every case is written before this test returns.
    const auto file = &WriteEmbeddingFile;
    const auto embedding = &EmbeddingSection;
    const auto container = [](const char* templateName) {
        return [templateName](F& io) {
            // BeginRecord leaves the record open for the fields that follow; the last
            // EndWriteBlockAndField of this lambda closes it.
            CraftedFile::BeginRecord(io, "Container", 70, "Container::box", "Container");
            io.BeginWriteField("Properties70");
            io.BeginWriteBlock();
            io.BeginWriteField("P");
            for (const char* text : {"templateName", "KString", "", "", templateName})
                io.WriteString(text);
            io.EndWriteField();
            io.EndWriteBlockAndField();
            io.BeginWriteField("Content");
            // "<templates/>" is 12 characters long and is written without its terminating null.
            // Unlike the content of an "Embedding" file, no byte count comes before it.
            io.WriteRaw("<templates/>", 12);
            io.EndWriteField();
            io.EndWriteBlockAndField();
        };
    };
    struct Case
    {
        const char* name;
        // Writes the object records, and after writes what follows them. Each case sets one of the
        // two and leaves the other null.
        std::function<void(F&)> objects;
        std::function<void(F&)> after;
        int code;
        // Null means the message is not compared and only the code counts; an empty string demands
        // an empty message.
        const char* message;
        // Every regular file expected in the case's folder, the document included, in sorted
        // order.
        std::vector<std::string> files;
    };
    const char* corrupted = "Error decoding binary data chunk. The file may be corrupted.";
    // Lies inside the test folder, so the test can check afterwards that the absolute name was not
    // followed.
    const std::string absolute = PathOf("abs.bin");
    // Refused names must leave just the document. "a/../../evil" goes down one level and up two,
    // so it would land beside the media folder, as "../evil" would. The short case supplies 4 + 4
    // = 8 of 10 announced bytes; it and the negative count must end with the same message and
    // leave no partial file behind.
    const Case cases[] = {
        {"chunks of 4 and 6 fill 10 bytes, sub-folders allowed", nullptr,
         embedding([&](F& io) { file(io, "sub/f.bin", 10, {"0123", "456789"}); }), 0, "",
         {"crafted.vyk", "crafted.vym/sub/f.bin"}},
        {"parent folder", nullptr, embedding([&](F& io) { file(io, "../evil", 4, {"evil"}); }), 1, nullptr,
         {"crafted.vyk"}},
        {"inner parent folder", nullptr, embedding([&](F& io) { file(io, "a/../../evil", 4, {"evil"}); }), 1, nullptr,
         {"crafted.vyk"}},
        {"absolute name", nullptr, embedding([&](F& io) { file(io, absolute.c_str(), 4, {"evil"}); }), 1, nullptr,
         {"crafted.vyk"}},
        {"backslash", nullptr, embedding([&](F& io) { file(io, "a\\..\\..\\evil", 4, {"evil"}); }), 1, nullptr,
         {"crafted.vyk"}},
        {"content cut short", nullptr, embedding([&](F& io) { file(io, "short.bin", 10, {"0123", "4567"}); }), 1,
         corrupted, {"crafted.vyk"}},
        {"negative count", nullptr, embedding([&](F& io) { file(io, "neg.bin", -5, {"0123"}); }), 1, corrupted,
         {"crafted.vyk"}},
        {"template a.b.c", container("a.b.c"), nullptr, 0, "", {"crafted.vyk", "crafted.vym/templates/a/b/c.template"}},
        {"absolute template part", container("/etc/evil.t"), nullptr, 1, nullptr, {"crafted.vyk"}},
        {"template parent part", container("x...y"), nullptr, 1, nullptr, {"crafted.vyk"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = PathOf("case" + std::to_string(index++));
        fs::create_directories(folder);
        CraftedFile crafted;
        crafted.types = {"Container"};
        crafted.objects = c.objects;
        crafted.after = c.after;
        crafted.Write(folder + "/crafted.vyk");
        VykScene* read = VykScene::Create(mManager, "read");
        std::string message;
        EXPECT_EQ(ImportInto(read, folder + "/crafted.vyk", &message), c.code) << message;
        if (c.message) {
            EXPECT_EQ(message, c.message);
        }
        // The listing covers the whole case folder, so it also catches a file that climbed one
        // level out of crafted.vym. The next check looks one level higher, in the test folder
        // itself.
        EXPECT_EQ(FilesBelow(folder), c.files);
        EXPECT_FALSE(fs::exists(PathOf("evil")));
        EXPECT_FALSE(fs::exists(absolute));
        read->Destroy();
    }
}

// The file name is an ordinary one inside the media folder, but a symbolic link already stands at
// that place and leads to a file elsewhere. The import must refuse to write, report it, and leave
// the link's target as it was.
TEST_F(NativeVyk7Media, TheEmbeddingSectionRefusesALinkPlantedWhereItsFileGoes)
{
    WriteMediaFile(PathOf("victim/a.txt"), "victim bytes");
    CraftedFile crafted;
    crafted.after = EmbeddingSection([](VykFieldIO& io) { WriteEmbeddingFile(io, "sub/f.bin", 4, {"evil"}); });
    const std::string folder = PathOf("doc");
    fs::create_directories(folder + "/crafted.vym/sub");
    crafted.Write(folder + "/crafted.vyk");
    // The link needs its folder to exist and must be in place before the import starts.
    fs::create_symlink(PathOf("victim/a.txt"), folder + "/crafted.vym/sub/f.bin");
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    ASSERT_NE(log, nullptr);
    VykScene* read = VykScene::Create(mManager, "read");
    std::string message;
    // The section's own rule: a target that cannot be written stops it with code 1.
    EXPECT_EQ(ImportInto(read, folder + "/crafted.vyk", &message), 1);
    EXPECT_EQ(message, "Error decoding binary data chunk. Cannot write data.");
    // Writing through the link would have put "evil" here.
    EXPECT_EQ(MediaBytes(PathOf("victim/a.txt")), "victim bytes");
    EXPECT_EQ(FilesBelow(PathOf("victim")), std::vector<std::string>{"a.txt"});
    const VykIssueEntry* entry = log->GetEntry(VykIssueLog::eReadingOrWriting);
    ASSERT_NE(entry, nullptr);
    ASSERT_GE(entry->GetDetailCount(), 1);
    // Only the last detail is examined, since the entry may hold more than one. It must name both
    // the refused file and the reason.
    const std::string detail = entry->GetDetail(entry->GetDetailCount() - 1)->Buffer();
    EXPECT_NE(detail.find("sub/f.bin"), std::string::npos) << detail;
    EXPECT_NE(detail.find("symbolic link"), std::string::npos) << detail;
    read->Destroy();
    VykIssueLog::Destroy(mManager);
}

// A file in the section can list consumers, each an object id, a property name and an index into
// that property's list, whose entries are separated by '|'. The import puts the file's name at
// that index.
TEST_F(NativeVyk7Media, ConsumersOfAnEmbeddedFileNameItInTheirUrlLists)
{
    CraftedFile crafted;
    crafted.types = {"Gadget"};
    crafted.objects = [](VykFieldIO& io) {
        CraftedFile::BeginRecord(io, "Gadget", 80, "Gadget::holder", "Holder");
        io.BeginWriteField("Properties70");
        io.BeginWriteBlock();
        io.BeginWriteField("P");
        for (const char* text : {"url", "KString", "", "", "old.png|keep.png"})
            io.WriteString(text);
        io.EndWriteField();
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    };
    crafted.after = [](VykFieldIO& io) {
        io.BeginWriteField("Embedding");
        io.BeginWriteBlock();
        io.BeginWriteField("File");
        io.BeginWriteBlock();
        io.WriteStringField("Filename", "sub/new.png");
        io.BeginWriteField("Consumers");
        io.BeginWriteBlock();
        // Only the first consumer fits: index 0 of "url" on object 80 turns "old.png|keep.png"
        // into "sub/new.png|keep.png". The others name an absent property, an unknown object 99
        // and index 7 of a list of two; they must change nothing and still leave the status code
        // at 0.
        const struct {
            int64_t id;
            const char* path;
            int32_t index;
        } consumers[] = {{80, "url", 0}, {80, "missing", 0}, {99, "url", 0}, {80, "url", 7}};
        for (const auto& c : consumers) {
            io.BeginWriteField("Consumer");
            io.WriteInt64(c.id);
            io.WriteString(c.path);
            io.WriteInt(c.index);
            io.EndWriteField();
        }
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    };
    const std::string path = PathOf("consumers.vyk");
    crafted.Write(path);
    VykScene* read = VykScene::Create(mManager, "read");
    EXPECT_EQ(ImportInto(read, path), 0);
    VykObject* holder = FindMediaObject(read, "holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->FindProperty("url").GetString(), VykString("sub/new.png|keep.png"));
}

// What the embedded-file callbacks answer and receive: the bytes the writer
// takes from disk or from the callback, and the bytes the reader hands over.
struct MediaCallbackRecord {
    int answer = eVykEmbeddedFileDefault;
    // The write callback hands out a pointer into this string, so the record has to live,
    // unchanged, until the export is over.
    std::string supplied;
    std::vector<std::string> names;
    // Filled by the read callback only, while names and classes get one entry per call from either
    // callback.
    std::vector<std::string> bytes;
    std::vector<VykClassId> classes;
};

int WriteMediaCallback(void* userData, VykClassId classId, const char* fileName, void** buffer, size_t* size)
{
    auto* record = static_cast<MediaCallbackRecord*>(userData);
    record->names.push_back(fileName);
    record->classes.push_back(classId);
    // The buffer and size are set only together with the answer that says the callback supplied
    // the bytes; otherwise they stay as the caller passed them.
    if (record->answer == eVykEmbeddedFileHandled) {
        *buffer = record->supplied.data();
        *size = record->supplied.size();
    }
    return record->answer;
}

int ReadMediaCallback(void* userData, VykClassId classId, const char* fileName, const void* buffer, size_t size)
{
    auto* record = static_cast<MediaCallbackRecord*>(userData);
    record->names.push_back(fileName);
    record->classes.push_back(classId);
    // The bytes are copied during the call, with their explicit size, so null bytes survive and
    // the record does not depend on the reader's buffer afterwards.
    record->bytes.emplace_back(static_cast<const char*>(buffer), size);
    return record->answer;
}

// Each case pairs an answer of the write callback with one of the read callback, or with no read
// callback, and checks where the bytes end up: in the media folder, in the callback's record, in
// both or in neither.
TEST_F(NativeVyk7Media, EmbeddedFileCallbacksSupplyAndTakeTheBytes)
{
    const std::string onDisk = PathOf("sources/clip.png");
    const std::string virtualFile = PathOf("sources/virtual.png");
    WriteMediaFile(onDisk, "disk bytes");
    const int none = -1;
    const struct {
        const char* name;
        int writeAnswer;
        int readAnswer; // none: no read callback
        const char* file;
        const char* extracted; // the media file's bytes after the read; null: none
        const char* handedOver; // the bytes the read callback got; null: not called
    } cases[] = {
        {"write skips", eVykEmbeddedFileStop, none, "clip", nullptr, nullptr},
        {"write reads the disk", eVykEmbeddedFileDefault, none, "clip", "disk bytes", nullptr},
        {"write takes the callback's bytes", eVykEmbeddedFileHandled, none, "virtual", "supplied bytes", nullptr},
        {"read takes the bytes", eVykEmbeddedFileHandled, eVykEmbeddedFileHandled, "virtual", nullptr,
         "supplied bytes"},
        {"read skips", eVykEmbeddedFileDefault, eVykEmbeddedFileStop, "clip", nullptr, "disk bytes"},
        {"read lets the reader extract", eVykEmbeddedFileDefault, eVykEmbeddedFileDefault, "clip", "disk bytes",
         "disk bytes"},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // virtual.png is never written to disk, so bytes found for it can only have come from the
        // write callback.
        const std::string source = std::string(c.file) == "clip" ? onDisk : virtualFile;
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykVideo::Create(scene, "video")->SetFileName(source.c_str());
        const std::string folder = PathOf("callback" + std::to_string(count++));
        fs::create_directories(folder);
        const std::string path = folder + "/scene.vyk";

        SetEmbedding(true);
        MediaCallbackRecord written;
        written.answer = c.writeAnswer;
        written.supplied = "supplied bytes";
        VykEmbeddedFileCallback* writeCallback = VykEmbeddedFileCallback::Create(mManager, "write");
        writeCallback->SetWriteCallback(&WriteMediaCallback, &written);
        VykExporter* exporter = VykExporter::Create(mManager, "");
        // The count was already raised for the folder name, so the first case, in callback0, uses
        // 1 % 2 = format 1 and the second uses format 0. The formats alternate over the table.
        ASSERT_TRUE(exporter->Initialize(path.c_str(), count % 2, mSettings));
        exporter->SetEmbeddedFileCallback(writeCallback);
        EXPECT_TRUE(exporter->Export(scene, false));
        exporter->Destroy();
        SetEmbedding(false);
        // The write callback must be asked exactly once, with the full source path, even when it
        // answers that the file is to be skipped or read from disk.
        ASSERT_EQ(written.names, std::vector<std::string>{source});
        EXPECT_EQ(written.classes.front(), VykVideo::ClassId);

        MediaCallbackRecord read;
        read.answer = c.readAnswer;
        VykEmbeddedFileCallback* readCallback = VykEmbeddedFileCallback::Create(mManager, "read");
        readCallback->SetReadCallback(&ReadMediaCallback, &read);
        VykImporter* importer = VykImporter::Create(mManager, "");
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        // Without a read callback the record keeps none as its answer, but nothing asks for it.
        if (c.readAnswer != none)
            importer->SetEmbeddedFileCallback(readCallback);
        VykScene* imported = VykScene::Create(mManager, "read");
        EXPECT_TRUE(importer->Import(imported, false));
        importer->Destroy();

        const std::string media = folder + "/scene.vym/" + c.file + ".png";
        // Checks both directions: the file must exist when bytes are expected and must be absent
        // when the case says null.
        EXPECT_EQ(fs::exists(media), c.extracted != nullptr);
        if (c.extracted) {
            EXPECT_EQ(MediaBytes(media), c.extracted);
        }
        // The read callback receives the bytes before its answer decides about extraction, so
        // "read skips" still records "disk bytes" although no file is written.
        if (c.handedOver) {
            ASSERT_EQ(read.bytes.size(), 1u);
            EXPECT_EQ(read.bytes.front(), c.handedOver);
            EXPECT_EQ(read.names.front(), source);
            EXPECT_EQ(read.classes.front(), VykVideo::ClassId);
        } else {
            EXPECT_TRUE(read.bytes.empty());
        }
        scene->Destroy();
        imported->Destroy();
    }
}

} // namespace vyk7_media_test
