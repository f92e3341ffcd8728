/*
 * Two rules read the same pair of export options: one yields the password a file type is written
 * with, the other turns a wanted but empty password into an InvalidPassword status and a posting.
 * The encrypted type overrides the enable switch in both. A missing switch counts as on for the
 * lookup but as off for the refusal, so a binary file with neither option set passes without a
 * password.
 */
#include "vyksdk/formats/vyk/common/VykNativePassword.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"

namespace vyk_native_password_detail {

constexpr int kEncrypted = 2;

VykString GivenPassword(const VykIOSettings* settings)
{
    return settings ? settings->GetString(kVykExportVykPassword, "") : VykString();
}

} // namespace vyk_native_password_detail

VykString VykNativeFilePassword(const VykIOSettings* settings, int fileType)
{
    using namespace vyk_native_password_detail;
    // With the switch missing and a password of "abc", type 1 yields "abc". Null settings also
    // count as on, but GivenPassword then has nothing to give.
    const bool enabled = !settings || settings->GetBool(kVykExportVykPasswordEnabled, true);
    if (fileType != kEncrypted && !enabled)
        return VykString();
    return GivenPassword(settings);
}

bool VykRefuseMissingPassword(VykManager* manager, VykStatus* status, const VykIOSettings* settings,
                              int fileType, const VykFieldIO* io)
{
    using namespace vyk_native_password_detail;
    // Only a caller that turned protection on asks for it: a tree without
    // the option does not.
    const bool encrypted = fileType == kEncrypted;
    const bool asked = encrypted || (settings && settings->GetBool(kVykExportVykPasswordEnabled, false));
    if (!asked || !GivenPassword(settings).IsEmpty())
        return false;
    const char* path = io && io->GetOpenedPath() && *io->GetOpenedPath() ? io->GetOpenedPath() : nullptr;
    VykString hint = "(set the export option \"";
    hint += kVykExportVykPassword;
    hint += "\"";
    // An encrypted file needs its password whatever the switch says, so turning it off is offered
    // to the other types alone.
    if (!encrypted) {
        hint += " or turn off \"";
        hint += kVykExportVykPasswordEnabled;
        hint += "\"";
    }
    hint += ")";
    // Built apart from status, which may be null, so that the issue log gets the refusal either
    // way.
    VykStatus made;
    if (path)
        made.SetCodeMessage(VykStatus::InvalidPassword, "No password given for an encrypted file: %s %s", path,
                            hint.Buffer());
    else
        made.SetCodeMessage(VykStatus::InvalidPassword,
                            "No password given for an encrypted file written to a stream %s", hint.Buffer());
    if (status)
        *status = made;
    // Under the entry the exporter posts its failure to, so that the one
    // refusal is one posting.
    VykPostStatusError(manager, made, VykIssueLog::eSceneNotExported);
    return true;
}
