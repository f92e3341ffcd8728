// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the object goes away.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class VykTestTempFolder
{
public:
    explicit VykTestTempFolder(const std::string& tag = "vyk")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            mPath = pattern;
    }
    ~VykTestTempFolder()
    {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    VykTestTempFolder(const VykTestTempFolder&) = delete;
    VykTestTempFolder& operator=(const VykTestTempFolder&) = delete;

    bool IsValid() const { return !mPath.empty(); }
    const std::string& Path() const { return mPath; }
    std::string PathOf(const std::string& name) const { return mPath + "/" + name; }

    // Writes bytes to a file named name in the folder; returns its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string mPath;
};

// Fixture base giving each test its own temporary folder.
class VykTempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mTemp.IsValid()); }

    std::string PathOf(const std::string& name) const { return mTemp.PathOf(name); }
    std::string MakeFile(const std::string& name, const std::string& bytes) const { return mTemp.WriteFile(name, bytes); }
    static std::string ReadAll(const std::string& path) { return VykTestTempFolder::ReadFile(path); }

    VykTestTempFolder mTemp;
};
