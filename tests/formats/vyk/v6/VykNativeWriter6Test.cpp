// The VYK 6 writer through the registry's VYK 6 entries: the file frame
// (checked by the tests' own decoder), the sections and records read back
// field by field with the field IO, property entries of every base type,
// nested documents, connections and the version-5 settings.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykConstraintAim.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalLightSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykObjectMetaData.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "tests/formats/vyk/common/VykWrittenFileLevels.h"
#include "tests/support/VykBinaryFileDecoder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

namespace vyk6_writer_test {

using vyk7_test::NativeVyk7;

// The registry's VYK 6 entries: binary, ASCII, encrypted.
constexpr int kBinary6 = 3;
// Export takes these numbers as the file format. Tests that loop over formats also put them into
// the file names, so the outputs do not overwrite one another.
constexpr int kAscii6 = 4;
constexpr int kEncrypted6 = 5;

using vyk_written_file::BytesOf;
using vyk_written_file::NamesOf;

// A file opened for reading its fields; the main section is current.
struct ReadBack {
    // Must stay above io: members are built in the order of their declaration, and io receives
    // this object's address.
    VykStatus status;
    VykFieldIO io{false, &status};
    bool opened = false;

    // A wrong password is not reported here, as the result of CheckPassword is dropped. The main
    // section is opened only if OpenFile has not made a section current already, and opened ends
    // up false when either step fails.
    explicit ReadBack(const std::string& path, const char* password = nullptr)
    {
        opened = io.OpenFile(path.c_str());
        if (opened && password)
            io.CheckPassword(password);
        if (opened && io.GetSectionIndex() < 0)
            opened = io.OpenMainSection();
    }
    std::vector<std::string> FieldNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < io.GetFieldCount(); ++i)
            names.push_back(io.GetFieldName(i));
        return names;
    }
    // Enters the block of the first field of that name.
    bool Enter(const char* name) { return io.BeginReadField(name) && io.BeginReadBlock(); }
    // Undoes one successful Enter, block first and then field, the reverse of how they were
    // opened. It also closes a record entered through EnterRecord, or a field instance whose block
    // was begun by hand.
    void Leave()
    {
        io.EndReadBlock();
        io.EndReadField();
    }
    // The string values of the current field.
    std::vector<std::string> Strings()
    {
        std::vector<std::string> values;
        // Takes the count once before reading, then reads the values from the current position
        // onward as text. It suits fields such as "Connect" or a record's header, where the values
        // are names.
        for (int32_t n = io.GetValueCount(), i = 0; i < n; ++i)
            values.push_back(io.ReadString());
        return values;
    }
};

// The "Model" record of that full name: enters its block.
bool EnterRecord(ReadBack& file, const char* field, const char* fullName)
{
    // The search starts at the first instance again on each call, so records may be asked for in
    // another order than they have in the file.
    const int32_t count = file.io.GetFieldInstanceCount(field);
    for (int32_t i = 0; i < count; ++i) {
        if (!file.io.BeginReadFieldInstance(field, i))
            return false;
        // The full name is the first value of a record. On a match the field stays open with its
        // block entered, so the caller owes one Leave; a record that does not match is closed
        // before the next is tried.
        if (std::string(file.io.ReadString()) == fullName)
            return file.io.BeginReadBlock();
        file.io.EndReadField();
    }
    return false;
}

// One "Property" entry of a property block, by name: its text values and
// the number of values.
struct Entry {
    // The flags are the last text, at index 2 in a "Properties60" entry and at index 3 in a
    // "Properties70" one, which has a sub-type before them.
    std::vector<std::string> texts; // name, type, [sub-type,] flags
    // Counts the texts as well as the values behind them. After a search without a match it still
    // holds the count of the last entry looked at, so found has to be checked first.
    int32_t valueCount = 0;
    bool found = false;
};

// Goes through the current block's "Property" fields until the first value equals name. On a hit
// the read position is just behind the flags, ready for the values, and the caller must call
// EndReadField. On a miss no entry is left open.
Entry FindEntry(ReadBack& file, const char* name, bool properties70 = false)
{
    Entry entry;
    const int32_t count = file.io.GetFieldInstanceCount("Property");
    for (int32_t i = 0; i < count; ++i) {
        if (!file.io.BeginReadFieldInstance("Property", i))
            break;
        entry.valueCount = file.io.GetValueCount();
        entry.texts.clear();
        entry.texts.push_back(file.io.ReadString());
        if (entry.texts[0] == name) {
            for (int k = 0; k < (properties70 ? 3 : 2); ++k)
                entry.texts.push_back(file.io.ReadString());
            entry.found = true;
            return entry; // the field stays current for the values
        }
        file.io.EndReadField();
    }
    return entry;
}

class NativeWriter6 : public NativeVyk7
{
protected:
    // A scene with a chain of two nodes below the root: a camera node and a
    // null node.
    VykScene* SmallScene()
    {
        VykScene* scene = VykScene::Create(mManager, "myScene");
        VykNode* cameraNode = VykNode::Create(scene, "Cam");
        // The attribute has a name of its own, "CamAttr", so tests can check whether the file
        // mentions it apart from its node.
        cameraNode->SetNodeAttribute(VykCamera::Create(scene, "CamAttr"));
        VykNode* cube = VykNode::Create(scene, "Cube");
        scene->GetRootNode()->AddChild(cameraNode);
        cameraNode->AddChild(cube);
        return scene;
    }
};

// Looks at the same file twice: first as raw bytes through the tests' decoder, which does not rely
// on the field IO, then through the field IO itself. An error shared by the field IO's reading and
// writing would still show in the first pass.
TEST_F(NativeWriter6, ABinaryFileCarriesTheVersion6FrameSectionsAndSummary)
{
    using namespace vyk_binary_file_decoder;
    VykScene* scene = SmallScene();
    const std::string path = PathOf("frame.vyk");
    ASSERT_TRUE(Export(scene, path, kBinary6));
    const Bytes bytes = BytesOf(path);
    // The decoder starts at byte 27, right behind the four version bytes at 23, so the file must
    // be longer than that.
    ASSERT_GT(bytes.size(), 27u);
    EXPECT_EQ(LoadLittle(bytes, 23, 4), 6100u);
    // The total size, footer included, has to be a multiple of 16.
    EXPECT_EQ(bytes.size() % 16, 0u);

    // Records with 32-bit words: the decoder walks the whole top level.
    const Level top = DecodeLevel(bytes, 27, 4);
    const std::vector<std::string> expected = {"VYKHeaderExtension", "FileId",   "CreationTime", "Creator",
                                               "Document",           "References", "Definitions", "Objects",
                                               "Connections",        "Takes",    "Version5"};
    EXPECT_EQ(NamesOf(top), expected);
    // The children member of the first record, "VYKHeaderExtension", gives the offset where its
    // nested records begin.
    const Level extension = DecodeLevel(bytes, top.records.at(0).children, 4);
    std::map<std::string, int32_t> header;
    for (const Record& record : extension.records) {
        // Picks out three integer fields, and comparing whole maps also fails when one of them is
        // missing. The loop further checks that no "OtherFlags" record appears in this version.
        if (record.name == "VYKHeaderVersion" || record.name == "VYKVersion" || record.name == "EncryptionType")
            header[record.name] = IntValue(bytes, record);
        EXPECT_NE(record.name, "OtherFlags");
    }
    EXPECT_EQ(header, (std::map<std::string, int32_t>{
                          {"EncryptionType", 0}, {"VYKHeaderVersion", 1003}, {"VYKVersion", 6100}}));

    ReadBack file(path);
    ASSERT_TRUE(file.opened) << file.status.GetErrorString();
    EXPECT_EQ(file.io.GetFileVersion(), 6100);
    ASSERT_TRUE(file.Enter("Objects"));
    ASSERT_TRUE(file.Enter("GlobalSettings"));
    EXPECT_EQ(file.io.ReadIntField("Version", 0), 1000);
    file.Leave();
    file.Leave();
    // The main section is closed before the summary is opened, since one ReadBack serves both in
    // turn.
    file.io.CloseSection();

    // The summary is the section after the main one; both have footers the
    // field IO located.
    ASSERT_EQ(file.io.GetExtraSectionCount(), 1);
    ASSERT_TRUE(file.io.OpenExtraSection(0)) << file.status.GetErrorString();
    ASSERT_TRUE(file.Enter("Summary"));
    EXPECT_EQ(file.io.ReadIntField("Version", 0), 101);
    EXPECT_EQ(file.io.ReadIntField("Template", -1), 0);
    EXPECT_EQ(file.io.ReadIntField("PasswordProtection", -1), 0);
    ASSERT_TRUE(file.Enter("ContentCount"));
    EXPECT_STREQ(file.io.ReadStringField("Version", ""), "100");
    // Cam and Cube make the 2 for "Model". The root node is not counted, and the camera attribute
    // does not show up under another heading.
    const std::map<std::string, int32_t> counts = {{"Model", 2},  {"Device", 0},     {"Character", 0},
                                                   {"Actor", 0}, {"Constraint", 0}, {"Media", 0}};
    for (const auto& [name, count] : counts)
        EXPECT_EQ(file.io.ReadIntField(name.c_str(), -1), count) << name;
    file.Leave();
    ASSERT_TRUE(file.Enter("Takes"));
    EXPECT_EQ(file.io.ReadIntField("Version", 0), 101);
    EXPECT_TRUE(file.io.BeginReadField("Current"));
}

TEST_F(NativeWriter6, AsciiFilesOpenWithTheirBannerAndSectionTitles)
{
    VykScene* scene = SmallScene();
    const std::string path = PathOf("text.vyk");
    ASSERT_TRUE(Export(scene, path, kAscii6));
    const std::string text = ReadAll(path);
    // With a start position of 0, rfind can match only at the very beginning, so this tests that
    // the text starts with the banner.
    EXPECT_EQ(text.rfind("; VYK 6.1.0 project file", 0), 0u) << text.substr(0, 40);
    // Each search begins where the previous title was found, so the titles must also appear in
    // this order. A missing title leaves the position alone, and the later ones are still checked.
    size_t at = 0;
    for (const char* title : {"; Document Description", "; Document References", "; Object definitions",
                              "; Object properties", "; Object connections", ";Takes and animation section",
                              ";Version 5 settings"}) {
        const size_t found = text.find(title, at);
        EXPECT_NE(found, std::string::npos) << title;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_NE(text.find("Properties60"), std::string::npos);
    EXPECT_EQ(text.find("Properties70"), std::string::npos);
    // ASCII files get no summary section.
    ReadBack file(path);
    ASSERT_TRUE(file.opened) << file.status.GetErrorString();
    EXPECT_EQ(file.io.GetExtraSectionCount(), 0);
}

TEST_F(NativeWriter6, PropertyEntriesCarryTypeNamesFlagsLimitsAndBlobs)
{
    // Both file forms read back the same entries; the caller's properties
    // keep their limits as they were.
    for (const int format : {kBinary6, kAscii6}) {
        SCOPED_TRACE(format);
        VykScene* scene = SmallScene();
        // The properties sit on an ObjectMetaData object, whose record holds them in its own
        // "Properties60" block.
        VykObjectMetaData* holder = VykObjectMetaData::Create(scene, "holder");
        vyk7_test::AddUserProperties(holder);
        // Has neither a lower nor an upper limit, unlike uInt. It is flagged as animatable because
        // only then are limit values of interest here, as the "AU" in the table shows.
        VykProperty unlimited = VykProperty::CreateOnObject(
            holder, VykGetStandardDataType(VykStandardDataType::Integer), "uNoLimits", "");
        unlimited.ModifyFlag(eVykPropertyUserDefined, true);
        unlimited.ModifyFlag(eVykPropertyAnimatable, true);
        unlimited.Set(7);
        const std::string path = PathOf("entries" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        // The file needs two limit values for this property, but writing them must not set limits
        // on the property itself.
        EXPECT_FALSE(unlimited.HasMinLimit());
        EXPECT_FALSE(unlimited.HasMaxLimit());

        ReadBack file(path);
        ASSERT_TRUE(file.opened) << file.status.GetErrorString();
        ASSERT_TRUE(file.Enter("Objects"));
        ASSERT_TRUE(EnterRecord(file, "ObjectMetaData", "ObjectMetaData::holder"));
        ASSERT_TRUE(file.Enter("Properties60"));
        struct Case {
            const char* name;
            const char* type;
            const char* flags;
            int32_t valueCount; // name, type, flags, values, limits or enum names
        };
        // The 3 stands for name, type and flags. A number adds its value and two limits, so uInt
        // has 3 + 3 = 6; uMatrix adds 16 elements, and uEnum adds its index and one text with the
        // names. A blob adds just its size, as the bytes go into a nested block.
        const Case cases[] = {
            {"uChar", "Byte", "AU", 3 + 3},       {"uInt64", "LongLong", "U", 3 + 3},
            {"uHalf", "HalfFloat", "AU", 3 + 3},  {"uBool", "Bool", "AU", 3 + 3},
            {"uInt", "Integer", "AU", 3 + 3},     {"uFloat", "Float", "AU", 3 + 3},
            {"uDouble", "Number", "AU", 3 + 3},   {"uVec3", "Vector3D", "U", 3 + 5},
            {"uMatrix", "matrix4x4", "U", 3 + 16}, {"uEnum", "enum", "U", 3 + 2},
            {"uString", "KString", "U", 3 + 1},   {"uTime", "KTime", "U", 3 + 1},
            {"uBlob0", "Blob", "U", 3 + 1},       {"uDistance", "Distance", "U", 3 + 2},
            {"uDateTime", "DateTime", "U", 3 + 1}, {"uNoLimits", "Integer", "AU", 3 + 3},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // FindEntry searches from the start each time, so the rows of the table need not
            // follow the order in the file.
            const Entry entry = FindEntry(file, c.name);
            ASSERT_TRUE(entry.found);
            EXPECT_EQ(entry.texts.at(1), c.type);
            EXPECT_EQ(entry.texts.at(2), c.flags);
            EXPECT_EQ(entry.valueCount, c.valueCount);
            // A std::string is needed because comparing two char pointers with == would compare
            // addresses.
            const std::string name = c.name;
            if (name == "uEnum") {
                // The index comes first and the names follow as one text, joined with "~". Index 2
                // picks "two".
                EXPECT_EQ(file.io.ReadInt(), 2);
                EXPECT_STREQ(file.io.ReadString(), "zero~one~two");
            } else if (name == "uInt") {
                // The value 3 is followed by the lower limit -1 and the upper limit 100.
                EXPECT_EQ(file.io.ReadInt(), 3);
                EXPECT_EQ(file.io.ReadInt(), -1);
                EXPECT_EQ(file.io.ReadInt(), 100);
            } else if (name == "uNoLimits") {
                // No limit is written as the open ends of the value's kind.
                EXPECT_EQ(file.io.ReadInt(), 7);
                // For a 32-bit integer the open ends are -2147483648 and 2147483647.
                EXPECT_EQ(file.io.ReadInt(), std::numeric_limits<int32_t>::lowest());
                EXPECT_EQ(file.io.ReadInt(), std::numeric_limits<int32_t>::max());
            } else if (name == "uDateTime") {
                // The text runs day, month, year, and the time is written down to milliseconds.
                EXPECT_STREQ(file.io.ReadString(), "24/12/2025 18:30:15.250");
            } else if (name == "uBlob0") {
                // An empty blob still has its size and a nested block, but the block has no
                // "BinaryData" field. Code that reads blobs must not expect one when the size is
                // 0.
                EXPECT_EQ(file.io.ReadInt(), 0);
                ASSERT_TRUE(file.io.BeginReadBlock());
                EXPECT_EQ(file.io.GetFieldInstanceCount("BinaryData"), 0);
                file.io.EndReadBlock();
            }
            // Closes the entry that FindEntry left open; otherwise the next search would not start
            // from the property block.
            file.io.EndReadField();
        }
        // The 5000 bytes come back whole from the "BinaryData" values (one
        // in binary files, pieces of at most 762 bytes in ASCII ones).
        const Entry blob = FindEntry(file, "uBlob5000");
        ASSERT_TRUE(blob.found);
        EXPECT_EQ(file.io.ReadInt(), 5000);
        ASSERT_TRUE(file.io.BeginReadBlock());
        ASSERT_TRUE(file.io.BeginReadField("BinaryData"));
        std::vector<uint8_t> bytes;
        // With at most 762 bytes in a piece, 5000 bytes need at least 7 pieces in an ASCII file,
        // as 6 pieces hold only 4572.
        const int32_t pieces = file.io.GetValueCount();
        for (int32_t i = 0; i < pieces; ++i) {
            int32_t size = 0;
            const auto* data = static_cast<const uint8_t*>(file.io.ReadRaw(&size));
            ASSERT_NE(data, nullptr);
            EXPECT_LE(size, format == kAscii6 ? 762 : 5000);
            // Each piece is appended before the next ReadRaw, so the test never depends on an
            // earlier pointer still being valid.
            bytes.insert(bytes.end(), data, data + size);
        }
        ASSERT_EQ(bytes.size(), 5000u);
        // The expected byte is i * 7 + 1 modulo 256, so it starts 1, 8, 15 and wraps at i = 37,
        // where 260 becomes 4. Neighbouring ASCII pieces start at different points of this
        // pattern, which means that pieces put together in the wrong order would not match.
        for (size_t i = 0; i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7 + 1)) << i;
    }
}

// Every "Property" entry of the current block in order: name, type, flags,
// the value count and, for texts, the value.
std::vector<std::string> PropertyEntries(ReadBack& file)
{
    std::vector<std::string> entries;
    const int32_t count = file.io.GetFieldInstanceCount("Property");
    for (int32_t i = 0; i < count; ++i) {
        if (!file.io.BeginReadFieldInstance("Property", i))
            break;
        // Builds one line per entry, such as "6|same|int|U" for an integer with its value and two
        // limits. Only KString entries get a fourth part with their value, for example
        // "4|same|KString|U|text".
        std::string entry = std::to_string(file.io.GetValueCount());
        for (int k = 0; k < 3; ++k)
            entry += std::string("|") + file.io.ReadString();
        if (entry.find("|KString|") != std::string::npos)
            entry += std::string("|") + file.io.ReadString();
        entries.push_back(entry);
        file.io.EndReadField();
    }
    return entries;
}

TEST_F(NativeWriter6, PropertyEntriesOfOneNameKeepEachObjectsFlagsTypesAndOrder)
{
    // Entries sharing a name differ in flags, data type and the attribute's
    // "N"; a long block mixes plain values with a blob. Binary files read
    // back what ASCII files, written entry by entry, hold.
    VykScene* scene = VykScene::Create(mManager, "myScene");
    // Both nodes have a "Lcl Translation" and get a user property called "same", so a writer that
    // reused one object's entry for the other would be caught.
    VykNode* first = VykNode::Create(scene, "First");
    VykNode* second = VykNode::Create(scene, "Second");
    second->SetNodeAttribute(VykNull::Create(scene, "secondAttr"));
    scene->GetRootNode()->AddChild(first);
    scene->GetRootNode()->AddChild(second);
    VykProperty translation = first->FindProperty("Lcl Translation");
    // These two flags change First's entry from "A" to "A+H". Second's translation is left alone
    // and must keep the plain "A".
    translation.ModifyFlag(eVykPropertyAnimated, true);
    translation.ModifyFlag(eVykPropertyHidden, true);
    // Leaves the property without the animatable flag. Its integer type is then written as "int",
    // while the animatable uNoLimits in the test above is written as "Integer".
    const auto addUser = [](VykObject* object, VykStandardDataType type, const std::string& name) {
        VykProperty property = VykProperty::CreateOnObject(object, VykGetStandardDataType(type), name.c_str(), "");
        property.ModifyFlag(eVykPropertyUserDefined, true);
        return property;
    };
    addUser(first, VykStandardDataType::Integer, "same").Set(5);
    addUser(second, VykStandardDataType::KString, "same").Set(VykString("text"));
    // Makes a block with more than 3000 entries on one node. The blob is created just before
    // "s1500", so it has to appear between "s1499" and "s1500".
    for (int i = 0; i < 3000; ++i) {
        if (i == 1500)
            addUser(second, VykStandardDataType::Blob, "blob").Set(VykBlob("abc", 3));
        addUser(second, VykStandardDataType::KString, "s" + std::to_string(i))
            .Set(VykString(("value" + std::to_string(i)).c_str()));
    }

    // Slot 0 holds the binary file's entries and slot 1 the ASCII file's, each listed by model
    // name.
    std::map<std::string, std::vector<std::string>> entries[2];
    for (const int format : {kBinary6, kAscii6}) {
        const std::string path = PathOf("sameNames" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        ReadBack file(path);
        ASSERT_TRUE(file.opened) << file.status.GetErrorString();
        ASSERT_TRUE(file.Enter("Objects"));
        for (const char* model : {"Model::First", "Model::Second"}) {
            ASSERT_TRUE(EnterRecord(file, "Model", model));
            ASSERT_TRUE(file.Enter("Properties60"));
            entries[format == kBinary6 ? 0 : 1][model] = PropertyEntries(file);
            // The first Leave closes "Properties60", the second the model's record. "Objects"
            // stays entered for the next model.
            file.Leave();
            file.Leave();
        }
    }
    // Compares the full lists, including their order, so the checks that follow need to look at
    // the binary result only.
    EXPECT_EQ(entries[0], entries[1]);
    // A model name that was never stored gives an empty list through operator[], and the check
    // then simply fails.
    const auto has = [&entries](const char* model, const std::string& entry) {
        const std::vector<std::string>& list = entries[0][model];
        return std::find(list.begin(), list.end(), entry) != list.end();
    };
    EXPECT_TRUE(has("Model::First", "6|Lcl Translation|Lcl Translation|A+H"));
    EXPECT_TRUE(has("Model::Second", "6|Lcl Translation|Lcl Translation|A"));
    EXPECT_TRUE(has("Model::First", "6|same|int|U"));
    EXPECT_TRUE(has("Model::Second", "4|same|KString|U|text"));
    EXPECT_TRUE(has("Model::Second", "4|s2999|KString|U|value2999"));
    const std::vector<std::string>& second6 = entries[0]["Model::Second"];
    const auto blob = std::find(second6.begin(), second6.end(), "4|blob|Blob|U");
    // The neighbours are read through iterators below, which is only valid if the blob entry was
    // found.
    ASSERT_NE(blob, second6.end());
    EXPECT_EQ(*std::prev(blob), "4|s1499|KString|U|value1499");
    EXPECT_EQ(*std::next(blob), "4|s1500|KString|U|value1500");
    // The attribute's entries close the block, marked "N".
    EXPECT_EQ(second6.back().back(), 'N');
}

TEST_F(NativeWriter6, TheVersion7CompatibleTargetWritesTemplatesAndOnlyLocalValues)
{
    VykScene* scene = SmallScene();
    VykNode* cube = scene->GetRootNode()->GetChild(0)->GetChild(0);
    // Only the translation is changed. The rotation keeps its default, so it should be left to the
    // template and be absent from the record, as the last check confirms.
    cube->FindProperty("Lcl Translation").Set(VykDouble3(1.0, 2.0, 3.0));
    const std::string path = PathOf("v7.vyk");
    // The last argument names the target that turns on templates and "Properties70" blocks; the
    // file is still exported in the binary version 6 format.
    ASSERT_TRUE(Export(scene, path, kBinary6, "VYK200900v7"));
    ReadBack file(path);
    ASSERT_TRUE(file.opened) << file.status.GetErrorString();

    ASSERT_TRUE(file.Enter("Definitions"));
    ASSERT_TRUE(file.io.BeginReadFieldInstance("ObjectType", 0));
    EXPECT_STREQ(file.io.ReadString(), "Model");
    ASSERT_TRUE(file.io.BeginReadBlock());
    // Two templates are expected because the model type covers both the node class and the camera
    // attribute written inside the node's record.
    ASSERT_EQ(file.io.GetFieldInstanceCount("PropertyTemplate"), 2);
    ASSERT_TRUE(file.io.BeginReadFieldInstance("PropertyTemplate", 0));
    EXPECT_STREQ(file.io.ReadString(), "VykNode");
    file.io.EndReadField();
    // The camera's template follows the node's; its entries are the attribute's.
    ASSERT_TRUE(file.io.BeginReadFieldInstance("PropertyTemplate", 1));
    EXPECT_STREQ(file.io.ReadString(), "VykCamera");
    ASSERT_TRUE(file.io.BeginReadBlock());
    ASSERT_TRUE(file.Enter("Properties70"));
    // Passing true makes FindEntry read the extra sub-type, which moves the flags to index 3.
    const Entry templateEntry = FindEntry(file, "Position", true);
    ASSERT_TRUE(templateEntry.found);
    EXPECT_NE(templateEntry.texts.at(3).find('N'), std::string::npos);
    // Closes the found entry first. The four calls after it leave "Properties70", the template,
    // the object type and "Definitions", in that order.
    file.io.EndReadField();
    file.Leave();
    file.Leave();
    file.Leave();
    file.Leave();

    ASSERT_TRUE(file.Enter("Objects"));
    ASSERT_TRUE(EnterRecord(file, "Model", "Model::Cube"));
    EXPECT_EQ(file.io.GetFieldInstanceCount("Properties60"), 0);
    ASSERT_TRUE(file.Enter("Properties70"));
    const Entry moved = FindEntry(file, "Lcl Translation", true);
    ASSERT_TRUE(moved.found);
    // Animatable: the data type's own name, no sub-type name.
    EXPECT_EQ(moved.texts.at(1), "Lcl Translation");
    // Index 2 is the sub-type here, not the flags as in a "Properties60" entry.
    EXPECT_EQ(moved.texts.at(2), "");
    file.io.EndReadField();
    EXPECT_FALSE(FindEntry(file, "Lcl Rotation", true).found);
}

TEST_F(NativeWriter6, ModelRecordsCarryTheirAttributeInline)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    struct Kind {
        const char* node;
        const char* subtype;
        const char* typeFlag; // first "TypeFlags" value, "" for none
    };
    // Adds a node below the root and gives it the attribute, if there is one. Nodes are added in
    // call order, so "Plain" is child 0, which is relied on further down.
    const auto attach = [scene](const char* name, VykNodeAttribute* attribute) {
        VykNode* node = VykNode::Create(scene, name);
        if (attribute)
            node->SetNodeAttribute(attribute);
        scene->GetRootNode()->AddChild(node);
        return node;
    };
    attach("Plain", nullptr);
    attach("NullNode", VykNull::Create(scene, "nullAttr"));
    // Types 0 to 3 are tried for markers and skeletons alike. A marker's type changes its subtype
    // but not its type flag, while skeleton types 0 and 3 both come out as "Root" with the flag
    // "Null".
    for (int type = 0; type < 4; ++type) {
        VykMarker* marker = VykMarker::Create(scene, ("marker" + std::to_string(type)).c_str());
        marker->SetType(type);
        attach(("Marker" + std::to_string(type)).c_str(), marker);
        VykSkeleton* skeleton = VykSkeleton::Create(scene, ("skeleton" + std::to_string(type)).c_str());
        skeleton->SetSkeletonType(type);
        attach(("Skeleton" + std::to_string(type)).c_str(), skeleton);
    }
    attach("CamNode", VykCamera::Create(scene, "camAttr"));
    attach("LightNode", VykLight::Create(scene, "lightAttr"));
    attach("StereoNode", VykCameraStereo::Create(scene, "stereoAttr"));
    VykCameraSwitcher* switcher = VykCameraSwitcher::Create(scene, "switcherAttr");
    // The names are stored as text; "Other" needs no node of that name, and both must appear in
    // the record in this order.
    switcher->AddCameraName("CamNode");
    switcher->AddCameraName("Other");
    attach("Camera Switcher", switcher);
    VykNode* shaded = scene->GetRootNode()->GetChild(0);
    shaded->SetShadingMode(3);
    // No culling name belongs to 7 as far as the file is concerned: the record must say
    // "CullingOff", the same as for nodes that were never changed.
    shaded->cullingMode = 7;

    const std::string path = PathOf("models.vyk");
    ASSERT_TRUE(Export(scene, path, kBinary6));
    ReadBack file(path);
    ASSERT_TRUE(file.opened) << file.status.GetErrorString();
    ASSERT_TRUE(file.Enter("Objects"));
    // A node without an attribute is written just like one with a null attribute, both as "Null".
    // The camera switcher has an empty flag, which skips the "TypeFlags" check for it.
    const Kind kinds[] = {
        {"Plain", "Null", "Null"},          {"NullNode", "Null", "Null"},
        {"Marker0", "Marker", "Marker"},    {"Marker1", "OpticalMarker", "Marker"},
        {"Marker2", "FKEffector", "Marker"}, {"Marker3", "IKEffector", "Marker"},
        {"Skeleton0", "Root", "Null"},      {"Skeleton1", "Limb", "Skeleton"},
        {"Skeleton2", "LimbNode", "Skeleton"}, {"Skeleton3", "Root", "Null"},
        {"CamNode", "Camera", "Camera"},    {"LightNode", "Light", "Light"},
        {"StereoNode", "CameraStereo", "CameraStereo"}, {"Camera Switcher", "CameraSwitcher", ""},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.node);
        const std::string fullName = std::string("Model::") + kind.node;
        const int32_t count = file.io.GetFieldInstanceCount("Model");
        bool found = false;
        for (int32_t i = 0; i < count && !found; ++i) {
            ASSERT_TRUE(file.io.BeginReadFieldInstance("Model", i));
            // The header values are read here instead of through EnterRecord, because the subtype
            // is the second value and EnterRecord reads only the first.
            const std::vector<std::string> header = file.Strings();
            if (header.at(0) != fullName) {
                // The record has to be closed before the next instance is opened.
                file.io.EndReadField();
                continue;
            }
            found = true;
            EXPECT_EQ(header.at(1), kind.subtype);
            ASSERT_TRUE(file.io.BeginReadBlock());
            EXPECT_EQ(file.io.ReadIntField("Version", 0), 232);
            EXPECT_EQ(file.io.ReadIntField("MultiLayer", -1), 0);
            EXPECT_EQ(file.io.ReadIntField("MultiTake", -1), 0);
            EXPECT_STREQ(file.io.ReadStringField("Culling", ""), "CullingOff");
            if (*kind.typeFlag) {
                ASSERT_TRUE(file.io.BeginReadField("TypeFlags"));
                EXPECT_STREQ(file.io.ReadString(), kind.typeFlag);
                file.io.EndReadField();
            }
            file.Leave();
        }
        EXPECT_TRUE(found);
    }
    ASSERT_TRUE(EnterRecord(file, "Model", "Model::Plain"));
    EXPECT_EQ(file.io.ReadCharField("Shading", ' '), 'Y');
    // Without an attribute there is no name to write, so the field is missing. This is how Plain
    // differs from a node with a null attribute, although their subtypes are equal.
    EXPECT_EQ(file.io.GetFieldInstanceCount("NodeAttributeName"), 0);
    file.Leave();
    ASSERT_TRUE(EnterRecord(file, "Model", "Model::CamNode"));
    EXPECT_STREQ(file.io.ReadStringField("NodeAttributeName", ""), "NodeAttribute::camAttr");
    EXPECT_EQ(file.io.ReadIntField("GeometryVersion", 0), 124);
    // The position is also written as a field of its own, besides the entries in the property
    // block.
    EXPECT_EQ(file.io.GetFieldInstanceCount("Position"), 1);
    // The camera's properties travel in the node's block, marked "N".
    ASSERT_TRUE(file.Enter("Properties60"));
    const Entry attributeEntry = FindEntry(file, "FocalLength");
    ASSERT_TRUE(attributeEntry.found);
    EXPECT_NE(attributeEntry.texts.at(2).find('N'), std::string::npos);
    file.io.EndReadField();
    file.Leave();
    file.Leave();
    ASSERT_TRUE(EnterRecord(file, "Model", "Model::Camera Switcher"));
    EXPECT_EQ(file.io.ReadIntField("Version", 0), 232);
    EXPECT_STREQ(file.io.ReadStringField("Name", ""), "Model::Camera Switcher");
    EXPECT_EQ(file.io.ReadIntField("CameraName", 0), 100);
    ASSERT_TRUE(file.io.BeginReadField("CameraIndexName"));
    // The index names hold the plain names given to AddCameraName, without a "Model::" prefix.
    EXPECT_EQ(file.Strings(), (std::vector<std::string>{"CamNode", "Other"}));
}

TEST_F(NativeWriter6, ConnectionsNameTheRootSceneAndNestedObjectsTheirDocument)
{
    VykScene* scene = SmallScene();
    VykNode* root = scene->GetRootNode();
    // The root gets a name of its own, yet connections must still call it "Model::Scene". The
    // check after the export makes sure that the name is unchanged for the caller.
    root->SetName("RootOfMine");
    VykDocument* library = VykDocument::Create(scene, "Lib");
    // Shares the short name "Cube" with a node of the scene. Its document's name is put in
    // between, giving "ObjectMetaData::Lib::Cube", and its link to the document is written as
    // "OD".
    VykObjectMetaData* inLibrary = VykObjectMetaData::Create(library, "Cube");
    VykObjectMetaData* data = VykObjectMetaData::Create(scene, "data");
    VykProperty target = VykProperty::CreateOnObject(data, VykGetStandardDataType(VykStandardDataType::Reference),
                                                     "target", "");
    // Connects the scene itself to the property, and below a node as well. They produce different
    // kinds of connection, "EP" for the scene and "OP" for the node.
    target.ConnectSrcObject(scene);
    VykNode* cam = root->GetChild(0);
    target.ConnectSrcObject(cam);

    const std::string path = PathOf("links.vyk");
    ASSERT_TRUE(Export(scene, path, kBinary6));
    EXPECT_STREQ(root->GetName(), "RootOfMine");
    // Neither the longer name used in the file nor a change of document may remain on the object
    // after the export.
    EXPECT_STREQ(inLibrary->GetName(), "Cube");
    EXPECT_EQ(inLibrary->GetDocument(), library);

    ReadBack file(path);
    ASSERT_TRUE(file.opened) << file.status.GetErrorString();
    ASSERT_TRUE(file.Enter("Objects"));
    EXPECT_TRUE(EnterRecord(file, "ObjectMetaData", "ObjectMetaData::Lib::Cube"));
    // The first Leave closes the record, the second "Objects", so that "Connections" can be found
    // at the top level.
    file.Leave();
    file.Leave();
    ASSERT_TRUE(file.Enter("Connections"));
    std::vector<std::vector<std::string>> connects;
    for (int32_t i = 0, n = file.io.GetFieldInstanceCount("Connect"); i < n; ++i) {
        ASSERT_TRUE(file.io.BeginReadFieldInstance("Connect", i));
        // A connection is kept as the list kind, source, destination and, for a property, the
        // property's name.
        connects.push_back(file.Strings());
        file.io.EndReadField();
    }
    const auto has = [&connects](const std::vector<std::string>& connect) {
        return std::find(connects.begin(), connects.end(), connect) != connects.end();
    };
    EXPECT_TRUE(has({"OO", "Model::Cam", "Model::Scene"}));
    EXPECT_TRUE(has({"OO", "Model::Cube", "Model::Cam"}));
    EXPECT_TRUE(has({"OP", "Model::Cam", "ObjectMetaData::data", "target"}));
    // Either class name is accepted in front of the scene's own name.
    EXPECT_TRUE(has({"EP", "Scene::myScene", "ObjectMetaData::data", "target"}) ||
                has({"EP", "Document::myScene", "ObjectMetaData::data", "target"}));
    EXPECT_TRUE(has({"OD", "ObjectMetaData::Lib::Cube", "Document::Lib"}));
    // The camera sits in its node's record: no link from it to the node.
    for (const auto& connect : connects)
        EXPECT_NE(connect.at(1), "NodeAttribute::CamAttr");
}

// While a scene is written its layer textures are its nodes' sources and its
// file textures have media clips, as the file wants them; afterwards the
// scene is as it was.
TEST_F(NativeWriter6, AWriteLinksLayerTexturesAndMediaClipsOnlyForItsOwnTime)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykMesh* mesh = VykMesh::Create(scene, "mesh");
    // SetTextures below needs a layer 0 to work on, so the layer is made first.
    mesh->CreateLayer();
    VykNode* box = VykNode::Create(scene, "Box");
    box->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(box);
    VykFileTexture* texture = VykFileTexture::Create(scene, "tex");
    texture->SetFileName("image.png");
    VykLayerElementTexture* element = VykLayerElementTexture::Create(mesh, "");
    // In direct mode the element refers to its textures through its own array, so the texture is
    // reachable from the mesh's layer but is not yet a source of the node.
    element->SetReferenceMode(eVykDirect);
    element->GetDirectArray().Add(texture);
    mesh->GetLayer(0)->SetTextures(VykLayer::kFirstTextureChannel, element);

    const std::string path = PathOf("media.vyk");
    ASSERT_TRUE(Export(scene, path, kBinary6));
    const VykCriteria ofTextures = VykCriteria::ObjectType(VykTexture::ClassId);
    // Counts sources after the export. Zero shows that the link from texture to node, which the
    // file does contain, was taken back.
    EXPECT_EQ(box->GetRootProperty().GetSrcObjectCountByCriteria(ofTextures), 0);
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(VykLayer::kFirstTextureChannel), element);
    EXPECT_EQ(element->GetReferenceMode(), eVykDirect);
    // The file lists a "Video" type although the scene holds no such object before or after the
    // export.
    EXPECT_EQ(scene->GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykVideo::ClassId)), 0);

    ReadBack file(path);
    ASSERT_TRUE(file.opened) << file.status.GetErrorString();
    ASSERT_TRUE(file.Enter("Definitions"));
    std::vector<std::string> types;
    for (int32_t i = 0, n = file.io.GetFieldInstanceCount("ObjectType"); i < n; ++i) {
        ASSERT_TRUE(file.io.BeginReadFieldInstance("ObjectType", i));
        types.push_back(file.io.ReadString());
        file.io.EndReadField();
    }
    file.Leave();
    EXPECT_NE(std::find(types.begin(), types.end(), "Video"), types.end());
    ASSERT_TRUE(file.Enter("Connections"));
    bool linked = false;
    for (int32_t i = 0, n = file.io.GetFieldInstanceCount("Connect"); i < n; ++i) {
        ASSERT_TRUE(file.io.BeginReadFieldInstance("Connect", i));
        // Once the link is found, the short-circuit skips reading further values, while
        // EndReadField still closes each field.
        linked = linked || file.Strings() == std::vector<std::string>{"OO", "Texture::tex", "Model::Box"};
        file.io.EndReadField();
    }
    EXPECT_TRUE(linked);
}

TEST_F(NativeWriter6, Version5SettingsHoldLightsTimeAndRenderer)
{
    VykScene* scene = SmallScene();
    VykGlobalSettings* settings = scene->GetGlobalSettings();
    settings->SetTimeMode(static_cast<int>(VykTimeMode::PAL));
    // Places markers at times 0, 1000 and 2000, with the last argument true for the middle one
    // only.
    for (int i = 0; i < 3; ++i)
        settings->AddTimeMarker(VykTimeMarker(("mark" + std::to_string(i)).c_str(), VykTime(1000 * i), i == 1));
    // Index 2 is the last of the three markers, so it can be chosen only after they have been
    // added.
    settings->SetCurrentTimeMarker(2);
    VykGlobalLightSettings& lights = scene->GetGlobalLightSettings();
    VykShadowPlane plane;
    plane.mOrigin = VykVector4(1.0, 2.0, 3.0, 0.0);
    plane.mEnable = false;
    lights.AddShadowPlane(plane);
    lights.SetFogEnd(2000.0);
    lights.SetFogStart(1500.0);

    // The settings must read back equally from the three formats. The encrypted file is opened
    // here without giving a password.
    for (const int format : {kBinary6, kAscii6, kEncrypted6}) {
        SCOPED_TRACE(format);
        const std::string path = PathOf("settings" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        ReadBack file(path);
        ASSERT_TRUE(file.opened) << file.status.GetErrorString();
        ASSERT_TRUE(file.Enter("Version5"));
        // The field IO lists names in sorted order.
        EXPECT_EQ(file.FieldNames(), (std::vector<std::string>{"AmbientRenderSettings", "FogOptions", "RendererSetting",
                                                               "Settings", "ShadowPlanes"}));
        ASSERT_TRUE(file.Enter("FogOptions"));
        EXPECT_EQ(file.io.ReadDoubleField("FogStart", 0.0), 1500.0);
        EXPECT_EQ(file.io.ReadDoubleField("FogEnd", 0.0), 2000.0);
        file.Leave();
        ASSERT_TRUE(file.Enter("ShadowPlanes"));
        EXPECT_EQ(file.io.ReadIntField("Version", 0), 108);
        EXPECT_EQ(file.io.ReadIntField("Count", 0), 1);
        ASSERT_TRUE(file.io.BeginReadField("Plane"));
        EXPECT_EQ(file.io.GetValueCount(), 7);
        // The first of the plane's seven values is the x part of the origin set above.
        EXPECT_EQ(file.io.ReadDouble(), 1.0);
        file.io.EndReadField();
        file.Leave();
        ASSERT_TRUE(file.Enter("Settings"));
        // PAL is written as a frame rate of "25" in text form, and there is no "TimeMode" field
        // beside it.
        EXPECT_STREQ(file.io.ReadStringField("FrameRate", ""), "25");
        EXPECT_EQ(file.io.GetFieldInstanceCount("TimeMode"), 0);
        EXPECT_EQ(file.io.ReadIntField("ReferenceTimeIndex", -1), 2);
        EXPECT_EQ(file.io.GetFieldInstanceCount("TimeMarker"), 3);
        EXPECT_EQ(file.io.ReadInt64Field("TimeLineStopTime", 0), 141120000);
        file.Leave();
        ASSERT_TRUE(file.Enter("RendererSetting"));
        // Compared with what the settings return, so the test does not fix a certain default
        // camera. The fallback "x" tells a missing field from a stored name.
        EXPECT_STREQ(file.io.ReadStringField("DefaultCamera", "x"), settings->GetDefaultCamera().Buffer());
    }
}

TEST_F(NativeWriter6, DefinitionsListModelsFirstAndConstraintsLast)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    // The objects are created in a different order from the one expected in the file, so the
    // result cannot simply follow creation.
    VykFileTexture::Create(scene, "texture");
    VykConstraintAim::Create(scene, "aim");
    VykObjectMetaData::Create(scene, "data");
    scene->GetRootNode()->AddChild(VykNode::Create(scene, "Cube"));
    const std::string path = PathOf("types.vyk");
    ASSERT_TRUE(Export(scene, path, kBinary6));
    ReadBack file(path);
    ASSERT_TRUE(file.opened) << file.status.GetErrorString();
    ASSERT_TRUE(file.Enter("Definitions"));
    EXPECT_EQ(file.io.ReadIntField("Version", 0), 100);
    std::vector<std::string> types;
    for (int32_t i = 0, n = file.io.GetFieldInstanceCount("ObjectType"); i < n; ++i) {
        ASSERT_TRUE(file.io.BeginReadFieldInstance("ObjectType", i));
        types.push_back(file.io.ReadString());
        file.io.EndReadField();
    }
    // Protects the fixed positions read below, as at would throw on a shorter list.
    ASSERT_GE(types.size(), 4u);
    // The document information comes first, then "Model" takes position 0
    // and "Texture" position 2 (no "Material" holds position 1).
    EXPECT_EQ(types.front(), "Model");
    EXPECT_EQ(types.at(1), "SceneInfo");
    EXPECT_EQ(types.at(2), "Texture");
    // The aim constraint was created second, yet its type is listed under "Constraint" at the very
    // end.
    EXPECT_EQ(types.back(), "Constraint");
    // Without the version-7 compatible target no templates are written.
    EXPECT_EQ(ReadAll(path).find("PropertyTemplate"), std::string::npos);
}

TEST_F(NativeWriter6, TheSummaryMarksTemplateScenesByTheLastNamePart)
{
    struct Case {
        const char* name;
        int isTemplate;
    };
    // What counts is the part after the last colon, and it has to be exactly "~vykexport~". In
    // "ns:~vykexport~" it is, giving 1; "Cube~vykexport~" has no colon, so the whole name is
    // compared and the result is 0.
    const Case cases[] = {{"Cube~vykexport~", 0}, {"ns:~vykexport~", 1}, {"Cube", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new scene, so a template node from an earlier case cannot affect
        // the next one. The file path is reused and overwritten.
        VykScene* scene = VykScene::Create(mManager, "myScene");
        scene->GetRootNode()->AddChild(VykNode::Create(scene, c.name));
        const std::string path = PathOf("template.vyk");
        ASSERT_TRUE(Export(scene, path, kBinary6));
        ReadBack file(path);
        ASSERT_TRUE(file.opened) << file.status.GetErrorString();
        // The main section opened by ReadBack has to be closed before the summary section can be
        // read.
        file.io.CloseSection();
        ASSERT_TRUE(file.io.OpenExtraSection(0)) << file.status.GetErrorString();
        ASSERT_TRUE(file.Enter("Summary"));
        EXPECT_EQ(file.io.ReadIntField("Template", -1), c.isTemplate);
    }
}

TEST_F(NativeWriter6, APasswordIsWrittenWhenEnabledOrEncryptedAndTheSummarySaysSo)
{
    struct Case {
        int format;
        bool enabled;
        const char* password;
        bool expected;
    };
    // A password is set in all four cases, and the file is protected if the option is on or the
    // format is the encrypted one. Only the binary file with the option off is left without
    // protection.
    const Case cases[] = {{kBinary6, true, "secret", true},
                          {kBinary6, false, "secret", false},
                          {kEncrypted6, true, "secret", true},
                          {kEncrypted6, false, "secret", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.enabled ? " on" : " off"));
        // Both options are set again for each case, because mSettings keeps its values from one
        // round of the loop to the next.
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Password_Enable", c.enabled);
        mSettings->SetString("Export|AdvOptGrp|Vyk|Password", c.password);
        const std::string path = PathOf("password.vyk");
        ASSERT_TRUE(Export(SmallScene(), path, c.format));
        // Opened without a password on purpose, so that the calls to CheckPassword below are the
        // first ones made on this file.
        ReadBack file(path);
        ASSERT_TRUE(file.opened) << file.status.GetErrorString();
        EXPECT_EQ(file.io.IsPasswordProtected(), c.expected);
        if (c.expected) {
            EXPECT_FALSE(file.io.CheckPassword("wrong"));
            EXPECT_TRUE(file.io.CheckPassword(c.password));
        }
        file.io.CloseSection();
        ASSERT_TRUE(file.io.OpenExtraSection(0)) << file.status.GetErrorString();
        ASSERT_TRUE(file.Enter("Summary"));
        // The summary can be read here as a section of its own, and its flag must agree with the
        // protection found in the header.
        EXPECT_EQ(file.io.ReadIntField("PasswordProtection", -1), c.expected ? 1 : 0);
    }
}

TEST_F(NativeWriter6, RefusesWritesWithoutDocumentOrFile)
{
    VykStatus status;
    VykExporter* exporter = VykExporter::Create(mManager, "");
    // No file is created for this writer, so its calls have to fail. The null document is reported
    // first even though the file is missing too, which shows the order of the two checks in Write.
    VykNativeWriter6 writer(mManager, exporter, 1, kBinary6, &status);
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
    // Clearing the status between the calls makes sure that each message comes from the call just
    // made.
    status.Clear();
    EXPECT_FALSE(writer.Write(VykScene::Create(mManager, "myScene")));
    EXPECT_STREQ(status.GetErrorString(), "File not created");
    status.Clear();
    EXPECT_FALSE(writer.FileClose());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    exporter->Destroy();
}

} // namespace vyk6_writer_test
