/*
 * Loads a test plug-in, looks up functions in it by name and calls them, then goes through the
 * ways in which this can fail. The handle from Load is passed to GetSymbol and at the end to Free,
 * and a function found this way is called only while its library is still loaded. Failures are
 * expected as null or false.
 */
#include "vyksdk/foundation/VykDynamicLibrary.h"

#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykString.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vyk_dynamic_library_test {

using RegistrationFunction = int (*)(int);
using NameFunction = const char* (*)();

} // namespace vyk_dynamic_library_test

TEST(DynamicLibrary, LoadsThePluginAndCallsItsEntryPoints)
{
    void* library = VykDynamicLibrary::Load(VYK_TEST_PLUGIN);
    ASSERT_NE(library, nullptr);

    // GetSymbol gives an address without a type. The cast has to match the plug-in's real
    // signature, because a mismatch would still compile and be undefined when called.
    auto registration = reinterpret_cast<vyk_dynamic_library_test::RegistrationFunction>(
        VykDynamicLibrary::GetSymbol(library, "VYKPluginRegistration"));
    ASSERT_NE(registration, nullptr);
    // The same argument gives 101 and then 102, so the plug-in keeps state between calls and the
    // order of these two lines matters.
    EXPECT_EQ(registration(100), 101);
    EXPECT_EQ(registration(100), 102);

    auto name = reinterpret_cast<vyk_dynamic_library_test::NameFunction>(
        VykDynamicLibrary::GetSymbol(library, "VykTestPluginName"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(), "vyk test plug-in");

    // Not exported, misspelt, or no name at all.
    EXPECT_EQ(VykDynamicLibrary::GetSymbol(library, "VykTestPluginHidden"), nullptr);
    // Lookup is case-sensitive, so the lower-case spelling finds nothing.
    EXPECT_EQ(VykDynamicLibrary::GetSymbol(library, "vykpluginregistration"), nullptr);
    EXPECT_EQ(VykDynamicLibrary::GetSymbol(library, ""), nullptr);
    EXPECT_EQ(VykDynamicLibrary::GetSymbol(library, nullptr), nullptr);

    EXPECT_TRUE(VykDynamicLibrary::Free(library));
}

TEST(DynamicLibrary, AcceptsBackslashSeparatorsInThePath)
{
    VykString path(VYK_TEST_PLUGIN);
    // Where '/' is the separator, a path with backslashes would be one odd file name, so Load has
    // to convert it to find the plug-in.
    path.ReplaceChar('/', '\\');
    void* library = VykDynamicLibrary::Load(path);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(VykDynamicLibrary::GetSymbol(library, "VYKPluginRegistration"), nullptr);
    EXPECT_TRUE(VykDynamicLibrary::Free(library));
}

TEST(DynamicLibrary, FailuresAreNullOrFalse)
{
    EXPECT_EQ(VykDynamicLibrary::Load(nullptr), nullptr);
    EXPECT_EQ(VykDynamicLibrary::Load(""), nullptr);
    EXPECT_EQ(VykDynamicLibrary::Load("/nonexistent/vyk/plugin.so"), nullptr);
    EXPECT_EQ(VykDynamicLibrary::GetSymbol(nullptr, "VYKPluginRegistration"), nullptr);
    EXPECT_FALSE(VykDynamicLibrary::Free(nullptr));

    // A file that is not a library is refused, not loaded.
    const VykString notLibrary = VykPathUtils::GetTempFileName(nullptr, "vyklib");
    ASSERT_FALSE(notLibrary.IsEmpty());
    // The file must exist, so that the refusal is about its content and not about a missing path
    // as above.
    std::FILE* file = std::fopen(notLibrary, "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a shared object", file);
    std::fclose(file);
    EXPECT_EQ(VykDynamicLibrary::Load(notLibrary), nullptr);
    std::remove(notLibrary);
}
