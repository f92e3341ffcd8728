// One input of the object-name fuzz target: the bytes (up to the first NUL)
// are a name passed through unescaping, the suffix and letter-case helpers
// and the conversion renamer; escaping then unescaping must give the name
// back whenever it holds no literal escape mark. The same name, with the
// bytes after the NUL as its contents, is then embedded in a VYK file in
// memory and extracted into a media folder: nothing may appear outside it.
// Shared by the fuzz target and the test that runs its seeds.
#pragma once

#include "vyksdk/io/VykConversionRenamer.h"
#include "vyksdk/io/VykNameEscaping.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykTextEncoding.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include "tests/support/VykTestTempFolderCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

inline bool VykFuzzIsUtf8(const VykString& name)
{
    VykAutoFree<char16_t> wide;
    VykAutoFree<char> back;
    VykUTF8ToWide(name.Buffer(), wide.Out());
    VykWideToUTF8(wide.Get(), back.Out());
    return back && std::strcmp(back.Get(), name.Buffer()) == 0;
}

// A folder of its own under the system's temporary folder, holding the media
// folder ("media") and the folder that stands in for the temporary folder
// ("tmp"); removed at exit.
class VykFuzzMediaRoot
{
public:
    static VykFuzzMediaRoot& Get()
    {
        static VykFuzzMediaRoot root;
        return root;
    }

    // Empties the root and makes its two folders again.
    bool Prepare()
    {
        if (!mFolder.IsValid())
            return false;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(Root(), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        return std::filesystem::create_directory(Root() + "/media", ignored) &&
               std::filesystem::create_directory(Root() + "/tmp", ignored);
    }

    // True when the root holds nothing but its two folders, and a path given
    // back lies inside one of them.
    bool HoldsOnlyItsFolders(const char* path) const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(Root(), ignored)) {
            const std::string name = entry.path().filename().string();
            if ((name != "media" && name != "tmp") || !entry.is_directory() || entry.is_symlink())
                return false;
        }
        const std::string text(path);
        return text.rfind(Root() + "/media/", 0) == 0 || text.rfind(Root() + "/tmp/", 0) == 0;
    }

    const std::string& Root() const { return mFolder.Path(); }

private:
    VykTestTempFolder mFolder{"vyknamefz"};
};

// Embeds contents under name in a VYK file in memory and extracts it into
// the media folder; false when something appeared outside that folder.
inline bool VykFuzzExtractMedia(const VykString& name, const uint8_t* contents, size_t size)
{
    VykFuzzMediaRoot& root = VykFuzzMediaRoot::Get();
    if (!root.Prepare())
        return true;
    VykStatus status;
    void* block = nullptr;
    int64_t blockSize = 0;
    {
        VykFieldIO writer(true, &status);
        writer.SetVersion7Mode(true);
        if (!writer.CreateMemory(nullptr, 0, nullptr, true, false))
            return true;
        writer.BeginWriteField("Content");
        writer.WriteRaw(contents, static_cast<int32_t>(size));
        writer.EndWriteField();
        writer.Close(&block, &blockSize);
    }
    bool inside = true;
    VykPathUtils::SetTempFolder((root.Root() + "/tmp").c_str());
    {
        VykFieldIO reader(true, &status);
        reader.SetVersion7Mode(true);
        if (block && reader.OpenMemory(block, static_cast<uint64_t>(blockSize)) && reader.BeginReadField("Content")) {
            VykString fileName = name;
            VykString relative;
            bool extracted = false;
            const std::string media = root.Root() + "/media";
            if (reader.ExtractEmbeddedFile(fileName, relative, media.c_str(), &extracted, VykClassId()) && extracted)
                inside = root.HoldsOnlyItsFolders(fileName.Buffer());
            else
                inside = root.HoldsOnlyItsFolders((media + "/").c_str());
        }
    }
    VykPathUtils::SetTempFolder(nullptr);
    VykFree(block);
    return inside;
}

// False when escaping then unescaping changed a name it should keep, or when
// an extracted media file went outside its folder.
inline bool VykFuzzNameInput(const uint8_t* data, size_t size)
{
    size_t length = 0;
    while (length < size && data[length] != 0)
        ++length;
    const VykString original(reinterpret_cast<const char*>(data), length);

    VykString name = original;
    VykUnescapeName(name);
    name = original;
    VykStripClashSuffix(name);
    name = original;
    VykRestoreLetterCase(name);
    name = original;
    VykRecordLetterCase(name, original.Upper());
    VykRestoreLetterCase(name);

    for (const int32_t direction : {VykConversionRenamer::eRestore, VykConversionRenamer::eResolve}) {
        VykConversionRenamer renamer(direction);
        renamer.SetReplaceInvalidChars(true);
        renamer.SetFindText(length % 2 ? "." : ":");
        renamer.SetReplaceText(length % 3 ? ":" : "_");
        for (int i = 0; i < 2; ++i) {
            VykNameRecord record(original);
            renamer.Process(record);
        }
    }

    if (!VykFuzzExtractMedia(original, data + (length < size ? length + 1 : size),
                             length < size ? size - length - 1 : 0))
        return false;

    const bool marked = original.Find("VYKASC") >= 0 || original.Find("VYKCHR") >= 0;
    if (marked)
        return true;
    for (const bool narrow : {true, false}) {
        if (!narrow && !VykFuzzIsUtf8(original))
            continue;
        name = original;
        VykEscapeName(name, length % 2 == 0, VykString("_-."), narrow);
        VykUnescapeName(name);
        if (name != original)
            return false;
    }
    return true;
}
