#include "vyksdk/formats/3ds/toolkit/Vyk3dsMemoryFile.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Vyk3dsMemoryFileTest : public VykTempFolderTest
{
};

std::string Contents(Vyk3dsMemoryFile& file)
{
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    EXPECT_TRUE(file.Seek(0, 0));
    EXPECT_EQ(file.Read(bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

// A view reads the loaded bytes at a position of its own; closing or
// dropping it leaves them to the loaded file, which reads them still, and a
// view may be taken again.
TEST_F(Vyk3dsMemoryFileTest, AViewReadsTheLoadedBytesAndLeavesThemToTheirOwner)
{
    const std::string bytes = "MM chunk bytes";
    Vyk3dsMemoryFile loaded;
    ASSERT_TRUE(loaded.Load(MakeFile("in.bin", bytes).c_str()));
    for (int round = 0; round < 2; ++round) {
        auto* view = new Vyk3dsMemoryFile();
        ASSERT_TRUE(view->View(loaded));
        EXPECT_EQ(view->GetBytes(), loaded.GetBytes());
        EXPECT_EQ(Contents(*view), bytes);
        EXPECT_TRUE(view->EndOfFile());
        EXPECT_EQ(view->Write("x", 1), 0u);
        if (round == 0) {
            EXPECT_TRUE(view->Close());
        }
        delete view;
        EXPECT_EQ(Contents(loaded), bytes);
    }
}

// An empty file is viewed as such; a file that is not open has nothing to view.
TEST_F(Vyk3dsMemoryFileTest, AViewNeedsAnOpenFile)
{
    Vyk3dsMemoryFile empty;
    ASSERT_TRUE(empty.Load(MakeFile("empty.bin", "").c_str()));
    Vyk3dsMemoryFile view;
    ASSERT_TRUE(view.View(empty));
    EXPECT_EQ(view.GetSize(), 0);
    EXPECT_TRUE(view.EndOfFile());
    Vyk3dsMemoryFile closed;
    EXPECT_FALSE(view.View(closed));
    EXPECT_EQ(view.GetSize(), 0);
    EXPECT_EQ(view.GetBytes(), nullptr);
}

} // namespace
