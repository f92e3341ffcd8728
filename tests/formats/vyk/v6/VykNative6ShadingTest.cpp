// VYK 6 shading, media, cache, binding, selection and collection records:
// materials of the four shading models, file and layered textures, videos
// with and without embedded content, caches, implementations, binding
// tables with embedded files, binding operators, selection nodes and sets,
// plain collections and nested documents, written and read through the
// registry's VYK 6 entries; the reader's version-6 forms and edge cases.
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/scene/document/VykSelectionSet.h"

#include "tests/formats/vyk/common/VykShadingTestObjects.h"
#include "tests/formats/vyk/v6/VykNativeReader6CraftedFile.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace vyk6_shading_test {

using vyk6_test::CraftedFile6;

// The registry's VYK 6 entries: binary, ASCII, encrypted binary.
constexpr int kVyk6Binary = 3;
// The text form: its files are searched as plain text below, and comparisons after reading it
// allow a tolerance of 1e-14, where the other formats have to match exactly.
constexpr int kVyk6Ascii = 4;
constexpr int kVyk6Encrypted = 5;
constexpr int kVyk7Binary = 0;

// Properties the material writer adds to a material for the length of a write and takes away
// afterwards. The tests look for them on the source materials after an export, when none may be
// left unless it was there before.
const char* const kLegacyNames[] = {"Emissive", "Ambient", "Diffuse", "Specular", "Shininess", "Opacity",
                                    "Reflectivity"};

// The first source of that name and class. The write gives a binding table
// naming files a clip of its name, so names alone do not tell.
VykObject* FindSource(VykDocument* document, const char* name, const VykClassId& classId = VykObject::ClassId)
{
    // Looks at the document's direct sources in connection order and returns null when none fits.
    // The default class lets an object of whatever kind through, so a caller that may meet two
    // objects of one name has to pass the class it wants.
    const VykProperty root = document->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        VykObject* object = root.GetSrcObject(i);
        if (std::strcmp(object->GetName(), name) == 0 && object->GetClassId().Is(classId))
            return object;
    }
    return nullptr;
}

std::string FileText(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk, without line-end translation. A file that
    // cannot be opened gives an empty string and no error, so a comparison with expected content
    // fails by itself.
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    // An output stream does not make folders, so the parent folders are created first. The
    // temporary stream closes the file at the end of its statement, which lets an export in the
    // next line read it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Fixture for the shading records. BuildScene makes the source objects, Read fetches a typed copy
// from the imported scene, and ComparedNames lists the objects whose properties are compared
// wholesale.
class Native6Shading : public vyk7_test::NativeVyk7
{
protected:
    template <typename T>
    T* Read(VykDocument* document, const char* name)
    {
        // The class filter is what makes the cast below valid. It also accepts derived classes, as
        // the lookups by VykBindingTableBase rely on, so tests that care about the exact class
        // compare GetRuntimeClassId besides. A missing object is reported but null is still
        // returned.
        VykObject* object = FindSource(document, name, T::ClassId);
        EXPECT_NE(object, nullptr) << name;
        return static_cast<T*>(object);
    }

    // Every kind of this family, with values that differ from the defaults.
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "shading");
        VykNode* node = VykNode::Create(scene, "A");
        scene->GetRootNode()->AddChild(node);

        VykSurfacePhong* phong = vyk_shading_test::AddPhong(scene, VykDouble3(0.5, 0.5, 0.5));
        node->AddMaterial(phong);
        VykSurfaceLambert* lambert = VykSurfaceLambert::Create(scene, "lambert");
        lambert->EmissiveColor.Set(VykDouble3(0.1, 0.2, 0.3));
        // A material of the base class with a model name of its own, beside a Phong object that
        // calls itself "Blinn". The ASCII test expects the second name in lower case in the file.
        VykSurfaceMaterial::Create(scene, "plain")->ShadingModel.Set("toon");
        VykSurfacePhong::Create(scene, "blinn")->ShadingModel.Set("Blinn");

        // A real file with known bytes has to exist here, since the embedding test looks for
        // exactly these bytes after extraction. The video below gets both its absolute and its
        // relative name.
        WriteText(PathOf("media/clip.png"), "clip bytes");
        VykVideo* video = VykVideo::Create(scene, "clip");
        video->SetFileName(PathOf("media/clip.png").c_str());
        video->SetRelativeFileName("media/clip.png");
        video->SetUseMipMap(true);
        VykFileTexture* texture = VykFileTexture::Create(scene, "texture");
        // The texture reaches its clip through this connection, and the tests expect the clip's
        // name back as the texture's media name.
        texture->GetRootProperty().ConnectSrcObject(video);
        texture->SetUVTranslation(VykVector2(0.25, 0.75));
        texture->SetUVScaling(VykVector2(2.0, 3.0));
        // Source 1 appears in the ASCII form as the word "RGB_Intensity" and has to come back as
        // the number 1.
        texture->SetAlphaSource(1);
        // Left 1, right 2, top 3, bottom 4.
        texture->SetCropping(1, 3, 2, 4);
        // Connects the texture to the material's color property, not to the material as a whole.
        // The read-back check asks that same property for the connection.
        phong->DiffuseColor.ConnectSrcObject(texture);

        // The three values are blend modes, one for each layer. The last, 45, is written to the
        // file unchanged, and it is the reader that turns it into 5.
        vyk_shading_test::AddLayeredTexture(scene, {0, 7, 45});

        VykImplementation* implementation = VykImplementation::Create(scene, "implementation");
        implementation->ShaderLanguage.Set("GLSL");
        VykBindingTable* table = vyk_shading_test::AddTableAndOperator(scene, implementation);
        for (const char* file : {"shaders/one.glsl", "shaders/two.glsl"})
            WriteText(PathOf(file), std::string("source of ") + file);
        // Several files share one property, separated by a bar. The absolute and the relative list
        // name the same files in the same order, so entry n of one belongs to entry n of the
        // other.
        table->DescAbsoluteURL.Set(VykString((PathOf("shaders/one.glsl") + "|" + PathOf("shaders/two.glsl")).c_str()));
        table->DescRelativeURL.Set(VykString("shaders/one.glsl|shaders/two.glsl"));

        WriteText(PathOf("cache.mc"), "cache");
        VykCache* cache = VykCache::Create(scene, "cache");
        // The relative name comes first and the absolute one second, the same order in which
        // GetCacheFileName gives them back in the tests.
        cache->SetCacheFileName("cache.mc", PathOf("cache.mc").c_str());

        // Members in connection order: the node, the selection node, a material.
        VykSelectionNode* selection = VykSelectionNode::Create(scene, "picked");
        // The vertex indices are deliberately out of order, 3, 1, 2, so that sorting anywhere on
        // the way would be seen. No edge index is added, which lets the tests check that an empty
        // array leaves no field in the file.
        selection->SetObject(node);
        selection->SetIsTheNodeInSet(true);
        for (int index : {3, 1, 2})
            selection->GetIndexArray(VykSelectionNode::eVertex).Add(index);
        selection->GetIndexArray(VykSelectionNode::ePolygon).Add(4);
        VykSelectionSet* set = VykSelectionSet::Create(scene, "set");
        set->AddMember(node);
        set->AddMember(selection);
        set->AddMember(lambert);
        VykCollection* collection = VykCollection::Create(scene, "group");
        collection->AddMember(node);
        collection->AddMember(lambert);

        VykDocument* library = VykDocument::Create(scene, "Lib");
        // The material is created in the nested document, not in the scene, so writing it depends
        // on the writer going into that document too.
        VykSurfaceLambert::Create(library, "libmat")->DiffuseFactor.Set(0.25);
        return scene;
    }

    static const char* const* ComparedNames()
    {
        // Ends with a null pointer, where the loops over it stop; new names go before it. The
        // selection node, the set, the collection and the nested document are not listed and have
        // checks of their own in the first test.
        static const char* const names[] = {"phong", "lambert",        "plain", "blinn",    "clip",  "texture",
                                            "layered", "implementation", "table", "operator", "cache", nullptr};
        return names;
    }
};

// Each format starts from a newly built scene, so nothing an earlier export left behind in its
// source can affect the next one.
TEST_F(Native6Shading, EveryKindSurvivesEveryFileType)
{
    for (const int format : {kVyk6Binary, kVyk6Ascii, kVyk6Encrypted}) {
        SCOPED_TRACE(format);
        VykScene* scene = BuildScene();
        const std::string path = PathOf("shading" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        // The properties older readers look for were made for the write only.
        for (const char* material : {"phong", "lambert", "blinn"}) {
            for (const char* name : kLegacyNames)
                EXPECT_FALSE(FindSource(scene, material)->FindProperty(name).IsValid()) << material << name;
        }
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        // ASCII files keep doubles to 15 significant digits.
        const double tolerance = format == kVyk6Ascii ? 1e-14 : 0.0;
        for (const char* const* name = ComparedNames(); *name; ++name) {
            SCOPED_TRACE(*name);
            // The original is found by name, and its class then narrows the search for the copy.
            // Without that, a clip named like the binding table could be taken for the table in
            // the scene read back.
            VykObject* original = FindSource(scene, *name);
            VykObject* copy = FindSource(read, *name, original->GetClassId());
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetRuntimeClassId(), original->GetRuntimeClassId());
            vyk7_test::ExpectSameProperties(original, copy, tolerance);
        }
        EXPECT_TRUE(Read<VykSurfacePhong>(read, "phong")->DiffuseColor.IsConnectedSrcObject(FindSource(read, "texture")));
        EXPECT_STREQ(Read<VykSurfaceMaterial>(read, "plain")->ShadingModel.GetString().Buffer(), "toon");

        VykFileTexture* texture = Read<VykFileTexture>(read, "texture");
        EXPECT_STREQ(texture->GetFileName(), PathOf("media/clip.png").c_str());
        EXPECT_STREQ(texture->GetMediaName(), "clip");
        EXPECT_EQ(texture->GetUVTranslation()[0], 0.25);
        EXPECT_EQ(texture->GetUVTranslation()[1], 0.75);
        EXPECT_EQ(texture->GetUVScaling()[1], 3.0);
        EXPECT_EQ(texture->GetAlphaSource(), 1);
        // Collected as left, right, top, bottom, which gives 1, 2, 3, 4. The setter in BuildScene
        // takes left, top, right, bottom, so an exchange of right and top on the way would give 1,
        // 3, 2, 4.
        const int cropping[] = {texture->GetCroppingLeft(), texture->GetCroppingRight(), texture->GetCroppingTop(),
                                texture->GetCroppingBottom()};
        EXPECT_EQ(std::vector<int>(cropping, cropping + 4), (std::vector<int>{1, 2, 3, 4}));

        VykVideo* video = Read<VykVideo>(read, "clip");
        EXPECT_TRUE(video->GetUseMipMap());
        EXPECT_EQ(video->GetFileName(), VykString(PathOf("media/clip.png").c_str()));
        EXPECT_EQ(video->GetRelativeFileName(), VykString("media/clip.png"));
        // Without embedding there is no original to tell of.
        EXPECT_STREQ(video->GetOriginalFilename(), "");

        // Mode 45 is out of range; VYK 6 files keep no alphas.
        VykLayeredTexture* layered = Read<VykLayeredTexture>(read, "layered");
        // The count has to be right before modes and alphas are compared by position. Modes 0 and
        // 7 come back as they were and 45 as 5, while the alphas are expected to be 1.0 for all
        // three layers.
        ASSERT_EQ(layered->GetInputCount(), 3);
        vyk_shading_test::ExpectBlendModesAndAlphas(layered, {0, 7, 5}, {1.0, 1.0, 1.0});

        for (const char* name : {"table", "operator"}) {
            const auto* expected =
                static_cast<VykBindingTableBase*>(FindSource(scene, name, VykBindingTableBase::ClassId));
            // Both objects are fetched through their common base class, so one comparison of
            // entries serves the table and the operator alike.
            const auto* actual = Read<VykBindingTableBase>(read, name);
            vyk_shading_test::ExpectSameEntries(expected, actual, name);
        }
        EXPECT_TRUE(FindSource(read, "implementation")
                        ->GetRootProperty()
                        .IsConnectedSrcObject(FindSource(read, "table", VykBindingTable::ClassId)));

        VykString relative;
        VykString absolute;
        Read<VykCache>(read, "cache")->GetCacheFileName(relative, absolute);
        EXPECT_EQ(relative, VykString("cache.mc"));
        EXPECT_EQ(absolute, VykString(PathOf("cache.mc").c_str()));

        VykSelectionNode* picked = Read<VykSelectionNode>(read, "picked");
        ASSERT_NE(picked->GetObject(), nullptr);
        EXPECT_STREQ(picked->GetObject()->GetName(), "A");
        EXPECT_TRUE(picked->GetIsTheNodeInSet());
        const VykArray<int32_t>& vertices = picked->GetIndexArray(VykSelectionNode::eVertex);
        // Asserted before the elements are read. The first and last values, 3 and 2, show that the
        // order of adding was kept.
        ASSERT_EQ(vertices.GetCount(), 3);
        EXPECT_EQ(vertices[0], 3);
        EXPECT_EQ(vertices[2], 2);
        EXPECT_EQ(picked->GetIndexArray(VykSelectionNode::eEdge).GetCount(), 0);
        ASSERT_EQ(picked->GetIndexArray(VykSelectionNode::ePolygon).GetCount(), 1);
        VykSelectionSet* set = Read<VykSelectionSet>(read, "set");
        EXPECT_EQ(set->GetMemberCount(), 3);
        EXPECT_EQ(Read<VykCollection>(read, "group")->GetMemberCount(), 2);

        // The nested document and the material it holds.
        ASSERT_NE(Read<VykDocument>(read, "Lib"), nullptr);
        // Looked up in the scene itself and not in "Lib": after reading, the nested document's
        // material is expected among the scene's own sources as well.
        VykSurfaceLambert* libraryMaterial = Read<VykSurfaceLambert>(read, "libmat");
        ASSERT_NE(libraryMaterial, nullptr);
        EXPECT_EQ(libraryMaterial->DiffuseFactor.GetDouble(), 0.25);
        scene->Destroy();
        read->Destroy();
    }
}

TEST_F(Native6Shading, AsciiFilesCarryTheVersion6FormsAndNeverEmbed)
{
    // Embedding is switched on so that the missing content further down is due to the ASCII format
    // and not to the setting.
    mSettings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", true);
    VykScene* scene = BuildScene();
    // A table known by its absolute name only gets the relative one too.
    VykBindingTable* absoluteOnly = VykBindingTable::Create(scene, "absoluteOnly");
    absoluteOnly->DescAbsoluteURL.Set(VykString(PathOf("shaders/one.glsl").c_str()));
    const std::string path = PathOf("forms.vyk");
    ASSERT_TRUE(Export(scene, path, kVyk6Ascii));
    // The export fills this in on the source object itself, and unlike the legacy material
    // properties it stays there afterwards. The file is written to the test folder, so the name
    // relative to it is shaders/one.glsl.
    EXPECT_STREQ(absoluteOnly->DescRelativeURL.GetString().Buffer(), "shaders/one.glsl");
    const std::string text = FileText(path);
    // These pieces pin the literal text of the file, including tabs and line breaks. In the set's
    // member list the selection node comes before the node although it was added after it, and the
    // lambert material is written with the "Model::" prefix.
    for (const char* expected :
         {"ShadingModel: \"phong\"", "ShadingModel: \"blinn\"", "ShadingModel: \"toon\"", "LayeredTexture: 100",
          "BlendModes: 0,7,45", "ModelUVTranslation: 0.25,0.75", "Cropping: 1,2,3,4",
          "Texture_Alpha_Source: \"RGB_Intensity\"", "NbMembers: 3",
          "Member: \"SelectionNode::picked\"\n\t\tMember: \"Model::A\"\n\t\tMember: \"Model::lambert\"",
          "Node: \"Model::A\"", "IsTheNodeInSet: 1", "VertexIndexArray: 3,1,2", "PolygonIndexArray: 4",
          "Cache: \"Cache::cache\"", "Implementation: \"Implementation::implementation\"",
          "Collection: \"Collection::group\""}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    // No alphas, no edge indices, and nothing embedded in ASCII.
    for (const char* absent : {"Alphas", "EdgeIndexArray", "Content", "OriginalFormat", "OriginalFilename", "File:"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST_F(Native6Shading, BinaryFilesEmbedVideosAndBindingTableFiles)
{
    mSettings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", true);
    // Created before the export so that it is there when the writer reports media it could not
    // embed; the entry is fetched from it once the export is done.
    VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
    ASSERT_NE(log, nullptr);
    VykScene* scene = BuildScene();
    VykVideo* missing = VykVideo::Create(scene, "missing");
    const std::string missingPath = PathOf("gone/missing.png");
    missing->SetFileName(missingPath.c_str());
    const std::string path = PathOf("out/embedded.vyk");
    // The file goes into a folder of its own, which keeps the media folder made on reading apart
    // from the source files in media and shaders.
    std::filesystem::create_directories(PathOf("out"));
    ASSERT_TRUE(Export(scene, path, kVyk6Binary));
    // The clip the writer could not find is told of under "Embed Media:".
    VykIssueEntry* entry = log->GetEntry(VykIssueLog::eEmbedMedia);
    ASSERT_NE(entry, nullptr);
    // The entry may hold other details too, so one that equals the missing path is enough.
    bool told = false;
    for (int i = 0; i < entry->GetDetailCount(); ++i)
        told = told || *entry->GetDetail(i) == VykString(missingPath.c_str());
    EXPECT_TRUE(told);

    // The read extracts into the media folder beside the file.
    for (const char* file : {"media/clip.png", "shaders/one.glsl", "shaders/two.glsl"})
        std::filesystem::rename(PathOf(file), PathOf(file) + ".moved");
    // With the source files renamed, their absolute names lead nowhere, so the bytes found below
    // can only come from what the file carried.
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    VykVideo* video = Read<VykVideo>(read, "clip");
    // The media folder has the name of the file with another extension: out/embedded.vyk extracts
    // into out/embedded.vym.
    const std::string mediaFolder = PathOf("out/embedded.vym");
    // Calling rfind with position 0 tries a match at the very start only, so a result of 0 means
    // that the name begins with the media folder.
    EXPECT_EQ(std::string(video->GetFileName().Buffer()).rfind(mediaFolder, 0), 0u) << video->GetFileName().Buffer();
    EXPECT_EQ(FileText(video->GetFileName().Buffer()), "clip bytes");
    EXPECT_TRUE(video->GetOriginalFormat());
    // The clip's file name now points to the extracted copy, while the place it was embedded from
    // is kept here. The clip whose file was never there had nothing to extract and keeps its old
    // path, as the next check shows.
    EXPECT_STREQ(video->GetOriginalFilename(), PathOf("media/clip.png").c_str());
    EXPECT_EQ(Read<VykVideo>(read, "missing")->GetFileName(), VykString(missingPath.c_str()));

    VykBindingTable* table = Read<VykBindingTable>(read, "table");
    const std::string absolute = table->DescAbsoluteURL.GetString().Buffer();
    const std::string relative = table->DescRelativeURL.GetString().Buffer();
    // Two files were embedded, so the rewritten list has to hold a bar again. The parts on both
    // sides of it are read as files, which also proves that their order was kept.
    const size_t bar = absolute.find('|');
    ASSERT_NE(bar, std::string::npos) << absolute;
    EXPECT_EQ(FileText(absolute.substr(0, bar)), "source of shaders/one.glsl");
    EXPECT_EQ(FileText(absolute.substr(bar + 1)), "source of shaders/two.glsl");
    EXPECT_EQ(absolute.rfind(mediaFolder, 0), 0u) << absolute;
    EXPECT_NE(relative.find('|'), std::string::npos) << relative;

    // A skipped property naming the URL turns the tables' embedding off.
    for (const char* file : {"media/clip.png", "shaders/one.glsl", "shaders/two.glsl"})
        std::filesystem::rename(PathOf(file) + ".moved", PathOf(file));
    // The source files are back under their own names by now, so if the shaders are missing from
    // the next file, the skip setting is the reason. The setting may not exist yet, in which case
    // an empty compound is made under the Vyk export group.
    VykProperty skipped = mSettings->FindProperty("Export|AdvOptGrp|Vyk|Embedded_Skipped_Properties");
    if (!skipped.IsValid()) {
        skipped = VykProperty::Create(mSettings->FindProperty("Export|AdvOptGrp|Vyk"), "Embedded_Skipped_Properties",
                                      VykGetStandardDataType(VykStandardDataType::Compound));
    }
    ASSERT_TRUE(skipped.IsValid());
    // The string's value names the property to skip; it has to be in place before the export
    // below.
    VykProperty::Create(skipped, "first", VykGetStandardDataType(VykStandardDataType::KString))
        .Set(VykString("DescAbsoluteURL"));
    const std::string skippedPath = PathOf("skipped.vyk");
    ASSERT_TRUE(Export(scene, skippedPath, kVyk6Binary));
    // The shader sources are gone but the clip's bytes are still there: skipping works by property
    // name and leaves the embedding of videos on.
    const std::string bytes = FileText(skippedPath);
    EXPECT_EQ(bytes.find("source of shaders"), std::string::npos);
    EXPECT_NE(bytes.find("clip bytes"), std::string::npos);
}

TEST_F(Native6Shading, TheMaterialWriterRemovesOnlyTheLegacyPropertiesItMade)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykSurfacePhong* phong = VykSurfacePhong::Create(scene, "phong");
    // These values are chosen for the numbers checked after reading. Reflectivity is 0.5 times
    // 0.5, which is 0.25. For Opacity, the mean transparent color 0.4 times the factor 0.5 gives
    // 0.2, and 1 minus 0.2 leaves 0.8.
    phong->ReflectionColor.Set(VykDouble3(0.5, 0.5, 0.5));
    phong->ReflectionFactor.Set(0.5);
    phong->TransparentColor.Set(VykDouble3(0.2, 0.4, 0.6));
    phong->TransparencyFactor.Set(0.5);
    // A user's own property that happens to bear a legacy name. Its values 7, 8, 9 are far from
    // the material's diffuse color, so overwriting it would be noticed.
    VykProperty diffuse =
        VykProperty::CreateOnObject(phong, VykGetStandardDataType(VykStandardDataType::Vector), "Diffuse", "");
    diffuse.ModifyFlag(eVykPropertyUserDefined, true);
    diffuse.Set(VykDouble3(7.0, 8.0, 9.0));
    const std::string path = PathOf("legacy.vyk");
    ASSERT_TRUE(Export(scene, path, kVyk6Binary));
    // The writer has to leave this property and its value alone in the source scene. The last
    // check of the test asks the same of the file, where the user's 9.0 has to appear in the third
    // channel.
    EXPECT_EQ(phong->FindProperty("Diffuse").GetDouble3()[1], 8.0);
    for (const char* name : kLegacyNames) {
        // Passed over because it was there before the write; the other six names were not and must
        // be gone again.
        if (std::strcmp(name, "Diffuse") != 0) {
            EXPECT_FALSE(phong->FindProperty(name).IsValid()) << name;
        }
    }
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    VykObject* copy = FindSource(read, "phong");
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(copy->FindProperty("Reflectivity").GetDouble(), 0.25);
    EXPECT_DOUBLE_EQ(copy->FindProperty("Opacity").GetDouble(), 0.8);
    EXPECT_EQ(copy->FindProperty("Diffuse").GetDouble3()[2], 9.0);
}

// Crafted records: the version-6 material forms and the reader's choices.
TEST_F(Native6Shading, TheReaderTakesVersion6RecordsAsTheyAreMeant)
{
    using F = VykFieldIO;
    // Writes one material record with optional parts: a null model leaves out the ShadingModel
    // field, and a negative opacity leaves out the Opacity property. The Diffuse color 0.5, 0.25,
    // 0.125 is written in all cases.
    const auto material = [](F& io, const char* subtype, int version, const char* model, double opacity) {
        CraftedFile6::BeginRecord(io, "Material", "Material::m", subtype);
        io.WriteIntField("Version", version);
        if (model)
            io.WriteStringField("ShadingModel", model);
        io.BeginWriteField("Properties60");
        io.BeginWriteBlock();
        if (opacity >= 0.0)
            CraftedFile6::Property(io, "Opacity", "double", "", [opacity](F& v) { v.WriteDouble(opacity); });
        CraftedFile6::Property(io, "Diffuse", "Vector", "", [](F& v) {
            v.WriteDouble(0.5);
            v.WriteDouble(0.25);
            v.WriteDouble(0.125);
        });
        io.EndWriteBlockAndField();
        // Closes the block that BeginRecord opened; the call before it closed Properties60. Every
        // record written by hand in these tests has to balance its blocks in this way.
        io.EndWriteBlockAndField();
    };
    struct Case
    {
        const char* name;
        const char* type;
        std::function<void(F&)> write;
        std::function<void(VykScene*)> check;
    };
    // Each entry pairs a function that writes one record with one that checks the scene read from
    // it. The two version cases differ in a single number: at 101 an Opacity of 0.3 becomes a
    // transparency factor of 1 minus 0.3, at 102 the factor keeps 0.0.
    const Case cases[] = {
        {"version 101: Opacity 0.3 is a transparency factor of 0.7", "Material",
         [&](F& io) { material(io, "", 101, "lambert", 0.3); },
         [this](VykScene* read) {
             auto* m = Read<VykSurfaceLambert>(read, "m");
             EXPECT_EQ(m->GetRuntimeClassId(), VykSurfaceLambert::ClassId);
             EXPECT_DOUBLE_EQ(m->TransparencyFactor.GetDouble(), 0.7);
             EXPECT_EQ(m->DiffuseColor.GetDouble3()[1], 0.25);
             EXPECT_EQ(m->DiffuseFactor.GetDouble(), 1.0);
             EXPECT_TRUE(m->FindProperty("Opacity").IsValid()) << "the legacy property stays";
         }},
        {"version 102 keeps the legacy properties unconverted", "Material",
         [&](F& io) { material(io, "", 102, "lambert", 0.3); },
         [this](VykScene* read) {
             auto* m = Read<VykSurfaceLambert>(read, "m");
             EXPECT_EQ(m->TransparencyFactor.GetDouble(), 0.0);
             EXPECT_DOUBLE_EQ(m->FindProperty("Opacity").GetDouble(), 0.3);
         }},
        {"no subtype, no shading model: Phong", "Material", [&](F& io) { material(io, "", 102, nullptr, -1.0); },
         [this](VykScene* read) { Read<VykSurfacePhong>(read, "m"); }},
        {"subtype Blinn: Phong", "Material", [&](F& io) { material(io, "Blinn", 102, "lambert", -1.0); },
         [this](VykScene* read) { Read<VykSurfacePhong>(read, "m"); }},
        {"another subtype: a plain material with that model", "Material",
         [&](F& io) { material(io, "Toon", 102, nullptr, -1.0); },
         [this](VykScene* read) {
             // Read would also accept a derived material here, so the runtime class is compared to
             // make sure that an unknown subtype gives the plain base class.
             auto* m = Read<VykSurfaceMaterial>(read, "m");
             EXPECT_EQ(m->GetRuntimeClassId(), VykSurfaceMaterial::ClassId);
             EXPECT_STREQ(m->ShadingModel.GetString().Buffer(), "Toon");
         }},
        {"a layered texture without blend modes has no inputs", "LayeredTexture",
         [](F& io) {
             CraftedFile6::BeginRecord(io, "LayeredTexture", "LayeredTexture::l", "");
             io.WriteIntField("Version", 100);
             io.EndWriteBlockAndField();
         },
         [this](VykScene* read) { EXPECT_EQ(Read<VykLayeredTexture>(read, "l")->GetInputCount(), 0); }},
        {"a clip below version 101 has no original", "Video",
         [](F& io) {
             // Both original fields are present in the record, so the empty name expected below
             // shows that the reader passes over them because of the version, not because they are
             // absent.
             CraftedFile6::BeginRecord(io, "Video", "Video::v", "Clip");
             io.WriteIntField("Version", 100);
             io.WriteIntField("OriginalFormat", 1);
             io.WriteStringField("OriginalFilename", "/original.png");
             io.EndWriteBlockAndField();
         },
         [this](VykScene* read) {
             EXPECT_STREQ(Read<VykVideo>(read, "v")->GetOriginalFilename(), "");
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new crafted file for each case, and a new file name from the running index, so that no
        // record or extracted media carries over to the next one.
        CraftedFile6 file;
        file.types = {c.type};
        file.objects = c.write;
        const std::string path = PathOf("case" + std::to_string(index++) + ".vyk");
        file.Write(path);
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        c.check(read);
        read->Destroy();
    }
}

// Names in the file never lead out of the media folder; files missing under
// their absolute names are found beside the file being read.
TEST_F(Native6Shading, ExtractionStaysInTheMediaFolderAndMissingFilesAreFoundBeside)
{
    using F = VykFieldIO;
    // The length is taken with strlen, so the bytes passed in may not contain a zero. The content
    // is written raw between the field's begin and end.
    const auto content = [](F& io, const char* bytes) {
        io.BeginWriteField("Content");
        io.WriteRaw(bytes, static_cast<int32_t>(std::strlen(bytes)));
        io.EndWriteField();
    };
    // These two lie in the folder of the crafted file and stand for media that was moved along
    // with it. The texture and the cache below name them under an absolute folder that does not
    // exist.
    WriteText(PathOf("in/beside.png"), "beside");
    WriteText(PathOf("in/beside.mc"), "cache");
    CraftedFile6 file;
    file.types = {"Video", "BindingTable", "Texture", "Cache"};
    file.objects = [&](F& io) {
        // The same upward-leading name is given in the Path property, the Filename field and the
        // RelativeFilename field, so whichever of them the reader takes, it has to cope with it.
        CraftedFile6::BeginRecord(io, "Video", "Video::evil", "Clip");
        io.BeginWriteField("Properties60");
        io.BeginWriteBlock();
        CraftedFile6::Property(io, "Path", "KString", "", [](F& v) { v.WriteString("../evil"); });
        io.EndWriteBlockAndField();
        io.WriteIntField("Version", 101);
        io.WriteStringField("Filename", "../evil");
        io.WriteStringField("RelativeFilename", "../evil");
        content(io, "video bytes");
        io.EndWriteBlockAndField();

        CraftedFile6::BeginRecord(io, "BindingTable", "BindingTable::t", "");
        io.WriteIntField("Version", 100);
        // The empty name in the middle gives a File block with nothing inside. It has to be passed
        // over without ending the list, so that two extracted names are expected in the end and
        // not three.
        for (const char* name : {"../evil.glsl", "", "../../nested/evil2.glsl"}) {
            io.BeginWriteField("File");
            io.BeginWriteBlock();
            if (*name) {
                io.WriteStringField("Filename", name);
                io.WriteStringField("RelativeFilename", name);
                content(io, "table bytes");
            }
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();

        CraftedFile6::BeginRecord(io, "Texture", "Texture::tex", "");
        io.WriteStringField("FileName", "/no/such/folder/beside.png");
        io.WriteStringField("RelativeFilename", "beside.png");
        io.EndWriteBlockAndField();

        // The cache keeps its two names as properties and not as fields like the texture, so this
        // covers the second way in which a missing file is searched for beside the one being read.
        CraftedFile6::BeginRecord(io, "Cache", "Cache::c", "");
        io.BeginWriteField("Properties60");
        io.BeginWriteBlock();
        CraftedFile6::Property(io, "CacheFileName", "KString", "", [](F& v) { v.WriteString("beside.mc"); });
        CraftedFile6::Property(io, "CacheAbsoluteFileName", "KString", "",
                               [](F& v) { v.WriteString("/no/such/folder/beside.mc"); });
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    };
    const std::string path = PathOf("in/evil.vyk");
    file.Write(path);
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    const std::string mediaFolder = PathOf("in/evil.vym");
    // The places the names would lead to if they were followed literally. Starting from
    // in/evil.vym, "../evil" ends at in/evil and "../../nested/evil2.glsl" at nested/evil2.glsl;
    // starting from the folder in, "../evil" ends at evil.
    for (const char* outside : {"evil", "evil.glsl", "nested/evil2.glsl", "in/evil", "in/evil.glsl"})
        EXPECT_FALSE(std::filesystem::exists(PathOf(outside))) << outside;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf(""))) {
        // Catches places the list above does not name: a regular file whose name starts with
        // "evil" has to lie in the media folder wherever the walk meets it. Files ending in .vyk
        // are left out because the crafted file itself is called evil.vyk.
        if (entry.is_regular_file() && entry.path().extension() != ".vyk" &&
            entry.path().filename().string().find("evil") == 0) {
            EXPECT_EQ(entry.path().string().rfind(mediaFolder, 0), 0u) << entry.path().string();
        }
    }
    VykVideo* video = Read<VykVideo>(read, "evil");
    // The content is still extracted and not dropped; just its place is changed, and the clip's
    // file name points to that place.
    EXPECT_EQ(FileText(video->GetFileName().Buffer()), "video bytes");
    const std::string urls = Read<VykBindingTable>(read, "t")->DescAbsoluteURL.GetString().Buffer();
    const size_t bar = urls.find('|');
    ASSERT_NE(bar, std::string::npos) << urls;
    EXPECT_EQ(urls.find('|', bar + 1), std::string::npos) << "the empty block adds no name: " << urls;
    EXPECT_EQ(FileText(urls.substr(0, bar)), "table bytes");

    // The absolute name leads nowhere, so the reader is expected to join the folder of evil.vyk
    // with beside.png and to store the result as the new absolute name. The cache check that
    // follows expects the same.
    EXPECT_STREQ(Read<VykFileTexture>(read, "tex")->GetFileName(), PathOf("in/beside.png").c_str());
    VykString relative;
    VykString absolute;
    Read<VykCache>(read, "c")->GetCacheFileName(relative, absolute);
    EXPECT_EQ(absolute, VykString(PathOf("in/beside.mc").c_str()));
}

// What a VYK 6 file drops of a VYK 7 file: the layered textures' alphas.
TEST_F(Native6Shading, AVyk7SceneReadAndWrittenAsVyk6ReadsBackEqual)
{
    VykScene* scene = BuildScene();
    const std::string path7 = PathOf("first.vyk");
    ASSERT_TRUE(Export(scene, path7, kVyk7Binary));
    // The scene read from the VYK 7 file is both the source of the VYK 6 export and the reference
    // for the comparison, so differences found below belong to the VYK 6 trip.
    VykScene* middle = VykScene::Create(mManager, "middle");
    ASSERT_EQ(Import(middle, path7), 0);
    const std::string path6 = PathOf("second.vyk");
    ASSERT_TRUE(Export(middle, path6, kVyk6Binary));
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path6), 0);
    for (const char* const* name = ComparedNames(); *name; ++name) {
        SCOPED_TRACE(*name);
        VykObject* original = FindSource(middle, *name);
        ASSERT_NE(original, nullptr);
        VykObject* copy = FindSource(read, *name, original->GetClassId());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetRuntimeClassId(), original->GetRuntimeClassId());
        vyk7_test::ExpectSameProperties(original, copy);
    }
    VykLayeredTexture* before = Read<VykLayeredTexture>(middle, "layered");
    VykLayeredTexture* after = Read<VykLayeredTexture>(read, "layered");
    ASSERT_EQ(after->GetInputCount(), before->GetInputCount());
    double alpha = 0.0;
    // The alpha of 0.25 on the first layer proves that the VYK 7 file did carry it, so the 1.0
    // found after the second trip comes from VYK 6 alone and not from a value lost earlier.
    EXPECT_TRUE(before->GetTextureAlpha(0, alpha));
    EXPECT_EQ(alpha, 0.25);
    EXPECT_TRUE(after->GetTextureAlpha(0, alpha));
    EXPECT_EQ(alpha, 1.0);
}

} // namespace vyk6_shading_test
