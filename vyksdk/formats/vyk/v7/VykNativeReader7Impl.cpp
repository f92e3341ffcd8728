/*
 * Sets up and tears down the state that the record readers share, answers option lookups with a
 * fallback when no settings are given, and reports damage to the status, if there is one. The
 * option scan and the references-then-definitions step run record readers over one shared field
 * IO, so the scan rewinds it for whoever reads next.
 */
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionsPass.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykStatistics.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <string>
#include <vector>

// The record readers are declared ahead of these pointers and receive *this before the pointers
// are set, so their constructors must not read them.
VykNativeReader7Impl::VykNativeReader7Impl(VykManager* manager_, VykImporter* importer_, VykFileReader* reader_,
                                           VykStatus* status_, VykFieldIO*& fieldIO_)
    : fieldIO(fieldIO_), manager(manager_), importer(importer_), reader(reader_), status(status_)
{
}

VykNativeReader7Impl::~VykNativeReader7Impl()
{
    // This state owns the takes, the statistics and both scene infos, so the two scene info
    // pointers must never name the same object.
    definitionRecords.DestroyTemplates();
    for (VykTakeInfo* take : takeInfos)
        delete take;
    delete statistics;
    if (headerSceneInfo)
        headerSceneInfo->Destroy();
    if (sceneInfoCopy)
        sceneInfoCopy->Destroy();
}

bool VykNativeReader7Impl::GetBoolOption(const char* path, bool fallback) const
{
    return settings ? settings->GetBool(path, fallback) : fallback;
}

VykString VykNativeReader7Impl::GetStringOption(const char* path, const char* fallback) const
{
    return settings ? settings->GetString(path, fallback) : VykString(fallback);
}

VykNativeReadTail VykNativeReader7Impl::MakeReadTail()
{
    VykNativeReadTail tail;
    tail.strict = strictCheck;
    // The lambda holds this, so the tail must not run after this state is gone.
    tail.nodeFixups = [this](VykScene* target) { fixupPasses.RunNodeFixups(target); };
    return tail;
}

void VykNativeReader7Impl::ScanOptions()
{
    fieldIO->RewindFields();
    VykScanNativeOptionCounts(*fieldIO, settings);
    takeRecords.ReadTakeInfos();
    fieldIO->RewindFields();
}

bool VykNativeReader7Impl::ReadReferencesAndDefinitions(VykDocument* document, VykDocument* replaced,
                                                        VykReferenceRecordReader::Table& references,
                                                        std::vector<VykString>& typeNames)
{
    // The result is kept aside so that references are resolved even when reading them failed.
    const bool ok = referenceRecords.ReadReferences(document, references);
    referenceRecords.ResolveAllReferences(references, document, replaced);
    return ok && definitionRecords.ReadDefinitions(document, typeNames);
}

void VykNativeReader7Impl::ReportCorrupt()
{
    if (status)
        status->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted %s", fieldIO ? fieldIO->GetFileName() : "");
}

void VykNativeReader7Impl::ReportRecord(int code, const char* message)
{
    // Passing the text through %s keeps a percent sign in it from being taken as a format.
    if (status)
        status->SetCodeMessage(code, "%s", message);
}

