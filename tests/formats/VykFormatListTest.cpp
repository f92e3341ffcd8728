/*
 * Checks which formats a registry holds, both when a caller constructs it and when a manager
 * supplies it. The first test walks a fresh registry by index, then loads a plugin library and
 * checks that its reader entries are not counted as built-in. The second creates a manager from
 * each set of kernel roles and compares its registry with a default-constructed one, which serves
 * as the reference.
 */
#include "vyksdk/formats/VykFormatList.h"

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOStartup.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

TEST(VykFormatList, ANewRegistryHoldsOnlyBuiltInEntriesWithValidNativeIndexes)
{
    VykFormatRegistry registry;
    // An empty registry would pass these loops without a single check; the second test is what
    // requires both counts to be above zero.
    for (int i = 0; i < registry.GetReaderFormatCount(); ++i)
        EXPECT_TRUE(registry.IsBuiltInReader(i)) << i;
    for (int i = 0; i < registry.GetWriterFormatCount(); ++i)
        EXPECT_TRUE(registry.IsBuiltInWriter(i)) << i;
    // A native index is -1 or names a native built-in entry.
    const int nativeReader = registry.GetNativeReaderFormat();
    EXPECT_TRUE(nativeReader == -1 || registry.IsNativeReader(nativeReader));
    const int nativeWriter = registry.GetNativeWriterFormat();
    EXPECT_TRUE(nativeWriter == -1 || registry.IsNativeWriter(nativeWriter));

    // Entries registered after construction are never built-in.
    int first = 0;
    int count = 0;
    registry.RegisterReaderLibrary(VYK_TEST_FORMAT_PLUGIN, first, count);
    // Stops the test if the plugin added no readers, since the loop over first to first + count -
    // 1 would then check nothing.
    ASSERT_GT(count, 0);
    for (int i = first; i < first + count; ++i)
        EXPECT_FALSE(registry.IsBuiltInReader(i)) << i;
}

TEST(VykFormatList, AManagerHasTheFormatsOfTheLibraryWhoseStartUpMadeIt)
{
    // The IO library's managers start with an empty registry; the formats
    // library's hold the built-in list, as a registry a caller makes does.
    const VykFormatRegistry builtIn;
    // With an empty reference list both cases would expect 0 formats and could not be told apart.
    ASSERT_GT(builtIn.GetReaderFormatCount(), 0);
    ASSERT_GT(builtIn.GetWriterFormatCount(), 0);
    struct Case
    {
        const char* startUp;
        const VykKernelRoles& roles;
        bool builtIns;
    };
    const Case cases[] = {
        {"io", VykIOKernelRoles(), false},
        {"formats", VykFormatsKernelRoles(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startUp);
        VykManager* manager = VykManager::Create(c.roles);
        ASSERT_NE(manager, nullptr);
        const VykFormatRegistry* registry = manager->GetIOPluginRegistry();
        ASSERT_NE(registry, nullptr);
        EXPECT_EQ(registry->GetReaderFormatCount(), c.builtIns ? builtIn.GetReaderFormatCount() : 0);
        EXPECT_EQ(registry->GetWriterFormatCount(), c.builtIns ? builtIn.GetWriterFormatCount() : 0);
        EXPECT_EQ(registry->GetNativeReaderFormat(), c.builtIns ? builtIn.GetNativeReaderFormat() : -1);
        EXPECT_EQ(registry->GetNativeWriterFormat(), c.builtIns ? builtIn.GetNativeWriterFormat() : -1);
        // Entries are matched by index, so order matters as well as content; for "io" the expected
        // count is 0 and neither loop runs.
        for (int i = 0; i < registry->GetReaderFormatCount(); ++i)
            EXPECT_STREQ(registry->GetReaderFormatExtension(i), builtIn.GetReaderFormatExtension(i)) << i;
        for (int i = 0; i < registry->GetWriterFormatCount(); ++i)
            EXPECT_STREQ(registry->GetWriterFormatDescription(i), builtIn.GetWriterFormatDescription(i)) << i;
        // The registry pointer was obtained from this manager, so every read of it comes before
        // this call.
        manager->Destroy();
    }
}
