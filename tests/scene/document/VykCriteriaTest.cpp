/*
 * Checks that criteria on classes and properties, combined with &&, || and !, are backed by shared
 * query objects, select the right properties and drive filtered views of a connection point. The
 * fixture registers a small class tree and ties five pages to four objects. The tests compose
 * criteria from the class ids, then compare the query pointers, ask the queries about property
 * handles, or pass the criteria to GetSubPoint. The name pool and the query cache are shared
 * beyond a single test, so set-up and tear-down have to run in their given order.
 */
#include "vyksdk/kernel/VykCriteria.h"

#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyHandle.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace vyk_criteria_test {

// An object of a test class, built directly (no manager).
class TestObject : public VykObject
{
public:
    // The class is handed in and not fixed by the C++ type, so one type can play Base, Derived and
    // Other.
    TestObject(VykClassId classId, const char* name) : VykObject(nullptr, name), mClass(classId) {}
    VykClassId GetClassId() const override { return mClass; }

private:
    VykClassId mClass;
};

} // namespace vyk_criteria_test

// Classes Root <- Base <- Derived and Root <- Other; one object of each of
// Base, Derived and Other, one Base object created as a Derived (runtime
// class), each owning a page; and a page no object owns.
class CriteriaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Noted before Create, since afterwards the pool exists either way and TearDown could not
        // tell whether it has to destroy it.
        mOwnPool = !VykNamePool::Exists();
        VykNamePool::Create();
        // Parents come first, because each later call names an already registered id as its
        // parent. Root gets an empty id, which makes it the top of the tree.
        VykClassId::Register(root, "Root", VykClassId(), nullptr, nullptr, nullptr);
        VykClassId::Register(base, "Base", root, nullptr, nullptr, nullptr);
        VykClassId::Register(derived, "Derived", base, nullptr, nullptr, nullptr);
        VykClassId::Register(other, "Other", root, nullptr, nullptr, nullptr);
        baseObject = Make(base, "base");
        derivedObject = Make(derived, "derived");
        otherObject = Make(other, "other");
        createdAsDerived = Make(base, "plug");
        // GetClassId of this object still answers base while its runtime class is derived. The two
        // disagree on purpose, so the tests can tell which of them a query goes by.
        createdAsDerived->SetRuntimeClassId(derived);
        // The order here fixes the meaning of the page indexes: pages[i] belongs to owners[i], and
        // the tests and their expected patterns rely on it.
        const TestObject* owners[] = {baseObject, derivedObject, otherObject, createdAsDerived};
        for (int i = 0; i < 4; ++i) {
            pages[i] = VykPropertyHandle::CreateRootPage(owners[i]->GetName(), 0);
            // The cast only takes away the const that the array added. The objects themselves were
            // not created const.
            pages[i].SetOwner(const_cast<TestObject*>(owners[i]));
        }
        pages[4] = VykPropertyHandle::CreateRootPage("ownerless", 0);
    }

    void TearDown() override
    {
        // Pages go before the objects, so no page is left pointing at a destroyed owner.
        for (VykPropertyHandle& page : pages)
            page.Destroy();
        for (TestObject* object : {baseObject, derivedObject, otherObject, createdAsDerived}) {
            // The explicit destructor call and VykFree mirror Make, which builds the object in
            // VykMalloc memory. A plain delete would not match that allocation.
            object->~TestObject();
            VykFree(object);
        }
        // The cache goes while the class ids its queries were made from are still registered.
        VykQueryCache::Destroy();
        for (VykClassId* id : {&root, &base, &derived, &other})
            id->Destroy();
        if (mOwnPool)
            VykNamePool::Destroy();
    }

    using TestObject = vyk_criteria_test::TestObject;

    // Uses placement new on memory from VykMalloc, so whoever gets the object must end it with the
    // destructor and VykFree, as TearDown does.
    static TestObject* Make(VykClassId classId, const char* name)
    {
        return new (VykMalloc(sizeof(TestObject))) TestObject(classId, name);
    }

    VykClassId root, base, derived, other;
    TestObject* baseObject = nullptr;
    TestObject* derivedObject = nullptr;
    TestObject* otherObject = nullptr;
    TestObject* createdAsDerived = nullptr;
    // base, derived, other, created as derived, ownerless
    VykPropertyHandle pages[5];
    // True when this fixture brought the name pool into being and so has to destroy it. A pool
    // that was there before is left in place.
    bool mOwnPool = false;
};

// Sharing is tested by comparing query pointers: two criteria built separately from the same parts
// must lead to the same object, and a change in class, strictness, operator or operand order must
// lead to another.
TEST_F(CriteriaTest, RepeatedCriteriaShareOneQueryButOperandOrderCounts)
{
    const VykCriteria a = VykCriteria::ObjectType(base);
    const VykCriteria b = VykCriteria::IsProperty();
    EXPECT_EQ(VykCriteria::ObjectType(base).GetQuery(), a.GetQuery());
    EXPECT_NE(VykCriteria::ObjectType(derived).GetQuery(), a.GetQuery());
    EXPECT_NE(VykCriteria::ObjectTypeStrict(base).GetQuery(), a.GetQuery());
    EXPECT_EQ(VykCriteria::ObjectTypeStrict(base).GetQuery(), VykCriteria::ObjectTypeStrict(base).GetQuery());
    EXPECT_EQ(VykCriteria::IsProperty().GetQuery(), b.GetQuery());

    const VykCriteria ab = a && b;
    EXPECT_EQ((a && b).GetQuery(), ab.GetQuery());
    EXPECT_NE((b && a).GetQuery(), ab.GetQuery());
    EXPECT_NE((a || b).GetQuery(), ab.GetQuery());
    EXPECT_EQ((a || b).GetQuery(), (a || b).GetQuery());
    EXPECT_EQ((!a).GetQuery(), (!a).GetQuery());
    EXPECT_NE((!a).GetQuery(), a.GetQuery());
    // Sharing carries through nesting: a && b built again yields the same inner query, so its
    // negation is found again as well.
    EXPECT_EQ((!(a && b)).GetQuery(), (!ab).GetQuery());

    const struct {
        const VykCriteria* criteria;
        int32_t typeId;
    } kinds[] = {
        {&a, VykQuery::kClass}, {&b, VykQuery::kProperty}, {&ab, VykQuery::kOperator},
    };
    for (const auto& kind : kinds)
        EXPECT_EQ(kind.criteria->GetQuery()->GetTypeId(), kind.typeId);
    EXPECT_EQ((!a).GetQuery()->GetTypeId(), VykQuery::kNegation);
    EXPECT_EQ(VykCriteria::ObjectTypeStrict(base).GetQuery()->GetTypeId(), VykQuery::kExactClass);

    // Queries of equal shape are equal through the filter interface, others not.
    const VykConnectionFilter* filter = ab.GetQuery();
    EXPECT_TRUE(filter->IsEqual(static_cast<const VykConnectionFilter*>((a && b).GetQuery())));
    EXPECT_FALSE(filter->IsEqual(static_cast<const VykConnectionFilter*>((b && a).GetQuery())));
    // Only the right operand differs here, a negated property test in place of the plain one, and
    // that is enough to make the queries unequal.
    EXPECT_FALSE(filter->IsEqual(static_cast<const VykConnectionFilter*>((a && !b).GetQuery())));
}

// Destroying the cache drops only the cache's own references. A query that a criteria still holds
// must live on with its operands, and later criteria must be built from new queries.
TEST_F(CriteriaTest, ReleasingTheCacheKeepsLiveCriteriaWorking)
{
    VykCriteria kept = VykCriteria::ObjectType(base) || VykCriteria::IsProperty();
    VykQuery* before = kept.GetQuery();
    EXPECT_EQ(before->GetRefCount(), 2); // the cache's and ours
    // Kept only to compare addresses further down. The same class test is the left operand of
    // kept, which keeps it in use after the cache has gone.
    VykQuery* classQuery = VykCriteria::ObjectType(base).GetQuery();

    VykQueryCache::Destroy();
    VykQueryCache::Destroy(); // a second release is harmless
    EXPECT_EQ(before->GetRefCount(), 1);
    EXPECT_TRUE(kept.GetQuery()->IsValid(pages[0]));
    // Page 2 belongs to the Other object, so the class half fails, but id 3 is not the root and
    // the property half accepts it. The root of the same page, tested next, fails both halves.
    EXPECT_TRUE(kept.GetQuery()->IsValid(VykPropertyHandle(pages[2].GetPage(), 3)));
    EXPECT_FALSE(kept.GetQuery()->IsValid(pages[2]));

    // The next cache builds new query objects.
    const VykCriteria rebuilt = VykCriteria::ObjectType(base) || VykCriteria::IsProperty();
    // The old query is still alive through kept, so a new one cannot land on its address by chance
    // and the comparison means something.
    EXPECT_NE(rebuilt.GetQuery(), before);
    EXPECT_NE(VykCriteria::ObjectType(base).GetQuery(), classQuery);

    // Copies and assignments count references.
    VykCriteria copy = kept;
    EXPECT_EQ(before->GetRefCount(), 2);
    // Self-assignment must not release the only reference before taking it again. The count stays
    // at 2, for kept and copy.
    copy = copy;
    EXPECT_EQ(before->GetRefCount(), 2);
    // Taking over another query gives up the old one, so its count falls from 2 to 1 and only kept
    // still holds it.
    copy = rebuilt;
    EXPECT_EQ(before->GetRefCount(), 1);
    copy = VykCriteria();
    EXPECT_TRUE(copy.IsNull());

    // A class registered anew after the cache went gets a query of its own.
    VykClassId fresh;
    VykClassId::Register(fresh, "Fresh", root, nullptr, nullptr, nullptr);
    const VykCriteria freshCriteria = VykCriteria::ObjectType(fresh);
    EXPECT_EQ(VykCriteria::ObjectType(fresh).GetQuery(), freshCriteria.GetQuery());
    // This id is not one of the fixture's four, so the test has to destroy it itself.
    fresh.Destroy();
}

TEST_F(CriteriaTest, QueriesSelectByRuntimeClassRootAndProperty)
{
    // Properties tested, in this order: the roots of the base, derived, other,
    // created-as-derived and ownerless pages, a property below the base root,
    // and the invalid handle.
    const VykPropertyHandle tested[] = {
        pages[0], pages[1], pages[2], pages[3], pages[4], VykPropertyHandle(pages[0].GetPage(), 3),
        VykPropertyHandle(),
    };
    // A null criteria counts as always true. So null && base selects what base does, base || null
    // accepts all seven entries including the invalid handle, and !null accepts nothing.
    const VykCriteria none;
    const VykCriteria isBase = VykCriteria::ObjectType(base);
    const struct {
        const char* name;
        VykCriteria criteria;
        // One character for each entry of tested, in the same order, 1 for accepted. "1101000"
        // thus means the roots of the base, derived and created-as-derived pages.
        const char* accepted;
    } cases[] = {
        {"any object", VykCriteria::ObjectType(root), "1111000"},
        {"base or derived", isBase, "1101000"},
        {"exactly base", VykCriteria::ObjectTypeStrict(base), "1000000"},
        {"derived, runtime class included", VykCriteria::ObjectType(derived), "0101000"},
        {"exactly derived", VykCriteria::ObjectTypeStrict(derived), "0101000"},
        {"null class", VykCriteria::ObjectType(VykClassId()), "0000000"},
        {"property", VykCriteria::IsProperty(), "0000011"},
        {"not a property", !VykCriteria::IsProperty(), "1111100"},
        {"base but not exactly", isBase && !VykCriteria::ObjectTypeStrict(base), "0101000"},
        {"derived or other", VykCriteria::ObjectType(derived) || VykCriteria::ObjectType(other), "0111000"},
        {"property or other", VykCriteria::IsProperty() || VykCriteria::ObjectTypeStrict(other), "0010011"},
        {"null and base", none && isBase, "1101000"},
        {"base or null", isBase || none, "1111111"},
        {"not null", !none, "0000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string accepted;
        // Collecting the answers in a string lets a failure show the whole pattern at once and not
        // just one wrong entry.
        for (const VykPropertyHandle& property : tested)
            accepted += c.criteria.GetQuery()->IsValid(property) ? '1' : '0';
        EXPECT_EQ(accepted, c.accepted);
    }
}

// A view made with GetSubPoint holds the sources of the container that pass the criteria, in the
// container's order, and keeps up with later connections.
TEST_F(CriteriaTest, FilteredViewsSelectConnectedObjectsByClass)
{
    VykConnectionHolder* holders[5];
    for (int i = 0; i < 5; ++i)
        holders[i] = VykConnectionHolder::Create(pages[i].GetPage(), 0);
    // Id 4 lies on the base object's page but is not its root, so a class criteria must pass over
    // it although the page's owner is a Base.
    VykConnectionHolder* property = VykConnectionHolder::Create(pages[0].GetPage(), 4);
    VykConnectionPoint container;
    ASSERT_TRUE(container.ConnectSrc(holders[2]->GetPoint(), 6)); // other
    ASSERT_TRUE(container.ConnectSrc(holders[1]->GetPoint(), 6)); // derived
    ASSERT_TRUE(container.ConnectSrc(property->GetPoint(), 6));
    ASSERT_TRUE(container.ConnectSrc(holders[0]->GetPoint(), 6)); // base

    const VykCriteria isBase = VykCriteria::ObjectType(base);
    VykConnectionPoint* view = container.GetSubPoint(isBase);
    // The sources are other, derived, property and base in that order, which leaves derived and
    // base for the view.
    ASSERT_EQ(view->GetSrcCount(), 2);
    EXPECT_EQ(view->GetSrc(0), holders[1]->GetPoint());
    EXPECT_EQ(view->GetSrc(1), holders[0]->GetPoint());

    // A later object of the class connected at index 0 is first in the view too.
    ASSERT_TRUE(container.ConnectSrcAt(0, holders[3]->GetPoint(), 6));
    // The ownerless root now stands first in the container but fails the criteria, so the view
    // still starts with holders[3] and grows only from 2 to 3.
    ASSERT_TRUE(container.ConnectSrcAt(0, holders[4]->GetPoint(), 6));
    ASSERT_EQ(view->GetSrcCount(), 3);
    EXPECT_EQ(view->GetSrc(0), holders[3]->GetPoint());

    // The filter interface reads the property behind a point.
    EXPECT_TRUE(isBase.GetQuery()->Accepts(holders[3]->GetPoint(), 99));
    EXPECT_FALSE(isBase.GetQuery()->Accepts(holders[2]->GetPoint()));
    // The container is a bare point without a property behind it. It is refused, as is null.
    EXPECT_FALSE(isBase.GetQuery()->Accepts(&container));
    EXPECT_FALSE(isBase.GetQuery()->Accepts(nullptr));

    // (c && class) and (c && property) are two views.
    const VykCriteria c = !VykCriteria::ObjectTypeStrict(other);
    VykConnectionPoint* classView = container.GetSubPoint(c && isBase);
    VykConnectionPoint* propertyView = container.GetSubPoint(c && VykCriteria::IsProperty());
    EXPECT_NE(classView, propertyView);
    // The same combination written again has the same query, so the existing view is returned and
    // no second one is made.
    EXPECT_EQ(container.GetSubPoint(c && isBase), classView);
    EXPECT_EQ(classView->GetSrcCount(), 3);
    ASSERT_EQ(propertyView->GetSrcCount(), 1);
    EXPECT_EQ(propertyView->GetSrc(0), property->GetPoint());

    // Disconnecting drops the views too, and it comes before the holders are released so that the
    // container no longer refers to their points.
    container.DisconnectAll();
    EXPECT_EQ(container.GetSubPointCount(), 0);
    for (VykConnectionHolder* holder : holders)
        holder->Release(false);
    property->Release(false);
}
