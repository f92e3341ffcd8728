#include "vyksdk/kernel/VykPropertyValue.h"

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykBlob.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykDistance.h"
#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

TEST(PropertyValue, EachCodeHasItsSizeAndComponentCount)
{
    struct Case
    {
        int type;
        size_t size;
        int components;
    };
    const Case cases[] = {
        {eVykUndefined, 0, 0}, {eVykChar, 1, 1},     {eVykUChar, 1, 1},      {eVykShort, 2, 1},
        {eVykUShort, 2, 1},    {eVykUInt, 4, 1},     {eVykLongLong, 8, 1},   {eVykULongLong, 8, 1},
        {eVykHalfFloat, 2, 1}, {eVykBool, 1, 1},     {eVykInt, 4, 1},        {eVykFloat, 4, 1},
        {eVykDouble, 8, 1},    {eVykDouble2, 16, 2}, {eVykDouble3, 24, 3},   {eVykDouble4, 32, 4},
        {eVykDouble4x4, 128, 16}, {eVykEnum, 4, 1},  {eVykEnumM, 4, 1},      {eVykString, 8, 0},
        {eVykTime, 8, 0},      {eVykReference, 8, 0}, {eVykBlob, 24, 0},     {eVykDistance, 24, 0},
        {eVykDateTime, 10, 0}, {-1, 0, 0},           {-16, 0, 0},            {24, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VykGetValueSize(c.type), c.size) << c.type;
        EXPECT_EQ(VykGetValueComponentCount(c.type), c.components) << c.type;
    }
    // The value classes have the sizes the codes give them.
    EXPECT_EQ(sizeof(VykBlob), VykGetValueSize(eVykBlob));
    EXPECT_EQ(sizeof(VykDistance), VykGetValueSize(eVykDistance));
    EXPECT_EQ(sizeof(VykDateTime), VykGetValueSize(eVykDateTime));
    EXPECT_EQ(sizeof(VykDouble4x4), VykGetValueSize(eVykDouble4x4));
    EXPECT_EQ(sizeof(VykPropertyValue), 16u);
}

TEST(PropertyValue, ConstructsDefaultsInTheSlotOrOnTheHeap)
{
    for (int type = -17; type <= 24; ++type) {
        alignas(8) unsigned char slot[8];
        std::memset(slot, 0xAB, sizeof(slot));
        const bool hasValue = VykGetValueSize(type) > 0;
        ASSERT_EQ(VykConstructValue(type, slot, sizeof(slot)), hasValue) << type;
        if (!hasValue) {
            EXPECT_EQ(VykGetSlotValue(type, slot, sizeof(slot)), nullptr) << type;
            continue;
        }
        void* value = VykGetSlotValue(type, slot, sizeof(slot));
        EXPECT_EQ(value == slot, VykGetValueSize(type) <= 8) << type;
        if (type != eVykString && type != eVykBlob && type != eVykDistance) {
            // Plain defaults are all zero bytes (the matrix too, not the identity).
            const unsigned char* bytes = static_cast<const unsigned char*>(value);
            for (size_t i = 0; i < VykGetValueSize(type); ++i)
                ASSERT_EQ(bytes[i], 0) << type << " byte " << i;
        }
        VykDestructValue(type, slot, sizeof(slot));
    }
    // A slot large enough holds even the matrix in place.
    alignas(8) unsigned char big[128];
    ASSERT_TRUE(VykConstructValue(eVykDouble4x4, big, sizeof(big)));
    EXPECT_EQ(VykGetSlotValue(eVykDouble4x4, big, sizeof(big)), static_cast<void*>(big));
    VykDestructValue(eVykDouble4x4, big, sizeof(big));
    // A slot too small to hold even the address is refused.
    unsigned char tiny[4];
    EXPECT_FALSE(VykConstructValue(eVykDouble3, tiny, sizeof(tiny)));

    const VykDistance* distance = static_cast<VykDistance*>(VykNewValue(eVykDistance));
    EXPECT_EQ(*distance, VykDistance(0.0f, VykSystemUnit::cm));
    VykDeleteValue(eVykDistance, const_cast<VykDistance*>(distance));
    EXPECT_EQ(VykNewValue(eVykUndefined), nullptr);
    VykDeleteValue(eVykString, nullptr);
}

TEST(PropertyValue, HolderCopiesTheGivenValueExceptReferences)
{
    const VykDouble4x4 matrix = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    VykPropertyValue* holder = VykPropertyValue::Create(&matrix, eVykDouble4x4);
    // The 128-byte matrix lives in its own block; the holder keeps its address.
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(holder);
    const unsigned char* value = static_cast<const unsigned char*>(holder->GetValue());
    EXPECT_TRUE(value < begin || value >= begin + sizeof(VykPropertyValue));
    EXPECT_EQ(std::memcmp(value, &matrix, sizeof(matrix)), 0);
    EXPECT_EQ(holder->GetSize(), 128u);
    EXPECT_EQ(holder->GetComponentCount(), 16);
    VykPropertyValue::Destroy(holder);

    const int64_t reference = 0x1234;
    VykPropertyValue* ref = VykPropertyValue::Create(&reference, eVykReference);
    int64_t stored = -1;
    std::memcpy(&stored, ref->GetValue(), sizeof(stored));
    EXPECT_EQ(stored, 0);
    VykPropertyValue::Destroy(ref);

    const VykString text("words");
    VykPropertyValue* string = VykPropertyValue::Create(&text, eVykString);
    EXPECT_STREQ(*static_cast<const VykString*>(string->GetValue()), "words");
    VykPropertyValue::Destroy(string);
    VykPropertyValue::Destroy(nullptr);
}

TEST(PropertyValue, GetAndSetConvertAndReportRefusedPairs)
{
    VykPropertyValue* holder = VykPropertyValue::Create(nullptr, eVykDouble);
    const int five = 5;
    EXPECT_TRUE(holder->Set(&five, eVykInt));
    double d = 0.0;
    EXPECT_TRUE(holder->Get(&d, eVykDouble));
    EXPECT_EQ(d, 5.0);
    int back = 0;
    EXPECT_TRUE(holder->Get(&back, eVykInt));
    EXPECT_EQ(back, 5);
    // A text does not go into a float; the value stays.
    const VykString text("7.5");
    VykPropertyValue* floatHolder = VykPropertyValue::Create(nullptr, eVykFloat);
    EXPECT_FALSE(floatHolder->Set(&text, eVykString));
    float f = 1.0f;
    EXPECT_TRUE(floatHolder->Get(&f, eVykFloat));
    EXPECT_EQ(f, 0.0f);
    VykDouble4 v4(9, 9, 9, 9);
    EXPECT_FALSE(holder->Get(&v4, eVykDouble4));
    EXPECT_EQ(v4[0], 9.0);
    VykPropertyValue::Destroy(floatHolder);
    VykPropertyValue::Destroy(holder);
}

TEST(PropertyValue, ClonesCopyTheValueAndReleaseFreesAtZero)
{
    const VykBlob blob("bytes", 5);
    VykPropertyValue* holder = VykPropertyValue::Create(&blob, eVykBlob);
    holder->AddRef();
    holder->AddRef();
    VykPropertyValue* clone = holder->Clone();
    EXPECT_EQ(clone->GetRefCount(), 0);
    EXPECT_EQ(*static_cast<const VykBlob*>(clone->GetValue()), blob);
    // Writing the clone's blob leaves the original's bytes alone.
    static_cast<char*>(static_cast<VykBlob*>(clone->GetValue())->Modify())[0] = 'B';
    EXPECT_EQ(*static_cast<const VykBlob*>(holder->GetValue()), blob);
    EXPECT_EQ(holder->Release(), 1);
    EXPECT_EQ(holder->Release(), 0); // freed here; the sanitizer build sees a leak otherwise
    clone->AddRef();
    EXPECT_EQ(clone->Release(), 0);
}

// Holders are recycled between values, but never past hooks a caller has
// installed: while they are in place, every holder made and freed goes
// through them, even with recycled holders at hand.
TEST(PropertyValue, HoldersMadeUnderHooksGoThroughThem)
{
    const int types[] = {eVykInt, eVykDouble3, eVykDouble4, eVykString, eVykDouble4x4};
    for (int round = 0; round < 2; ++round) {
        for (int type : types)
            VykPropertyValue::Destroy(VykPropertyValue::Create(nullptr, type));
    }
    VykBlockWatch watch;
    VykPropertyValue* held[std::size(types)] = {};
    for (size_t i = 0; i < std::size(types); ++i)
        held[i] = VykPropertyValue::Create(nullptr, types[i]);
    EXPECT_EQ(watch.GetLiveCount(), std::size(types));
    for (VykPropertyValue* holder : held)
        VykPropertyValue::Destroy(holder);
    EXPECT_EQ(watch.GetLiveCount(), 0u);
    EXPECT_EQ(watch.GetGainedCount(), 0);
}

// Holders come from the thread's slabs: those a scene made on one thread
// may be released on another (a scene destroyed by a worker), and the
// thread that made them goes on making holders whose values stay their own.
TEST(PropertyValue, HoldersReleasedOnAnotherThreadLeaveTheMakersIntact)
{
    const int types[] = {eVykInt, eVykDouble2, eVykDouble3, eVykDouble4, eVykDouble4x4, eVykString};
    constexpr int kEach = 600;
    std::vector<VykPropertyValue*> made;
    for (int i = 0; i < kEach; ++i) {
        for (int type : types)
            made.push_back(VykPropertyValue::Create(nullptr, type));
    }
    std::thread releaser([&made] {
        for (VykPropertyValue* holder : made)
            VykPropertyValue::Destroy(holder);
    });
    releaser.join();
    // Again on this thread, each with its own value, over the slabs of before.
    std::vector<VykPropertyValue*> again;
    for (int i = 0; i < 2 * kEach; ++i) {
        const double number = i;
        VykPropertyValue* value = VykPropertyValue::Create(nullptr, eVykDouble4x4);
        static_cast<double*>(value->GetValue())[15] = number;
        again.push_back(value);
        const VykString text(std::to_string(i).c_str());
        again.push_back(VykPropertyValue::Create(&text, eVykString));
    }
    for (int i = 0; i < 2 * kEach; ++i) {
        EXPECT_EQ(static_cast<const double*>(again[2 * i]->GetValue())[15], double(i));
        EXPECT_EQ(*static_cast<const VykString*>(again[2 * i + 1]->GetValue()), std::to_string(i).c_str());
    }
    for (VykPropertyValue* holder : again)
        VykPropertyValue::Destroy(holder);
}
