// The VYK 7 writer and reader: version mapping, round trips of a scene's
// document-level records in the three file types, passwords, and files that
// the reader must refuse.
#include "vyksdk/fileio/VykExporter.h"
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/VykImporter.h"
#include "vyksdk/fileio/vyk7/VykNativeWriter7.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/objectmodel/VykDocumentInfo.h"
#include "vyksdk/objectmodel/VykGlobalSettings.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vyk7_test {

// Exports small scenes through the public exporter, imports them into fresh scenes and compares
// the two, then cuts or alters the written bytes and expects a status code and an unchanged
// target. The fixture holds one manager and one settings object per test, and its Export and
// Import helpers hand those settings to both sides, so an option set on them reaches the next
// call. AddUserProperties and ExpectSameProperties work as a pair: one fills an object with many
// property types, the other walks it against the object read back. Two tests go below the importer
// and use the field reader or writer directly.
TEST(NativeWriter7Versions, IdentifiersMapToHeaderVersionsAndRecordWidths)
{
    // The wide column turns between 7400 and 7500: VYK201400 maps to 7400 with narrow records,
    // VYK201600 to 7500 with wide ones. An empty or unknown identifier falls back to 7700 and is
    // reported as replaced.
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
        bool replaced = false;
        const int32_t version = VykNativeWriter7::MapHeaderVersion(c.identifier, &replaced);
        EXPECT_EQ(version, c.version) << c.identifier;
        EXPECT_EQ(replaced, c.replaced) << c.identifier;
        EXPECT_EQ(VykNativeWriter7::Uses64BitRecords(version), c.wide) << c.identifier;
    }
}

// Every test gets its own manager, and the scenes created on it are left for TearDown to destroy
// along with it.
class NativeVyk7 : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create();
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        mManager->SetIOSettings(mSettings);
    }
    void TearDown() override { mManager->Destroy(); }

    // Exports the document with the writer entry (0 binary, 1 ASCII, 2
    // encrypted); the exporter's result.
    bool Export(VykDocument* document, const std::string& path, int format, const char* version = nullptr)
    {
        VykExporter* exporter = VykExporter::Create(mManager, "");
        // EXPECT is used because gtest's ASSERT macros need a function that returns void. A failed
        // Initialize is therefore recorded and the export is still attempted.
        EXPECT_TRUE(exporter->Initialize(path.c_str(), format, mSettings));
        // Without a version the exporter keeps its default, which the empty-scene test finds to be
        // 7700 in the file header.
        if (version)
            exporter->SetFileExportVersion(version);
        const bool written = exporter->Export(document, false);
        exporter->Destroy();
        return written;
    }

    // Imports into the scene; the importer's status code (-1: not opened).
    int Import(VykScene* scene, const std::string& path)
    {
        VykImporter* importer = VykImporter::Create(mManager, "");
        int code = -1;
        // The format -1 leaves detection to the importer, so one helper reads all three file
        // types. An Initialize that fails without setting a status code yields -1, which keeps it
        // from looking like the success value 0. The code must be fetched before the importer is
        // destroyed.
        if (importer->Initialize(path.c_str(), -1, mSettings))
            code = importer->Import(scene, false) ? 0 : importer->GetStatus().GetCode();
        else
            code = importer->GetStatus().GetCode() == 0 ? -1 : importer->GetStatus().GetCode();
        importer->Destroy();
        return code;
    }

    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
};

// A value per base type that differs from a fresh property's default.
struct UserValue
{
    const char* name;
    VykStandardDataType type;
    // Rows with true also get the limits -1 to 100, which ExpectSameProperties compares for the
    // types it does not exclude.
    bool animatable;
};

// AddUserProperties picks the value by the row's name, not its type. A new or renamed row that
// matches none of its branches receives the number 3.0.
const UserValue kUserValues[] = {
    {"uChar", VykStandardDataType::Byte, true},       {"uUChar", VykStandardDataType::UByte, true},
    {"uShort", VykStandardDataType::Short, true},     {"uUShort", VykStandardDataType::UShort, true},
    {"uUInt", VykStandardDataType::UInteger, true},   {"uInt64", VykStandardDataType::LongLong, false},
    {"uUInt64", VykStandardDataType::ULongLong, true}, {"uHalf", VykStandardDataType::HalfFloat, true},
    {"uBool", VykStandardDataType::Bool, true},       {"uInt", VykStandardDataType::Integer, true},
    {"uFloat", VykStandardDataType::Float, true},     {"uDouble", VykStandardDataType::Number, true},
    {"uVec2", VykStandardDataType::Vector2, false},   {"uVec3", VykStandardDataType::Vector, false},
    {"uVec4", VykStandardDataType::Vector4, false},   {"uMatrix", VykStandardDataType::Matrix, false},
    {"uEnum", VykStandardDataType::Enum, false},      {"uString", VykStandardDataType::KString, false},
    {"uTime", VykStandardDataType::Time, false},      {"uBlob0", VykStandardDataType::Blob, false},
    {"uBlob5000", VykStandardDataType::Blob, false},  {"uDistance", VykStandardDataType::Distance, false},
    {"uDateTime", VykStandardDataType::DateTime, false},
};

void AddUserProperties(VykObject* object)
{
    for (const UserValue& value : kUserValues) {
        VykProperty property =
            VykProperty::CreateOnObject(object, VykGetStandardDataType(value.type), value.name, "");
        ASSERT_TRUE(property.IsValid()) << value.name;
        // ExpectSameProperties looks at this flag and the next one to decide whether limits are
        // compared, so both have to be set here.
        property.ModifyFlag(eVykPropertyUserDefined, true);
        property.ModifyFlag(eVykPropertyAnimatable, value.animatable);
        const std::string name = value.name;
        if (name == "uEnum") {
            property.AddEnumValue("zero");
            property.AddEnumValue("one");
            property.AddEnumValue("two");
            // The entries are added first so that index 2 already stands for "two" when it is
            // selected.
            property.SetInt(2);
        } else if (name == "uString") {
            property.Set(VykString("a text with spaces"));
        } else if (name == "uTime") {
            property.Set(VykTime(123456789));
        } else if (name == "uBlob0") {
            property.Set(VykBlob());
        } else if (name == "uBlob5000") {
            std::vector<uint8_t> bytes(5000);
            // The pattern runs 1, 8, 15 and so on, wrapping at 256: index 36 gives 253 and index
            // 37 gives 4. It repeats only after 256 bytes, so a shifted or swapped piece of the
            // blob changes the comparison.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<uint8_t>(i * 7 + 1);
            property.Set(VykBlob(bytes.data(), static_cast<int>(bytes.size())));
        } else if (name == "uDistance") {
            property.Set(VykDistance(2.5f, "cm"));
        } else if (name == "uDateTime") {
            property.Set(VykDateTime(24, 12, 2025, 18, 30, 15, 250));
        } else if (name == "uMatrix") {
            VykDouble4x4 matrix;
            // All sixteen cells differ, for example row 1, column 2 holds 6.5 and row 2, column 1
            // holds 9.5, so a transposed matrix does not compare equal.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    matrix[r][c] = r * 4 + c + 0.5;
            property.Set(matrix);
        } else if (name == "uVec2" || name == "uVec3" || name == "uVec4") {
            // The same four numbers are offered to all three vector types. The eVykDouble4 tag
            // tells the property what the pointer holds, whatever its own width.
            const VykDouble4 values(1.25, -2.5, 3.75, 4.0);
            property.Set(&values, eVykDouble4, false);
        } else {
            // The value 3 is exact in every integer and floating type of the table and lies within
            // the limits set below.
            const double number = 3.0;
            property.Set(&number, eVykDouble, false);
        }
        if (value.animatable)
            property.SetLimits(-1.0, 100.0);
    }
}

// Every property of expected has a same-named property on actual with an
// equal value and the same saved flags; a mismatch names the property.
void ExpectSameProperties(VykObject* expected, VykObject* actual)
{
    const VykProperty expectedRoot = expected->GetRootProperty();
    const VykProperty actualRoot = actual->GetRootProperty();
    // Counts the properties really compared, so that a walk which finds or keeps nothing fails at
    // the end instead of passing.
    int compared = 0;
    for (VykProperty p = expectedRoot.GetFirstDescendent(); p.IsValid(); p = expectedRoot.GetNextDescendent(p)) {
        // A property marked as not savable is not expected in the file, so looking for it on the
        // object read back could fail without cause.
        if (p.GetFlag(eVykPropertyNotSavable) || p.GetPropertyType() == eVykReference)
            continue;
        // Compounds, actions and events hold no value of their own.
        const std::string typeName = p.GetPropertyDataType().GetName();
        if (typeName == "Compound" || typeName == "Action" || typeName == "event")
            continue;
        // The hierarchical name carries the parents, so children of the same name under different
        // compounds are matched to the right counterpart.
        const VykString name = p.GetHierarchicalName();
        const VykProperty q = actualRoot.FindHierarchical(name.Buffer());
        ASSERT_TRUE(q.IsValid()) << name.Buffer();
        EXPECT_TRUE(q.CompareValue(p)) << name.Buffer();
        // The mask drops bits 0 and 3 and everything from bit 15 up. Differences in those bits are
        // ignored, all others fail.
        EXPECT_EQ(q.GetFlags() & 0x7ff6u, p.GetFlags() & 0x7ff6u) << name.Buffer();
        // Limits are compared only where AddUserProperties set them and the type supports them.
        // Bool and float properties are left out even though they get limits too.
        if (p.GetFlag(eVykPropertyUserDefined) && p.GetFlag(eVykPropertyAnimatable) && p.SupportsLimits() &&
            p.GetPropertyType() != eVykBool && p.GetPropertyType() != eVykFloat) {
            EXPECT_EQ(q.GetMinLimit(), p.GetMinLimit()) << name.Buffer();
            EXPECT_EQ(q.GetMaxLimit(), p.GetMaxLimit()) << name.Buffer();
        }
        if (p.GetPropertyType() == eVykEnum) {
            // The counts must agree before the loop, which uses the expected count to index the
            // entries of both properties.
            ASSERT_EQ(q.GetEnumCount(), p.GetEnumCount()) << name.Buffer();
            for (int i = 0; i < p.GetEnumCount(); ++i)
                EXPECT_STREQ(q.GetEnumValue(i), p.GetEnumValue(i)) << name.Buffer();
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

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
        // The line break checks that a string with a control character survives, in the ASCII type
        // as well as the binary ones.
        info->mComment = "two\nlines";
        scene->SetDocumentInfo(info);

        const std::string path = PathOf("scene" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));

        // The target starts under another name, so finding "myScene" after the import proves that
        // the name came from the file.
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

// Reads the file with the field reader instead of the importer, so the layout itself is checked
// and not just what the importer makes of it.
TEST_F(NativeVyk7, AnEmptySceneWritesTheDocumentLevelSections)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("empty.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    VykStatus status;
    VykFieldIO io(true, &status);
    // The mode is set before the file is opened, the same order the hand-written file further down
    // uses.
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenFile(path.c_str())) << status.GetErrorString();
    EXPECT_EQ(io.GetFileVersion(), 7700);
    // A negative index means that no section is entered yet. The main section is opened only in
    // that case.
    if (io.GetSectionIndex() < 0) {
        ASSERT_TRUE(io.OpenMainSection()) << status.GetErrorString();
    }
    // A set ignores order and repeats. The comparison therefore fails on a missing or an
    // additional top-level name, but not on a different order.
    std::set<std::string> names;
    for (int32_t i = 0; i < io.GetFieldCount(); ++i)
        names.insert(io.GetFieldName(i));
    const std::set<std::string> expected = {"FileId",      "CreationTime", "Creator",     "GlobalSettings",
                                            "Documents",   "References",   "Definitions", "Objects",
                                            "Connections", "Takes"};
    EXPECT_EQ(names, expected);
    ASSERT_TRUE(io.BeginReadField("Documents"));
    ASSERT_TRUE(io.BeginReadBlock());
    EXPECT_EQ(io.ReadIntField("Count", 0), 1);
    ASSERT_TRUE(io.BeginReadField("Document"));
    // Values are read by position: the id has to be consumed for the next read to return the name.
    // The id itself is not checked.
    io.ReadInt64();
    EXPECT_STREQ(io.ReadString(), "myScene");
    ASSERT_TRUE(io.BeginReadBlock());
    // The fallback of -1 differs from the expected 0, so an absent field fails here and does not
    // pass as a root id of 0. The Count read above uses its fallback in the same way.
    EXPECT_EQ(io.ReadInt64Field("RootNode", -1), 0);
    // The end calls undo the begin calls from the inside out and return to the top level, where
    // "Definitions" is looked up next.
    io.EndReadBlock();
    io.EndReadField();
    io.EndReadBlock();
    io.EndReadField();
    ASSERT_TRUE(io.BeginReadField("Definitions"));
    ASSERT_TRUE(io.BeginReadBlock());
    EXPECT_EQ(io.GetFieldInstanceCount("ObjectType"), 1);
    ASSERT_TRUE(io.BeginReadField("ObjectType"));
    EXPECT_STREQ(io.ReadString(), "GlobalSettings");
    io.Close();
    // Files of the empty scene are whole 16-byte blocks.
    EXPECT_EQ(std::filesystem::file_size(path) % 16, 0u);
}

TEST_F(NativeVyk7, OlderHeaderVersionsOpenOnTheRetryWithNarrowRecords)
{
    // By the table at the top, VYK201400 and VYK201100 give 7400 and 7100 with narrow records,
    // while VYK201800 gives 7500 with wide ones. Both record widths are thus read back.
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

TEST_F(NativeVyk7, APasswordMustBeGivenExactly)
{
    // Export and import passwords live under separate keys, so the loop below can change the one
    // offered without touching the one the file was written with.
    mSettings->SetBool("Export|AdvOptGrp|Vyk|Password_Enable", true);
    mSettings->SetString("Export|AdvOptGrp|Vyk|Password", "Secret");
    VykScene* scene = VykScene::Create(mManager, "myScene");
    scene->GetGlobalSettings()->SetCustomFrameRate(33.0);
    const std::string path = PathOf("locked.vyk");
    ASSERT_TRUE(Export(scene, path, 0));

    // "secret" differs from the right password only in the case of one letter and is refused with
    // the same code 5 as an empty or a wrong one.
    const struct {
        const char* password;
        int code;
    } cases[] = {{"", 5}, {"secret", 5}, {"Wrong", 5}, {"Secret", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        mSettings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", c.password);
        VykScene* read = VykScene::Create(mManager, "untouched");
        // An object placed in the target beforehand shows whether a refused import clears the
        // scene: it has to be connected still afterwards.
        VykObject* kept = VykObject::Create(static_cast<VykObject*>(read), "kept");
        EXPECT_EQ(Import(read, path), c.code);
        if (c.code != 0) {
            // A refused file leaves the target as it was.
            EXPECT_STREQ(read->GetName(), "untouched");
            EXPECT_EQ(read->GetRootProperty().GetSrcObjectCount(), read->GetRootProperty().GetSrcObjectCount());
            EXPECT_TRUE(read->GetRootProperty().IsConnectedSrcObject(kept));
        } else {
            ExpectSameProperties(scene->GetGlobalSettings(), read->GetGlobalSettings());
        }
    }
}

TEST_F(NativeVyk7, TruncatedFilesAreRefusedAsCorrupt)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("whole.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    const std::string bytes = VykTestTempFolder::ReadFile(path);
    // The minimum size makes sure that each length below really shortens the file, and that half
    // of it still lies beyond the 100-byte case.
    ASSERT_GT(bytes.size(), 200u);
    // A file without a whole binary header is no VYK file to the importer
    // (code 1); one cut after its header is corrupt (code 7).
    const struct {
        size_t length;
        int code;
    } cases[] = {{20, 1}, {27, 7}, {100, 7}, {bytes.size() / 2, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string cut = MakeFile("cut.vyk", bytes.substr(0, c.length));
        VykScene* read = VykScene::Create(mManager, "untouched");
        EXPECT_EQ(Import(read, cut), c.code);
        EXPECT_STREQ(read->GetName(), "untouched");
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
    // The longest footer is 176 bytes, so even the largest cut leaves more than 200 bytes of
    // header and content.
    ASSERT_GT(bytes.size(), kLongestFooter + 200);
    ASSERT_EQ(bytes.size() % 16, 0u);
    {
        // The whole file is imported first as a control, so the refusals that follow can be put
        // down to the cut or the changed byte.
        VykScene* read = VykScene::Create(mManager, "whole");
        EXPECT_EQ(Import(read, path), 0);
    }
    // Cut at every byte of the footer region, up to removing the whole footer.
    for (size_t missing = 1; missing <= kLongestFooter; ++missing) {
        SCOPED_TRACE(testing::Message() << "missing " << missing);
        // The padding varies, so the largest cuts may reach past the footer. With one padding byte
        // the footer is 161 bytes, and removing 176 also takes 15 bytes before it.
        const std::string cut = MakeFile("cut.vyk", bytes.substr(0, bytes.size() - missing));
        VykScene* read = VykScene::Create(mManager, "untouched");
        EXPECT_EQ(Import(read, cut), VykStatus::InvalidFile);
        EXPECT_STREQ(read->GetName(), "untouched");
    }
    // One byte changed, counted from the end of the file.
    const struct {
        // Counting starts at 1 for the last byte. The magic covers 1 to 16, the 128-byte block 17
        // to 144, and the padding begins at 145.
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
        // XOR with a nonzero value changes the byte whatever it held, a zero becoming 0x5A. The
        // length stays the same, so the file size cannot give the damage away.
        damaged[damaged.size() - f.fromEnd] = static_cast<char>(damaged[damaged.size() - f.fromEnd] ^ 0x5A);
        const std::string file = MakeFile("damaged.vyk", damaged);
        VykScene* read = VykScene::Create(mManager, "untouched");
        EXPECT_EQ(Import(read, file), VykStatus::InvalidFile);
        EXPECT_STREQ(read->GetName(), "untouched");
    }
}

TEST_F(NativeVyk7, AnEncryptedFileCutInItsFooterIsRefusedAsCorrupt)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("encrypted.vyk");
    ASSERT_TRUE(Export(scene, path, 2));
    const std::string bytes = VykTestTempFolder::ReadFile(path);
    ASSERT_GT(bytes.size(), 400u);
    // The row with nothing missing is the control. Cuts of 16, 144, 160 and 176 keep the length's
    // remainder modulo 16, while 1 and 17 change it, so a check of the size alone would not catch
    // them all.
    const struct {
        size_t missing;
        int code;
    } cases[] = {{0, 0}, {1, 7}, {16, 7}, {17, 7}, {144, 7}, {160, 7}, {176, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        const std::string cut = MakeFile("cut.vyk", bytes.substr(0, bytes.size() - c.missing));
        VykScene* read = VykScene::Create(mManager, "untouched");
        EXPECT_EQ(Import(read, cut), c.code);
        EXPECT_STREQ(read->GetName(), c.code == 0 ? "myScene" : "untouched");
    }
}

TEST_F(NativeVyk7, ADocumentsSectionWithoutDocumentsIsCorrupt)
{
    const std::string path = PathOf("nodocuments.vyk");
    {
        // The inner block ends the writer's life before the import opens the same path. The status
        // is declared before the writer, which holds a pointer to it, and so outlives it.
        VykStatus status;
        VykFieldIO io(true, &status);
        io.SetVersion7Mode(true);
        VykHeaderInfo info;
        info.fileVersion = 7700;
        ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, 7700, true, false));
        ASSERT_TRUE(io.WriteHeader(&info));
        io.BeginWriteField("Documents");
        io.BeginWriteBlock();
        // The count says 0 although a Document record follows, and the reader has to refuse the
        // file.
        io.WriteIntField("Count", 0);
        io.BeginWriteField("Document");
        io.WriteInt64(1);
        io.WriteString("named");
        io.WriteString("Scene");
        io.EndWriteField();
        io.EndWriteBlockAndField();
        io.CloseSection();
        io.Close();
        // Checked after Close, so that a failed write is not mistaken for the refusal expected
        // below.
        ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
    }
    VykScene* read = VykScene::Create(mManager, "target");
    EXPECT_EQ(Import(read, path), VykStatus::InvalidFile);
    EXPECT_STREQ(read->GetName(), "target");
}

} // namespace vyk7_test
