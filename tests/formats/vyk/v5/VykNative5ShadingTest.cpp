// Textures, materials, media clips, gobos and the renderer and time settings
// of the VYK 5 layout: the records as written, what the readers take from
// them, and scenes written and read back.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/v5/VykNative5ShadingRecords.h"
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/common/VykFieldReadSteps.h"
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <filesystem>
#include <vector>

namespace vyk5_shading_test {

using vyk5_test::Native5;
using vyk5_test::WriteCrafted;

// The values of a field of the current block, as doubles or as texts.
std::vector<double> Doubles(VykFieldIO& io, const char* name)
{
    // A missing field gives an empty vector, just as a field without values does. Callers compare
    // the whole vector or its size, so both cases fail there.
    std::vector<double> values;
    if (!io.BeginReadField(name))
        return values;
    // Reads up to the end of the field, so surplus values are seen too. The field is ended only if
    // it was begun, which leaves the block in place for the next lookup.
    while (io.GetRemainingValueCount() > 0)
        values.push_back(io.ReadDouble());
    io.EndReadField();
    return values;
}

std::vector<int32_t> Ints(VykFieldIO& io, const char* name)
{
    // Works as Doubles does, with the same empty result for a missing field, but reads the values
    // as integers.
    std::vector<int32_t> values;
    if (!io.BeginReadField(name))
        return values;
    while (io.GetRemainingValueCount() > 0)
        values.push_back(io.ReadInt());
    io.EndReadField();
    return values;
}

std::vector<std::string> Texts(VykFieldIO& io, const char* name, int instance = 0)
{
    // The instance picks one of several fields with the same name in the current block, counted
    // from 0. The texts are copied into strings, so they can be used after the field is ended.
    std::vector<std::string> values;
    if (!io.BeginReadFieldInstance(name, instance))
        return values;
    while (io.GetRemainingValueCount() > 0)
        values.emplace_back(io.ReadString());
    io.EndReadField();
    return values;
}

using vyk_field_read::Enter;
using vyk_field_read::Leave;
using vyk_field_read::OpenMain;

void ExpectTriple(const std::vector<double>& values, double x, double y, double z)
{
    // The size is asserted first, because the three lines below index the vector.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], x, 1e-9);
    EXPECT_NEAR(values[1], y, 1e-9);
    EXPECT_NEAR(values[2], z, 1e-9);
}

// Fixture for the shading and settings records at two levels. Records exercises single records in
// a small file, while the inherited WriteFile and Import, and WriteWithSettings here, take whole
// scenes through the writer and reader. Tests often look into the written file with a VykFieldIO
// before importing it, so that a matching error in writer and reader does not go unseen.
class Native5Shading : public Native5
{
protected:
    // Writes the scene with the VYK 5 writer and the fixture's IO settings.
    bool WriteWithSettings(VykScene* scene, const std::string& path, int fileType)
    {
        VykExporter* exporter = VykExporter::Create(mManager, "");
        exporter->Initialize(path.c_str(), -1, mSettings);
        bool written = false;
        {
            // The writer is given the exporter and the address of the status. The inner scope
            // destroys the writer first, then the status, and the exporter goes after both.
            VykStatus status;
            VykNativeWriter5 writer(mManager, exporter, 0, &status);
            writer.SetFileType(fileType);
            if (writer.FileCreate(path.c_str())) {
                written = writer.Write(scene);
                // FileClose stands first in the condition, so the file is closed even when Write
                // has failed. The result is true only if creating, writing and closing all
                // succeeded.
                written = writer.FileClose() && written;
            }
        }
        exporter->Destroy();
        return written;
    }

    // Imports again merely to get the error text, for use in failure messages; the result of the
    // import itself is ignored.
    std::string ImportMessage(VykScene* scene, const std::string& path)
    {
        VykImporter* importer = VykImporter::Create(mManager, "");
        importer->Initialize(path.c_str(), -1, mSettings);
        importer->Import(scene, false);
        // The text is copied into a string of its own before the importer is destroyed.
        std::string message = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return message;
    }

    // The records the body writes, in a file of their own, read back by
    // reader with the main section open.
    void Records(const std::function<void(VykFieldIO&)>& body, const std::function<void(VykFieldIO&)>& reader,
                 int32_t version = 5800)
    {
        // Each call writes to the same path, so the records of an earlier call in the same test
        // are gone afterwards.
        const std::string path = PathOf("records.vyk");
        WriteCrafted(path, version, body);
        VykStatus status;
        VykFieldIO io(false, &status);
        // A failure here leaves Records without calling the reader. The test itself goes on, and
        // its later checks then see objects that were never filled.
        ASSERT_TRUE(OpenMain(io, path));
        reader(io);
    }
};

// Takes a texture through its record twice: once field by field to check the words and the order
// of numbers in the file, and once through the reader into an empty texture.
TEST_F(Native5Shading, TextureRecordsWriteTheirWordsAndReadBackEqual)
{
    VykScene* scene = VykScene::Create(mManager, "s");
    VykFileTexture* texture = VykFileTexture::Create(scene, "Wood");
    // Numbers become words in the record: mapping type 6 is expected as "UV", use 6 as "Standard"
    // and alpha source 2 as "Alpha_Black".
    texture->SetMappingType(6);
    texture->SetTextureUse(6);
    // The setter takes left, top, right, bottom, but the record lists left, right, top, bottom.
    // The call with 1, 3, 2, 4 is therefore written as 1, 2, 3, 4, and the getters below return
    // left 1, right 2, top 3 and bottom 4.
    texture->SetCropping(1, 3, 2, 4);
    texture->SetTranslation(0.5, 0.25);
    texture->SetScale(2.0, 3.0);
    texture->SetRotation(10.0, 20.0, 30.0);
    texture->SetUVTranslation(VykVector2(0.1, 0.9));
    texture->SetAlphaSource(2);
    texture->SetWrapMode(1, 0);
    texture->SetMediaName("wood");
    texture->SetMaterialUse(0);
    // Created without a name, so the name checked at the end can only come from the record.
    VykFileTexture* copy = VykFileTexture::Create(scene, "");
    Records([&](VykFieldIO& io) { VykWriteNative5Texture(io, texture); },
            [&](VykFieldIO& io) {
                ASSERT_TRUE(Enter(io, "Texture"));
                EXPECT_EQ(Texts(io, "Type"), std::vector<std::string>{"TextureVideoClip"});
                EXPECT_EQ(io.ReadIntField("Version", 0), 202);
                EXPECT_EQ(Texts(io, "Texture_Mapping_Type"), std::vector<std::string>{"UV"});
                EXPECT_EQ(Texts(io, "TextureUse"), std::vector<std::string>{"Standard"});
                EXPECT_EQ(Texts(io, "Texture_Alpha_Source"), std::vector<std::string>{"Alpha_Black"});
                EXPECT_EQ(Ints(io, "Cropping"), (std::vector<int32_t>{1, 2, 3, 4}));
                EXPECT_EQ(Doubles(io, "Translation"), (std::vector<double>{0.5, 0.25}));
                EXPECT_EQ(io.GetFieldInstanceCount("AnimatedProperty"), 0);
                Leave(io);
                // The fields have been read past once, so the lookup is set back before the same
                // record is read again.
                io.RewindFields();
                ASSERT_TRUE(io.BeginReadField("Texture"));
                // The caller begins and ends the field. The reader takes the name and enters the
                // block itself, so Enter, which also opens the block, must not be used here.
                VykReadNative5Texture(io, copy);
                io.EndReadField();
            });
    EXPECT_STREQ(copy->GetName(), "Wood");
    EXPECT_EQ(copy->GetCroppingLeft(), 1);
    EXPECT_EQ(copy->GetCroppingRight(), 2);
    EXPECT_EQ(copy->GetCroppingTop(), 3);
    EXPECT_EQ(copy->GetCroppingBottom(), 4);
    EXPECT_EQ(copy->GetMappingType(), 6);
    // The record holds two numbers for the translation. The other components come back as 0 and 1,
    // while for the scaling both are 1.
    EXPECT_EQ(copy->GetTranslation(), VykVector4(0.5, 0.25, 0.0, 1.0));
    EXPECT_EQ(copy->GetScaling(), VykVector4(2.0, 3.0, 1.0, 1.0));
    EXPECT_EQ(copy->GetRotation(), VykVector4(10.0, 20.0, 30.0, 1.0));
    EXPECT_EQ(copy->GetUVTranslation(), VykVector2(0.1, 0.9));
    EXPECT_EQ(copy->GetAlphaSource(), 2);
    EXPECT_EQ(copy->GetWrapModeU(), 1);
    EXPECT_EQ(copy->GetWrapModeV(), 0);
    EXPECT_STREQ(copy->GetMediaName(), "wood");
    EXPECT_EQ(copy->GetMaterialUse(), 0);
}

TEST_F(Native5Shading, TextureReaderClampsAlphaAndTakesOnlyExactWords)
{
    struct Case
    {
        double alpha;
        const char* mapping;
        double expectedAlpha;
        int expectedMapping;
    };
    // Alpha is limited to the range 0 to 1: -0.5 becomes 0, 7 becomes 1 and 0.25 stays. Mapping
    // words are matched with their case, so "uv" is not taken for "UV" and leaves 0, while
    // "Planar" gives 1 and "Box" gives 4.
    const Case cases[] = {{-0.5, "uv", 0.0, 0}, {7.0, "Planar", 1.0, 1}, {0.25, "Box", 0.25, 4}};
    for (const Case& c : cases) {
        // A new texture per case, so that a value set by the previous case cannot pass for the
        // result of this one.
        VykScene* scene = VykScene::Create(mManager, "s");
        VykFileTexture* texture = VykFileTexture::Create(scene, "");
        Records(
            [&](VykFieldIO& io) {
                io.BeginWriteField("Texture");
                // The object's name is the first value of the field and carries the kind in front.
                // The reader drops that prefix, so "Texture::T" becomes "T".
                io.WriteString("Texture::T");
                io.BeginWriteBlock();
                io.WriteDoubleField("TextureAlpha", c.alpha);
                io.WriteStringField("Texture_Mapping_Type", c.mapping);
                io.EndWriteBlockAndField();
            },
            [&](VykFieldIO& io) {
                ASSERT_TRUE(io.BeginReadField("Texture"));
                VykReadNative5Texture(io, texture);
                io.EndReadField();
            });
        EXPECT_STREQ(texture->GetName(), "T");
        EXPECT_DOUBLE_EQ(texture->GetDefaultAlpha(), c.expectedAlpha) << c.mapping;
        EXPECT_EQ(texture->GetMappingType(), c.expectedMapping) << c.mapping;
    }
}

// The fixed material has no factor fields, so colour times factor is written. Diffuse (1, 0.5, 0)
// times 0.8 gives (0.8, 0.4, 0). Transparency 0.3 times 0.5 is 0.15, and alpha is its complement,
// 0.85.
TEST_F(Native5Shading, MaterialsFoldTheirFactorsIntoTheFixedMaterial)
{
    VykScene* scene = VykScene::Create(mManager, "s");
    VykSurfacePhong* phong = VykSurfacePhong::Create(scene, "Phong");
    phong->DiffuseColor.Set(VykDouble3(1.0, 0.5, 0.0));
    phong->DiffuseFactor.Set(0.8);
    phong->TransparentColor.Set(VykDouble3(0.3, 0.3, 0.3));
    phong->TransparencyFactor.Set(0.5);
    phong->ShininessExponent.Set(12.0);
    VykSurfaceLambert* lambert = VykSurfaceLambert::Create(scene, "Lambert");
    // The base material has no colours of its own. The factor added here under a lower-case name
    // must still be found, and it counts alone: alpha is 1 - 0.25 = 0.75. The missing diffuse
    // colour gives 0.
    VykSurfaceMaterial* plain = VykSurfaceMaterial::Create(scene, "Plain");
    VykProperty::CreateOnObject(plain, VykGetStandardDataType(VykStandardDataType::Number), "transparencyfactor", "")
        .Set(0.25);

    VykNative5MaterialValues values;
    VykComputeNative5Material(lambert, values);
    // A Lambert material has neither shininess nor reflectivity, so both are computed as 0 and are
    // still written to the file, as checked further down.
    EXPECT_EQ(values.shininess, 0.0);
    EXPECT_EQ(values.reflectivity, 0.0);
    VykComputeNative5Material(plain, values);
    EXPECT_NEAR(values.alpha, 0.75, 1e-12);
    EXPECT_EQ(values.diffuse[0], 0.0);

    Records(
        [&](VykFieldIO& io) {
            // The order of writing decides the instance numbers used by the reader below: 0 is the
            // Phong material and 1 the Lambert one.
            VykWriteNative5Material(io, phong);
            VykWriteNative5Material(io, lambert);
        },
        [&](VykFieldIO& io) {
            ASSERT_TRUE(Enter(io, "Material", 0));
            EXPECT_EQ(io.ReadIntField("Version", 0), 100);
            ExpectTriple(Doubles(io, "Diffuse"), 0.8, 0.4, 0.0);
            EXPECT_NEAR(io.ReadDoubleField("Alpha", 0.0), 0.85, 1e-12);
            EXPECT_EQ(io.ReadDoubleField("Shininess", 0.0), 12.0);
            Leave(io);
            ASSERT_TRUE(Enter(io, "Material", 1));
            ExpectTriple(Doubles(io, "Specular"), 0.0, 0.0, 0.0);
            // The fallback is -1, so a result of 0 shows that the field was written and not merely
            // missing.
            EXPECT_EQ(io.ReadDoubleField("Shininess", -1.0), 0.0);
            EXPECT_EQ(io.ReadDoubleField("Reflectivity", -1.0), 0.0);
            Leave(io);
        });
}

TEST_F(Native5Shading, MaterialReaderScalesOldShininessAndTakesAlphaAsTransparency)
{
    // The number is the file version given to Records. For 2000 the shininess is scaled by
    // 0.78125, so 12.8 becomes 10; for 3000 it is taken as it stands.
    for (const int32_t version : {2000, 3000}) {
        VykScene* scene = VykScene::Create(mManager, "s");
        VykSurfacePhong* material = VykSurfacePhong::Create(scene, "");
        Records(
            [](VykFieldIO& io) {
                io.BeginWriteField("Material");
                io.WriteString("Material::M");
                io.BeginWriteBlock();
                io.BeginWriteField("Diffuse");
                for (const double v : {0.5, 0.25, 1.0})
                    io.WriteDouble(v);
                io.EndWriteField();
                io.WriteDoubleField("Shininess", 12.8);
                io.WriteDoubleField("Alpha", 0.25);
                io.EndWriteBlockAndField();
            },
            [&](VykFieldIO& io) {
                ASSERT_TRUE(io.BeginReadField("Material"));
                VykReadNative5Material(io, material);
                io.EndReadField();
            },
            version);
        EXPECT_STREQ(material->GetName(), "M");
        // The crafted record names no shading model, so "phong" does not come from the file.
        EXPECT_EQ(material->ShadingModel.GetString(), "phong");
        EXPECT_NEAR(material->ShininessExponent.GetDouble(), version == 2000 ? 10.0 : 12.8, 1e-9) << version;
        const VykDouble3 diffuse = material->DiffuseColor.GetDouble3();
        ExpectTriple({diffuse[0], diffuse[1], diffuse[2]}, 0.5, 0.25, 1.0);
        // The colour in the record already includes its factor. A factor of 1 keeps it from being
        // applied a second time when the material is written again.
        EXPECT_EQ(material->DiffuseFactor.GetDouble(), 1.0);
        // The inverse of the writer: alpha 0.25 becomes factor 0.75 on a white transparent colour.
        // Writing this again gives 1 - 1 * 0.75 = 0.25.
        EXPECT_DOUBLE_EQ(material->TransparencyFactor.GetDouble(), 0.75);
        const VykDouble3 transparent = material->TransparentColor.GetDouble3();
        ExpectTriple({transparent[0], transparent[1], transparent[2]}, 1.0, 1.0, 1.0);
    }
}

TEST_F(Native5Shading, GobosAreSharedByPathAndSwitchesAndWrittenLastFirst)
{
    // Lights share a gobo when both the path and the ground switch agree. L3 matches L1 and reuses
    // "gobo-0"; L4 has the same path but another switch, so it gets an entry of its own. Four
    // lights thus give three entries, and L4's is "gobo-3" because L3 has used up number 2.
    VykScene* scene = VykScene::Create(mManager, "gobos");
    const struct {
        const char* node;
        const char* path;
        bool ground;
    } lights[] = {{"L1", "a.png", true}, {"L2", "b.png", false}, {"L3", "a.png", true}, {"L4", "a.png", false}};
    for (const auto& entry : lights) {
        VykLight* light = VykLight::Create(scene, "");
        light->FileName.Set(entry.path);
        light->DrawGroundProjection.Set(entry.ground);
        VykNode* node = VykNode::Create(scene, entry.node);
        node->SetNodeAttribute(light);
        scene->GetRootNode()->AddChild(node);
    }
    const std::string path = PathOf("gobos.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 1));
    {
        // Scoped so that this reader is gone before the same file is imported below.
        VykStatus status;
        VykFieldIO io(false, &status);
        ASSERT_TRUE(OpenMain(io, path));
        ASSERT_TRUE(Enter(io, "GoboManager"));
        // Every light uses up a number; entries come last first.
        const char* const names[] = {"gobo-3", "gobo-1", "gobo-0"};
        ASSERT_EQ(io.GetFieldInstanceCount("Gobo"), 3);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(Enter(io, "Gobo", i));
            EXPECT_EQ(io.ReadIntField("Version", 0), 250);
            EXPECT_EQ(Texts(io, "GoboName"), std::vector<std::string>{names[i]});
            Leave(io);
        }
        // The links stand in the manager's block beside the gobos, one per light in the order of
        // the lights. Each pairs the node's name, with its "Model::" prefix, with the name of the
        // gobo.
        const std::vector<std::vector<std::string>> links = {
            {"Model::L1", "gobo-0"}, {"Model::L2", "gobo-1"}, {"Model::L3", "gobo-0"}, {"Model::L4", "gobo-3"}};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Texts(io, "LightGobo", i), links[static_cast<size_t>(i)]);
        Leave(io);
    }
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    // Sharing must not show after reading: each light has its own path and switch again, found
    // through the link of its node.
    for (const auto& entry : lights) {
        VykLight* light = read->FindNodeByName(entry.node)->GetLight();
        ASSERT_NE(light, nullptr) << entry.node;
        EXPECT_EQ(light->FileName.GetString(), entry.path) << entry.node;
        EXPECT_EQ(light->DrawGroundProjection.GetBool(), entry.ground) << entry.node;
    }
}

TEST_F(Native5Shading, ClipNamesComeFromFileNamesWithNumbersForClashes)
{
    VykScene* scene = VykScene::Create(mManager, "media");
    // The first two files have the same name in different folders, so the second clip is numbered
    // "wood1". The third path is the first one with a "./" in it; it counts as the same file and
    // shares the clip "wood".
    const char* const files[] = {"C:/maps/wood.png", "D:/other/wood.png", "C:/maps/./wood.png"};
    std::vector<VykFileTexture*> textures;
    for (const char* file : files) {
        textures.push_back(VykFileTexture::Create(scene, ""));
        textures.back()->SetFileName(file);
    }
    VykCamera* camera = VykCamera::Create(scene, "");
    // A camera background keeps the extension in its clip name, giving "sky.jpg", whereas a
    // texture's clip name drops it.
    camera->SetBackgroundFileName("C:/bg/sky.jpg");
    VykNode* node = VykNode::Create(scene, "Cam");
    node->SetNodeAttribute(camera);
    scene->GetRootNode()->AddChild(node);
    const std::string path = PathOf("media.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 0));
    // None of these names was set above. Writing the file assigns them to the textures and the
    // camera of the source scene, so WriteFile does change the scene here.
    EXPECT_STREQ(textures[0]->GetMediaName(), "wood");
    EXPECT_STREQ(textures[1]->GetMediaName(), "wood1");
    EXPECT_STREQ(textures[2]->GetMediaName(), "wood");
    EXPECT_STREQ(camera->GetBackgroundMediaName(), "sky.jpg");

    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(OpenMain(io, path));
    ASSERT_TRUE(Enter(io, "Media"));
    // Inside "Media", one "Video" field holds the clips, which are themselves fields called
    // "Video". The count below is taken after entering the outer one and so counts the clips.
    ASSERT_TRUE(Enter(io, "Video"));
    const char* const clips[] = {"wood", "wood1", "sky.jpg"};
    // Four users give three clips, since the first and third textures share one. Clips of textures
    // come ahead of the camera's.
    ASSERT_EQ(io.GetFieldInstanceCount("Video"), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Texts(io, "Video", i).at(0), clips[i]);
        ASSERT_TRUE(Enter(io, "Video", i));
        // Without embedding: the type and the two names only.
        EXPECT_EQ(Texts(io, "Type"), std::vector<std::string>{"Clip"});
        // Counts are never negative, so a sum of 0 means that neither field is present.
        EXPECT_EQ(io.GetFieldInstanceCount("Content") + io.GetFieldInstanceCount("OriginalFilename"), 0);
        EXPECT_EQ(io.GetFieldInstanceCount("RelativeFilename"), 1);
        Leave(io);
    }
}

TEST_F(Native5Shading, ClipBytesTravelInBinaryFilesOnlyAndComeBackBesideTheFile)
{
    // The length is given because the bytes contain a zero: 10 letters and 3 more bytes make 13.
    // Without it the string would end after "JPEG-bytes", and the test would not cover binary
    // content.
    const std::string image = MakeFile("sky.jpg", std::string("JPEG-bytes\0\x01\x02", 13));
    for (const int fileType : {1, 0}) {
        for (const bool embed : {true, false}) {
            // The setting stays in mSettings from pass to pass, so it is set both ways explicitly.
            // It takes effect because WriteWithSettings hands these settings to the exporter.
            mSettings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", embed);
            VykScene* scene = VykScene::Create(mManager, "clips");
            VykCamera* camera = VykCamera::Create(scene, "");
            camera->SetBackgroundFileName(image.c_str());
            VykNode* node = VykNode::Create(scene, "Cam");
            node->SetNodeAttribute(camera);
            scene->GetRootNode()->AddChild(node);
            // A folder per combination, "clips11" down to "clips00", keeps a picture extracted in
            // one pass from being found in another.
            const std::string name = "clips" + std::to_string(fileType) + std::to_string(embed);
            std::filesystem::create_directories(PathOf(name));
            const std::string path = PathOf(name + "/scene.vyk");
            ASSERT_TRUE(WriteWithSettings(scene, path, fileType));
            // Embedding needs both the setting and a binary file. An ASCII file carries no bytes
            // even when the setting is on.
            const bool embedded = embed && fileType == 1;
            const std::string text = ReadAll(path);
            // The picture's bytes stand in the file as they are, so searching the raw file for its
            // first letters tells whether they were embedded.
            EXPECT_EQ(text.find("JPEG-bytes") != std::string::npos, embedded) << name;

            VykScene* read = VykScene::Create(mManager, "read");
            ASSERT_EQ(Import(read, path), 0) << name;
            VykCamera* back = read->FindNodeByName("Cam")->GetCamera();
            ASSERT_NE(back, nullptr);
            const std::string got = back->GetBackgroundFileName();
            if (embedded) {
                // Extracted into the media folder beside the file read.
                EXPECT_NE(got, image) << name;
                EXPECT_NE(got.find(PathOf(name)), std::string::npos) << got;
                // The whole contents are compared, including the zero byte and what follows it.
                EXPECT_EQ(ReadAll(got), ReadAll(image)) << got;
            } else {
                // The original picture still exists where the scene says, so the reader returns
                // its path unchanged.
                EXPECT_EQ(got, image) << name;
            }
        }
    }
}

// The fixture holds one model and, in "Media", the clips "../evil" and
// "/tmp/../evil2" of "Version" 101 whose names and relative names are
// their clip names and whose "Content" is 7 bytes.
TEST_F(Native5Shading, EmbeddedClipNamedOutsideTheMediaFolderWritesNothingThere)
{
    // The file is placed one folder down, so that a step up with ".." still ends inside the test's
    // own folder, where the checks below can look for it.
    std::filesystem::create_directories(PathOf("inner"));
    const std::string path = PathOf("inner/evil-content.vyk");
    std::filesystem::copy_file(VYK_TEST_DATA_DIR "/vyk5/evil-content.vyk", path);
    VykScene* read = VykScene::Create(mManager, "read");
    // The odd clip names do not make the import fail: it reports success, and the file's model
    // must still be in the scene.
    EXPECT_EQ(Import(read, path), 0);
    // Two places are checked, because "../evil" leads here when taken from the folder of the file,
    // and to "inner/evil" when taken from a media folder inside it.
    EXPECT_FALSE(std::filesystem::exists(PathOf("evil")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("inner/evil")));
    EXPECT_FALSE(std::filesystem::exists("/tmp/evil2"));
    EXPECT_NE(read->FindNodeByName("Only"), nullptr);
}

TEST_F(Native5Shading, TimeModesWriteTheirCodesAndRatesAndReadBack)
{
    struct Case
    {
        VykTimeMode mode;
        int code;
        const char* rate;
    };
    // The file stores a code of its own and the rate as text. PAL is code 2 with "25", Frames120
    // is code 8 with "120", and Frames48 is written as code 0 with "48". The code is not the
    // enum's value, so the mode is compared after reading as well.
    const Case cases[] = {{VykTimeMode::PAL, 2, "25"}, {VykTimeMode::Frames48, 0, "48"}, {VykTimeMode::Frames120, 8, "120"}};
    for (const Case& c : cases) {
        VykScene* scene = VykScene::Create(mManager, "time");
        scene->GetRootNode()->AddChild(VykNode::Create(scene, "Any"));
        VykGlobalSettings* global = scene->GetGlobalSettings();
        global->SetTimeMode(static_cast<int>(c.mode));
        // Gives the markers m0, m10 and m20 at times 0, 10000 and 20000, of which just m10 loops.
        // The marker at index 1 therefore tells whether name, time and loop flag stayed together.
        for (const int frame : {0, 10, 20})
            global->AddTimeMarker(VykTimeMarker(("m" + std::to_string(frame)).c_str(), VykTime(frame * 1000), frame == 10));
        // Index 2 is the last of the three markers, so it is chosen after they have been added.
        global->SetCurrentTimeMarker(2);
        const std::string path = PathOf("time.vyk");
        ASSERT_TRUE(WriteFile(scene, path, 0));
        {
            VykStatus status;
            VykFieldIO io(false, &status);
            ASSERT_TRUE(OpenMain(io, path));
            ASSERT_TRUE(Enter(io, "Settings"));
            // The fallback is -1 because 0 is a valid code, the one expected for Frames48.
            EXPECT_EQ(io.ReadIntField("TimeMode", -1), c.code) << c.rate;
            EXPECT_EQ(Texts(io, "FrameRate"), std::vector<std::string>{c.rate});
            EXPECT_EQ(io.GetFieldInstanceCount("TimeMarker"), 3);
            Leave(io);
        }
        VykScene* read = VykScene::Create(mManager, "read");
        // The message is evaluated only when the assertion fails. It then imports the file a
        // second time, into a scene used for nothing else.
        ASSERT_EQ(Import(read, path), 0) << ImportMessage(VykScene::Create(mManager, "x"), path);
        VykGlobalSettings* back = read->GetGlobalSettings();
        EXPECT_EQ(back->GetTimeMode(), static_cast<int>(c.mode)) << c.rate;
        ASSERT_EQ(back->GetTimeMarkerCount(), 3);
        EXPECT_EQ(back->GetCurrentTimeMarker(), 2);
        EXPECT_EQ(back->GetTimeMarker(1).mName, "m10");
        EXPECT_EQ(back->GetTimeMarker(1).mTime, VykTime(10000));
        EXPECT_TRUE(back->GetTimeMarker(1).mLoop);
    }
}

TEST_F(Native5Shading, ProducerCamerasAreWrittenInTheirOrderAndKeepTheirDisplayState)
{
    // Producer cameras belong to the scene's camera settings and are not added to the root node
    // here. Their records are written under "Settings".
    VykScene* scene = VykScene::Create(mManager, "producers");
    scene->GetRootNode()->AddChild(VykNode::Create(scene, "Any"));
    VykGlobalCameraSettings& cameras = scene->GetGlobalCameraSettings();
    VykCamera* perspective = cameras.GetCameraProducerPerspective();
    ASSERT_NE(perspective, nullptr);
    VykNode* node = perspective->GetNode(0);
    ASSERT_NE(node, nullptr);
    // Shading mode 3, visible and shown differ from the hidden state that the record stores, so
    // the checks after writing notice if the writer leaves its own values on the node.
    node->SetShadingMode(3);
    node->SetVisibility(true);
    node->FindProperty("Show").Set(true);
    perspective->FindProperty("FocalLength").Set(77.0);
    // The default camera is set through the global settings but read back below through the camera
    // settings.
    scene->GetGlobalSettings()->SetDefaultCamera("Producer Top");
    cameras.SetDefaultViewingMode(2);
    // The same scene is written twice, so the second pass also depends on the first having left
    // the cameras as they were.
    for (const int fileType : {0, 1}) {
        const std::string path = PathOf("producers.vyk");
        ASSERT_TRUE(WriteFile(scene, path, fileType));
        // The camera is written as hidden although it is visible in the scene. The source node
        // must have its visibility, show flag and shading mode back once the file is written.
        EXPECT_TRUE(node->GetVisibility());
        EXPECT_TRUE(node->FindProperty("Show").GetBool());
        EXPECT_EQ(node->GetShadingMode(), 3);
        {
            VykStatus status;
            VykFieldIO io(false, &status);
            ASSERT_TRUE(OpenMain(io, path));
            ASSERT_TRUE(Enter(io, "Settings"));
            const char* const order[] = {"Producer Perspective", "Producer Top",  "Producer Front", "Producer Right",
                                         "Producer Left",        "Producer Back", "Producer Bottom"};
            ASSERT_EQ(io.GetFieldInstanceCount("Camera"), 7);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(Texts(io, "Camera", i), std::vector<std::string>{order[i]});
            // Instance 0 is the perspective camera, the one changed above.
            ASSERT_TRUE(Enter(io, "Camera", 0));
            // The record stores the camera hidden and flat-shaded.
            EXPECT_EQ(Texts(io, "Hidden"), std::vector<std::string>{"True"});
            EXPECT_EQ(io.GetFieldInstanceCount("TypeFlags"), 1);
            // Leaves the camera's record first and then the "Settings" block, in the reverse order
            // of entering.
            Leave(io);
            Leave(io);
        }
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykGlobalCameraSettings& back = read->GetGlobalCameraSettings();
        EXPECT_STREQ(back.GetDefaultCamera(), "Producer Top");
        EXPECT_EQ(back.GetDefaultViewingMode(), 2);
        // The focal length shows that the camera's own values are read into the new scene's
        // producer camera.
        EXPECT_EQ(back.GetCameraProducerPerspective()->FindProperty("FocalLength").GetDouble(), 77.0);
    }
}

// The records are written by hand, in the layout with definitions, objects and connections. A
// single link is given, from the box to the scene. Texture, material and video have none and must
// still turn up in the scene.
TEST_F(Native5Shading, NewLayoutTexturesMaterialsAndVideosAreObjects)
{
    const std::string path = PathOf("objects.vyk");
    const std::string image = MakeFile("wood.png", "png");
    WriteCrafted(path, 5800, [&](VykFieldIO& io) {
        vyk_crafted_fields::BareDefinitions(io, {"Model", "Texture", "Material", "Video"});
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        io.BeginWriteField("Model");
        io.WriteString("Model::Box");
        io.WriteString("Null");
        io.BeginWriteBlock();
        io.WriteStringField("Type", "Null");
        io.EndWriteBlockAndField();
        io.BeginWriteField("Texture");
        io.WriteString("Texture::Tex");
        io.WriteString("");
        io.BeginWriteBlock();
        io.WriteStringField("TextureName", "Texture::Tex");
        io.WriteStringField("FileName", image.c_str());
        io.WriteStringField("RelativeFilename", "wood.png");
        // The clip is named with its kind in front. The media name read back is without it, just
        // "wood", which matches the "Video" record further down.
        io.WriteStringField("Media", "Video::wood");
        io.BeginWriteField("Cropping");
        // The order is left, right, top, bottom, so the right cropping checked below is 2.
        for (const int32_t value : {1, 2, 3, 4})
            io.WriteInt(value);
        io.EndWriteField();
        io.EndWriteBlockAndField();
        io.BeginWriteField("Material");
        io.WriteString("Material::Mat");
        io.WriteString("");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 102);
        // Written with a capital here, but expected in lower case after reading.
        io.WriteStringField("ShadingModel", "Phong");
        io.WriteIntField("MultiLayer", 1);
        io.EndWriteBlockAndField();
        io.BeginWriteField("Video");
        io.WriteString("Video::wood");
        io.WriteString("Clip");
        io.BeginWriteBlock();
        io.WriteStringField("Type", "Clip");
        io.WriteStringField("RelativeFilename", "wood.png");
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
        io.BeginWriteField("Connections");
        io.BeginWriteBlock();
        io.BeginWriteField("Connect");
        // The values are the kind of link, the child and the parent; "Model::Scene" stands for the
        // scene's root.
        for (const char* value : {"OO", "Model::Box", "Model::Scene"})
            io.WriteString(value);
        io.EndWriteField();
        io.EndWriteBlockAndField();
    });
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    ASSERT_EQ(read->GetTextureCount(), 1);
    auto* texture = static_cast<VykFileTexture*>(read->GetTexture(0));
    // The cast above is made without a check, so the class is verified before the file texture's
    // own methods are used.
    ASSERT_TRUE(texture->GetClassId().Is(VykFileTexture::ClassId));
    EXPECT_STREQ(texture->GetName(), "Tex");
    EXPECT_STREQ(texture->GetFileName(), image.c_str());
    EXPECT_STREQ(texture->GetMediaName(), "wood");
    EXPECT_EQ(texture->GetCroppingRight(), 2);
    ASSERT_EQ(read->GetMaterialCount(), 1);
    EXPECT_EQ(read->GetMaterial(0)->ShadingModel.GetString(), "phong");
    EXPECT_TRUE(read->GetMaterial(0)->MultiLayer.GetBool());
    // Videos are counted through the objects connected to the scene's root property, filtered by
    // class, since they are not nodes of the hierarchy.
    const VykCriteria videos = VykCriteria::ObjectType(VykVideo::ClassId);
    ASSERT_EQ(read->GetRootProperty().GetSrcObjectCountByCriteria(videos), 1);
    auto* video = static_cast<VykVideo*>(read->GetRootProperty().GetSrcObjectByCriteria(videos, 0));
    // No file at the stored name: the relative name beside the file read.
    EXPECT_EQ(std::string(video->GetFileName().Buffer()), image);
}

} // namespace vyk5_shading_test
