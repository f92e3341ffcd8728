/*
 * Checks a name record that keeps an initial name, a current name and a namespace, and counts the
 * records that have a namespace. Being renamed means that the two names differ in text, not that a
 * setter was called. The count is shared by all records, so the test of it works with differences
 * from the value it starts with.
 */
#include "vyksdk/kernel/VykNameRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(NameRecord, KeepsInitialAndCurrentNames)
{
    VykNameRecord record("Cube");
    EXPECT_STREQ(record.GetInitialName(), "Cube");
    EXPECT_STREQ(record.GetCurrentName(), "Cube");
    EXPECT_FALSE(record.IsRenamed());
    record.SetCurrentName("Cube1");
    EXPECT_TRUE(record.IsRenamed());
    EXPECT_STREQ(record.GetInitialName(), "Cube");
    record.SetNamespace("ns");
    // Copying drops the namespace; assignment keeps it.
    const VykNameRecord copy(record);
    EXPECT_STREQ(copy.GetCurrentName(), "Cube1");
    EXPECT_STREQ(copy.GetNamespace(), "");
    VykNameRecord assigned;
    assigned = record;
    EXPECT_STREQ(assigned.GetNamespace(), "ns");
    // SetName sets both the initial and the current name, so the earlier rename to "Cube1" no
    // longer shows.
    assigned.SetName("Sphere");
    EXPECT_FALSE(assigned.IsRenamed());
    EXPECT_STREQ(VykNameRecord().GetCurrentName(), "");
}

TEST(NameRecord, CurrentNameFollowsEveryRename)
{
    VykNameRecord record("Cube");
    // Renamed back to the initial text: no longer renamed.
    record.SetCurrentName("Cube1");
    record.SetCurrentName("Cube");
    EXPECT_FALSE(record.IsRenamed());
    EXPECT_STREQ(record.GetCurrentName(), "Cube");
    // Renamed to nothing (null reads as empty).
    record.SetCurrentName(nullptr);
    EXPECT_TRUE(record.IsRenamed());
    EXPECT_STREQ(record.GetCurrentName(), "");
    EXPECT_STREQ(record.GetInitialName(), "Cube");
    // A record's own texts given back to it.
    record.SetCurrentName("Cone");
    // The argument can point into the very text being replaced, so the setter must not lose it
    // before it has been copied.
    record.SetCurrentName(record.GetCurrentName());
    EXPECT_STREQ(record.GetCurrentName(), "Cone");
    record.SetName(record.GetCurrentName());
    EXPECT_STREQ(record.GetInitialName(), "Cone");
    EXPECT_STREQ(record.GetCurrentName(), "Cone");
    EXPECT_FALSE(record.IsRenamed());
    record.SetCurrentName(record.GetInitialName());
    EXPECT_FALSE(record.IsRenamed());
    // An empty initial name renamed to the empty text stays unrenamed.
    VykNameRecord unnamed;
    unnamed.SetCurrentName("");
    EXPECT_FALSE(unnamed.IsRenamed());
    unnamed.SetCurrentName("Light");
    // An empty initial name is still a name to differ from: the copy takes over both texts and so
    // counts as renamed.
    const VykNameRecord copy(unnamed);
    EXPECT_TRUE(copy.IsRenamed());
    EXPECT_STREQ(copy.GetCurrentName(), "Light");
    EXPECT_STREQ(copy.GetInitialName(), "");
}

TEST(NameRecord, SplitsTheNamespaceLastPartFirst)
{
    struct Case
    {
        const char* nameSpace;
        char separator;
        // Expected parts, last first. Each separator ends a part even when that part is empty, so
        // "a::b" gives three; only an empty namespace gives none at all.
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"", ':', {}},
        {"ns", ':', {"ns"}},
        {"a:b:c", ':', {"c", "b", "a"}},
        {"a::b", ':', {"b", "", "a"}},
        {":a:", ':', {"", "a", ""}},
        {"a:b", '|', {"a:b"}},
    };
    for (const Case& c : cases) {
        VykNameRecord record("x");
        record.SetNamespace(c.nameSpace);
        VykArray<VykString*> parts;
        record.GetNamespaceArray(c.separator, parts);
        std::vector<std::string> got;
        for (VykString* part : parts)
            got.push_back(part->Buffer());
        // The parts are allocated strings that the caller has to give back through this call,
        // which also empties the array. Their texts were copied into got beforehand, so the
        // comparison below is still valid.
        VykNameRecord::DeleteNamespaceArray(parts);
        EXPECT_EQ(got, c.parts) << c.nameSpace;
        EXPECT_EQ(parts.GetCount(), 0);
    }
}

TEST(NameRecord, CountsNamespacesThroughSetsCopiesAndDestruction)
{
    const int64_t base = VykNameRecord::GetNamespacedCount();
    {
        // The inner block makes the records' destructors run before the last check of the count.
        VykNameRecord a("a");
        a.SetNamespace("ns");
        EXPECT_EQ(VykNameRecord::GetNamespacedCount(), base + 1);
        // A rename and its undoing keep the namespace.
        a.SetCurrentName("b");
        a.SetCurrentName("a");
        EXPECT_FALSE(a.IsRenamed());
        EXPECT_STREQ(a.GetNamespace(), "ns");
        // The copy takes no namespace; an assignment does.
        VykNameRecord b(a);
        EXPECT_EQ(VykNameRecord::GetNamespacedCount(), base + 1);
        b = a;
        EXPECT_EQ(VykNameRecord::GetNamespacedCount(), base + 2);
        const VykNameRecord& same = b;
        // Assigning a record to itself, here through a reference, must neither count its namespace
        // twice nor lose the text.
        b = same;
        EXPECT_EQ(VykNameRecord::GetNamespacedCount(), base + 2);
        EXPECT_STREQ(b.GetNamespace(), "ns");
        // Assignment takes over the lack of a namespace too: b gives up "ns", the count falls from
        // base + 2 to base + 1, and only a is left in it.
        b = VykNameRecord("c");
        EXPECT_EQ(VykNameRecord::GetNamespacedCount(), base + 1);
        EXPECT_STREQ(b.GetNamespace(), "");
        EXPECT_STREQ(b.GetCurrentName(), "c");
        // The namespace's own text given back, then emptied both ways.
        a.SetNamespace(a.GetNamespace());
        EXPECT_STREQ(a.GetNamespace(), "ns");
        a.SetNamespace("");
        EXPECT_EQ(VykNameRecord::GetNamespacedCount(), base);
        // The namespace is already empty, so clearing it again must not take the count below base.
        a.SetNamespace(nullptr);
        EXPECT_EQ(VykNameRecord::GetNamespacedCount(), base);
        a.SetCurrentName("d");
        a.SetNamespace("x");
        EXPECT_EQ(VykNameRecord::GetNamespacedCount(), base + 1);
        // SetName replaces both names but leaves the namespace "x" in place.
        a.SetName("e");
        EXPECT_STREQ(a.GetNamespace(), "x");
        EXPECT_STREQ(a.GetCurrentName(), "e");
    }
    // Only a still had a namespace when the block ended, and its destructor takes that one off the
    // count.
    EXPECT_EQ(VykNameRecord::GetNamespacedCount(), base);
}
