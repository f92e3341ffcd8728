// The file of one export-import timing iteration (an empty scene written by
// the default writer of a fresh option tree), checked byte by byte with the
// tests' own binary decoder instead of the reader.
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/foundation/VykOldFileTicks.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykBinaryFileDecoder.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_empty_scene_file_test {

using namespace vyk_binary_file_decoder;

// Exports an empty scene once and walks the resulting bytes from the header through the record
// tree to the footer. WriteIteration produces the bytes, DecodeLevel turns a stretch of them into
// records, and Children descends into one record's block, so each check starts from a record found
// by an earlier one. Records are picked by position, which is why the list of names is asserted
// before a list is indexed. The creation time read from the file ties the parts together: it must
// match the time stamp, and both the file id and the footer id are derived from it.
constexpr int kWidth = 8;

// The records of a record's block; none when it has no block.
std::vector<Record> Children(const Bytes& bytes, const Record& record)
{
    // Without a block the children offset is already at the record's end, and decoding there would
    // read the next record's bytes as children.
    if (record.children >= record.endOffset)
        return {};
    const Level level = DecodeLevel(bytes, record.children, kWidth);
    // The block has to fill the rest of its record exactly; a gap or an overrun shows up here
    // under the record's name.
    EXPECT_EQ(level.end, record.endOffset) << record.name;
    return level.records;
}

std::vector<std::string> Names(const std::vector<Record>& records)
{
    std::vector<std::string> names;
    for (const Record& record : records)
        names.push_back(record.name);
    return names;
}

// One expected "P" record: name, type name, data-type name, flags, then the
// value codes and values (numbers, or one text).
struct ExpectedP
{
    const char* name;
    const char* type;
    const char* dataType;
    // One letter for each value after the four leading texts: "DDD" stands for three doubles, and
    // an empty string for a record with no value at all.
    std::string codes;
    // Runs parallel to codes and holds integers as doubles too; it stays empty for a text value,
    // which is compared with the text field instead.
    std::vector<double> numbers;
    const char* text;
};

// The order matters, since the records of the file are compared with these entries position by
// position.
const ExpectedP kGlobalSettings[] = {
    {"UpAxis", "int", "Integer", "I", {1}, nullptr},
    {"UpAxisSign", "int", "Integer", "I", {1}, nullptr},
    {"FrontAxis", "int", "Integer", "I", {2}, nullptr},
    {"FrontAxisSign", "int", "Integer", "I", {1}, nullptr},
    {"CoordAxis", "int", "Integer", "I", {0}, nullptr},
    {"CoordAxisSign", "int", "Integer", "I", {1}, nullptr},
    {"OriginalUpAxis", "int", "Integer", "I", {-1}, nullptr},
    {"OriginalUpAxisSign", "int", "Integer", "I", {1}, nullptr},
    {"UnitScaleFactor", "double", "Number", "D", {1.0}, nullptr},
    {"OriginalUnitScaleFactor", "double", "Number", "D", {1.0}, nullptr},
    {"AmbientColor", "ColorRGB", "Color", "DDD", {0.0, 0.0, 0.0}, nullptr},
    {"DefaultCamera", "KString", "", "S", {}, "Producer Perspective"},
    {"TimeMode", "enum", "Enum", "I", {0}, nullptr},
    {"TimeProtocol", "enum", "Enum", "I", {2}, nullptr},
    {"SnapOnFrameMode", "enum", "Enum", "I", {0}, nullptr},
    {"TimeSpanStart", "KTime", "Time", "L", {0}, nullptr},
    // One second, in the tick rate the file's time values use.
    {"TimeSpanStop", "KTime", "Time", "L", {static_cast<double>(kVykOldFileTicksPerSecond)}, nullptr},
    {"CustomFrameRate", "double", "Number", "D", {-1.0}, nullptr},
    {"TimeMarker", "Compound", "", "", {}, nullptr},
    {"CurrentTimeMarker", "int", "Integer", "I", {-1}, nullptr},
};

class EmptySceneFile : public VykTempFolderTest
{
protected:
    // Writes the empty scene as the timing iteration does and returns the bytes.
    Bytes WriteIteration()
    {
        VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
        manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
        const std::string path = PathOf("test.vyk");
        VykExporter* exporter = VykExporter::Create(manager, "");
        // The settings must already be installed on the manager, because they are fetched from it
        // here.
        EXPECT_TRUE(exporter->Initialize(path.c_str(), -1, manager->GetIOSettings()));
        EXPECT_TRUE(exporter->Export(VykScene::Create(manager, "myScene"), false));
        exporter->Destroy();
        manager->Destroy();
        const std::string text = VykTestTempFolder::ReadFile(path);
        // The bytes are returned as a copy, so they remain usable after the manager and its scene
        // are gone.
        return Bytes(text.begin(), text.end());
    }
};

TEST_F(EmptySceneFile, HoldsExactlyTheDocumentLevelRecordsOfAnEmptyScene)
{
    const Bytes bytes = WriteIteration();
    // The fixed header takes 27 bytes, and the checks below read inside it before any record is
    // decoded.
    ASSERT_GT(bytes.size(), 27u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), "Tolvern VYK Binary  ");
    // The version is a little-endian number in bytes 23 to 26, so the first record starts at 27.
    EXPECT_EQ(LoadLittle(bytes, 23, 4), 7700u);

    const Level top = DecodeLevel(bytes, 27, kWidth);
    ASSERT_EQ(Names(top.records),
              (std::vector<std::string>{"VYKHeaderExtension", "FileId", "CreationTime", "Creator", "GlobalSettings",
                                        "Documents", "References", "Definitions", "Objects", "Connections",
                                        "Takes"}));

    // One header extension, holding the scene information.
    const std::vector<Record> extension = Children(bytes, top.records[0]);
    ASSERT_EQ(Names(extension), (std::vector<std::string>{"VYKHeaderVersion", "VYKVersion", "EncryptionType",
                                                          "CreationTimeStamp", "Creator", "OtherFlags",
                                                          "SceneInfo"}));
    EXPECT_EQ(IntValue(bytes, extension[0]), 1004);
    EXPECT_EQ(IntValue(bytes, extension[1]), 7700);
    EXPECT_EQ(IntValue(bytes, extension[2]), 0);
    const std::vector<Record> stamp = Children(bytes, extension[3]);
    ASSERT_EQ(Names(stamp), (std::vector<std::string>{"Version", "Year", "Month", "Day", "Hour", "Minute", "Second",
                                                      "Millisecond"}));
    EXPECT_EQ(IntValue(bytes, stamp[0]), 1000);
    EXPECT_EQ(TextValue(bytes, extension[4]), "VYK SDK/VYK Plugins version 2020.1");
    const std::vector<Value> sceneInfo = DecodeValues(bytes, extension[6]);
    ASSERT_EQ(sceneInfo.size(), 2u);
    // The length is given because the text contains a zero byte that would otherwise end it: 10
    // letters, the two separator bytes and 9 letters make 21.
    EXPECT_EQ(sceneInfo[0].text, std::string("GlobalInfo\0\1SceneInfo", 21));
    EXPECT_EQ(sceneInfo[1].text, "UserData");

    // Section identification: the id mixes the creation time, which names the
    // moment of the extension's time stamp.
    const std::string creationTime = TextValue(bytes, top.records[2]);
    char fromStamp[32];
    // The stamp's first record is its version, so the date starts at index 1. The fields are
    // zero-padded to match the text: 2020, 3, 5, 7, 8, 9 and 4 become "2020-03-05 07:08:09:004",
    // 23 characters plus the terminator.
    std::snprintf(fromStamp, sizeof fromStamp, "%04d-%02d-%02d %02d:%02d:%02d:%03d", IntValue(bytes, stamp[1]),
                  IntValue(bytes, stamp[2]), IntValue(bytes, stamp[3]), IntValue(bytes, stamp[4]),
                  IntValue(bytes, stamp[5]), IntValue(bytes, stamp[6]), IntValue(bytes, stamp[7]));
    EXPECT_EQ(creationTime, fromStamp);
    // Kept for the end of the test, where the footer id is computed from the same value.
    const std::string idTime = IdTimeOf(creationTime);
    const std::string fileId = TextValue(bytes, top.records[1], 'R');
    EXPECT_EQ(Bytes(fileId.begin(), fileId.end()), ExpectedFileId(idTime));
    // This creator text carries a build suffix that the one in the header extension lacks.
    EXPECT_EQ(TextValue(bytes, top.records[3]), "VYK SDK/VYK Plugins version 2020.1 build=0a7c31e59");

    // Global settings: version 1000 and the 20 properties with their defaults.
    const std::vector<Record> settings = Children(bytes, top.records[4]);
    ASSERT_EQ(Names(settings), (std::vector<std::string>{"Version", "Properties70"}));
    EXPECT_EQ(IntValue(bytes, settings[0]), 1000);
    const std::vector<Record> properties = Children(bytes, settings[1]);
    // Equal counts keep the index below within the table of expected entries.
    ASSERT_EQ(properties.size(), std::size(kGlobalSettings));
    for (size_t i = 0; i < properties.size(); ++i) {
        const ExpectedP& expected = kGlobalSettings[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(properties[i].name, "P");
        EXPECT_TRUE(Children(bytes, properties[i]).empty());
        const std::vector<Value> values = DecodeValues(bytes, properties[i]);
        // Four texts come first, then one value per code: AmbientColor has 4 + 3 = 7 values,
        // TimeMarker just 4.
        ASSERT_EQ(values.size(), 4 + expected.codes.size());
        for (size_t v = 0; v < 4; ++v)
            EXPECT_EQ(values[v].code, 'S') << v;
        EXPECT_EQ(values[0].text, expected.name);
        EXPECT_EQ(values[1].text, expected.type);
        EXPECT_EQ(values[2].text, expected.dataType);
        EXPECT_EQ(values[3].text, ""); // no flag letter
        for (size_t v = 0; v < expected.codes.size(); ++v) {
            const Value& value = values[4 + v];
            EXPECT_EQ(value.code, expected.codes[v]);
            // The code tells which member of the decoded value to compare; codes other than 'S'
            // and 'D', here 'I' and 'L', are compared as integers.
            if (value.code == 'S')
                EXPECT_EQ(value.text, expected.text);
            else if (value.code == 'D')
                EXPECT_EQ(value.number, expected.numbers[v]);
            else
                EXPECT_EQ(value.integer, static_cast<int64_t>(expected.numbers[v]));
        }
    }

    // One document, the scene, with its root node id 0.
    const std::vector<Record> documents = Children(bytes, top.records[5]);
    ASSERT_EQ(Names(documents), (std::vector<std::string>{"Count", "Document"}));
    EXPECT_EQ(IntValue(bytes, documents[0]), 1);
    const std::vector<Value> document = DecodeValues(bytes, documents[1]);
    ASSERT_EQ(document.size(), 3u);
    // Only the type of the document's id is checked, not its number.
    EXPECT_EQ(document[0].code, 'L');
    EXPECT_EQ(document[1].text, "myScene");
    EXPECT_EQ(document[2].text, "Scene");
    const std::vector<Record> documentFields = Children(bytes, documents[1]);
    ASSERT_FALSE(documentFields.empty());
    // The root node id must be the last field, whatever fields come before it.
    EXPECT_EQ(documentFields.back().name, "RootNode");
    const std::vector<Value> rootNode = DecodeValues(bytes, documentFields.back());
    ASSERT_EQ(rootNode.size(), 1u);
    EXPECT_EQ(rootNode[0].code, 'L');
    EXPECT_EQ(rootNode[0].integer, 0);

    // Empty references; definitions of the global settings only; no objects,
    // connections or node ids; the current take empty.
    EXPECT_EQ(top.records[6].valueCount, 0u);
    EXPECT_TRUE(Children(bytes, top.records[6]).empty());
    const std::vector<Record> definitions = Children(bytes, top.records[7]);
    ASSERT_EQ(Names(definitions), (std::vector<std::string>{"Version", "Count", "ObjectType"}));
    EXPECT_EQ(IntValue(bytes, definitions[0]), 100);
    // The total of 1 agrees with the single ObjectType record and with the count inside it.
    EXPECT_EQ(IntValue(bytes, definitions[1]), 1);
    EXPECT_EQ(TextValue(bytes, definitions[2]), "GlobalSettings");
    const std::vector<Record> objectType = Children(bytes, definitions[2]);
    ASSERT_EQ(Names(objectType), std::vector<std::string>{"Count"});
    EXPECT_EQ(IntValue(bytes, objectType[0]), 1);
    // Positions 8 and 9 are Objects and Connections, which must be present but have neither values
    // nor children.
    for (const size_t empty : {size_t{8}, size_t{9}}) {
        EXPECT_EQ(top.records[empty].valueCount, 0u) << top.records[empty].name;
        EXPECT_TRUE(Children(bytes, top.records[empty]).empty()) << top.records[empty].name;
    }
    const std::vector<Record> takes = Children(bytes, top.records[10]);
    ASSERT_EQ(Names(takes), std::vector<std::string>{"Current"});
    EXPECT_EQ(TextValue(bytes, takes[0]), "");

    // Footer: id, padding, section size and version, zeros, magic; the length
    // is a multiple of 16.
    const size_t afterId = top.end + 16;
    EXPECT_EQ(Bytes(bytes.begin() + top.end, bytes.begin() + afterId), ExpectedFooterId(idTime));
    // The padding is 1 to 16 bytes and never 0: an id ending at 1000 is padded by 8 to 1008, while
    // one ending at 1008 gets a full 16 and goes to 1024.
    const size_t tail = afterId + (16 - afterId % 16);
    // From the padded position on, the size is fixed: the magic starts at 128 and is 16 bytes
    // long, which makes 144. As 144 is 9 times 16, the whole file stays a multiple of 16.
    ASSERT_EQ(bytes.size(), tail + 144);
    EXPECT_EQ(LoadLittle(bytes, tail + 4, 4), 7700u);
    EXPECT_EQ(0, std::memcmp(&bytes.at(tail + 128), kVykFooterMagic, 16));
    EXPECT_EQ(bytes.size() % 16, 0u);
}

} // namespace vyk_empty_scene_file_test
