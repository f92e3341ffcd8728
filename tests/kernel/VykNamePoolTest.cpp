#include "vyksdk/kernel/VykNamePool.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// Runs work on a thread of its own: the names it looked up last, which a
// thread keeps (see VykPooledName), are let go when it ends.
template <typename Work>
void OnItsOwnThread(Work work)
{
    std::thread(work).join();
}

// Names nothing holds go at the next drop; held names keep their record.
TEST(NamePool, DropsWhatNothingHoldsAndKeepsWhatIsHeld)
{
    VykNamePool::Create();
    VykPooledName kept;
    VykPooledName label;
    OnItsOwnThread([&] {
        kept = VykNamePool::Hold(VykNamePool::Intern("Kept"));
        label = VykNamePool::Hold(VykNamePool::Intern("Label"));
        VykNamePool::Intern("Loose");
        VykNamePool::Lookup("Loose");
        VykNamePool::Intern("Looked up only");
        VykNamePool::Release(VykNamePool::Hold(VykNamePool::Intern("Released")));
    });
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
    EXPECT_STREQ(VykNamePool::Intern("Loose").GetText(), "Loose");
    EXPECT_EQ(VykNamePool::GetCount(), 3);
    for (VykPooledName name : {kept, label})
        VykNamePool::Release(name);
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
    OnItsOwnThread([&most] {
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
    });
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
    VykPooledName name;
    VykPooledName second;
    OnItsOwnThread([&] {
        name = VykNamePool::Hold(VykNamePool::Intern("Outlives"));
        second = VykNamePool::Hold(name);
    });
    VykNamePool::Destroy();
    EXPECT_STREQ(name.GetText(), "Outlives");
    VykNamePool::Release(second);
    EXPECT_STREQ(name.GetText(), "Outlives");
    VykNamePool::Release(name);
    EXPECT_EQ(watch.GetLiveCount(), 0u);
}

// Threads that intern, hold and release fresh names, and so set off drops,
// while they look up names held all along: no drop takes a held name's
// record, and every lookup finds it. Run under ThreadSanitizer.
TEST(NamePoolThread, DropsWhileOtherThreadsInternAndLookUp)
{
    VykNamePool::Create();
    constexpr int kHeld = 64;
    std::vector<std::string> texts;
    std::vector<VykPooledName> held;
    for (int i = 0; i < kHeld; ++i) {
        texts.push_back("Held" + std::to_string(i));
        held.push_back(VykNamePool::Hold(VykNamePool::Intern(texts.back().c_str())));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &texts, &held, &mismatches] {
            for (int round = 0; round < 3000; ++round) {
                VykPooledName names[8];
                for (int i = 0; i < 8; ++i) {
                    const std::string text = "T" + std::to_string(t) + "R" + std::to_string(round) + "_" + std::to_string(i);
                    names[i] = VykNamePool::Hold(VykNamePool::Intern(text.c_str()));
                    if (std::strcmp(names[i].GetText(), text.c_str()) != 0)
                        ++mismatches;
                }
                const size_t k = static_cast<size_t>(round) % held.size();
                if (!(VykNamePool::Lookup(texts[k].c_str()) == held[k]) ||
                    !(VykNamePool::Intern(texts[k].c_str()) == held[k]))
                    ++mismatches;
                for (VykPooledName name : names)
                    VykNamePool::Release(name);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    VykNamePool::Compact();
    EXPECT_EQ(VykNamePool::GetCount(), kHeld);
    for (VykPooledName name : held)
        VykNamePool::Release(name);
    VykNamePool::Destroy();
}
