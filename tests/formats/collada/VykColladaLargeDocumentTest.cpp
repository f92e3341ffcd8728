// Documents larger than the XML layer's usual bound are read; a lower bound
// set on the reader refuses with a message that names it.
#include "VykColladaTestScene.h"

namespace vyk_collada_large_document_test {

using namespace vyk_collada_test;

const std::string kNode = "<node id='n'><translate>1 2 3</translate></node>";

TEST_F(ColladaTest, ReadsDocumentsOfMoreThan64MiB)
{
    // A comment pads the document past 64 MiB, and a text node past
    // libxml2's 10 MB bound for one text.
    std::string text = Document("", kNode);
    text.insert(text.find("<asset>"), "<!--" + std::string(64 * 1024 * 1024 + 10, ' ') + "-->");
    text.insert(text.find("<library_visual_scenes>"),
                "<extra><technique profile='none'>" + std::string(11 * 1000 * 1000, 'x') + "</technique></extra>");
    ASSERT_TRUE(ImportText(text)) << mStatus.GetErrorString();
    ASSERT_NE(Node("n"), nullptr);
    EXPECT_EQ(Node("n")->FindProperty("Lcl Translation").GetDouble3()[2], 3.0);
}

TEST_F(ColladaTest, RefusesFilesAboveTheLimitSetByName)
{
    const std::string text = Document("", kNode);
    VykColladaReader reader(mManager, 0);
    reader.SetMaxFileSize(static_cast<int64_t>(text.size()) - 1);
    EXPECT_FALSE(reader.FileOpen(mFolder.WriteFile("document.dae", text).c_str()));
    const std::string message = "The file holds more than " + std::to_string(text.size() - 1) +
                                " bytes, the most the COLLADA reader takes.";
    EXPECT_EQ(std::string(reader.GetStatus()->GetErrorString()), message);
    EXPECT_TRUE(HasDetail("" + message));

    VykColladaReader exact(mManager, 0);
    exact.SetMaxFileSize(static_cast<int64_t>(text.size()));
    EXPECT_TRUE(exact.FileOpen(mFolder.WriteFile("document.dae", text).c_str()));
}

} // namespace vyk_collada_large_document_test
