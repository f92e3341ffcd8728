/*
 * Checks how plug-in libraries are loaded, initialised, terminated and unloaded, from a single
 * plug-in up to the manager. A library set loads its libraries, which register plug-ins with it,
 * then initialises these and drops the ones that fail; Terminate undoes this in turn. In-process
 * plug-ins stand in for libraries where the outcome must be chosen, and a real test library, often
 * copied into a temporary folder, covers the loader. That library counts its own calls, and the
 * tests read the counters through a handle that must still be loaded.
 */
#include "vyksdk/io/VykPluginLibrarySet.h"

#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/io/VykPluginModule.h"
#include "vyksdk/iocore/base/VykPluginMap.h"
#include "vyksdk/foundation/VykDynamicLibrary.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace vyk_plugin_library_set_test {

// An in-process plug-in that counts its calls and succeeds as told.
class CountingPlugin : public VykPluginModule
{
public:
    CountingPlugin(const char* name, bool succeeds)
        : VykPluginModule(VykPluginDefinition{name, "2.0"}, nullptr), mSucceeds(succeeds)
    {
    }
    bool SpecificInitialize() override
    {
        ++initializations;
        return mSucceeds;
    }
    bool SpecificTerminate() override
    {
        ++terminations;
        return true;
    }
    void Reserved() override {}

    int initializations = 0;
    int terminations = 0;

private:
    bool mSucceeds;
};

// A set whose "libraries" register in-process plug-ins, one per outcome.
class InProcessSet : public VykPluginLibrarySet
{
public:
    explicit InProcessSet(std::vector<bool> outcomes) : mOutcomes(std::move(outcomes)) {}
    // Terminate runs here because the base destructor could no longer reach this class's
    // UnloadLibraries. It also has to come before the deletes, while the plug-ins it terminates
    // still exist.
    ~InProcessSet() override
    {
        Terminate();
        for (CountingPlugin* plugin : plugins)
            delete plugin;
    }

    // Owned by this object. Failed plug-ins stay here after they have left the set's own list, so
    // a test can still read their counts.
    std::vector<CountingPlugin*> plugins;
    int unloads = 0;

protected:
    // Registers through the container in the data, as a library would, not by calling Register on
    // itself. With no outcomes it returns false, the case of a set that found no library.
    bool LoadLibraries(VykPluginData& data) override
    {
        for (bool succeeds : mOutcomes) {
            plugins.push_back(new CountingPlugin(succeeds ? "good" : "bad", succeeds));
            data.container->Register(plugins.back());
        }
        return !mOutcomes.empty();
    }
    void UnloadLibraries(VykPluginData&) override { ++unloads; }

private:
    std::vector<bool> mOutcomes;
};

using CountsFunction = void (*)(int*);

// The test library's counters, read through the handle of a loaded copy.
std::vector<int> CountsOf(void* module)
{
    // The tests read index 0 as registrations, 1 as unregistrations, 2 as initialisations and 3 as
    // terminations. Without the symbol the values stay -1, which no real count can be.
    auto counts = reinterpret_cast<CountsFunction>(VykDynamicLibrary::GetSymbol(module, "VykTestPluginCounts"));
    std::vector<int> values(5, -1);
    if (counts)
        counts(values.data());
    return values;
}

// copy_file throws when the target exists or the copy fails, so a test cannot go on with a library
// that is not there.
void CopyLibrary(const VykTestTempFolder& folder, const char* name)
{
    std::filesystem::copy_file(VYK_TEST_FORMAT_PLUGIN, folder.PathOf(name));
}

// Compares the whole name. The tests use it to see whether a plug-in's "PluginSettings" object is
// present in the manager.
int CountObjectsNamed(VykManager* manager, const char* name)
{
    int count = 0;
    for (int i = 0; i < manager->GetObjectCount(); ++i) {
        if (std::strcmp(manager->GetObject(i)->GetName(), name) == 0)
            ++count;
    }
    return count;
}

} // namespace vyk_plugin_library_set_test

namespace plst = vyk_plugin_library_set_test;

TEST(PluginLibrarySet, StatusTellsHowManyRegisteredPluginsInitialised)
{
    struct Case
    {
        std::vector<bool> outcomes;
        int status;
        int remaining;
    };
    // The status depends on how many succeed, not on which: {true, false, true} leaves 2 of 3
    // plug-ins and gives eVykPluginsSomeFailed.
    const Case cases[] = {
        {{}, eVykPluginsNone, 0},
        {{true, true}, eVykPluginsAllInitialized, 2},
        {{false, false}, eVykPluginsAllFailed, 0},
        {{true, false, true}, eVykPluginsSomeFailed, 2},
    };
    for (const Case& c : cases) {
        plst::InProcessSet set(c.outcomes);
        // No manager is set here; plug-ins can be initialised without one.
        VykPluginData data;
        EXPECT_EQ(set.Initialize(data), c.status);
        EXPECT_EQ(set.GetStatus(), c.status);
        ASSERT_EQ(set.GetPluginCount(), c.remaining);
        // Failed plug-ins are gone from the list; the others keep their order
        // and received the set as their container.
        for (int i = 0; i < c.remaining; ++i) {
            EXPECT_STREQ(set.GetPlugin(i)->GetDefinition().name, "good");
            EXPECT_EQ(set.GetPlugin(i)->GetData().container, &set);
            EXPECT_EQ(set.GetPlugin(i)->GetData().emitter, &set.GetListeners());
        }
        // Indexes outside the list give null: with two plug-ins left, 2 is the first one past the
        // end.
        EXPECT_EQ(set.GetPlugin(c.remaining), nullptr);
        EXPECT_EQ(set.GetPlugin(-1), nullptr);

        set.Terminate();
        EXPECT_EQ(set.GetStatus(), eVykPluginsNone);
        // Holds for the empty case too: UnloadLibraries is called even when LoadLibraries returned
        // false.
        EXPECT_EQ(set.unloads, 1);
        // Only plug-ins that initialised are terminated.
        for (plst::CountingPlugin* plugin : set.plugins)
            EXPECT_EQ(plugin->terminations, plugin->GetDefinition().name == "good" ? 1 : 0);
    }
}

TEST(PluginLibrarySet, RegisterAndUnregisterKeepTheListConsistent)
{
    // Declared before the plug-ins, so it is destroyed after them and they can still leave its
    // list. Its own plugins vector is empty, so its destructor deletes none of these local
    // objects.
    plst::InProcessSet set({});
    plst::CountingPlugin a("a", true);
    plst::CountingPlugin b("b", true);
    set.Register(&a);
    set.Register(&b);
    set.Register(&a);  // already listed: ignored
    set.Register(nullptr);
    EXPECT_EQ(set.GetPluginCount(), 2);
    set.Unregister(&a);
    set.Unregister(&a);  // not listed: ignored
    ASSERT_EQ(set.GetPluginCount(), 1);
    EXPECT_EQ(set.GetPlugin(0), &b);
    {
        // A plug-in destroyed while listed leaves the list.
        plst::CountingPlugin c("c", true);
        set.Register(&c);
        EXPECT_EQ(set.GetPluginCount(), 2);
    }
    EXPECT_EQ(set.GetPluginCount(), 1);
}

// Gives each test a manager of its own. TearDown runs after the test body, so plug-ins that are
// locals of the test are gone before the manager is destroyed.
class PluginModuleInManager : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykIOKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }
    VykManager* mManager = nullptr;
};

TEST_F(PluginModuleInManager, InitialisesOnceAndTerminatesOnlyWhenInitialised)
{
    plst::CountingPlugin plugin("p", true);
    // Terminate before Initialize returns false and does not reach SpecificTerminate.
    EXPECT_FALSE(plugin.Terminate());
    EXPECT_EQ(plugin.terminations, 0);

    VykPluginData data;
    data.manager = mManager;
    EXPECT_TRUE(plugin.Initialize(data));
    // The second call reports success because the plug-in is already initialised; it neither runs
    // SpecificInitialize again nor makes a second settings object.
    EXPECT_TRUE(plugin.Initialize(data));
    EXPECT_EQ(plugin.initializations, 1);
    EXPECT_EQ(plst::CountObjectsNamed(mManager, "PluginSettings"), 1);
    ASSERT_NE(plugin.GetSettings(), nullptr);

    EXPECT_TRUE(plugin.Terminate());
    EXPECT_EQ(plugin.terminations, 1);
    EXPECT_EQ(plst::CountObjectsNamed(mManager, "PluginSettings"), 0);
    EXPECT_FALSE(plugin.Terminate());
}

TEST_F(PluginModuleInManager, AFailedInitialisationLeavesNoSettingsObjectBehind)
{
    plst::CountingPlugin plugin("p", false);
    VykPluginData data;
    data.manager = mManager;
    EXPECT_FALSE(plugin.Initialize(data));
    // A failure leaves the plug-in uninitialised, so a further call tries again. That gives 2
    // initialisations here, against 1 after two successful calls.
    EXPECT_FALSE(plugin.Initialize(data));
    EXPECT_EQ(plugin.initializations, 2);
    EXPECT_EQ(plugin.GetSettings(), nullptr);
    EXPECT_EQ(plst::CountObjectsNamed(mManager, "PluginSettings"), 0);
    EXPECT_FALSE(plugin.Terminate());
}

TEST_F(PluginModuleInManager, LoadsOnlyLibrariesWithTheExactExtensionFromAFolder)
{
    VykTestTempFolder folder("vykplugins");
    ASSERT_TRUE(folder.IsValid());
    plst::CopyLibrary(folder, "a.so");
    // Differs from the requested "so" in case alone, so it shows that the extension is compared
    // exactly.
    plst::CopyLibrary(folder, "b.SO");
    folder.WriteFile("c.txt", "text");

    // The caller owns the set and deletes it at the end of the test.
    VykPluginLibrarySet* set = VykPluginLibrarySet::CreateFolderSet(folder.Path().c_str(), "so");
    VykPluginData data;
    data.manager = mManager;
    // The library registers two plug-ins; the second fails to initialise.
    EXPECT_EQ(set->Initialize(data), eVykPluginsSomeFailed);
    ASSERT_EQ(set->GetPluginCount(), 1);
    VykPluginModule* plugin = set->GetPlugin(0);
    EXPECT_STREQ(plugin->GetDefinition().name, "good test plug-in");
    EXPECT_STREQ(plugin->GetDefinition().version, "1.0");
    EXPECT_TRUE(plugin->IsInitialized());
    // Only a.so was loaded: one registration, two initialisations.
    const std::vector<int> counts = plst::CountsOf(plugin->GetModuleHandle());
    // Absolute values work here because a.so is a new copy, which the loader treats as a library
    // of its own with fresh counters. The 2 includes the plug-in whose initialisation failed.
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[2], 2);

    // Terminating calls the unregistration entry point, which destroys the
    // library's plug-ins, and frees the library.
    set->Terminate();
    // The plug-in pointer and its module handle are no longer valid from here on, so the checks
    // ask just the set and the manager.
    EXPECT_EQ(set->GetStatus(), eVykPluginsNone);
    EXPECT_EQ(set->GetPluginCount(), 0);
    EXPECT_EQ(plst::CountObjectsNamed(mManager, "PluginSettings"), 0);
    delete set;
}

TEST_F(PluginModuleInManager, TheManagerReportsFailureOnlyWhenEveryPluginFailed)
{
    VykTestTempFolder folder("vykplugins");
    ASSERT_TRUE(folder.IsValid());
    // The name has ".dll" in the middle, but its extension is ".so": a request for "dll" must pass
    // it over and one for "so" must load it.
    plst::CopyLibrary(folder, "lib.dll.so");
    folder.WriteFile("other.txt", "text");

    // No library with the extension: status 1, reported as success.
    EXPECT_TRUE(mManager->LoadPluginsDirectory(folder.Path().c_str(), "dll"));
    EXPECT_TRUE(mManager->LoadPluginsDirectory((folder.Path() + "/missing").c_str(), "so"));
    EXPECT_EQ(mManager->GetPluginCount(), 0);

    // Some failed: success, and the survivor is found by name and version.
    EXPECT_TRUE(mManager->LoadPluginsDirectory(folder.Path().c_str(), "so"));
    EXPECT_NE(mManager->FindPlugin("good test plug-in", "1.0"), nullptr);
    EXPECT_EQ(mManager->FindPlugin("failing test plug-in", "1.0"), nullptr);
    EXPECT_EQ(mManager->FindPlugin("good test plug-in", "1.1"), nullptr);

    // One library by path; a path that does not load registers nothing.
    EXPECT_TRUE(mManager->LoadPlugin(VYK_TEST_FORMAT_PLUGIN));
    EXPECT_TRUE(mManager->LoadPlugin((folder.Path() + "/other.txt").c_str()));
    // One survivor comes from the copy in the folder and one from the library loaded by path;
    // other.txt adds none.
    EXPECT_EQ(mManager->GetPluginCount(), 2);
    EXPECT_TRUE(mManager->UnloadPlugins());
    EXPECT_EQ(mManager->GetPluginCount(), 0);
}

TEST_F(PluginModuleInManager, WithoutAnExtensionAFolderLoadsThePlatformsLibraries)
{
    VykTestTempFolder folder("vykplugins");
    ASSERT_TRUE(folder.IsValid());
    plst::CopyLibrary(folder, "plugin.so");
    plst::CopyLibrary(folder, "plugin.dll");
    EXPECT_TRUE(mManager->LoadPluginsDirectory(folder.Path().c_str()));
    // Each loaded file leaves one working plug-in, so loading both would give 2. The check is
    // fatal because plugins[0] is read below.
    ASSERT_EQ(mManager->GetPluginCount(), 1);
    VykArray<VykPluginModule*> plugins;
    mManager->GetPlugins(plugins);
    // One library of the two was loaded: one registration.
    EXPECT_EQ(plst::CountsOf(plugins[0]->GetModuleHandle())[0], 1);
    EXPECT_TRUE(mManager->UnloadPlugins());
}

// A second Initialize without Terminate neither loads nor registers again;
// after Terminate, Initialize loads the libraries anew. Both kinds of set.
TEST_F(PluginModuleInManager, ASecondInitializeChangesNothingUntilTerminate)
{
    VykTestTempFolder folder("vykplugins");
    ASSERT_TRUE(folder.IsValid());
    plst::CopyLibrary(folder, "a.so");
    // Kept in a variable because the case table stores a pointer into it, which has to stay valid
    // through the loop.
    const std::string copy = folder.PathOf("a.so");
    struct Case {
        const char* what;
        const char* library;  // the file whose counters the set moves
        bool folderSet;
    };
    const Case cases[] = {{"a folder set", copy.c_str(), true}, {"a library set", VYK_TEST_FORMAT_PLUGIN, false}};
    for (const Case& c : cases) {
        // Held loaded, so that its counters outlive the set's unloading.
        void* keep = VykDynamicLibrary::Load(c.library);
        ASSERT_NE(keep, nullptr) << c.what;
        // The library loaded by path is shared with other tests in the process, so its counters
        // may not be at zero. Each check below compares with this start.
        const std::vector<int> start = plst::CountsOf(keep);
        VykPluginLibrarySet* set = c.folderSet ? VykPluginLibrarySet::CreateFolderSet(folder.Path().c_str(), "so")
                                               : VykPluginLibrarySet::CreateLibrarySet(c.library);
        VykPluginData data;
        data.manager = mManager;
        EXPECT_EQ(set->Initialize(data), eVykPluginsSomeFailed) << c.what;
        EXPECT_EQ(set->Initialize(data), eVykPluginsSomeFailed) << c.what;
        EXPECT_EQ(set->GetPluginCount(), 1) << c.what;
        EXPECT_EQ(plst::CountObjectsNamed(mManager, "PluginSettings"), 1) << c.what;
        std::vector<int> counts = plst::CountsOf(keep);
        // Two Initialize calls gave one registration and 2 initialisations, not 4, so the second
        // call ran nothing again.
        EXPECT_EQ(counts[0] - start[0], 1) << c.what << ": registrations";
        EXPECT_EQ(counts[2] - start[2], 2) << c.what << ": initialisations, one per plug-in";

        set->Terminate();
        counts = plst::CountsOf(keep);
        EXPECT_EQ(counts[1] - start[1], 1) << c.what << ": unregistrations";
        // The library has two plug-ins but one termination, since the one that failed to
        // initialise is not terminated.
        EXPECT_EQ(counts[3] - start[3], 1) << c.what << ": terminations";
        EXPECT_EQ(set->GetPluginCount(), 0) << c.what;

        EXPECT_EQ(set->Initialize(data), eVykPluginsSomeFailed) << c.what;
        EXPECT_EQ(set->GetPluginCount(), 1) << c.what;
        // Counted from the start of the case: one registration before Terminate and one after it.
        EXPECT_EQ(plst::CountsOf(keep)[0] - start[0], 2) << c.what << ": registrations";
        // Deleted without a Terminate call, so the second unregistration has to come from the
        // destructor.
        delete set;
        counts = plst::CountsOf(keep);
        EXPECT_EQ(counts[1] - start[1], 2) << c.what << ": unregistrations";
        EXPECT_EQ(plst::CountObjectsNamed(mManager, "PluginSettings"), 0) << c.what;
        VykDynamicLibrary::Free(keep);
    }
}

TEST(PluginModuleSlots, KeepTheOrderPluginLibrariesAreBuiltAgainst)
{
    // A pointer to a virtual member holds 1 + the byte offset of its slot.
    auto slotOf = [](auto member) {
        struct Representation {
            uintptr_t pointer;
            ptrdiff_t adjustment;
        };
        // Guards the layout assumed above, a pointer and an adjustment; where member pointers have
        // another size the test does not compile.
        static_assert(sizeof(member) == sizeof(Representation));
        Representation representation;
        std::memcpy(&representation, &member, sizeof representation);
        // With 8-byte pointers, the third virtual member lies at byte offset 16 and is stored as
        // 17, so (17 - 1) / 8 gives slot 2.
        return static_cast<int>((representation.pointer - 1) / sizeof(void*));
    };
    // A built plug-in library calls these members by slot number. A virtual member inserted before
    // or between them would shift the later ones, and existing libraries would then reach the
    // wrong function.
    EXPECT_EQ(slotOf(&VykPluginModule::SpecificInitialize), 0);
    EXPECT_EQ(slotOf(&VykPluginModule::SpecificTerminate), 1);
    EXPECT_EQ(slotOf(&VykPluginModule::WriteBegin), 2);
    EXPECT_EQ(slotOf(&VykPluginModule::WriteParameters), 3);
    EXPECT_EQ(slotOf(&VykPluginModule::WriteEnd), 4);
    EXPECT_EQ(slotOf(&VykPluginModule::ReadBegin), 5);
    EXPECT_EQ(slotOf(&VykPluginModule::ReadParameters), 6);
    EXPECT_EQ(slotOf(&VykPluginModule::ReadEnd), 7);
    EXPECT_EQ(slotOf(&VykPluginModule::Reserved), 8);
    EXPECT_TRUE(std::is_abstract_v<VykPluginModule>);
}

TEST(PluginLibrarySetFile, ALibraryIsLoadedOnceAndFreedOnTerminate)
{
    VykPluginLibrarySet* set = VykPluginLibrarySet::CreateLibrarySet(VYK_TEST_FORMAT_PLUGIN);
    VykPluginData data;
    EXPECT_EQ(set->Initialize(data), eVykPluginsSomeFailed);
    EXPECT_EQ(set->GetPluginCount(), 1);
    void* module = set->GetPlugin(0)->GetModuleHandle();
    // Taken as a baseline while the set still holds the library, because the file is shared with
    // other tests.
    const std::vector<int> before = plst::CountsOf(module);
    // Deleting the set terminates it first: the plug-in is terminated and the
    // library unregistered.
    void* keep = VykDynamicLibrary::Load(VYK_TEST_FORMAT_PLUGIN);
    // The extra load above keeps the library in memory when the set frees it, so the counters can
    // still be read and are the same ones as before.
    delete set;
    const std::vector<int> after = plst::CountsOf(keep);
    EXPECT_EQ(after[1], before[1] + 1);
    // One termination for two plug-ins: the failed one is left out.
    EXPECT_EQ(after[3], before[3] + 1);
    VykDynamicLibrary::Free(keep);
}

TEST(PluginMap, LivesFromTheFirstManagerToTheLast)
{
    // The test needs a process without managers. One left over from an earlier test would keep the
    // map alive and spoil the checks below, so the test stops here.
    ASSERT_EQ(VykManager::GetManagerCount(), 0);
    EXPECT_EQ(VykGetPluginMap(), nullptr);
    VykManager* first = VykManager::Create(VykIOKernelRoles());
    VykPluginNameMap* map = VykGetPluginMap();
    ASSERT_NE(map, nullptr);
    VykManager* second = VykManager::Create(VykIOKernelRoles());
    EXPECT_EQ(VykGetPluginMap(), map);
    // Creating it again while it exists changes nothing; releasing twice is harmless.
    VykCreatePluginMap();
    EXPECT_EQ(VykGetPluginMap(), map);
    second->Destroy();
    EXPECT_EQ(VykGetPluginMap(), map);
    // The map goes with the last manager, although VykCreatePluginMap was also called by hand:
    // that call added no further claim on it.
    first->Destroy();
    EXPECT_EQ(VykGetPluginMap(), nullptr);
    VykReleasePluginMap();
    EXPECT_EQ(VykGetPluginMap(), nullptr);
}
