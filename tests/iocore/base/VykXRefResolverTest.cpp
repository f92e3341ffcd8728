/*
 * Checks how references to other files are split, cleaned and found on disk. The first three tests
 * call static helpers or a bare resolver and place no files. The later ones share a fixture that
 * builds a folder tree, registers one project and fills in the document's URLs; they then place
 * small files and compare the resolved path with the expected one. Files placed earlier in a test
 * stay there, so the order of the steps is part of what is checked.
 */
#include "vyksdk/iocore/base/VykXRefResolver.h"

#include "vyksdk/foundation/VykString.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vyk_xref_resolver_test {

// A temporary tree: a document folder with its media folder, an embedded
// folder and a project folder, each with files placed by the tests.
class XRefResolver : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        for (const char* folder : {"doc", "doc/scene.vym", "embedded", "project", "project/sub"})
            std::filesystem::create_directories(PathOf(folder));
        mUrls.hasInfo = true;
        // The document file itself is not created. Only its path counts, since the folders doc/
        // and doc/scene.vym/ are derived from it.
        mUrls.documentUrl = PathOf("doc/scene.vyk").c_str();
        mUrls.embeddedUrl = PathOf("embedded").c_str();
        mResolver.AddProject("Textures", PathOf("project").c_str());
    }

    std::string Touch(const std::string& name) { return MakeFile(name, "x"); }

    VykXRefResolver mResolver;
    VykXRefDocumentUrls mUrls;
};

} // namespace vyk_xref_resolver_test

using vyk_xref_resolver_test::XRefResolver;

TEST(XRefReferenceList, CountsOnlyNonEmptyEntriesAndCleansThem)
{
    struct Case
    {
        const char* references;
        int count;
        // An index past the last non-empty entry gives an empty string, not null, so rows with
        // fewer than two entries expect "" here.
        const char* second;  // entry 1, cleaned
    };
    // In the second row the bars make five pieces, three of them empty. The two left are counted,
    // and entry 1 has its backslashes turned into slashes and its "." step dropped.
    const Case cases[] = {
        {"a.png|b.png", 2, "b.png"},
        {"|a.png||textures\\.\\b.png|", 2, "textures/b.png"},
        {"||", 0, ""},
        {"", 0, ""},
        {nullptr, 0, ""},
        {"only.png", 1, ""},
    };
    for (const Case& c : cases) {
        const char* label = c.references ? c.references : "null";
        EXPECT_EQ(VykXRefResolver::GetUrlCount(c.references), c.count) << label;
        EXPECT_STREQ(VykXRefResolver::GetUrl(c.references, 1), c.second) << label;
    }
    EXPECT_STREQ(VykXRefResolver::GetUrl("a|b", -1), "");
    // The index counts entries as GetUrl does. False means either an absolute entry or, as for
    // index 2 here, no such entry.
    EXPECT_TRUE(VykXRefResolver::IsRelativeUrl("/abs/a.png|rel/b.png", 1));
    EXPECT_FALSE(VykXRefResolver::IsRelativeUrl("/abs/a.png|rel/b.png", 0));
    EXPECT_FALSE(VykXRefResolver::IsRelativeUrl("/abs/a.png|rel/b.png", 2));
}

TEST(XRefProjects, AddUpdateRemoveByNameInRegistrationOrder)
{
    VykXRefResolver resolver;
    EXPECT_TRUE(resolver.AddProject("ConfigurationProject", "/config/./a/"));
    EXPECT_TRUE(resolver.AddProject("TemporaryFileProject", "extra text", "/tmp/one"));
    // Adding a known name replaces its URL and keeps its place: the count stays 2 and index 0 now
    // gives /config/b.
    EXPECT_TRUE(resolver.AddProject("ConfigurationProject", "/config/b"));
    EXPECT_FALSE(resolver.AddProject(nullptr, "/x"));
    ASSERT_EQ(resolver.GetProjectCount(), 2);
    EXPECT_STREQ(resolver.GetProjectName(0), "ConfigurationProject");
    EXPECT_STREQ(resolver.GetProjectUrl(0), "/config/b");
    EXPECT_STREQ(resolver.GetProjectUrl("TemporaryFileProject"), "/tmp/one");
    // Names are compared with their case, and an unknown name gives null.
    EXPECT_EQ(resolver.GetProjectUrl("temporaryfileproject"), nullptr);
    for (int index : {-1, 2})
        EXPECT_EQ(resolver.GetProjectName(index), nullptr) << index;

    EXPECT_TRUE(resolver.RemoveProject("ConfigurationProject"));
    EXPECT_FALSE(resolver.RemoveProject("ConfigurationProject"));
    EXPECT_FALSE(resolver.RemoveProject(nullptr));
    ASSERT_EQ(resolver.GetProjectCount(), 1);
    // The projects behind a removed one move up, here from index 1 to 0, so an index does not hold
    // across a removal.
    EXPECT_STREQ(resolver.GetProjectName(0), "TemporaryFileProject");
    resolver.RemoveAllProjects();
    EXPECT_EQ(resolver.GetProjectCount(), 0);
    EXPECT_EQ(resolver.GetProjectUrl(0), nullptr);
}

TEST(XRefDocumentFolders, AreTheFolderAndMediaFolderOfEachUrl)
{
    VykXRefDocumentUrls urls;
    urls.documentUrl = "/scenes/shot/scene.vyk";
    // A bare file name has "./" as its folder, but its media folder is written without that
    // prefix.
    urls.srcDocumentUrl = "source.vyk";
    // This URL names a folder already, so it is only cleaned and given its closing slash.
    urls.embeddedUrl = "/scenes/./embedded";
    EXPECT_STREQ(VykXRefResolver::GetDocumentFolder(urls, false), "/scenes/shot/");
    EXPECT_STREQ(VykXRefResolver::GetDocumentFolder(urls, true), "/scenes/shot/scene.vym/");
    EXPECT_STREQ(VykXRefResolver::GetSourceDocumentFolder(urls, false), "./");
    EXPECT_STREQ(VykXRefResolver::GetSourceDocumentFolder(urls, true), "source.vym/");
    EXPECT_STREQ(VykXRefResolver::GetEmbeddedFolder(urls), "/scenes/embedded/");
    // An empty URL gives an empty folder, neither "./" nor "/".
    const VykXRefDocumentUrls empty;
    EXPECT_STREQ(VykXRefResolver::GetDocumentFolder(empty, true), "");
    EXPECT_STREQ(VykXRefResolver::GetEmbeddedFolder(empty), "");
}

TEST_F(XRefResolver, ARelativeReferenceIsFoundEmbeddedFirstThenBesideTheDocumentThenInProjects)
{
    // The files go in from the lowest priority up: project, media folder, document folder,
    // embedded folder. The older ones remain, so each result shows the new folder winning over all
    // those before it.
    Touch("project/a.png");
    VykString out;
    ASSERT_TRUE(mResolver.ResolveUrl("a.png", &mUrls, out));
    EXPECT_EQ(std::string(out), PathOf("project/a.png"));

    Touch("doc/scene.vym/a.png");
    ASSERT_TRUE(mResolver.ResolveUrl("a.png", &mUrls, out));
    EXPECT_EQ(std::string(out), PathOf("doc/scene.vym/a.png"));

    Touch("doc/a.png");
    ASSERT_TRUE(mResolver.ResolveUrl("a.png", &mUrls, out));
    EXPECT_EQ(std::string(out), PathOf("doc/a.png"));

    Touch("embedded/a.png");
    ASSERT_TRUE(mResolver.ResolveUrl("a.png", &mUrls, out));
    EXPECT_EQ(std::string(out), PathOf("embedded/a.png"));

    // Without a document only the projects count, however the null is written.
    ASSERT_TRUE(mResolver.ResolveUrl("a.png", static_cast<const VykXRefDocumentUrls*>(nullptr), out));
    EXPECT_EQ(std::string(out), PathOf("project/a.png"));
    // Cleared because the call before gave the same path, which would otherwise let the next check
    // pass on old text.
    out = "";
    ASSERT_TRUE(mResolver.ResolveUrl("a.png", nullptr, out));
    EXPECT_EQ(std::string(out), PathOf("project/a.png"));
}

TEST_F(XRefResolver, AMovedFileIsFoundInAProjectByItsBareName)
{
    Touch("project/tex.png");
    VykString out;
    // There is no project/old/place/tex.png, so the full relative path misses and the bare name
    // tex.png is what hits.
    EXPECT_TRUE(mResolver.ResolveInProjects("old/place/tex.png", out));
    EXPECT_EQ(std::string(out), PathOf("project/tex.png"));
    // A miss ends with the last text tried: the bare name.
    EXPECT_FALSE(mResolver.ResolveInProjects("old/./place/missing.png", out));
    EXPECT_STREQ(out, "missing.png");
    EXPECT_FALSE(mResolver.ResolveInProjects("./missing.png", out));
    EXPECT_STREQ(out, "missing.png");
    // A null reference leaves the output alone here, whereas ResolveUrl empties it.
    out = "untouched";
    EXPECT_FALSE(mResolver.ResolveInProjects(nullptr, out));
    EXPECT_STREQ(out, "untouched");
}

TEST_F(XRefResolver, AnAbsoluteReferenceIsKeptWhenItExistsElseReRootedThroughTheProjects)
{
    const std::string existing = Touch("doc/here.png");
    // The doubled slash still names the existing file, and it must come back as written: an
    // absolute path that exists is not cleaned.
    const std::string unclean = PathOf("doc//here.png");
    VykString out;
    ASSERT_TRUE(mResolver.ResolveUrl(unclean.c_str(), &mUrls, out));
    EXPECT_EQ(std::string(out), unclean);

    // Once beside the document, now in the project under the same relative path.
    Touch("project/sub/moved.png");
    // Nothing exists at this path. Relative to the document's folder it is sub/moved.png, and that
    // part is then looked up below project/.
    const std::string old = PathOf("doc/sub/moved.png");
    ASSERT_TRUE(mResolver.ResolveUrl(old.c_str(), &mUrls, out));
    EXPECT_EQ(std::string(out), PathOf("project/sub/moved.png"));

    // An absolute reference that is not found comes back in its original text, ".." included,
    // unlike a relative one, which ends as its bare name.
    const std::string lost = PathOf("elsewhere/../gone.png");
    EXPECT_FALSE(mResolver.ResolveUrl(lost.c_str(), &mUrls, out));
    EXPECT_EQ(std::string(out), lost);

    for (const char* nothing : {"", static_cast<const char*>(nullptr)}) {
        out = "x";
        EXPECT_FALSE(mResolver.ResolveUrl(nothing, &mUrls, out));
        EXPECT_STREQ(out, "");
    }
}

TEST_F(XRefResolver, ADocumentWithoutFoldersNeverSearchesTheRootOfTheFileSystem)
{
    // "etc/passwd" exists below "/": with empty URLs the document has no
    // folder, so only the projects are asked and the reference stays unresolved.
    ASSERT_TRUE(std::filesystem::exists("/etc/passwd"));
    // An empty folder joined with a slash would turn the reference into /etc/passwd, which exists
    // and would count as found.
    VykXRefDocumentUrls noFolders;
    noFolders.hasInfo = true;
    VykString out;
    EXPECT_FALSE(mResolver.ResolveUrl("etc/passwd", &noFolders, out));
    EXPECT_STREQ(out, "passwd");
}

TEST_F(XRefResolver, FindsTheFirstFileByNamePrefixAndExtensionIgnoringCase)
{
    Touch("project/Shader_Main.GLSL");
    Touch("project/noext");
    struct Case
    {
        const char* path;
        const char* extension;
        const char* found;  // below the temp folder; null: not found
    };
    // A null extension matches whatever the file has, an empty one matches noext but not
    // Shader_Main.GLSL, and a leading dot makes no difference.
    const Case cases[] = {
        {"shader_", "glsl", "project/Shader_Main.GLSL"},
        {"SHADER", ".Glsl", "project/Shader_Main.GLSL"},
        {"shader", nullptr, "project/Shader_Main.GLSL"},
        {"shader", "hlsl", nullptr},
        {"shader", "", nullptr},
        {"noe", "", "project/noext"},
        {"sub/../shader", "glsl", "project/Shader_Main.GLSL"},
        {"missing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A miss must leave this text as it is, so a caller's earlier value survives a failed
        // search.
        VykString out = "untouched";
        const bool found = mResolver.FindFirstMatchingFile(c.path, c.extension, &mUrls, out);
        EXPECT_EQ(found, c.found != nullptr) << c.path;
        EXPECT_EQ(std::string(out), c.found ? PathOf(c.found) : std::string("untouched")) << c.path;
    }

    // An absolute path searches its own folder.
    VykString out;
    // The last part of the path, "shader", is the name prefix and the rest is the folder to
    // search, so neither document nor project is needed.
    EXPECT_TRUE(mResolver.FindFirstMatchingFile(PathOf("project/shader").c_str(), "glsl",
                                                static_cast<const VykXRefDocumentUrls*>(nullptr), out));
    EXPECT_EQ(std::string(out), PathOf("project/Shader_Main.GLSL"));
    out = "";
    EXPECT_TRUE(mResolver.FindFirstMatchingFile("shader", "glsl", nullptr, out));
    EXPECT_EQ(std::string(out), PathOf("project/Shader_Main.GLSL"));
    EXPECT_FALSE(mResolver.FindFirstMatchingFile(nullptr, nullptr, &mUrls, out));

    // The document's folders come before the projects.
    Touch("doc/shader_doc.glsl");
    EXPECT_TRUE(mResolver.FindFirstMatchingFile("shader", "glsl", &mUrls, out));
    EXPECT_EQ(std::string(out), PathOf("doc/shader_doc.glsl"));
}
