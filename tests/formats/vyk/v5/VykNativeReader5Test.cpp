// The VYK 5 reader on files written by hand: the layout rule, camera
// versions, aperture words, marker forms, light versions, limb sizes,
// "Hidden", a 5.8 file with "Objects", "Properties" and "Connections", and
// damaged files (cycles, truncation, broken records).
#include "vyksdk/scene/nodes/VykNull.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vyk5_reader_test {

using vyk5_test::Model;
using vyk5_test::Native5;
using vyk5_test::WriteCrafted;

void Triple(VykFieldIO& io, const char* field, double x, double y, double z)
{
    io.BeginWriteField(field);
    io.WriteDouble(x);
    io.WriteDouble(y);
    io.WriteDouble(z);
    io.EndWriteField();
}

class Native5Reader : public Native5
{
protected:
    // Reads a file holding the body; null when the import fails.
    VykScene* ReadCrafted(int32_t version, const std::function<void(VykFieldIO&)>& body, int* code = nullptr)
    {
        // The counter gives each crafted file its own name (crafted0.vyk, crafted1.vyk and so on),
        // so a test that reads many cases in a loop does not write over a file from an earlier
        // round.
        const std::string path = PathOf("crafted" + std::to_string(mCount++) + ".vyk");
        WriteCrafted(path, version, body);
        VykScene* scene = VykScene::Create(mManager, "read");
        const int result = Import(scene, path);
        // The result is stored before the null return below, so a caller that gets null can still
        // see which code the import failed with.
        if (code)
            *code = result;
        return result == 0 ? scene : nullptr;
    }
    // Starts again at 0 in each test, because GoogleTest builds a new fixture object for every
    // one.
    int mCount = 0;
};

// Both layouts in one file: a top-level model "Old", and "Definitions" with
// an "Objects" model "New" connected to the scene.
void BothLayouts(VykFieldIO& io, bool definitions)
{
    // The two "ObjectType" entries both name "Model", so the block also holds a repeated type.
    // Without this block the file still has "Objects" and "Connections", which lets the caller
    // test how their reading depends on "Definitions".
    if (definitions) {
        io.BeginWriteField("Definitions");
        io.BeginWriteBlock();
        io.BeginWriteField("ObjectType");
        io.WriteString("Model");
        io.EndWriteField();
        io.BeginWriteField("ObjectType");
        io.WriteString("Model");
        io.EndWriteField();
        io.EndWriteBlockAndField();
    }
    // This model has no connection and no parent naming it as a child, yet the layout test expects
    // it directly under the root node.
    Model(io, "Model::Old", [](VykFieldIO& m) { m.WriteStringField("Type", "Null"); });
    io.BeginWriteField("Objects");
    io.BeginWriteBlock();
    io.BeginWriteField("Model");
    io.WriteString("Model::New");
    io.WriteString("Null");
    io.BeginWriteBlock();
    io.WriteStringField("Type", "Null");
    // The size sits in the nested "Properties" block, and 33.0 is the value the layout test later
    // reads from the node attribute of "New".
    io.BeginWriteField("Properties");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    io.WriteDoubleField("Size", 33.0);
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
    io.BeginWriteField("Connections");
    io.BeginWriteBlock();
    io.BeginWriteField("Connect");
    io.WriteString("OO");
    io.WriteString("Model::New");
    io.WriteString("Model::Scene");
    io.EndWriteField();
    // The source of this link is defined nowhere in the file. The read must still succeed, so a
    // connection to an unknown name may not turn into an import error.
    io.BeginWriteField("Connect");
    io.WriteString("OO");
    io.WriteString("Model::Missing");
    io.WriteString("Model::Scene");
    io.EndWriteField();
    io.EndWriteBlockAndField();
}

TEST_F(Native5Reader, TheLayoutFollowsTheVersionAndDefinitions)
{
    struct Case {
        int32_t version;
        bool definitions;
        bool oldLayout;
    };
    // Version 5800 is the turning point and appears twice, since only there do the definitions
    // decide: without them the old layout is read, with them the new one. Below it the old layout
    // holds even with definitions (4000, 5700); above it the new one holds even without them
    // (5801, 5900).
    const Case cases[] = {{4000, true, true},   {5700, true, true},  {5800, false, true},
                          {5800, true, false},  {5801, false, false}, {5900, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        int code = -1;
        VykScene* scene = ReadCrafted(c.version, [&c](VykFieldIO& io) { BothLayouts(io, c.definitions); }, &code);
        // Covers the 5801 and 5900 rows. Neither node may appear: "Old" because the top-level
        // model belongs to the other layout, "New" because there are no definitions. The continue
        // skips the checks below, which need a node.
        if (!c.oldLayout && !c.definitions) {
            // No definitions: nothing of "Objects" is read, and a scene
            // without models is still read.
            ASSERT_NE(scene, nullptr) << code;
            EXPECT_EQ(scene->FindNodeByName("New"), nullptr);
            EXPECT_EQ(scene->FindNodeByName("Old"), nullptr);
            continue;
        }
        ASSERT_NE(scene, nullptr) << code;
        // One model must be found and the other must be missing, so a reader that mixed both
        // layouts would fail here. For 5700 "Old" is expected and "New" must be absent; for 5800
        // with definitions it is the reverse.
        VykNode* expected = scene->FindNodeByName(c.oldLayout ? "Old" : "New");
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(expected->GetParent(), scene->GetRootNode());
        EXPECT_EQ(scene->FindNodeByName(c.oldLayout ? "New" : "Old"), nullptr);
        if (!c.oldLayout) {
            EXPECT_EQ(expected->GetNodeAttribute()->FindProperty("Size").GetDouble(), 33.0);
        }
    }
}

TEST_F(Native5Reader, CameraVersionsChooseTheFieldForms)
{
    // A negative fieldOfView marks a row where the focal length is compared instead. In rows with
    // a positive fieldOfView the focal column takes no part in the checks.
    struct Case {
        int32_t version;
        double width;
        double focal;
        double fieldOfView;
        const char* media;
        const char* background;
    };
    // The rows stand on both sides of three limits. From 117 the aspect sizes are doubles; from
    // 200 the background comes from "Media" and no longer from "BackgroundTexture"; from 210 the
    // "FocalLength" of 50 is used, while before that the "Aperture" of 40 becomes the field of
    // view.
    const Case cases[] = {
        {116, 640.0, 35.0, 40.0, "", "bg.png"},   {117, 640.5, 35.0, 40.0, "", "bg.png"},
        {199, 640.5, 35.0, 40.0, "", "bg.png"},   {200, 640.5, 35.0, 40.0, "clip", ""},
        {209, 640.5, 35.0, 40.0, "clip", ""},     {210, 640.5, 50.0, -1.0, "clip", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        VykScene* scene = ReadCrafted(5700, [&c](VykFieldIO& io) {
            Model(io, "Model::Cam", [&c](VykFieldIO& m) {
                // The block holds two fields named "Type": this string gives the kind of node, and
                // the integer written two lines later gives the projection. Their order matters,
                // and CameraProjectionType must come back as 1.
                m.WriteStringField("Type", "Camera");
                m.WriteIntField("Version", c.version);
                m.WriteIntField("Type", 1);
                // The width has a fraction in the double form only. Reading 640.5 back therefore
                // shows that it was not taken through an integer, while version 116 gives 640.0.
                if (c.version < 117) {
                    m.WriteIntField("AspectW", 640);
                    m.WriteIntField("AspectH", 480);
                } else {
                    m.WriteDoubleField("AspectW", 640.5);
                    m.WriteDoubleField("AspectH", 480.0);
                }
                m.WriteIntField("AspectType", 2);
                m.WriteDoubleField("FocalLength", 50.0);
                m.WriteDoubleField("Aperture", 40.0);
                // Both background fields are written for every version, so the camera version
                // alone decides which name is filled and which stays empty.
                m.WriteStringField("Media", "clip");
                m.WriteStringField("BackgroundTexture", "bg.png");
            });
        });
        ASSERT_NE(scene, nullptr);
        VykCamera* camera = scene->FindNodeByName("Cam")->GetCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->FindProperty("CameraProjectionType").GetInt(), 1);
        EXPECT_EQ(camera->AspectWidth.GetDouble(), c.width);
        EXPECT_EQ(camera->AspectHeight.GetDouble(), 480.0);
        if (c.fieldOfView > 0.0)
            EXPECT_NEAR(camera->FindProperty("FieldOfView").GetDouble(), c.fieldOfView, 1e-9);
        else
            EXPECT_NEAR(camera->FindProperty("FocalLength").GetDouble(), c.focal, 1e-9);
        // Maps a null name to an empty string, because building a std::string from a null pointer
        // is undefined. It also makes the comparison go by content and not by address.
        const auto text = [](const char* value) { return std::string(value ? value : ""); };
        EXPECT_EQ(text(camera->GetBackgroundMediaName()), c.media);
        EXPECT_EQ(text(camera->GetBackgroundFileName()), c.background);
    }
}

TEST_F(Native5Reader, ApertureWordsAreComparedExactly)
{
    // A missing word and an empty one both give 4. Case counts, so "imax" falls to 0 while "Imax"
    // gives 11, and a "Model::" prefix in front of the word does not change the result.
    const std::pair<const char*, int> cases[] = {{nullptr, 4}, {"", 4}, {"Imax", 11}, {"imax", 0},
                                                 {"Model::Imax", 11}, {"35mm 1.85 Projection", 6}};
    for (const auto& [word, format] : cases) {
        SCOPED_TRACE(word ? word : "(none)");
        // The word is captured with an initializer because C++17 does not let a lambda capture a
        // structured binding directly.
        VykScene* scene = ReadCrafted(5700, [word = word](VykFieldIO& io) {
            Model(io, "Model::Cam", [word](VykFieldIO& m) {
                m.WriteStringField("Type", "Camera");
                m.WriteIntField("Version", 220);
                if (word)
                    m.WriteStringField("ApertureFormat", word);
            });
        });
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->FindNodeByName("Cam")->GetCamera()->GetApertureFormat(), format);
    }
}

TEST_F(Native5Reader, SimpleAttributesReadTheirFormsAndVersions)
{
    VykScene* scene = ReadCrafted(5700, [](VykFieldIO& io) {
        // Marker form B: the colour from the channel tree, another channel
        // first; later fields are still found.
        Model(io, "Model::MarkB", [](VykFieldIO& m) {
            m.WriteStringField("Type", "Marker");
            // "Other" comes first and holds 0.9 in its channels, so a reader that took the first
            // channel it met would return 0.9 and not the 0.2 and 0.7 stored under "Color".
            for (const char* channel : {"Other", "Color"}) {
                m.BeginWriteField("Channel");
                m.WriteString(channel);
                m.BeginWriteBlock();
                // The "Y" channel is left out on purpose of the check on green below: a component
                // without a channel must keep the default of a new marker.
                for (const auto& [axis, value] : {std::pair{"X", 0.2}, std::pair{"Z", 0.7}}) {
                    m.BeginWriteField("Channel");
                    m.WriteString(axis);
                    m.BeginWriteBlock();
                    // The name is wrapped in a std::string so that the text is compared; two char
                    // pointers would be compared by address.
                    m.WriteDoubleField("Default", std::string(channel) == "Color" ? value : 0.9);
                    m.EndWriteBlockAndField();
                }
                m.EndWriteBlockAndField();
            }
            m.WriteStringField("Hidden", "TRUE");
        });
        Model(io, "Model::Light201", [](VykFieldIO& m) {
            m.WriteStringField("Type", "Light");
            // At version 201 the stored intensity of 55 must be ignored and the default kept,
            // while "LightType" is still read.
            m.WriteIntField("LightTypeVersion", 201);
            m.WriteDoubleField("Intensity", 55.0);
            m.WriteIntField("LightType", 1);
        });
        Model(io, "Model::Light202", [](VykFieldIO& m) {
            m.WriteStringField("Type", "Light");
            // At version 202 the intensity counts, and since none is written here the expected
            // value is 0.0, not the default of a new light. "ConeAngle" must arrive as the
            // property OuterAngle.
            m.WriteIntField("LightTypeVersion", 202);
            m.WriteDoubleField("ConeAngle", 25.0);
            m.WriteStringField("Hidden", "False");
        });
        Model(io, "Model::Limb", [](VykFieldIO& m) {
            m.WriteStringField("Type", "LimbNode");
            // A size written directly in the model is scaled by 100, so 0.5 becomes 50.0. The same
            // 0.5 inside "Properties", as in the next model, is kept unchanged.
            m.WriteDoubleField("Size", 0.5);
        });
        Model(io, "Model::LimbProps", [](VykFieldIO& m) {
            m.WriteStringField("Type", "LimbNode");
            m.BeginWriteField("Properties");
            m.BeginWriteBlock();
            m.WriteDoubleField("Size", 0.5);
            m.EndWriteBlockAndField();
        });
        // Type words are matched with their case: "null" is not "Null", so the node is made but
        // gets no attribute.
        Model(io, "Model::Lowercase", [](VykFieldIO& m) { m.WriteStringField("Type", "null"); });
    });
    ASSERT_NE(scene, nullptr);
    VykMarker* marker = scene->FindNodeByName("MarkB")->GetMarker();
    ASSERT_NE(marker, nullptr);
    // The expected green is taken from a new marker, so this test does not depend on what the
    // default colour is.
    const VykColor defaults = VykMarker::Create(mManager, "")->GetColor();
    EXPECT_DOUBLE_EQ(marker->GetColor().GetRed(), 0.2);
    EXPECT_DOUBLE_EQ(marker->GetColor().GetGreen(), defaults.GetGreen());
    EXPECT_DOUBLE_EQ(marker->GetColor().GetBlue(), 0.7);
    EXPECT_FALSE(scene->FindNodeByName("MarkB")->GetVisibility());

    VykLight* fresh = VykLight::Create(mManager, "");
    VykLight* light201 = scene->FindNodeByName("Light201")->GetLight();
    EXPECT_EQ(light201->FindProperty("Intensity").GetDouble(), fresh->FindProperty("Intensity").GetDouble());
    EXPECT_EQ(light201->FindProperty("LightType").GetInt(), 1);
    VykLight* light202 = scene->FindNodeByName("Light202")->GetLight();
    EXPECT_EQ(light202->FindProperty("Intensity").GetDouble(), 0.0);
    EXPECT_EQ(light202->FindProperty("OuterAngle").GetDouble(), 25.0);
    EXPECT_TRUE(scene->FindNodeByName("Light202")->GetVisibility());

    EXPECT_EQ(scene->FindNodeByName("Limb")->GetSkeleton()->FindProperty("Size").GetDouble(), 50.0);
    EXPECT_EQ(scene->FindNodeByName("LimbProps")->GetSkeleton()->FindProperty("Size").GetDouble(), 0.5);
    EXPECT_EQ(scene->FindNodeByName("Lowercase")->GetNodeAttribute(), nullptr);
}

TEST_F(Native5Reader, DamagedFilesFailWithCode7)
{
    // Builds a file body from pairs of a node and its child. The links are captured by value,
    // since the returned function is called after the argument has gone.
    const auto cycle = [](std::vector<std::pair<const char*, const char*>> links) {
        return [links](VykFieldIO& io) {
            for (const auto& [name, child] : links) {
                Model(io, name, [child = child](VykFieldIO& m) {
                    m.WriteStringField("Type", "Null");
                    m.WriteStringField("Children", child);
                });
            }
        };
    };
    // Cycles of one, two and three nodes: comparing a node only with its direct child would find
    // the first, but not the longer ones.
    const std::vector<std::pair<const char*, std::function<void(VykFieldIO&)>>> cases = {
        {"self", cycle({{"Model::A", "Model::A"}})},
        {"two nodes", cycle({{"Model::A", "Model::B"}, {"Model::B", "Model::A"}})},
        {"three nodes", cycle({{"Model::A", "Model::B"}, {"Model::B", "Model::C"}, {"Model::C", "Model::A"}})},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        int code = -1;
        EXPECT_EQ(ReadCrafted(5700, body, &code), nullptr);
        EXPECT_EQ(code, 7);
    }

    // A written file cut short, and one whose first record length points
    // past the end.
    const std::string path = PathOf("whole.vyk");
    ASSERT_TRUE(WriteFile(ChainScene(), path, 1));
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The cuts fall in the middle, 7 bytes before the end, and at byte 40, which is 13 bytes past
    // offset 27 where the first record starts.
    for (const size_t cut : {bytes.size() / 2, bytes.size() - 7, size_t(40)}) {
        SCOPED_TRACE(cut);
        const std::string damaged = PathOf("cut" + std::to_string(cut) + ".vyk");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Import opens the file.
        std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(cut));
        VykScene* scene = VykScene::Create(mManager, "damaged");
        const int code = Import(scene, damaged);
        EXPECT_TRUE(code == 7 || code == -1) << code;
    }
    std::vector<char> broken = bytes;
    // Setting all four bytes makes the number 0xFFFFFFFF, or 4294967295, in either byte order. The
    // 27 bytes before it stay whole, so the file is still recognised and the failure comes from
    // the record itself.
    for (int i = 0; i < 4; ++i)
        broken[27 + i] = static_cast<char>(0xFF);
    const std::string brokenPath = PathOf("broken.vyk");
    std::ofstream(brokenPath, std::ios::binary).write(broken.data(), static_cast<std::streamsize>(broken.size()));
    VykScene* scene = VykScene::Create(mManager, "broken");
    EXPECT_EQ(Import(scene, brokenPath), 7);
}

TEST_F(Native5Reader, AFailedEarlyReadLeavesTheSceneAsItWas)
{
    const std::string path = PathOf("protected.vyk");
    WriteCrafted(path, 5700, [](VykFieldIO& io) {
        ASSERT_TRUE(io.WritePassword("secret"));
        Model(io, "Model::A", [](VykFieldIO& m) { m.WriteStringField("Type", "Null"); });
    });
    // The import target already holds nodes, so the test can tell whether a failed import cleared
    // or changed it.
    VykScene* scene = ChainScene();
    const int before = scene->GetNodeCount();
    mSettings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", "wrong");
    // A wrong password must be found before the old content is dropped: the code is 5 and the node
    // count stays the same.
    EXPECT_EQ(Import(scene, path), 5);
    EXPECT_EQ(scene->GetNodeCount(), before);
    mSettings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", "secret");
    EXPECT_EQ(Import(scene, path), 0);
    EXPECT_NE(scene->FindNodeByName("A"), nullptr);
    // The successful import replaces the content and does not add to it, so the camera of the
    // chain scene is gone.
    EXPECT_EQ(scene->FindNodeByName("Cam"), nullptr);
}

} // namespace vyk5_reader_test
