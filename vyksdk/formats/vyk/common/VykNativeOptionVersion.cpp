/*
 * Picks the version text for a writer from the export option, checked against that writer's own
 * list. An empty result leaves the choice to the writer, and an unsuitable option value leads to a
 * warning at most, not to a failure.
 */
#include "vyksdk/formats/vyk/common/VykNativeOptionVersion.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/kernel/VykManager.h"

bool VykIsListedVersion(const char* const* versions, const VykString& text)
{
    // A null list ends the loop at once, as does the terminating null entry.
    for (const char* const* version = versions; version && *version; ++version) {
        if (text == *version)
            return true;
    }
    return false;
}

VykString VykOptionExportVersion(VykManager* manager, const VykIOSettings* settings, const char* const* versions,
                                 const char* writerName)
{
    if (!settings || !versions || !versions[0])
        return VykString();
    const VykString chosen = settings->GetEnumText(kVykExportVykFileVersion, "");
    if (chosen.IsEmpty() || VykIsListedVersion(versions, chosen))
        return chosen;
    // The default names the newest file of every writer: nothing to note.
    if (settings->GetEnum(kVykExportVykFileVersion, 0) == 0)
        return VykString();
    // Without a manager or a log the warning is dropped, but the result is the same empty text.
    if (VykIssueLog* log = manager ? manager->GetUserNotification() : nullptr) {
        VykString detail = "The export version ";
        detail += chosen;
        detail += " cannot be written by the ";
        detail += writerName;
        detail += " writer: the file is written as ";
        detail += versions[0];
        log->AddDetail(VykIssueLog::eConversionLimit, detail, eVykIssueWarning);
    }
    return VykString();
}
