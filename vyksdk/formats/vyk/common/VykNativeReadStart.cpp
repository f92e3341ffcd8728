#include "vyksdk/formats/vyk/common/VykNativeReadStart.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/formats/vyk/common/VykDeclaredObjects.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"

bool VykCheckFilePassword(VykFieldIO* io, const char* password)
{
    return !(io && io->IsPasswordProtected() && !io->CheckPassword(password ? password : ""));
}

namespace {

// Reports io's file as damaged in the status (the importer posts its refusal
// to the issue log); always false.
bool RefuseDamagedFile(VykFieldIO* io, VykStatus* status)
{
    if (status) {
        const char* path = *io->GetOpenedPath() ? io->GetOpenedPath() : io->GetFileName();
        status->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted: %s: it is cut off or damaged", path);
    }
    return false;
}

} // namespace

bool VykStartNativeRead(VykFieldIO* io, bool ownOpening, VykStatus* status, [[maybe_unused]] VykManager* manager,
                        const VykIOSettings* settings, const std::function<void()>& mainSectionOpened)
{
    if (!io)
        return VykFailWithoutFile(status);
    const auto corrupt = [&] { return RefuseDamagedFile(io, status); };
    // Every binary section the writer closes ends with a footer, so a binary
    // file of the reader's own opening that does not end with one was cut or
    // damaged: the field IO would take its content as one section, the read
    // refuses it like a section that does not open. The open itself still
    // succeeds, so the importer picks the reader and the damage is reported
    // here. An ASCII file carries no footer.
    if (ownOpening && io->IsBinary() && !io->HasFooterAtEnd())
        return corrupt();
    if (io->GetSectionIndex() < 0) {
        if (!io->OpenMainSection())
            return corrupt();
        if (ownOpening && mainSectionOpened)
            mainSectionOpened();
    } else if (ownOpening) {
        io->RewindFields();
    }
    if (ownOpening && io->IsPasswordProtected()) {
        const VykString password =
            settings ? settings->GetString(kVykImportVykPassword, "") : VykString("");
        if (!VykCheckFilePassword(io, password.Buffer())) {
            // Name the file, and tell a missing password from a wrong one.
            const char* file = io->GetFullPath() && *io->GetFullPath() ? io->GetFullPath() : io->GetFileName();
            if (status && password.IsEmpty())
                status->SetCodeMessage(VykStatus::InvalidPassword,
                                       "No password given: %s is protected by a password (set the import option "
                                       "\"%s\")",
                                       file, kVykImportVykPassword);
            else if (status)
                status->SetCodeMessage(VykStatus::InvalidPassword, "Wrong password for %s", file);
            return false;
        }
    }
    return true;
}

bool VykStartSectionedRead(VykFieldIO* io, bool ownOpening, VykStatus* status, VykManager* manager,
                           const VykIOSettings* settings)
{
    if (!VykStartNativeRead(io, ownOpening, status, manager, settings))
        return false;
    if (ownOpening && VykLacksDeclaredObjects(*io))
        return RefuseDamagedFile(io, status);
    return true;
}

bool VykCheckReadDocument(const VykDocument* document, VykStatus* status)
{
    if (document)
        return true;
    if (status)
        status->SetCodeMessage(VykStatus::UnknownError, "Invalid document handle");
    return false;
}
