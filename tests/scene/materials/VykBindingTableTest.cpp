/*
 * Checks shader binding tables, their entries and the implementations that make them. A table
 * starts empty, grows through AddNewEntry and is read back by index, source or destination, while
 * views such as VykPropertyEntry and VykSemanticEntry wrap one side of an entry and type it only
 * when asked to. Implementations create tables and operators under a target name and find them
 * again by name or type, and a filter compares four texts with an implementation. The fixture
 * gives each test a new manager, so objects do not carry over between tests, though the counter
 * behind table names does run on across managers.
 */
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "VykMaterialsTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vyk_binding_table_test {

using VykBindingTableTest = VykMaterialsTest;

TEST_F(VykBindingTableTest, TablePropertiesHaveDefaultsButNoDefinitionFlag)
{
    VykBindingTable* table = VykBindingTable::Create(mManager, "table");
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->GetNamePrefix(), "BindingTable::");
    // The base class yields no object even with a valid manager, so a caller has to create a
    // concrete class such as VykBindingTable.
    EXPECT_EQ(VykBindingTableBase::Create(mManager, "abstract"), nullptr);
    const char* order[] = {"TargetName", "TargetType", "CodeAbsoluteURL", "CodeRelativeURL",
                           "CodeTAG", "DescAbsoluteURL", "DescRelativeURL", "DescTAG"};
    // GetChild gives the first property and GetSibling the next, so the loop checks the order as
    // well as the names. The property left after the eighth step is not looked at, so further ones
    // could follow without failing here.
    VykProperty property = table->GetRootProperty().GetChild();
    for (const char* name : order) {
        ASSERT_TRUE(property.IsValid()) << name;
        EXPECT_STREQ(property.GetName(), name);
        // The flag tells a value that was set from a mere default: the two TAG properties below
        // read "shader" although nothing has set them.
        EXPECT_FALSE(property.GetFlag(eVykPropertyDefined)) << name;
        property = property.GetSibling();
    }
    EXPECT_STREQ(table->CodeTAG.GetString().Buffer(), "shader");
    EXPECT_STREQ(table->DescTAG.GetString().Buffer(), "shader");
    EXPECT_STREQ(table->DescAbsoluteURL.GetPropertyDataType().GetName(), "XRefUrl");

    VykBindingOperator* op = VykBindingOperator::Create(mManager, "op");
    EXPECT_FALSE(op->FunctionName.GetFlag(eVykPropertyDefined));
    EXPECT_FALSE(op->TargetName.GetFlag(eVykPropertyDefined));
}

TEST_F(VykBindingTableTest, EntriesGrowByHalfTheirCapacity)
{
    VykBindingTable* table = VykBindingTable::Create(mManager, "table");
    // Each number is the capacity after one more entry. A full table grows by half its capacity,
    // rounded down but at least one: 1, 2, 3, then 3 + 1 = 4 and 4 + 2 = 6. The sixth entry still
    // fits, so 6 repeats, and the seventh gives 6 + 3 = 9.
    const size_t capacities[] = {1, 2, 3, 4, 6, 6, 9};
    for (size_t capacity : capacities) {
        VykBindingTableEntry& entry = table->AddNewEntry();
        EXPECT_STREQ(entry.GetEntryType(true), "VykUnknownEntry");
        EXPECT_STREQ(entry.GetEntryType(false), "VykUnknownEntry");
        EXPECT_STREQ(entry.GetSource(), "");
        EXPECT_EQ(entry.GetUserData(), 0);
        EXPECT_EQ(table->GetEntryCapacity(), capacity);
    }
    EXPECT_EQ(table->GetEntryCount(), 7u);
}

TEST_F(VykBindingTableTest, LookupsTakeTheFirstExactMatchAndOutOfRangeReadsNothing)
{
    VykBindingTable* table = VykBindingTable::Create(mManager, "table");
    // Both entries share the destination "diffuse", so that lookup has two candidates and must
    // settle on the lower index, while the sources stay distinct.
    for (const char* source : {"first", "second"}) {
        VykBindingTableEntry& entry = table->AddNewEntry();
        entry.SetSource(source);
        entry.SetDestination("diffuse");
    }
    ASSERT_NE(table->GetEntryForDestination("diffuse"), nullptr);
    EXPECT_STREQ(table->GetEntryForDestination("diffuse")->GetSource(), "first");
    // The comparison is case sensitive, so "Diffuse" does not find "diffuse".
    EXPECT_EQ(table->GetEntryForDestination("Diffuse"), nullptr);
    EXPECT_EQ(table->GetEntryForSource("second"), &table->GetEntry(1));
    EXPECT_EQ(table->GetEntryForSource(nullptr), nullptr);

    // Index 2 is the first one past the end, and size_t(-1) is the largest value, which would wrap
    // to zero if a bounds check added one to it. GetEntry returns a reference, so it has to hand
    // out some entry even for these.
    for (size_t index : {size_t(2), size_t(100), size_t(-1)}) {
        VykBindingTableEntry& outside = table->GetEntry(index);
        EXPECT_STREQ(outside.GetSource(), "");
        EXPECT_STREQ(outside.GetEntryType(true), "VykUnknownEntry");
        // A write through such a reference must not last: the next pass and the read of index 5
        // below see an empty source again, and the count stays at 2.
        outside.SetSource("scribble");
    }
    EXPECT_EQ(table->GetEntryCount(), 2u);
    EXPECT_STREQ(table->GetEntry(5).GetSource(), "");
}

TEST_F(VykBindingTableTest, CopyClearsUserData)
{
    VykBindingTable* source = VykBindingTable::Create(mManager, "source");
    for (int i = 0; i < 3; ++i) {
        VykBindingTableEntry& entry = source->AddNewEntry();
        entry.SetDestination(std::to_string(i).c_str());
        // The values start at 40 so that even the first entry differs from 0, the value the copy
        // must show.
        entry.SetUserData(40 + i);
    }
    VykBindingTable* copy = VykBindingTable::Create(mManager, "copy");
    // The target already holds an entry, which Copy has to replace and not append to: the count
    // afterwards is 3, not 4.
    copy->AddNewEntry().SetSource("old");
    copy->Copy(*source);
    ASSERT_EQ(copy->GetEntryCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(copy->GetEntry(i).GetDestination(), std::to_string(i).c_str());
        EXPECT_EQ(copy->GetEntry(i).GetUserData(), 0);
        // The source keeps 40, 41 and 42, so the clearing touches the copy alone.
        EXPECT_EQ(source->GetEntry(i).GetUserData(), int64_t(40 + i));
    }
    EXPECT_GE(copy->GetEntryCapacity(), source->GetEntryCapacity());
}

TEST_F(VykBindingTableTest, ViewsTypeOneSideOnlyWhenAskedTo)
{
    VykBindingTable* table = VykBindingTable::Create(mManager, "table");
    VykBindingTableEntry& entry = table->AddNewEntry();
    // The first flag picks the side, as in GetEntryType, and the second lets the view write its
    // type there. Without the second, a side that is still "VykUnknownEntry" leaves the view
    // invalid, and its setter does nothing.
    VykPropertyEntry looking(&entry, true, false);
    EXPECT_FALSE(looking.IsValid());
    looking.SetPropertyName("ignored");
    EXPECT_STREQ(looking.GetPropertyName(), "");
    EXPECT_STREQ(entry.GetSource(), "");

    VykPropertyEntry typing(&entry, true, true);
    EXPECT_TRUE(typing.IsValid());
    EXPECT_STREQ(entry.GetEntryType(true), "VykPropertyEntry");
    EXPECT_STREQ(entry.GetEntryType(false), "VykUnknownEntry");
    typing.SetPropertyName("DiffuseColor");
    EXPECT_STREQ(typing.GetPropertyName(), "DiffuseColor");
    // This side is now typed as a property, so a constant view that only looks does not fit it and
    // reads as empty instead of returning "DiffuseColor".
    EXPECT_STREQ(VykConstantEntry(&entry, true, false).GetConstantName(), "");
    // The other side is typed independently: it becomes an operator while the first side stays a
    // property.
    EXPECT_STREQ(VykOperatorEntry(&entry, false, true).EntryType(), "VykOperatorEntry");
    EXPECT_STREQ(entry.GetEntryType(false), "VykOperatorEntry");
    // With no entry there is nothing to type, so Create fails even though the view asks for
    // creation.
    EXPECT_FALSE(VykEntryView(nullptr, true, true).Create());
}

TEST_F(VykBindingTableTest, SemanticsSplitTrailingDigits)
{
    struct Case {
        const char* text;
        const char* semantic;
        int index;
    };
    // Digits at the end become the index only when enough text stands before them: "COLOR12"
    // splits into "COLOR" and 12, but "T1", with one letter in front, and "12", with none, stay
    // whole with index 0.
    const Case cases[] = {{"TEXCOORD1", "TEXCOORD", 1}, {"COLOR12", "COLOR", 12}, {"T1", "T1", 0},
                          {"12", "12", 0},              {"", "", 0},               {"NORMAL", "NORMAL", 0}};
    // One entry serves all the cases, so each SetSemantic must replace the former text and index.
    // "T1" comes right after "COLOR12" and would show 12 if the old index stayed.
    VykBindingTableEntry entry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VykSemanticEntry view(&entry, false, true);
        view.SetSemantic(c.text);
        EXPECT_STREQ(view.GetSemantic(false).Buffer(), c.semantic);
        // With true the index is joined to the name again, so the original text comes back; an
        // index of 0 adds no digit, and "NORMAL" stays "NORMAL".
        EXPECT_STREQ(view.GetSemantic(true).Buffer(), c.text);
        EXPECT_EQ(view.GetSemanticIndex(), c.index);
    }
}

TEST_F(VykBindingTableTest, ImplementationsNameTablesAndOperatorsWithTwoCounters)
{
    VykManager* other = VykManager::Create(VykSceneKernelRoles());
    VykImplementation* first = VykImplementation::Create(mManager, "first");
    VykImplementation* second = VykImplementation::Create(other, "second");
    VykBindingTable* a = first->AddNewTable("T", "shader");
    VykBindingTable* b = second->AddNewTable("T", "shader");
    VykBindingOperator* op = first->AddNewBindingOperator("T", "AddOp");
    ASSERT_TRUE(a && b && op);
    // The two characters compared include the blank, so atoi can start reading at offset 2, where
    // the number begins.
    ASSERT_EQ(std::strncmp(a->GetName(), "T ", 2), 0);
    // The number reached depends on the tables made before, so it is read from the name and the
    // others are checked against it. If a is "T 4", b must be "T 5" although it belongs to another
    // manager, and c must be "T 6".
    const int n = std::atoi(a->GetName() + 2);
    EXPECT_EQ(std::string(b->GetName()), "T " + std::to_string(n + 1));
    // Operators count on their own: making one did not move the table counter.
    VykBindingTable* c = first->AddNewTable("T", "");
    EXPECT_EQ(std::string(c->GetName()), "T " + std::to_string(n + 2));
    // Only the prefix is checked, because the operator's number comes from its own counter, whose
    // position is not known here.
    EXPECT_EQ(std::strncmp(op->GetName(), "T ", 2), 0);
    EXPECT_STREQ(op->FunctionName.GetString().Buffer(), "AddOp");
    EXPECT_EQ(op->GetImplementation(), first);
    // The fixture destroys mManager alone, so the second manager has to be destroyed here.
    other->Destroy();
}

TEST_F(VykBindingTableTest, ImplementationLookupsCompareWholeTexts)
{
    VykImplementation* implementation = VykImplementation::Create(mManager, "impl");
    EXPECT_STREQ(implementation->ShaderLanguage.GetString().Buffer(), "MentalRaySL");
    EXPECT_STREQ(implementation->RenderAPI.GetString().Buffer(), "MentalRay");
    EXPECT_TRUE(implementation->GetConstants().IsValid());
    EXPECT_FALSE(implementation->GetConstants().GetFlag(eVykPropertyDefined));
    EXPECT_EQ(implementation->GetRootTable(), nullptr);
    VykBindingTable* root = implementation->AddNewTable("", "root");
    VykBindingTable* surface = implementation->AddNewTable("surface", "shader");
    implementation->AddNewBindingOperator("scale", "MultiplyOp");
    // Tables and operators are counted apart: the three additions give two tables and one
    // operator.
    EXPECT_EQ(implementation->GetTableCount(), 2);
    EXPECT_EQ(implementation->GetBindingOperatorCount(), 1);
    EXPECT_EQ(implementation->GetTable(1), surface);
    EXPECT_EQ(implementation->GetTable(2), nullptr);
    EXPECT_EQ(implementation->GetTable(-1), nullptr);
    EXPECT_EQ(implementation->GetRootTable(), root);
    // The root table is looked up by name at each call and not remembered, so changing
    // RootBindingName moves the result from the first table to the second.
    implementation->RootBindingName.Set("surface");
    EXPECT_EQ(implementation->GetRootTable(), surface);
    EXPECT_EQ(implementation->GetTableByTargetName("Surface"), nullptr);
    EXPECT_EQ(implementation->GetTableByTargetType("shader"), surface);
    EXPECT_NE(implementation->GetOperatorByTargetName("scale"), nullptr);
    // "surface" is the target name of a table, and the operator lookup does not look among tables.
    EXPECT_EQ(implementation->GetOperatorByTargetName("surface"), nullptr);

    // In a document, tables are made there.
    VykDocument* document = VykDocument::Create(mManager, "document");
    // The implementation joins the document before AddNewTable runs, so that the new table can be
    // placed where its maker already belongs.
    document->GetRootProperty().ConnectSrcObject(implementation);
    VykBindingTable* inDocument = implementation->AddNewTable("doc", "");
    EXPECT_EQ(inDocument->GetDocument(), document);
}

TEST_F(VykBindingTableTest, FilterTreatsOnlyAWholeAsteriskAsWildcard)
{
    VykImplementation* implementation = VykImplementation::Create(mManager, "impl");
    VykBindingTable* table = VykBindingTable::Create(mManager, "table");
    const VykImplementationFilter any;
    EXPECT_TRUE(any.Match(implementation));
    EXPECT_FALSE(any.Fail(implementation));
    // Even a filter that lets every text pass fails an object that is not an implementation, and
    // null as well.
    EXPECT_TRUE(any.Fail(table));
    EXPECT_TRUE(any.Fail(nullptr));
    struct Case {
        VykImplementationFilter filter;
        bool match;
    };
    // The first text is compared with RenderAPI and the third with ShaderLanguage, which default
    // to "MentalRay" and "MentalRaySL". "*" and an empty text let anything pass, while "Mental*"
    // and "1*" are plain texts that would have to be equal, and case counts.
    const Case cases[] = {
        {VykImplementationFilter("*", "*", "MentalRaySL", "*"), true},
        {VykImplementationFilter("MentalRay", "", "*", ""), true},
        {VykImplementationFilter("Mental*", "*", "*", "*"), false},
        {VykImplementationFilter("*", "*", "*", "1*"), false},
        {VykImplementationFilter("*", "*", "mentalraysl", "*"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.filter.Match(implementation), c.match);
    // Once RenderAPI itself reads "Mental*", the same filter text matches by equality, which shows
    // that the asterisk was taken literally above.
    implementation->RenderAPI.Set("Mental*");
    EXPECT_TRUE(VykImplementationFilter("Mental*").Match(implementation));
}

} // namespace vyk_binding_table_test
