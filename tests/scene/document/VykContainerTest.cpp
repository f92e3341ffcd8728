/*
 * Checks containers, each of which owns a template object, and the way templates read XML lists of
 * the templates they extend. ParseTemplate appends allocated strings to the caller's list and
 * keeps the parsed document in the template, so the two have separate lifetimes: the list is
 * released through FreeStringList, the document by a later parse or with the template. A file that
 * is refused must leave the list as it was.
 */
#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/document/VykContainerTemplate.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_container_test {

// Returns a temporary string. Calls that pass its c_str() directly are fine, as it lives until the
// end of the full expression, but the pointer must not be stored.
std::string Fixture(const char* name)
{
    return std::string(VYK_TEST_DATA_DIR) + "/containers/" + name;
}

// The list's texts; the list is freed afterwards.
std::vector<std::string> Take(VykArray<VykString*>& list)
{
    // The texts are copied out before the entries are freed. TearDown frees the same list again,
    // so FreeStringList must also leave no old pointers in it.
    std::vector<std::string> texts;
    for (const VykString* text : list)
        texts.emplace_back(text->Buffer());
    VykContainerTemplate::FreeStringList(list);
    return texts;
}

// A list entry made as the template reader makes its own.
VykString* VykStringListEntry(const char* text)
{
    // Memory comes from VykMalloc with the string constructed in place, because FreeStringList
    // releases the entry later. An entry made with plain new could go back to the wrong allocator.
    void* block = VykMalloc(sizeof(VykString));
    return new (block) VykString(text);
}

class VykContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mTemplate = VykContainerTemplate::Create(mManager, "template");
    }
    void TearDown() override
    {
        // The manager does not own these strings, so they are released separately. Doing it here
        // also covers tests that an ASSERT ends early.
        VykContainerTemplate::FreeStringList(mList);
        mManager->Destroy();
    }

    VykManager* mManager = nullptr;
    VykContainerTemplate* mTemplate = nullptr;
    // Holds raw pointers that belong to the test, so anything parsed into it needs Take or
    // FreeStringList.
    VykArray<VykString*> mList;
};

TEST_F(VykContainerTest, NewContainerOwnsATemplateOfItsNameAndHasEmptyTexts)
{
    VykContainer* container = VykContainer::Create(mManager, "house");
    ASSERT_NE(container, nullptr);
    VykContainerTemplate* held = container->GetContainerTemplate();
    ASSERT_NE(held, nullptr);
    EXPECT_STREQ(held->GetName(), "house");
    // The template is not connected to the container.
    EXPECT_EQ(container->GetRootProperty().GetSrcObjectCount(), 0);
    // Checked from both ends: the container holds its template by other means than a connection,
    // so walking connections will not find it.
    EXPECT_EQ(held->GetRootProperty().GetDstObjectCount(), 0);

    for (const char* name : {"templateName", "templatePath", "templateVersion", "viewName"}) {
        SCOPED_TRACE(name);
        const VykProperty property = container->FindProperty(name);
        ASSERT_TRUE(property.IsValid());
        EXPECT_STREQ(property.GetPropertyDataType().GetName(), "KString");
        EXPECT_STREQ(property.GetString().Buffer(), "");
    }
    for (const char* name : {"containerTemplateName", "containerTemplatePath", "containerTemplatePackageName",
                             "containerTemplateVersion"}) {
        SCOPED_TRACE(name);
        const VykProperty property = held->FindProperty(name);
        ASSERT_TRUE(property.IsValid());
        EXPECT_STREQ(property.GetString().Buffer(), "");
    }
}

TEST_F(VykContainerTest, TemplateGoesWithItsContainerAndNeverDangles)
{
    // The container creates its template as a second object. Coming back to this count proves that
    // destroying the container removed both.
    const int before = mManager->GetObjectCount();
    VykContainer::Create(mManager, "house")->Destroy();
    EXPECT_EQ(mManager->GetObjectCount(), before);

    // A template destroyed on its own leaves its container without one.
    VykContainer* container = VykContainer::Create(mManager, "garden");
    container->GetContainerTemplate()->Destroy();
    // The container has to notice that its template is gone, otherwise this getter and the Destroy
    // below would use a dead pointer.
    EXPECT_EQ(container->GetContainerTemplate(), nullptr);
    container->Destroy();
    EXPECT_EQ(mManager->GetObjectCount(), before);

    // The manager's teardown may meet either of the two first.
    VykContainer::Create(mManager, "left for the manager");
}

TEST_F(VykContainerTest, CreatePropertyMakesOnceAndThenReuses)
{
    VykContainer* container = VykContainer::Create(mManager, "house");
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    VykProperty made = container->CreateProperty("extra", number, "Extra");
    ASSERT_TRUE(made.IsValid());
    EXPECT_STREQ(made.GetLabel().Buffer(), "Extra");
    // A value written between the two calls shows that the second returns the same property and
    // does not reset it.
    made.Set(2.5);
    VykProperty again = container->CreateProperty("extra", number, "Other");
    EXPECT_EQ(again, made);
    EXPECT_DOUBLE_EQ(again.GetDouble(), 2.5);
    // An existing definition is reused as it is.
    EXPECT_EQ(container->CreateProperty("templateName", number, nullptr), container->TemplateName);
}

TEST_F(VykContainerTest, ParseCollectsExtendedTemplatesInDocumentOrder)
{
    EXPECT_TRUE(mTemplate->ParseTemplate(Fixture("templates.xml").c_str(), mList));
    EXPECT_TRUE(mTemplate->HasTemplateDocument());
    // Only "extends" elements directly inside a "template" count; names are
    // exact; a missing attribute gives an empty entry.
    EXPECT_EQ(Take(mList), (std::vector<std::string>{"walls", "", "plants"}));
}

TEST_F(VykContainerTest, FilesThatAreNotTemplateListsAddNothing)
{
    struct Case {
        const char* file;
        bool read;
    };
    // read covers both the return value and whether a document is held. The first row is
    // well-formed XML and so is read and kept, although it adds no entries.
    const Case cases[] = {
        {"singular.xml", true},   // root "template", not "templates"
        {"malformed.xml", false}, // not well-formed
        {"missing.xml", false},   // no such file
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The empty name is passed as an empty path. Going through Fixture would turn it into the
        // path of the data directory.
        const std::string path = *c.file ? Fixture(c.file) : std::string();
        EXPECT_EQ(mTemplate->ParseTemplate(path.c_str(), mList), c.read);
        // One template serves all rows, so the document held after the first row must be gone once
        // the second fails.
        EXPECT_EQ(mTemplate->HasTemplateDocument(), c.read);
        EXPECT_EQ(mList.GetCount(), 0);
    }
    EXPECT_FALSE(mTemplate->ParseTemplate(nullptr, mList));
}

TEST_F(VykContainerTest, ParsingAgainAppendsAndKeepsEarlierEntries)
{
    VykString* kept = nullptr;
    {
        void* block = VykMalloc(sizeof(VykString));
        kept = new (block) VykString("caller's");
    }
    mList.Add(kept);
    ASSERT_TRUE(mTemplate->ParseTemplate(Fixture("templates.xml").c_str(), mList));
    ASSERT_TRUE(mTemplate->ParseTemplate(Fixture("second.xml").c_str(), mList));
    // One entry from the caller, three from the first file and one from the second, in the order
    // they were added.
    EXPECT_EQ(Take(mList), (std::vector<std::string>{"caller's", "walls", "", "plants", "roof"}));

    // A failed parse drops the document held from before.
    EXPECT_FALSE(mTemplate->ParseTemplate(Fixture("malformed.xml").c_str(), mList));
    EXPECT_FALSE(mTemplate->HasTemplateDocument());
}

TEST_F(VykContainerTest, NothingOutsideTheFileIsRead)
{
    // An attribute default from an external DTD is not applied.
    ASSERT_TRUE(mTemplate->ParseTemplate(Fixture("external-defaults.xml").c_str(), mList));
    EXPECT_EQ(Take(mList), (std::vector<std::string>{""}));

    // An external entity is not loaded into the text.
    xmlNodePtr root = VykXmlReadFile(Fixture("external-entity.xml").c_str(), 0);
    ASSERT_NE(root, nullptr);
    xmlNodePtr extends = VykXmlFindChild(VykXmlFindChild(root, "template"), "extends");
    ASSERT_NE(extends, nullptr);
    EXPECT_STREQ(VykContainerTemplate::GetNodeAttribute(extends, "template").Buffer(), "walls");
    // Only the absence of the word is checked, so the test does not depend on what else the text
    // contains.
    EXPECT_EQ(std::string(VykContainerTemplate::GetNodeText(extends).Buffer()).find("secret"), std::string::npos);
    VykXmlFreeDocumentOf(root);
}

TEST_F(VykContainerTest, RefusesFilesThatAreNotPlainTemplateListsOfTheirSize)
{
    VykString* kept = VykStringListEntry("caller's");
    mList.Add(kept);
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"templates.xml.gz", "gzip bytes are not decompressed"},
        {"templates.xml.xz", "xz bytes are not decompressed"},
        {"entity-growth.xml", "names grown through entities past the file's size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(mTemplate->ParseTemplate(Fixture(c.file).c_str(), mList));
        EXPECT_FALSE(mTemplate->HasTemplateDocument());
        // Still just the caller's entry: a refused file must not leave some of its names behind.
        EXPECT_EQ(mList.GetCount(), 1);
    }
    EXPECT_EQ(Take(mList), (std::vector<std::string>{"caller's"}));
}

TEST_F(VykContainerTest, ParserMessagesGoToTheManagersLog)
{
    std::vector<std::string> texts;
    VykCallbackLogSink sink;
    // The callback captures nothing and reaches texts through the user pointer given as the second
    // argument.
    sink.SetCallback(
        [](VykMessage* message, void* user) {
            VykString text;
            message->GetAttribute("VykLogMsgRawMessage", text);
            static_cast<std::vector<std::string>*>(user)->push_back(text.Buffer());
        },
        &texts);
    mManager->GetLogSinkList()->Add(&sink);
    // libxml2 prints its errors to stderr by default, so an empty capture shows that they went to
    // the log sinks instead.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mTemplate->ParseTemplate(Fixture("malformed.xml").c_str(), mList));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The sink is a local variable, so the manager has to drop it before the test returns. This
    // comes ahead of the ASSERT below, which may return early.
    mManager->GetLogSinkList()->Remove(&sink);
    ASSERT_FALSE(texts.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix of file path and colon.
    EXPECT_EQ(texts.front().rfind(Fixture("malformed.xml") + ":", 0), 0u) << texts.front();
}

TEST_F(VykContainerTest, NodeHelpersGiveEmptyTextForWhatIsMissing)
{
    xmlNodePtr root = VykXmlReadMemory("<template a=\"x\">hello <b>world</b></template>", 0);
    ASSERT_NE(root, nullptr);
    struct Case {
        xmlNodePtr node;
        const char* attribute;
        const char* expected;
    };
    const Case cases[] = {
        {root, "a", "x"},
        {root, "absent", ""},
        {root, nullptr, ""},
        {nullptr, "a", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(VykContainerTemplate::GetNodeAttribute(c.node, c.attribute).Buffer(), c.expected);
    // The text of nested elements is included: "hello " from the root and "world" from its child.
    EXPECT_STREQ(VykContainerTemplate::GetNodeText(root).Buffer(), "hello world");
    EXPECT_STREQ(VykContainerTemplate::GetNodeText(nullptr).Buffer(), "");

    VykContainerTemplate::ParseExtends(nullptr, mList);
    // The root here is "template" and not "templates", so it adds nothing, just like the null
    // node.
    VykContainerTemplate::ParseExtends(root, mList);
    EXPECT_EQ(mList.GetCount(), 0);
    VykXmlFreeDocumentOf(root);
}

TEST_F(VykContainerTest, ExtendTemplatePathsAreKeptInOrderAndCheckedOnAccess)
{
    EXPECT_EQ(mTemplate->GetExtendTemplateCount(), 0);
    mTemplate->AddExtendTemplatePath("walls");
    // A null path is stored as an empty text and not skipped, so the count reaches 3 and "roof"
    // keeps index 2.
    mTemplate->AddExtendTemplatePath(nullptr);
    mTemplate->AddExtendTemplatePath("roof");
    ASSERT_EQ(mTemplate->GetExtendTemplateCount(), 3);
    EXPECT_STREQ(mTemplate->GetExtendTemplatePath(0), "walls");
    EXPECT_STREQ(mTemplate->GetExtendTemplatePath(1), "");
    EXPECT_STREQ(mTemplate->GetExtendTemplatePath(2), "roof");
    // Covers a negative index, the first index past the end and one far beyond it.
    for (int outside : {-1, 3, 1 << 30})
        EXPECT_EQ(mTemplate->GetExtendTemplatePath(outside), nullptr);

    mTemplate->ClearExtendTemplatePath();
    EXPECT_EQ(mTemplate->GetExtendTemplateCount(), 0);
    EXPECT_EQ(mTemplate->GetExtendTemplatePath(0), nullptr);
    // Paths and a held document are released with the object (checked by the
    // sanitizer build).
    mTemplate->AddExtendTemplatePath("left");
    // The parsed entry goes into mList, which outlives the template destroyed next and is freed in
    // TearDown.
    ASSERT_TRUE(mTemplate->ParseTemplate(Fixture("second.xml").c_str(), mList));
    mTemplate->Destroy();
}

} // namespace vyk_container_test
