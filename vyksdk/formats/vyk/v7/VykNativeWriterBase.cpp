/*
 * Carries one document write from the password check to the closing export event, around the
 * WriteDocument that a derived class supplies. The constructor makes the record state, whose field
 * IO pointer doubles as the sign of an open file: closing fails without it, and embedded-file
 * callbacks and plug-in parameters are then dropped. A scene also gets a pre-pass and plug-in
 * begin call before the write, and their counterparts after it.
 */
#include "vyksdk/formats/vyk/v7/VykNativeWriterBase.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/formats/vyk/common/VykNativePassword.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"

VykNativeWriterBase::VykNativeWriterBase(VykManager* manager, VykExporter* exporter, int fileType, int writerId,
                                         VykStatus* status)
    : VykFileWriter(manager, writerId, status),
      mRecords(new VykNativeWriter7Impl(manager, exporter, this, status)),
      mFile(manager, status)
{
    // Without an exporter the settings are null; the base writer and the record state get the same
    // pointer.
    VykIOSettings* settings = exporter ? exporter->GetSettings() : nullptr;
    VykFileWriter::SetSettings(settings);
    mRecords->settings = settings;
    SetFileType(fileType);
}

VykNativeWriterBase::~VykNativeWriterBase()
{
    // The field IO pointer lives in the record state, so the file is dropped before that state is
    // deleted.
    mFile.Drop(mRecords->fieldIO);
    delete mRecords;
}

bool VykNativeWriterBase::FileClose()
{
    if (!mRecords->fieldIO)
        return VykFailWithoutFile(mStatus);
    return mFile.Close(mRecords->fieldIO);
}

bool VykNativeWriterBase::IsFileOpen()
{
    return mRecords->fieldIO != nullptr;
}

void VykNativeWriterBase::SetProgressHandler(VykProgressTracker* progress)
{
    mRecords->progress = progress;
}

void VykNativeWriterBase::SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback)
{
    if (mRecords->fieldIO)
        mRecords->fieldIO->SetEmbeddedFileCallback(callback);
}

void VykNativeWriterBase::PluginWriteParameters(VykObject& parameters)
{
    if (mRecords->fieldIO)
        mRecords->WriteObjectProperties(&parameters);
}

int VykNativeWriterBase::GetFileType() const
{
    return mRecords->fileType;
}

void VykNativeWriterBase::SetFileType(int fileType)
{
    mRecords->fileType = fileType;
}

bool VykNativeWriterBase::WriteBetweenEvents(VykDocument* document)
{
    if (VykRefuseMissingPassword(mManager, mStatus, mRecords->settings, mRecords->fileType, mRecords->fieldIO))
        return mFile.Written(false);
    // A document that is not a scene still gets the export events, but neither the passes nor the
    // plug-in calls.
    VykScene* scene = document->GetClassId().Is(VykScene::ClassId) ? static_cast<VykScene*>(document) : nullptr;
    VykManager* manager = document->GetManager();
    if (manager)
        manager->EmitPluginsEvent(VykEventPreExport(document));
    if (scene) {
        PreprocessScene(*scene);
        PluginsWriteBegin(*scene);
    }
    const VykNativeWriterFile::Scope unit(mFile.Unit());
    // The classes among a document's sources are found afresh by each write.
    mRecords->sourceClassOwner = nullptr;
    // The result is held back, so a failed write still reaches the post-pass and the closing
    // event.
    const bool written = WriteDocument(document, nullptr);
    mRecords->sourceClassOwner = nullptr;
    if (scene) {
        // Closed in reverse order of opening: plug-ins end before the scene's pre-pass is undone.
        PluginsWriteEnd(*scene);
        PostprocessScene(*scene);
    }
    if (manager)
        manager->EmitPluginsEvent(VykEventPostExport(document));
    return mFile.Written(written);
}
