/*
 * Exercises an asset library, a document that keeps its sub-libraries and shading objects as
 * sources of its root property. Import and translation find their files through the URLs on the
 * library's document information, so the tests set those URLs before they call ImportAssets or
 * Localize. Tests that need files work in a temporary folder of their own. Cloning and the object
 * destroyer are checked by comparing the manager's object count before and after.
 */
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/nodes/VykLight.h"

#include "VykMaterialsTest.h"
#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vyk_library_test {

using VykLibraryTest = VykMaterialsTest;

TEST_F(VykLibraryTest, SettingsLiveOnTheDocumentInformation)
{
    VykLibrary* library = VykLibrary::Create(mManager, "library");
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->IsSystemLibrary());
    EXPECT_STREQ(library->GetLocalizationPrefix().Buffer(), "VYKASSET");
    library->SetLocalizationPrefix("Shaders");
    EXPECT_STREQ(library->GetLocalizationPrefix().Buffer(), "Shaders");
    // An empty prefix counts as no prefix, so the getter falls back to the default.
    library->SetLocalizationPrefix("");
    EXPECT_STREQ(library->GetLocalizationPrefix().Buffer(), "VYKASSET");
    EXPECT_TRUE(library->SetSystemLibrary(true));
    EXPECT_TRUE(library->IsSystemLibrary());
    // The flag is kept as a property of the document information and can be found there by its
    // name.
    EXPECT_TRUE(library->GetDocumentInfo()->GetRootProperty().Find("SystemLibrary").IsValid());
    // No translation is at hand for this library, so Localize hands back the text it was given.
    EXPECT_STREQ(library->Localize("Wood"), "Wood");
}

TEST_F(VykLibraryTest, SubLibrariesAndShadingObjectsAreSourcesOfTheRoot)
{
    VykLibrary* library = VykLibrary::Create(mManager, "library");
    VykLibrary* sub = VykLibrary::Create(mManager, "sub");
    VykFileTexture* texture = VykFileTexture::Create(mManager, "texture");
    VykSurfacePhong* material = VykSurfacePhong::Create(mManager, "material");
    VykMesh* mesh = VykMesh::Create(mManager, "mesh");
    EXPECT_TRUE(library->AddSubLibrary(sub));
    EXPECT_TRUE(library->AddShadingObject(texture));
    EXPECT_TRUE(library->AddShadingObject(material));
    // The count is compared with itself, before and after, and not with a fixed number; this shows
    // that the refused mesh leaves no connection behind.
    const int sources = library->GetRootProperty().GetSrcObjectCount();
    EXPECT_FALSE(library->AddShadingObject(mesh));
    EXPECT_EQ(library->GetRootProperty().GetSrcObjectCount(), sources);
    // Sub-libraries and shading objects share the root's list of sources but are indexed apart.
    // The sub-library was connected first, yet the texture is still shading object 0.
    EXPECT_EQ(library->GetSubLibraryCount(), 1);
    EXPECT_EQ(library->GetSubLibrary(0), sub);
    EXPECT_EQ(library->GetSubLibrary(1), nullptr);
    EXPECT_EQ(sub->GetParentLibrary(), library);
    EXPECT_EQ(library->GetShadingObject(0), texture);
    EXPECT_EQ(library->GetShadingObject(1), material);
    EXPECT_EQ(library->GetShadingObject(2), nullptr);
    EXPECT_EQ(library->GetShadingObjectCount(), 2);
    // Neither object has an implementation attached, and the filter for "OpenGL" does not drop
    // such objects, so both still count.
    EXPECT_EQ(library->GetShadingObjectCount(VykImplementationFilter("OpenGL")), 2);
    EXPECT_TRUE(library->RemoveShadingObject(texture));
    EXPECT_EQ(library->GetShadingObjectCount(), 1);
    EXPECT_TRUE(VykIsShadingObject(material));
    EXPECT_FALSE(VykIsShadingObject(mesh));
    EXPECT_FALSE(VykIsShadingObject(nullptr));
    // Lights shade too, though their class sits with the nodes.
    VykLight* light = VykLight::Create(mManager, "lamp");
    EXPECT_TRUE(VykIsShadingObject(light));
    EXPECT_TRUE(library->AddShadingObject(light));
    // Indices close up after a removal: with the texture gone the material is the only shading
    // object left, so the light takes index 1 and not 2.
    EXPECT_EQ(library->GetShadingObject(1), light);
}

TEST_F(VykLibraryTest, CloneAssetBringsDependentsButNotImplementationsOrTables)
{
    VykLibrary* library = VykLibrary::Create(mManager, "library");
    VykSurfacePhong* material = VykSurfacePhong::Create(mManager, "wood");
    VykFileTexture* texture = VykFileTexture::Create(mManager, "grain");
    VykImplementation* implementation = VykImplementation::Create(mManager, "impl");
    VykBindingTable* table = VykBindingTable::Create(mManager, "table");
    // The texture hangs on a property of the material, while the implementation and the table are
    // sources of its root. All three are connected before cloning, so the clone has to tell them
    // apart.
    material->DiffuseColor.ConnectSrcObject(texture);
    material->GetRootProperty().ConnectSrcObject(implementation);
    material->GetRootProperty().ConnectSrcObject(table);
    library->AddShadingObject(material);

    const int before = mManager->GetObjectCount();
    VykObject* clone = VykLibrary::CloneAsset(material, nullptr);
    ASSERT_NE(clone, nullptr);
    // The two new objects are the material and its texture; cloning the implementation or the
    // table along with them would add three or four.
    EXPECT_EQ(mManager->GetObjectCount(), before + 2);
    EXPECT_EQ(clone->GetReferenceSource(), material);
    // CloneAsset returns a plain VykObject; the cast relies on the clone having the class of its
    // source, a VykSurfacePhong here.
    VykSurfacePhong* cloned = static_cast<VykSurfacePhong*>(clone);
    VykObject* clonedTexture = cloned->DiffuseColor.GetSrcObject(0);
    ASSERT_NE(clonedTexture, nullptr);
    // The clone must be wired to its own texture, since sharing the original would let a change to
    // one material's texture show in the other.
    EXPECT_NE(clonedTexture, texture);
    EXPECT_EQ(VykLibrary::CloneAsset(nullptr, nullptr), nullptr);
}

TEST_F(VykLibraryTest, ImportMovesAssetsAndCopiesTheirFilesIntoTheMediaFolder)
{
    VykTestTempFolder folder("vyklib");
    ASSERT_TRUE(folder.IsValid());
    // Only src is made by the test, so the media folder under lib has to come from the import
    // itself.
    std::filesystem::create_directories(folder.PathOf("src"));
    const std::string picture = folder.WriteFile("src/wood.png", "wood pixels");

    VykLibrary* target = VykLibrary::Create(mManager, "target");
    VykLibrary* source = VykLibrary::Create(mManager, "source");
    VykLibrary* empty = VykLibrary::Create(mManager, "empty");
    // Importing from a library with nothing in it counts as success, even while the target has no
    // URL set.
    EXPECT_TRUE(target->ImportAssets(empty));

    // Relative references are resolved from the folder of this URL, so "wood.png" leads to
    // src/wood.png.
    source->GetDocumentInfo()->DocumentUrl.Set(folder.PathOf("src/source.vyk").c_str());
    VykVideo* video = VykVideo::Create(mManager, "clip");
    video->SetFileName(picture.c_str());
    video->SetRelativeFileName("wood.png");
    VykFileTexture* texture = VykFileTexture::Create(mManager, "texture");
    texture->GetRootProperty().ConnectSrcObject(video);
    source->AddShadingObject(texture);
    // The video is a source of the library as well as of the texture, so the import has a second
    // object of the root to move.
    source->GetRootProperty().ConnectSrcObject(video);

    // The target's own file decides where the copies go: lib/assets.vyk leads to the folder
    // lib/assets.vym, the same name with another extension.
    target->GetDocumentInfo()->SrcDocumentUrl.Set(folder.PathOf("lib/assets.vyk").c_str());
    ASSERT_TRUE(target->ImportAssets(source));
    // The very same texture turns up in the target while the source has none left, so objects are
    // moved and not cloned.
    EXPECT_EQ(source->GetShadingObjectCount(), 0);
    EXPECT_EQ(target->GetShadingObject(0), texture);
    EXPECT_TRUE(target->GetRootProperty().IsConnectedSrcObject(video));
    // The relative reference resolving beside the source library is copied;
    // the absolute one is left as it was.
    EXPECT_TRUE(std::filesystem::exists(folder.PathOf("lib/assets.vym/wood.png")));
    EXPECT_STREQ(video->GetRelativeFileName().Buffer(), "wood.png");
    EXPECT_STREQ(video->GetFileName().Buffer(), picture.c_str());

    // Without a file of its own the library moves assets without copying.
    VykLibrary* plain = VykLibrary::Create(mManager, "plain");
    EXPECT_TRUE(plain->ImportAssets(target));
    EXPECT_EQ(plain->GetShadingObject(0), texture);
}

TEST_F(VykLibraryTest, TranslatesThroughTheTablesFoundForItsPrefix)
{
    VykTestTempFolder folder("vykloc");
    ASSERT_TRUE(folder.IsValid());
    std::filesystem::create_directories(folder.PathOf("lang"));
    // The file name consists of the prefix, a hyphen and the language, and lies beside the
    // library's URL set below. Its single unit translates "Oak" to "Oak wood".
    folder.WriteFile("lang/Wood-en.xlf",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                     "  <file source-language=\"en\" target-language=\"en\" datatype=\"VYK\"><body>\n"
                     "    <trans-unit id=\"Oak\"><source>Oak</source><target>Oak wood</target></trans-unit>\n"
                     "  </body></file>\n</xliff>\n");
    VykLibrary* library = VykLibrary::Create(mManager, "library");
    library->GetDocumentInfo()->DocumentUrl.Set(folder.PathOf("lang/library.vyk").c_str());
    struct Case {
        const char* prefix;
        bool found;
    };
    // A prefix has to reach the hyphen to count. "Wood" and "Wood-" both find Wood-en.xlf, but
    // "Woo" stops inside the word and finds nothing, although the file name starts with it.
    for (const Case& c : {Case{"Wood", true}, Case{"Wood-", true}, Case{"Woo", false}, Case{"Stone", false}}) {
        const VykString found = library->FindLocalizationFolder(c.prefix);
        EXPECT_EQ(!found.IsEmpty(), c.found) << c.prefix;
        if (c.found) {
            // Comparing as paths goes component by component, so repeated separators in either
            // text make no difference.
            EXPECT_EQ(std::filesystem::path(found.Buffer()), std::filesystem::path(folder.PathOf("lang"))) << c.prefix;
        }
    }
    library->SetLocalizationPrefix("Wood");
    EXPECT_STREQ(library->Localize("Oak"), "Oak wood");
    // A text without a unit in the file comes back unchanged, so callers can show the result
    // either way.
    EXPECT_STREQ(library->Localize("Pine"), "Pine");
}

TEST_F(VykLibraryTest, ObjectDestroyerDestroysWhatItHolds)
{
    const int before = mManager->GetObjectCount();
    {
        // The holder goes out of scope at the closing brace, and its destructor destroys the
        // texture, which brings the count back.
        VykObjectDestroyer holder(VykFileTexture::Create(mManager, "temporary"));
        EXPECT_EQ(mManager->GetObjectCount(), before + 1);
    }
    EXPECT_EQ(mManager->GetObjectCount(), before);
    VykObjectDestroyer empty;
    // Release may be called on a holder that never held anything, and leaves it holding null.
    empty.Release();
    EXPECT_EQ(empty.Get(), nullptr);
}

} // namespace vyk_library_test
