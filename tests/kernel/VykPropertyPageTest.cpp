/*
 * Exercises property pages through handles that pair a page with an id, covering ids, tree
 * navigation, name lookup, inheritance of values and flags, connections, node storage and what
 * remains when a page goes. A page instanced from another holds entries just for what it changes
 * or adds, and the rest is read along the chain of pages it came from. Tests therefore change
 * something through one page and look at the same id through another, with a local lookup showing
 * which page really holds an entry. The fixture supplies one small class page, and pages that a
 * test destroys itself are first dropped from the base's keeping. Name lookups are also compared
 * with a plain walk over the children, so shortcuts behind a lookup cannot go stale unnoticed.
 */
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykConcurrentReads.h"
#include "vyksdk/kernel/VykConvertValue.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykPropertyInfo.h"

#include "tests/kernel/VykPropertyTestPages.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vyk_property_page_test {

// Shared starting point: one class page whose root has id 0, so alpha gets id 1 and beta id 2, and
// further properties of the family number on from there. Worked ids in the tests below count from
// that state, so adding a property in the setup would shift them.
class PropertyPages : public VykPropertyPageTestBase
{
protected:
    // A class page "Cls" with "alpha" (int, 7) and "beta" (double) under its root.
    void SetUp() override
    {
        // The base setup goes first because the lines after it already use what the base class
        // provides: Keep and the data type handles mInt and mDouble.
        VykPropertyPageTestBase::SetUp();
        mClass = Keep(VykPropertyHandle::CreateRootPage("Cls", eVykUndefined));
        mAlpha = mClass.Add("alpha", mInt);
        mBeta = mClass.Add("beta", mDouble);
        // Gives alpha a value on the class page itself, so an object that reads 7 without an entry
        // of its own must have inherited it.
        SetInt(mAlpha, 7);
    }

    // The same property seen through another page of the family.
    static VykPropertyHandle On(const VykPropertyHandle& page, const VykPropertyHandle& property)
    {
        // Pairs the page of the first handle with the id of the second, which works because ids
        // mean the same property across a family. The pair may name something that page does not
        // know, as when a property added to an object is looked at through the class page.
        return VykPropertyHandle(page.GetPage(), property.GetId());
    }

    // Plain handles into the class page. The one test that destroys that page clears mClass
    // afterwards, and by then uses mBeta just for its id.
    VykPropertyHandle mClass, mAlpha, mBeta;
};

TEST_F(PropertyPages, NewRootPageHoldsOnlyItsRootAndNumbersOnFromOne)
{
    // The root occupies id 0 and counts as the page's single entry, so the next free id is 1 and
    // the first property added gets it.
    const VykPropertyHandle root = Keep(VykPropertyHandle::CreateRootPage("Thing", eVykDouble));
    ASSERT_EQ(root.GetId(), 0);
    EXPECT_EQ(root.GetPage()->GetEntryCount(), 1);
    EXPECT_EQ(root.GetPage()->GetNextFreeId(), 1);
    EXPECT_EQ(root.GetParent().GetId(), -1);
    EXPECT_EQ(root.Add("first", mInt).GetId(), 1);

    // An instanced page starts with no entries at all. Its root handle still has id 0 and answers
    // with the name and type found on the page it was instanced from.
    const VykPropertyHandle instanced = NewObject(root);
    EXPECT_EQ(instanced.GetId(), 0);
    EXPECT_EQ(instanced.GetPage()->GetEntryCount(), 0);
    EXPECT_STREQ(instanced.GetName(), "Thing");
    EXPECT_EQ(instanced.GetType(), eVykDouble);
    EXPECT_EQ(root.GetInstancedPageCount(), 1);

    // A page made without name or type still has its root, seen in the next free id being 1; name
    // and type read as empty and undefined.
    const VykPropertyHandle bare = Keep(VykPropertyHandle::CreatePage());
    EXPECT_STREQ(bare.GetName(), "");
    EXPECT_EQ(bare.GetType(), eVykUndefined);
    EXPECT_EQ(bare.GetPage()->GetNextFreeId(), 1);
}

TEST_F(PropertyPages, ObjectPropertiesTakeIdsAboveClassIdsThatAreNeverReused)
{
    // Ids come from one counter for the whole family. With alpha 1 and beta 2 taken, extra gets 3
    // and adds the one entry this object page holds.
    const VykPropertyHandle object = NewObject(mClass);
    VykPropertyHandle extra = object.Add("extra", mInt);
    EXPECT_GT(extra.GetId(), mBeta.GetId());
    EXPECT_EQ(object.GetPage()->GetEntryCount(), 1);
    EXPECT_FALSE(On(mClass, extra).GetName()[0]) << "the class page knows nothing of it";

    const int removedId = extra.GetId();
    // Destroying through the handle also invalidates that handle, which is why the id was saved
    // beforehand. The entry goes with it, bringing the page back to zero entries.
    EXPECT_TRUE(extra.Destroy());
    EXPECT_FALSE(extra.IsValid());
    EXPECT_EQ(object.GetPage()->GetEntryCount(), 0);
    EXPECT_GT(object.Add("again", mInt).GetId(), removedId);
    // The property called again already took at least removedId + 1, so a class property added now
    // must lie above that. With 3 removed and 4 in use, it gets 5 or more.
    EXPECT_GT(mClass.Add("classLater", mInt).GetId(), removedId + 1) << "the class shares the counter";
}

TEST_F(PropertyPages, NavigatesInCreationOrder)
{
    // root -> alpha(1) -> a1(3); root -> beta(2); alpha -> a2(4); a1 -> deep(5)
    const VykPropertyHandle a1 = mAlpha.Add("a1", mInt);
    // Added before deep, so a2 has id 4 and deep id 5. That order is what separates the descendant
    // walk from a depth-first one below.
    const VykPropertyHandle a2 = mAlpha.Add("a2", mInt);
    const VykPropertyHandle deep = a1.Add("deep", mInt);
    const VykPropertyHandle object = NewObject(mClass);

    // Each row holds the handle a navigation call returned and the id it should carry; -1 is the
    // id of the invalid handle.
    struct Case { const char* what; VykPropertyHandle got; int expected; };
    // The descendant walk goes by id and not by depth: below alpha it visits a1 (3), a2 (4), then
    // deep (5), although deep is a child of a1. Beta (2) lies outside alpha's subtree and must not
    // turn up.
    const Case cases[] = {
        {"first child of root", mClass.GetChild(), mAlpha.GetId()},
        {"sibling of alpha", mAlpha.GetSibling(), mBeta.GetId()},
        {"no sibling after beta", mBeta.GetSibling(), -1},
        {"first child of alpha", mAlpha.GetChild(), a1.GetId()},
        {"sibling of a1 skips beta", a1.GetSibling(), a2.GetId()},
        {"no child of a2", a2.GetChild(), -1},
        {"parent of deep", deep.GetParent(), a1.GetId()},
        {"first descendant of root", mClass.GetFirstDescendent(), mAlpha.GetId()},
        {"first descendant of alpha", mAlpha.GetFirstDescendent(), a1.GetId()},
        {"descendant of alpha after a1 skips beta", mAlpha.GetNextDescendent(a1), a2.GetId()},
        {"descendant of alpha after a2", mAlpha.GetNextDescendent(a2), deep.GetId()},
        {"no descendant of alpha after deep", mAlpha.GetNextDescendent(deep), -1},
        {"object page sees the class tree", On(object, mAlpha).GetChild(), a1.GetId()},
        {"object page sibling", On(object, a1).GetSibling(), a2.GetId()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.GetId(), c.expected) << c.what;

    // Being a descendant holds over several levels, being a child for one level alone. Both
    // handles must also lie on the same page: the same two ids on different pages do not count as
    // related.
    EXPECT_TRUE(deep.IsDescendentOf(mAlpha));
    EXPECT_TRUE(deep.IsDescendentOf(mClass));
    EXPECT_FALSE(deep.IsDescendentOf(mBeta));
    EXPECT_TRUE(a1.IsChildOf(mAlpha));
    EXPECT_FALSE(deep.IsChildOf(mAlpha));
    EXPECT_FALSE(deep.IsDescendentOf(On(object, mAlpha))) << "another page";
}

TEST_F(PropertyPages, SiblingsFromEveryPageOfAChainComeInIdOrder)
{
    // Class <- middle <- object; children of alpha added on all three pages
    // in turn, one with a child of its own, one also copied onto the object.
    const VykPropertyHandle middle = NewObject(mClass);
    // Instanced from middle and not from the class, giving a chain of three pages on which a walk
    // has to merge entries.
    const VykPropertyHandle object = NewObject(middle);
    // The shared counter gives one id per addition whatever page it lands on: o1 3, c1 4, m1 5, o2
    // 6, o2child 7, c2 8, b1 9. Page order and id order therefore disagree, and a walk that
    // finished one page before the next would fail.
    const VykPropertyHandle o1 = On(object, mAlpha).Add("o1", mInt);
    const VykPropertyHandle c1 = mAlpha.Add("c1", mInt);
    const VykPropertyHandle m1 = On(middle, mAlpha).Add("m1", mInt);
    const VykPropertyHandle o2 = On(object, mAlpha).Add("o2", mInt);
    o2.Add("o2child", mInt);
    const VykPropertyHandle c2 = mAlpha.Add("c2", mInt);
    mBeta.Add("b1", mInt);
    // Puts an entry for c1 on the object page while its definition stays on the class page. The id
    // now exists on two pages of the chain but must be listed once.
    ASSERT_TRUE(SetInt(On(object, c1), 5));

    // Collects child ids by following siblings until the invalid handle. The walk stays on the
    // page of the parent handle, so the result is what that page sees.
    const auto children = [](const VykPropertyHandle& parent) {
        std::vector<int> ids;
        for (VykPropertyHandle child = parent.GetChild(); child.IsValid(); child = child.GetSibling())
            ids.push_back(child.GetId());
        return ids;
    };
    struct Case { const char* page; VykPropertyHandle parent; std::vector<int> expected; };
    // Visibility runs towards the page instanced from and not back. The object sees 3, 4, 5, 6 and
    // 8, middle sees 4, 5 and 8, and the class sees 4 and 8.
    const Case cases[] = {
        {"object", On(object, mAlpha), {o1.GetId(), c1.GetId(), m1.GetId(), o2.GetId(), c2.GetId()}},
        {"middle", On(middle, mAlpha), {c1.GetId(), m1.GetId(), c2.GetId()}},
        {"class", mAlpha, {c1.GetId(), c2.GetId()}},
        {"object root", object, {mAlpha.GetId(), mBeta.GetId()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(children(c.parent), c.expected) << c.page;
    // The id following o2 (6) is its own child (7), which has to be passed over to reach c2 (8).
    // After c2 comes b1 (9), a child of beta, so c2 has no further sibling.
    EXPECT_EQ(o2.GetSibling().GetId(), c2.GetId()) << "past a child of its own";
    EXPECT_EQ(On(object, c2).GetSibling().GetId(), -1);
}

TEST_F(PropertyPages, FindsByNameWithCaseAndType)
{
    // Two children with the same name and different types. An untyped lookup must give the one
    // created first, and a lookup by type must go past it to the second.
    const VykPropertyHandle twinInt = mBeta.Add("Twin", mInt);
    const VykPropertyHandle twinDouble = mBeta.Add("Twin", mDouble);

    struct Case { const char* name; bool caseSensitive; int expected; };
    // Null and empty names are ordinary input and find nothing here, since no child of the root
    // has an empty name.
    const Case cases[] = {
        {"alpha", true, mAlpha.GetId()},
        {"ALPHA", true, -1},
        {"ALPHA", false, mAlpha.GetId()},
        {"gamma", false, -1},
        {"", false, -1},
        {nullptr, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mClass.Find(c.name, c.caseSensitive).GetId(), c.expected) << (c.name ? c.name : "(null)");

    EXPECT_EQ(mBeta.Find("twin", false).GetId(), twinInt.GetId());
    EXPECT_EQ(mBeta.FindWithType("twin", mDouble, false).GetId(), twinDouble.GetId());
    EXPECT_EQ(mBeta.FindWithType("Twin", mString, true).GetId(), -1);
    EXPECT_EQ(mClass.Find("Twin", false).GetId(), -1) << "only direct children";
}

TEST_F(PropertyPages, OpenNameIndexIsCaseSensitiveAndHasNoFallbackScan)
{
    const VykPropertyHandle object = NewObject(mClass);
    // While the index is open, lookups on this page are answered from it, with two visible
    // effects: the case flag has no influence, and a name missing from it is not searched for
    // elsewhere.
    object.BeginNameIndex();
    EXPECT_TRUE(object.GetPage()->IsNameIndexOpen());
    EXPECT_EQ(object.Find("alpha", false).GetId(), mAlpha.GetId());
    EXPECT_EQ(object.Find("ALPHA", false).GetId(), -1) << "the index ignores the case flag";

    // A property added through the page that owns the open index goes into it at once; one added
    // through the class page stays unknown until the index is closed.
    const VykPropertyHandle added = object.Add("added", mInt);
    EXPECT_EQ(object.Find("added", true).GetId(), added.GetId());
    const VykPropertyHandle classLater = mClass.Add("classLater", mInt);
    EXPECT_EQ(object.Find("classLater", true).GetId(), -1) << "added to another page of the chain";
    object.EndNameIndex();
    // With the index closed, lookup covers the chain again, so the later class property and the
    // lookup in any case both succeed.
    EXPECT_EQ(object.Find("classLater", true).GetId(), classLater.GetId());
    EXPECT_EQ(object.Find("ALPHA", false).GetId(), mAlpha.GetId());
}

TEST_F(PropertyPages, BeginBeginEndLeavesTheNameIndexClosed)
{
    mClass.BeginNameIndex();
    // Opening twice does not nest. The second call leaves the count at 3, matching the root, alpha
    // and beta, and a single end then closes the index.
    mClass.BeginNameIndex();
    EXPECT_EQ(mClass.GetPage()->GetNameIndexCount(), 3);
    mClass.EndNameIndex();
    EXPECT_FALSE(mClass.GetPage()->IsNameIndexOpen());
    EXPECT_EQ(mClass.GetPage()->GetNameIndexCount(), 0);
    // Ending an index that is already closed is expected to leave it closed, so unbalanced calls
    // do no harm to the state.
    mClass.EndNameIndex();
    EXPECT_FALSE(mClass.GetPage()->IsNameIndexOpen());
}

TEST_F(PropertyPages, NameIndexNeverReturnsARemovedProperty)
{
    // Indexes are opened on both pages because a removal on the class page has to be reflected in
    // the object's index too, not just in that of the page it happened on.
    const VykPropertyHandle object = NewObject(mClass);
    VykPropertyHandle own = object.Add("own", mInt);
    object.BeginNameIndex();
    mClass.BeginNameIndex();

    ASSERT_TRUE(own.Destroy());
    EXPECT_FALSE(object.Find("own", true).IsValid());
    // Same name, new id: since ids are not reused, an index still holding the old entry would
    // return the wrong id here instead of passing by accident.
    const VykPropertyHandle replacement = object.Add("own", mInt);
    EXPECT_EQ(object.Find("own", true).GetId(), replacement.GetId());

    // Removed from the class page while both indexes are open.
    VykPropertyHandle beta = mBeta;
    ASSERT_TRUE(beta.Destroy());
    // The class's index and the object's index are separate, and each has to drop beta. The last
    // lookup repeats the question with both closed.
    EXPECT_FALSE(mClass.Find("beta", true).IsValid());
    EXPECT_FALSE(object.Find("beta", true).IsValid());
    object.EndNameIndex();
    mClass.EndNameIndex();
    EXPECT_FALSE(object.Find("beta", false).IsValid());
}

TEST_F(PropertyPages, APageReadingAPrototypeWithAnOpenIndexFindsWhatItFinds)
{
    // A prototype object defining a tree of its own, its index open for good,
    // and two objects reading it.
    const VykPropertyHandle prototype = NewObject(mClass);
    // Opened before group and leaf exist, so both have to enter the index as they are added.
    prototype.BeginNameIndex();
    const VykPropertyHandle group = prototype.Add("group", mInt);
    const VykPropertyHandle leaf = group.Add("leaf", mInt);
    const VykPropertyHandle first = NewObject(prototype);
    const VykPropertyHandle second = NewObject(prototype);
    first.BeginNameIndex();
    second.BeginNameIndex();
    // Equal counts show that a page opening its index over a prototype covers as many properties
    // as the prototype's index does, before it adds anything of its own.
    EXPECT_EQ(first.GetPage()->GetNameIndexCount(), prototype.GetPage()->GetNameIndexCount());
    // Ids are compared with the prototype's, and validity is checked separately, because two
    // failed lookups would both give -1 and look like agreement.
    for (const char* path : {"alpha", "beta", "group", "group|leaf"}) {
        EXPECT_EQ(first.FindHierarchical(path, "|", true).GetId(), prototype.FindHierarchical(path, "|", true).GetId()) << path;
        EXPECT_TRUE(first.FindHierarchical(path, "|", true).IsValid()) << path;
    }
    EXPECT_EQ(first.FindHierarchical("group|leaf", "|", true).GetId(), leaf.GetId());
    // What one object adds, only it finds.
    const VykPropertyHandle own = On(first, group).Add("own", mInt);
    EXPECT_EQ(first.FindHierarchical("group|own", "|", true).GetId(), own.GetId());
    // The addition lives on the page of first. Neither the page it reads from nor a sibling
    // reading the same prototype may see it.
    EXPECT_FALSE(second.FindHierarchical("group|own", "|", true).IsValid());
    EXPECT_FALSE(prototype.FindHierarchical("group|own", "|", true).IsValid());
}

TEST_F(PropertyPages, ACopyOnWritePageKeepsItsDefinitionEditsAndRemovalsToItself)
{
    // The definition of choice lives on the prototype, with two objects reading it. One object
    // gets copy-on-write and the other serves as the control.
    const VykPropertyHandle prototype = NewObject(mClass);
    const VykPropertyHandle choice = prototype.Add("choice", mEnum);
    choice.AddEnumValue("one");
    ASSERT_TRUE(choice.SetLabel("Choice"));
    const VykPropertyHandle editing = NewObject(prototype);
    const VykPropertyHandle reading = NewObject(prototype);
    // Must be set before the first edit: the label and enum value below change a definition
    // inherited from the prototype, and are to end up in a copy belonging to this page.
    editing.GetPage()->SetCopiesDefinitionsOnWrite(true);

    ASSERT_TRUE(On(editing, choice).SetLabel("Mine"));
    On(editing, choice).AddEnumValue("two");
    EXPECT_STREQ(On(editing, choice).GetLabel(), "Mine");
    // The copy takes along the inherited value "one" and gains "two", giving 2, while the
    // prototype and the other reader stay at 1.
    EXPECT_EQ(On(editing, choice).GetEnumCount(), 2);
    for (const VykPropertyHandle& page : {prototype, reading}) {
        EXPECT_STREQ(On(page, choice).GetLabel(), "Choice");
        EXPECT_EQ(On(page, choice).GetEnumCount(), 1);
    }
    VykPropertyHandle removed = On(editing, mAlpha);
    // Alpha belongs to the class page, yet destroying it through this page hides it here alone.
    // The other object and the class still find it, and the inherited 7 stays readable.
    ASSERT_TRUE(removed.Destroy());
    EXPECT_FALSE(editing.Find("alpha", true).IsValid());
    EXPECT_TRUE(reading.Find("alpha", true).IsValid());
    EXPECT_TRUE(mClass.Find("alpha", true).IsValid());
    EXPECT_STREQ(On(editing, choice).GetLabel(), "Mine") << "the edits outlive the detach";
    EXPECT_EQ(GetInt(On(reading, mAlpha)), 7);
}

TEST_F(PropertyPages, NameIndexesHoldFarMorePropertiesThanTheirFirstSlots)
{
    // Many properties of the class page (its key table, shared by an object
    // page) and of an object page with its own open index, far past the 16
    // slots an index starts with; then half removed again.
    constexpr int kCount = 3000;
    // Handles are kept in creation order, so position i gives the id that a lookup of the i-th
    // name has to return.
    std::vector<VykPropertyHandle> onClass;
    for (int i = 0; i < kCount; ++i)
        onClass.push_back(mClass.Add(("c" + std::to_string(i)).c_str(), mInt));
    const VykPropertyHandle object = NewObject(mClass);
    object.BeginNameIndex();
    // Odd ones under beta, even ones under the root.
    const VykPropertyHandle beta(object.GetPage(), mBeta.GetId());
    // Holds the object's own properties; position i has its parent chosen by parity, beta for odd
    // and the root for even.
    std::vector<VykPropertyHandle> own;
    for (int i = 0; i < kCount; ++i)
        own.push_back((i % 2 ? beta : object).Add(("o" + std::to_string(i)).c_str(), mInt));
    // A lower bound suffices: the object's own 3000 properties have to be in its index, whatever
    // else it holds.
    EXPECT_GE(object.GetPage()->GetNameIndexCount(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const std::string c = "c" + std::to_string(i);
        const std::string o = "o" + std::to_string(i);
        ASSERT_EQ(object.Find(c.c_str(), true).GetId(), onClass[static_cast<size_t>(i)].GetId()) << c;
        ASSERT_EQ(mClass.Find(c.c_str(), true).GetId(), onClass[static_cast<size_t>(i)].GetId()) << c;
        ASSERT_EQ((i % 2 ? beta : object).Find(o.c_str(), true).GetId(), own[static_cast<size_t>(i)].GetId()) << o;
        // The key is parent and name together. For example o7 lies under beta, so asking the root
        // for it must fail although the name is in the index.
        ASSERT_FALSE((i % 2 ? object : beta).Find(o.c_str(), true).IsValid()) << o << " under the other parent";
    }
    // Removes the 1500 properties under the root and leaves those under beta. With so many entries
    // sharing one table, this shows that taking one out does not make a surviving one unreachable.
    for (int i = 0; i < kCount; i += 2)
        ASSERT_TRUE(own[static_cast<size_t>(i)].Destroy()) << i;
    for (int i = 0; i < kCount; ++i) {
        const std::string o = "o" + std::to_string(i);
        // Asks the parent the property was added to, so an even name fails because it was removed
        // and not because the wrong parent was asked.
        const VykPropertyHandle found = (i % 2 ? beta : object).Find(o.c_str(), true);
        if (i % 2)
            ASSERT_EQ(found.GetId(), own[static_cast<size_t>(i)].GetId()) << o;
        else
            ASSERT_FALSE(found.IsValid()) << o << " was removed";
    }
    object.EndNameIndex();
}

TEST_F(PropertyPages, FindsHierarchicalPathsComponentByComponent)
{
    // Builds a path four levels deep to compare with a single property whose name is the entire
    // path text, separators included.
    const VykPropertyHandle exportGroup = mClass.Add("Export", mInt);
    const VykPropertyHandle advanced = exportGroup.Add("AdvOptGrp", mInt);
    const VykPropertyHandle format = advanced.Add("Vyk", mInt);
    const VykPropertyHandle compress = format.Add("Compress_Arrays", mInt);
    // Shows when a path is left unsplit: with null or empty separators the whole text is one name
    // and this property is found, while "|" leads to the nested one.
    const VykPropertyHandle whole = mClass.Add("Export|AdvOptGrp|Vyk|Compress_Arrays", mInt);
    // An empty name is legal and matches an empty path component, so "Export||leaf" goes through
    // this property to its child.
    const VykPropertyHandle emptyNamed = exportGroup.Add("", mInt);
    const VykPropertyHandle underEmpty = emptyNamed.Add("leaf", mDouble);

    struct Case { const char* path; const char* separators; bool caseSensitive; int expected; };
    // Every character of the separator string splits on its own, as "|/" shows. A trailing
    // separator leaves an empty last component, which fails for "Export|AdvOptGrp|" because
    // AdvOptGrp has no child with an empty name.
    const Case cases[] = {
        {"Export|AdvOptGrp|Vyk|Compress_Arrays", "|", true, compress.GetId()},
        {"export|advoptgrp|vyk|compress_arrays", "|", false, compress.GetId()},
        {"Export|AdvOptGrp|Vyk|Compress_Arrays", nullptr, true, whole.GetId()},
        {"Export|AdvOptGrp|Vyk|Compress_Arrays", "", true, whole.GetId()},
        {"Export/AdvOptGrp", "|/", true, advanced.GetId()},
        {"Export|Missing|Vyk", "|", true, -1},
        {"Export||leaf", "|", true, underEmpty.GetId()},
        {"Export|AdvOptGrp|", "|", true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mClass.FindHierarchical(c.path, c.separators, c.caseSensitive).GetId(), c.expected)
            << c.path << " / " << (c.separators ? c.separators : "(null)");
    }
    // The data type applies to the last component: the two properties on the way are int, yet
    // asking for double finds the leaf and asking for int does not.
    EXPECT_EQ(mClass.FindHierarchicalWithType("Export||leaf", "|", mDouble, true).GetId(), underEmpty.GetId());
    EXPECT_EQ(mClass.FindHierarchicalWithType("Export||leaf", "|", mInt, true).GetId(), -1);
}

TEST_F(PropertyPages, InstantiatesTheMembersOfACompoundDataType)
{
    // A root page with members serves as a data type. Adding a property of that type creates
    // copies of the members below the new property.
    const VykPropertyHandle pair = Keep(VykPropertyHandle::CreateRootPage("Pair", eVykUndefined));
    const VykPropertyHandle first = pair.Add("First", mInt);
    pair.Add("Second", mDouble);
    // Value and label are set before the type is used, so the copy can show which of them it takes
    // over: the value 11 arrives and the label does not.
    ASSERT_TRUE(SetInt(first, 11));
    ASSERT_TRUE(first.SetLabel("First label"));

    const VykPropertyHandle member = mClass.Add("pair", pair);
    const VykPropertyHandle copiedFirst = member.GetChild();
    ASSERT_TRUE(copiedFirst.IsValid());
    EXPECT_STREQ(copiedFirst.GetName(), "First");
    EXPECT_STREQ(copiedFirst.GetLabel(), "") << "a definition copy keeps only name and type";
    EXPECT_EQ(copiedFirst.GetType(), eVykInt);
    EXPECT_EQ(GetInt(copiedFirst), 11);
    EXPECT_STREQ(copiedFirst.GetSibling().GetName(), "Second");

    // Writing to the copied member must leave the type's own member at 11, or properties of this
    // type would share one value.
    ASSERT_TRUE(SetInt(copiedFirst, 12));
    EXPECT_EQ(GetInt(first), 11) << "the member's value is a clone";

    // A derived root page receives the members directly under its root and reports the base as its
    // data type. Deriving from the invalid handle yields an invalid handle.
    const VykPropertyHandle derived = Keep(VykPropertyHandle::CreateDerivedRootPage("BigPair", pair));
    EXPECT_STREQ(derived.GetChild().GetName(), "First");
    EXPECT_EQ(derived.GetDataType(), pair);
    EXPECT_FALSE(VykPropertyHandle::CreateDerivedRootPage("none", VykPropertyHandle()).IsValid());
}

TEST_F(PropertyPages, ADataTypeThatContainsItselfStopsInstantiating)
{
    const VykPropertyHandle selfish = Keep(VykPropertyHandle::CreateRootPage("Selfish", eVykUndefined));
    // The type is used as the type of its own member, so each copy could ask for another copy
    // inside it. Add has to return nevertheless.
    const VykPropertyHandle member = selfish.Add("self", selfish);
    ASSERT_TRUE(member.IsValid());
    int depth = 0;
    // Follows the first child down until there is none, counting the nested copies. The exact
    // depth is left open: at least one level must exist and fewer than 64 are accepted.
    for (VykPropertyHandle child = member.GetChild(); child.GetId() != -1; child = child.GetChild())
        ++depth;
    EXPECT_GT(depth, 0);
    EXPECT_LT(depth, 64);
}

TEST_F(PropertyPages, ConnectionsGiveLocalHoldersThatOtherPagesDoNotSee)
{
    const VykPropertyHandle objectA = NewObject(mClass);
    const VykPropertyHandle objectB = NewObject(mClass);
    const VykPropertyHandle source = On(objectA, mAlpha);
    const VykPropertyHandle destination = On(objectB, mBeta);

    // Connecting writes to both ends. Each object gets an entry of its own with a holder, and the
    // class page's alpha entry stays without one, so other instances are unaffected.
    ASSERT_TRUE(destination.ConnectSrc(source, 0));
    EXPECT_TRUE(objectA.GetPage()->FindLocal(mAlpha.GetId())->holder);
    EXPECT_TRUE(objectB.GetPage()->FindLocal(mBeta.GetId())->holder);
    EXPECT_FALSE(mClass.GetPage()->FindLocal(mAlpha.GetId())->holder);
    EXPECT_TRUE(destination.IsConnectedSrc(source));
    EXPECT_TRUE(source.IsConnectedDst(destination));
    EXPECT_EQ(destination.GetSrcCount(), 1);
    EXPECT_EQ(destination.GetSrcCount(VykCriteria()), 1);
    // Both directions report the peer by index. Indexes outside the list, past the end or
    // negative, give an invalid handle.
    EXPECT_EQ(destination.GetSrc(0), source);
    EXPECT_EQ(source.GetDst(0), destination);
    EXPECT_FALSE(destination.GetSrc(1).IsValid());
    EXPECT_FALSE(destination.GetSrc(-1).IsValid());

    // A page instanced from objectA reads its holder only through the chain.
    const VykPropertyHandle clone = NewObject(objectA);
    // The clone reads values from objectA but does not take over its connections: the count is 0,
    // and a disconnect through the clone is refused instead of cutting objectA's link.
    const VykPropertyHandle cloneSource = On(clone, mAlpha);
    EXPECT_EQ(cloneSource.GetDstCount(), 0);
    EXPECT_FALSE(destination.IsConnectedSrc(cloneSource));
    EXPECT_FALSE(destination.DisconnectSrc(cloneSource));

    // Made from the source side this time, giving source a second destination: beta and alpha of
    // objectB. Disconnecting beta leaves one.
    ASSERT_TRUE(source.ConnectDst(On(objectB, mAlpha), 0));
    EXPECT_EQ(source.GetDstCount(), 2);
    EXPECT_TRUE(destination.DisconnectSrc(source));
    EXPECT_FALSE(destination.IsConnectedSrc(source));
    EXPECT_EQ(source.GetDstCount(), 1);

    // Destroying a page releases its holders, which leave their peers.
    Forget(clone);
    VykPropertyHandle(clone).Destroy();
    Forget(objectB);
    VykPropertyHandle(objectB).Destroy();
    // The destination left was alpha on objectB. Destroying that page has to remove it from
    // source's list as well, bringing the count from 1 to 0.
    EXPECT_EQ(source.GetDstCount(), 0);
}

TEST_F(PropertyPages, ConnectRefusesUnknownProperties)
{
    // Both an unknown id and the invalid handle are refused as a source. The entry count of 0
    // shows that a refused connection leaves no half-made entry on the page.
    const VykPropertyHandle object = NewObject(mClass);
    EXPECT_FALSE(On(object, mAlpha).ConnectSrc(VykPropertyHandle(object.GetPage(), 999), 0));
    EXPECT_FALSE(On(object, mAlpha).ConnectSrc(VykPropertyHandle(), 0));
    EXPECT_EQ(object.GetPage()->GetEntryCount(), 0);
}

TEST_F(PropertyPages, DestroyingAnInstancedFromPageLeavesFullLocalCopies)
{
    ASSERT_TRUE(mAlpha.SetLabel("Alpha label"));
    ASSERT_TRUE(mAlpha.ModifyFlag(0x4, true));
    // The chain is class, original, clone, with sibling beside original. Destroying the middle
    // page must leave the clone with all it read from both pages above.
    const VykPropertyHandle original = NewObject(mClass);
    const VykPropertyHandle clone = NewObject(original);
    const VykPropertyHandle sibling = NewObject(mClass);
    ASSERT_TRUE(SetInt(On(original, mAlpha), 21));
    ASSERT_TRUE(On(clone, mBeta).ModifyFlag(0x10, true));
    ASSERT_TRUE(On(clone, mBeta).ModifyFlag(0x1, true));
    // Remembers the flags the clone reads now, a mix of its own 0x10 and 0x1 with whatever is
    // inherited, to compare after its source is gone.
    const uint32_t betaFlags = On(clone, mBeta).GetFlags();
    // Counts direct instances: original and sibling. The clone belongs to original's list and is
    // not included.
    ASSERT_EQ(mClass.GetInstancedPageCount(), 2);

    Forget(original);
    VykPropertyHandle(original).Destroy();

    // The clone is not attached to the class in place of its lost source. It stands alone from
    // here on, although the class page still exists.
    EXPECT_EQ(clone.GetPage()->GetInstancedFrom(), nullptr);
    EXPECT_FALSE(clone.HasInstancedFromOwner());
    EXPECT_EQ(mClass.GetInstancedPageCount(), 1) << "the destroyed page left its source's list";
    EXPECT_EQ(mClass.GetPage()->GetInstancedPage(0), sibling.GetPage());

    const VykPropertyHandle alpha = On(clone, mAlpha);
    EXPECT_STREQ(alpha.GetName(), "alpha");
    EXPECT_STREQ(alpha.GetLabel(), "") << "copies carry no label";
    // The value 21 came from the destroyed page and the flag 0x4 from the class one step further
    // up, so the copy has to gather from the whole chain.
    EXPECT_EQ(GetInt(alpha), 21);
    EXPECT_EQ(alpha.GetFlags(), 0x4u);
    EXPECT_EQ(On(clone, mBeta).GetFlags(), betaFlags);
    for (const VykPropertyHandle& property : {clone, alpha, On(clone, mBeta)}) {
        const VykPageEntry* local = clone.GetPage()->FindLocal(property.GetId());
        ASSERT_NE(local, nullptr) << property.GetId();
        EXPECT_TRUE(local->definition && local->value);
        // A full mask means the entry decides every flag itself. With no source page to fall back
        // on, a bit left open would have no one to answer for it.
        EXPECT_EQ(local->flags.mask & VykPropertyFlags::kAllBits, VykPropertyFlags::kAllBits);
    }
    EXPECT_GT(clone.Add("late", mInt).GetId(), mBeta.GetId()) << "ids stay unique in the family";

    // Alpha still has the same id on both pages, but the clone no longer reads the class, so the
    // new 99 must not show through.
    ASSERT_TRUE(SetInt(mAlpha, 99));
    EXPECT_EQ(GetInt(alpha), 21) << "independent of the class now";
}

TEST_F(PropertyPages, PushingDefinitionsFillsTheClassPage)
{
    // The class starts with nothing but its root. The first object defines the property, and
    // pushing moves that definition up so later objects get it too.
    const VykPropertyHandle classRoot = Keep(VykPropertyHandle::CreateRootPage("Fresh", eVykUndefined));
    const VykPropertyHandle first = NewObject(classRoot);
    const VykPropertyHandle size = first.Add("size", mInt);
    ASSERT_TRUE(SetInt(size, 5));
    ASSERT_TRUE(size.ModifyFlag(0x8, true));
    // A connection made before the push, to show that it remains with the object that made it
    // while definition, value and flags move.
    const VykPropertyHandle peer = Keep(VykPropertyHandle::CreateRootPage("Peer", eVykInt));
    ASSERT_TRUE(peer.ConnectSrc(size, 0));

    EXPECT_FALSE(size.PushDefinitionsToParent()) << "only on a root handle";
    EXPECT_FALSE(classRoot.PushDefinitionsToParent()) << "a root page has no parent page";
    ASSERT_TRUE(first.PushDefinitionsToParent());

    const VykPageEntry* moved = classRoot.GetPage()->FindLocal(size.GetId());
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->definition && moved->value);
    EXPECT_EQ(moved->flags.value, 0x8u);
    const VykPageEntry* kept = first.GetPage()->FindLocal(size.GetId());
    ASSERT_NE(kept, nullptr) << "the connection stays with the first instance";
    // Just the connection is left in the entry, which is why the entry still exists. Value and
    // flags are now read from the class page.
    EXPECT_TRUE(kept->holder && !kept->definition && !kept->value && kept->flags.IsEmpty());
    EXPECT_TRUE(peer.IsConnectedSrc(size));

    const VykPropertyHandle second = NewObject(classRoot);
    EXPECT_EQ(second.Find("size", true).GetId(), size.GetId());
    // The second object never defined anything; name, value 5 and flag 0x8 all reach it through
    // the class page.
    EXPECT_EQ(GetInt(On(second, size)), 5);
    EXPECT_EQ(On(second, size).GetFlags(), 0x8u);

    // A page holding only a value and one flag moves just those.
    ASSERT_TRUE(SetInt(On(second, size), 6));
    ASSERT_TRUE(On(second, size).ModifyFlag(0x1, true));
    // This page holds a value and one flag but no definition. Pushing replaces 5 by 6 and combines
    // flag 0x1 with the 0x8 already there to 0x9, keeping the name.
    ASSERT_TRUE(second.PushDefinitionsToParent());
    EXPECT_STREQ(On(classRoot, size).GetName(), "size");
    EXPECT_EQ(GetInt(On(classRoot, size)), 6);
    EXPECT_EQ(On(classRoot, size).GetFlags(), 0x9u);
    // With no connection to keep, the pushed entry has nothing left in it and is removed, unlike
    // that of the first object.
    EXPECT_EQ(second.GetPage()->GetEntryCount(), 0);
}

TEST_F(PropertyPages, EntryNodesComeFromAGrowingPoolAndAreReused)
{
    const VykPropertyHandle object = NewObject(mClass);
    EXPECT_EQ(object.GetPage()->GetPoolNodeCount(), 0) << "a page that holds nothing costs no block";

    // The 33 additions share one name, which is allowed; ids keep them apart. They need a second
    // block, for 36 nodes in all with 3 spare.
    for (int i = 0; i < 33; ++i)
        object.Add("p", mInt);
    EXPECT_EQ(object.GetPage()->GetPoolBlockCount(), 2);
    EXPECT_EQ(object.GetPage()->GetPoolNodeCount(), 32 + 4);

    const VykPropertyHandle alpha = On(object, mAlpha);
    // Setting the flag gives alpha an entry on this page, and clearing it removes the entry again.
    // With 3 spare nodes, the fourth round would need a new block if freed nodes were not taken up
    // again.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(alpha.ModifyFlag(0x2, true));
        ASSERT_TRUE(alpha.ModifyFlag(0x2, false));
    }
    EXPECT_EQ(object.GetPage()->GetPoolNodeCount(), 36) << "flag overrides that come and go reuse nodes";
}

TEST_F(PropertyPages, AnInstancesOwnRootEntryIsFoundThroughEveryWayItComesAndGoes)
{
    const VykPropertyHandle object = NewObject(mClass);
    VykPropertyPage* page = object.GetPage();
    // Receives the page on which an entry was found, telling an inherited root entry from one of
    // the object's own.
    VykPropertyPage* holder = nullptr;
    EXPECT_EQ(page->FindLocal(0), nullptr);
    // A local lookup of the root fails while the search along the chain succeeds and names the
    // class page as the place.
    ASSERT_NE(page->FindEntry(0, &holder), nullptr);
    EXPECT_EQ(holder, mClass.GetPage());

    // A flag override on the root, among others, comes and goes.
    ASSERT_TRUE(On(object, mBeta).ModifyFlag(0x2, true));
    // Repeated so that a root entry is also created after one was removed. Beta's override stays
    // throughout, so the page is not empty at any point, and removing the root's entry must not
    // disturb it.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(object.ModifyFlag(0x2, true));
        ASSERT_NE(page->FindLocal(0), nullptr) << i;
        EXPECT_NE(object.GetFlags() & 0x2u, 0u);
        ASSERT_TRUE(object.ModifyFlag(0x2, false));
        EXPECT_EQ(page->FindLocal(0), nullptr) << i;
        ASSERT_NE(page->FindEntry(0, &holder), nullptr);
        EXPECT_EQ(holder, mClass.GetPage());
        EXPECT_NE(page->FindLocal(mBeta.GetId()), nullptr);
    }

    // A connection gives the root a holder of its own; the page's own
    // root entry stays when the page it reads goes.
    const VykPropertyHandle other = NewObject(mClass);
    // Connects the two roots. This forces an entry for id 0 on the object that is there for its
    // holder, not for a flag.
    ASSERT_TRUE(object.ConnectSrc(other, 0));
    ASSERT_NE(page->FindLocal(0), nullptr);
    EXPECT_NE(page->FindLocal(0)->holder, nullptr);
    EXPECT_EQ(object.GetSrcCount(), 1);
    const VykPropertyHandle clone = NewObject(other);
    Forget(other);
    VykPropertyHandle(other).Destroy();
    // Destroying the connected page empties the source list. The clone instanced from that page
    // now needs a root entry of its own, from which it still reads the name "Cls".
    EXPECT_EQ(object.GetSrcCount(), 0);
    ASSERT_NE(clone.GetPage()->FindLocal(0), nullptr);
    EXPECT_STREQ(clone.GetName(), "Cls");
}

// An object's own properties take ids wherever its class's family stands,
// far from 0 once other objects took many: its entries, the root's and one
// for an inherited id below them among them, are found, walked and removed
// alike before and after that lower id comes.
TEST_F(PropertyPages, AnObjectsOwnIdsFarFromZeroAreFoundThroughEveryChange)
{
    // Uses up 300 ids of the family, 3 to 302, so the properties the object adds next start at
    // 303.
    const VykPropertyHandle earlier = NewObject(mClass);
    for (int i = 0; i < 300; ++i)
        earlier.Add("taken", mInt);
    const VykPropertyHandle object = NewObject(mClass);
    VykPropertyPage* page = object.GetPage();
    // Gives the page an entry for id 0 before the high ones, leaving a wide gap between it and the
    // next id the page holds.
    ASSERT_TRUE(object.ModifyFlag(0x2, true));
    std::vector<VykPropertyHandle> own;
    for (int i = 0; i < 40; ++i) {
        own.push_back(object.Add(("p" + std::to_string(i)).c_str(), mInt));
        ASSERT_TRUE(SetInt(own.back(), i));
    }
    ASSERT_GT(own.front().GetId(), 300);

    // Checks the whole page by three routes: local lookup, sibling walk and next id. The argument
    // removed is the position of a destroyed property, or -1 when all 40 are present.
    const auto expectAll = [&](const char* when, int removed) {
        for (int i = 0; i < 40; ++i) {
            if (i == removed) {
                EXPECT_EQ(page->FindLocal(own[i].GetId()), nullptr) << when;
                continue;
            }
            ASSERT_NE(page->FindLocal(own[i].GetId()), nullptr) << when << " " << i;
            EXPECT_EQ(GetInt(own[i]), i) << when;
        }
        ASSERT_NE(page->FindLocal(0), nullptr) << when;
        EXPECT_NE(object.GetFlags() & 0x2u, 0u) << when;
        std::vector<int> walked;
        for (VykPropertyHandle child = object.GetChild(); child.IsValid(); child = child.GetSibling())
            walked.push_back(child.GetId());
        // The walk must give the class's alpha and beta first and then the object's own in
        // creation order, leaving out the removed one.
        std::vector<int> expected{mAlpha.GetId(), mBeta.GetId()};
        for (int i = 0; i < 40; ++i) {
            if (i != removed)
                expected.push_back(own[i].GetId());
        }
        EXPECT_EQ(walked, expected) << when;
        // The step from the root leads to alpha whether or not this page has an entry for it, so
        // the next id is taken from the chain and not just from the page. After the last own
        // property it is -1.
        EXPECT_EQ(page->GetNextId(0), mAlpha.GetId()) << when;
        EXPECT_EQ(page->GetNextId(own[38].GetId()), own[39].GetId()) << when;
        EXPECT_EQ(page->GetNextId(own[39].GetId()), -1) << when;
    };
    expectAll("own ids only", -1);

    // Adds an entry for id 1, far below the ids from 303 on that the page already holds, and all
    // of them have to stay reachable.
    ASSERT_TRUE(On(object, mAlpha).ModifyFlag(0x2, true));
    ASSERT_NE(page->FindLocal(mAlpha.GetId()), nullptr);
    expectAll("with an inherited id below them", -1);

    ASSERT_TRUE(VykPropertyHandle(own[5]).Destroy());
    expectAll("after a removal", 5);
    // Added after the last full check on purpose: it would follow own[39] and break the
    // expectation that nothing comes after that.
    const VykPropertyHandle later = object.Add("later", mInt);
    ASSERT_TRUE(SetInt(later, 99));
    EXPECT_EQ(GetInt(later), 99);
    EXPECT_NE(page->FindLocal(later.GetId()), nullptr);
}

// While reads run on several threads no page builds its id index on a
// lookup (each thread would build and free its own); they search the tree.
TEST_F(PropertyPages, ConcurrentReadersFindEveryEntryOfAPageWithoutAnIndex)
{
    const VykPropertyHandle object = NewObject(mClass);
    VykPropertyPage* page = object.GetPage();
    // Filled before the threads start and left unchanged until they have been joined, so the
    // readers can share it by reference.
    std::vector<VykPropertyHandle> own;
    for (int i = 0; i < 40; ++i) {
        own.push_back(object.Add(("p" + std::to_string(i)).c_str(), mInt));
        ASSERT_TRUE(SetInt(own.back(), i));
    }
    // Covers the whole life of the threads: it is called before the first one starts, and the
    // matching end comes after the last has been joined.
    VykConcurrentReads::Begin();
    // The threads just count misses here, atomically because all four may add at once. The count
    // is checked on the main thread after joining.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                for (int i = 0; i < 40; ++i) {
                    if (!page->FindLocal(own[i].GetId()))
                        ++wrong;
                }
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    VykConcurrentReads::End();
    EXPECT_EQ(wrong.load(), 0);
    // Reads the entries again once concurrent reading is over, when lookups may go back to their
    // usual way.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(GetInt(own[i]), i);
}

TEST_F(PropertyPages, AnInstanceThatOverridesAnInheritedEntryTakesASmallBlock)
{
    const VykPropertyHandle object = NewObject(mClass);
    ASSERT_TRUE(On(object, mAlpha).ModifyFlag(0x2, true));
    // One override costs one block of the small first size and not the larger one, which matters
    // when many instances change little.
    EXPECT_EQ(object.GetPage()->GetPoolBlockCount(), 1);
    EXPECT_EQ(object.GetPage()->GetPoolNodeCount(), VykPropertyPage::kFirstLocalBlockNodes);
}

// A page placed in room its creator keeps takes its first entries in the
// room after it and grows past them into blocks of its own; its entries read
// and change as any page's, and destroying it leaves the room to its keeper.
TEST_F(PropertyPages, APageInRoomTakesItsFirstEntriesThereAndGrowsPastThem)
{
    // The page under test holds 1 + added entries, as the flag override on alpha takes one too.
    struct Case {
        int roomNodes;
        int added; // own properties beside the flag override of alpha
    };
    // Pairs chosen around the limit: {3, 2} makes 3 entries and fills the room exactly, {3, 3}
    // makes 4 and is the first to outgrow it, and {1, 0} is the smallest page.
    const Case cases[] = {{1, 0}, {1, 6}, {3, 2}, {3, 3}, {4, 12}, {VykPropertyPage::kMostRoomNodes, 15},
                          {VykPropertyPage::kMostRoomNodes, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roomNodes << " in room, " << c.added << " added");
        // Sixteen bytes beyond what the page is told about, with a known pattern throughout, so a
        // write past the end of the room shows up.
        std::vector<unsigned char> room(VykPropertyPage::RoomBytes(c.roomNodes) + 16, 0xA5);
        // The room's last bytes stay the keeper's.
        const size_t end = VykPropertyPage::RoomBytes(c.roomNodes);
        // This page is created directly inside the vector, so the test destroys it by hand at the
        // end of the round, before the vector gives up its memory.
        VykPropertyHandle object = VykPropertyHandle::CreateInstancedPage(mClass, room.data(), c.roomNodes);
        ASSERT_TRUE(object.IsValid());
        VykPropertyPage* page = object.GetPage();
        ASSERT_TRUE(On(object, mAlpha).ModifyFlag(0x2, true));
        std::vector<VykPropertyHandle> own;
        for (int i = 0; i < c.added; ++i) {
            own.push_back(object.Add(("own" + std::to_string(i)).c_str(), mInt));
            ASSERT_TRUE(SetInt(own.back(), 100 + i));
        }
        const int entries = 1 + c.added;
        EXPECT_EQ(page->GetEntryCount(), entries);
        EXPECT_GE(page->GetPoolNodeCount(), entries);
        // The room counts as the first block. The comparison works both ways: entries that fit
        // must not cause a second block, and entries that do not fit must.
        EXPECT_EQ(page->GetPoolBlockCount() == 1, entries <= c.roomNodes)
            << "entries past the room go in blocks of their own";
        // Removed and added again: the freed nodes are taken again.
        if (c.added > 2) {
            ASSERT_TRUE(VykPropertyHandle(own[1]).Destroy());
            // The replacement takes the same position and value, 101, so the loop below can expect
            // 100 + i throughout.
            own[1] = object.Add("again", mInt);
            ASSERT_TRUE(SetInt(own[1], 101));
        }
        EXPECT_EQ(GetInt(On(object, mAlpha)), 7);
        EXPECT_NE(On(object, mAlpha).GetFlags() & 0x2, 0u);
        for (int i = 0; i < c.added; ++i)
            EXPECT_EQ(GetInt(own[static_cast<size_t>(i)]), 100 + i);
        // Checked while the page is still in place, after its growth and removals. Just the tail
        // is looked at, since the bytes before it belong to the page.
        for (size_t i = end; i < room.size(); ++i)
            ASSERT_EQ(room[i], 0xA5) << "byte " << i;
        object.Destroy();
    }
}

TEST_F(PropertyPages, InvalidHandlesAndUnknownIdsChangeNothing)
{
    // Three kinds of bad handle: no page at all, an id the page does not know, and a negative id
    // other than the usual -1. All have to behave alike in the loop.
    const VykPropertyHandle unknown(mClass.GetPage(), 999);
    const VykPropertyHandle negative(mClass.GetPage(), -7);
    for (const VykPropertyHandle& handle : {VykPropertyHandle(), unknown, negative}) {
        SCOPED_TRACE(handle.GetId());
        EXPECT_EQ(handle.GetChild().GetId(), -1);
        EXPECT_EQ(handle.GetSibling().GetId(), -1);
        EXPECT_EQ(handle.Find("alpha", true).GetId(), -1);
        EXPECT_EQ(handle.FindHierarchical("alpha", "|", true).GetId(), -1);
        EXPECT_FALSE(handle.Add("x", mInt).IsValid());
        EXPECT_STREQ(handle.GetName(), "");
        EXPECT_STREQ(handle.GetLabel(), "");
        EXPECT_FALSE(handle.SetLabel("x"));
        EXPECT_EQ(handle.GetType(), 0);
        EXPECT_EQ(handle.GetFlags(), 0u);
        EXPECT_FALSE(handle.ModifyFlag(1, true));
        // Flags that cannot be found report inherit type 1, the value that stands for inherited,
        // and not 0, which would claim an entry of the page's own.
        EXPECT_EQ(handle.GetFlagInheritType(1, true), 1);
        int32_t value = 0;
        EXPECT_FALSE(handle.GetValue(&value, eVykInt));
        EXPECT_FALSE(handle.SetValue(&value, eVykInt, false));
        EXPECT_EQ(handle.AddEnumValue("x"), -1);
        EXPECT_FALSE(handle.SetLimit(0, &value, eVykInt));
        EXPECT_EQ(handle.GetSrcCount(), 0);
        EXPECT_FALSE(handle.PushDefinitionsToParent());
        // A copy, because destroying changes the handle and the loop variable is const. Here it
        // must refuse.
        VykPropertyHandle victim = handle;
        EXPECT_FALSE(victim.Destroy());
    }
    // The class page still has its root, alpha and beta, so none of the refused calls left an
    // entry behind.
    EXPECT_EQ(mClass.GetPage()->GetEntryCount(), 3);
    EXPECT_EQ(VykPropertyHandle().GetDataType(), VykPropertyHandle());
    // Data types differ for the two cases: without a page the result is the default handle, but an
    // unknown id on a real page gives a null page with id 0.
    EXPECT_EQ(unknown.GetDataType(), VykPropertyHandle(nullptr, 0));
}

TEST_F(PropertyPages, HandlesOrderByPageThenId)
{
    // Both handles share a page, so the id alone decides the order. Handles are plain values, and
    // two built from the same page and id are equal.
    const VykPropertyHandle a(mClass.GetPage(), 1);
    const VykPropertyHandle b(mClass.GetPage(), 2);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a < a);
    EXPECT_EQ(a, VykPropertyHandle(mClass.GetPage(), 1));
    EXPECT_FALSE(VykPropertyHandle().IsValid());
    EXPECT_FALSE(VykPropertyHandle(nullptr, 0).IsValid());
}

TEST_F(PropertyPages, LookupsAndNavigationThatFindNothingGiveTheInvalidHandle)
{
    const VykPropertyHandle object = NewObject(mClass);
    const VykPropertyHandle leaf = mBeta;
    // The default handle, with a null page and id -1, is what every failed call in the table has
    // to return.
    const VykPropertyHandle invalid;
    struct Case { const char* what; VykPropertyHandle got; };
    const Case cases[] = {
        {"parent of a page root", mClass.GetParent()},
        {"parent of an object root", object.GetParent()},
        {"child of a leaf", leaf.GetChild()},
        {"sibling of the last child", leaf.GetSibling()},
        {"sibling of a root", mClass.GetSibling()},
        {"first descendant of a leaf", leaf.GetFirstDescendent()},
        {"descendant after the last", mClass.GetNextDescendent(leaf)},
        {"missing name", object.Find("missing", false)},
        {"name with another data type", object.FindWithType("alpha", mString, true)},
        {"missing path component", object.FindHierarchical("beta|missing", "|", true)},
        {"path through a missing parent", object.FindHierarchical("missing|alpha", "|", true)},
        {"path with another data type", object.FindHierarchicalWithType("alpha", "|", mString, true)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, invalid) << c.what;
        // Checked in addition to equality so that a failed lookup cannot hand out the page it was
        // asked on together with an id of -1.
        EXPECT_EQ(c.got.GetPage(), nullptr) << c.what;
    }
    EXPECT_EQ(object.Find("alpha", true), VykPropertyHandle(object.GetPage(), mAlpha.GetId()));
}

// What a lookup by name must find: the first child, in child order, whose
// name (and data type, when asked) matches.
int ScanForChild(const VykPropertyHandle& parent, const char* name, const VykPropertyHandle* dataType,
                 bool caseSensitive)
{
    // Folds just the letters A to Z before comparing, so "ALPHA" equals "alpha". A shorter text
    // differs at its terminator, and the loop ends with success when both texts end together.
    auto equalNoCase = [](const char* a, const char* b) {
        for (;; ++a, ++b) {
            const int ca = (*a >= 'A' && *a <= 'Z') ? *a - 'A' + 'a' : *a;
            const int cb = (*b >= 'A' && *b <= 'Z') ? *b - 'A' + 'a' : *b;
            if (ca != cb)
                return false;
            if (ca == 0)
                return true;
        }
    };
    for (VykPropertyHandle child = parent.GetChild(); child.IsValid(); child = child.GetSibling()) {
        // Data types are compared by their page alone; for a typed lookup, children of another
        // type are skipped even when the name fits.
        if (dataType && child.GetDataType().GetPage() != dataType->GetPage())
            continue;
        const bool match = caseSensitive ? std::strcmp(child.GetName(), name) == 0 : equalNoCase(child.GetName(), name);
        if (match)
            return child.GetId();
    }
    // The same id an invalid handle carries, so callers can compare a failed scan directly with a
    // failed lookup.
    return -1;
}

TEST_F(PropertyPages, LookupsByNameAgreeWithAChildScanThroughEveryChangeOfTheFamily)
{
    // Names differing in case with different types: any-case lookups of "TWIN" have to give the
    // int one, added first, unless double is asked for.
    mBeta.Add("Twin", mInt);
    mBeta.Add("twin", mDouble);
    const VykPropertyHandle plain = NewObject(mClass);
    const VykPropertyHandle owning = NewObject(mClass);
    owning.Add("own", mString);
    const VykPropertyHandle clone = NewObject(owning); // instanced from an object page
    // Four viewpoints: the class, an object that adds nothing, one with its own property, and one
    // instanced from that object, whose chain is three pages long.
    std::vector<VykPropertyHandle> pages = {mClass, plain, owning, clone};

    const char* const names[] = {"alpha", "ALPHA", "Alpha", "beta", "Beta", "gamma", "own", "OWN", "Twin", "twin",
                                 "TWIN", "missing"};
    const VykPropertyHandle* const types[] = {nullptr, &mInt, &mDouble, &mString};
    // Compares lookup and scan for each combination of page, parent, name, type and case rule. The
    // scan is run anew at each step, so an answer remembered from before a change is caught.
    auto expectAgreement = [&](const char* step) {
        for (const VykPropertyHandle& page : pages) {
            // Takes just the id from mBeta and pairs it with the page in turn, so the check still
            // works after the class page has been destroyed.
            const VykPropertyHandle parents[] = {page, VykPropertyHandle(page.GetPage(), mBeta.GetId())};
            for (const VykPropertyHandle& parent : parents) {
                for (const char* name : names) {
                    for (const VykPropertyHandle* type : types) {
                        for (bool caseSensitive : {true, false}) {
                            const int expected = ScanForChild(parent, name, type, caseSensitive);
                            // Asked repeatedly: later lookups may answer from what earlier ones built.
                            for (int repeat = 0; repeat < 3; ++repeat) {
                                const VykPropertyHandle found = type ? parent.FindWithType(name, *type, caseSensitive)
                                                                     : parent.Find(name, caseSensitive);
                                ASSERT_EQ(found.GetId(), expected)
                                    << step << ": page " << (&page - pages.data()) << " parent " << parent.GetId()
                                    << " name " << name << " type " << (type ? type->GetId() + 1 : 0)
                                    << (caseSensitive ? " exact" : " any case");
                            }
                        }
                    }
                }
            }
        }
    };

    expectAgreement("class and objects as made");
    mClass.Add("gamma", mDouble);
    // An any-case lookup of "alpha" still has to give the older alpha; the exact name "Alpha" now
    // gives this one. Once alpha is destroyed further down, the any-case lookup has to move on to
    // it.
    mClass.Add("Alpha", mInt); // the same name in another case, later in child order
    expectAgreement("class properties added");
    // These changes create entries on the objects that hold a value or flags while the definition
    // stays on the class page. Names must still be found through them.
    ASSERT_TRUE(SetInt(On(plain, mAlpha), 3));
    ASSERT_TRUE(On(plain, mBeta).ModifyFlag(0x20, true));
    ASSERT_TRUE(SetInt(On(clone, mAlpha), 4));
    expectAgreement("objects hold changed values and flags");
    // The class's gamma is double and older, so an untyped lookup gives that one, while asking for
    // int gives the object's.
    owning.Add("gamma", mInt); // after the class's gamma in child order
    plain.Add("OWN", mInt);
    expectAgreement("objects own properties");
    VykPropertyHandle alpha = mAlpha;
    ASSERT_TRUE(alpha.Destroy());
    expectAgreement("a class property removed");
    // The clone reads this property through owning, so its removal has to show on the clone as
    // well.
    VykPropertyHandle own = owning.Find("own", true);
    ASSERT_TRUE(own.Destroy());
    expectAgreement("an object property removed");

    // The class page goes: the objects keep full copies of what they read.
    VykPropertyHandle classRoot = mClass;
    // Dropped from the base's keeping first, since the test destroys the page itself. The local
    // copy classRoot is there because destroying changes the handle.
    Forget(mClass);
    ASSERT_TRUE(classRoot.Destroy());
    // The class page can no longer be asked, so it leaves the list before the last round. The
    // clone keeps reading through owning, which now has its own copies.
    pages = {plain, owning, clone};
    expectAgreement("class page destroyed");
    // Leaves no member handle for the class root that still names the destroyed page.
    mClass = VykPropertyHandle();
}

TEST_F(PropertyPages, PushedDefinitionsAreFoundByNameFromEveryObject)
{
    const VykPropertyHandle cls = Keep(VykPropertyHandle::CreateRootPage("Pushed", eVykUndefined));
    const VykPropertyHandle first = NewObject(cls);
    const VykPropertyHandle second = NewObject(cls);
    const VykPropertyHandle width = first.Add("Width", mDouble);
    // Asked twice so that the second lookup can answer from whatever the first one left behind.
    EXPECT_EQ(first.Find("width", false), width);
    EXPECT_EQ(first.Find("width", false), width);
    // The misses before the push matter: if this page remembered that the name does not exist, the
    // lookups after it would fail.
    EXPECT_FALSE(second.Find("Width", true).IsValid());
    EXPECT_FALSE(second.Find("Width", true).IsValid());
    ASSERT_TRUE(first.PushDefinitionsToParent());
    for (const VykPropertyHandle& page : {cls, first, second}) {
        for (int repeat = 0; repeat < 2; ++repeat) {
            // The id is unchanged by the move to the class page, so handles taken before the push
            // still name the same property.
            EXPECT_EQ(page.Find("Width", true).GetId(), width.GetId());
            EXPECT_EQ(page.Find("WIDTH", false).GetId(), width.GetId());
            EXPECT_FALSE(page.Find("WIDTH", true).IsValid());
        }
    }
}

// Whether handle's value, read in type (a plain type or a string), equals *expected.
bool HoldsValue(const VykPropertyHandle& handle, const void* expected, int type)
{
    // A string has to be read into a real string object, not into raw memory as the plain types
    // are.
    if (type == eVykString) {
        VykString read;
        return handle.GetValue(&read, type) && VykValuesEqual(&read, expected, type);
    }
    // Room for four doubles, as needed by the widest plain type among the cases, eVykDouble4.
    double read[4] = {};
    return handle.GetValue(read, type) && VykValuesEqual(read, expected, type);
}

TEST_F(PropertyPages, WritingTheInheritedValueStoresNothingInEveryType)
{
    const VykPropertyHandle vector4 = Keep(VykPropertyHandle::CreateRootPage("Vector4", eVykDouble4));
    const VykPropertyHandle boolean = Keep(VykPropertyHandle::CreateRootPage("Bool", eVykBool));
    const double half = 2.5;
    const double five = 5.0;
    const int32_t fiveInt = 5;
    const double other = 7.0;
    const VykString text("abc");
    const VykString otherText("abd");
    const double quad[4] = {1, 2, 3, 4};
    const double otherQuad[4] = {1, 2, 3, 5};
    const double triple[3] = {1, 2, 3};
    const double otherTriple[3] = {1, 2, 4};
    // Writing three components replaces the first three: {1, 2, 4} over the inherited {1, 2, 3, 4}
    // leaves {1, 2, 4, 4}.
    const double tripleOverQuad[4] = {1, 2, 4, 4}; // the fourth component stays the inherited one
    const bool yes = true;
    const int32_t one = 1;
    const int32_t seven = 7;
    const bool no = false;
    const uint8_t two = 2; // a bool's byte as a careless caller may pass it: stored as 1
    // One row gives a property's type, the value set on the class, a value that equals it after
    // conversion, one that differs, and what the object should then hold. The pointers refer to
    // the locals above.
    struct Case {
        const char* what;
        VykPropertyHandle dataType;
        const void* classValue;
        int classType;
        const void* equal; // written in equalType: equal to the class value once converted
        int equalType;
        const void* different;
        int differentType;
        const void* stored; // in classType: what the first different value leaves
    };
    const Case cases[] = {
        {"double", mDouble, &half, eVykDouble, &half, eVykDouble, &other, eVykDouble, &other},
        {"int into double", mDouble, &five, eVykDouble, &fiveInt, eVykInt, &half, eVykDouble, &half},
        {"double into int", mInt, &fiveInt, eVykInt, &five, eVykDouble, &seven, eVykInt, &seven},
        {"string", mString, &text, eVykString, &text, eVykString, &otherText, eVykString, &otherText},
        {"double4", vector4, quad, eVykDouble4, quad, eVykDouble4, otherQuad, eVykDouble4, otherQuad},
        {"double3 into double4", vector4, quad, eVykDouble4, triple, eVykDouble3, otherTriple, eVykDouble3,
         tripleOverQuad},
        {"bool", boolean, &yes, eVykBool, &one, eVykInt, &no, eVykBool, &no},
        {"int into enum", mEnum, &one, eVykEnum, &one, eVykInt, &seven, eVykInt, &seven},
        {"int into string list", mStringList, &one, eVykEnumM, &one, eVykInt, &seven, eVykInt, &seven},
        {"bool from a byte other than 0 or 1", boolean, &no, eVykBool, &no, eVykBool, &two, eVykBool, &yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh class page for each row, so the object starts without entries and the entry
        // counts below concern this one property.
        const VykPropertyHandle cls = Keep(VykPropertyHandle::CreateRootPage("Typed", eVykUndefined));
        const VykPropertyHandle property = cls.Add("value", c.dataType);
        ASSERT_TRUE(property.SetValue(c.classValue, c.classType, false));
        const VykPropertyHandle object = On(NewObject(cls), property);

        // False here means that nothing was changed: the page held no value of its own and needs
        // none. Inherit type 1 and zero entries confirm it.
        EXPECT_FALSE(object.SetValue(c.equal, c.equalType, true)) << "equal to the inherited value";
        EXPECT_EQ(object.GetValueInheritType(false), 1);
        EXPECT_EQ(object.GetPage()->GetEntryCount(), 0);

        EXPECT_TRUE(object.SetValue(c.different, c.differentType, true));
        EXPECT_EQ(object.GetValueInheritType(false), 0);
        EXPECT_TRUE(HoldsValue(object, c.stored, c.classType));
        EXPECT_TRUE(HoldsValue(property, c.classValue, c.classType))
            << "the class keeps its value";
        // The check compares with the inherited value and not with the page's own, so repeating
        // the same differing write still counts as a write.
        EXPECT_TRUE(object.SetValue(c.different, c.differentType, true)) << "the page's own value is written again";
        EXPECT_EQ(object.GetValueInheritType(false), 0);

        // True this time, although the value again equals the inherited one, because the page's
        // own value had to be removed. The emptied entry goes too.
        EXPECT_TRUE(object.SetValue(c.equal, c.equalType, true)) << "back to the inherited value";
        EXPECT_EQ(object.GetValueInheritType(false), 1);
        EXPECT_EQ(object.GetPage()->GetEntryCount(), 0);

        // Passing false skips the comparison, so a value equal to the inherited one becomes the
        // page's own.
        EXPECT_TRUE(object.SetValue(c.equal, c.equalType, false)) << "without the check it is stored";
        EXPECT_EQ(object.GetValueInheritType(false), 0);
    }
}

TEST_F(PropertyPages, ATextGivenUpIsStoredAsSetValueStoresIt)
{
    const VykPropertyHandle title = mClass.Add("title", mString);
    const VykString classText("untitled");
    ASSERT_TRUE(title.SetValue(&classText, eVykString, false));
    const VykPropertyHandle object = NewObject(mClass);
    // Reads the text into a fresh string, and marks the test as failed if the property cannot be
    // read as text.
    const auto textOf = [](const VykPropertyHandle& property) {
        VykString text;
        EXPECT_TRUE(property.GetValue(&text, eVykString));
        return text;
    };

    // Each text gets a variable of its own, because one that was stored has been given up and is
    // not looked at again.
    VykString same("untitled");
    EXPECT_FALSE(On(object, title).SetText(same, true)) << "equal to the inherited text";
    EXPECT_EQ(object.GetPage()->GetEntryCount(), 0);

    VykString first("first");
    EXPECT_TRUE(On(object, title).SetText(first, true));
    EXPECT_STREQ(textOf(On(object, title)), "first");
    EXPECT_EQ(On(object, title).GetValueInheritType(false), 0);
    EXPECT_STREQ(textOf(title), "untitled") << "the class keeps its text";

    VykString second("second");
    EXPECT_TRUE(On(object, title).SetText(second, true)) << "the page's own text is written again";
    EXPECT_STREQ(textOf(On(object, title)), "second");

    VykString back("untitled");
    // Returning to the inherited text removes the page's own entry, as with the general write: the
    // result is true because something changed.
    EXPECT_TRUE(On(object, title).SetText(back, true)) << "back to the inherited text";
    EXPECT_EQ(On(object, title).GetValueInheritType(false), 1);
    EXPECT_EQ(object.GetPage()->GetEntryCount(), 0);

    // A property of another type converts the text, which the caller keeps.
    VykString number("42");
    // The text "42" is converted for the int property and differs from the inherited 7, so it is
    // stored as a number. No text was taken over, and the variable still reads "42".
    EXPECT_TRUE(On(object, mAlpha).SetText(number, true));
    EXPECT_EQ(GetInt(On(object, mAlpha)), 42);
    EXPECT_STREQ(number, "42");
}

TEST_F(PropertyPages, AddedPropertiesTakeTheLabelGiven)
{
    // Three ways of adding: with a label, with an empty label, and with none.
    const VykPropertyHandle labelled = mClass.Add("labelled", mInt, "Shown");
    const VykPropertyHandle empty = mClass.Add("empty", mInt, "");
    const VykPropertyHandle none = mClass.Add("none", mInt);
    EXPECT_STREQ(labelled.GetLabel(), "Shown");
    // The label belongs to the definition on the class page, so a new object shows it without an
    // entry of its own.
    EXPECT_STREQ(On(NewObject(mClass), labelled).GetLabel(), "Shown");
    // Looks at the definition itself because a property without a label also reads as an empty
    // text through the handle. Here a label given as empty differs from one not given.
    EXPECT_FALSE(mClass.GetPage()->FindDefinition(empty.GetId())->GetLabel().IsNull());
    EXPECT_TRUE(mClass.GetPage()->FindDefinition(none.GetId())->GetLabel().IsNull());
}

} // namespace vyk_property_page_test
