#include "vyksdk/kernel/VykNamePool.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Names nothing holds go at the next drop; held names keep their record, and
// a name had before the drop and held after it gets the text's record of now.
TEST(NamePool, DropsWhatNothingHoldsAndKeepsWhatIsHeld)
{
    VykNamePool::Create();
    const VykPooledName kept = VykNamePool::Hold(VykNamePool::Intern("Kept"));
    const VykPooledName label = VykNamePool::Hold(VykNamePool::Intern("Label"));
    const VykPooledName loose = VykNamePool::Intern("Loose");
    VykNamePool::Intern("Looked up only");
    const VykPooledName released = VykNamePool::Hold(VykNamePool::Intern("Released"));
    VykNamePool::Release(released);
    EXPECT_EQ(VykNamePool::GetCount(), 5);
    const uint64_t era = VykNamePool::GetEra();

    VykNamePool::Compact();
    EXPECT_NE(VykNamePool::GetEra(), era);
    EXPECT_EQ(VykNamePool::GetCount(), 2);
    for (const char* gone : {"Loose", "Looked up only", "Released"})
        EXPECT_TRUE(VykNamePool::Lookup(gone).IsNull()) << gone;
    EXPECT_TRUE(VykNamePool::Lookup("Kept") == kept);
    EXPECT_TRUE(VykNamePool::Intern("Label") == label);
    EXPECT_STREQ(kept.GetText(), "Kept");

    const VykPooledName again = VykNamePool::Hold(loose);
    EXPECT_STREQ(again.GetText(), "Loose");
    EXPECT_TRUE(VykNamePool::Lookup("Loose") == again);
    EXPECT_EQ(VykNamePool::GetCount(), 3);
    for (VykPooledName name : {kept, label, again})
        VykNamePool::Release(name);
    VykNamePool::Compact();
    EXPECT_EQ(VykNamePool::GetCount(), 0);
    VykNamePool::Destroy();
}

// A long run of fresh names, each held a while and released, keeps the pool
// bounded without any call to Compact, and Compact takes it back to where it
// started.
TEST(NamePool, FreshNamesHeldAndReleasedDoNotGrowThePool)
{
    VykNamePool::Create();
    const VykPooledName held = VykNamePool::Hold(VykNamePool::Intern("Lcl Translation"));
    const int start = VykNamePool::GetCount();
    constexpr int kRounds = 2000;
    constexpr int kNamesPerRound = 50;
    int most = 0;
    for (int round = 0; round < kRounds; ++round) {
        VykPooledName names[kNamesPerRound];
        for (int i = 0; i < kNamesPerRound; ++i) {
            const std::string text = "User" + std::to_string(round) + "_" + std::to_string(i);
            names[i] = VykNamePool::Hold(VykNamePool::Intern(text.c_str()));
        }
        for (VykPooledName name : names)
            VykNamePool::Release(name);
        most = std::max(most, VykNamePool::GetCount());
    }
    EXPECT_LT(most, start + 10000) << "of " << kRounds * kNamesPerRound << " names made";
    VykNamePool::Compact();
    EXPECT_EQ(VykNamePool::GetCount(), start);
    EXPECT_TRUE(VykNamePool::Lookup("Lcl Translation") == held);
    VykNamePool::Release(held);
    VykNamePool::Destroy();
}

// A name still held when the pool goes stays readable and is freed by its
// last holder.
TEST(NamePool, ANameHeldPastThePoolIsFreedByItsLastHolder)
{
    VykBlockWatch watch;
    VykNamePool::Create();
    const VykPooledName name = VykNamePool::Hold(VykNamePool::Intern("Outlives"));
    const VykPooledName second = VykNamePool::Hold(name);
    VykNamePool::Destroy();
    EXPECT_STREQ(name.GetText(), "Outlives");
    VykNamePool::Release(second);
    EXPECT_STREQ(name.GetText(), "Outlives");
    VykNamePool::Release(name);
    EXPECT_EQ(watch.GetLiveCount(), 0u);
}
