// Characters, constraints and poses through the VYK 6 layout: round trips in
// binary and ASCII (links with rotation spaces, the parent constraint's
// first offsets, bind and rest poses, a character pose whose nested VYK 5
// document answers its offsets and positions), the options and old-layout
// flag around nested documents, a chain VYK 7 -> VYK 6 and VYK 5, and
// damaged files.
#include "vyksdk/formats/vyk/common/VykCharacterPoseDocument.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/formats/vyk/v7/VykSceneDowngrade.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"

#include "tests/formats/vyk/v5/VykCharacterTestScene.h"
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vyk6_characters_test {

using namespace vyk_character_test;

// These numbers are passed on as the file format index of the exporter, so they have to agree with
// its order of formats.
constexpr int kVyk7Binary = 0;
constexpr int kVyk6Binary = 3;
constexpr int kVyk6Ascii = 4;

const char* const kExportOptions[] = {
    "Export|AdvOptGrp|Vyk|Model",     "Export|AdvOptGrp|Vyk|Material",  "Export|AdvOptGrp|Vyk|Texture",
    "Export|AdvOptGrp|Vyk|Shape",     "Export|AdvOptGrp|Vyk|Gobo",      "Export|AdvOptGrp|Vyk|Pivot",
    "Export|AdvOptGrp|Vyk|Animation", "Export|AdvOptGrp|Vyk|Global_Settings", "Export|AdvOptGrp|Vyk|EMBEDDED",
};
// The order matters: the round-trip test changes its expected values by position, with "Model" at
// index 0 and "Animation" at index 6.
const char* const kImportOptions[] = {
    "Import|AdvOptGrp|FileFormat|Vyk|Model",   "Import|AdvOptGrp|FileFormat|Vyk|Material",
    "Import|AdvOptGrp|FileFormat|Vyk|Texture", "Import|AdvOptGrp|FileFormat|Vyk|Shape",
    "Import|AdvOptGrp|FileFormat|Vyk|Gobo",    "Import|AdvOptGrp|FileFormat|Vyk|Pivot",
    "Import|AdvOptGrp|FileFormat|Vyk|Animation", "Import|AdvOptGrp|FileFormat|Vyk|Global_Settings",
};
// The character-pose slots linked in the pose scene.
constexpr int32_t kPoseIds[] = {0, 9, 12};

class Native6Characters : public vyk5_test::Native5
{
protected:
    // The character scene with a parent constraint of two sources and a
    // character pose.
    VykScene* FullScene(bool withGameMode = false)
    {
        // Everything below is added to the shared character scene, so the counts and names that
        // the tests expect come from both places.
        VykScene* scene = CharacterScene(mManager, withGameMode);
        AddPoses(mManager, scene);
        VykConstraintParent* parent = VykConstraintParent::Create(mManager, "Follow");
        // Connecting the constraint to the root property puts it in the scene; the round-trip test
        // finds it again by going through that property's source objects.
        scene->GetRootProperty().ConnectSrcObject(parent);
        VykNode* child = AddNode(scene, "Child");
        VykNode* first = AddNode(scene, "First");
        VykNode* second = AddNode(scene, "Second");
        parent->SetConstrainedObject(child);
        // The order of the two calls decides that "First" is source 0, the one whose offsets are
        // compared after a read.
        parent->AddSource(first);
        parent->AddSource(second);
        parent->SetTranslationOffset(first, VykVector4(1.0, 2.0, 3.0, 1.0));
        parent->SetRotationOffset(first, VykVector4(10.0, 20.0, 30.0, 1.0));
        // The second source gets the opposite translation, so its values cannot be mistaken for
        // those of the first.
        parent->SetTranslationOffset(second, VykVector4(-1.0, -2.0, -3.0, 1.0));

        VykCharacterPose* pose = scene->GetCharacterPose(scene->CreateCharacterPose("Stance"));
        // The pose has a scene of its own. The nodes below are created in it and not in the outer
        // scene, and this is what gets written as the nested document.
        VykScene* poseScene = pose->GetPoseScene();
        VykNode* parentNode = poseScene->GetRootNode();
        // Each node becomes the child of the one before, giving the chain Pose0, Pose9, Pose12.
        // The values depend on the id so that mixed-up slots show: id 9 gets the translation (10,
        // 2, -3) and the rotation (10, 18, 0).
        for (int32_t id : kPoseIds) {
            VykNode* node = VykNode::Create(poseScene, ("Pose" + std::to_string(id)).c_str());
            parentNode->AddChild(node);
            node->FindProperty("Lcl Translation").Set(VykDouble3(id + 1.0, 2.0, -3.0));
            node->FindProperty("Lcl Rotation").Set(VykDouble3(10.0, id * 2.0, 0.0));
            node->FindProperty("Lcl Scaling").Set(VykDouble3(1.0, 1.5, 2.0));
            VykCharacterLink link = MakeLink(node, id, false);
            pose->GetCharacter()->SetCharacterLink(id, link);
            parentNode = node;
        }
        return scene;
    }

    VykScene* ReadBack(const std::string& path)
    {
        // The check below is an EXPECT because ASSERT macros can be used only in functions
        // returning void. After a failed import the caller therefore still gets the scene, and its
        // own checks run on it.
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, path), 0);
        return read;
    }

    static void ExpectCharacterPosesEqual(const VykScene& original, const VykScene& read)
    {
        // Stops this helper before pose 0 is used. A fatal failure ends only the helper, and the
        // calling test goes on.
        ASSERT_EQ(read.GetCharacterPoseCount(), 1);
        const VykCharacterPose* a = original.GetCharacterPose(0);
        const VykCharacterPose* b = read.GetCharacterPose(0);
        EXPECT_STREQ(b->GetName(), "Stance");
        ASSERT_NE(b->GetCharacter(), nullptr);
        EXPECT_STREQ(b->GetCharacter()->GetName(), VykCharacterPose::kCharacterName);
        EXPECT_EQ(b->GetPoseScene()->GetCharacterCount(), 1);
        for (int32_t id : kPoseIds) {
            VykAffineMatrix oa, ob;
            // Both sides must agree on whether the slot has an offset at all, not only on its
            // numbers.
            ASSERT_EQ(a->GetOffset(id, oa), b->GetOffset(id, ob)) << id;
            VykVector4 ta, ra, sa, tb, rb, sb;
            const bool answered = a->GetLocalPosition(id, ta, ra, sa);
            ASSERT_EQ(answered, b->GetLocalPosition(id, tb, rb, sb)) << id;
            // When neither side gives a position there is nothing to compare, so the slot is
            // passed over; the check above has already made sure that they agree.
            if (!answered)
                continue;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(ta[c], tb[c], 1e-9) << id;
                EXPECT_NEAR(ra[c], rb[c], 1e-9) << id;
                EXPECT_NEAR(sa[c], sb[c], 1e-9) << id;
                // Covers four rows of the first three columns of the offset. The last column is
                // not compared.
                for (int r = 0; r < 4; ++r)
                    EXPECT_NEAR(oa.Get(r, c), ob.Get(r, c), 1e-9) << id;
            }
        }
    }

    // Sets the options to alternating values and gives them back.
    template <size_t N>
    std::vector<bool> Alternate(const char* const (&paths)[N])
    {
        // Even positions become false and odd ones true. For the export list, "Material", "Shape",
        // "Pivot" and "Global_Settings" are on and the other five are off, so code that left all
        // options on or all off would be noticed.
        std::vector<bool> values;
        for (size_t i = 0; i < N; ++i) {
            values.push_back(i % 2 == 1);
            mSettings->SetBool(paths[i], values.back());
        }
        return values;
    }
    template <size_t N>
    void ExpectOptions(const char* const (&paths)[N], const std::vector<bool>& values)
    {
        // The fallback passed to GetBool is the opposite of the expected value, so an option that
        // was removed and not restored fails as well.
        for (size_t i = 0; i < N; ++i)
            EXPECT_EQ(mSettings->GetBool(paths[i], !values[i]), values[i]) << paths[i];
    }
};

TEST_F(Native6Characters, CharactersConstraintsAndPosesRoundTrip)
{
    for (int format : {kVyk6Binary, kVyk6Ascii}) {
        SCOPED_TRACE(format);
        VykScene* scene = FullScene();
        // Values the nested document must not leak: the content options
        // come back as they were, whatever they were.
        const std::vector<bool> exportValues = Alternate(kExportOptions);
        const std::string path = PathOf("characters" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format, "VYK201000"));
        ExpectOptions(kExportOptions, exportValues);
        // The settings belong to the fixture and are shared by both rounds of the loop, so the
        // mixed values are cleared before the next export uses them.
        for (const char* option : kExportOptions)
            mSettings->SetBool(option, true);
        const std::vector<bool> importValues = Alternate(kImportOptions);
        // The alternating values leave indices 0 and 6 off. Both are turned on for this read, and
        // the same two positions are changed in expectedImport so that the check after the import
        // matches.
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Model", true);
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Animation", true);
        std::vector<bool> expectedImport = importValues;
        expectedImport[0] = true;
        expectedImport[6] = true;
        VykScene* read = ReadBack(path);
        ExpectOptions(kImportOptions, expectedImport);
        for (const char* option : kImportOptions)
            mSettings->SetBool(option, true);

        ASSERT_EQ(read->GetCharacterCount(), 2);
        const VykCharacter* hero = read->GetCharacter(0);
        EXPECT_STREQ(hero->GetName(), "Hero");
        ExpectLinksEqual(*scene->GetCharacter(0), *hero, true);
        ExpectLinksEqual(*scene->GetCharacter(1), *read->GetCharacter(1), true);
        // The layout leaves out the roll-extraction and later solver
        // settings; every other parameter, the four rolls included, returns.
        std::vector<VykString> unsaved;
        // The list of parameters that are not saved comes from the downgrade code itself, so this
        // test follows it when that list changes.
        VykSceneDowngrade::CollectCharacterRollNames(true, unsaved);
        std::vector<std::string> skipped;
        for (const VykString& name : unsaved)
            skipped.emplace_back(name.Buffer());
        ExpectParametersEqual(*scene->GetCharacter(0), *hero, skipped);
        ExpectParametersEqual(*scene->GetCharacter(1), *read->GetCharacter(1), skipped);
        // The two locks are expected to differ, so a reader that swapped them or gave both one
        // value would fail.
        EXPECT_TRUE(hero->FindProperty("LockXForm").GetBool());
        EXPECT_FALSE(hero->FindProperty("LockPick").GetBool());

        VykConstraintParent* parent = nullptr;
        // The constraint is found by its class and not by its name. Empty slots are skipped, and
        // if several matched, the last would be kept.
        for (int i = 0; i < read->GetRootProperty().GetSrcObjectCount(); ++i) {
            VykObject* object = read->GetRootProperty().GetSrcObject(i);
            if (object && object->GetClassId().Is(VykConstraintParent::ClassId))
                parent = static_cast<VykConstraintParent*>(object);
        }
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(parent->GetSourceCount(), 2);
        // Only source 0 is compared, with the translation (1, 2, 3) and rotation (10, 20, 30) set
        // in FullScene. The offset of the second source is left out of the check.
        ExpectVectorEq(parent->GetTranslationOffset(parent->GetSource(0)), VykVector4(1.0, 2.0, 3.0, 1.0), "T");
        ExpectVectorEq(parent->GetRotationOffset(parent->GetSource(0)), VykVector4(10.0, 20.0, 30.0, 1.0), "R");

        ExpectPosesEqual(*scene, *read);
        ExpectCharacterPosesEqual(*scene, *read);
    }
}

TEST_F(Native6Characters, TheRecordsLeaveOutLeafRollsAndWriteTheParentOffsets)
{
    VykScene* scene = FullScene();
    const std::string path = PathOf("records.vyk");
    // The ASCII form is used so that the records can be searched as plain text.
    ASSERT_TRUE(Export(scene, path, kVyk6Ascii, "VYK201000"));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("LINK: \"LeafLeftArmRoll2\""), std::string::npos);
    // Finding this link shows that link records were written at all, without which the missing
    // leaf roll above would prove nothing.
    EXPECT_NE(text.find("LINK: \"LeftFingerBase\""), std::string::npos);
    // The rotation of the first source comes before its translation: 10,20,30, then 1,2,3,
    // followed by three zeros.
    EXPECT_NE(text.find("Offset: 10,20,30,1,2,3,0,0,0"), std::string::npos);
    EXPECT_NE(text.find("Node: \"Model::Posed1\""), std::string::npos);
    // Both poses write their entries; only the rest pose "Local".
    size_t locals = 0;
    for (size_t at = text.find("Local: "); at != std::string::npos; at = text.find("Local: ", at + 1))
        ++locals;
    EXPECT_EQ(locals, 2u);
}

// The top-level field names of the "PoseScene" block of an ASCII file, by
// the braces and the "Name:" heads of its lines.
std::vector<std::string> PoseSceneFieldNames(const std::string& text)
{
    std::vector<std::string> names;
    const size_t start = text.find("PoseScene: ");
    // Without such a block the list is empty, and the caller's count of three models then fails.
    if (start == std::string::npos)
        return names;
    size_t at = text.find('{', start);
    // Starts at 1 because the text handed to the stream begins after the opening brace of the
    // block.
    int depth = 1;
    std::istringstream lines(text.substr(at + 1));
    std::string line;
    // The depth is tested before the next line is read, so nothing after the closing brace of the
    // block is taken.
    while (depth > 0 && std::getline(lines, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';')
            continue;
        // The name is taken before the braces of the same line are counted. A line that opens a
        // nested block is thus still at depth 1 and is recorded, while the lines inside it are at
        // depth 2 and are not.
        if (depth == 1 && line[first] != '}') {
            // The first colon ends the name, so a line beginning with Model: "Model::Pose0" gives
            // "Model" and the colons within the value do not matter.
            const size_t colon = line.find(':', first);
            if (colon != std::string::npos)
                names.push_back(line.substr(first, colon - first));
        }
        for (char c : line) {
            if (c == '{')
                ++depth;
            else if (c == '}')
                --depth;
        }
    }
    return names;
}

TEST_F(Native6Characters, APoseSceneBlockIsADocumentWithoutHeaderOrSummary)
{
    VykScene* scene = FullScene();
    const std::string path = PathOf("posescene.vyk");
    ASSERT_TRUE(Export(scene, path, kVyk6Ascii, "VYK201000"));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::vector<std::string> names = PoseSceneFieldNames(text);
    // Returns a count and not a yes or no, so a section written twice is noticed too.
    const auto has = [&names](const char* name) { return std::count(names.begin(), names.end(), name); };
    // One model for each entry of kPoseIds. The nodes of the outer scene must not appear in the
    // nested document.
    EXPECT_EQ(has("Model"), 3);
    EXPECT_EQ(has("CHARACTER"), 1);
    EXPECT_EQ(has("Constraints"), 1);
    for (const char* absent : {"Summary", "FileId", "CreationTime", "Creator", "Definitions", "Objects", "Takes",
                               "Media", "GoboManager", "Settings", "Version5", "AmbientRenderSettings"})
        EXPECT_EQ(has(absent), 0) << absent;
}

TEST_F(Native6Characters, NestedDocumentsRestoreTheOptionsAndTheOldLayoutFlagAlsoWhenTheyFail)
{
    // A nested document whose hierarchy is a cycle fails to read.
    const std::string path = PathOf("nested.vyk");
    {
        // The writer lives in its own scope, so it is gone before the same path is opened for
        // reading below.
        VykStatus status;
        VykFieldIO io(false, &status);
        VykHeaderInfo info;
        info.fileVersion = 6100;
        ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, 6100, true, false));
        ASSERT_TRUE(io.WriteHeader(&info));
        // Writes two fields of the same name: instance 0 is a valid document, and instance 1 has a
        // node that names itself as its child. The reading loop relies on this order.
        for (bool cyclic : {false, true}) {
            io.BeginWriteField("PoseScene");
            io.BeginWriteBlock();
            vyk5_test::Model(io, "Model::A", [cyclic](VykFieldIO& io) {
                if (cyclic)
                    io.WriteStringField("Children", "Model::A");
            });
            io.EndWriteBlockAndField();
        }
        io.CloseSection();
        io.Close();
    }
    const std::vector<bool> values = Alternate(kImportOptions);
    VykScene* scene = VykScene::Create(mManager, "owner");
    VykCharacterPose* pose = scene->GetCharacterPose(scene->CreateCharacterPose("P"));
    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(io.OpenFile(path.c_str()));
    // The main section is opened only if opening the file has not already done so.
    ASSERT_TRUE(io.GetSectionIndex() >= 0 || io.OpenMainSection());
    for (int instance = 0; instance < 2; ++instance) {
        // The flag is cleared before each read, so the check after it shows whether the nested
        // document put it back, both when it succeeds and when it fails.
        io.SetOldLayout(false);
        ASSERT_TRUE(io.BeginReadFieldInstance("PoseScene", instance));
        ASSERT_TRUE(io.BeginReadBlock());
        // Only the valid instance 0 may return true. The checks after it are the same for both
        // instances, because a failed read must restore the same state.
        EXPECT_EQ(VykReadCharacterPoseDocument(mManager, mSettings, io, *pose, true), instance == 0);
        EXPECT_FALSE(io.IsOldLayout());
        ExpectOptions(kImportOptions, values);
        // The block and the field are closed after a failed read as well, so that the reader's
        // begin and end calls stay paired.
        io.EndReadBlock();
        io.EndReadField();
    }
    io.Close();
}

TEST_F(Native6Characters, AVyk7SceneReadAndWrittenAsVyk6AndVyk5KeepsWhatEachCarries)
{
    VykScene* scene = FullScene();
    const std::string path7 = PathOf("chain7.vyk");
    ASSERT_TRUE(Export(scene, path7, kVyk7Binary));
    VykScene* read7 = ReadBack(path7);
    ASSERT_EQ(read7->GetCharacterCount(), 2);
    // The last argument is false for files read from VYK 7 and VYK 5 and true for VYK 6, here and
    // in the round-trip test.
    ExpectLinksEqual(*scene->GetCharacter(0), *read7->GetCharacter(0), false);

    const std::string path6 = PathOf("chain6.vyk");
    ASSERT_TRUE(Export(read7, path6, kVyk6Binary, "VYK201000"));
    VykScene* read6 = ReadBack(path6);
    ASSERT_EQ(read6->GetCharacterCount(), 2);
    // Links are compared with the scene read from VYK 7 and not with the first one, so a
    // difference here comes from the VYK 6 step alone. The poses are compared with the first scene
    // and so cover both steps.
    ExpectLinksEqual(*read7->GetCharacter(0), *read6->GetCharacter(0), true);
    ExpectPosesEqual(*scene, *read6);
    ExpectCharacterPosesEqual(*read7, *read6);

    const std::string path5 = PathOf("chain5.vyk");
    // The VYK 5 file is also written from read7 and not from read6, so anything VYK 6 drops cannot
    // affect this result.
    ASSERT_TRUE(WriteFile(read7, path5, 1));
    VykScene* read5 = ReadBack(path5);
    ASSERT_EQ(read5->GetCharacterCount(), 2);
    ExpectLinksEqual(*read7->GetCharacter(0), *read5->GetCharacter(0), false);
    // The second character takes the first as its input, and this link must point to the character
    // in the new scene.
    EXPECT_EQ(read5->GetCharacter(1)->GetInputObject(), read5->GetCharacter(0));
    ExpectPosesEqual(*scene, *read5);
    ExpectCharacterPosesEqual(*read7, *read5);
}

TEST_F(Native6Characters, ACharacterPoseInsideA7200FileIsANestedDocument)
{
    VykScene* scene = FullScene();
    const std::vector<bool> exportValues = Alternate(kExportOptions);
    const std::string path = PathOf("pose7200.vyk");
    // This is the VYK 7 format with an older version name, so the options have to be restored on
    // this way of writing too.
    ASSERT_TRUE(Export(scene, path, kVyk7Binary, "VYK201200"));
    ExpectOptions(kExportOptions, exportValues);
    for (const char* option : kExportOptions)
        mSettings->SetBool(option, true);
    VykScene* read = ReadBack(path);
    ExpectCharacterPosesEqual(*scene, *read);
}

TEST_F(Native6Characters, DamagedPoseRecordsFailWithTheirCodes)
{
    // A file cut inside the nested document of its character pose.
    VykScene* scene = FullScene();
    const std::string whole = PathOf("whole.vyk");
    ASSERT_TRUE(Export(scene, whole, kVyk6Binary, "VYK201000"));
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The first occurrence of the field name marks the start of the nested document, and the cut
    // is made 200 bytes after that point.
    const size_t cut = bytes.find("PoseScene");
    ASSERT_NE(cut, std::string::npos);
    const std::string cutPath = PathOf("cut.vyk");
    std::ofstream(cutPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(cut + 200));
    VykScene* read = VykScene::Create(mManager, "read");
    // The failure inside the nested document must reach the outer import as code 7 and not leave a
    // scene that merely lacks its pose.
    EXPECT_EQ(Import(read, cutPath), 7);

    // The shipped fixtures: an entry count of 2147483647 over one entry,
    // and a character pose whose nested document is cut.
    VykScene* huge = VykScene::Create(mManager, "huge");
    // A false entry count alone is no error: the import returns 0, and the pose holds the one
    // entry that is really in the file.
    ASSERT_EQ(Import(huge, VYK_TEST_DATA_DIR "/vyk5/pose-count-huge.vyk"), 0);
    ASSERT_EQ(huge->GetPoseCount(), 1);
    EXPECT_EQ(huge->GetPose(0)->GetCount(), 1);
    VykScene* cutFixture = VykScene::Create(mManager, "cutFixture");
    EXPECT_EQ(Import(cutFixture, VYK_TEST_DATA_DIR "/vyk5/posescene-cut.vyk"), 7);
}

// The write's progress moves once for each constraint, character and bind or
// rest pose, with its name; the read's for each constraint and character
// (pose records are read without their property block).
TEST_F(Native6Characters, ConstraintsAndPosesEachMakeOneProgressStep)
{
    struct Steps
    {
        std::vector<std::string> texts;
        // A static function, because the callback is passed as a plain function pointer; the
        // recorder itself comes back through userData.
        static bool Record(void* userData, float, const char* text)
        {
            // Steps may come without a text. They are stored as empty strings, since building a
            // std::string from null is undefined.
            static_cast<Steps*>(userData)->texts.emplace_back(text ? text : "");
            return true;
        }
    };
    VykScene* scene = FullScene();
    Steps steps;
    VykExporter* exporter = VykExporter::Create(mManager, "");
    ASSERT_TRUE(exporter->Initialize(PathOf("progress.vyk").c_str(), kVyk6Binary, mSettings));
    exporter->SetProgressCallback(&Steps::Record, &steps);
    ASSERT_TRUE(exporter->Export(scene, false));
    exporter->Destroy();
    // The count must be exactly 1, so both a missing step and a repeated one fail.
    for (const char* name : {"Follow", "Hero", "BindPose1", "RestPose1"})
        EXPECT_EQ(std::count(steps.texts.begin(), steps.texts.end(), name), 1) << name;

    // The read gets a recorder of its own, so the names noted during the write are not counted
    // again.
    Steps read;
    VykImporter* importer = VykImporter::Create(mManager, "");
    ASSERT_TRUE(importer->Initialize(PathOf("progress.vyk").c_str(), -1, mSettings));
    importer->SetProgressCallback(&Steps::Record, &read);
    ASSERT_TRUE(importer->Import(VykScene::Create(mManager, "read"), false));
    importer->Destroy();
    for (const char* name : {"Follow", "Hero"})
        EXPECT_EQ(std::count(read.texts.begin(), read.texts.end(), name), 1) << name;
}

} // namespace vyk6_characters_test
