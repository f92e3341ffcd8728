/*
 * Keeps a path as normalised UTF-16 text and splits it into drive, directory and file name when
 * one of these is first asked for. Set and SetJoined pass their text through Normalized before
 * storing it in mText. Parts then fills mComponents once, and the getters return references into
 * that cache. Every change of mText after construction must drop the cache, or the getters would
 * answer for the old path. The current-directory and folder calls at the end hand over to the
 * platform functions.
 */
#include "components/qx/base/utility/qxPath.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"

#include <algorithm>

namespace qx_path_detail {

using Text = std::u16string;

// Converts the other separator into s.
void ConvertSeparators(Text& text, char16_t s)
{
    const char16_t other = s == u'/' ? u'\\' : u'/';
    for (char16_t& c : text) {
        if (c == other)
            c = s;
    }
}

// Collapses doubled separators; a leading pair (a share root) stays.
void CollapseSeparators(Text& text, char16_t s)
{
    const Text pair(2, s);
    // Starting at 1 skips a pair at the very front, so three leading separators shrink to two
    // rather than one.
    size_t from = text.size() == 1 ? 0 : 1;
    // The search resumes at the same index, not after it, so a run of four shrinks step by step to
    // one.
    for (size_t found = text.find(pair, from); found != Text::npos; found = text.find(pair, found))
        text.erase(found, 1);
}

// Removes trailing separators, except from a drive root (C:\) or a server
// root (\\server\), never the first character.
void TrimTrailingSeparators(Text& text, char16_t s)
{
    if (text.size() == 3 && text[1] == u':' && text[2] == s)
        return;
    if (text.size() > 2 && text[0] == s && text[1] == s) {
        const size_t next = text.find(s, 2);
        if (next == text.size() - 1)
            return;
    }
    while (text.size() > 1 && text.back() == s)
        text.pop_back();
}

// Resolves s..s references against the part before them.
void ResolveParents(Text& text, char16_t s)
{
    // The pattern needs a separator on both sides, so names that merely contain two dots, such as
    // a..b, are not touched.
    const Text pattern = Text(1, s) + u".." + Text(1, s);
    // Each search starts again from the front because a splice can form a new match: a/b/../../c
    // becomes a/../c and then c.
    for (size_t found = text.find(pattern); found != Text::npos; found = text.find(pattern)) {
        const Text head = text.substr(0, found);
        const Text tail = text.substr(found + pattern.size());
        const size_t lastSeparator = head.rfind(s);
        // With a separator in head, only its last part is dropped: for a/b/../c, head is a/b and
        // the result is a/c. Without one, a leading ".." has nothing to cancel and must end the
        // loop, since the same match would be found for ever.
        if (lastSeparator != Text::npos)
            text = head.substr(0, lastSeparator + 1) + tail;
        else if (head == u".")
            text = u".." + Text(1, s) + tail;
        else if (head == u"..")
            return;
        else
            text = tail;
    }
}

Text Normalized(Text text, char16_t s, bool convert)
{
    if (convert)
        ConvertSeparators(text, s);
    // Conversion comes first because the later steps look only for s. Collapsing must precede
    // ResolveParents: a//../b would otherwise give a/b, as the empty part between the separators
    // would be cancelled instead of a.
    CollapseSeparators(text, s);
    TrimTrailingSeparators(text, s);
    ResolveParents(text, s);
    return text;
}

} // namespace qx_path_detail

using namespace qx_path_detail;

// The pieces of one parsed path, filled together by Parts.
struct qxPath::Components {
    const qxString* text = nullptr;
    qxString drive;
    // Includes the drive, so C:\dir\f.txt has the directory C:\dir.
    qxString directory;
    qxString fileName;
    qxString baseName;
    qxString extension;
    char16_t separator = kNativeSeparator;
};

qxPath::qxPath() = default;

qxPath::qxPath(const qxString& text)
{
    Set(text);
}

// mSeparator is set in the initialiser list because Set already normalises with it.
qxPath::qxPath(const char* text, char16_t separator) : mSeparator(separator)
{
    Set(qxString(text));
}

qxPath::qxPath(const char16_t* text, char16_t separator) : mSeparator(separator)
{
    Set(qxString(text));
}

qxPath::qxPath(const qxString& text, char16_t separator) : mSeparator(separator)
{
    Set(text);
}

qxPath::qxPath(const qxPath& a, const qxPath& b)
{
    SetJoined(a.mText, b.mText);
}

qxPath::qxPath(const qxString& a, const qxString& b)
{
    SetJoined(a, b);
}

qxPath::qxPath(const qxPath& other) : mText(other.mText) {}

qxPath::~qxPath() = default;

qxPath& qxPath::operator=(const qxString& text)
{
    Set(text);
    return *this;
}

qxPath& qxPath::operator=(const qxPath& other)
{
    if (this != &other) {
        DropComponents();
        mSeparator = other.mSeparator;
        mText = other.mText;
    }
    return *this;
}

void qxPath::DropComponents()
{
    // Ends the life of the strings the getters returned by reference. Parts does not check whether
    // its cache still matches mText, so whatever changes the text has to come through here.
    mComponents.reset();
}

void qxPath::Set(const qxString& text)
{
    DropComponents();
    // Uses the separator the object already has; assigning text does not change it.
    mText = qxString(Normalized(text.Wide(), mSeparator, true));
}

void qxPath::SetJoined(const qxString& a, const qxString& b)
{
    DropComponents();
    Text joined = a.Wide();
    Text tail = b.Wide();
    const auto isSeparator = [](char16_t c) { return c == u'/' || c == u'\\'; };
    const bool bareDrive = joined.size() == 2 && joined[1] == u':';
    // One separator between the sides, whichever kind (and however many)
    // each side brings; a root ("/") keeps its own.
    if (!joined.empty() && !tail.empty() && !bareDrive) {
        // Stops at one character, so a root on the left survives and supplies the separator
        // itself: / and b give /b.
        while (joined.size() > 1 && isSeparator(joined.back()))
            joined.pop_back();
        const size_t start = std::min(tail.find_first_not_of(u"/\\"), tail.size());
        tail.erase(0, start);
        // A tail made only of separators is empty by now and adds nothing.
        if (!isSeparator(joined.back()) && !tail.empty())
            joined += mSeparator;
    }
    joined += tail;
    mText = qxString(Normalized(joined, mSeparator, true));
}

void qxPath::Normalize(const qxString& text, char16_t separator, qxString& out)
{
    out = qxString(Normalized(text.Wide(), separator, true));
}

qxString qxPath::Join(const qxString& a, const qxString& b)
{
    // A default-constructed path supplies the separator for the result.
    qxPath path;
    path.SetJoined(a, b);
    return path.mText;
}

qxString qxPath::Join(const qxString& a, const qxString& b, const qxString& c)
{
    return Join(Join(a, b), c);
}

qxString qxPath::Join(const qxString& a, const qxString& b, const qxString& c, const qxString& d)
{
    // Each half is normalised before the two are joined. A leading ".." in the second half is
    // resolved only then: a, b, .. and x give a/b and ../x, then a/x.
    return Join(Join(a, b), Join(c, d));
}

const qxPath::Components& qxPath::Parts() const
{
    // The first call on an unchanged path does the work, and it writes mComponents although the
    // method is const.
    if (mComponents)
        return *mComponents;
    auto parts = std::make_unique<Components>();
    parts->text = &mText;
    parts->separator = mSeparator;
    const Text& text = mText.Wide();
    const char16_t s = mSeparator;
    if (!text.empty()) {
        Text drive;
        Text rest = text;
        bool share = false;
        // A drive is recognised by the colon alone; the letter is not checked.
        if (text.size() >= 2 && text[1] == u':') {
            drive = text.substr(0, 2);
            rest = text.substr(2);
        } else if (text.size() >= 2 && text[0] == s && text[1] == s) {
            share = true;
            rest.clear();
            const size_t serverEnd = text.find(s, 2);
            const size_t shareEnd = serverEnd == Text::npos ? Text::npos : text.find(s, serverEnd + 1);
            // Without a separator after the share name, the whole text is the drive and rest stays
            // empty, as for \\server or \\server\share.
            if (serverEnd == Text::npos || serverEnd == text.size() - 1 || shareEnd == Text::npos) {
                drive = text;
            } else {
                drive = text.substr(0, shareEnd);
                // The separator after the share goes to neither piece, so it has to be put back
                // when the directory is assembled.
                rest = text.substr(shareEnd + 1);
            }
        }
        Text directory;
        Text fileName;
        if (rest.size() == 1 && rest[0] == s) {
            directory = rest;
        } else if (!rest.empty()) {
            const size_t last = rest.rfind(s);
            if (last == Text::npos) {
                fileName = rest;
            } else if (last == 0) {
                directory = Text(1, s);
                fileName = rest.substr(1);
            } else {
                directory = rest.substr(0, last);
                fileName = rest.substr(last + 1);
            }
        }
        // For \\server\share\dir\f.txt this restores \\server\share\dir. With no directory below
        // the share, the share alone is the directory and gets no trailing separator.
        if (share && !directory.empty())
            directory = drive + Text(1, s) + directory;
        else
            directory = drive + directory;
        Text baseName;
        Text extension;
        // A file name of a single dot has neither base name nor extension.
        if (fileName != u".") {
            // The last dot decides: f.tar.gz has base name f.tar and extension gz, and .profile
            // has an empty base name.
            const size_t dot = fileName.rfind(u'.');
            if (dot == Text::npos) {
                baseName = fileName;
            } else {
                baseName = fileName.substr(0, dot);
                extension = fileName.substr(dot + 1);
            }
        }
        parts->drive = qxString(drive);
        parts->directory = qxString(directory);
        parts->fileName = qxString(fileName);
        parts->baseName = qxString(baseName);
        parts->extension = qxString(extension);
    }
    mComponents = std::move(parts);
    return *mComponents;
}

const qxString& qxPath::GetDrive() const
{
    return Parts().drive;
}

const qxString& qxPath::GetDirectory() const
{
    return Parts().directory;
}

const qxString& qxPath::GetFileName() const
{
    return Parts().fileName;
}

const qxString& qxPath::GetBaseName() const
{
    return Parts().baseName;
}

const qxString& qxPath::GetExtension() const
{
    return Parts().extension;
}

std::vector<qxString> qxPath::GetComponents() const
{
    const Components& parts = Parts();
    // The order is fixed: drive, directory, file name, base name, extension. The strings are
    // copies and outlive the cache.
    return {parts.drive, parts.directory, parts.fileName, parts.baseName, parts.extension};
}

bool qxPath::IsAbsolute() const
{
    const Text& text = mText.Wide();
    if (text.empty())
        return false;
    // Either separator at the front counts, whatever mSeparator is.
    if (text[0] == u'/' || text[0] == u'\\')
        return true;
    // A drive path needs the backslash after the colon; C:dir is relative.
    return text.size() >= 3 && text[1] == u':' && text[2] == u'\\';
}

void qxPath::SetToCurrentDirectory()
{
    DropComponents();
    // Must come before Set, which converts the text to mSeparator.
    mSeparator = kNativeSeparator;
    char* current = VykPlatformGetCurrentFolder();
    // When the platform gives no folder, the path becomes empty.
    const qxString text(current ? current : "", qxString::kUtf8);
    VykFree(current);
    Set(text);
}

bool qxPath::ChangeDirectory() const
{
    // An empty path fails at once, without reaching the platform call.
    return !mText.IsEmpty() && VykPlatformSetCurrentFolder(mText.GetUtf8());
}

bool qxPath::MakeDirectory() const
{
    // Gives false for an empty path; otherwise the platform's answer is passed on.
    return !mText.IsEmpty() && VykPlatformMakeFolder(mText.GetUtf8());
}
