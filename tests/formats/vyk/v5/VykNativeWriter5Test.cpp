// The VYK 5 writer: the file frame checked by the tests' own decoder, the
// section order, the summary, and the field sequences of the model, camera,
// light, marker, root and switcher records read back with the field IO.
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"
#include "tests/formats/vyk/common/VykWrittenFileLevels.h"
#include "tests/support/VykBinaryFileDecoder.h"

#include <fstream>
#include <iterator>
#include <map>

namespace vyk5_writer_test {

using vyk5_test::Native5;

using vyk_written_file::BytesOf;
using vyk_written_file::NamesOf;

TEST_F(Native5, ABinaryFileCarriesTheVersion5FrameSectionsAndSummary)
{
    using namespace vyk_binary_file_decoder;
    VykScene* scene = ChainScene();
    const std::string path = PathOf("frame.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 1));
    const Bytes bytes = BytesOf(path);
    // The checks below read the number at bytes 23 to 26 and decode records from byte 27, so a
    // shorter file has to stop the test here.
    ASSERT_GT(bytes.size(), 27u);
    EXPECT_EQ(LoadLittle(bytes, 23, 4), 3000u);

    // Records start right after the 27-byte frame. The last argument is 4 in every call here,
    // matching a file version of 3000.
    const Level top = DecodeLevel(bytes, 27, 4);
    const std::vector<std::string> names = NamesOf(top);
    // Stops the test before names.begin() + 4 is formed below, which would be undefined with fewer
    // than four names.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "VYKHeaderExtension");
    // Media, switcher, the models depth first, takes, gobos, then the
    // persistence record and the settings.
    std::vector<std::string> content(names.begin() + 4, names.end());
    // The five "Model" entries are the camera, lamp, marker, bone and switcher that the record
    // test looks up by name, and they agree with the count of 5 in the summary. The comparison
    // covers the whole list, so an extra or missing section fails too.
    const std::vector<std::string> expected = {
        "Media",       "Switcher",       "Model",           "Model",
        "Model",       "Model",          "Model",           "Takes",
        "GoboManager", "SceneGenericPersistence", "AmbientRenderSettings", "FogOptions",
        "RendererSetting", "Settings"};
    EXPECT_EQ(content, expected);
    const Level extension = DecodeLevel(bytes, top.records.at(0).children, 4);
    // Collecting by name leaves the order of the header fields unchecked. A missing field leaves
    // its key out, and the map then differs from the expected one.
    std::map<std::string, int32_t> header;
    for (const Record& record : extension.records) {
        if (record.name == "VYKHeaderVersion" || record.name == "VYKVersion")
            header[record.name] = IntValue(bytes, record);
    }
    // The parentheses around the map keep the commas inside its braces from being taken as
    // separate macro arguments.
    EXPECT_EQ(header, (std::map<std::string, int32_t>{{"VYKHeaderVersion", 1003}, {"VYKVersion", 5800}}));

    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(io.OpenFile(path.c_str()));
    EXPECT_EQ(io.GetFileVersion(), 5800);
    // Opening the file may leave a section open. It is closed first, since the summary is read
    // from the extra section.
    if (io.GetSectionIndex() >= 0)
        io.CloseSection();
    ASSERT_EQ(io.GetExtraSectionCount(), 1);
    ASSERT_TRUE(io.OpenExtraSection(0)) << status.GetErrorString();
    ASSERT_TRUE(io.BeginReadField("Summary") && io.BeginReadBlock());
    EXPECT_EQ(io.ReadIntField("Version", 0), 101);
    ASSERT_TRUE(io.BeginReadField("ContentCount") && io.BeginReadBlock());
    // This version is stored as the text "100", unlike the integer versions of the summary and the
    // takes around it.
    EXPECT_STREQ(io.ReadStringField("Version", ""), "100");
    const std::map<std::string, int32_t> counts = {{"Model", 5}, {"Device", 0}, {"Character", 0},
                                                   {"Actor", 0}, {"Constraint", 0}, {"Media", 0}};
    // The fallback is -1, so a count that is missing from the file cannot pass for one of the
    // expected zeros.
    for (const auto& [name, count] : counts)
        EXPECT_EQ(io.ReadIntField(name.c_str(), -1), count) << name;
    // Leaving the block and then the field returns the reader to the "Summary" block, where
    // "SceneInfo" and "Takes" are looked up next.
    io.EndReadBlock();
    io.EndReadField();
    EXPECT_TRUE(io.BeginReadField("SceneInfo"));
    io.EndReadField();
    ASSERT_TRUE(io.BeginReadField("Takes") && io.BeginReadBlock());
    EXPECT_EQ(io.ReadIntField("Version", 0), 101);
}

TEST_F(Native5, AsciiFilesOpenWithTheVersion5Banner)
{
    const std::string path = PathOf("text.vyk");
    ASSERT_TRUE(WriteFile(ChainScene(), path, 0));
    const std::string text = ReadAll(path);
    // With a start position of 0, rfind can match only at the very beginning, so this tests the
    // prefix without searching the whole text.
    EXPECT_EQ(text.rfind("; VYK 5.8.0 project file", 0), 0u) << text.substr(0, 40);
}

// Each record kind: the exact field sequence of its "Model" block.
TEST_F(Native5, RecordsHoldTheirFieldsInOrder)
{
    VykScene* scene = ChainScene();
    const std::string path = PathOf("records.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 1));
    using namespace vyk_binary_file_decoder;
    const Bytes bytes = BytesOf(path);
    const Level top = DecodeLevel(bytes, 27, 4);
    const std::vector<std::string> model = {"Version", "MultiLayer", "MultiTake", "Culling", "Limits",
                                            "AnimatedProperty", "Animated"};
    // Joins the fields shared by all models, those of the attribute, the two channels and, for a
    // node with children, the child list. For the switcher that is 7 + 6 + 2 = 15 names, and for
    // the bone 7 + 3 + 2 + 1 = 13.
    const auto withTail = [&model](std::vector<std::string> attribute, bool children) {
        std::vector<std::string> all = model;
        all.insert(all.end(), attribute.begin(), attribute.end());
        // "Transform" and "Visibility" always have their channel.
        all.push_back("Channel");
        all.push_back("Channel");
        if (children)
            all.push_back("Children");
        return all;
    };
    struct Case {
        const char* name;
        std::vector<std::string> fields;
    };
    // "Type" stands in the list twice, first as the kind of node and again in tenth place for the
    // camera itself. A reader that looks fields up by name depends on that order.
    const std::vector<std::string> camera = {
        "Type", "TypeFlags", "Version", "Name", "Position", "Up", "LookAt", "Roll", "TurnTable", "Type",
        "FormatName", "AspectType", "AspectW", "AspectH", "PixelRatio", "NearPlane", "FarPlane", "CameraLock",
        "ApertureFormat", "ApertureMode", "CameraAperture", "SqueezeRatio", "FocalLength", "Aperture",
        "FieldOfViewXProperty", "FieldOfViewYProperty", "OpticalCenterXProperty", "OpticalCenterYProperty",
        "ViewFrustumPlane", "ForegroundTransparent", "BackgroundTreshold", "DisplayMode",
        "ViewFrustumPlaneDistance", "ViewFrustumPlaneDistanceMode", "ViewLookAt", "ViewFrustum", "ShowGrid",
        "ShowAzimut", "ShowName", "ShowInfoOnMoving", "ShowTimeCode", "DisplaySafeArea", "SafeAreaStyle",
        "DisplaySafeAreaOnRender", "ShowAudio", "BackGroundColor", "AudioColor", "UseFrameColor", "FrameColor",
        "CameraAndLens"};
    const std::vector<Case> cases = {
        {"Model::Cam", withTail(camera, true)},
        {"Model::Lamp", withTail({"Type", "TypeFlags", "GeometryVersion", "LightTypeVersion", "LightType",
                                  "CastLight", "Color", "Intensity", "ConeAngle", "Fog"},
                                 true)},
        {"Model::Mark", withTail({"Type", "TypeFlags", "Properties", "IKReachTranslation", "IKReachRotation",
                                  "Channel"},
                                 true)},
        {"Model::Bone", withTail({"Type", "TypeFlags", "Properties"}, true)},
        {"Model::Switch", withTail({"Type", "AnimationMode", "Version", "Name", "CameraId", "CameraName"}, false)},
    };
    for (const Case& c : cases) {
        // Without this flag a record that was not written, or had another name, would skip the
        // comparison and let the case pass.
        bool found = false;
        for (const Record& record : top.records) {
            if (record.name != "Model" || TextValue(bytes, record) != vyk5_test::BinaryName(c.name))
                continue;
            found = true;
            EXPECT_EQ(NamesOf(DecodeLevel(bytes, record.children, 4)), c.fields) << c.name;
        }
        EXPECT_TRUE(found) << c.name;
    }
    // The switcher record lists the cameras by prefixed name.
    for (const Record& record : top.records) {
        if (record.name != "Switcher")
            continue;
        const Level inner = DecodeLevel(bytes, record.children, 4);
        // Requires exactly one entry, which also makes the access to records[0] below valid.
        ASSERT_EQ(NamesOf(inner), std::vector<std::string>{"CameraIndexName"});
        EXPECT_EQ(TextValue(bytes, inner.records[0]), vyk5_test::BinaryName("Model::Cam"));
    }
}

} // namespace vyk5_writer_test
