// A fresh folder under the system's temporary folder (TMPDIR when set),
// removed with everything in it when the object goes away. Free of the test
// framework, so the fuzz harnesses that the seed tests share use it too: a
// function-local static one is a folder of the process's own, removed when
// the process ends normally.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

class VykTestTempFolder
{
public:
    explicit VykTestTempFolder(const std::string& tag = "vyk")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            mPath = pattern;
    }
    // Only the process that made the folder removes it: a forked child that
    // ends normally leaves its parent's folder alone.
    ~VykTestTempFolder()
    {
        std::error_code ignored;
        if (!mPath.empty() && getpid() == mOwner)
            std::filesystem::remove_all(mPath, ignored);
    }
    VykTestTempFolder(const VykTestTempFolder&) = delete;
    VykTestTempFolder& operator=(const VykTestTempFolder&) = delete;

    bool IsValid() const { return !mPath.empty(); }
    const std::string& Path() const { return mPath; }
    std::string PathOf(const std::string& name) const { return mPath + "/" + name; }

    // The path with a closing slash, for names appended to it; the temporary
    // folder itself when the folder could not be made.
    std::string Prefix() const
    {
        return (IsValid() ? mPath : std::filesystem::temp_directory_path().string()) + "/";
    }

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
    pid_t mOwner = getpid();
};
