/*
 * Writes a document as a VYK 7 file or stream. A FileCreate call settles the version, makes the
 * field IO if there is none and opens the output; WriteDocument then puts out the header,
 * documents, references, definitions, objects, connections and takes in that order. The record
 * writers share their state through mRecords: the settings, the field IO, the current document and
 * its scene. WriteDocument therefore needs either an earlier FileCreate or a field IO from its
 * caller.
 */
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"

#include "vyksdk/formats/vyk/common/VykNativeOptionVersion.h"
#include "vyksdk/io/VykNativeFileOpen.h"
#include "vyksdk/io/VykNativeVersions.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/vyk/common/VykNativePassword.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformLocale.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstdio>
#include <cstring>

namespace vyk_native_writer7_detail {

// Identifiers with a header version of their own; every other identifier the
// field IO knows writes 7700.
struct VersionRow
{
    const char* identifier;
    int32_t headerVersion;
};

constexpr VersionRow kVersionRows[] = {
    {"VYK201100", 7100}, {"VYK201200", 7200}, {"VYK201300", 7300},
    {"VYK201400", 7400}, {"VYK201600", 7500}, {"VYK201800", 7500},
};

// The two constants belong together: PrepareFieldIO puts this name in place of an unknown one
// while MapHeaderVersion returns the number, so they must change as a pair.
constexpr const char* kNewestIdentifier = "VYK202000";
constexpr int32_t kNewestHeaderVersion = 7700;

} // namespace vyk_native_writer7_detail

// A null, empty or unknown identifier gives 7700 and asks the caller to replace it. A known one
// without a row also gives 7700 but keeps its name, and "VYK201400" gives 7400. The flag pointer
// may be null.
int32_t VykNativeWriter7::MapHeaderVersion(const char* identifier, bool* replaceIdentifier)
{
    using namespace vyk_native_writer7_detail;
    const bool known = identifier && *identifier && VykFieldIO::GetVersionNumber(identifier) != -1;
    if (replaceIdentifier)
        *replaceIdentifier = !known;
    if (!known)
        return kNewestHeaderVersion;
    for (const VersionRow& row : kVersionRows) {
        if (std::strcmp(row.identifier, identifier) == 0)
            return row.headerVersion;
    }
    return kNewestHeaderVersion;
}

VykFileWriter* VykNativeWriter7::Construct(VykManager* manager, VykExporter* exporter, int fileType, int writerId,
                                           VykStatus* status)
{
    return new VykNativeWriter7(manager, exporter, fileType, writerId, status);
}

VykNativeWriter7::VykNativeWriter7(VykManager* manager, VykExporter* exporter, int fileType, int writerId,
                                   VykStatus* status)
    : VykNativeWriterBase(manager, exporter, fileType, writerId, status)
{
}

// Has to run before the output is opened, because opening takes the header version found here.
bool VykNativeWriter7::PrepareFieldIO(int32_t* headerVersion)
{
    // A version the caller set keeps priority over the option's.
    if (mExportVersion.IsEmpty())
        mExportVersion = VykOptionExportVersion(mRecords->manager, mRecords->settings, kVykNative7Versions, "VYK 7");
    bool replace = false;
    *headerVersion = MapHeaderVersion(mExportVersion.Buffer(), &replace);
    if (replace)
        mExportVersion = vyk_native_writer7_detail::kNewestIdentifier;
    // A field IO that already exists is kept, so the record width that follows from the header
    // version applies only to one made here.
    if (!mRecords->fieldIO)
        mRecords->fieldIO = VykNewNativeFieldIO(Uses64BitRecords(*headerVersion), mStatus, mRecords->settings,
                                                "Export|AdvOptGrp|Cache|CacheSize");
    mRecords->fieldIO->SetVersion7Mode(true);
    return true;
}

bool VykNativeWriter7::FileCreate(const char* name)
{
    return mFile.Create(mRecords->fieldIO, [&] {
        int32_t headerVersion = 0;
        PrepareFieldIO(&headerVersion);
        // File type 0 sets neither of the last two arguments, 2 sets both, and other values set
        // only the first.
        const int fileType = mRecords->fileType;
        return mRecords->fieldIO->OpenFileForWriting(VykNativeFilePath(name).Buffer(), this, headerVersion,
                                                     fileType != 0, fileType == 2);
    });
}

bool VykNativeWriter7::FileCreate(VykIOStream* stream, void* streamData)
{
    mFile.BeginStream(mRecords->fieldIO);
    int32_t headerVersion = 0;
    PrepareFieldIO(&headerVersion);
    const int fileType = mRecords->fileType;
    return mRecords->fieldIO->OpenStreamForWriting(stream, streamData, this, headerVersion, fileType != 0,
                                                fileType == 2);
}

// Puts the writer's fixed choices into the settings, overwriting what was there; without settings
// it does nothing.
void VykNativeWriter7::GetWriteOptions()
{
    VykIOSettings* settings = mRecords->settings;
    if (!settings)
        return;
    settings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", true);
    settings->SetBool("Export|AdvOptGrp|Vyk|COLLAPSE EXTERNALS", true);
    settings->SetBool("Export|AdvOptGrp|Vyk|Compress_Arrays", true);
    static constexpr const char* kSkipped[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};
    VykProperty list = settings->FindProperty("Export|AdvOptGrp|Vyk|Embedded_Skipped_Properties");
    if (!list.IsValid())
        return;
    // The old entries go first so that repeated calls do not pile up; the list then holds exactly
    // "#0", "#1" and "#2". The loop's bound has to follow the length of kSkipped.
    list.DestroyChildren();
    const VykDataType stringType = VykGetStandardDataType(VykStandardDataType::KString);
    for (int i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "#%d", i);
        VykProperty entry = settings->AddOption(list, name, stringType, "");
        if (entry.IsValid())
            entry.Set(kSkipped[i]);
    }
}

bool VykNativeWriter7::Write(VykDocument* document)
{
    if (!document) {
        if (mStatus)
            mStatus->SetCodeMessage(VykStatus::UnknownError, "Invalid document handle");
        return false;
    }
    // An error already in the status, such as one left by opening the file, ends the write before
    // any event or record.
    if (mStatus && mStatus->GetCode() != 0)
        return false;
    // Numbers are formatted in the C locale on this thread only.
    VykPlatformCLocaleScope cLocale;
    VykScene* scene = document->GetClassId().Is(VykScene::ClassId) ? static_cast<VykScene*>(document) : nullptr;
    mRecords->scene = scene;
    mRecords->document = document;
    const bool written = WriteBetweenEvents(document);
    // Cleared after success and failure alike, so the record writers keep no pointer to a document
    // that may be gone by the next write.
    mRecords->scene = nullptr;
    mRecords->document = nullptr;
    return written;
}

// Writes to the field IO passed in or, without one, to the writer's own. A borrowed one is only
// swapped in for the call and its section stays open for its owner, whereas the writer's own
// section is closed here.
bool VykNativeWriter7::WriteDocument(VykDocument* document, VykFieldIO* fieldIO)
{
    VykNativeWriter7Impl& impl = *mRecords;
    if (!document) {
        if (mStatus)
            mStatus->SetCodeMessage(VykStatus::UnknownError, "Invalid document handle");
        return false;
    }
    impl.scene = document->GetClassId().Is(VykScene::ClassId) ? static_cast<VykScene*>(document) : nullptr;
    impl.document = document;
    // A cancel left from an earlier write would otherwise make this one fail after its objects.
    impl.cancelled = false;
    // The class properties found by an earlier write may name pages gone
    // since: the header's objects find them afresh too.
    impl.classProperties.Clear();

    VykFieldIO* own = impl.fieldIO;
    if (fieldIO) {
        impl.fieldIO = fieldIO;
    } else if (!own) {
        if (mStatus)
            mStatus->SetCodeMessage(VykStatus::UnknownError, "File not created");
        return false;
    }
    VykFieldIO& io = *impl.fieldIO;
    io.SetCompressionEnabled(impl.GetBoolOption("Export|AdvOptGrp|Vyk|Compress_Arrays", true));
    io.SetCompressionMinSize(impl.GetIntOption("Export|AdvOptGrp|Vyk|Compress_Minsize", 1024));
    io.SetCompressionLevel(impl.GetIntOption("Export|AdvOptGrp|Vyk|Compress_Level", 1));

    // Header: one header extension that holds the scene information too.
    bool ok = true;
    VykHeaderInfo header;
    bool headerWritten = io.WriteFileHeader();
    if (headerWritten) {
        io.BeginHeaderExtension();
        io.WriteHeaderExtensionFields(&header);
        impl.sceneInfoRecords.WriteSceneInfo(document->GetDocumentInfo());
        io.EndHeaderExtension();
        headerWritten = io.BeginContent();
        int32_t major = 0;
        int32_t minor = 0;
        int32_t revision = 0;
        // The global settings depend on the section version: one that splits into minor 0 and
        // revision 0 goes without them.
        VykFieldIO::SplitVersion(io.GetSectionVersion(0), &major, &minor, &revision);
        if (headerWritten && (minor > 0 || revision > 0))
            impl.globalSettingsRecords.WriteGlobalSettings(document);
    }
    if (!headerWritten || (mStatus && mStatus->GetCode() != 0)) {
        // An error from the header records is replaced by this general message, so its own text is
        // lost. The method goes on with ok false instead of returning, because the clean-up at the
        // end must still run.
        if (mStatus && mStatus->GetCode() != 0)
            mStatus->SetCodeMessage(VykStatus::UnknownError, "File is corrupted (or invalid)");
        ok = false;
    }

    // Kept in a variable because Restore at the end goes by this flag and not by ok; it runs even
    // if Collapse failed or was never reached.
    const bool collapse = impl.GetBoolOption("Export|AdvOptGrp|Vyk|COLLAPSE EXTERNALS", true);
    if (ok && collapse)
        ok = impl.externals.Collapse(document);

    // These two steps do not depend on ok, matching their counterparts at the end, which run every
    // time. The scene is null here when the document is not a scene.
    impl.layerSync.Sync(impl.scene);
    impl.mediaRecords.CreateMissingMediaClips(document);

    if (ok)
        ok = impl.documentRecords.WriteDocuments(document);
    if (ok)
        ok = impl.referenceRecords.WriteReferences(document);
    if (ok)
        ok = impl.WriteDefinitions(document) && impl.CheckStatus();
    if (ok) {
        ok = impl.WriteObjects(document) && impl.CheckStatus();
        // Cancelling counts as failure even when the objects and the status report none, which
        // keeps connections and takes from being written.
        if (impl.cancelled)
            ok = false;
    }
    {
        const VykString password = VykNativeFilePassword(impl.settings, impl.fileType);
        if (!password.IsEmpty()) {
            // A text file cannot carry a password: it is written, unprotected,
            // and the issue log says so, as for the other options a file
            // kind cannot honour.
            VykIssueLog* log = impl.manager ? impl.manager->GetUserNotification() : nullptr;
            if (!io.IsBinary() && !fieldIO && log)
                log->AddDetail(VykIssueLog::eReadingOrWriting,
                               "An ASCII file cannot carry a password: the file is written without protection");
            io.WritePassword(password.Buffer());
        }
    }
    if (ok)
        ok = impl.connectionRecords.WriteConnections(document) && impl.CheckStatus();
    // With the animation option off the takes are left out and the write still succeeds.
    if (ok && impl.GetBoolOption("Export|AdvOptGrp|Vyk|Animation", true))
        ok = impl.takeRecords.WriteTakes(document) && impl.CheckStatus();

    if (fieldIO)
        impl.fieldIO = own;
    else
        io.CloseSection();
    if (collapse)
        impl.externals.Restore();
    // The clean-up runs after a failed write too, which is why the steps above record failure in
    // ok; a new early return among them would skip it.
    impl.mediaRecords.RemoveCreatedMediaClips();
    impl.layerSync.Undo();
    return ok;
}
