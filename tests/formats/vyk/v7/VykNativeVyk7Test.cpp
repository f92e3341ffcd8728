// The VYK 7 writer and reader: version mapping, round trips of a scene's
// document-level records in the three file types, and files that
// the reader must refuse.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykObjectMetaData.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykStatistics.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include "tests/formats/vyk/common/VykCraftedFields.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "tests/support/VykSceneDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vyk7_test {

// An empty or unknown identifier falls back to 7700 and raises the replaced flag, while a known
// one leaves the flag down. The mapping is not one to one: VYK201600 and VYK201800 both give 7500.
// Record width depends on the version alone and changes between 7400, still narrow, and 7500, the
// first wide one.
TEST(NativeWriter7Versions, IdentifiersMapToHeaderVersionsAndRecordWidths)
{
    const struct {
        const char* identifier;
        int32_t version;
        bool replaced;
        bool wide;
    } cases[] = {
        {"", 7700, true, true},           {"VYK201100", 7100, false, false}, {"VYK201200", 7200, false, false},
        {"VYK201300", 7300, false, false}, {"VYK201400", 7400, false, false}, {"VYK201600", 7500, false, true},
        {"VYK201800", 7500, false, true},  {"VYK201900", 7700, false, true},  {"VYK202000", 7700, false, true},
        {"nonsense", 7700, true, true},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a flag raised by one identifier cannot carry over into the next.
        bool replaced = false;
        const int32_t version = VykNativeWriter7::MapHeaderVersion(c.identifier, &replaced);
        EXPECT_EQ(version, c.version) << c.identifier;
        EXPECT_EQ(replaced, c.replaced) << c.identifier;
        EXPECT_EQ(VykNativeWriter7::Uses64BitRecords(version), c.wide) << c.identifier;
    }
}

// Writes the same content once per file type and reads it into a scene created under another name.
// The final name "myScene" can therefore only come from the file, not from the target. The comment
// text holds a line break to show that control characters survive in all three types.
TEST_F(NativeVyk7, GlobalSettingsDocumentInformationAndUserPropertiesSurviveEveryFileType)
{
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "myScene");
        VykGlobalSettings* settings = scene->GetGlobalSettings();
        ASSERT_NE(settings, nullptr);
        settings->SetCustomFrameRate(47.5);
        settings->SetTimeMode(14);
        settings->SetDefaultCamera("Producer Top");
        AddUserProperties(settings);
        VykDocumentInfo* info = VykDocumentInfo::Create(mManager, "");
        info->mTitle = "The title";
        info->mAuthor = "Somebody";
        info->mComment = "two\nlines";
        scene->SetDocumentInfo(info);

        // The file type is part of the name, so each pass reads the file it has just written and
        // not one left by an earlier pass.
        const std::string path = PathOf("scene" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));

        VykScene* read = VykScene::Create(mManager, "other");
        ASSERT_EQ(Import(read, path), 0);
        EXPECT_STREQ(read->GetName(), "myScene");
        ExpectSameProperties(settings, read->GetGlobalSettings());
        ASSERT_NE(read->GetDocumentInfo(), nullptr);
        EXPECT_EQ(read->GetDocumentInfo()->mTitle, "The title");
        EXPECT_EQ(read->GetDocumentInfo()->mAuthor, "Somebody");
        EXPECT_EQ(read->GetDocumentInfo()->mComment, "two\nlines");
    }
}

// Changes the perspective producer camera and its node of the scene.
void MoveProducerPerspective(VykScene* scene, double fieldOfView, const VykDouble3& position)
{
    // A failed ASSERT returns from this helper only, which is also why it returns void. The
    // calling test carries on after the call with the failure recorded.
    VykCamera* camera = scene->GetGlobalCameraSettings().GetCameraProducerPerspective();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->GetNode(0), nullptr);
    camera->FieldOfView.Set(fieldOfView);
    camera->GetNode(0)->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(position);
}

// Runs the four combinations of a changed or default camera in the file and in the target. The
// target must end up equal to a fresh scene that read the same file. In the case false, true, for
// example, the target's field of view of 77 must give way to what the file yields, even though
// nobody moved that camera before the export.
TEST_F(NativeVyk7, ProducerCamerasAfterAnImportAreThoseAFreshSceneReadsWhateverTheTargetHeldBefore)
{
    const struct {
        bool fileChanged;
        bool targetChanged;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fileChanged << c.targetChanged);
        VykScene* scene = VykScene::Create(mManager, "myScene");
        if (c.fileChanged)
            MoveProducerPerspective(scene, 33.0, VykDouble3(1.0, 2.0, 3.0));
        const std::string path = PathOf("producers.vyk");
        ASSERT_TRUE(Export(scene, path, 0));
        // The fresh import serves as the reference, so the test needs no fixed numbers for the
        // default cameras and holds if those defaults change.
        VykScene* fresh = VykScene::Create(mManager, "fresh");
        ASSERT_EQ(Import(fresh, path), 0);
        VykScene* target = VykScene::Create(mManager, "target");
        // The change is made before the import. Done afterwards, it would overwrite the imported
        // values and the comparison would fail.
        if (c.targetChanged)
            MoveProducerPerspective(target, 77.0, VykDouble3(-5.0, 6.0, -7.0));
        ASSERT_EQ(Import(target, path), 0);
        const VykGlobalCameraSettings& expected = fresh->GetGlobalCameraSettings();
        const VykGlobalCameraSettings& actual = target->GetGlobalCameraSettings();
        // Only the perspective camera is ever moved, but the top and right ones are compared as
        // well, so an import that disturbs them is noticed too.
        const VykCamera* const pairs[][2] = {
            {expected.GetCameraProducerPerspective(), actual.GetCameraProducerPerspective()},
            {expected.GetCameraProducerTop(), actual.GetCameraProducerTop()},
            {expected.GetCameraProducerRight(), actual.GetCameraProducerRight()},
        };
        for (const auto& pair : pairs) {
            ASSERT_NE(pair[0], nullptr);
            ASSERT_NE(pair[1], nullptr);
            ExpectSameProperties(const_cast<VykCamera*>(pair[0]), const_cast<VykCamera*>(pair[1]));
            // The position sits on the camera's node and the field of view on the camera itself,
            // so both objects have to be compared to cover what MoveProducerPerspective changes.
            ASSERT_NE(pair[0]->GetNode(0), nullptr);
            ASSERT_NE(pair[1]->GetNode(0), nullptr);
            ExpectSameProperties(pair[0]->GetNode(0), pair[1]->GetNode(0));
        }
    }
}

// Reads the exported file back through the field layer instead of the importer, so it checks what
// is really stored, including records an importer could skip or replace by defaults.
TEST_F(NativeVyk7, AnEmptySceneWritesTheDocumentLevelSections)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("empty.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenFile(path.c_str())) << status.GetErrorString();
    EXPECT_EQ(io.GetFileVersion(), 7700);
    // A negative index means that no section is current yet. The main section is opened only then,
    // because the field queries below need a current section.
    if (io.GetSectionIndex() < 0) {
        ASSERT_TRUE(io.OpenMainSection()) << status.GetErrorString();
    }
    // A set drops order and repetition: the check below is that exactly these top-level names
    // occur, not where or how often they do.
    std::set<std::string> names;
    for (int32_t i = 0; i < io.GetFieldCount(); ++i)
        names.insert(io.GetFieldName(i));
    const std::set<std::string> expected = {"FileId",      "CreationTime", "Creator",     "GlobalSettings",
                                            "Documents",   "References",   "Definitions", "Objects",
                                            "Connections", "Takes"};
    EXPECT_EQ(names, expected);
    ASSERT_TRUE(io.BeginReadField("Documents"));
    ASSERT_TRUE(io.BeginReadBlock());
    // The fallback differs from the expected value, so a missing field fails the check. The same
    // holds for "RootNode" below, where a fallback of -1 keeps an absent field apart from a stored
    // 0.
    EXPECT_EQ(io.ReadIntField("Count", 0), 1);
    ASSERT_TRUE(io.BeginReadField("Document"));
    // Values of a field are read in sequence. The id is read and dropped only to reach the name
    // behind it.
    io.ReadInt64();
    EXPECT_STREQ(io.ReadString(), "myScene");
    ASSERT_TRUE(io.BeginReadBlock());
    EXPECT_EQ(io.ReadInt64Field("RootNode", -1), 0);
    // Blocks and fields are closed from the inside out, first "Document" and then "Documents".
    // This brings the reader back to the top level, where "Definitions" can be found.
    io.EndReadBlock();
    io.EndReadField();
    io.EndReadBlock();
    io.EndReadField();
    ASSERT_TRUE(io.BeginReadField("Definitions"));
    ASSERT_TRUE(io.BeginReadBlock());
    // A scene without objects still defines one type, the global settings, so the count is 1 and
    // not 0.
    EXPECT_EQ(io.GetFieldInstanceCount("ObjectType"), 1);
    ASSERT_TRUE(io.BeginReadField("ObjectType"));
    EXPECT_STREQ(io.ReadString(), "GlobalSettings");
    // The "Definitions" levels still open are not unwound, since nothing more is read after this.
    // The file is closed before its size is taken from disk.
    io.Close();
    // Files of the empty scene are whole 16-byte blocks.
    EXPECT_EQ(std::filesystem::file_size(path) % 16, 0u);
}

// According to the version table tested above, these identifiers give 7400 and 7100 with narrow
// records and 7500 with wide ones. Both record widths therefore pass through the importer, which
// gets no hint about the version from the caller.
TEST_F(NativeVyk7, OlderHeaderVersionsOpenOnTheRetryWithNarrowRecords)
{
    for (const char* version : {"VYK201400", "VYK201100", "VYK201800"}) {
        SCOPED_TRACE(version);
        VykScene* scene = VykScene::Create(mManager, "myScene");
        scene->GetGlobalSettings()->SetCustomFrameRate(12.5);
        const std::string path = PathOf(std::string(version) + ".vyk");
        ASSERT_TRUE(Export(scene, path, 0, version));
        VykScene* read = VykScene::Create(mManager, "other");
        ASSERT_EQ(Import(read, path), 0);
        ExpectSameProperties(scene->GetGlobalSettings(), read->GetGlobalSettings());
    }
}

// Besides the error code, each cut must leave the target scene exactly as it was: its name, its
// own child node and everything else the dump shows.
TEST_F(NativeVyk7, TruncatedFilesAreRefusedAsCorrupt)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("whole.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    const std::string bytes = VykTestTempFolder::ReadFile(path);
    // With more than 200 bytes, each listed length is a real cut, and half the file is still at
    // least 100 bytes, well behind the header.
    ASSERT_GT(bytes.size(), 200u);
    // A file without a whole binary header is no VYK file to the importer
    // (code 1); one cut after its header is corrupt (code 7).
    const struct {
        // The first two cases lie on either side of the header's end: 20 bytes stop inside it and
        // give code 1, while 27 bytes hold all of it and give code 7.
        size_t length;
        int code;
    } cases[] = {{20, 1}, {27, 7}, {100, 7}, {bytes.size() / 2, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string cut = MakeFile("cut.vyk", bytes.substr(0, c.length));
        VykScene* read = VykScene::Create(mManager, "untouched");
        // Gives the scene content of its own, so that an import which clears the target before
        // noticing the damage shows up in the dump.
        VykNode* own = VykNode::Create(read, "own");
        read->GetRootNode()->AddChild(own);
        const std::string before = vyk_scene_dump::DumpScene(read, "");
        VykImporter* importer = VykImporter::Create(mManager, "");
        // The refusal may come from Initialize or from Import. If Initialize fails, Import is not
        // called, and in both cases the importer's status holds the code checked below.
        const bool imported = importer->Initialize(cut.c_str(), -1, mSettings) && importer->Import(read, false);
        EXPECT_FALSE(imported);
        EXPECT_EQ(importer->GetStatus().GetCode(), c.code);
        EXPECT_STRNE(importer->GetStatus().GetErrorString(), "");
        // The status belongs to the importer, so its code and text are checked before the importer
        // is destroyed.
        importer->Destroy();
        EXPECT_STREQ(read->GetName(), "untouched");
        EXPECT_EQ(vyk_scene_dump::DumpScene(read, ""), before);
    }
}

TEST_F(NativeVyk7, AFileCutOrDamagedInItsFooterIsRefusedAsCorrupt)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("whole.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    const std::string bytes = VykTestTempFolder::ReadFile(path);
    // The footer (id, 1 to 16 padding bytes, 128-byte block, magic) is 161 to
    // 176 bytes long and ends the file on a multiple of 16.
    constexpr size_t kLongestFooter = 16 + 16 + 128 + 16;
    // The longest footer is 176 bytes, so after the largest cut more than 200 bytes remain. The
    // header is then still whole, and the expected result is the corrupt-file code, not the one
    // for a file that is not recognised.
    ASSERT_GT(bytes.size(), kLongestFooter + 200);
    ASSERT_EQ(bytes.size() % 16, 0u);
    {
        // The undamaged file must import first. Otherwise the refusals below could have a cause
        // other than the cut.
        VykScene* read = VykScene::Create(mManager, "whole");
        EXPECT_EQ(Import(read, path), 0);
    }
    // Cut at every byte of the footer region, up to removing the whole footer.
    for (size_t missing = 1; missing <= kLongestFooter; ++missing) {
        SCOPED_TRACE(testing::Message() << "missing " << missing);
        // A footer can be as short as 161 bytes. In that case the last steps also remove up to 15
        // bytes of what stands before it, and the file must be refused just the same.
        const std::string cut = MakeFile("cut.vyk", bytes.substr(0, bytes.size() - missing));
        VykScene* read = VykScene::Create(mManager, "untouched");
        EXPECT_EQ(Import(read, cut), VykStatus::InvalidFile);
        EXPECT_STREQ(read->GetName(), "untouched");
    }
    // One byte changed, counted from the end of the file.
    const struct {
        // Distance 1 is the last byte of the file. The magic covers distances 1 to 16 and the
        // 128-byte block 17 to 144, so distance 145 is the padding byte next to the block. Within
        // the block the section size takes 144 to 141, the section version 140 to 137, and the
        // rest starts at 136.
        size_t fromEnd;
        const char* what;
    } flips[] = {
        {1, "last byte of the magic"},
        {16, "first byte of the magic"},
        {17, "last byte of the zero block"},
        {100, "inside the zero block"},
        {136, "first byte after the version"},
        {140, "first byte of the section version"},
        {144, "first byte of the section size"},
        {141, "last byte of the section size"},
        {145, "last padding byte"},
    };
    for (const auto& f : flips) {
        SCOPED_TRACE(f.what);
        std::string damaged = bytes;
        // XOR with a value other than zero changes any byte, whatever it was. A byte of the zero
        // block becomes 0x5A, for instance. Writing a fixed value instead could leave a byte
        // unchanged by chance.
        damaged[damaged.size() - f.fromEnd] = static_cast<char>(damaged[damaged.size() - f.fromEnd] ^ 0x5A);
        const std::string file = MakeFile("damaged.vyk", damaged);
        VykScene* read = VykScene::Create(mManager, "untouched");
        EXPECT_EQ(Import(read, file), VykStatus::InvalidFile);
        EXPECT_STREQ(read->GetName(), "untouched");
    }
}

// The first case removes nothing and must succeed, which proves that the encrypted file is
// readable as written. The others cut at the borders of the plain footer layout: 16 for the magic,
// 17 for one byte more, 144 for the magic and the block, and 176 for the longest footer.
TEST_F(NativeVyk7, AnEncryptedFileCutInItsFooterIsRefusedAsCorrupt)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("encrypted.vyk");
    ASSERT_TRUE(Export(scene, path, 2));
    const std::string bytes = VykTestTempFolder::ReadFile(path);
    ASSERT_GT(bytes.size(), 400u);
    const struct {
        size_t missing;
        int code;
    } cases[] = {{0, 0}, {1, 7}, {16, 7}, {17, 7}, {144, 7}, {160, 7}, {176, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        const std::string cut = MakeFile("cut.vyk", bytes.substr(0, bytes.size() - c.missing));
        VykScene* read = VykScene::Create(mManager, "untouched");
        EXPECT_EQ(Import(read, cut), c.code);
        // The target takes over the document's name only when the import succeeds, so the name
        // also shows whether a refused file touched the scene.
        EXPECT_STREQ(read->GetName(), c.code == 0 ? "myScene" : "untouched");
    }
}

// The section claims a count of 0 but does contain a "Document" field. That entry must not rescue
// the file: the import is refused and the target keeps its name.
TEST_F(NativeVyk7, ADocumentsSectionWithoutDocumentsIsCorrupt)
{
    const std::string path = PathOf("nodocuments.vyk");
    {
        // The inner scope ends the writer's life before the import starts, so the file is closed
        // and complete when it is read.
        VykStatus status;
        VykFieldIO io(true, &status);
        ASSERT_TRUE(vyk_crafted_fields::OpenCrafted(io, path, 7700));
        io.BeginWriteField("Documents");
        io.BeginWriteBlock();
        io.WriteIntField("Count", 0);
        io.BeginWriteField("Document");
        io.WriteInt64(1);
        io.WriteString("named");
        io.WriteString("Scene");
        io.EndWriteField();
        io.EndWriteBlockAndField();
        ASSERT_TRUE(vyk_crafted_fields::CloseCrafted(io, status));
    }
    VykScene* read = VykScene::Create(mManager, "target");
    EXPECT_EQ(Import(read, path), VykStatus::InvalidFile);
    EXPECT_STREQ(read->GetName(), "target");
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7, ARecordWithABrokenLengthIsRefusedAsCorrupt)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("whole.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    const std::string bytes = VykTestTempFolder::ReadFile(path);
    // A binary record: end offset, value count and value bytes (8 bytes
    // each from 7500 on), the name's length, the name.
    const size_t name = bytes.find(std::string("\x09", 1) + "Documents");
    ASSERT_NE(name, std::string::npos);
    // Three numbers of 8 bytes stand before the name's length byte, so the record begins 24 bytes
    // earlier, with its end offset.
    const size_t record = name - 24;
    // The offset is stored with its lowest byte first, so it is put together from byte 7 down to
    // byte 0. The bytes 34 12 followed by zeros give 0x1234.
    uint64_t original = 0;
    for (int b = 7; b >= 0; --b)
        original = (original << 8) | static_cast<uint8_t>(bytes[record + b]);
    // Confirms that the number found really is an end offset, behind the name and inside the file,
    // before the test overwrites it.
    ASSERT_GT(original, name);
    ASSERT_LT(original, bytes.size());
    // The three bad ends are one far beyond the file, one equal to the record's own start, which
    // would lead a reader back to the same record, and one just a single byte too large.
    for (const uint64_t end : {uint64_t{0x7fffffffffffff00}, uint64_t{record}, uint64_t{bytes.size() + 1}}) {
        SCOPED_TRACE(end);
        // Each case starts from the undamaged bytes and replaces only the 8 bytes of the end
        // offset, again lowest byte first.
        std::string damaged = bytes;
        for (int b = 0; b < 8; ++b)
            damaged[record + b] = static_cast<char>((end >> (8 * b)) & 0xff);
        const std::string file = MakeFile("damaged.vyk", damaged);
        VykScene* read = VykScene::Create(mManager, "untouched");
        EXPECT_EQ(Import(read, file), VykStatus::InvalidFile);
        EXPECT_STREQ(read->GetName(), "untouched");
    }
}

} // namespace vyk7_test

namespace vyk7_test {

// A file whose "GlobalSettings" holds the "P" fields that write() adds.
template <typename Fill>
std::string WriteGlobalSettingsFile(const std::string& path, Fill write)
{
    // Declared before the field object that keeps working with its address, so it is destroyed
    // after it.
    VykStatus status;
    VykFieldIO io(true, &status);
    // EXPECT is used here because ASSERT returns without a value and so does not compile in a
    // function that returns a string.
    EXPECT_TRUE(vyk_crafted_fields::OpenCrafted(io, path, 7700));
    io.BeginWriteField("GlobalSettings");
    io.BeginWriteBlock();
    io.BeginWriteField("Properties70");
    io.BeginWriteBlock();
    // The callback runs with the "Properties70" block open and has to end every field it begins.
    // Otherwise the two closing calls below would close the wrong levels.
    write(io);
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
    // The importer refuses a file whose documents count is 0, so the crafted settings need a scene
    // entry beside them to be read at all.
    vyk_crafted_fields::SceneDocument(io, 1, "crafted");
    EXPECT_TRUE(vyk_crafted_fields::CloseCrafted(io, status));
    return path;
}

// "P" entries cut short after their name, after their type, or empty: each
// is skipped and the entries after them still read.
TEST_F(NativeVyk7, PropertyEntriesCutShortAreSkipped)
{
    const std::string path = WriteGlobalSettingsFile(PathOf("cut.vyk"), [](VykFieldIO& io) {
        io.BeginWriteField("P");
        io.EndWriteField();
        io.BeginWriteField("P");
        io.WriteString("onlyName");
        io.EndWriteField();
        io.BeginWriteField("P");
        io.WriteString("nameAndType");
        io.WriteString("KString");
        io.EndWriteField();
        // A complete entry for comparison: name, type, an empty string, the flag "U" and the
        // value. Because it stands last, it is found only if the reader got past the three short
        // entries in front of it.
        io.BeginWriteField("P");
        io.WriteString("after");
        io.WriteString("KString");
        io.WriteString("");
        io.WriteString("U");
        io.WriteString("kept");
        io.EndWriteField();
    });
    VykScene* read = VykScene::Create(mManager, "target");
    ASSERT_EQ(Import(read, path), 0);
    VykGlobalSettings* settings = read->GetGlobalSettings();
    EXPECT_FALSE(settings->FindProperty("onlyName").IsValid());
    EXPECT_EQ(settings->FindProperty("after").GetString(), "kept");
}

// Begins a user-defined "P" field of a blob with its byte count.
void BeginBlob(VykFieldIO& io, const char* name, int32_t count)
{
    // The field is left open. The caller either adds the data block and closes both, or ends the
    // field at once to leave the block out. The count is written as given and not compared with
    // the data, so the tests can state a false one.
    io.BeginWriteField("P");
    io.WriteString(name);
    io.WriteString("Blob");
    io.WriteString("");
    io.WriteString("U");
    io.WriteInt(count);
}

TEST_F(NativeVyk7, BlobValuesAndLongNamesAreReadSoundly)
{
    // Far longer than usual names, to show that a name is not cut on reading: the value must be
    // found under all 5000 characters.
    const std::string longName(5000, 'n');
    const std::string path = WriteGlobalSettingsFile(PathOf("blobs.vyk"), [&](VykFieldIO& io) {
        // Surplus bytes of the last value are ignored.
        BeginBlob(io, "surplus", 2);
        io.BeginWriteBlock();
        io.BeginWriteField("BinaryData");
        // Three bytes are written for a stated count of 2, so the count decides and the blob read
        // back is "xy".
        io.WriteRaw("xyz", 3);
        io.EndWriteField();
        io.EndWriteBlockAndField();
        // A count without its block is not stored.
        BeginBlob(io, "noblock", 3);
        io.EndWriteField();
        io.BeginWriteField("P");
        io.WriteString(longName.c_str());
        io.WriteString("KString");
        io.WriteString("");
        io.WriteString("U");
        io.WriteString("a value under a long name");
        io.EndWriteField();
    });
    VykScene* read = VykScene::Create(mManager, "target");
    ASSERT_EQ(Import(read, path), 0);
    VykGlobalSettings* settings = read->GetGlobalSettings();
    const VykBlob surplus = settings->FindProperty("surplus").GetBlob();
    ASSERT_EQ(surplus.GetSize(), 2);
    EXPECT_EQ(std::string(static_cast<const char*>(surplus.GetData()), 2), "xy");
    // The stated count of 3 must not produce a blob of three bytes when no data came with it.
    EXPECT_EQ(settings->FindProperty("noblock").GetBlob().GetSize(), 0);
    EXPECT_EQ(settings->FindProperty(longName.c_str()).GetString(), "a value under a long name");
}

// In contrast to a broken file structure, a damaged blob is reported with the general error code
// and a message telling which way it failed. The scene's global settings stay available, but the
// property holds no data, not even the four bytes that were present in the case of ten.
TEST_F(NativeVyk7, DamagedBlobValuesLeaveThePropertyAndReportCode1)
{
    const struct {
        const char* what;
        int32_t count;
        bool rawChunk;
        const char* message;
    } cases[] = {
        {"negative count", -5, true, "Error decoding binary data chunk. Cannot write data."},
        {"a chunk that is no bytes", 4, false, "Error decoding binary data chunk. The file may be corrupted."},
        {"four bytes of ten", 10, true, "Error decoding binary data chunk. The file may be corrupted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteGlobalSettingsFile(PathOf("damaged.vyk"), [&](VykFieldIO& io) {
            BeginBlob(io, "damaged", c.count);
            io.BeginWriteBlock();
            io.BeginWriteField("BinaryData");
            if (c.rawChunk)
                io.WriteRaw("abcd", 4);
            else
                io.WriteInt(7);
            io.EndWriteField();
            io.EndWriteBlockAndField();
        });
        VykImporter* importer = VykImporter::Create(mManager, "");
        // Opening must succeed for every case, because the damage lies in a property value and is
        // expected to be reported by the import.
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        VykScene* read = VykScene::Create(mManager, "target");
        // The result is judged by the status and by the scene, so the return value is left
        // unchecked.
        importer->Import(read, false);
        EXPECT_EQ(importer->GetStatus().GetCode(), VykStatus::UnknownError);
        EXPECT_STREQ(importer->GetStatus().GetErrorString(), c.message);
        EXPECT_EQ(read->GetGlobalSettings()->FindProperty("damaged").GetBlob().GetSize(), 0);
        importer->Destroy();
    }
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7, OpeningTellsVersionStatisticsFrameRateAndAxes)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    scene->GetGlobalSettings()->SetTimeMode(14);
    VykObjectMetaData::Create(scene, "one");
    VykObjectMetaData::Create(scene, "two");
    const std::string path = PathOf("open.vyk");
    ASSERT_TRUE(Export(scene, path, 0));

    // Taken before the reader is constructed, so the comparison below covers whatever the
    // constructor might create in the manager.
    const int objects = mManager->GetObjectCount();
    VykStatus status;
    VykNativeReader7 reader(mManager, nullptr, 0, &status);
    // The global settings read at open are made only once needed.
    EXPECT_EQ(mManager->GetObjectCount(), objects);
    EXPECT_FALSE(reader.IsFileOpen());
    ASSERT_TRUE(reader.FileOpen(path.c_str(), 1 | 2));
    EXPECT_TRUE(reader.IsFileOpen());
    int major = 0;
    int minor = 0;
    int revision = 0;
    EXPECT_TRUE(reader.GetVersion(major, minor, revision));
    // Puts the three parts together again: major 7, minor 7 and revision 0 give 7700.
    EXPECT_EQ(major * 1000 + minor * 100 + revision, 7700);
    VykStatistics statistics;
    ASSERT_TRUE(reader.GetStatistics(&statistics));
    // Collected by name because the position of an item is not part of the check. A name that is
    // missing reads as 0 from the map and so fails the comparison.
    std::map<std::string, int> counts;
    for (int i = 0; i < statistics.GetNbItems(); ++i) {
        VykString name;
        int count = 0;
        ASSERT_TRUE(statistics.GetItemPair(i, name, count));
        counts[name.Buffer()] = count;
    }
    EXPECT_EQ(counts["ObjectMetaData"], 2);
    EXPECT_EQ(counts["GlobalSettings"], 1);
    VykTimeMode mode = VykTimeMode::Default;
    EXPECT_TRUE(reader.GetFrameRate(mode));
    EXPECT_EQ(static_cast<int>(mode), 14);
    VykAxisSystem axes;
    VykSystemUnit unit;
    EXPECT_TRUE(reader.GetAxisInfo(&axes, &unit));
    // A missing output pointer makes the call return false but is no error of the reader: the
    // status checked next must still be 0.
    EXPECT_FALSE(reader.GetAxisInfo(nullptr, &unit));
    EXPECT_EQ(status.GetCode(), 0) << status.GetErrorString();

    EXPECT_TRUE(reader.FileClose());
    EXPECT_FALSE(reader.IsFileOpen());
    // Closing twice is reported: the second call returns false and sets the status, whereas the
    // first one leaves the reader closed without an error.
    EXPECT_FALSE(reader.FileClose());
    EXPECT_EQ(status.GetCode(), VykStatus::UnknownError);
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
}

} // namespace vyk7_test

namespace vyk7_test {

// The importer chooses its reader by opening the file once to probe it; what
// the header tells (scene information, statistics, version) comes with the
// chosen reader's own open.
TEST_F(NativeVyk7, AnImporterTellsTheHeaderOfTheFileItProbed)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykObjectMetaData::Create(scene, "one");
    VykDocumentInfo* info = VykDocumentInfo::Create(mManager, "");
    info->mTitle = "Probed";
    scene->SetDocumentInfo(info);
    const std::string path = PathOf("probed.vyk");
    ASSERT_TRUE(Export(scene, path, 0));

    VykImporter* importer = VykImporter::Create(mManager, "");
    // Has to come before Initialize, which opens the file and gathers the statistics. Import is
    // not called in this test, so everything checked below must be known after Initialize.
    importer->SetParseForStatistics(true);
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
    int major = 0;
    int minor = 0;
    int revision = 0;
    importer->GetFileVersion(major, minor, revision);
    EXPECT_EQ(major * 1000 + minor * 100 + revision, 7700);
    ASSERT_NE(importer->GetSceneInfo(), nullptr);
    EXPECT_STREQ(importer->GetSceneInfo()->mTitle, "Probed");
    VykStatistics statistics;
    ASSERT_TRUE(importer->GetStatistics(&statistics));
    int metaData = 0;
    for (int i = 0; i < statistics.GetNbItems(); ++i) {
        VykString name;
        int count = 0;
        ASSERT_TRUE(statistics.GetItemPair(i, name, count));
        // The count stays 0 if the type is not listed, so a missing item fails the check below.
        if (name == "ObjectMetaData")
            metaData = count;
    }
    EXPECT_EQ(metaData, 1);
    EXPECT_EQ(importer->GetStatus().GetCode(), 0);
    importer->Destroy();
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7, WritingLeavesTheMediaFolderBesideTheFile)
{
    const std::string path = PathOf("kept.vyk");
    // The folder shares the file's base name, which ties it to the export. Its content must
    // survive both a first write and a second one that replaces the file in another type.
    std::filesystem::create_directories(PathOf("kept.vym"));
    MakeFile("kept.vym/texture.png", "pixels");
    VykScene* scene = VykScene::Create(mManager, "myScene");
    ASSERT_TRUE(Export(scene, path, 0));
    ASSERT_TRUE(Export(scene, path, 1));
    EXPECT_EQ(ReadAll(PathOf("kept.vym/texture.png")), "pixels");
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7, ADocumentEntryOfAClassThatIsNoDocumentMakesNothing)
{
    const std::string path = PathOf("notadocument.vyk");
    {
        VykStatus status;
        VykFieldIO io(true, &status);
        ASSERT_TRUE(vyk_crafted_fields::OpenCrafted(io, path, 7700));
        io.BeginWriteField("Documents");
        io.BeginWriteBlock();
        // The count agrees with the two entries, so the class of the second one, "Model", is the
        // only thing that can make the import fail.
        io.WriteIntField("Count", 2);
        const struct {
            int64_t id;
            const char* name;
            const char* type;
        } entries[] = {{1, "crafted", "Scene"}, {2, "notADocument", "Model"}};
        for (const auto& e : entries) {
            io.BeginWriteField("Document");
            io.WriteInt64(e.id);
            io.WriteString(e.name);
            io.WriteString(e.type);
            io.BeginWriteBlock();
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
        ASSERT_TRUE(vyk_crafted_fields::CloseCrafted(io, status));
    }
    VykImporter* importer = VykImporter::Create(mManager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
    VykScene* read = VykScene::Create(mManager, "target");
    EXPECT_FALSE(importer->Import(read, false));
    importer->Destroy();
    // Searches the whole manager and not just the target scene, since an object made by mistake
    // could exist without being connected to any scene.
    for (int i = 0; i < mManager->GetObjectCount(); ++i)
        EXPECT_STRNE(mManager->GetObject(i)->GetName(), "notADocument");
}

} // namespace vyk7_test

namespace vyk7_test {

// Files of version 7.0 hold "GlobalSettings" inside "Objects": such a record
// reaches the scene's own global settings.
TEST_F(NativeVyk7, AGlobalSettingsRecordInsideObjectsReachesTheScene)
{
    const std::string path = PathOf("seven.vyk");
    {
        VykStatus status;
        VykFieldIO io(false, &status);
        ASSERT_TRUE(vyk_crafted_fields::OpenCrafted(io, path, 7000)) << status.GetErrorString();
        vyk_crafted_fields::SceneDocument(io, 1, "old");
        // Declares the type before "Objects" uses it, in the same order as an ordinary file, where
        // the definitions precede the objects.
        vyk_crafted_fields::Definitions(io, {"GlobalSettings"});
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        io.BeginWriteField("GlobalSettings");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 1000);
        io.BeginWriteField("Properties70");
        io.BeginWriteBlock();
        io.BeginWriteField("P");
        io.WriteString("TimeMode");
        io.WriteString("enum");
        io.WriteString("");
        // The flags are empty, unlike the "U" of the user-defined entries in other tests:
        // "TimeMode" is a property the settings already have, so the value 11 must land in it.
        io.WriteString("");
        io.WriteInt(11);
        io.EndWriteField();
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
        ASSERT_TRUE(vyk_crafted_fields::CloseCrafted(io, status));
    }
    // Works without a status object, so the two calls below are judged by their return values
    // alone.
    VykNativeReader7 reader(mManager, nullptr, 0, nullptr);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    VykScene* read = VykScene::Create(mManager, "target");
    ASSERT_TRUE(reader.Read(read));
    EXPECT_EQ(read->GetGlobalSettings()->GetTimeMode(), 11);
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7, TheSceneThumbnailTravelsWithTheDocumentInformation)
{
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "myScene");
        VykDocumentInfo* info = VykDocumentInfo::Create(mManager, "");
        info->mTitle = "pictured";
        VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "");
        thumbnail->SetDataFormat(VykThumbnail::eRGBA_32);
        thumbnail->SetSize(VykThumbnail::e64x64);
        ASSERT_NE(thumbnail->GetThumbnailImage(), nullptr);
        // The cast keeps the low 8 bits, so i = 20 gives 260 and is stored as 4. Neighbouring
        // bytes always differ, which makes a shifted, swapped or blank picture fail the
        // comparison.
        for (int i = 0; i < thumbnail->GetSizeInBytes(); ++i)
            thumbnail->GetThumbnailImage()[i] = static_cast<uint8_t>(i * 13);
        info->SetSceneThumbnail(thumbnail);
        scene->SetDocumentInfo(info);
        const std::string path = PathOf("thumb" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));

        VykScene* read = VykScene::Create(mManager, "other");
        ASSERT_EQ(Import(read, path), 0);
        ASSERT_NE(read->GetDocumentInfo(), nullptr);
        const VykThumbnail* copy = read->GetDocumentInfo()->GetSceneThumbnail();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetDataFormat(), VykThumbnail::eRGBA_32);
        EXPECT_EQ(copy->GetSize(), VykThumbnail::e64x64);
        // An ASSERT, because memcmp runs over this many bytes of both pictures and would read past
        // the end of a shorter one.
        ASSERT_EQ(copy->GetSizeInBytes(), thumbnail->GetSizeInBytes());
        EXPECT_EQ(std::memcmp(copy->GetThumbnailImage(), thumbnail->GetThumbnailImage(),
                              static_cast<size_t>(copy->GetSizeInBytes())),
                  0);

        // One importer, two imports: the second document gets the picture
        // too, not only the texts.
        VykImporter* importer = VykImporter::Create(mManager, "");
        // Called once for both imports below, so the second one depends on what the importer still
        // holds after the first.
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        for (const char* name : {"first", "second"}) {
            SCOPED_TRACE(name);
            VykScene* target = VykScene::Create(mManager, name);
            ASSERT_TRUE(importer->Import(target, false));
            ASSERT_NE(target->GetDocumentInfo(), nullptr);
            EXPECT_STREQ(target->GetDocumentInfo()->mTitle.Buffer(), "pictured");
            const VykThumbnail* again = target->GetDocumentInfo()->GetSceneThumbnail();
            ASSERT_NE(again, nullptr);
            ASSERT_EQ(again->GetSizeInBytes(), thumbnail->GetSizeInBytes());
            EXPECT_EQ(std::memcmp(again->GetThumbnailImage(), thumbnail->GetThumbnailImage(),
                                  static_cast<size_t>(again->GetSizeInBytes())),
                      0);
        }
        importer->Destroy();
    }
}

} // namespace vyk7_test

namespace vyk7_test {

// The exported scene was given no document information, yet the document read must have some, with
// the chosen extraction folder recorded in it.
TEST_F(NativeVyk7, TheMediaFolderIsRecordedInTheDocumentInformation)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("media.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        // A new reader for each pass, so a folder chosen in one cannot affect another. The folder
        // is set after opening and before Read, which is the call that fills in the document
        // information.
        VykNativeReader7 reader(mManager, nullptr, 0, nullptr);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        if (chosen)
            reader.SetEmbeddingExtractionFolder("/media/chosen/");
        // A plain document instead of a scene shows that the folder is recorded without any scene
        // being involved on the reading side.
        VykDocument* read = VykDocument::Create(mManager, "plain");
        ASSERT_TRUE(reader.Read(read));
        // Nothing was extracted and no folder chosen: nothing recorded.
        ASSERT_NE(read->GetDocumentInfo(), nullptr);
        EXPECT_EQ(read->GetDocumentInfo()->EmbeddedUrl.GetString(), chosen ? "/media/chosen/" : "");
    }
}

} // namespace vyk7_test
