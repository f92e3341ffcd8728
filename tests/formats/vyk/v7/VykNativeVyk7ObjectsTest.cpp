// The VYK 7 object records and connections: a scene with nodes, a
// sub-document, plain and user-property objects, every connection kind and
// an instance of another document's object travels through the three file
// types; crafted files show the reader's id and connection rules.
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/common/VykNativeReadStart.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykObjectMetaData.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykListenerList.h"
#include "vyksdk/kernel/VykSwapStore.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include "tests/formats/vyk/v7/VykNativeVyk7CraftedFile.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace vyk7_test {

// Every object of a document and of its sub-documents by name.
std::map<std::string, VykObject*> ObjectsByName(VykDocument* document)
{
    std::map<std::string, VykObject*> objects;
    // emplace keeps the entry that is already there, so of two objects with the same name the
    // first in the order of AllObjects wins. A count on this map therefore tells whether a name is
    // present (0 or 1), not how many objects carry it.
    for (VykObject* object : AllObjects(document))
        objects.emplace(object->GetName(), object);
    return objects;
}

// A text per connection that ends at the object or one of its properties:
// kind, source and destination by name.
std::multiset<std::string> ConnectionsOf(VykObject* object)
{
    // A multiset, so a source connected twice gives two equal texts, while the order of the
    // connections plays no part in a comparison. The destination object is left out of the text
    // because it is the argument itself. That lets the results for a written object and its read
    // counterpart be compared directly.
    std::multiset<std::string> connections;
    const VykProperty root = object->GetRootProperty();
    // A property without an owner is shown as "?", so a missing owner appears as a difference in
    // the comparison instead of a call through a null pointer.
    const auto ownerName = [](const VykProperty& property) {
        return std::string(property.GetOwner() ? property.GetOwner()->GetName() : "?");
    };
    for (int i = 0; i < root.GetSrcObjectCount(); ++i)
        connections.insert(std::string("OO ") + root.GetSrcObject(i)->GetName());
    for (int i = 0; i < root.GetSrcPropertyCount(); ++i)
        connections.insert("PO " + ownerName(root.GetSrcProperty(i)) + "." +
                           root.GetSrcProperty(i).GetHierarchicalName().Buffer());
    // The walk visits the nested properties as well. Using the hierarchical name keeps two
    // properties with the same last name under different parents apart. The root property itself
    // is not part of this walk, which is why its sources are collected before it.
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
        const std::string name = p.GetHierarchicalName().Buffer();
        for (int i = 0; i < p.GetSrcObjectCount(); ++i)
            connections.insert("OP " + std::string(p.GetSrcObject(i)->GetName()) + " " + name);
        for (int i = 0; i < p.GetSrcPropertyCount(); ++i)
            connections.insert("PP " + ownerName(p.GetSrcProperty(i)) + "." +
                               p.GetSrcProperty(i).GetHierarchicalName().Buffer() + " " + name);
    }
    return connections;
}

// Fixture of the object tests. BuildScene makes a scene that holds the connection kinds, and
// ExpectSameScene compares it with what came back from a file, pairing objects by name. A new
// object in BuildScene therefore needs a name of its own, or one of the two drops out of the
// comparison.
class NativeVyk7Objects : public NativeVyk7
{
protected:
    // The scene of the round trips; names are unique across its documents.
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "myScene");
        // A frame rate that differs from a whole number gives the comparison of the global
        // settings in ExpectSameScene a set value to find again.
        scene->GetGlobalSettings()->SetCustomFrameRate(30.5);
        VykNode* parent = VykNode::Create(scene, "parent");
        VykNode* child = VykNode::Create(scene, "child");
        scene->GetRootNode()->AddChild(parent);
        parent->AddChild(child);
        VykNull* null = VykNull::Create(scene, "nullAttr");
        parent->SetNodeAttribute(null);
        // One material in two slots of the node: two "OO" entries.
        VykSurfaceMaterial* material = VykSurfaceMaterial::Create(scene, "material");
        child->GetRootProperty().ConnectSrcObject(material);
        child->GetRootProperty().ConnectSrcObject(material);
        // All-default object and one with user properties of every base type.
        VykObjectMetaData::Create(scene, "plain");
        VykObjectMetaData* user = VykObjectMetaData::Create(scene, "user");
        AddUserProperties(user);
        // Property connections: PO, OP, PP and EP.
        VykProperty from = VykProperty::CreateOnObject(user, VykGetStandardDataType(VykStandardDataType::Number),
                                                       "from", "");
        VykProperty to = VykProperty::CreateOnObject(parent, VykGetStandardDataType(VykStandardDataType::Number),
                                                     "to", "");
        VykProperty target = VykProperty::CreateOnObject(child, VykGetStandardDataType(VykStandardDataType::Object),
                                                         "target", "");
        // Seen through ConnectionsOf, these four lines give "PP user.from to" on the parent, "PO
        // user.from" on the material, and "OP nullAttr target" and "OP myScene target" on the
        // child. The last one has the scene itself as its source, so the reader must connect the
        // document it is filling, not an object it creates.
        to.ConnectSrcProperty(from);
        material->GetRootProperty().ConnectSrcProperty(from);
        target.ConnectSrcObject(null);
        target.ConnectSrcObject(scene);
        // A sub-document holding an object of its own.
        VykDocument* sub = VykDocument::Create(scene, "subDocument");
        // Created in the sub-document and not in the scene, so ExpectSameScene sees "subDocument"
        // as its document name. An object read into the wrong document would fail there even with
        // the right properties.
        VykObjectMetaData* inSub = VykObjectMetaData::Create(sub, "inSub");
        VykProperty::CreateOnObject(inSub, VykGetStandardDataType(VykStandardDataType::KString), "note", "")
            .Set(VykString("inside"));
        return scene;
    }

    void ExpectSameScene(VykScene* expected, VykScene* actual)
    {
        // The global settings are compared here as a pair, because the loop below skips them.
        ExpectSameProperties(expected->GetGlobalSettings(), actual->GetGlobalSettings());
        const auto expectedObjects = ObjectsByName(expected);
        const auto actualObjects = ObjectsByName(actual);
        // The loop runs over the expected objects, so an object missing from the read scene is
        // found but an extra one is not. Tests that care about extra objects count names
        // themselves.
        for (const auto& [name, object] : expectedObjects) {
            // Objects without the savable flag are not expected in the file, so looking for them
            // in the read scene would fail for no reason.
            if (!object->GetObjectFlags(eVykObjectSavable) || object->GetClassId().Is(VykGlobalSettings::ClassId))
                continue;
            SCOPED_TRACE(name);
            const auto found = actualObjects.find(name);
            // A failed ASSERT in this helper leaves the helper and not the test that called it.
            // The objects after the missing one are then not compared, and the calling test goes
            // on with its next line.
            ASSERT_NE(found, actualObjects.end());
            VykObject* read = found->second;
            EXPECT_EQ(read->GetRuntimeClassId(), object->GetRuntimeClassId());
            // Documents are compared by name, since the two scenes hold different document
            // objects. No document becomes the empty text, so two objects without one agree, while
            // one with a document and one without do not.
            EXPECT_EQ(read->GetDocument() ? std::string(read->GetDocument()->GetName()) : "",
                      object->GetDocument() ? std::string(object->GetDocument()->GetName()) : "");
            // Documents take part in the class and connection checks but not in the property
            // check, and an object without properties has nothing to compare here.
            if (!object->GetClassId().Is(VykDocument::ClassId) && object->GetPropertyCount() > 0)
                ExpectSameProperties(object, read);
            EXPECT_EQ(ConnectionsOf(read), ConnectionsOf(object));
        }
    }
};

TEST_F(NativeVyk7Objects, ObjectsAndEveryConnectionKindSurviveEveryFileType)
{
    // The numbers are the writer's file types. The tests that search the written file for field
    // names use type 1, whose content can be searched as plain text.
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        VykScene* scene = BuildScene();
        const std::string path = PathOf("objects" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        // The target starts with another name on purpose. ExpectSameScene compares document names,
        // so the objects match only if the import gives the target the name "myScene" from the
        // file.
        VykScene* read = VykScene::Create(mManager, "other");
        ASSERT_EQ(Import(read, path), 0);
        ExpectSameScene(scene, read);
        // The material stays in both slots of the node.
        const auto objects = ObjectsByName(read);
        // Comparing the two scenes would also succeed if both held the material once. The fixed
        // count of 2 makes sure that the doubled connection existed and survived.
        EXPECT_EQ(ConnectionsOf(objects.at("child")).count("OO material"), 2u);
        // Both scenes go before the next file type is tried, so the next round does not start with
        // objects of the same names left in the manager.
        scene->Destroy();
        read->Destroy();
    }
}

TEST_F(NativeVyk7Objects, AnAllDefaultObjectWritesNoPropertyBlock)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykObjectMetaData::Create(scene, "plain");
    const std::string path = PathOf("plain.vyk");
    ASSERT_TRUE(Export(scene, path, 1));
    const std::string text = ReadAll(path);
    // The colon and blank after the type name matter: in the definitions the type stands in
    // quotes, as in ObjectType: "ObjectMetaData", and does not match. The search thus lands on the
    // object's own record.
    const size_t record = text.find("ObjectMetaData: ");
    ASSERT_NE(record, std::string::npos);
    // The first closing brace is enough even if the record held an inner block. The name of a
    // block stands before its own closing brace, so "Properties70" would still lie inside the text
    // that is searched.
    const size_t end = text.find('}', record);
    EXPECT_EQ(text.substr(record, end - record).find("Properties70"), std::string::npos);
}

// The names of an object's sources, in order.
std::vector<std::string> SourceNames(const VykObject* object)
{
    // A vector, unlike the multiset of ConnectionsOf, so that a changed order of the sources is
    // seen as well.
    std::vector<std::string> names;
    const VykProperty root = object->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i)
        names.emplace_back(root.GetSrcObject(i)->GetName());
    return names;
}

TEST_F(NativeVyk7Objects, AnInstanceOfAnotherDocumentsObjectIsReadAsItsReferenceClone)
{
    // Collapsed, the file carries the library's object in "Externals" and the
    // instance refers to its copy; otherwise it refers to the object in memory.
    for (const bool collapse : {true, false}) {
        for (const int format : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "collapse " << collapse << " format " << format);
            mSettings->SetBool("Export|AdvOptGrp|Vyk|COLLAPSE EXTERNALS", collapse);
            // The library is created in the manager, beside the scene and not inside it. That is
            // what makes the shared object belong to another document when the scene is written.
            VykDocument* library = VykDocument::Create(mManager, "library");
            VykObjectMetaData* shared = VykObjectMetaData::Create(library, "shared");
            VykProperty::CreateOnObject(shared, VykGetStandardDataType(VykStandardDataType::Number), "size", "")
                .Set(4.0);
            VykProperty::CreateOnObject(shared, VykGetStandardDataType(VykStandardDataType::KString), "kind", "")
                .Set(VykString("from the library"));
            // Nothing in the scene refers to this object. With collapsed externals it must stay
            // out of the file, which is checked after the read by a count of 0.
            VykObjectMetaData::Create(library, "other");
            VykScene* scene = VykScene::Create(mManager, "myScene");
            VykObject* instance = shared->Clone(1, scene);
            ASSERT_NE(instance, nullptr);
            instance->SetName("instance");
            // Only "size" is overridden: the source keeps 4.0 and the instance has 9.0, while
            // "kind" is left to come from the source. After the read, 9.0 shows that the override
            // was stored and "from the library" shows that the link to the source works.
            instance->FindProperty("size").Set(9.0);
            ASSERT_EQ(instance->GetReferenceSource(), shared);
            // The state before the write is kept for comparison. Collapsing moves objects of the
            // library for the time of the write, so a step that fails to put them back shows as a
            // difference in one of these lists.
            const auto connections = ConnectionsOf(instance);
            const auto sceneSources = SourceNames(scene);
            // A returned object rejoins its document at the end of its members.
            auto librarySources = SourceNames(library);
            std::sort(librarySources.begin(), librarySources.end());

            const std::string path = PathOf("instance" + std::to_string(format) + ".vyk");
            ASSERT_TRUE(Export(scene, path, format));
            if (format == 1) {
                // The mirror's information keeps its own addresses under
                // "Original_" names.
                const std::string text = ReadAll(path);
                // One line checks both directions: the name has to be in the text when collapse is
                // true and absent when it is false.
                EXPECT_EQ(text.find("\"Original_SrcDocumentUrl\"") != std::string::npos, collapse);
                EXPECT_EQ(text.find("\"Original_DocumentUrl\"") != std::string::npos, collapse);
            }
            // The write leaves the scene and the library as they were.
            EXPECT_EQ(ConnectionsOf(instance), connections);
            EXPECT_EQ(SourceNames(scene), sceneSources);
            auto libraryAfter = SourceNames(library);
            std::sort(libraryAfter.begin(), libraryAfter.end());
            EXPECT_EQ(libraryAfter, librarySources);
            EXPECT_EQ(shared->GetDocument(), library);
            EXPECT_EQ(instance->GetReferenceSource(), shared);
            EXPECT_EQ(instance->FindProperty("size").GetDouble(), 9.0);

            VykScene* read = VykScene::Create(mManager, "other");
            // The library is still in memory at this point. Without collapsing, the import depends
            // on that, since the file then holds a reference to the shared object and not the
            // object.
            ASSERT_EQ(Import(read, path), 0);
            const auto objects = ObjectsByName(read);
            ASSERT_EQ(objects.count("instance"), 1u);
            VykObject* copy = objects.at("instance");
            ASSERT_NE(copy->GetReferenceSource(), nullptr);
            if (collapse) {
                ASSERT_EQ(objects.count("Externals"), 1u);
                VykObject* readShared = copy->GetReferenceSource();
                EXPECT_STREQ(readShared->GetName(), "shared");
                // The path shows where the copy is placed: the read scene holds the document
                // "Externals", that holds a mirror of "library", and the mirror holds the object.
                // It also shows that the source is not the object in memory, whose root is
                // "library".
                EXPECT_EQ(VykDocument::GetRootPathName(readShared), "myScene::Externals::library::shared");
                EXPECT_EQ(objects.count("other"), 0u);
            } else {
                // The same pointer, not an equal object: the reader has linked the instance to the
                // object that is in memory.
                EXPECT_EQ(copy->GetReferenceSource(), shared);
                EXPECT_EQ(objects.count("Externals"), 0u);
            }
            EXPECT_EQ(copy->FindProperty("size").GetDouble(), 9.0);
            EXPECT_EQ(copy->FindProperty("kind").GetString(), "from the library");
            scene->Destroy();
            read->Destroy();
            // The library goes last, after the scenes whose instances refer to its object, and
            // before the next round creates another document with the same name and the same
            // object in it.
            library->Destroy();
        }
    }
}

TEST_F(NativeVyk7Objects, AReferenceSourceThatCannotBeSwappedInIsNeverTakenAsTheRecordsObject)
{
    mSettings->SetBool("Export|AdvOptGrp|Vyk|COLLAPSE EXTERNALS", false);
    VykDocument* library = VykDocument::Create(mManager, "library");
    VykObjectMetaData* shared = VykObjectMetaData::Create(library, "shared");
    VykProperty::CreateOnObject(shared, VykGetStandardDataType(VykStandardDataType::Number), "size", "").Set(4.0);
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykObject* instance = shared->Clone(1, scene);
    ASSERT_NE(instance, nullptr);
    instance->SetName("instance");
    instance->FindProperty("size").Set(9.0);
    const std::string path = PathOf("swapped.vyk");
    ASSERT_TRUE(Export(scene, path, 1));
    // A first import while the source is still available proves that the reference in this file
    // can be resolved. The null source after the second import is then due to the swap and not to
    // a bad file.
    VykScene* before = VykScene::Create(mManager, "before");
    ASSERT_EQ(Import(before, path), 0);
    ASSERT_EQ(ObjectsByName(before).at("instance")->GetReferenceSource(), shared);

    // The store keeps nothing: once out, the source cannot come back.
    library->SetOffloadPeripheral(VykGetNullSwapStore());
    ASSERT_EQ(shared->SwapOut(), 1);
    VykScene* read = VykScene::Create(mManager, "other");
    ASSERT_EQ(Import(read, path), 0);
    const auto objects = ObjectsByName(read);
    ASSERT_EQ(objects.count("instance"), 1u);
    VykObject* copy = objects.at("instance");
    // The instance has to be an object of its own. The three checks on the shared object below
    // make sure that the reader did not rename it, move it into the read scene or mark it as
    // present again.
    EXPECT_NE(copy, shared);
    EXPECT_EQ(copy->GetReferenceSource(), nullptr);
    // The value 9.0 comes from the record in the file. It does not depend on the source, whose
    // value was 4.0.
    EXPECT_EQ(copy->FindProperty("size").GetDouble(), 9.0);
    EXPECT_EQ(shared->GetDocument(), library);
    EXPECT_STREQ(shared->GetName(), "shared");
    EXPECT_FALSE(shared->IsSwappedIn());
    library->SetOffloadPeripheral(nullptr);
}

TEST_F(NativeVyk7Objects, ACancelThroughTheProgressTrackerStopsTheWriteAndTheRead)
{
    // Answers false at every report: the first cancels the run, and only the
    // run's final report follows it.
    struct Reports
    {
        int count = 0;
        static bool Cancel(void* userData, float, const char*)
        {
            ++static_cast<Reports*>(userData)->count;
            return false;
        }
    };
    VykScene* scene = BuildScene();
    const std::string whole = PathOf("whole.vyk");
    // The complete file is written first, because the read half of the test needs a file with more
    // objects than a cancelled read gets through.
    ASSERT_TRUE(Export(scene, whole, 0));

    Reports written;
    // The exporter is driven directly here, since the test has to set a callback before the run
    // and ask the progress tracker after it.
    VykExporter* exporter = VykExporter::Create(mManager, "");
    ASSERT_TRUE(exporter->Initialize(PathOf("cancelled.vyk").c_str(), 0, mSettings));
    exporter->SetProgressCallback(&Reports::Cancel, &written);
    EXPECT_FALSE(exporter->Export(scene, false));
    EXPECT_TRUE(exporter->GetProgressTracker().IsCancelled());
    // Two reports: the one whose answer false cancels the run and the final one. A higher number
    // would mean that the writer went on with its work after the cancel.
    EXPECT_EQ(written.count, 2);
    exporter->Destroy();

    // A full read of the same file gives the number of objects to compare with, so the test does
    // not depend on a fixed count that changes whenever BuildScene does.
    VykScene* complete = VykScene::Create(mManager, "complete");
    ASSERT_EQ(Import(complete, whole), 0);
    Reports read;
    VykScene* partial = VykScene::Create(mManager, "partial");
    VykImporter* importer = VykImporter::Create(mManager, "");
    ASSERT_TRUE(importer->Initialize(whole.c_str(), -1, mSettings));
    importer->SetProgressCallback(&Reports::Cancel, &read);
    EXPECT_FALSE(importer->Import(partial, false));
    EXPECT_TRUE(importer->GetProgressTracker().IsCancelled());
    EXPECT_EQ(read.count, 2);
    importer->Destroy();
    // The objects after the cancel are not read.
    EXPECT_LT(ObjectsByName(partial).size(), ObjectsByName(complete).size());
}

TEST_F(NativeVyk7Objects, TheExternalsWalkEndsOnCyclesAndReturnsObjectsWithoutDocumentToNone)
{
    VykDocument* library = VykDocument::Create(mManager, "library");
    VykObjectMetaData* shared = VykObjectMetaData::Create(library, "shared");
    VykObjectMetaData* partner = VykObjectMetaData::Create(library, "partner");
    VykObjectMetaData* loose = VykObjectMetaData::Create(mManager, "loose");
    // A cycle of sources, and a source that belongs to no document.
    shared->GetRootProperty().ConnectSrcObject(partner);
    partner->GetRootProperty().ConnectSrcObject(shared);
    shared->GetRootProperty().ConnectSrcObject(loose);
    // The object is detached after it was created, and the next line makes sure of it. Without a
    // null document here, the check after the export would not test the case it is meant for.
    loose->SetDocument(nullptr);
    ASSERT_EQ(loose->GetDocument(), nullptr);
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykObject* instance = shared->Clone(1, scene);
    ASSERT_NE(instance, nullptr);
    const std::string path = PathOf("cycle.vyk");
    ASSERT_TRUE(Export(scene, path, 1));
    // The write puts the objects back where they were: the two members into the library and the
    // loose one to no document. It must not stay in the library although the file lists it in the
    // library's mirror.
    EXPECT_EQ(shared->GetDocument(), library);
    EXPECT_EQ(partner->GetDocument(), library);
    EXPECT_EQ(loose->GetDocument(), nullptr);
    EXPECT_EQ(ObjectsByName(scene).count("Externals"), 0u);
    // The file holds all three in the library's mirror.
    VykScene* read = VykScene::Create(mManager, "other");
    ASSERT_EQ(Import(read, path), 0);
    const auto objects = ObjectsByName(read);
    for (const char* name : {"shared", "partner", "loose"})
        EXPECT_EQ(objects.count(name), 1u) << name;
}

TEST_F(NativeVyk7Objects, TakesKeepTheirNamesAndWriteFileNamesWithoutBlanks)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    // The name holds a blank, a tab and another blank. Each becomes one underscore in the file
    // name, which gives "Take_one_with_tab.tak".
    ASSERT_TRUE(scene->CreateAnimStackWithLayer("Take one\twith tab"));
    ASSERT_TRUE(scene->CreateAnimStackWithLayer("Default"));
    const std::string path = PathOf("takes.vyk");
    ASSERT_TRUE(Export(scene, path, 1));
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("\"Take_one_with_tab.tak\""), std::string::npos);
    EXPECT_EQ(text.find("\"Default.tak\""), std::string::npos);

    VykScene* read = VykScene::Create(mManager, "other");
    ASSERT_EQ(Import(read, path), 0);
    // Only the file name is changed. The take itself is found under its original name, with the
    // tab still in it.
    EXPECT_NE(read->FindTakeInfo("Take one\twith tab"), nullptr);
}

TEST_F(NativeVyk7Objects, UnknownRecordsBecomeObjectsOfARuntimeClassAndBadConnectionsAreDropped)
{
    const std::string path = PathOf("crafted.vyk");
    CraftedFile file;
    // These are the types the definitions announce. "Unlisted" is missing on purpose: its record
    // below is well formed, but the reader makes no object from it.
    file.types = {"Gadget", "Model"};
    file.countPerType = 2;
    file.objects = [](VykFieldIO& io) {
        // The cases are two records of one unknown type and subtype, two records that share the id
        // 12, and one record of a type that was not announced. The order matters for the id 12,
        // since the first record is the one that connections reach.
        const struct {
            const char* record;
            int64_t id;
            const char* name;
            const char* subtype;
        } records[] = {
            {"Gadget", 10, "Gadget::first", "Spinner"},
            {"Gadget", 11, "Gadget::second", "Spinner"},
            {"Model", 12, "Model::node", ""},
            {"Model", 12, "Model::duplicate", ""},
            {"Unlisted", 13, "Unlisted::never", ""},
        };
        for (const auto& r : records) {
            CraftedFile::BeginRecord(io, r.record, r.id, r.name, r.subtype);
            io.EndWriteBlockAndField();
        }
    };
    file.after = [](VykFieldIO& io) {
        io.BeginWriteField("Connections");
        io.BeginWriteBlock();
        // The first id is the source and the second the destination, so ("OO", 11, 12) connects
        // "second" into "node".
        const auto connect = [&](const char* kind, int64_t a, int64_t b) {
            io.BeginWriteField("C");
            io.WriteString(kind);
            io.WriteInt64(a);
            io.WriteInt64(b);
            io.EndWriteField();
        };
        connect("OD", 10, 12);  // read as "OO"
        connect("OO", 11, 12);
        connect("OO", 11, 12);  // a repeat of an ordinary pair: once
        connect("OOX", 10, 11); // not a kind
        connect("OO", 99, 12);  // unknown source
        connect("OO", 12, 0);   // 0: the root node
        io.EndWriteBlockAndField();
    };
    file.Write(path);
    VykScene* read = VykScene::Create(mManager, "target");
    // The import reports success: the bad connections, the repeated id and the unannounced type
    // are passed over and do not stop the read.
    ASSERT_EQ(Import(read, path), 0);
    const auto objects = ObjectsByName(read);
    ASSERT_EQ(objects.count("first"), 1u);
    // The class name is made of the record's type and its subtype, "Gadget" and "Spinner", joined
    // by an underscore. The second record with the same pair must get the same class and not a new
    // one.
    EXPECT_STREQ(objects.at("first")->GetRuntimeClassId().GetName(), "Gadget_Spinner");
    EXPECT_EQ(objects.at("second")->GetRuntimeClassId(), objects.at("first")->GetRuntimeClassId());
    EXPECT_EQ(objects.count("never"), 0u);
    // The duplicate id is still made, but connections find the first one.
    ASSERT_EQ(objects.count("duplicate"), 1u);
    // Traced from the six connections: 10 to 12 gives "OO first", and the two from 11 to 12 give
    // one "OO second". The unknown kind and the unknown id 99 add nothing, and the last one ends
    // at the root node and so is not among the sources of "node".
    const std::multiset<std::string> expected = {"OO first", "OO second"};
    std::multiset<std::string> connections;
    // rfind with position 0 tests for a prefix. Connections of other kinds that the node may have
    // on its own properties are left out of the comparison.
    for (const std::string& c : ConnectionsOf(objects.at("node")))
        if (c.rfind("OO", 0) == 0)
            connections.insert(c);
    EXPECT_EQ(connections, expected);
    EXPECT_TRUE(read->GetRootNode()->GetRootProperty().IsConnectedSrcObject(objects.at("node")));
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7Objects, OptionsLeaveOutAnimationAndAudioForTheWriteOnly)
{
    // For each setting, "written" lists texts that must stand in the file and "left" those that
    // must not. With animation off and audio on, the stack with an audio layer is still written
    // together with its layer, while the bare stack and the curve node are left out.
    const struct {
        bool animation;
        bool audio;
        std::vector<const char*> written;
        std::vector<const char*> left;
    } cases[] = {
        {true, true, {"AnimStack::bare", "AnimLayer::Base Layer", "AnimStack::voiced", "AudioLayer::voices",
                      "Audio::voice", "AnimCurveNode::curves"}, {}},
        {false, true, {"AnimStack::voiced", "AnimLayer::first", "AudioLayer::voices", "Audio::voice"},
         {"AnimStack::bare", "AnimCurveNode::curves", "Base Layer"}},
        {true, false, {"AnimStack::bare", "AnimStack::voiced"}, {"AudioLayer::voices", "Audio::voice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "animation " << c.animation << " audio " << c.audio);
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Animation", c.animation);
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Audio", c.audio);
        VykScene* scene = VykScene::Create(mManager, "myScene");
        // This stack gets no layer. With animation on, the file still shows "AnimLayer::Base
        // Layer", which the writer adds for the time of the write.
        VykAnimStack* bare = VykAnimStack::Create(scene, "bare");
        VykAnimStack* voiced = VykAnimStack::Create(scene, "voiced");
        VykAnimLayer* first = VykAnimLayer::Create(scene, "first");
        voiced->AddMember(first);
        VykAnimCurveNode* curves = VykAnimCurveNode::Create(scene, "curves");
        first->AddMember(curves);
        VykAudioLayer* voices = VykAudioLayer::Create(scene, "voices");
        voiced->AddMember(voices);
        VykAudio* voice = VykAudio::Create(scene, "voice");
        voices->AddMember(voice);
        const std::string path = PathOf("options.vyk");
        ASSERT_TRUE(Export(scene, path, 1));
        const std::string text = ReadAll(path);
        // The written names are searched with their quotes, so the whole name has to match. The
        // names left out are searched without quotes, which also finds them as a part of a longer
        // text.
        for (const char* name : c.written)
            EXPECT_NE(text.find(std::string("\"") + name + "\""), std::string::npos) << name;
        for (const char* name : c.left)
            EXPECT_EQ(text.find(name), std::string::npos) << name;
        // Afterwards every object is savable again and the added layer gone.
        for (VykObject* object : std::initializer_list<VykObject*>{bare, voiced, first, curves, voices, voice})
            EXPECT_TRUE(object->GetObjectFlags(eVykObjectSavable)) << object->GetName();
        // The added layer must be gone as a source of the stack too, not just from the scene, or a
        // second write would start from a changed scene.
        EXPECT_EQ(bare->GetRootProperty().GetSrcObjectCount(), 0);
        EXPECT_EQ(ObjectsByName(scene).count("Base Layer"), 0u);
        scene->Destroy();
    }
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7Objects, ObjectsOfNestedDocumentsLoseTheDocumentNameAsPrefix)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykDocument* sub = VykDocument::Create(scene, "sub");
    // Only the name of the object's own document is taken off: "sub::thing" in "sub" is read as
    // "thing", while "other::kept" has a prefix that is not the document's name and stays whole.
    VykObjectMetaData::Create(sub, "sub::thing");
    VykObjectMetaData::Create(sub, "other::kept");
    VykObjectMetaData::Create(scene, "myScene::top");
    const std::string path = PathOf("prefixes.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    VykScene* read = VykScene::Create(mManager, "target");
    ASSERT_EQ(Import(read, path), 0);
    const auto objects = ObjectsByName(read);
    EXPECT_EQ(objects.count("thing"), 1u);
    EXPECT_EQ(objects.count("other::kept"), 1u);
    // The read document itself is not nested: its objects keep their names.
    EXPECT_EQ(objects.count("myScene::top"), 1u);
}

TEST(NativeReader7Helpers, ProducerCameraNamesAndNameIndices)
{
    // The prefix goes only if the rest is one of the known camera names in the exact spelling.
    // "Producer top" differs in one letter's case and "Other" is no such name, so both keep
    // "Model::". A name without the prefix comes back as it is.
    const struct {
        const char* in;
        const char* out;
    } names[] = {{"Model::Producer Top", "Producer Top"},
                 {"Model::Camera Switcher", "Camera Switcher"},
                 {"Model::Producer top", "Model::Producer top"},
                 {"Producer Top", "Producer Top"},
                 {"Model::Other", "Model::Other"}};
    for (const auto& n : names)
        EXPECT_EQ(VykNativeReader7Impl::ProducerCameraNameFromModelName(n.in), n.out) << n.in;
    VykString a("alpha");
    VykString b("beta");
    // The list holds pointers and not copies, so the two strings have to live as long as it is
    // used.
    VykArray<VykString*> list;
    list.Add(&a);
    list.Add(&b);
    // "beta" stands at index 1 and at index 2, and the search returns the first. It also respects
    // case and answers -1 for a null name.
    list.Add(&b);
    EXPECT_EQ(VykNativeReader7Impl::FindNameIndex("beta", list), 1);
    EXPECT_EQ(VykNativeReader7Impl::FindNameIndex("Beta", list), -1);
    EXPECT_EQ(VykNativeReader7Impl::FindNameIndex(nullptr, list), -1);
    EXPECT_TRUE(VykCheckFilePassword(nullptr, "x"));
}

} // namespace vyk7_test

namespace vyk7_test {

// A take file: a VYK file whose top level describes one take (written under
// the field IO's own extension, then renamed).
void WriteTakeFile(const std::string& takePath, const char* comments)
{
    const std::string path = takePath + ".vyk";
    // The field IO reports its errors into this status. It is checked after Close, so an error
    // from writing the last data is seen too, and the file is closed before it is renamed.
    VykStatus status;
    VykFieldIO io(false, &status);
    VykHeaderInfo info;
    info.fileVersion = 7400;
    ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, 7400, true, false));
    ASSERT_TRUE(io.WriteHeader(&info));
    io.WriteStringField("Comments", comments);
    // The two spans have different values, 10 to 20 and 30 to 40, so a reader that mixed up the
    // local and the reference time would be noticed.
    io.WriteTimeSpanField("LocalTime", VykTimeSpan(VykTime(10), VykTime(20)));
    io.WriteTimeSpanField("ReferenceTime", VykTimeSpan(VykTime(30), VykTime(40)));
    io.CloseSection();
    io.Close();
    ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
    std::filesystem::rename(path, takePath);
}

TEST_F(NativeVyk7Objects, TakeFilesAreOpenedOnlyBesideTheFile)
{
    // The main file goes one directory deeper than the test's own. That leaves room for a take
    // file outside the main file's directory which "../evil" would reach.
    std::filesystem::create_directories(PathOf("inner"));
    VykScene* scene = VykScene::Create(mManager, "myScene");
    for (const char* name : {"good", "../evil", "/tmp/absolute"}) {
        ASSERT_TRUE(scene->CreateAnimStackWithLayer(name));
        VykAnimStack* stack = static_cast<VykAnimStack*>(
            scene->GetRootProperty().FindSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId), name));
        ASSERT_NE(stack, nullptr);
        // The description in the main file differs from those in the take files. The text that
        // comes back therefore tells which of the two sources the reader used.
        stack->Description.Set(VykString("from the block"));
    }
    const std::string path = PathOf("inner/main.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    WriteTakeFile(PathOf("inner/good.tak"), "from the good take file");
    // Seen from the directory "inner", the name "../evil" with its extension leads to exactly this
    // file. It exists and is a valid take file, so its text is missing below because the reader
    // did not take it, not because it was not there.
    WriteTakeFile(PathOf("evil.tak"), "from a file outside");

    // The reader is used directly, because the take list is wanted without importing a scene. The
    // file has to be opened and its read options fetched before the takes are asked for.
    VykNativeReader7 reader(mManager, nullptr, 0, nullptr);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ASSERT_TRUE(reader.GetReadOptions(true));
    VykArray<VykTakeInfo*>* takes = reader.GetTakeInfo();
    ASSERT_NE(takes, nullptr);
    ASSERT_EQ(takes->GetCount(), 3);
    std::map<std::string, std::string> descriptions;
    for (VykTakeInfo* take : *takes)
        descriptions[take->name.Buffer()] = take->description.Buffer();
    EXPECT_EQ(descriptions["good"], "from the good take file");
    EXPECT_EQ(descriptions["../evil"], "from the block");
    EXPECT_EQ(descriptions["/tmp/absolute"], "from the block");
    // The takes come in the order in which they were created, so index 0 is "good". Its local time
    // of 10 to 20 comes from the take file's "LocalTime" field.
    const VykTakeInfo* good = (*takes)[0];
    EXPECT_EQ(good->localTimeSpan, VykTimeSpan(VykTime(10), VykTime(20)));
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7Objects, PropertyTemplatesGiveTheDefaultsOfTheRecordsRead)
{
    const std::string path = PathOf("template.vyk");
    {
        // The writer lives in a block of its own, so the field IO and its status are gone before
        // the import opens the same file.
        VykStatus status;
        VykFieldIO io(false, &status);
        io.SetVersion7Mode(true);
        VykHeaderInfo info;
        info.fileVersion = 7400;
        ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, 7400, false, false));
        ASSERT_TRUE(io.WriteHeader(&info));
        // Writes a whole property block with a single property in it: four strings that describe
        // it, then the three values. The templates and the records use the same layout, so one
        // helper serves both.
        const auto offset = [&](double x, double y, double z) {
            io.BeginWriteField("Properties70");
            io.BeginWriteBlock();
            io.BeginWriteField("P");
            io.WriteString("RotationOffset");
            io.WriteString("Vector3D");
            io.WriteString("Vector");
            io.WriteString("");
            io.WriteDouble(x);
            io.WriteDouble(y);
            io.WriteDouble(z);
            io.EndWriteField();
            io.EndWriteBlockAndField();
        };
        io.BeginWriteField("Definitions");
        io.BeginWriteBlock();
        // The repeated "Model" entry stands after another type, so the reader has to recognise a
        // type it has seen before and not merely the one just read.
        for (const char* type : {"Model", "Character", "Model"}) {
            io.BeginWriteField("ObjectType");
            io.WriteString(type);
            io.BeginWriteBlock();
            io.BeginWriteField("PropertyTemplate");
            io.WriteString("VykNode");
            io.BeginWriteBlock();
            // The second "Model" entry and its template are skipped.
            if (std::string(type) == "Model")
                offset(1, 2, 3);
            io.EndWriteBlockAndField();
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        // The first node has an empty block and so depends on the template. The second one has a
        // property of its own that must win over the template.
        for (const char* name : {"Model::templated", "Model::own"}) {
            io.BeginWriteField("Model");
            io.WriteInt64(std::string(name) == "Model::own" ? 2 : 1);
            io.WriteString(name);
            io.WriteString("");
            io.BeginWriteBlock();
            if (std::string(name) == "Model::own")
                offset(4, 5, 6);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
        io.CloseSection();
        io.Close();
        ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
    }
    VykScene* read = VykScene::Create(mManager, "target");
    ASSERT_EQ(Import(read, path), 0);
    const auto objects = ObjectsByName(read);
    ASSERT_EQ(objects.count("templated"), 1u);
    ASSERT_EQ(objects.count("own"), 1u);
    // Expected are 1 and 3 from the template for "templated", and 4 and 6 from its own record for
    // "own". The first and the last component are enough to see a wrong source or a shifted order.
    const VykDouble3 templated = objects.at("templated")->FindProperty("RotationOffset").GetDouble3();
    EXPECT_EQ(templated[0], 1.0);
    EXPECT_EQ(templated[2], 3.0);
    const VykDouble3 own = objects.at("own")->FindProperty("RotationOffset").GetDouble3();
    EXPECT_EQ(own[0], 4.0);
    EXPECT_EQ(own[2], 6.0);
    // A fresh node keeps the class default.
    VykNode* fresh = VykNode::Create(read, "fresh");
    EXPECT_EQ(fresh->FindProperty("RotationOffset").GetDouble3()[0], 0.0);
}

} // namespace vyk7_test

namespace vyk7_test {

void RecordReferencedDocument(const VykEventReferencedDocument* event, void* userData)
{
    // The caller's user data has to be a vector of strings that outlives the import. The four
    // fields are joined with "|", so one text shows which field differs and an empty field can
    // still be seen.
    auto* seen = static_cast<std::vector<std::string>*>(userData);
    seen->push_back(std::string(event->mFilePathUrl.Buffer()) + "|" + event->mObjectType.Buffer() + "|" +
                    event->mParentPath.Buffer() + "|" + event->mDocumentName.Buffer());
}

TEST_F(NativeVyk7Objects, ExternalReferencesNameTheirDocumentAndMissingOnesAreReported)
{
    mSettings->SetBool("Export|AdvOptGrp|Vyk|COLLAPSE EXTERNALS", false);
    // The library is nested in another document, so the path to it has two parts. The file has to
    // list them from the outside in: "outer", then "library".
    VykDocument* outer = VykDocument::Create(mManager, "outer");
    VykDocument* library = VykDocument::Create(outer, "library");
    // The address is set as a full path below the test's directory. The file is written in that
    // directory too, so it is expected to hold the relative form "lib/library.vyk".
    library->GetDocumentInfo()->SrcDocumentUrl.Set(VykString(PathOf("lib/library.vyk").c_str()));
    VykObjectMetaData* shared = VykObjectMetaData::Create(library, "shared");
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykObject* instance = shared->Clone(1, scene);
    ASSERT_NE(instance, nullptr);
    instance->SetName("instance");
    const std::string path = PathOf("refs.vyk");
    ASSERT_TRUE(Export(scene, path, 1));
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("FilePathUrl: \"lib/library.vyk\""), std::string::npos);
    EXPECT_NE(text.find("Reference: \"Reference_1\", \"External\""), std::string::npos);
    EXPECT_NE(text.find("DocumentPath: \"outer\", \"library\""), std::string::npos);

    // The referenced document's event goes to the read document's listeners.
    std::vector<std::string> seen;
    VykScene* read = VykScene::Create(mManager, "target");
    read->GetListeners().Add(new VykFuncEventHandler<VykEventReferencedDocument>(&RecordReferencedDocument, &seen));
    ASSERT_EQ(Import(read, path), 0);
    // The whole vector is compared, so a second event for the same document would fail the test as
    // well.
    EXPECT_EQ(seen, (std::vector<std::string>{"lib/library.vyk|Document|outer|library"}));
    EXPECT_EQ(ObjectsByName(read).at("instance")->GetReferenceSource(), shared);

    // Without the library in memory the reference stays open: code 1, and
    // the object is read as a plain one.
    outer->Destroy(true);
    VykImporter* importer = VykImporter::Create(mManager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
    VykScene* alone = VykScene::Create(mManager, "alone");
    // Import answers true although a reference stayed open. A caller who wants to know about it
    // has to look at the status too, which carries the code and the text checked below.
    EXPECT_TRUE(importer->Import(alone, false));
    EXPECT_EQ(importer->GetStatus().GetCode(), VykStatus::UnknownError);
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "Unresolved external references");
    importer->Destroy();
    const auto objects = ObjectsByName(alone);
    ASSERT_EQ(objects.count("instance"), 1u);
    EXPECT_EQ(objects.at("instance")->GetReferenceSource(), nullptr);
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7Objects, LoadedPlugInsWriteTheirParameterRecords)
{
    ASSERT_TRUE(mManager->LoadPlugin(VYK_TEST_FORMAT_PLUGIN));
    // One plug-in object has to be registered, since the count of parameter records expected in
    // the file follows from it.
    ASSERT_EQ(mManager->GetPluginObjectCount(), 1);
    VykScene* scene = VykScene::Create(mManager, "myScene");
    const std::string path = PathOf("plugins.vyk");
    ASSERT_TRUE(Export(scene, path, 1));
    const std::string text = ReadAll(path);
    const size_t type = text.find("ObjectType: \"PluginParameters\"");
    ASSERT_NE(type, std::string::npos);
    // The search starts at the type's entry, so a count that belongs to an earlier type cannot
    // satisfy it.
    EXPECT_NE(text.find("Count: 1", type), std::string::npos);
    EXPECT_NE(text.find("PluginParameters: "), std::string::npos);
    EXPECT_NE(text.find("\"good test plug-in\", \"1.0\""), std::string::npos);
    // The definitions count the parameter objects too.
    const size_t definitions = text.find("Definitions:");
    // If the section were missing, the position would be npos, and a search from there finds
    // nothing. The check then fails and does not match a count somewhere else in the file.
    EXPECT_NE(text.find("Count: 2", definitions), std::string::npos);
    VykScene* read = VykScene::Create(mManager, "target");
    EXPECT_EQ(Import(read, path), 0);
    // The plug-ins are unloaded after the read, so the parameter records are both written and read
    // while the plug-in is there.
    EXPECT_TRUE(mManager->UnloadPlugins());
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7Objects, ADocumentThatIsNoSceneTravelsWithItsObjects)
{
    VykDocument* document = VykDocument::Create(mManager, "plainDocument");
    VykCollection* collection = VykCollection::Create(document, "bag");
    VykObjectMetaData* member = VykObjectMetaData::Create(document, "member");
    collection->AddMember(member);
    VykProperty::CreateOnObject(member, VykGetStandardDataType(VykStandardDataType::Integer), "count", "").Set(7);
    const std::string path = PathOf("document.vyk");
    ASSERT_TRUE(Export(document, path, 1));
    const std::string text = ReadAll(path);
    // A plain document has no global settings, so the writer must not put out a section for them.
    EXPECT_EQ(text.find("GlobalSettings:"), std::string::npos);

    VykDocument* read = VykDocument::Create(mManager, "target");
    VykImporter* importer = VykImporter::Create(mManager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
    ASSERT_TRUE(importer->Import(read, false));
    importer->Destroy();
    // The name from the file has replaced "target", as it does for a scene.
    EXPECT_STREQ(read->GetName(), "plainDocument");
    const auto objects = ObjectsByName(read);
    ASSERT_EQ(objects.count("bag"), 1u);
    ASSERT_EQ(objects.count("member"), 1u);
    EXPECT_EQ(objects.at("bag")->GetRuntimeClassId(), VykCollection::ClassId);
    EXPECT_EQ(objects.at("member")->FindProperty("count").GetInt(), 7);
    // Membership in the collection is an ordinary connection, so comparing the connections also
    // shows that the member is back in the bag.
    EXPECT_EQ(ConnectionsOf(objects.at("bag")), ConnectionsOf(collection));
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7Objects, CharactersAreCountedUnderTheirOwnTypeWhileCharactersAreWritten)
{
    for (const bool characters : {true, false}) {
        SCOPED_TRACE(characters);
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Character", characters);
        VykScene* scene = VykScene::Create(mManager, "myScene");
        ASSERT_NE(VykCharacter::Create(scene, "hero"), nullptr);
        const std::string path = PathOf("character.vyk");
        ASSERT_TRUE(Export(scene, path, 1));
        const std::string text = ReadAll(path);
        // With characters on, the type list has an entry "Character" and none for "Constraint".
        // With them off it is the other way round, although the scene is built in the same way in
        // both rounds.
        EXPECT_EQ(text.find("ObjectType: \"Character\"") != std::string::npos, characters);
        EXPECT_EQ(text.find("ObjectType: \"Constraint\"") != std::string::npos, !characters);
        VykScene* read = VykScene::Create(mManager, "target");
        ASSERT_EQ(Import(read, path), 0);
        // Without characters the record itself is left out.
        const auto objects = ObjectsByName(read);
        ASSERT_EQ(objects.count("hero"), characters ? 1u : 0u);
        if (characters) {
            EXPECT_TRUE(objects.at("hero")->GetClassId().Is(VykCharacter::ClassId));
        }
        scene->Destroy();
        read->Destroy();
    }
}

} // namespace vyk7_test

namespace vyk7_test {

TEST_F(NativeVyk7Objects, AHierarchyWithALoopIsRefusedUnlessTheCheckIsRelaxed)
{
    VykScene* scene = VykScene::Create(mManager, "loop");
    VykNode* a = VykNode::Create(scene, "a");
    VykNode* b = VykNode::Create(scene, "b");
    ASSERT_TRUE(scene->GetRootNode()->AddChild(a));
    ASSERT_TRUE(a->AddChild(b));
    // A raw connection, as a damaged file could hold: a is also b's child.
    ASSERT_TRUE(b->GetRootProperty().ConnectSrcObject(a));
    const std::string path = PathOf("loop.vyk");
    ASSERT_TRUE(Export(scene, path, 0));

    VykScene* read = VykScene::Create(mManager, "read");
    EXPECT_NE(Import(read, path), 0);
    // The same file is read into the same scene again, so the changed setting is the reason for
    // the different result. Finding "b" afterwards shows that the nodes in the loop were read.
    ASSERT_TRUE(mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck", true));
    EXPECT_EQ(Import(read, path), 0);
    EXPECT_TRUE(ObjectsByName(read).count("b"));
    scene->Destroy();
    read->Destroy();
}

// A file naming an object of the document it is read into: the read
// replaces that document, so the reference stays open, as it would were the
// document emptied first, and never reaches an object the read destroys.
TEST_F(NativeVyk7Objects, AReferenceIntoTheDocumentTheReadReplacesStaysOpen)
{
    mSettings->SetBool("Export|AdvOptGrp|Vyk|COLLAPSE EXTERNALS", false);
    VykScene* target = VykScene::Create(mManager, "target");
    VykDocument* library = VykDocument::Create(target, "library");
    VykObjectMetaData* shared = VykObjectMetaData::Create(library, "shared");
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykObject* instance = shared->Clone(1, scene);
    ASSERT_NE(instance, nullptr);
    instance->SetName("instance");
    const std::string path = PathOf("into-target.vyk");
    ASSERT_TRUE(Export(scene, path, 1));

    VykImporter* importer = VykImporter::Create(mManager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
    // The import goes into the document that owns the shared object. The pointers to the library
    // and to the shared object must not be used after this call, because the read replaces what
    // the target held.
    EXPECT_TRUE(importer->Import(target, false));
    EXPECT_EQ(importer->GetStatus().GetCode(), VykStatus::UnknownError);
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "Unresolved external references");
    importer->Destroy();
    const auto objects = ObjectsByName(target);
    ASSERT_EQ(objects.count("instance"), 1u);
    EXPECT_EQ(objects.at("instance")->GetReferenceSource(), nullptr);
}

} // namespace vyk7_test

namespace vyk7_test {

// One exporter writes the scene again and again; each write follows the
// switch as it stands when the write starts, though a write reads each
// switch once.
TEST_F(NativeVyk7Objects, AnExporterWritingAgainFollowsASwitchChangedBetweenTheWrites)
{
    VykScene* scene = VykScene::Create(mManager, "myScene");
    ASSERT_NE(VykCharacter::Create(scene, "hero"), nullptr);
    const std::string path = PathOf("again.vyk");
    VykExporter* exporter = VykExporter::Create(mManager, "");
    // The exporter is initialized once, outside the loop, and gets the settings object that the
    // loop changes. A value kept from here or from the previous write would fail in the second or
    // third round.
    ASSERT_TRUE(exporter->Initialize(path.c_str(), 1, mSettings));
    // On, off and on again, so the switch is tested in both directions. A writer that only ever
    // turned characters off would pass the first two rounds and fail the third.
    for (const bool characters : {true, false, true}) {
        SCOPED_TRACE(characters);
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Character", characters);
        ASSERT_TRUE(exporter->Export(scene, false));
        // Each write goes to the same path, so the text read here has to be that of the latest
        // write and not an addition to the earlier one.
        const std::string text = ReadAll(path);
        EXPECT_EQ(text.find("ObjectType: \"Character\"") != std::string::npos, characters);
        EXPECT_EQ(text.find("ObjectType: \"Constraint\"") != std::string::npos, !characters);
    }
    exporter->Destroy();
    scene->Destroy();
}

} // namespace vyk7_test

namespace vyk7_test {

// The flags of a user property read back as written: the single switches and
// both four-bit groups, whether or not the switches differ from the flags the
// reader finds on the property.
TEST_F(NativeVyk7Objects, UserPropertyFlagsAndFlagGroupsReadBackAsWritten)
{
    const struct {
        bool animatable;
        bool hidden;
        uint32_t groupL;
        uint32_t groupM;
    } cases[] = {{false, false, 0u, 0u}, {false, false, 5u, 0u}, {false, false, 0u, 0xAu},
                 {true, true, 0xFu, 3u}, {true, false, 9u, 6u}, {false, true, 0u, 0xFu}};
    // The first mask covers the bits 7 to 10 and the second the bits 11 to 14, the same bits that
    // the loop below sets.
    const uint32_t groups = 0x780u | 0x7800u;
    for (const int format : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << format << " " << c.animatable << c.hidden << " " << c.groupL << " "
                                              << c.groupM);
            VykScene* scene = VykScene::Create(mManager, "myScene");
            VykNode* node = VykNode::Create(scene, "holder");
            scene->GetRootNode()->AddChild(node);
            VykProperty property = VykProperty::CreateOnObject(
                node, VykGetStandardDataType(VykStandardDataType::Number), "flagged", "");
            ASSERT_TRUE(property.IsValid());
            // The flag marks the property as the user's own. The read checks at the end that it is
            // still set.
            property.ModifyFlag(eVykPropertyUserDefined, true);
            property.ModifyFlag(eVykPropertyAnimatable, c.animatable);
            property.ModifyFlag(eVykPropertyHidden, c.hidden);
            // Bit 0 of a group goes to bit 7 or bit 11 of the flags. For example groupL 5 sets the
            // bits 7 and 9, which is 0x280, and groupM 0xA sets the bits 12 and 14, which is
            // 0x5000.
            for (int bit = 0; bit < 4; ++bit) {
                property.ModifyFlag(1u << (7 + bit), ((c.groupL >> bit) & 1u) != 0);
                property.ModifyFlag(1u << (11 + bit), ((c.groupM >> bit) & 1u) != 0);
            }
            // The flags are taken from the property after the changes and not computed from the
            // table, so the comparison uses what the property really held when it was written.
            const uint32_t written = property.GetFlags();
            const std::string path = PathOf("flags.vyk");
            ASSERT_TRUE(Export(scene, path, format));
            VykScene* read = VykScene::Create(mManager, "target");
            ASSERT_EQ(Import(read, path), 0);
            const auto objects = ObjectsByName(read);
            ASSERT_EQ(objects.count("holder"), 1u);
            const VykProperty back = objects.at("holder")->FindProperty("flagged");
            ASSERT_TRUE(back.IsValid());
            const uint32_t held = back.GetFlags();
            // Only the two groups are compared as a whole. Other bits may differ between the two
            // properties, and the single switches are checked one by one below.
            EXPECT_EQ(held & groups, written & groups);
            EXPECT_EQ((held & eVykPropertyAnimatable) != 0, c.animatable);
            EXPECT_EQ((held & eVykPropertyHidden) != 0, c.hidden);
            EXPECT_NE(held & eVykPropertyUserDefined, 0u);
            scene->Destroy();
            read->Destroy();
        }
    }
}

// Nested properties are written with their paths: siblings under one parent,
// a second parent with a child of the same name, a deeper level and a
// property back at the top all read back under their own paths.
TEST_F(NativeVyk7Objects, NestedPropertiesReadBackUnderTheirPaths)
{
    const VykDataType compound = VykGetStandardDataType(VykStandardDataType::Compound);
    const VykDataType number = VykGetStandardDataType(VykStandardDataType::Number);
    VykScene* scene = VykScene::Create(mManager, "myScene");
    VykObjectMetaData* holder = VykObjectMetaData::Create(scene, "holder");
    const VykProperty a = VykProperty::CreateOnObject(holder, compound, "A");
    const VykProperty b = VykProperty::CreateOnObject(holder, compound, "B");
    const VykProperty c = VykProperty::CreateChild(b, compound, "C");
    // The order makes the paths change in different ways: a sibling, another parent with the same
    // child name "X", one level deeper with "B|C|Z", back up to "B|W", and then to the top. An
    // invalid parent marks a property that sits directly on the object.
    const struct {
        VykProperty parent;
        const char* name;
        const char* path;
        double value;
    } cases[] = {{a, "X", "A|X", 1.0},     {a, "Y", "A|Y", 2.0}, {b, "X", "B|X", 3.0},
                 {c, "Z", "B|C|Z", 4.0}, {b, "W", "B|W", 5.0}, {VykProperty(), "top", "top", 6.0}};
    for (const auto& entry : cases) {
        VykProperty property = entry.parent.IsValid() ? VykProperty::CreateChild(entry.parent, number, entry.name)
                                                      : VykProperty::CreateOnObject(holder, number, entry.name);
        ASSERT_TRUE(property.IsValid()) << entry.path;
        // This loop flags just the properties that carry a value. The compounds A, B and C are not
        // touched here, but the paths can be found after the read only if they are there again.
        property.ModifyFlag(eVykPropertyUserDefined, true);
        property.Set(entry.value);
    }
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format);
        const std::string path = PathOf("nested.vyk");
        ASSERT_TRUE(Export(scene, path, format));
        VykScene* read = VykScene::Create(mManager, "target");
        ASSERT_EQ(Import(read, path), 0);
        const auto objects = ObjectsByName(read);
        ASSERT_EQ(objects.count("holder"), 1u);
        const VykProperty root = objects.at("holder")->GetRootProperty();
        for (const auto& entry : cases) {
            // The path is looked up from the root with "|" between the levels, so "B|X" has to
            // give 3.0 and not the 1.0 of "A|X".
            const VykProperty back = root.FindHierarchical(entry.path);
            ASSERT_TRUE(back.IsValid()) << entry.path;
            // The start value 0.0 is none of the expected values 1.0 to 6.0, so a Get that left it
            // unchanged could not pass as a correct read.
            double value = 0.0;
            EXPECT_TRUE(back.Get(value)) << entry.path;
            EXPECT_EQ(value, entry.value) << entry.path;
        }
        // Only the read scene goes after each file type. The written one is used for both and is
        // destroyed after the loop.
        read->Destroy();
    }
    scene->Destroy();
}

} // namespace vyk7_test
