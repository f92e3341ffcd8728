// The file-path value of the cache library: a normalised text with one
// separator character ('/' unless a constructor is given another), split on
// demand into drive (a drive such as C: or a share root such as //server/share),
// directory (drive included), file name, base name and extension. Both '/' and
// '\' are accepted on input.
#pragma once

#include "components/qx/base/utility/qxString.h"

#include <memory>
#include <vector>

class qxPath
{
public:
    static constexpr char16_t kNativeSeparator = u'/';

    qxPath();
    qxPath(const qxString& text);
    qxPath(const char* text, char16_t separator);
    qxPath(const char16_t* text, char16_t separator);
    qxPath(const qxString& text, char16_t separator);
    // The two texts joined (SetJoined).
    qxPath(const qxPath& a, const qxPath& b);
    qxPath(const qxString& a, const qxString& b);
    // A copy takes the other's text unchanged but the native separator.
    qxPath(const qxPath& other);
    virtual ~qxPath();

    qxPath& operator=(const qxString& text);
    // Copies separator and text.
    qxPath& operator=(const qxPath& other);

    // Normalises text with the path's separator.
    void Set(const qxString& text);
    // a and b joined by one separator (directly after an empty a or a bare
    // drive such as C:), then normalised: either separator on input, the
    // path's own on output.
    void SetJoined(const qxString& a, const qxString& b);

    const qxString& GetText() const { return mText; }
    char16_t GetPathSeparator() const { return mSeparator; }
    const qxString& GetDrive() const;
    const qxString& GetDirectory() const;
    const qxString& GetFileName() const;
    const qxString& GetBaseName() const;
    const qxString& GetExtension() const;
    // Drive, directory, file name, base name and extension.
    std::vector<qxString> GetComponents() const;

    // True for a leading separator, two leading backslashes, or a letter, ':'
    // and a backslash.
    bool IsAbsolute() const;
    // The process's working directory becomes the text, with the native separator.
    void SetToCurrentDirectory();
    // Makes the text the process's working directory.
    bool ChangeDirectory() const;
    // Creates one directory of that name.
    bool MakeDirectory() const;

    static char16_t GetSeparator() { return kNativeSeparator; }
    static char16_t GetListSeparator() { return u';'; }
    static uint32_t GetMaxPath() { return 260; }
    static qxString Join(const qxString& a, const qxString& b);
    static qxString Join(const qxString& a, const qxString& b, const qxString& c);
    static qxString Join(const qxString& a, const qxString& b, const qxString& c, const qxString& d);
    static void Normalize(const qxString& text, char16_t separator, qxString& out);

private:
    struct Components;
    const Components& Parts() const;
    void DropComponents();

    char16_t mSeparator = kNativeSeparator;
    qxString mText;
    mutable std::unique_ptr<Components> mComponents;
};
