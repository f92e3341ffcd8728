// The order in which a catalogue of several class tables registers their
// rows, the check of the places rows name, and a manager made with the scene
// library's roles alone.
#include "vyksdk/kernel/VykKernelRoles.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/scene/document/VykClassTable.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykSceneClasses.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_class_table_test {

// Rows carry the address of a class id, so they need some object to point at. One is shared by all
// the rows because the tests here look at names and positions.
VykClassId gUnused;

// Position 0, the default, means that the row names no place and fills whatever is free; named
// places count from 1.
constexpr VykClassRow Row(const char* name, int position = 0)
{
    return {name, &gUnused, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, position};
}

// A null row becomes "(none)", so a gap in the order appears as a readable mismatch instead of a
// crash. The catalogue's rows are indexed from 0, unlike the places, which start at 1.
std::vector<std::string> Order(const VykClassTableCatalogue& catalogue)
{
    std::vector<std::string> names;
    for (int i = 0; i < catalogue.GetCount(); ++i) {
        const VykClassRow* row = catalogue.GetRow(i);
        names.push_back(row ? row->name : "(none)");
    }
    return names;
}

TEST(VykClassTableOrder, PlacedRowsTakeTheirPlacesAndTheOthersFillTheRestInOrder)
{
    const VykClassRow fill[] = {Row("a"), Row("b"), Row("c")};
    const VykClassRow more[] = {Row("d"), Row("e")};
    // With the five unplaced rows the total is eight, so place 8 is the last. Places 1, 3 and 8
    // are taken, and the unplaced rows go into 2, 4, 5, 6 and 7 in the order of their tables.
    const VykClassRow placed[] = {Row("first", 1), Row("third", 3), Row("last", 8)};
    const VykClassTable fillTable{fill, nullptr, nullptr};
    const VykClassTable moreTable{more, nullptr, nullptr};
    const VykClassTable placedTable{placed, nullptr, nullptr};
    struct Case
    {
        const char* what;
        std::vector<const VykClassTable*> tables;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"one table keeps its order", {&fillTable}, {"a", "b", "c"}},
        {"two tables follow each other", {&fillTable, &moreTable}, {"a", "b", "c", "d", "e"}},
        {"placed rows go first, between and last",
         {&fillTable, &placedTable, &moreTable},
         {"first", "a", "third", "b", "c", "d", "e", "last"}},
        {"the place does not depend on the table's rank",
         {&placedTable, &moreTable, &fillTable},
         {"first", "d", "third", "e", "a", "b", "c", "last"}},
    };
    for (const Case& c : cases) {
        const VykClassTableCatalogue catalogue{c.tables};
        EXPECT_EQ(Order(catalogue), c.order) << c.what;
        // Both ends just outside the range give null: index -1 and the index equal to the count.
        EXPECT_EQ(catalogue.GetRow(-1), nullptr) << c.what;
        EXPECT_EQ(catalogue.GetRow(catalogue.GetCount()), nullptr) << c.what;
    }
}

// The upper limit is the number of rows in the whole catalogue, placed and unplaced together, so
// the same row can be sound in one catalogue and out of range in another.
TEST(VykClassTablePlaces, EachPlaceIsWithinTheTotalAndNamedOnce)
{
    const VykClassRow fill[] = {Row("a"), Row("b")};
    const VykClassRow good[] = {Row("first", 1), Row("last", 4)};
    const VykClassRow twice[] = {Row("one", 2), Row("again", 2)};
    const VykClassRow beyond[] = {Row("far", 6)};
    const VykClassRow negative[] = {Row("below", -1)};
    const VykClassRow other[] = {Row("other", 1)};
    const VykClassTable fillTable{fill, nullptr, nullptr};
    const VykClassTable goodTable{good, nullptr, nullptr};
    const VykClassTable twiceTable{twice, nullptr, nullptr};
    const VykClassTable beyondTable{beyond, nullptr, nullptr};
    const VykClassTable negativeTable{negative, nullptr, nullptr};
    const VykClassTable otherTable{other, nullptr, nullptr};
    struct Case
    {
        std::vector<const VykClassTable*> tables;
        const char* fault; // null: the places are sound
    };
    // Two unplaced and two placed rows make place 4 valid. Adding the table with "far" raises the
    // total to 5, still short of its place 6; with the two unplaced rows alone the total is 3.
    // When two rows collide, the message begins with the later one and then names the row that had
    // the place first.
    const Case cases[] = {
        {{&fillTable, &goodTable}, nullptr},
        {{&fillTable}, nullptr},
        {{&fillTable, &twiceTable}, "again names place 2, which one names too"},
        {{&goodTable, &otherTable, &fillTable}, "other names place 1, which first names too"},
        {{&fillTable, &goodTable, &beyondTable}, "far names place 6 outside 1..5"},
        {{&fillTable, &beyondTable}, "far names place 6 outside 1..3"},
        {{&fillTable, &negativeTable}, "below names place -1 outside 1..3"},
    };
    for (const Case& c : cases) {
        const VykClassTableCatalogue catalogue{c.tables};
        // A new string for each case, so the comparison below also proves that sound places leave
        // the message untouched.
        std::string fault;
        EXPECT_EQ(catalogue.CheckPlaces(&fault), c.fault == nullptr) << fault;
        EXPECT_EQ(fault, c.fault ? c.fault : "");
    }
}

// A manager whose catalogue has a mistyped place stops before it registers
// anything, naming the row.
TEST(VykClassTablePlacesDeathTest, AMistypedPlaceStopsTheFirstManager)
{
    // In this style GoogleTest starts the test program afresh for the child process rather than
    // only forking, so the child does not inherit threads in an unknown state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The roles lead to the rows through a chain of pointers. Static storage keeps every link of
    // it valid for as long as the process runs.
    static const VykClassRow rows[] = {Row("a"), Row("misplaced", 9)};
    static const VykClassTable table{rows, nullptr, nullptr};
    static const VykClassTable* const tables[] = {&table};
    static const VykClassTableCatalogue catalogue{tables};
    static const VykKernelRoles roles{nullptr, nullptr, nullptr, &catalogue, nullptr};
    // The last argument is a regular expression, so the two dots of the range are escaped to match
    // as plain dots. Two rows give the range 1..2, which place 9 is outside of.
    EXPECT_DEATH(VykManager::Create(roles), "misplaced names place 9 outside 1\\.\\.2");
}

// Runs the same check on the real catalogue, so a mistyped place in the scene's tables fails here
// with the row's name before it stops a manager.
TEST(VykClassTablePlaces, TheScenesPlacesAreSound)
{
    std::string fault;
    EXPECT_TRUE(kVykSceneCatalogue.CheckPlaces(&fault)) << fault;
}

TEST(VykSceneManager, HasTheScenesClassesAndServicesWithoutTheIOLibrary)
{
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    // Equal counts mean that nothing beyond the scene's catalogue was registered; the missing
    // import and settings classes below confirm it by name.
    EXPECT_EQ(manager->GetRegisteredClassCount(), kVykSceneCatalogue.GetCount());
    EXPECT_TRUE(manager->FindClass("VykScene").IsValid());
    EXPECT_TRUE(manager->FindClass("VykEmbeddedFileCallback").IsValid());
    EXPECT_FALSE(manager->FindClass("VykIOSettings").IsValid());
    EXPECT_FALSE(manager->FindClass("VykImporter").IsValid());
    EXPECT_EQ(manager->FindClassByFileType("Geometry", "Mesh"), manager->FindClass("VykMesh"));

    ASSERT_NE(manager->GetRootLibrary(), nullptr);
    EXPECT_NE(manager->GetSystemRootLibrary(), nullptr);
    EXPECT_NE(manager->GetUserRootLibrary(), nullptr);
    EXPECT_NE(manager->GetXRefManager(), nullptr);
    VykObject* evaluator = manager->GetDefaultEvaluator();
    ASSERT_NE(evaluator, nullptr);
    EXPECT_TRUE(evaluator->GetClassId().Is(VykAnimEvalClassic::ClassId));
    // With these roles there is no plugin registry, and a request to load a plugin is refused with
    // false while the plugin count stays at zero.
    EXPECT_FALSE(manager->LoadPlugin("missing.so"));
    EXPECT_EQ(manager->GetPluginCount(), 0);
    EXPECT_EQ(manager->GetIOPluginRegistry(), nullptr);

    VykScene* scene = VykScene::Create(manager, "scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->GetRootNode(), nullptr);
    manager->Destroy();
    // Class ids are static and outlive the manager, so this has to be read after Destroy: the id
    // must be invalid again once its manager is gone.
    EXPECT_FALSE(VykScene::ClassId.IsValid());
}

} // namespace vyk_class_table_test
