// One input of the object-name fuzz target: the bytes (up to the first NUL)
// are a name passed through unescaping, the suffix and letter-case helpers
// and the conversion renamer; escaping then unescaping must give the name
// back whenever it holds no literal escape mark. Shared by the fuzz target
// and the test that runs its seeds.
#pragma once

#include "vyksdk/fileio/VykConversionRenamer.h"
#include "vyksdk/fileio/VykNameEscaping.h"
#include "vyksdk/foundation/VykTextEncoding.h"
#include "vyksdk/objectmodel/VykNameRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

inline bool VykFuzzIsUtf8(const VykString& name)
{
    VykAutoFree<char16_t> wide;
    VykAutoFree<char> back;
    VykUTF8ToWide(name.Buffer(), wide.Out());
    VykWideToUTF8(wide.Get(), back.Out());
    return back && std::strcmp(back.Get(), name.Buffer()) == 0;
}

// False when escaping then unescaping changed a name it should keep.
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
