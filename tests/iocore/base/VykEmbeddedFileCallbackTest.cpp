/*
 * Checks that an embedded-file callback object hands read and write requests to the functions
 * registered on it, with the right user data and class id. Stub functions write what they receive
 * into a Calls record reached through the user data pointer, so a test registers a stub, triggers
 * the call and then inspects the record. Reads and writes share one callback list, and a slot is
 * an index into it. The fixture makes a fresh IO core manager and callback object for each test.
 */
#include "vyksdk/iocore/base/VykEmbeddedFileCallback.h"

#include "tests/iocore/VykIOCoreTestManager.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_embedded_file_callback_test {

// Holds the latest call only: the stubs overwrite it, so a test has to check it before triggering
// the next one.
struct Calls
{
    std::string last;
    VykClassId classId;
    size_t size = 0;
};

int ReadOne(void* userData, VykClassId classId, const char* fileName, const void*, size_t size)
{
    auto* calls = static_cast<Calls*>(userData);
    calls->last = std::string("read ") + fileName;
    calls->classId = classId;
    calls->size = size;
    return eVykEmbeddedFileHandled;
}

// Differs from ReadOne in both the recorded prefix and the result, which shows that a replaced
// function is really gone.
int ReadTwo(void* userData, VykClassId, const char* fileName, const void*, size_t)
{
    static_cast<Calls*>(userData)->last = std::string("read two ") + fileName;
    return eVykEmbeddedFileDefault;
}

int WriteOne(void* userData, VykClassId, const char* fileName, void** buffer, size_t* size)
{
    // Static because the caller uses the buffer after the return. The size reported is 3, leaving
    // out the terminating null.
    static char bytes[] = "abc";
    static_cast<Calls*>(userData)->last = std::string("write ") + fileName;
    *buffer = bytes;
    *size = 3;
    return eVykEmbeddedFileHandled;
}

class EmbeddedFileCallback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykCreateIOCoreManager();
        mCallback = VykEmbeddedFileCallback::Create(mManager, "callback");
        ASSERT_NE(mCallback, nullptr);
    }
    // The tests never destroy a callback object themselves; destroying the manager is the only
    // cleanup.
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykEmbeddedFileCallback* mCallback = nullptr;
};

} // namespace vyk_embedded_file_callback_test

namespace eft = vyk_embedded_file_callback_test;
using eft::EmbeddedFileCallback;

TEST_F(EmbeddedFileCallback, UnsetSlotsAnswerStop)
{
    EXPECT_EQ(mCallback->CallReadCallback("a.png", "x", 1), 0);
    void* buffer = nullptr;
    size_t size = 0;
    EXPECT_EQ(mCallback->CallWriteCallback("a.png", &buffer, &size), 0);
    // A null function is refused with -1 and takes no slot.
    EXPECT_EQ(mCallback->SetReadCallback(nullptr, nullptr), -1);
    EXPECT_EQ(mCallback->GetReadSlot(), -1);
    // The test catalogue registers VykCallback without an allocate function, so it cannot be
    // instantiated.
    EXPECT_EQ(VykCallback::Create(mManager, "abstract"), nullptr);
}

TEST_F(EmbeddedFileCallback, CallsEachSlotWithItsUserDataAndTheCurrentClass)
{
    eft::Calls reads;
    eft::Calls writes;
    EXPECT_EQ(mCallback->SetReadCallback(&eft::ReadOne, &reads), 0);
    // The read function took index 0 of the shared list, so the write function gets 1.
    EXPECT_EQ(mCallback->SetWriteCallback(&eft::WriteOne, &writes), 1);
    mCallback->SetClassId(VykEmbeddedFileCallback::ClassId);
    EXPECT_EQ(mCallback->CallReadCallback("tex.png", "bytes", 5), eVykEmbeddedFileHandled);
    EXPECT_EQ(reads.last, "read tex.png");
    EXPECT_EQ(reads.size, 5u);
    EXPECT_TRUE(reads.classId == VykEmbeddedFileCallback::ClassId);
    void* buffer = nullptr;
    size_t size = 0;
    EXPECT_EQ(mCallback->CallWriteCallback("clip.avi", &buffer, &size), eVykEmbeddedFileHandled);
    EXPECT_EQ(writes.last, "write clip.avi");
    EXPECT_EQ(size, 3u);

    // A second read callback replaces the first in its slot.
    eft::Calls other;
    EXPECT_EQ(mCallback->SetReadCallback(&eft::ReadTwo, &other), 0);
    EXPECT_EQ(mCallback->CallReadCallback("b.png", nullptr, 0), eVykEmbeddedFileDefault);
    EXPECT_EQ(other.last, "read two b.png");
    EXPECT_EQ(mCallback->GetCallbackCount(), 2);
}

TEST_F(EmbeddedFileCallback, OneFunctionServesOneSlotOnly)
{
    eft::Calls calls;
    auto* function = &eft::ReadOne;
    EXPECT_EQ(mCallback->SetReadCallback(function, &calls), 0);
    // Refused because the function already sits in the list as the read callback; it is therefore
    // never called through the wrong signature.
    EXPECT_EQ(mCallback->SetWriteCallback(reinterpret_cast<VykEmbeddedWriteFunc>(reinterpret_cast<VykCallbackFunction>(function)), &calls), -1);
    EXPECT_EQ(mCallback->GetWriteSlot(), -1);
    void* buffer = nullptr;
    size_t size = 0;
    EXPECT_EQ(mCallback->CallWriteCallback("a", &buffer, &size), 0);
    // Different user data does not help: the function pointer alone decides what counts as a
    // duplicate.
    EXPECT_EQ(mCallback->AddCallback(reinterpret_cast<VykCallbackFunction>(function), nullptr), -1);
}

TEST_F(EmbeddedFileCallback, ACopyCallsTheSameFunctionsWithTheSameUserData)
{
    eft::Calls reads;
    eft::Calls writes;
    mCallback->SetReadCallback(&eft::ReadOne, &reads);
    mCallback->SetWriteCallback(&eft::WriteOne, &writes);
    mCallback->SetClassId(VykEmbeddedFileCallback::ClassId);
    VykEmbeddedFileCallback* copy = VykEmbeddedFileCallback::Create(mManager, "copy");
    ASSERT_NE(copy, nullptr);
    // The user data pointers are copied, not what they point to, so calls on the copy show up in
    // the original's records.
    copy->Copy(*mCallback);
    EXPECT_EQ(copy->GetReadSlot(), 0);
    EXPECT_EQ(copy->GetWriteSlot(), 1);
    EXPECT_EQ(copy->CallReadCallback("c.png", nullptr, 7), eVykEmbeddedFileHandled);
    EXPECT_EQ(reads.last, "read c.png");
    EXPECT_TRUE(reads.classId == VykEmbeddedFileCallback::ClassId);
    void* buffer = nullptr;
    size_t size = 0;
    EXPECT_EQ(copy->CallWriteCallback("d.png", &buffer, &size), eVykEmbeddedFileHandled);
    EXPECT_EQ(writes.last, "write d.png");
    VykCallbackFunction function = nullptr;
    void* userData = nullptr;
    // Two callbacks occupy indices 0 and 1, so 2 is one past the end.
    EXPECT_FALSE(copy->GetCallback(2, function, userData));
    EXPECT_TRUE(copy->GetCallback(1, function, userData));
    EXPECT_EQ(userData, &writes);
}
