#include "vyksdk/kernel/VykNamePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Equal texts give one record, the empty text as any other, and a pool made
// again after Destroy hands out records of its own (none kept from the last).
TEST(NamePool, EqualTextsShareOneRecordInEachPool)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        VykNamePool::Create();
        const std::string built = std::string("Na") + "me";
        struct Case {
            const char* first;
            const char* second;
        };
        const Case cases[] = {{"Name", built.c_str()}, {"", ""}, {nullptr, ""}};
        for (const Case& c : cases) {
            const VykPooledName a = VykNamePool::Intern(c.first);
            const VykPooledName b = VykNamePool::Intern(c.second);
            ASSERT_FALSE(a.IsNull());
            EXPECT_TRUE(a == b);
            EXPECT_STREQ(a.GetText(), c.second);
            EXPECT_TRUE(VykNamePool::Lookup(c.second) == a);
        }
        EXPECT_TRUE(VykNamePool::InternOrNull(nullptr).IsNull());
        EXPECT_EQ(VykNamePool::GetCount(), 2);
        VykNamePool::Destroy();
        EXPECT_TRUE(VykNamePool::Intern("").IsNull()) << "no pool, no name";
    }
}

// Interning goes by the text, never by where it lies: a buffer that holds
// another text now, or the same text in a pool made again, gets the name of
// what it holds in the pool there is.
TEST(NamePool, ABufferGetsTheNameOfWhatItHoldsNow)
{
    char buffer[8] = "X";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        VykNamePool::Create();
        for (const char* text : {"X", "Y", "XY", "", "X"}) {
            std::strcpy(buffer, text);
            EXPECT_STREQ(VykNamePool::Intern(buffer).GetText(), text);
            EXPECT_STREQ(VykNamePool::Lookup(buffer).GetText(), text);
            EXPECT_TRUE(VykNamePool::Intern(buffer) == VykNamePool::Intern(std::string(text).c_str()));
        }
        EXPECT_EQ(VykNamePool::GetCount(), 4);
        VykNamePool::Destroy();
    }
}
