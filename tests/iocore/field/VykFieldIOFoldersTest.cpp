// The field IO's paths beside its file: relative and full paths, the side
// folders and the media folder.
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vyk_field_io_folders_test {

// Adds nothing to the temporary folder fixture; it gives these tests a suite name of their own.
class FieldIOFolders : public VykTempFolderTest
{
};

TEST_F(FieldIOFolders, PathsAreTakenRelativeToTheFilesFolder)
{
    std::filesystem::create_directories(PathOf("scenes"));
    const std::string path = PathOf("scenes/file.vyk");
    VykStatus status;
    VykFieldIO io(true, &status);
    ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, 7700, true, false));
    const std::string folder = PathOf("scenes");
    // Relative paths start at the folder of the open file, scenes, so a file one level up gets
    // "../", while an absolute path comes back from GetFullFilePath unchanged.
    EXPECT_STREQ(io.GetRelativeFilePath((folder + "/sub/a.png").c_str()), "sub/a.png");
    EXPECT_STREQ(io.GetRelativeFilePath(PathOf("b.png").c_str()), "../b.png");
    EXPECT_EQ(std::string(io.GetFullFilePath("a.tak")), folder + "/a.tak");
    EXPECT_EQ(std::string(io.GetFullFilePath("/elsewhere/a.tak")), "/elsewhere/a.tak");

    // No media folder until one is asked for with create.
    EXPECT_TRUE(io.GetSideFolder(false, ".vym").IsEmpty());
    EXPECT_TRUE(io.GetMediaFolder(false).IsEmpty());
    // The folder takes the file's name with its extension replaced: file.vyk gives file.vym, with
    // a slash at the end. Once it exists, the lookup without create finds it too.
    const VykString media = io.GetMediaFolder(true);
    EXPECT_EQ(std::string(media.Buffer()), folder + "/file.vym/");
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("scenes/file.vym")));
    EXPECT_EQ(io.GetSideFolder(false, ".vym"), media);
    io.SetExtractionFolder("/chosen/");
    EXPECT_STREQ(io.GetExtractionFolder(), "/chosen/");
    // A chosen extraction folder takes precedence over the media folder that already exists beside
    // the file.
    EXPECT_EQ(io.GetMediaFolder(true), "/chosen/");
    io.Close();
}

} // namespace vyk_field_io_folders_test
