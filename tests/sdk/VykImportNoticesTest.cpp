// What plug-ins hear of an import: the document the caller imports into,
// never the staging document the read goes into first, and the read content
// already in it when the import is over.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykPluginModule.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes each event of its type: the document and whether it held "read".
template <typename TEvent>
class NoteDocument : public VykEventHandler
{
public:
    // The vector is held by reference, so it must outlive the handler. The test gives one vector
    // to both handlers, which puts "pre" and "post" notes in the order the events came.
    NoteDocument(std::vector<std::string>& notes, const char* name) : mNotes(notes), mName(name) {}
    int32_t GetHandlerEventType() const override { return TEvent::GetStaticTypeId(); }
    void FunctionCall(const VykEvent& event) override
    {
        // The downcast relies on GetHandlerEventType naming TEvent, so that events of another type
        // are not sent here.
        const auto& notice = static_cast<const TEvent&>(event);
        auto* scene = static_cast<VykScene*>(notice.mDocument);
        // The name and the search for "read" are taken during the call, because the document goes
        // on changing after it. A scene without that node gives "pre target", one that has it
        // gives "post written with read".
        mNotes.push_back(mName + (scene ? std::string(" ") + scene->GetName() : std::string(" none")) +
                         (scene && scene->FindNodeByName("read") ? " with read" : ""));
        mDocuments.push_back(notice.mDocument);
    }
    // Static members belong to one instantiation, so the pre and post lists are separate. They
    // outlive the handlers and the test, which is why the test clears them first.
    static std::vector<VykDocument*> mDocuments;

private:
    std::vector<std::string>& mNotes;
    std::string mName;
};
template <typename TEvent>
std::vector<VykDocument*> NoteDocument<TEvent>::mDocuments;

class ImportNotices : public VykTempFolderTest
{
};

TEST_F(ImportNotices, PluginsHearOfTheCallersDocumentAndTheReadContent)
{
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    VykScene* written = VykScene::Create(manager, "written");
    VykNode* node = VykNode::Create(written, "read");
    written->GetRootNode()->AddChild(node);
    const std::string path = PathOf("notices.vyk");
    VykExporter* exporter = VykExporter::Create(manager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), -1, settings) && exporter->Export(written));
    exporter->Destroy();

    ASSERT_TRUE(manager->LoadPlugin(VYK_TEST_FORMAT_PLUGIN));
    VykArray<VykPluginModule*> plugins;
    manager->GetPlugins(plugins);
    ASSERT_GE(plugins.GetCount(), 1);
    VykListenerList* emitter = plugins[0]->GetData().emitter;
    ASSERT_NE(emitter, nullptr);
    std::vector<std::string> notes;
    NoteDocument<VykEventPreImport>::mDocuments.clear();
    NoteDocument<VykEventPostImport>::mDocuments.clear();
    // No pointer to the handlers is kept: what they saw is read from notes and from the static
    // lists.
    emitter->Add(new NoteDocument<VykEventPreImport>(notes, "pre"));
    emitter->Add(new NoteDocument<VykEventPostImport>(notes, "post"));

    VykScene* target = VykScene::Create(manager, "target");
    VykImporter* importer = VykImporter::Create(manager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, settings) && importer->Import(target));
    importer->Destroy();
    // By the post event the caller's scene bears the name "written" of the scene in the file. The
    // name alone could thus also fit a staging document, so the next two checks compare pointers.
    EXPECT_EQ(notes, (std::vector<std::string>{"pre target", "post written with read"}));
    EXPECT_EQ(NoteDocument<VykEventPreImport>::mDocuments, std::vector<VykDocument*>{target});
    EXPECT_EQ(NoteDocument<VykEventPostImport>::mDocuments, std::vector<VykDocument*>{target});
    manager->Destroy();
}

} // namespace
