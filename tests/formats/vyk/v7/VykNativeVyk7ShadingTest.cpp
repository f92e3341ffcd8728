// The VYK 7 shading and animation records: materials, the three texture
// kinds, videos, thumbnails, implementations, binding tables and operators,
// stacks, layers, curve nodes, curves and audio travel through the three
// file types; the older targets' forms and the reader's edge cases.
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykProceduralTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include "tests/formats/vyk/common/VykShadingTestObjects.h"
#include "tests/formats/vyk/v7/VykNativeVyk7CraftedFile.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <fstream>
#include <sstream>

namespace vyk7_shading_test {

using vyk7_test::CraftedFile;

// The object of that name among the document's sources, or null.
VykObject* FindShadingObject(VykDocument* document, const char* name)
{
    const VykProperty root = document->GetRootProperty();
    // The scan is linear and the first exact, case-sensitive match wins, so test objects that are
    // looked up need names of their own within a document.
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        VykObject* object = root.GetSrcObject(i);
        if (std::strcmp(object->GetName(), name) == 0)
            return object;
    }
    return nullptr;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so searches that expect a text then fail.
std::string ShadingFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class NativeVyk7Shading : public vyk7_test::NativeVyk7
{
protected:
    // Looks an object up by name and casts it to T. The checks are EXPECT because a fatal
    // assertion cannot be used in a function that returns a value, so the result may be null after
    // a failure. Is() also takes classes derived from T; tests that need the exact class compare
    // GetRuntimeClassId themselves.
    template <typename T>
    T* Read(VykDocument* document, const char* name)
    {
        VykObject* object = FindShadingObject(document, name);
        EXPECT_NE(object, nullptr) << name;
        EXPECT_TRUE(!object || object->GetClassId().Is(T::ClassId)) << name;
        return static_cast<T*>(object);
    }

    // Builds one scene with the materials, textures, video and binding objects that two tests
    // share. The names given here are the keys those tests look objects up by, so renaming one
    // means changing the checks too.
    VykScene* BuildShadingScene()
    {
        VykScene* scene = VykScene::Create(mManager, "shading");
        VykSurfacePhong* phong = vyk_shading_test::AddPhong(scene, VykDouble3(0.3, 0.6, 0.9));
        VykSurfaceLambert* lambert = VykSurfaceLambert::Create(scene, "lambert");
        lambert->EmissiveColor.Set(VykDouble3(0.1, 0.2, 0.3));
        VykSurfaceMaterial::Create(scene, "plain");

        VykVideo* video = VykVideo::Create(scene, "clip");
        video->SetFileName(PathOf("media/clip.png").c_str());
        video->SetUseMipMap(true);
        VykFileTexture* texture = VykFileTexture::Create(scene, "texture");
        // The video is a source of the texture. After reading, the texture's media name is
        // expected to be the video's name, "clip".
        texture->GetRootProperty().ConnectSrcObject(video);
        texture->SetUVTranslation(VykVector2(0.25, 0.5));
        texture->SetUVScaling(VykVector2(2.0, 3.0));
        texture->SetAlphaSource(2);
        // The arguments are left, top, right, bottom: the getters later give left 1, right 2, top
        // 3 and bottom 4. The file lists left, right, top, bottom, hence "Cropping: 1,2,3,4" in
        // the ASCII test.
        texture->SetCropping(1, 3, 2, 4);
        phong->DiffuseColor.ConnectSrcObject(texture);
        // A texture naming a file without a clip of its own.
        VykFileTexture::Create(scene, "lone")->SetFileName(PathOf("media/lone.png").c_str());

        // One input is made for each blend mode. 30 is the highest mode the reader keeps, as the
        // crafted records below show with 31 turning into 5.
        vyk_shading_test::AddLayeredTexture(scene, {1, 12, 30});
        VykProceduralTexture::Create(scene, "procedural");

        VykImplementation* implementation = VykImplementation::Create(scene, "implementation");
        implementation->ShaderLanguage.Set("GLSL");
        vyk_shading_test::AddTableAndOperator(scene, implementation);
        return scene;
    }
};

TEST_F(NativeVyk7Shading, ShadingObjectsSurviveEveryFileType)
{
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        // The scene is built anew for each format because the loop changes the clip's relative
        // name further down, while the checks after the export expect it to be empty.
        VykScene* scene = BuildShadingScene();
        VykVideo* clip = static_cast<VykVideo*>(FindShadingObject(scene, "clip"));
        // The inherit types are noted before the export. Writing a value to a property and putting
        // the old value back could still leave its inherit type changed, so value checks alone
        // would not notice.
        const int inheritTypes[] = {clip->Path.GetValueInheritType(), clip->RelPath.GetValueInheritType()};
        const std::string path = PathOf("shading" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        // The properties older readers look for are gone from the scene again.
        for (const char* name : {"Emissive", "Ambient", "Diffuse", "Specular", "Shininess", "Opacity", "Reflectivity"})
            EXPECT_FALSE(FindShadingObject(scene, "phong")->FindProperty(name).IsValid()) << name;
        // The clip the write made for the lone texture is gone again, and
        // the texture has its own media name back.
        EXPECT_EQ(FindShadingObject(scene, "input0")->GetRootProperty().GetSrcObjectCount(), 0);
        VykFileTexture* lone = static_cast<VykFileTexture*>(FindShadingObject(scene, "lone"));
        EXPECT_EQ(lone->GetRootProperty().GetSrcObjectCount(), 0);
        EXPECT_STREQ(lone->GetMediaName(), "");
        // The clip and its texture keep their names, values and inherit
        // types; the file gives them the name relative to itself.
        EXPECT_EQ(clip->GetFileName(), VykString(PathOf("media/clip.png").c_str()));
        EXPECT_EQ(clip->GetRelativeFileName(), VykString(""));
        EXPECT_EQ(clip->Path.GetValueInheritType(), inheritTypes[0]);
        EXPECT_EQ(clip->RelPath.GetValueInheritType(), inheritTypes[1]);
        EXPECT_STREQ(static_cast<VykFileTexture*>(FindShadingObject(scene, "texture"))->GetRelativeFileName(), "");
        // The file holds a relative name that the scene in memory does not. It is set here, after
        // the checks that the export left it empty, so that the original matches the copy in the
        // comparisons below.
        clip->SetRelativeFileName("media/clip.png");

        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        EXPECT_STREQ(Read<VykFileTexture>(read, "lone")->GetFileName(), PathOf("media/lone.png").c_str());
        for (const char* name : {"phong", "lambert", "plain", "clip", "texture", "layered", "procedural",
                                 "implementation", "table", "operator"}) {
            SCOPED_TRACE(name);
            VykObject* original = FindShadingObject(scene, name);
            VykObject* copy = FindShadingObject(read, name);
            ASSERT_NE(copy, nullptr);
            // The exact class is compared because the property comparison that follows would not
            // by itself show that an object came back as a base or derived class.
            EXPECT_EQ(copy->GetRuntimeClassId(), original->GetRuntimeClassId());
            vyk7_test::ExpectSameProperties(original, copy);
        }
        // The older readers' properties were written with their values.
        VykSurfacePhong* phong = Read<VykSurfacePhong>(read, "phong");
        ASSERT_NE(phong, nullptr);
        // The export took these properties off the source material again, so there is no original
        // to compare with and fixed numbers are used. The checked components 0.1 and 0.3 are a
        // third of the 0.3 and 0.9 handed to AddPhong.
        const VykDouble3 diffuse = phong->FindProperty("Diffuse").GetDouble3();
        EXPECT_DOUBLE_EQ(diffuse[0], 0.1);
        EXPECT_DOUBLE_EQ(diffuse[2], 0.3);
        EXPECT_DOUBLE_EQ(phong->FindProperty("Opacity").GetDouble(), 0.75);
        EXPECT_DOUBLE_EQ(phong->FindProperty("Reflectivity").GetDouble(), 0.3);
        EXPECT_TRUE(phong->DiffuseColor.IsConnectedSrcObject(FindShadingObject(read, "texture")));

        VykFileTexture* texture = Read<VykFileTexture>(read, "texture");
        const VykFileTexture* originalTexture = static_cast<VykFileTexture*>(FindShadingObject(scene, "texture"));
        EXPECT_STREQ(texture->GetFileName(), originalTexture->GetFileName());
        EXPECT_STREQ(texture->GetRelativeFileName(), originalTexture->GetRelativeFileName());
        EXPECT_STREQ(texture->GetMediaName(), "clip");
        EXPECT_DOUBLE_EQ(texture->GetUVTranslation()[0], 0.25);
        EXPECT_DOUBLE_EQ(texture->GetUVTranslation()[1], 0.5);
        EXPECT_DOUBLE_EQ(texture->GetUVScaling()[1], 3.0);
        EXPECT_EQ(texture->GetAlphaSource(), 2);
        EXPECT_EQ(texture->GetCroppingLeft(), 1);
        EXPECT_EQ(texture->GetCroppingRight(), 2);
        EXPECT_EQ(texture->GetCroppingTop(), 3);
        EXPECT_EQ(texture->GetCroppingBottom(), 4);

        VykVideo* video = Read<VykVideo>(read, "clip");
        EXPECT_TRUE(video->GetUseMipMap());
        EXPECT_EQ(video->GetFileName(), VykString(PathOf("media/clip.png").c_str()));
        EXPECT_TRUE(video->GetOriginalFormat());

        VykLayeredTexture* layered = Read<VykLayeredTexture>(read, "layered");
        ASSERT_EQ(layered->GetInputCount(), 3);
        vyk_shading_test::ExpectBlendModesAndAlphas(layered, {1, 12, 30}, {0.25, 0.5, 1.0});

        for (const char* name : {"table", "operator"}) {
            const VykBindingTableBase* expected = static_cast<VykBindingTableBase*>(FindShadingObject(scene, name));
            // Tables and operators are both read through their common base, which works because
            // Read accepts derived classes. Their entries can then go through one comparison.
            const VykBindingTableBase* actual = Read<VykBindingTableBase>(read, name);
            vyk_shading_test::ExpectSameEntries(expected, actual, name);
        }
        EXPECT_TRUE(FindShadingObject(read, "implementation")
                        ->GetRootProperty()
                        .IsConnectedSrcObject(FindShadingObject(read, "table")));
        scene->Destroy();
        read->Destroy();
    }
}

TEST_F(NativeVyk7Shading, TheMaterialWriterLeavesPropertiesOfTheSameNamesAsTheyWere)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykSurfacePhong* phong = VykSurfacePhong::Create(scene, "phong");
    phong->DiffuseColor.Set(VykDouble3(1.0, 1.0, 1.0));
    // A user's "Diffuse" keeps its value; an older "Opacity" read from a
    // file takes this write's value and gets its own back afterwards.
    VykProperty diffuse = VykProperty::CreateOnObject(phong, VykGetStandardDataType(VykStandardDataType::Vector),
                                                      "Diffuse", "");
    // This flag is what sets the two properties apart. "Diffuse" is marked as the user's and is
    // written as it stands, so 8.0 comes back as its second component. "Opacity" has no such mark,
    // so the file gets 1.0 while the scene has 0.125 again afterwards.
    diffuse.ModifyFlag(eVykPropertyUserDefined, true);
    diffuse.Set(VykDouble3(7.0, 8.0, 9.0));
    VykProperty opacity =
        VykProperty::CreateOnObject(phong, VykGetStandardDataType(VykStandardDataType::Number), "Opacity", "");
    opacity.Set(0.125);
    const std::string path = PathOf("user.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    EXPECT_EQ(phong->FindProperty("Diffuse").GetDouble3()[0], 7.0);
    EXPECT_EQ(phong->FindProperty("Opacity").GetDouble(), 0.125);
    // "Emissive" was not on the material before the export, so restoring it means removing it, not
    // resetting its value.
    EXPECT_FALSE(phong->FindProperty("Emissive").IsValid());
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    VykObject* copy = FindShadingObject(read, "phong");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FindProperty("Diffuse").GetDouble3()[1], 8.0);
    EXPECT_EQ(copy->FindProperty("Opacity").GetDouble(), 1.0);
}

TEST_F(NativeVyk7Shading, AsciiFilesCarryTheWrittenForms)
{
    VykScene* scene = BuildShadingScene();
    const std::string newer = PathOf("newer.vyk");
    const std::string older = PathOf("older.vyk");
    ASSERT_TRUE(Export(scene, newer, 1));
    // The same scene is written for an older target, so the differences in the text come from the
    // target alone: record version 100 instead of 101, and no Alphas field.
    ASSERT_TRUE(Export(scene, older, 1, "VYK201100"));
    const std::string text = ShadingFileText(newer);
    EXPECT_NE(text.find("ShadingModel: \"phong\""), std::string::npos);
    EXPECT_NE(text.find("LayeredTexture: 101"), std::string::npos);
    EXPECT_NE(text.find("Alphas: "), std::string::npos);
    EXPECT_NE(text.find("BlendModes: 1,12,30"), std::string::npos);
    EXPECT_NE(text.find("Cropping: 1,2,3,4"), std::string::npos);
    const std::string oldText = ShadingFileText(older);
    EXPECT_NE(oldText.find("LayeredTexture: 100"), std::string::npos);
    EXPECT_EQ(oldText.find("Alphas: "), std::string::npos);
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, older), 0);
    VykLayeredTexture* layered = Read<VykLayeredTexture>(read, "layered");
    ASSERT_EQ(layered->GetInputCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Starts at 0.0, so the 1.0 expected below has to come from the call. The scene's alphas
        // are 0.25, 0.5 and 1.0; the older file does not carry them, and the reader gives each
        // input 1.0.
        double alpha = 0.0;
        EXPECT_TRUE(layered->GetTextureAlpha(i, alpha));
        EXPECT_EQ(alpha, 1.0);
    }
}

// Crafted records the reader meets: one case per row, each checked on the
// object it yields.
TEST_F(NativeVyk7Shading, TheReaderTakesOlderAndOddRecords)
{
    // One row of the table: write puts records into the crafted file, check looks at the scene
    // read from it, and code is the status the importer must end with. A row can expect a nonzero
    // code and still have its objects checked.
    struct Case
    {
        const char* name;
        std::function<void(VykFieldIO&)> write;
        std::function<void(VykScene*)> check;
        int code;
    };
    using F = VykFieldIO;
    // Opens a Material record and leaves its block open, so a row can add fields such as the
    // opacity. The row must close it with EndWriteBlockAndField. A null model leaves the
    // ShadingModel field out altogether, which differs from writing an empty one.
    const auto material = [](F& io, const char* subtype, int version, const char* model) {
        CraftedFile::BeginRecord(io, "Material", 20, "Material::m", subtype);
        io.WriteIntField("Version", version);
        if (model)
            io.WriteStringField("ShadingModel", model);
    };
    // Writes a property block with a single P entry: the name, two type texts, an empty flags text
    // and then the value. It has to be called while a material record is still open.
    const auto opacity = [](F& io, double value) {
        io.BeginWriteField("Properties70");
        io.BeginWriteBlock();
        io.BeginWriteField("P");
        for (const char* text : {"Opacity", "double", "Number", ""})
            io.WriteString(text);
        io.WriteDouble(value);
        io.EndWriteField();
        io.EndWriteBlockAndField();
    };
    // Unlike the material helper, this one writes a complete record and closes it. Empty alphas
    // leave the Alphas field out, so the reader has to fill in its own values.
    const auto layered = [](F& io, const std::vector<int>& modes, const std::vector<double>& alphas) {
        CraftedFile::BeginRecord(io, "LayeredTexture", 30, "LayeredTexture::l", "");
        io.BeginWriteField("BlendModes");
        for (int mode : modes)
            io.WriteInt(mode);
        io.EndWriteField();
        if (!alphas.empty()) {
            io.BeginWriteField("Alphas");
            for (double alpha : alphas)
                io.WriteDouble(alpha);
            io.EndWriteField();
        }
        io.EndWriteBlockAndField();
    };
    // Returns a check for a layered texture. The inner lambda outlives this call, so it holds the
    // vectors by value. There must be at least one expected alpha for each mode, since both are
    // indexed together.
    const auto modesAre = [this](std::vector<int> modes, std::vector<double> alphas) {
        return [this, modes, alphas](VykScene* read) {
            VykLayeredTexture* texture = Read<VykLayeredTexture>(read, "l");
            // The number of inputs follows the number of modes, not of alphas: one mode with two
            // alphas gives one input, which takes the first alpha, 0.5.
            ASSERT_EQ(texture->GetInputCount(), static_cast<int>(modes.size()));
            for (size_t i = 0; i < modes.size(); ++i) {
                // No row expects -1 for either value, so a getter that leaves its argument
                // untouched fails the comparison. Modes 31 and -1 both have to come back as 5, and
                // alphas -0.5 and 1.5 as 0.0 and 1.0.
                int mode = -1;
                double alpha = -1.0;
                texture->GetTextureBlendMode(static_cast<int>(i), mode);
                texture->GetTextureAlpha(static_cast<int>(i), alpha);
                EXPECT_EQ(mode, modes[i]) << i;
                EXPECT_EQ(alpha, alphas[i]) << i;
            }
        };
    };
    const Case cases[] = {
        {"no subtype, no model: Phong",
         [&](F& io) {
             material(io, "", 102, nullptr);
             io.EndWriteBlockAndField();
         },
         [this](VykScene* read) { Read<VykSurfacePhong>(read, "m"); }, 0},
        {"Blinn in any case: Phong",
         [&](F& io) {
             material(io, "", 102, "bLiNn");
             io.EndWriteBlockAndField();
         },
         [this](VykScene* read) { Read<VykSurfacePhong>(read, "m"); }, 0},
        {"lambert subtype",
         [&](F& io) {
             // Subtype and model disagree on purpose: the subtype "lambert" has to win over the
             // model "phong". The check compares the exact class, because Read would accept a
             // derived one.
             material(io, "lambert", 102, "phong");
             io.EndWriteBlockAndField();
         },
         [this](VykScene* read) {
             VykObject* m = FindShadingObject(read, "m");
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->GetRuntimeClassId(), VykSurfaceLambert::ClassId);
         },
         0},
        {"unknown model: plain material named by the subtype",
         [&](F& io) {
             // With no ShadingModel field, the subtype "toon" matches no known material class. The
             // reader makes the base material and keeps the text as its shading model.
             material(io, "toon", 102, nullptr);
             io.EndWriteBlockAndField();
         },
         [this](VykScene* read) {
             VykSurfaceMaterial* m = Read<VykSurfaceMaterial>(read, "m");
             EXPECT_EQ(m->GetRuntimeClassId(), VykSurfaceMaterial::ClassId);
             EXPECT_EQ(m->ShadingModel.GetString(), VykString("toon"));
         },
         0},
        {"version 101: Opacity 0.25 is a transparency factor of 0.75",
         [&](F& io) {
             // For this version the reader derives the factor from the opacity: 1 - 0.25 = 0.75.
             // The next row differs in the version alone, 102, and its factor stays 0.0 with the
             // same opacity.
             material(io, "", 101, "phong");
             opacity(io, 0.25);
             io.EndWriteBlockAndField();
         },
         [this](VykScene* read) {
             EXPECT_DOUBLE_EQ(Read<VykSurfacePhong>(read, "m")->TransparencyFactor.GetDouble(), 0.75);
         },
         0},
        {"version 102 keeps its factor",
         [&](F& io) {
             material(io, "", 102, "phong");
             opacity(io, 0.25);
             io.EndWriteBlockAndField();
         },
         [this](VykScene* read) {
             EXPECT_DOUBLE_EQ(Read<VykSurfacePhong>(read, "m")->TransparencyFactor.GetDouble(), 0.0);
         },
         0},
        {"modes above 30 and negative ones are normal",
         [&](F& io) { layered(io, {31, -1, 30}, {}); }, modesAre({5, 5, 30}, {1.0, 1.0, 1.0}), 0},
        {"alphas clamped",
         [&](F& io) { layered(io, {0, 1}, {-0.5, 1.5}); }, modesAre({0, 1}, {0.0, 1.0}), 0},
        {"more alphas than inputs",
         [&](F& io) { layered(io, {2}, {0.5, 0.25}); }, modesAre({2}, {0.5}), 2},
        {"no inputs",
         [&](F& io) { layered(io, {}, {}); }, modesAre({}, {}), 0},
        {"texture cropping, alpha source text and prefixed names",
         [&](F& io) {
             CraftedFile::BeginRecord(io, "Texture", 40, "Texture::t", "");
             // This name replaces the record's own name "t", so the check looks for "renamed". The
             // reader drops the "Texture::" and "Video::" prefixes, as the object name and the
             // media name show.
             io.WriteStringField("TextureName", "Texture::renamed");
             io.WriteStringField("Media", "Video::movie");
             io.WriteStringField("Texture_Alpha_Source", "rgb_intensity");
             io.BeginWriteField("Cropping");
             for (int value : {1, 2, 3, 4})
                 io.WriteInt(value);
             io.EndWriteField();
             io.EndWriteBlockAndField();
         },
         [this](VykScene* read) {
             VykFileTexture* t = Read<VykFileTexture>(read, "renamed");
             EXPECT_STREQ(t->GetMediaName(), "movie");
             EXPECT_EQ(t->GetAlphaSource(), 0);
             EXPECT_EQ(t->GetCroppingLeft(), 1);
             EXPECT_EQ(t->GetCroppingRight(), 2);
             EXPECT_EQ(t->GetCroppingTop(), 3);
             EXPECT_EQ(t->GetCroppingBottom(), 4);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CraftedFile file;
        // All three types are declared for every row, although a row writes a record of just one
        // of them.
        file.types = {"Material", "LayeredTexture", "Texture"};
        file.objects = c.write;
        const std::string path = PathOf("crafted.vyk");
        file.Write(path);
        VykScene* read = VykScene::Create(mManager, "read");
        // The importer is used directly, not through the fixture's Import, because the rows need
        // its status code and error text. Import must return true even in the row that ends with
        // code 2: the surplus alpha is reported but the texture is still read.
        VykImporter* importer = VykImporter::Create(mManager, "");
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        EXPECT_TRUE(importer->Import(read, false));
        EXPECT_EQ(importer->GetStatus().GetCode(), c.code) << importer->GetStatus().GetErrorString();
        if (c.code == 2) {
            EXPECT_STREQ(importer->GetStatus().GetErrorString(), "Invalid parameter while reading layered texture Alphas");
        }
        // The status is read from the importer above, so it can be destroyed only now. The scene
        // outlives it and is checked afterwards.
        importer->Destroy();
        c.check(read);
        read->Destroy();
    }
}

TEST_F(NativeVyk7Shading, ThumbnailsTravelAndOneWithoutSizeIsNotWritten)
{
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format);
        VykDocument* document = VykDocument::Create(mManager, "document");
        VykThumbnail* thumbnail = VykThumbnail::Create(document, "thumb");
        thumbnail->SetDataFormat(VykThumbnail::eRGBA_32);
        thumbnail->SetSize(VykThumbnail::e64x64);
        // The buffer size comes from the thumbnail, so format and size have to be set before this
        // line.
        std::vector<uint8_t> pixels(static_cast<size_t>(thumbnail->GetSizeInBytes()));
        // The bytes wrap at 256, for example i = 20 gives 260, stored as 4. Neighbouring bytes
        // differ, so shifted or blank image data would not match.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 13);
        thumbnail->SetThumbnailImage(pixels.data());
        // Gets neither a format nor a size, and so must be left out of the file.
        VykThumbnail::Create(document, "empty");
        const std::string path = PathOf("thumbs" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(document, path, format));
        VykDocument* read = VykDocument::Create(mManager, "read");
        VykImporter* importer = VykImporter::Create(mManager, "");
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        ASSERT_TRUE(importer->Import(read, false));
        importer->Destroy();
        VykThumbnail* copy = Read<VykThumbnail>(read, "thumb");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetDataFormat(), VykThumbnail::eRGBA_32);
        EXPECT_EQ(copy->GetSize(), VykThumbnail::e64x64);
        // Asserted before the memcmp, which reads pixels.size() bytes from the copy and would run
        // past a smaller image.
        ASSERT_EQ(copy->GetSizeInBytes(), static_cast<int>(pixels.size()));
        EXPECT_EQ(std::memcmp(copy->GetThumbnailImage(), pixels.data(), pixels.size()), 0);
        // The plain lookup is used because Read would record a failure for the missing object, and
        // missing is what is expected here.
        EXPECT_EQ(FindShadingObject(read, "empty"), nullptr);
        document->Destroy();
        read->Destroy();
    }
}

} // namespace vyk7_shading_test
