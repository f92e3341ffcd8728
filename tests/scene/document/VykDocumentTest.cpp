/*
 * Exercises a document through its public calls: member lists, the information object it owns,
 * paths, takes, animation stacks, off-loading, copying, reference walks and the making of media
 * clips. A test works on a manager that the fixture creates before it and destroys after it, so
 * objects left behind at the end of a test need no clean-up of their own. Ownership is checked by
 * counting live informations, with a count taken first and later ones compared with it. Small
 * helpers turn the library's arrays into vectors of strings, so that order and content are checked
 * in one comparison.
 */
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykSwapStore.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_document_test {

// Pointers obtained from the helpers are good only inside one test: the manager they were created
// with goes in TearDown, and the next test gets a new fixture object with a new manager.
class VykDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    // Runs even when an ASSERT has left the test body early, so a failing test still gives back
    // its manager.
    void TearDown() override { mManager->Destroy(); }

    VykDocument* NewDocument(const char* name) { return VykDocument::Create(mManager, name); }
    VykObject* NewObject(const char* name) { return VykObject::Create(mManager, name); }

    // Keeps the order of the array and writes a null entry as "(null)", so a hole shows up as a
    // readable difference instead of a crash while the message is built.
    template <typename T>
    static std::vector<std::string> Names(const VykArray<T*>& objects)
    {
        std::vector<std::string> names;
        for (const T* object : objects)
            names.emplace_back(object ? object->GetName() : "(null)");
        return names;
    }

    // Copies the characters, so the result stays good after the strings are deleted. Entries are
    // dereferenced unchecked: the array must hold no null pointers.
    static std::vector<std::string> Texts(const VykArray<VykString*>& texts)
    {
        std::vector<std::string> result;
        for (const VykString* text : texts)
            result.emplace_back(text->Buffer());
        return result;
    }

    // Makes the reference span one unit wider than the local span at both ends, so that a mix-up
    // of the two cannot pass unseen. With start 20 and stop 30 the local span is 20 to 30 and the
    // reference span 19 to 31.
    static VykTakeInfo Take(const char* name, const char* description, int64_t start, int64_t stop)
    {
        VykTakeInfo take;
        take.name = name;
        take.description = description;
        take.localTimeSpan.Set(VykTime(start), VykTime(stop));
        take.referenceTimeSpan.Set(VykTime(start - 1), VykTime(stop + 1));
        return take;
    }

    // Counts the live document informations of a manager (the fixture's by default).
    int InfoCount(VykManager* manager = nullptr) const
    {
        // The number includes informations that no test created, so it means something only as a
        // difference from an earlier count.
        return VykDocumentInfo::ClassId.GetInstanceCount(manager ? manager : mManager);
    }

    VykManager* mManager = nullptr;
};

// Two documents are made so that an information shared between new documents would show up as
// equal pointers.
TEST_F(VykDocumentTest, ANewDocumentHasItsOwnEmptyInformationAndNothingElse)
{
    VykDocument* a = NewDocument("a");
    VykDocument* b = NewDocument("b");
    // Fatal checks, because the lines below read through these pointers.
    ASSERT_NE(a->GetDocumentInfo(), nullptr);
    ASSERT_NE(b->GetDocumentInfo(), nullptr);
    EXPECT_NE(a->GetDocumentInfo(), b->GetDocumentInfo());
    EXPECT_STREQ(a->GetDocumentInfo()->GetName(), "");
    EXPECT_EQ(a->GetMemberCount(), 0);
    EXPECT_EQ(a->GetRootMemberCount(), 0);
    EXPECT_EQ(a->GetTakeInfoCount(), 0);
    EXPECT_EQ(a->GetOffloadPeripheral(), nullptr);
    EXPECT_STREQ(a->ActiveAnimStackName.GetString(), "");
    // The information is the document's alone: the manager does not list it.
    for (int i = 0; i < mManager->GetObjectCount(); ++i)
        EXPECT_NE(mManager->GetObject(i), a->GetDocumentInfo());
}

// Follows one count through the changes of ownership. Creating the document adds one, handing back
// or replacing the information keeps the total, and destroying the document takes it back to the
// start.
TEST_F(VykDocumentTest, TheInformationLivesAndDiesWithItsDocument)
{
    const int before = InfoCount();
    VykDocument* document = NewDocument("document");
    EXPECT_EQ(InfoCount(), before + 1);

    // Handing back the information already held keeps it usable.
    VykDocumentInfo* own = document->GetDocumentInfo();
    // A setter that destroyed the old information before looking at the new one would free the
    // very object it is about to store. The write through the same pointer and the unchanged count
    // below guard against that.
    document->SetDocumentInfo(own);
    EXPECT_EQ(document->GetDocumentInfo(), own);
    own->mTitle = "still here";
    EXPECT_EQ(InfoCount(), before + 1);

    // A new information replaces (and destroys) the old one.
    VykDocumentInfo* replacement = VykDocumentInfo::Create(mManager, "replacement");
    // Between the creation above and this call the count stands at before + 2: the document's
    // first information and the replacement. Taking the replacement destroys the first one, which
    // gives before + 1 again.
    document->SetDocumentInfo(replacement);
    EXPECT_EQ(document->GetDocumentInfo(), replacement);
    EXPECT_EQ(InfoCount(), before + 1);

    document->Destroy();
    EXPECT_EQ(InfoCount(), before);

    VykDocument* empty = NewDocument("empty");
    // Null is a valid argument: the information held so far is destroyed and the document goes on
    // without one, so the count drops from before + 1 to before.
    empty->SetDocumentInfo(nullptr);
    EXPECT_EQ(empty->GetDocumentInfo(), nullptr);
    EXPECT_EQ(InfoCount(), before);

    // Destroyed directly, the information is forgotten by its document.
    VykDocument* held = NewDocument("held");
    // The document has to drop its pointer when the information goes by another route. Otherwise
    // its own destruction at the end of this test would destroy the same object a second time.
    held->GetDocumentInfo()->Destroy();
    EXPECT_EQ(held->GetDocumentInfo(), nullptr);
    EXPECT_EQ(InfoCount(), before);
    held->Destroy();
}

// Runs the same set-up through three orders of destruction. A leak would leave the final count too
// high, and a second destruction would work on a freed object.
TEST_F(VykDocumentTest, AnInformationHandedInIsDestroyedExactlyOnceWhateverGoesFirst)
{
    enum class Order { DocumentFirst, ManagerWithBothAlive, ManagerClearsAroundASystemDocument };
    const struct {
        Order order;
        const char* label;
    } cases[] = {
        {Order::DocumentFirst, "document destroyed first"},
        {Order::ManagerWithBothAlive, "manager destroyed with both alive"},
        {Order::ManagerClearsAroundASystemDocument, "manager clears its objects, the document stays"},
    };
    for (const auto& c : cases) {
        // The cases share their check lines, so the label is what tells which order failed.
        SCOPED_TRACE(c.label);
        // A manager of its own, so that the class records outlive it. Its
        // libraries hold informations of their own.
        const int beforeManager = InfoCount();
        VykManager* manager = VykManager::Create(VykSceneKernelRoles());
        // Taken after the manager exists, so it already includes what the manager's libraries
        // hold, and the differences below come from the document alone.
        const int before = InfoCount(manager);
        VykDocument* document = VykDocument::Create(manager, "document");
        VykDocumentInfo* info = VykDocumentInfo::Create(manager, "user");
        info->mTitle = "kept";
        // Two informations are alive before this call, the document's first one and the one made
        // by hand. The first is destroyed here, which is why the count below is before + 1 and not
        // before + 2.
        document->SetDocumentInfo(info);

        // The document owns it now: the manager no longer lists it.
        for (int i = 0; i < manager->GetObjectCount(); ++i)
            EXPECT_NE(manager->GetObject(i), info);
        EXPECT_EQ(InfoCount(manager), before + 1);

        switch (c.order) {
        case Order::DocumentFirst:
            document->Destroy();
            EXPECT_EQ(InfoCount(manager), before);
            break;
        // Nothing is destroyed here on purpose: the call after the switch has to cope with the
        // document and its information both alive.
        case Order::ManagerWithBothAlive:
            break;
        case Order::ManagerClearsAroundASystemDocument:
            // The system flag makes the document survive the clearing. The information carries no
            // such flag, yet it must survive too, because it belongs to the document and is no
            // longer on the manager's list.
            document->SetObjectFlags(eVykObjectSystem, true);
            manager->DestroyAllObjects();
            ASSERT_EQ(document->GetDocumentInfo(), info);
            EXPECT_STREQ(info->mTitle, "kept");
            EXPECT_EQ(InfoCount(manager), before + 1);
            break;
        }
        // Common to the three cases. In the last one it is this call that ends the document kept
        // by its flag, together with its information.
        manager->Destroy();
        // The inner manager is gone by now, so the count is read through the fixture's manager and
        // compared with the value from before the inner one existed.
        EXPECT_EQ(InfoCount(), beforeManager);
    }
}

// Ownership moves with the pointer: one information has one document at a time.
TEST_F(VykDocumentTest, AnInformationGivenToAnotherDocumentLeavesTheFirst)
{
    const int before = InfoCount();
    VykDocument* first = NewDocument("first");
    VykDocument* second = NewDocument("second");
    VykDocumentInfo* info = first->GetDocumentInfo();
    info->mAuthor = "moved";

    // Two documents start with two informations, before + 2. The second document's own one is
    // destroyed to make room and the first document is left with null, so one remains.
    second->SetDocumentInfo(info);

    EXPECT_EQ(first->GetDocumentInfo(), nullptr);
    EXPECT_EQ(second->GetDocumentInfo(), info);
    EXPECT_EQ(InfoCount(), before + 1);
    // Must not take the moved information along. The author is read through the second document
    // afterwards to show that it is still there.
    first->Destroy();
    EXPECT_STREQ(second->GetDocumentInfo()->mAuthor, "moved");
    second->Destroy();
    EXPECT_EQ(InfoCount(), before);
}

// A document takes an object as a member once, whichever call is used to make the connection.
TEST_F(VykDocumentTest, RefusesAnObjectThatIsAlreadyAMember)
{
    VykDocument* document = NewDocument("document");
    VykObject* object = NewObject("object");
    ASSERT_TRUE(document->AddMember(object));
    EXPECT_EQ(object->GetDocument(), document);

    // From either end of the connection.
    EXPECT_FALSE(document->AddMember(object));
    // These two calls go round AddMember and connect the properties directly, one from the
    // document and one from the object. The refusal therefore has to work at the level of the
    // connection and not just in AddMember.
    EXPECT_FALSE(document->GetRootProperty().ConnectSrcObject(object));
    EXPECT_FALSE(object->GetRootProperty().ConnectDstObject(document));
    EXPECT_EQ(document->GetMemberCount(), 1);
    // Checks the object's side as well: a refusal that worked at one end only would leave two
    // destinations here.
    EXPECT_EQ(object->GetRootProperty().GetDstObjectCount(), 1);

    // Another document still takes it.
    VykDocument* other = NewDocument("other");
    // The rule holds per document. Being a member of one does not keep an object out of another.
    EXPECT_TRUE(other->AddMember(object));
}

// Objects connected to the SourceObject property form the root list, those given to AddMember the
// ordinary one, and neither list shows the entries of the other.
TEST_F(VykDocumentTest, RootMembersAreASeparateList)
{
    VykDocument* document = NewDocument("document");
    VykObject* member = NewObject("member");
    VykObject* root = NewObject("root");
    VykDocument* nested = NewDocument("nested");
    document->AddMember(member);
    ASSERT_TRUE(document->SourceObject.ConnectSrcObject(root));
    ASSERT_TRUE(document->SourceObject.ConnectSrcObject(nested));

    EXPECT_TRUE(document->IsRootMember(root));
    EXPECT_FALSE(document->IsRootMember(member));
    EXPECT_FALSE(document->IsRootMember(nullptr));
    EXPECT_FALSE(document->IsMember(root));
    EXPECT_EQ(document->GetRootMemberCount(), 2);
    // Indices follow the order of connection: "root" is 0 and "nested" is 1. With two entries, 2
    // and -1 lie outside the list and give null.
    EXPECT_EQ(document->GetRootMember(1), nested);
    EXPECT_EQ(document->GetRootMember(2), nullptr);
    EXPECT_EQ(document->GetRootMember(-1), nullptr);

    // With criteria, the index counts matching members only. The nested document is at 1 in the
    // whole list but at 0 among documents.
    const VykCriteria documents = VykCriteria::ObjectType(VykDocument::ClassId);
    EXPECT_EQ(document->GetRootMemberCount(documents), 1);
    EXPECT_EQ(document->GetRootMember(documents, 0), nested);
    EXPECT_EQ(document->GetRootMember(documents, 1), nullptr);
}

// Paths are built by going up from the object through its documents, and are read from the outside
// in with "::" between the names.
TEST_F(VykDocumentTest, PathsReadOutermostDocumentFirst)
{
    VykDocument* library = NewDocument("Lib");
    VykScene* scene = VykScene::Create(mManager, "myScene");
    ASSERT_NE(scene, nullptr);
    library->AddMember(scene);
    VykObject* cube = NewObject("Cube");
    scene->AddMember(cube);
    VykObject* loose = NewObject("loose");
    // The name carries the namespace as a prefix. The path leaves it out, so "ns:thing" reads as
    // "thing" below.
    VykObject* spaced = NewObject("ns:thing");
    spaced->SetNamespace("ns");

    EXPECT_STREQ(VykDocument::GetRootPathName(cube), "Lib::myScene::Cube");
    EXPECT_STREQ(VykDocument::GetRootPathName(scene), "Lib::myScene");
    EXPECT_STREQ(VykDocument::GetRootPathName(loose), "loose");
    EXPECT_STREQ(VykDocument::GetRootPathName(spaced), "thing");
    EXPECT_STREQ(VykDocument::GetRootPathName(nullptr), "");

    VykArray<VykObject*> chain;
    chain.Add(loose);
    // With true as the last argument the array is emptied first, so the "loose" entry added above
    // is gone from the result.
    VykDocument::GetDocumentChain(cube, chain, true);
    EXPECT_EQ(Names(chain), (std::vector<std::string>{"Lib", "myScene", "Cube"}));
    // With false the array keeps its content and the new chain goes in front of it, not behind:
    // "loose" comes before the three names left by the call above.
    VykDocument::GetDocumentChain(loose, chain, false);
    EXPECT_EQ(Names(chain), (std::vector<std::string>{"loose", "Lib", "myScene", "Cube"}));
}

// A child has at most one parent when it is moved with SetDocument; the old connection goes as the
// new one is made.
TEST_F(VykDocumentTest, ADocumentMovesBetweenParentsAndIsNeverItsOwn)
{
    VykDocument* first = NewDocument("first");
    VykDocument* second = NewDocument("second");
    VykDocument* child = NewDocument("child");

    child->SetDocument(first);
    EXPECT_EQ(child->GetDocument(), first);
    child->SetDocument(second);
    EXPECT_EQ(child->GetDocument(), second);
    EXPECT_FALSE(first->IsMember(child));
    // Counts the child's own connections: 2 here would mean that the move had left the first
    // parent attached.
    EXPECT_EQ(child->GetRootProperty().GetDstObjectCount(), 1);

    // A document offered itself as parent keeps the parent it has, which spares later walks the
    // shortest possible cycle.
    child->SetDocument(child);
    EXPECT_EQ(child->GetDocument(), second);
    child->SetDocument(nullptr);
    EXPECT_EQ(child->GetDocument(), nullptr);
}

// The two documents are members of each other, so a walk that simply goes up or down until it runs
// out of documents would not end. Several checks here pass merely by returning.
TEST_F(VykDocumentTest, DocumentsThatContainEachOtherCanStillBeWalked)
{
    VykDocument* a = NewDocument("a");
    VykDocument* b = NewDocument("b");
    VykObject* object = NewObject("object");
    ASSERT_TRUE(a->AddMember(b));
    ASSERT_TRUE(b->AddMember(a));
    ASSERT_TRUE(a->AddMember(object));
    VykNullSwapStore storeA;
    VykNullSwapStore storeB;
    a->SetOffloadPeripheral(&storeA);
    b->SetOffloadPeripheral(&storeB);

    // Each document answers with its own store.
    EXPECT_EQ(a->GetSwapStore(), &storeA);
    // Has its own store, so the answer must not come from the document around it. The plain object
    // below has none and gets the store of the document that holds it.
    EXPECT_EQ(b->GetSwapStore(), &storeB);
    EXPECT_EQ(object->GetSwapStore(), &storeA);

    // Neither document is outermost in a cycle, so the test asks only that the search stops at
    // some document.
    EXPECT_NE(object->GetRootDocument(), nullptr);
    // Going up from the object meets a, then b, then a once more, where the walk stops. Read from
    // the outside in, that is b, a, object.
    EXPECT_STREQ(VykDocument::GetRootPathName(object), "b::a::object");
    VykArray<VykObject*> chain;
    VykDocument::GetDocumentChain(object, chain);
    EXPECT_EQ(Names(chain), (std::vector<std::string>{"b", "a", "object"}));

    // Has no result to look at: the point is that it comes back in spite of the cycle.
    a->Compact();
    VykArray<VykDocument*> documents;
    EXPECT_EQ(a->CollectReferringDocuments(documents), 0);
    EXPECT_EQ(a->CollectReferredDocuments(documents), 0);
}

TEST_F(VykDocumentTest, OffloadAndReloadCountTheMembersThatDidIt)
{
    VykDocument* document = NewDocument("document");
    // Starts at 5, a code that the calls below do not produce in this test, so an untouched status
    // can be told from one that was written.
    VykStatus status(5);

    // Without members nothing is asked and the status stays as it was.
    EXPECT_EQ(document->OffloadObjects(&status), 0u);
    EXPECT_EQ(document->ReloadObjects(&status), 0u);
    EXPECT_EQ(status.GetCode(), 5);

    VykObject* free = NewObject("free");
    VykObject* locked = NewObject("locked");
    document->AddMember(free);
    document->AddMember(locked);
    // The lock keeps this member resident, so one member can be off-loaded and one cannot.
    locked->LockSwap();

    // With members but no store the call fails before anything is counted, even for the unlocked
    // member.
    EXPECT_EQ(document->OffloadObjects(&status), 0u);
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "There is no Off-load peripheral associated to the Document");

    VykNullSwapStore store;
    document->SetOffloadPeripheral(&store);
    // The locked member answers "nothing done": reported, and the walk goes on.
    EXPECT_EQ(document->OffloadObjects(&status), 1u);
    // One member done and an error reported are not a contradiction. The count says how many were
    // off-loaded, the status says that at least one of the two was not.
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "Failed to off-load one or more objects");
    EXPECT_FALSE(free->IsSwappedIn());

    // The store keeps nothing, so reading back fails; the resident member is not counted.
    EXPECT_EQ(document->ReloadObjects(&status), 0u);
    EXPECT_EQ(status.GetCode(), 1);
}

TEST_F(VykDocumentTest, ClearDropsMembersAndInformationButKeepsTakes)
{
    VykDocument* document = NewDocument("document");
    VykObject* member = NewObject("member");
    document->AddMember(member);
    ASSERT_TRUE(document->CreateAnimStackWithLayer("walk"));
    // Works only because the stack of the same name was created on the line above; a take without
    // its stack is refused.
    ASSERT_TRUE(document->SetTakeInfo(Take("walk", "", 0, 10)));
    const int before = InfoCount();

    document->Clear();

    EXPECT_EQ(document->GetDocumentInfo(), nullptr);
    // The information is destroyed, not emptied, which is why the count falls by one and the
    // getter above gives null.
    EXPECT_EQ(InfoCount(), before - 1);
    // The animation stack and its layer were members too, so none of the three kinds of member is
    // left.
    EXPECT_EQ(document->GetMemberCount(), 0);
    // The member is let go, not destroyed: it can still be read and merely has no document any
    // more.
    EXPECT_STREQ(member->GetName(), "member");
    EXPECT_EQ(member->GetDocument(), nullptr);
    // Takes are kept apart from the members, so this one outlasts the stack it was stored for.
    EXPECT_EQ(document->GetTakeInfoCount(), 1);
}

// Copying mixes two manners: takes are added to those already there, while the active stack name,
// the store and the information's values replace what the target had.
TEST_F(VykDocumentTest, CopyAppendsTheOthersTakesAndTakesItsInformation)
{
    VykDocument* source = NewDocument("source");
    ASSERT_TRUE(source->CreateAnimStackWithLayer("walk"));
    ASSERT_TRUE(source->SetTakeInfo(Take("walk", "from source", 0, 10)));
    source->ActiveAnimStackName.Set("walk");
    source->GetDocumentInfo()->mAuthor = "author";
    VykNullSwapStore store;
    source->SetOffloadPeripheral(&store);

    VykDocument* target = NewDocument("target");
    ASSERT_TRUE(target->CreateAnimStackWithLayer("run"));
    ASSERT_TRUE(target->SetTakeInfo(Take("run", "from target", 0, 5)));
    target->GetDocumentInfo()->mTitle = "old title";

    // The target holds "run" and receives "walk" behind it, so index 0 stays the target's own take
    // and index 1 is a new object with the source's values.
    target->Copy(*source);

    ASSERT_EQ(target->GetTakeInfoCount(), 2);
    EXPECT_STREQ(target->GetTakeInfo(0)->name, "run");
    EXPECT_STREQ(target->GetTakeInfo(1)->description, "from source");
    EXPECT_NE(target->GetTakeInfo(1), source->GetTakeInfo(0));
    EXPECT_STREQ(target->ActiveAnimStackName.GetString(), "walk");
    // The store is shared by pointer, unlike the takes and the information, which the target gets
    // as objects of its own.
    EXPECT_EQ(target->GetOffloadPeripheral(), &store);
    EXPECT_STREQ(target->GetDocumentInfo()->mAuthor, "author");
    // The values are taken over as a whole: the source has no title, so the target's old title is
    // blanked and does not survive beside the new author.
    EXPECT_TRUE(target->GetDocumentInfo()->mTitle.IsEmpty());
    EXPECT_NE(target->GetDocumentInfo(), source->GetDocumentInfo());

    // A document cleared of its information gets one of its own from the copy.
    VykDocument* cleared = NewDocument("cleared");
    // Leaves the document without an information, so the copy has to create one before it can fill
    // in the author.
    cleared->Clear();
    cleared->Copy(*source);
    ASSERT_NE(cleared->GetDocumentInfo(), nullptr);
    EXPECT_NE(cleared->GetDocumentInfo(), source->GetDocumentInfo());
    EXPECT_STREQ(cleared->GetDocumentInfo()->mAuthor, "author");

    // Copying from itself or from another class changes nothing.
    target->Copy(*target);
    target->Copy(*NewObject("plain"));
    // Appending its own takes to itself would have given 4.
    EXPECT_EQ(target->GetTakeInfoCount(), 2);
}

TEST_F(VykDocumentTest, AClonedDocumentSharesTheThumbnailOfItsPrototype)
{
    VykDocument* prototype = NewDocument("prototype");
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "thumbnail");
    prototype->GetDocumentInfo()->SetSceneThumbnail(thumbnail);
    prototype->GetDocumentInfo()->mComment = "comment";

    // The last argument is the prototype. The new document gets its own information with the
    // copied comment, but the thumbnail in it is the same object as the prototype's and not a
    // clone.
    VykObject* made = mManager->CreateObject(VykDocument::ClassId, "instance", nullptr, prototype);
    ASSERT_NE(made, nullptr);
    VykDocumentInfo* info = static_cast<VykDocument*>(made)->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info, prototype->GetDocumentInfo());
    EXPECT_STREQ(info->mComment, "comment");
    EXPECT_EQ(info->GetSceneThumbnail(), thumbnail);
}

TEST_F(VykDocumentTest, AnimationStacksAreCreatedOnceWithTheirFirstLayer)
{
    VykDocument* document = NewDocument("document");
    VykStatus status;
    ASSERT_TRUE(document->CreateAnimStackWithLayer("walk", &status));
    EXPECT_EQ(status.GetCode(), 0);
    // The index counts members of the given class only, so stack and layer are both found at 0.
    VykAnimStack* stack = document->GetMember<VykAnimStack>(0);
    ASSERT_NE(stack, nullptr);
    VykAnimLayer* layer = document->GetMember<VykAnimLayer>(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->GetName(), "Layer0");
    // The layer is connected twice: to the document, where it was just found, and to the stack.
    EXPECT_TRUE(stack->IsMember(layer));

    // A name already in use is refused and reported with that name, and no second stack is left
    // behind, as the count below shows.
    EXPECT_FALSE(document->CreateAnimStackWithLayer("walk", &status));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "An AnimStack with this name already exists: walk");
    EXPECT_EQ(document->GetMemberCount<VykAnimStack>(), 1);

    // The status is optional; null is accepted.
    ASSERT_TRUE(document->CreateAnimStackWithLayer("run", nullptr));
    const struct {
        const char* name;
        bool found;
    } lookups[] = {{"walk", true}, {"run", true}, {"Walk", false}, {"wal", false}, {"", false}};
    // The lookups ask for the whole name with the same case: "Walk", "wal" and the empty name find
    // nothing although "walk" is there.
    for (const auto& lookup : lookups)
        EXPECT_EQ(document->HasAnimStackNamed(lookup.name), lookup.found) << lookup.name;

    VykArray<VykString*> names;
    document->FillAnimStackNameArray(names);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"walk", "run"}));
    // Filling again frees what the array held.
    document->FillAnimStackNameArray(names);
    // Without the freeing, the second call would have left four strings in the array.
    EXPECT_EQ(names.GetCount(), 2);
    // The strings belong to the caller, who has to delete them; the array alone would not do it.
    VykDeleteStringArray(names);

    EXPECT_TRUE(document->DestroyAnimStackByName("walk"));
    // The first call removed the only stack of that name, so the second has nothing to destroy and
    // says so.
    EXPECT_FALSE(document->DestroyAnimStackByName("walk"));
    EXPECT_FALSE(document->HasAnimStackNamed("walk"));
    EXPECT_TRUE(document->HasAnimStackNamed("run"));
}

// A take is kept under the name of an existing animation stack, and storing it also writes its
// description and time spans to that stack.
TEST_F(VykDocumentTest, TakesAreStoredOnlyForExistingStacksAndResetThem)
{
    VykDocument* document = NewDocument("document");
    EXPECT_FALSE(document->SetTakeInfo(Take("walk", "no stack yet", 0, 10)));
    EXPECT_EQ(document->GetTakeInfoCount(), 0);
    EXPECT_EQ(document->FindTakeInfo("walk"), nullptr);

    ASSERT_TRUE(document->CreateAnimStackWithLayer("walk"));
    ASSERT_TRUE(document->SetTakeInfo(Take("walk", "first", 0, 10)));
    // The same name replaces the stored take instead of adding a second one, so the count stays at
    // 1 and the later description wins.
    ASSERT_TRUE(document->SetTakeInfo(Take("walk", "second", 20, 30)));
    EXPECT_EQ(document->GetTakeInfoCount(), 1);
    const VykTakeInfo* stored = document->FindTakeInfo("walk");
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->description, "second");
    EXPECT_EQ(document->FindTakeInfo("Walk"), nullptr);

    const VykAnimStack* stack = document->GetMember<VykAnimStack>(0);
    EXPECT_STREQ(stack->Description.GetString(), "second");
    EXPECT_EQ(stack->GetLocalTimeSpan(), VykTimeSpan(VykTime(20), VykTime(30)));
    // The helper widens the reference span by one at each end: 20 and 30 become 19 and 31.
    EXPECT_EQ(stack->GetReferenceTimeSpan(), VykTimeSpan(VykTime(19), VykTime(31)));
}

// "user" holds an instance of an object in "library" and lies inside "outer". The walks are asked
// from both ends of that reference.
TEST_F(VykDocumentTest, ReferenceWalksFollowInstancedObjectsThroughNestedDocuments)
{
    VykDocument* library = NewDocument("library");
    VykDocument* user = NewDocument("user");
    VykDocument* outer = NewDocument("outer");
    VykObject* original = NewObject("original");
    library->AddMember(original);
    outer->AddMember(user);
    VykObject* instance = original->Clone(1, user);
    ASSERT_NE(instance, nullptr);
    // The precondition of all that follows: the walks go by the reference from the clone to its
    // original.
    ASSERT_EQ(instance->GetReferenceSource(), original);

    VykArray<VykDocument*> documents;
    VykArray<VykObject*> objects;
    // Only the document that directly holds the instance is reported; "outer", which merely
    // contains it, is not.
    EXPECT_EQ(library->CollectReferringDocuments(documents), 1);
    EXPECT_EQ(documents[0], user);
    // In this direction nested documents are searched too: "outer" has no instance among its
    // direct members and finds the library through "user".
    EXPECT_EQ(outer->CollectReferredDocuments(documents), 1);
    EXPECT_EQ(documents[0], library);
    EXPECT_EQ(library->CollectReferredDocuments(documents), 0);

    EXPECT_EQ(library->CollectReferringObjects(user, objects), 1);
    EXPECT_EQ(objects[0], instance);
    EXPECT_EQ(outer->CollectReferredObjects(library, objects), 1);
    EXPECT_EQ(objects[0], original);

    // Puts an entry in first, so that the count of 0 below proves that a null document empties the
    // array and does not merely leave it alone.
    objects.Add(original);
    EXPECT_EQ(library->CollectReferringObjects(nullptr, objects), 0);
    EXPECT_EQ(objects.GetCount(), 0);
    objects.Add(original);
    EXPECT_EQ(library->CollectReferredObjects(nullptr, objects), 0);
    EXPECT_EQ(objects.GetCount(), 0);
}

TEST_F(VykDocumentTest, VideosAreMadeOnceForTexturesGoboLightsAndBindingTables)
{
    VykDocument* document = NewDocument("document");
    VykFileTexture* named = VykFileTexture::Create(document, "named");
    ASSERT_TRUE(named->SetFileName("/pictures/wood.png"));
    ASSERT_TRUE(named->SetRelativeFileName("pictures/wood.png"));
    // The media name becomes the name of the video. The next texture sets none, and its video
    // takes the name of the texture.
    named->SetMediaName("woodClip");
    VykFileTexture* unnamed = VykFileTexture::Create(document, "unnamed");
    ASSERT_TRUE(unnamed->SetFileName("/pictures/stone.png"));
    // Has no file name, so there is nothing to make a video from.
    VykFileTexture* blank = VykFileTexture::Create(document, "blank");

    VykNode* lamp = VykNode::Create(document, "lamp");
    // Created in the manager and reached through the lamp node. The video is expected on the node,
    // not on the light itself.
    VykLight* light = VykLight::Create(mManager, "light");
    lamp->SetNodeAttribute(light);
    ASSERT_EQ(lamp->GetLight(), light);
    // The light's file is read from a property called "FileName", which has to be added to the
    // object here before it can be set.
    VykProperty gobo = VykProperty::CreateOnObject(light, VykGetStandardDataType(VykStandardDataType::KString),
                                                   "FileName");
    ASSERT_TRUE(gobo.Set("/gobos/window.tif"));

    VykBindingTable* table = VykBindingTable::Create(document, "table");
    ASSERT_TRUE(table->DescAbsoluteURL.Set("/shaders/desc.xml"));
    ASSERT_TRUE(table->DescRelativeURL.Set("shaders/desc.xml"));

    const VykCriteria videos = VykCriteria::ObjectType(VykVideo::ClassId);
    // The second round calls the same function on a document that already has its videos. Still
    // finding exactly one per source shows that none is made twice.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        document->CreateMissingMediaClips();

        const struct {
            const VykProperty property;
            const char* videoName;
            const char* fileName;
            const char* relativeFileName;
        } cases[] = {
            {named->GetRootProperty(), "woodClip", "/pictures/wood.png", "pictures/wood.png"},
            {unnamed->GetRootProperty(), "unnamed", "/pictures/stone.png", ""},
            {lamp->GetRootProperty(), "window.tif", "/gobos/window.tif", ""},
            {table->DescAbsoluteURL, "table", "/shaders/desc.xml", "shaders/desc.xml"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.videoName);
            // Counts videos only, because other objects may be connected to the same property. The
            // binding table is asked at its URL property, the other sources at their root.
            ASSERT_EQ(c.property.GetSrcObjectCountByCriteria(videos), 1);
            const VykVideo* video = static_cast<VykVideo*>(c.property.GetSrcObjectByCriteria(videos, 0));
            EXPECT_STREQ(video->GetName(), c.videoName);
            EXPECT_STREQ(video->GetFileName(), c.fileName);
            EXPECT_STREQ(video->GetRelativeFileName(), c.relativeFileName);
        }
        EXPECT_EQ(blank->GetRootProperty().GetSrcObjectCountByCriteria(videos), 0);
        EXPECT_EQ(light->GetRootProperty().GetSrcObjectCountByCriteria(videos), 0);
        // The video is a member of the document as well as being connected to the property that
        // needs it.
        EXPECT_TRUE(document->IsMember(table->DescAbsoluteURL.GetSrcObjectByCriteria(videos, 0)));
    }
}

} // namespace vyk_document_test
