/*
 * Checks interning: the name pool gives equal texts one shared name, so names compare without
 * comparing texts, and the symbol table does the same for pairs of name and realm by numbering
 * them. The pool is global state that has to be created before use and destroyed afterwards, which
 * the pool tests leave to a scope object. The symbol tests need no pool scope.
 */
#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/iocore/base/VykSymbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vyk_name_pool_test {

struct PoolScope
{
    // Declared first in a test, so it is destroyed after the locals that follow it, and a failed
    // ASSERT that leaves the test early still destroys the pool.
    PoolScope() { VykNamePool::Create(); }
    ~PoolScope() { VykNamePool::Destroy(); }
};

TEST(NamePool, EqualTextsShareOneName)
{
    PoolScope pool;
    // Built at run time, so its address differs from the literal's and a match has to come from
    // the characters.
    std::string built = "Lcl ";
    built += "Translation";
    const VykPooledName a = VykNamePool::Intern("Lcl Translation");
    const VykPooledName b = VykNamePool::Intern(built.c_str());
    EXPECT_FALSE(a.IsNull());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_STREQ(a.GetText(), "Lcl Translation");
    EXPECT_NE(VykNamePool::Intern("lcl translation"), a) << "case-sensitive";
    EXPECT_EQ(VykNamePool::GetCount(), 2);

    built = "changed";
    EXPECT_STREQ(b.GetText(), "Lcl Translation") << "the pool keeps its own copy";
}

TEST(NamePool, NullTextsAndAMissingPool)
{
    {
        PoolScope pool;
        EXPECT_EQ(VykNamePool::Intern(nullptr), VykNamePool::Intern(""));
        EXPECT_STREQ(VykNamePool::Intern(nullptr).GetText(), "");
        EXPECT_TRUE(VykNamePool::InternOrNull(nullptr).IsNull());
        EXPECT_TRUE(VykNamePool::Find(nullptr).IsNull());
        EXPECT_EQ(VykNamePool::Find("x"), VykNamePool::Intern("x"));
        VykNamePool::Create();
        // The two names are the empty text, shared by the null and the empty request, and "x";
        // InternOrNull of null adds none.
        EXPECT_EQ(VykNamePool::GetCount(), 2) << "a second Create keeps the pool";
    }
    EXPECT_FALSE(VykNamePool::Exists());
    EXPECT_TRUE(VykNamePool::Intern("x").IsNull());
    EXPECT_EQ(VykNamePool::GetCount(), 0);
    VykNamePool::Destroy();

    VykPooledName name;
    EXPECT_STREQ(name.GetText(), "");
    PoolScope again;
    name = VykNamePool::Intern("fresh");
    EXPECT_STREQ(name.GetText(), "fresh");
    name.Clear();
    EXPECT_TRUE(name.IsNull());
}

TEST(NamePool, HoldsFarMoreNamesThanItsFirstSlotsAndFindsEach)
{
    // Texts that differ only in their last digits, and longer ones, many
    // times the pool's first thousand slots, each held as a property holds
    // its name.
    PoolScope pool;
    // Counts are compared with this start, so names a new pool may already hold do not matter.
    const int before = VykNamePool::GetCount();
    constexpr int kCount = 40000;
    std::vector<VykPooledName> names;
    for (int i = 0; i < kCount; ++i) {
        const std::string text = (i % 2 ? "Property" : "a much longer property name number ") + std::to_string(i);
        names.push_back(VykNamePool::Hold(VykNamePool::Intern(text.c_str())));
    }
    EXPECT_EQ(VykNamePool::GetCount(), before + kCount);
    for (int i = 0; i < kCount; ++i) {
        const std::string text = (i % 2 ? "Property" : "a much longer property name number ") + std::to_string(i);
        ASSERT_EQ(VykNamePool::Lookup(text.c_str()), names[static_cast<size_t>(i)]) << text;
        ASSERT_EQ(VykNamePool::Intern(text.c_str()), names[static_cast<size_t>(i)]) << text;
        ASSERT_STREQ(names[static_cast<size_t>(i)].GetText(), text.c_str());
    }
    // The loop ends at 39999, so this text was not interned. Lookup answers null and adds nothing,
    // as the unchanged count below shows.
    EXPECT_TRUE(VykNamePool::Lookup("Property40001").IsNull());
    EXPECT_EQ(VykNamePool::GetCount(), before + kCount);
    for (VykPooledName name : names)
        VykNamePool::Release(name);
}

TEST(Symbols, NumberPairsInOrderOfFirstUse)
{
    VykSymbolTable table;
    struct Case { const char* name; const char* realm; int expected; };
    // Ids start at 1 and a repeated pair gets its old id. "uv" with "Other" is a new pair, hence
    // 2, while null and empty texts are the same pair, hence 4: seven calls, four ids.
    const Case cases[] = {
        {"uv", "UVMapName", 1},
        {"uv", "UVMapName", 1},
        {"uv", "Other", 2},
        {"map", "UVMapName", 3},
        {nullptr, nullptr, 4},
        {"", "", 4},
        {"map", "UVMapName", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.GetId(c.name, c.realm), c.expected) << (c.name ? c.name : "(null)");
    EXPECT_EQ(table.GetCount(), 4);
}

TEST(Symbols, ProcessSymbolsCompareByTheirPair)
{
    const VykSymbol a("first-name", "symbol-test-realm");
    const VykSymbol same("first-name", "symbol-test-realm");
    const VykSymbol otherRealm("first-name", "symbol-test-realm-2");
    EXPECT_EQ(a, same);
    EXPECT_FALSE(a == otherRealm);
    // The symbol named same took no new id, so the next new pair follows a directly.
    EXPECT_EQ(otherRealm.GetId(), a.GetId() + 1);
    EXPECT_GE(a.GetId(), 1);
}

} // namespace vyk_name_pool_test
