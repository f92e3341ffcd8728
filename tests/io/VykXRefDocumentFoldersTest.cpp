// The external-reference resolver asked with a document: the document reader
// the scene library puts in force gives the resolver the document's folders
// and names the project made of its embedded folder.
#include "vyksdk/iocore/base/VykXRefResolver.h"

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vyk_xref_document_folders_test {

class XRefResolver : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        std::filesystem::create_directories(PathOf("doc/scene.vym"));
    }

    std::string Touch(const std::string& name) { return MakeFile(name, "x"); }

    VykXRefResolver mResolver;
};

} // namespace vyk_xref_document_folders_test

using vyk_xref_document_folders_test::XRefResolver;

TEST_F(XRefResolver, ADocumentsInformationGivesTheFoldersToSearch)
{
    const std::string texture = Touch("doc/scene.vym/wood.png");
    VykManager* manager = VykManager::Create(VykIOKernelRoles());
    VykDocument* document = VykDocument::Create(manager, "doc");
    ASSERT_NE(document->GetDocumentInfo(), nullptr);
    VykString out;
    EXPECT_FALSE(mResolver.ResolveUrl("wood.png", document, out));
    document->GetDocumentInfo()->DocumentUrl.Set(PathOf("doc/scene.vyk").c_str());
    EXPECT_TRUE(mResolver.ResolveUrl("wood.png", document, out));
    EXPECT_STREQ(out, texture.c_str());
    const VykXRefDocumentUrls urls = VykXRefResolver::GetDocumentUrls(document);
    EXPECT_TRUE(urls.hasInfo);
    EXPECT_STREQ(urls.documentUrl, PathOf("doc/scene.vyk").c_str());
    EXPECT_FALSE(VykXRefResolver::GetDocumentUrls(nullptr).hasInfo);
    // A project named after the document, on its embedded folder.
    document->GetDocumentInfo()->EmbeddedUrl.Set(PathOf("doc/media").c_str());
    ASSERT_TRUE(mResolver.AddDocumentProject(document));
    ASSERT_NE(mResolver.GetProjectUrl("doc"), nullptr);
    EXPECT_STREQ(mResolver.GetProjectUrl("doc"), PathOf("doc/media").c_str());
    manager->Destroy();
}
