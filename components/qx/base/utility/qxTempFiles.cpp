/*
 * Produces temporary and recovery path names and deletes old temporary files by name pattern. Each
 * new name goes through UniqueName, which lets the system pick a unique name, deletes the file
 * this creates and returns a path alone, so creating the file is left to the caller. The temporary
 * directory comes from qxTempDirectory, where a process-wide override wins over the system's
 * choice. Cleanup lists a folder with full paths, filters by name, then checks the age before it
 * deletes.
 */
#include "components/qx/base/utility/qxTempFiles.h"

#include "components/qx/base/utility/qxFileOperations.h"
#include "components/qx/base/utility/qxResource.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qx_temp_files_detail {

constexpr int64_t kCleanAge = 604800; // 7 days in seconds

qxString& Override()
{
    static qxString text;
    return text;
}

// Asks the system for a unique name in directory with the first three
// characters of prefix, removes the file it made, and forms directory, base
// name, process id and extension.
qxPath UniqueName(const qxPath& directory, const qxString& prefix, const qxString& extension)
{
    char* created = nullptr;
    // Only three characters of the prefix count: "ASTMP" gives "AST" and "recover" gives "rec".
    // The SubString temporary lives until this statement ends, which keeps its UTF-8 text valid
    // during the call.
    std::FILE* file = VykPlatformCreateTempFile(directory.GetText().GetUtf8(), prefix.SubString(0, 3).GetUtf8(), &created);
    if (!file)
        return qxPath();
    std::fclose(file);
    const qxPath made(qxString(created, qxString::kUtf8));
    VykFree(created);
    qxFileRemove(made);
    // The process id follows the base name directly: base name ASTx1 in /tmp, process 42 and
    // extension log give /tmp/ASTx142.log.
    qxString name = made.GetDirectory();
    name.Append(qxPath::GetSeparator()).Append(made.GetBaseName());
    qxString pid;
    pid.Format("%lld", static_cast<long long>(VykPlatformProcessId()));
    name.Append(pid);
    if (!extension.IsEmpty())
        name.Append(u'.').Append(extension);
    return qxPath(name);
}

char* NarrowDup(const qxString& text)
{
    return text.CopyNarrow(qxString::kLocale);
}

bool EndsWith(const std::u16string& text, const std::u16string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool StartsAt(const std::u16string& text, size_t start, const std::u16string& head)
{
    return text.size() >= start + head.size() && text.compare(start, head.size(), head) == 0;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Whether a listed entry (its full text, the name from nameStart) is one of
// the temporary files the cleanup removes.
bool IsTemporaryName(const std::u16string& text, size_t nameStart)
{
    // Minimum lengths count from the start of the name, not of the path, and are tested first so
    // that the offsets n - 4, n - 5 and n - 8 below cannot wrap.
    auto longEnough = [&](size_t minimum) { return text.size() >= nameStart + minimum; };
    // The fixed parts take 10 characters, so 13 asks for at least three between them, as in
    // pim123.unload.
    if (longEnough(13) && StartsAt(text, nameStart, u"pim") && EndsWith(text, u".unload"))
        return true;
    if (longEnough(15) && StartsAt(text, nameStart, u"pimsaTempWire."))
        return true;
    if (longEnough(5) && EndsWith(text, u".ac$"))
        return true;
    const size_t n = text.size();
    if (longEnough(10) && StartsAt(text, nameStart, u"jam") && IsDigit(text[n - 1])
        && text.compare(n - 4, 3, u"out") == 0)
        return true;
    // For the bare name jam123cmd4.bat, n is 14: the digit sits at n - 5 = 9 and cmd starts at n -
    // 8 = 6.
    if (longEnough(14) && StartsAt(text, nameStart, u"jam") && EndsWith(text, u".bat") && IsDigit(text[n - 5])
        && text.compare(n - 8, 3, u"cmd") == 0)
        return true;
    return false;
}

} // namespace qx_temp_files_detail

using namespace qx_temp_files_detail;

qxPath qxTempDirectory()
{
    if (!Override().IsEmpty())
        return qxPath(Override());
    char* system = VykPlatformGetTempFolder();
    // The text is converted before the system's block is freed; a null result becomes an empty
    // string and so ends as /tmp.
    const qxString text(system ? system : "", qxString::kUtf8);
    VykFree(system);
    return qxPath(text.IsEmpty() ? qxString(u"/tmp") : text);
}

void qxSetTempDirectory(const qxString& text)
{
    Override() = text;
}

qxPath qxTempFileName(const qxString& extension, const char16_t* prefix)
{
    return UniqueName(qxTempDirectory(), qxString(prefix ? prefix : u"ASTMP"), extension);
}

qxPath qxRecoverFileName(const qxPath& directory, const char16_t* prefix, const qxString& extension)
{
    return UniqueName(directory, qxString(prefix ? prefix : u"recover"), extension);
}

qxPath qxRecoverFileName(const qxPath& directory, const qxString& extension)
{
    return qxRecoverFileName(directory, u"recover", extension);
}

char* qxTempFileNameDup(const char* extension)
{
    // A null extension converts to an empty string, so the name ends with the process id and has
    // no dot.
    const qxPath name = qxTempFileName(qxString(extension));
    return name.GetText().IsEmpty() ? nullptr : NarrowDup(name.GetText());
}

char16_t* qxTempFileNameDupW(const char16_t* extension)
{
    const qxPath name = qxTempFileName(qxString(extension));
    return name.GetText().IsEmpty() ? nullptr : name.GetText().CopyWide();
}

char* qxTempDirectoryDup()
{
    return NarrowDup(qxTempDirectory().GetText());
}

char16_t* qxTempDirectoryDupW()
{
    return qxTempDirectory().GetText().CopyWide();
}

int32_t qxCleanTempFiles(const qxString& folder)
{
    if (folder.IsEmpty())
        return 0;
    const qxPath normalized(folder);
    const std::u16string& base = normalized.GetText().Wide();
    qxResource listing(normalized.GetText());
    std::vector<qxString> entries;
    qxStatus status;
    if (!listing.isValid() || listing.list(status, entries, true).code() != 0)
        return 0;
    // With the clock at 1700000000 the threshold is 1699395200; a file modified exactly then is
    // kept, because the test below is strict.
    const int64_t threshold = VykPlatformGetUnixTime() - kCleanAge;
    const bool endsWithSeparator = !base.empty() && (base.back() == u'/' || base.back() == u'\\');
    // Entries are full paths, so the name starts after the folder text and one separator: index 5
    // for both /tmp and /tmp/.
    const size_t nameStart = base.size() + (endsWithSeparator ? 0 : 1);
    int32_t removed = 0;
    for (const qxString& entry : entries) {
        if (!IsTemporaryName(entry.Wide(), nameStart))
            continue;
        qxResource candidate(entry);
        qxResourceInfo record;
        qxStatus infoStatus;
        if (!candidate.isValid() || candidate.info(infoStatus, record).code() != 0)
            continue;
        if (record.modificationTime < threshold && qxFileRemove(qxPath(entry)).code() == 0)
            ++removed;
    }
    return removed;
}

int32_t qxCleanAllTempFiles()
{
    const qxString directory = qxTempDirectory().GetText();
    int32_t removed = qxCleanTempFiles(directory);
    // The folder just cleaned was already this one, so a second pass is skipped.
    if (directory == qxString(u"/tmp") || directory == qxString(u"\\tmp"))
        return removed;
    qxResourceInfo record;
    if (qxResource::queryInfo(qxString(u"/tmp"), record).code() == 0 && record.isDirectory)
        removed += qxCleanTempFiles(qxString(u"/tmp"));
    return removed;
}
