/*
 * Runs the options pass over a file through callbacks supplied by the reader, and provides a scan
 * that stores counts and flags in the import settings. The cheap summary is tried first; the main
 * section is opened only when that fails and a full parse is wanted.
 */
#include "vyksdk/formats/vyk/common/VykNativeOptionsPass.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"

#include <cstring>

bool VykRunNativeOptionsPass(VykFieldIO* io, bool parseAll, VykStatus* status, const VykNativeOptionsPass& pass)
{
    if (!io)
        return VykFailWithoutFile(status);
    // A section that is already open belongs to the caller: it is scanned in place and not closed
    // here.
    if (io->GetSectionIndex() >= 0) {
        if (parseAll)
            pass.scanMainSection();
        return parseAll;
    }
    if (pass.readSummary && pass.readSummary())
        return true;
    if (!parseAll || !io->OpenMainSection())
        return false;
    if (pass.mainSectionOpened)
        pass.mainSectionOpened();
    pass.scanMainSection();
    io->CloseSection();
    // The scan made up for the failed summary, so an error that attempt left must not reach the
    // caller.
    if (pass.readSummary && status)
        status->Clear();
    return true;
}

void VykScanNativeOptionCounts(VykFieldIO& io, VykIOSettings* settings)
{
    if (!settings)
        return;
    settings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Password_Enable", io.IsPasswordProtected());
    const int32_t models = io.GetFieldInstanceCount("Model");
    settings->SetInt("Import|AdvOptGrp|FileFormat|Vyk|Model_Count", models);
    for (int32_t i = 0; i < models; ++i) {
        if (!io.BeginReadFieldInstance("Model", i))
            continue;
        const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        io.EndReadField();
        // Only the part after the last colon counts: "Model::~vykexport~" matches, and so does the
        // bare name.
        const char* last = std::strrchr(name.Buffer(), ':');
        if (std::strcmp(last ? last + 1 : name.Buffer(), "~vykexport~") == 0) {
            settings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Template", true);
            break;
        }
    }
    settings->SetInt("Import|AdvOptGrp|FileFormat|Vyk|Device_Count", io.GetFieldInstanceCount("Device"));
}
